/*
 * Sizes a texture's single block and fills its colour table. Create checks the size and texel
 * width, then allocates the table bytes and the texels together. Texels and ColorTableRows hand
 * out the two parts of that one block. SetPalette needs a created texture; it packs each palette
 * colour for the target and stores it next to its 32 shaded copies.
 */
#include "raster/generic/raster_texture.h"

#include <bit>
#include <cstring>

#include "framework/log.h"
#include "raster/span_state.h"

bool CRasterTexture::Create(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerTexel) {
  // Cleared first, so every refusal below leaves the texture empty, with Width and Height reading
  // 1.
  m_Block.reset();
  m_WidthLog2 = m_HeightLog2 = m_BitsPerTexel = 0;
  if (!std::has_single_bit(width) || !std::has_single_bit(height)) {
    WriteLog("CRasterTexture: size %ux%u is not a power of two in each direction", width, height);
    return false;
  }
  const auto widthLog2 = std::uint32_t(std::countr_zero(width));
  const auto heightLog2 = std::uint32_t(std::countr_zero(height));
  // 1024 x 1024 needs 10 + 10 = 20 bits and passes; 16384 x 8192 needs 14 + 13 = 27 and is
  // refused.
  if (widthLog2 + heightLog2 > kMaxTextureAddressBits) {
    WriteLog("CRasterTexture: size %ux%u is too large to address", width, height);
    return false;
  }
  if (bitsPerTexel != 8 && bitsPerTexel != 16 && bitsPerTexel != 32) {
    WriteLog("CRasterTexture: %u-bit texels are not drawn", bitsPerTexel);
    return false;
  }
  const std::size_t texelBytes = std::size_t(width) * height * (bitsPerTexel / 8);
  m_Block = std::make_unique<std::uint8_t[]>(kColorTableBytes + texelBytes);  // zeroed
  m_WidthLog2 = widthLog2;
  m_HeightLog2 = heightLog2;
  m_BitsPerTexel = bitsPerTexel;
  return true;
}

std::uint8_t* CRasterTexture::Texels() const {
  return m_Block ? m_Block.get() + kColorTableBytes : nullptr;
}

std::uint16_t* CRasterTexture::ColorTableRows() const {
  // Null for an empty texture; a row is 256 entries long, so entry (row, index) is at row * 256 +
  // index.
  return reinterpret_cast<std::uint16_t*>(m_Block.get());
}

void CRasterTexture::SetPalette(const std::uint32_t palette[256], const CPixelFormat& target) {
  if (!m_Block) return;
  std::uint16_t* rows = ColorTableRows();
  const std::uint32_t fields[] = {target.m_RedMask, target.m_GreenMask, target.m_BlueMask};
  for (int index = 0; index < 256; ++index) {
    const auto plain = std::uint16_t(CPixelFormat::PackColor(target, palette[index]));
    rows[index] = plain;
    for (std::uint32_t level = 0; level < 32; ++level) {
      // Each field scaled by level / 32, as the shading spans scale a 16-bit texel.
      std::uint32_t shaded = 0;
      // A field at 0x1F with level 16 becomes 0x1F * 16 >> 5 = 15, and level 0 gives black.
      for (std::uint32_t mask : fields) shaded |= ((plain & mask) * level >> 5) & mask;
      rows[(kColorTableFirstShadeRow + level) * 256 + index] = std::uint16_t(shaded);
    }
  }
}
