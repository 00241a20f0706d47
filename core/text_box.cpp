#include "core/text_box.h"

#include <algorithm>
#include <array>

#include "core/core.h"
#include "framework/directdraw_surface.h"

namespace {

struct BlendRow {
  int greenBits;
  std::uint32_t mask;
};
constexpr std::array<BlendRow, 3> kBlendMasks{{{8, 0x7F7F7F}, {6, 0x7BEF}, {5, 0x3DEF}}};

template <class Pixel>
void BlendRows(CPixelBuffer& buffer, std::int32_t left, std::int32_t top, std::int32_t width,
               std::int32_t height, Pixel mask, Pixel half) {
  for (std::int32_t y = top; y < top + height; ++y) {
    Pixel* row = reinterpret_cast<Pixel*>(buffer.PixelAddress(left, y));
    for (std::int32_t x = 0; x < width; ++x) row[x] = Pixel(((row[x] >> 1) & mask) + half);
  }
}

}  // namespace

std::uint32_t HalfBlendMask(const CPixelFormat& format) {
  const int green = GetMaskBitCount(format.m_GreenMask);
  for (const BlendRow& row : kBlendMasks) {
    if (row.greenBits == green) return row.mask;
  }
  return 0;
}

void DrawHalfBox(CPixelBuffer& buffer, const platform::Rect& rect, std::uint32_t colour) {
  const std::uint32_t mask = HalfBlendMask(buffer.m_Format);
  const std::uint32_t bits = buffer.m_Format.m_BitsPerPixel;
  if (mask == 0 || (bits != 16 && bits != 32)) return;
  const std::int32_t left = std::max(rect.left, 0);
  const std::int32_t top = std::max(rect.top, 0);
  const std::int32_t right = std::min<std::int64_t>(rect.right, buffer.m_Width);
  const std::int32_t bottom = std::min<std::int64_t>(rect.bottom, buffer.m_Height);
  if (left >= right || top >= bottom) return;
  CPixelBufferLock lock(buffer, PixelBufferFlag::kLockedDestination);
  if (buffer.m_Pixels == nullptr) return;
  const std::uint32_t half = (CPixelFormat::PackColor(buffer.m_Format, colour) >> 1) & mask;
  if (bits == 32) {
    BlendRows<std::uint32_t>(buffer, left, top, right - left, bottom - top, mask, half);
  } else {
    BlendRows<std::uint16_t>(buffer, left, top, right - left, bottom - top, std::uint16_t(mask),
                             std::uint16_t(half));
  }
}

void CCore::DrawTextSurface3D(CDirectDrawSurface* surface, const platform::Rect& rect,
                              std::uint32_t colour) {
  if (surface != nullptr) DrawHalfBox(*surface, rect, colour);
}
