#pragma once
// A texture for the rasteriser's drivers: 2^a x 2^b texels of 8, 16 or 32 bits in one block
// behind the 35-row colour table of 8-bit texels. The tuned spans find that table at a fixed
// distance before the first texel, the generic spans through ColorTable, so one layout serves
// both.
#include <cstdint>
#include <memory>

#include "framework/pixel_format.h"

class CRasterTexture {
 public:
  // Sizes the texture, texels zeroed. Refuses, with a log line, a size that is not a power of two
  // in each direction, one too large for the fixed-point texel address, or another texel size;
  // the texture is then empty.
  bool Create(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerTexel);
  // Fills the colour table from 256 a8r8g8b8 colours for a 15/16-bit target: row 0 the plain
  // pixels, rows 3 to 34 the 32 shade levels.
  void SetPalette(const std::uint32_t palette[256], const CPixelFormat& target);

  bool IsEmpty() const { return !m_Block; }
  std::uint8_t* Texels() const;
  std::uint16_t* ColorTableRows() const;
  std::uint32_t Width() const { return 1u << m_WidthLog2; }
  std::uint32_t Height() const { return 1u << m_HeightLog2; }
  std::uint32_t WidthLog2() const { return m_WidthLog2; }
  std::uint32_t HeightLog2() const { return m_HeightLog2; }
  std::uint32_t BitsPerTexel() const { return m_BitsPerTexel; }

 private:
  std::unique_ptr<std::uint8_t[]> m_Block;  // colour table, then the texels
  std::uint32_t m_WidthLog2 = 0;
  std::uint32_t m_HeightLog2 = 0;
  std::uint32_t m_BitsPerTexel = 0;
};

// The fixed-point texel address of a 2^a x 2^b texture: the number of fraction bits of u (at
// least the 6 the spans shift in), with the column and row fields above it in 32 bits.
constexpr std::uint32_t kMaxTextureAddressBits = 26;
constexpr std::uint32_t TextureShiftFor(std::uint32_t widthLog2, std::uint32_t heightLog2) {
  const std::uint32_t free = 32 - widthLog2 - heightLog2;
  return free > 24 ? 24 : free;
}
