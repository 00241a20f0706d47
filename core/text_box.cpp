#include "core/text_box.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/core.h"
#include "framework/directdraw_surface.h"
#include "render3d/draw_seam.h"

namespace {

struct BlendRow {
  int greenBits;
  std::uint32_t mask;
};
constexpr std::array<BlendRow, 3> kBlendMasks{{{8, 0x7F7F7F}, {6, 0x7BEF}, {5, 0x3DEF}}};

// Eight bytes at a time: the mask also clears the bit a pixel would pass to its neighbour, and no
// channel's sum carries, so the pixels of a word blend independently.
template <class Pixel>
void BlendRows(CPixelBuffer& buffer, std::int32_t left, std::int32_t top, std::int32_t width,
               std::int32_t height, Pixel mask, Pixel half) {
  constexpr std::int32_t kPerWord = sizeof(std::uint64_t) / sizeof(Pixel);
  std::uint64_t wideMask = 0;
  std::uint64_t wideHalf = 0;
  for (std::int32_t i = 0; i < kPerWord; ++i) {
    wideMask = wideMask << (8 * sizeof(Pixel)) | mask;
    wideHalf = wideHalf << (8 * sizeof(Pixel)) | half;
  }
  const std::int32_t words = width / kPerWord;
  for (std::int32_t y = top; y < top + height; ++y) {
    std::uint8_t* row = buffer.PixelAddress(left, y);
    for (std::int32_t w = 0; w < words; ++w) {
      std::uint64_t pixels;
      std::memcpy(&pixels, row + w * 8, 8);
      pixels = ((pixels >> 1) & wideMask) + wideHalf;
      std::memcpy(row + w * 8, &pixels, 8);
    }
    for (std::int32_t x = words * kPerWord; x < width; ++x) {
      Pixel pixel;
      std::memcpy(&pixel, row + x * std::int32_t(sizeof(Pixel)), sizeof(Pixel));
      pixel = Pixel(((pixel >> 1) & mask) + half);
      std::memcpy(row + x * std::int32_t(sizeof(Pixel)), &pixel, sizeof(Pixel));
    }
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
  if (!m_HardwareRendering) {
    if (surface != nullptr) DrawHalfBox(*surface, rect, colour);
    return;
  }
  // A 2 x 2 texture of the colour, blended over the screen by its alpha.
  CDirectDrawSurface texture;
  texture.Initialize(2, 2, CPixelFormat(kPixelFormatA8R8G8B8),
                     SurfaceFlag::kTexture | SurfaceFlag::kManaged);
  texture.Clear(colour);
  C3DDrawSeam& seam = DrawSeam();
  seam.SetTextBoxStates(true, &texture);
  CSeamVertexBatch& batch = seam.GetVertexBatch();
  batch.SetColour(colour);
  batch.SetAlpha(std::uint8_t(colour >> 24));
  const float left = float(rect.left);
  const float top = float(rect.top);
  const float right = float(rect.right);
  const float bottom = float(rect.bottom);
  const TLVertex corners[4] = {{left, top, 0.9f, 0.1f, colour, 0, 0, 0},
                               {right, top, 0.9f, 0.1f, colour, 0, 1, 0},
                               {right, bottom, 0.9f, 0.1f, colour, 0, 1, 1},
                               {left, bottom, 0.9f, 0.1f, colour, 0, 0, 1}};
  for (const int corner : {0, 1, 2, 0, 2, 3}) batch.Add(corners[corner]);
  batch.Flush();
  seam.SetTextBoxStates(false, nullptr);
}
