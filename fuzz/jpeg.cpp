// The JPEG layer as the picture items use it: a file opened by name, the header, then the
// picture into an "r8g8b8" buffer of the header's size.
#include <cstdint>

#include "core/jpeg_reader.h"
#include "framework/pixel_buffer.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"

// The bounds, in bytes a byte of input and a floor: one allocation, a picture of at most 512 pixels
// a byte, 3 bytes a pixel; the heap held at once, the picture and the decoder's rows.
QZR_FUZZ_LIMITS(.maxLength = 1 << 17, .largest = {2048, 4 << 20}, .live = {4096, 8 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  const fuzz::InputEntry entry = folder.PutInput("PICT\\Test.jpg", data, size);
  const fuzz::CBoundedRun run(kLimits, entry.size);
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
