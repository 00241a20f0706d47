/*
 * Averages each pixel of a rectangle with a colour to make the box behind a text. DrawTextBox
 * picks the path by the display's rendering mode. Without hardware rendering, DrawHalfBox clips
 * the rectangle, locks the buffer and halves both pixel and colour with the mask that
 * HalfBlendMask picks from the green width. With hardware rendering, one textured quad goes
 * through the renderer's shared vertex batch with alpha blending set on the device.
 */
#include "core/text_box.h"

#include <algorithm>
#include <array>

#include "core/display_facts.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "framework/directx_layer.h"
#include "platform/system/unaligned.h"
#include "render3d/renderer.h"

namespace {

using platform::unaligned::Load;
using platform::unaligned::Store;

// One row of the table: a green channel width and the halving mask of the formats that have it.
struct BlendRow {
  int greenBits;
  std::uint32_t mask;
};
// Green widths 8, 6 and 5 select the rows, and a format whose green width matches none gets mask
// 0.
constexpr std::array<BlendRow, 3> kBlendMasks{{{8, 0x7F7F7F}, {6, 0x7BEF}, {5, 0x3DEF}}};

// Eight bytes at a time: the mask also clears the bit a pixel would pass to its neighbour, and no
// channel's sum carries, so the pixels of a word blend independently.
template <class Pixel>
void BlendRows(CPixelBuffer& buffer, std::int32_t left, std::int32_t top, std::int32_t width,
               std::int32_t height, Pixel mask, Pixel half) {
  // A word holds 2 pixels of 32 bits or 4 of 16 bits, and the loop below repeats the mask and half
  // in every pixel's place.
  constexpr std::int32_t kPerWord = sizeof(std::uint64_t) / sizeof(Pixel);
  std::uint64_t wideMask = 0;
  std::uint64_t wideHalf = 0;
  for (std::int32_t i = 0; i < kPerWord; ++i) {
    wideMask = wideMask << (8 * sizeof(Pixel)) | mask;
    wideHalf = wideHalf << (8 * sizeof(Pixel)) | half;
  }
  // Whole words come first, then the tail: a width of 7 at 16 bits gives one word for pixels 0 to
  // 3 and the per-pixel loop for pixels 4 to 6.
  const std::int32_t words = width / kPerWord;
  for (std::int32_t y = top; y < top + height; ++y) {
    std::uint8_t* row = buffer.PixelAddress(left, y);
    for (std::int32_t w = 0; w < words; ++w) {
      const auto pixels = Load<std::uint64_t>(row + w * 8);
      // For 32 bits, pixel 0x00FF8040 with half 0x00102030 gives (0x00FF8040 >> 1) & 0x7F7F7F =
      // 0x007F4020, then 0x008F6050 after the add, so each channel is the mean of the two.
      Store(row + w * 8, ((pixels >> 1) & wideMask) + wideHalf);
    }
    for (std::int32_t x = words * kPerWord; x < width; ++x) {
      std::uint8_t* at = row + x * std::int32_t(sizeof(Pixel));
      Store(at, Pixel(((Load<Pixel>(at) >> 1) & mask) + half));
    }
  }
}

}  // namespace

std::uint32_t HalfBlendMask(const CPixelFormat& format) {
  const int green = GetMaskBitCount(format.m_GreenMask);
  for (const BlendRow& row : kBlendMasks) {
    if (row.greenBits == green) return row.mask;
  }
  // 0 makes DrawHalfBox draw nothing.
  return 0;
}

void DrawHalfBox(CPixelBuffer& buffer, const platform::Rect& rect, std::uint32_t colour) {
  const std::uint32_t mask = HalfBlendMask(buffer.m_Format);
  const std::uint32_t bits = buffer.m_Format.m_BitsPerPixel;
  // A format with 8 green bits but 24 bits per pixel has a mask, yet it is refused here, since
  // BlendRows only handles 16- and 32-bit pixels.
  if (mask == 0 || (bits != 16 && bits != 32)) return;
  const std::int32_t left = std::max(rect.left, 0);
  const std::int32_t top = std::max(rect.top, 0);
  const std::int32_t right = std::min<std::int64_t>(rect.right, buffer.m_Width);
  const std::int32_t bottom = std::min<std::int64_t>(rect.bottom, buffer.m_Height);
  // Clipping can leave an empty rectangle, for example one wholly left of the buffer, which draws
  // nothing and takes no lock.
  if (left >= right || top >= bottom) return;
  CPixelBufferLock lock(buffer, PixelBufferFlag::kLockedDestination);
  // The lock lasts until the function returns, and nothing is written when there are no pixels
  // after locking.
  if (buffer.m_Pixels == nullptr) return;
  // The colour is halved once with the same mask, so each pixel costs only one shift, one mask and
  // one add.
  const std::uint32_t half = (CPixelFormat::PackColor(buffer.m_Format, colour) >> 1) & mask;
  if (bits == 32) {
    BlendRows<std::uint32_t>(buffer, left, top, right - left, bottom - top, mask, half);
  } else {
    BlendRows<std::uint16_t>(buffer, left, top, right - left, bottom - top, std::uint16_t(mask),
                             std::uint16_t(half));
  }
}

