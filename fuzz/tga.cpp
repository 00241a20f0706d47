// TGA pictures as the picture items read them: a stream of the file manager, then header,
// palette, pixels into a buffer of the header's size.
#include <cstdint>
#include <istream>
#include <memory>

#include "framework/pixel_buffer.h"
#include "framework/tga_image.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"

// The bounds, in bytes a byte of input and a floor: one allocation, pixels of at most 128 a packet
// of 2 bytes and more; a palette; the heap held at once, the pixels, the palette and the stream's
// buffer.
QZR_FUZZ_LIMITS(.maxLength = 1 << 18, .largest = {256, 1 << 20}, .live = {256, 2 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  const fuzz::InputEntry entry = folder.PutInput("PICT\\Test.tga", data, size);
  const fuzz::CBoundedRun run(kLimits, entry.size);
  const std::unique_ptr<std::istream> opened =
      folder.Files().OpenStream("PICT\\Test.tga", std::ios::in | std::ios::binary);
  if (!opened) return 0;
  std::istream& stream = *opened;
  CTgaImage image;
  TgaHeader header;
  if (!image.ReadHeader(stream, header)) return 0;
  CPixelFormat format = CTgaImage::GetPixelFormat(header);
  if (format.m_BitsPerPixel == 0) return 0;
  CMemoryPixelBuffer buffer(header.m_Width, header.m_Height, format);
  if (format.Has(PixelFormatFlag::kPaletted)) {
    CMemoryPixelBuffer palette(header.m_ColorMapLength, 1, CTgaImage::GetPaletteFormat(header));
    image.ReadPalette(stream, header, palette);
  }
  image.ReadPixels(stream, header, buffer);
  return 0;
}
