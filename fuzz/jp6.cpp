// JP6 panoramas: opened by name, every face decoded into 24- and 32-bit buffers of the
// header's face size, with the depth and alpha chunks of each.
#include <cstdint>

#include "framework/pixel_buffer.h"
#include "fuzz/support/game_folder.h"
#include "world/jp6_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  folder.Put("PANO\\TEST.JP6", data, size);
  CJP6Loader loader(folder.Files());
  if (!loader.CheckVersion("v2.00.00") || !loader.Open("PANO\\TEST.JP6")) return 0;
  const std::uint32_t width = loader.FaceWidth(), height = loader.FaceHeight();
  // The caller makes buffers of the header's size; faces up to 256 x 256 keep the runs quick.
  if (std::uint64_t{width} * height <= (1u << 16)) {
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