void DrawTextBox(const CDisplayFacts& display, C3DRenderer* renderer, CDirectDrawSurface* surface,
                 const platform::Rect& rect, std::uint32_t colour) {
  // Software mode draws on the surface, and a null surface draws nothing.
  if (!display.m_HardwareRendering) {
    if (surface != nullptr) DrawHalfBox(*surface, rect, colour);
    return;
  }
  platform::IDirect3DDevice* const device = CDirect3DDevice::GetInterface();
  if (renderer == nullptr || device == nullptr) return;
  // A 2 x 2 texture of the colour, blended over the screen by its alpha.
  CDirectDrawSurface texture;
  texture.Initialize(2, 2, CPixelFormat(kPixelFormatA8R8G8B8),
                     SurfaceFlag::kTexture | SurfaceFlag::kManaged);
  texture.Clear(colour);
  using platform::D3DRenderState;
  using platform::D3DStageState;
  namespace Op = platform::D3DOperation;
  device->SetTextureStageState(0, D3DStageState::kColourOperation, Op::kSelectArgument1);
  device->SetTextureStageState(0, D3DStageState::kAlphaOperation, Op::kSelectArgument1);
  device->SetRenderState(D3DRenderState::kAlphaBlendEnable, 1);
  device->SetRenderState(D3DRenderState::kZWriteEnable, 0);
  // Source blend one with inverse source alpha adds the texture's colour in full while the screen
  // keeps (1 - alpha) of itself.
  device->SetRenderState(D3DRenderState::kSourceBlend, platform::D3DBlend::kOne);
  device->SetRenderState(D3DRenderState::kDestinationBlend,
                         platform::D3DBlend::kInverseSourceAlpha);
  device->SetTextureStageState(0, D3DStageState::kMagnificationFilter,
                               platform::D3DFilter::kLinear);
  device->SetTextureStageState(0, D3DStageState::kMinificationFilter, platform::D3DFilter::kLinear);

  // The batch is shared with the scene buffer's faces: its colour overrides are put back after,
  // so that untextured faces drawn later do not take the box's colour.
  CVertexBatch& batch = renderer->Batch();
  const bool useColour = batch.m_UseConstantColour;
  const bool useAlpha = batch.m_UseConstantAlpha;
  const std::uint32_t constantColour = batch.m_ConstantColour;
  const std::uint32_t constantAlpha = batch.m_ConstantAlpha;
  batch.m_ConstantColour = colour;
  // Only the colour's top byte serves as the constant alpha.
  batch.m_ConstantAlpha = colour & 0xFF000000;
  batch.m_UseConstantColour = true;
  batch.m_UseConstantAlpha = true;
  device->SetTexture(0, texture.GetTextureShared());

  device->BeginScene();
  batch.Reset();
  const float left = float(rect.left);
  const float top = float(rect.top);
  const float right = float(rect.right);
  const float bottom = float(rect.bottom);
  const float corners[4][4] = {
      {left, top, 0, 0}, {right, top, 1, 0}, {right, bottom, 1, 1}, {left, bottom, 0, 1}};
  batch.BeginPolygon();
  for (const auto& corner : corners) {
    CBatchVertex& vertex = batch.Vertex();
    vertex = CBatchVertex{};
    vertex.x = corner[0];
    vertex.y = corner[1];
    vertex.z = 0.9f;
    vertex.rhw = 0.1f;
    vertex.u = corner[2];
    vertex.v = corner[3];
    batch.AddVertex();
  }
  batch.Flush();
  device->EndScene();

  // After the call, blending is left off and depth writes on, whatever they were before it.
  device->SetRenderState(D3DRenderState::kAlphaBlendEnable, 0);
  device->SetRenderState(D3DRenderState::kZWriteEnable, 1);
  batch.m_UseConstantColour = useColour;
  batch.m_UseConstantAlpha = useAlpha;
  batch.m_ConstantColour = constantColour;
  batch.m_ConstantAlpha = constantAlpha;
}
