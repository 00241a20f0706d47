// JP6 panoramas: opened by name, every face decoded into 24- and 32-bit buffers of the
// header's face size, with the depth and alpha chunks of each.
#include <cstdint>

#include "framework/pixel_buffer.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"
#include "world/jp6_loader.h"

// The bounds, in bytes a byte of input and a floor: one allocation, faces of at most 512 pixels a
// byte, 4 bytes a pixel; the heap held at once, a face's buffer and the decoder's own.
QZR_FUZZ_LIMITS(.maxLength = 1 << 18, .largest = {4096, 8 << 20}, .live = {8192, 16 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  const fuzz::InputEntry entry = folder.PutInput("PANO\\TEST.JP6", data, size);
  const fuzz::CBoundedRun run(kLimits, entry.size);
  CJP6Loader loader(folder.Files());
  if (!loader.CheckVersion("v2.00.00") || !loader.Open("PANO\\TEST.JP6")) return 0;
  const std::uint32_t width = loader.FaceWidth(), height = loader.FaceHeight();
  // As the panorama item makes them: square faces of the header's size, up to 1024 x 1024.
  if (width == height && width <= 1024) {
    for (int face = 0; face < 7 && loader.IsOpen(); ++face) {
      const bool alpha = face % 2 == 1;
      CMemoryPixelBuffer buffer(width, height,
                                CPixelFormat(alpha ? kPixelFormatA8R8G8B8 : kPixelFormatR8G8B8));
      if (!loader.ReadFace(buffer)) break;
      if (alpha) loader.ReadChunk(buffer, 256);
      loader.ReadChunk(buffer, 128);
    }
  }
  loader.Close();
  return 0;
}
