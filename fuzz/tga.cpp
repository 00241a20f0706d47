// TGA pictures as the picture items read them: header, palette, pixels into a buffer of the
// header's size.
#include <cstdint>
#include <sstream>
#include <string>

#include "framework/pixel_buffer.h"
#include "framework/tga_image.h"
#include "fuzz/support/limits.h"

namespace {
// Inputs up to the first number; no one allocation beyond the second times the input's size and the
// third: pixels of at most 128 a packet of 2 bytes and more; a palette.
constexpr fuzz::Limits kLimits{1 << 18, 256, 1 << 20};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::UseLimits(kLimits, argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  const fuzz::CBoundedRun run(kLimits, size);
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
