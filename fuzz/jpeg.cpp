// The JPEG layer as the picture items use it: a file opened by name, the header, then the
// picture into an "r8g8b8" buffer of the header's size.
#include <cstdint>

#include "core/jpeg_reader.h"
#include "framework/pixel_buffer.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"

namespace {
// Inputs up to the first number; no one allocation beyond the second times the input's size and the
// third: a picture of at most 512 pixels a byte, 3 bytes a pixel.
constexpr fuzz::Limits kLimits{1 << 17, 2048, 4 << 20};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::UseLimits(kLimits, argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  const fuzz::CBoundedRun run(kLimits, size);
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
