// The JPEG layer as the picture items use it: a file opened by name, the header, then the
// picture into an "r8g8b8" buffer of the header's size.
#include <cstdint>

#include "core/jpeg_reader.h"
#include "framework/pixel_buffer.h"
#include "fuzz/support/game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  folder.Put("PICT\\Test.jpg", data, size);
  std::uint32_t handle = 0;
  if (!folder.Files().Open(handle, "PICT\\Test.jpg", "rb")) return 0;
  CJpegReader reader;
  reader.Attach(folder.Files(), handle);
  if (reader.ReadHeader() == 0 && reader.GetWidth() != 0 && reader.GetHeight() != 0) {
    CMemoryPixelBuffer buffer(reader.GetWidth(), reader.GetHeight(),
                              CPixelFormat(kPixelFormatR8G8B8));
    reader.ReadImage(buffer);
  }
  folder.Files().Close(handle);
  return 0;
}
