// What the warp renderer's set-up publishes: target format and channel masks, texture scales and
// pitches, depth textures, the viewport cells and the scene's pitches.
#include "render3d/warp_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "framework/pixel_buffer.h"
#include "raster/generic/rasterizer.h"
#include "raster/span_state.h"

namespace {

// Reads the target-format code from bits 8 to 15 of m_Target. The texture tests below write a
// processor class straight into the low byte, so the two parts are kept apart.
std::uint32_t TargetFormat(const CWarpRenderer& renderer) {
  return (renderer.m_Target >> 8) & 0xFF;
}

// Each target format gets its own format code and 64-bit channel mask. The 5-6-5 and both 5-5-5
// formats also write ChannelFill64 (11 and 10). The two 8-bit-per-channel formats leave it at its
// seeded 99.
TEST(WarpRenderTarget, FormatAndChannelMasks) {
  const struct {
    CPixelFormat format;
    std::uint32_t targetFormat;
    std::uint64_t mask;
    std::uint64_t fill;
  } cases[] = {
      {CPixelFormat(kPixelFormatR5G6B5), 4, 0x07E007E0'001F001Full, 11},
      {CPixelFormat(kPixelFormatR5G5B5), 2, 0x03E003E0'001F001Full, 10},
      {CPixelFormat(kPixelFormatA1R5G5B5), 2, 0x03E003E0'001F001Full, 10},
      {CPixelFormat(kPixelFormatR8G8B8), 8, 0x00FF00FF'00FF00FFull, 99},
      {CPixelFormat(kPixelFormatX8R8G8B8), 16, 0x00FF00FF'00FF00FFull, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format.GetDescription());
    CMemoryPixelBuffer target(4, 4, c.format);
    CWarpRenderer renderer;
    // Seeded before every set-up, so a format that leaves ChannelFill64 alone can be told apart
    // from one that writes it.
    ChannelFill64 = 99;
    renderer.SetRenderTarget(&target);
    EXPECT_EQ(TargetFormat(renderer), c.targetFormat);
    EXPECT_EQ(ChannelMask64, c.mask);
    EXPECT_EQ(ChannelFill64, c.fill);
    EXPECT_EQ(RenderTargetBuffer, &target);
    EXPECT_EQ(renderer.m_State, WarpState::kTarget);
  }
}

// Palette and odd-depth targets change less than the formats above. The palette target gives code
// 1 and keeps the mask and fill left by the 5-6-5 target. The 12-bit target keeps the previous
// code 4 and the mask, yet still publishes the buffer and sets kTarget.
TEST(WarpRenderTarget, EightBitsAndOtherDepths) {
  CMemoryPixelBuffer rgb565(4, 4, CPixelFormat(kPixelFormatR5G6B5));
  CMemoryPixelBuffer palette(4, 4, CPixelFormat(kPixelFormatPalette8));
  CMemoryPixelBuffer odd(4, 4, CPixelFormat(12, PixelFormatFlag::kRgb, 0, 0xF00, 0xF0, 0xF, 0));
  CWarpRenderer renderer;
  renderer.SetRenderTarget(&rgb565);
  renderer.SetRenderTarget(&palette);
  EXPECT_EQ(TargetFormat(renderer), 1u);
  EXPECT_EQ(ChannelFill64, 11u);  // 8 bits changes no mask

  renderer.SetRenderTarget(&rgb565);
  // Poisoned so the assertion shows that the 12-bit target does not write the mask.
  ChannelMask64 = 0x1234;
  renderer.SetRenderTarget(&odd);
  EXPECT_EQ(TargetFormat(renderer), 4u);
  EXPECT_EQ(ChannelMask64, 0x1234u);
  EXPECT_EQ(RenderTargetBuffer, &odd);
  EXPECT_EQ(renderer.m_State, WarpState::kTarget);

  // A null target clears RenderTargetBuffer and every state bit, but the format code in m_Target
  // stays 4.
  renderer.SetRenderTarget(nullptr);
  EXPECT_EQ(RenderTargetBuffer, nullptr);
  EXPECT_EQ(renderer.m_State, 0u);
  EXPECT_EQ(TargetFormat(renderer), 4u);
}

// Classes 1 and 2 scale texture coordinates by 256 per texel and leave TexelShift alone. Higher
// classes scale by 2^21 and set TexelShift to 6. For the 768-texel face that is 196608 or
// 1610612736. The pitch pair packs the 800-texel pitch above a low 1. TextureLastRow is 767 * 800
// = 613600.
TEST(WarpTexture, ScalesAndPitchesByClass) {
  // A 768-texel face: not a power of two.
  CMemoryPixelBuffer face(768, 768, CPixelFormat(kPixelFormatR5G6B5), 800);
  for (std::uint32_t processorClass : {1u, 2u, 4u, 8u, 16u, 64u, 128u}) {
    SCOPED_TRACE(processorClass);
    CWarpRenderer renderer;
    // Only the class byte is set, so the format code is zero for this renderer.
    renderer.m_Target = processorClass;
    // Cleared so classes 1 and 2 are seen to leave it untouched.
    TexelShift = 0;
    renderer.SetTexture(&face);
    const bool fixed8 = processorClass <= 2;
    EXPECT_EQ(TextureUScale, 768.0f * (fixed8 ? 256.0f : 2097152.0f));
    EXPECT_EQ(TextureVScale, TextureUScale);
    EXPECT_EQ(TexelShift, fixed8 ? 0u : 6u);
    EXPECT_EQ(TexturePitch, 800);
    EXPECT_EQ(TexturePitchPair[0], 800u << 16 | 1);
    EXPECT_EQ(TexturePitchPair[1], 800u << 16 | 1);
    EXPECT_EQ(TextureLastRow, 767 * 800);
    EXPECT_EQ(TextureBits, face.m_Pixels);
    EXPECT_EQ(renderer.m_State, WarpState::kTexture);
    renderer.SetTexture(nullptr);
    EXPECT_EQ(renderer.m_State, 0u);
  }
}

TEST(WarpTexture, TexelWidthFollowsTheTextureSetLast) {
  CMemoryPixelBuffer wide(4, 4, CPixelFormat(kPixelFormatA8R8G8B8));
  CMemoryPixelBuffer narrow(4, 4, CPixelFormat(kPixelFormatR5G6B5));
  CWarpRenderer renderer;
  renderer.SetTexture(&wide);
  // A 32-bit texture sets kTexture32 alongside kTexture.
  EXPECT_EQ(renderer.m_State, WarpState::kTexture | WarpState::kTexture32);
  // A 16-bit texture after a 32-bit one is not read by the 32-bit spans.
  renderer.SetTexture(&narrow);
  EXPECT_EQ(renderer.m_State, WarpState::kTexture);
  renderer.SetTexture(&wide);
  // Clearing the texture drops kTexture only, so the kTexture32 left by the wide texture survives.
  renderer.SetTexture(nullptr);
  EXPECT_EQ(renderer.m_State, WarpState::kTexture32);
}

// A depth texture replaces the colour texture's pitch with its own. It also derives scale and
// shift from its own size, not from the 64-texel face. Width 768 has ceilLog2 10, giving shift 6
// and scale 768 * 2^21. Width 1 gives shift 16 and scale 2^31.
TEST(WarpDepthTexture, ReplacesPitchAndScales) {
  const struct {
    std::uint32_t width, height;
    std::uint64_t shift;  // 16 - ceil(log2 width)
  } cases[] = {{768, 768, 6}, {512, 256, 7}, {513, 2, 6}, {1, 1, 16}, {3, 5, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    CMemoryPixelBuffer face(64, 64, CPixelFormat(kPixelFormatR5G6B5));
    CMemoryPixelBuffer depth(c.width, c.height, CPixelFormat(kPixelFormatA8R8G8B8), 1024);
    CWarpRenderer renderer;
    renderer.m_Target = 8;
    renderer.SetTexture(&face);
    renderer.SetDepthTexture(&depth);
    EXPECT_EQ(TexturePitch, 1024);
    EXPECT_EQ(TexturePitchPair[0], 1024u << 16 | 1);
    EXPECT_EQ(DepthPixels, depth.m_Pixels);
    EXPECT_EQ(TexelShift, c.shift);
    const auto ceilLog2 = [](std::uint32_t n) { return int(std::ceil(std::log2(double(n)))); };
    EXPECT_EQ(TextureUScale, std::ldexp(float(c.width), 31 - ceilLog2(c.width)));
    EXPECT_EQ(TextureVScale, std::ldexp(float(c.height), 31 - ceilLog2(c.height)));
    EXPECT_EQ(renderer.m_State, WarpState::kTexture | WarpState::kDepthOther);

    // Class 1 switches both scales to 256 per texel, as for plain textures.
    renderer.m_Target = 1;
    renderer.SetDepthTexture(&depth);
    EXPECT_EQ(TextureUScale, float(c.width) * 256.0f);
    EXPECT_EQ(TextureVScale, float(c.height) * 256.0f);
    EXPECT_EQ(TexelShift, c.shift);  // classes 1 and 2 leave it
  }
}

// The two depth bits exclude each other. Z16 sets kDepth16, any other format sets kDepthOther, and
// each set-up clears the other bit.
TEST(WarpDepthTexture, ExactlyOneDepthBit) {
  CMemoryPixelBuffer depth16(4, 4, CPixelFormat(kPixelFormatZ16));
  CMemoryPixelBuffer depth32(4, 4, CPixelFormat(kPixelFormatA8R8G8B8));
  CWarpRenderer renderer;
  renderer.SetDepthTexture(&depth32);
  EXPECT_EQ(renderer.m_State, WarpState::kDepthOther);
  renderer.SetDepthTexture(&depth16);
  EXPECT_EQ(renderer.m_State, WarpState::kDepth16);
  renderer.SetDepthTexture(&depth32);
  EXPECT_EQ(renderer.m_State, WarpState::kDepthOther);
  renderer.SetDepthTexture(nullptr);
  EXPECT_EQ(renderer.m_State, 0u);
}

// SetViewport takes inclusive bounds and publishes exclusive ends: right 799 becomes 800 and
// bottom 599 becomes 600. It also clears m_Masked and writes the negated left edge.
TEST(WarpViewport, PublishesTheClipCells) {
  CWarpRenderer renderer;
  renderer.m_Masked = 1;
  renderer.SetViewport(CPixelRect(3, 10, 799, 599));  // left, top, right, bottom
  EXPECT_EQ(renderer.m_Viewport, CPixelRect(3, 10, 799, 599));
  EXPECT_EQ(renderer.m_Masked, 0);
  EXPECT_EQ(ClipTop, 10);
  EXPECT_EQ(ClipBottomEnd, 600);
  EXPECT_EQ(ClipLeft, 3);
  EXPECT_EQ(ClipLeftF, 3.0f);
  EXPECT_EQ(ClipRightEnd, 800);
  EXPECT_EQ(ClipRightEndF[0], 800.0f);
  EXPECT_EQ(ClipRightEndF[1], 800.0f);
  EXPECT_EQ(ClipLeftNegF, -3.0f);
  // The pair the K6-3D routines load together, then the rasteriser's two cells.
  EXPECT_EQ(&ClipLeftNegF, &ClipRightEndF[1] + 1);
  // Checked again by bit pattern, so the largest finite float is matched exactly.
  EXPECT_EQ(ClipFloats.Largest, std::numeric_limits<float>::max());
  std::uint32_t bits;
  std::memcpy(&bits, &ClipFloats.Largest, 4);
  EXPECT_EQ(bits, 0x7F7FFFFFu);
  EXPECT_EQ(ClipFloats.BottomEnd, 600.0f);
}

// BeginScene turns pixel strides into byte pitches. The R8G8B8 stride of 12 pixels gives 36 bytes,
// and the Z16 stride of 16 gives 32. It also sets m_InScene, which EndScene clears.
TEST(WarpScene, BeginScenePublishesPitches) {
  CMemoryPixelBuffer target(10, 4, CPixelFormat(kPixelFormatR8G8B8), 12);
  CMemoryPixelBuffer z(10, 4, CPixelFormat(kPixelFormatZ16), 16);
  CWarpRenderer renderer;
  renderer.SetRenderTarget(&target);
  renderer.SetZBuffer(&z);
  EXPECT_EQ(renderer.m_State, WarpState::kTarget | WarpState::kZBuffer);
  renderer.BeginScene(0);
  EXPECT_EQ(renderer.m_InScene, 1);
  EXPECT_EQ(TargetPitch, 36);
  EXPECT_EQ(TargetBits, target.m_Pixels);
  EXPECT_EQ(ZBufferPitch, 32);
  EXPECT_EQ(ZBufferBits, z.m_Pixels);
  renderer.EndScene();
  EXPECT_EQ(renderer.m_InScene, 0);

  // Without a z-buffer its cells keep what they held.
  renderer.SetZBuffer(nullptr);
  EXPECT_EQ(renderer.m_State, WarpState::kTarget);
  // Poisoned to show that BeginScene without a z-buffer leaves the cell as it was.
  ZBufferPitch = 5;
  renderer.BeginScene(0);
  EXPECT_EQ(ZBufferPitch, 5);
}

}  // namespace

namespace {

// The warp and the rasteriser device publish one viewport into the same cells, so whichever set
// it last is what both draw with.
TEST(WarpViewport, LandsInTheRasteriserDeviceCells) {
  // All eight clip cells, so one comparison covers every value either side writes.
  struct Cells {
    std::int32_t top, bottomEnd, left, rightEnd;
    float leftF, rightEndF0, rightEndF1, leftNegF;
    bool operator==(const Cells&) const = default;
  };
  const auto read = [] {
    return Cells{ClipTop,   ClipBottomEnd,    ClipLeft,         ClipRightEnd,
                 ClipLeftF, ClipRightEndF[0], ClipRightEndF[1], ClipLeftNegF};
  };
  CRasterizer device;
  CWarpRenderer warp;
  const std::int32_t rect[4] = {37, 486, 799, 4};  // top, bottom, right, left
  device.SetViewport(rect);
  const Cells fromDevice = read();
  // Zeroed so the warp must rewrite each cell for the comparison to pass.
  PublishClipRectangle(0, 0, 0, 0);
  // Reorders the device's top, bottom, right, left array into the rectangle's left, top, right,
  // bottom order.
  warp.SetViewport(CPixelRect(rect[3], rect[0], rect[2], rect[1]));
  EXPECT_TRUE(read() == fromDevice);
  // The device's left bound 4 lands negated in the cell adjacent to the right-end pair.
  EXPECT_EQ(fromDevice.leftNegF, -4.0f);
}

}  // namespace
