// The warp's span routines on one row: where samples fall, the 32-pixel runs and the remainder,
// texel and pixel formats, bilinear weights, depth values and the texture bounds.
#include "render3d/warp_spans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/pixel_buffer.h"
#include "framework/truncate.h"
#include "raster/span_state.h"
#include "raster/tuned_state.h"
#include "render3d/warp_family_spans.h"
#include "render3d/warp_renderer.h"

namespace {

constexpr std::uint8_t kUntouched = 0xAB;

class WarpSpanTest : public testing::Test {
 protected:
  void SetUp() override {
    m_Row.assign(8192, kUntouched);
    TargetLine = m_Row.data();
    ZBufferLine = m_Row.data();
    SpanEdge = &m_Edge;
    DepthPlane32 = {};
    DepthPlane16 = {};
  }

  // Binds the texture as the renderer of this processor class does.
  void Bind(CPixelBuffer& texture, std::uint32_t processorClass = 1) {
    m_Renderer.m_Target = processorClass;
    m_Renderer.SetTexture(&texture);
    m_Unit = processorClass <= 2 ? 256.0f : 2097152.0f;
  }
  void BindDepth(CPixelBuffer& depth) {
    m_Renderer.m_Target = 1;
    m_Renderer.SetDepthTexture(&depth);
    m_Unit = 256.0f;
  }

  // Constant 1/z (= w): the centre of pixel c samples (u0 + c x du, v0 + c x dv), in texels.
  void Linear(float u0, float du, float v0 = 0.5f, float dv = 0.0f, float w = 1.0f) {
    m_Edge = {};
    m_Edge.X = 0.0f;
    m_Edge.Z = w;
    m_Edge.U = (u0 - du) * m_Unit * w;
    m_Edge.V = (v0 - dv) * m_Unit * w;
    DzDx = 0.0f;
    DuDx = du * m_Unit * w;
    DvDx = dv * m_Unit * w;
    DzDx32 = 0.0f;
    DuDx32 = DuDx * 32.0f;
    DvDx32 = DvDx * 32.0f;
  }

  void Run(void (*span)(), int first, int end) {
    SpanFirstX = first;
    SpanEndX = end;
    // The family spans read the same row from the tuned work area.
    TunedSpanFirstX = first;
    TunedSpanEndX = end;
    TunedLeftEdge = SpanEdge;
    TunedTargetLine = TargetLine;
    TunedZBufferLine = ZBufferLine;
    span();
  }

  template <class T>
  T Pixel(int column) const {
    T value;
    std::memcpy(&value, m_Row.data() + column * sizeof(T), sizeof value);
    return value;
  }

  std::vector<std::uint8_t> m_Row;
  RasterEdge m_Edge{};
  CWarpRenderer m_Renderer;
  float m_Unit = 256.0f;
};

// 16-bit texels holding their own coordinates: x in the low 10 bits, y above.
CMemoryPixelBuffer& CoordinateTexture16(CMemoryPixelBuffer& texture) {
  for (std::uint32_t y = 0; y < texture.m_Height; ++y) {
    for (std::uint32_t x = 0; x < texture.m_Width; ++x) {
      const std::uint16_t texel = std::uint16_t(x | y << 10);
      std::memcpy(texture.PixelAddress(x, y), &texel, 2);
    }
  }
  return texture;
}

template <class T>
void Fill(CMemoryPixelBuffer& texture, T value) {
  for (std::uint32_t y = 0; y < texture.m_Height; ++y) {
    for (std::uint32_t x = 0; x < texture.m_Width; ++x) {
      std::memcpy(texture.PixelAddress(x, y), &value, sizeof value);
    }
  }
}

TEST_F(WarpSpanTest, OnePixelTakesTheTexelAtItsCentre) {
  CMemoryPixelBuffer texture(64, 4, CPixelFormat(kPixelFormatR5G6B5));
  Bind(CoordinateTexture16(texture));
  // The edge lies at x = 2.75 of the shifted coordinates with u = 0; one texel per pixel.
  m_Edge = {};
  m_Edge.X = 2.75f;
  m_Edge.Z = 1.0f;
  m_Edge.V = 1.5f * 256.0f;
  DzDx = DvDx = 0.0f;
  DuDx = 256.0f;
  // Pixel 3's centre lies at 4.0, 1.25 texels right of the edge.
  Run(WarpSpanC16, 3, 4);
  EXPECT_EQ(Pixel<std::uint16_t>(3), 1 | 1 << 10);
  EXPECT_EQ(m_Row[5], kUntouched);
  EXPECT_EQ(m_Row[8], kUntouched);
}

TEST_F(WarpSpanTest, LeftClipPreStepsFromTheEdge) {
  CMemoryPixelBuffer texture(64, 4, CPixelFormat(kPixelFormatR5G6B5));
  Bind(CoordinateTexture16(texture));
  m_Edge = {};
  m_Edge.X = -10.0f;  // left of the viewport: the span starts at column 0
  m_Edge.Z = 1.0f;
  m_Edge.V = 128.0f;
  DzDx = DvDx = 0.0f;
  DuDx = 128.0f;  // half a texel per pixel
  Run(WarpSpanC16, 0, 4);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(Pixel<std::uint16_t>(c), (c + 11) / 2) << c;
}

// Perspective: 1/z grows along the row, so the 32-pixel runs interpolate between their samples.
struct Perspective {
  float w = 1.0f, dw = 0.02f, u = 40.0f * 256.0f, du = 700.0f;
  std::int32_t At(int pixel) const {  // the sample at the centre of the pixel
    const float o = float(pixel + 1);
    return TruncateToInt32(double(u + o * du) / double(w + o * dw));
  }
};

TEST_F(WarpSpanTest, ThirtyTwoPixelsAreOneRunEndingOnePixelPastTheRow) {
  CMemoryPixelBuffer texture(256, 2, CPixelFormat(kPixelFormatR5G6B5));
  Bind(CoordinateTexture16(texture));
  const Perspective p;
  m_Edge = {};
  m_Edge.Z = p.w;
  m_Edge.U = p.u;
  DzDx = p.dw;
  DuDx = p.du;
  DvDx = 0.0f;
  DzDx32 = 32.0f * p.dw;
  DuDx32 = 32.0f * p.du;
  DvDx32 = 0.0f;
  Run(WarpSpanC16, 0, 32);
  const std::int32_t start = p.At(0);
  const std::int32_t step = (p.At(32) - start) >> 5;
  for (int c = 0; c < 32; ++c) EXPECT_EQ(Pixel<std::uint16_t>(c), (start + c * step) >> 8) << c;
  EXPECT_EQ(m_Row[64], kUntouched);

  // 33 pixels: the same run, then a remainder of one that starts on the run's end sample.
  Run(WarpSpanC16, 0, 33);
  EXPECT_EQ(Pixel<std::uint16_t>(31), (start + 31 * step) >> 8);
  EXPECT_EQ(Pixel<std::uint16_t>(32), p.At(32) >> 8);
  EXPECT_EQ(m_Row[66], kUntouched);
}

TEST_F(WarpSpanTest, ConstantOneOverZIsLinear) {
  CMemoryPixelBuffer texture(256, 2, CPixelFormat(kPixelFormatR5G6B5));
  Bind(CoordinateTexture16(texture));
  Linear(3.25f, 0.75f, 0.5f, 0.0f, 2.0f);
  Run(WarpSpanC16, 0, 100);
  for (int c = 0; c < 100; ++c) {
    EXPECT_EQ(Pixel<std::uint16_t>(c), int(3.25 + c * 0.75)) << c;
  }
}

TEST_F(WarpSpanTest, FacesOf768Texels) {
  for (std::uint32_t processorClass : {1u, 8u}) {
    SCOPED_TRACE(processorClass);
    SetUp();
    CMemoryPixelBuffer texture(768, 3, CPixelFormat(kPixelFormatR5G6B5));
    Bind(CoordinateTexture16(texture), processorClass);
    Linear(0.5f, 1.0f, 2.5f);
    Run(processorClass == 1 ? WarpSpanC16 : WarpSpanMMX16, 0, 768);
    for (int c = 0; c < 768; ++c) ASSERT_EQ(Pixel<std::uint16_t>(c), c | 2 << 10) << c;
    EXPECT_EQ(m_Row[1536], kUntouched);
  }
}

TEST_F(WarpSpanTest, ByteOrderOf32And24BitPixels) {
  CMemoryPixelBuffer texture(8, 8, CPixelFormat(kPixelFormatA8R8G8B8));
  Fill<std::uint32_t>(texture, 0x11223344);
  Bind(texture);
  const struct {
    void (*span)();
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {WarpSpanC32, {0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x11, kUntouched}},
      {WarpSpanC24, {0x44, 0x33, 0x22, 0x44, 0x33, 0x22, kUntouched}},
      {WarpSpanC32BF, {0x44, 0x33, 0x22, 0x00, 0x44, 0x33, 0x22, 0x00, kUntouched}},
      {WarpSpanC24BF, {0x44, 0x33, 0x22, 0x44, 0x33, 0x22, kUntouched}},
  };
  for (const auto& c : cases) {
    m_Row.assign(m_Row.size(), kUntouched);
    Linear(1.3f, 0.7f, 2.6f, 0.3f);
    Run(c.span, 0, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(m_Row.begin(), m_Row.begin() + c.bytes.size()), c.bytes);
  }
}

TEST_F(WarpSpanTest, BilinearWeights) {
  // Pure red loses its lowest bit in the 16-bit filter.
  CMemoryPixelBuffer red(4, 4, CPixelFormat(kPixelFormatR5G6B5));
  Fill<std::uint16_t>(red, 0xF800);
  Bind(red);
  Linear(1.3f, 0.1f, 1.6f);
  Run(WarpSpanC16BF, 0, 3);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Pixel<std::uint16_t>(c), 0xF000);

  // Between a blue texel of 0 and one of 200, a quarter of the way: 50.
  CMemoryPixelBuffer ramp(2, 2, CPixelFormat(kPixelFormatA8R8G8B8));
  const std::uint32_t texels[4] = {0, 200, 0, 200};
  std::memcpy(ramp.m_Pixels, texels, sizeof texels);
  Bind(ramp);
  Linear(0.25f, 0.0f, 0.0f);
  Run(WarpSpanC32BF, 0, 1);
  EXPECT_EQ(Pixel<std::uint32_t>(0), 50u);

  // In the last column and row the texel is its own neighbour: nothing bleeds in from the next
  // row or from past the pixels.
  Linear(1.5f, 0.0f, 1.75f);
  Run(WarpSpanC32BF, 0, 1);
  EXPECT_EQ(Pixel<std::uint32_t>(0), 200u);
}

TEST_F(WarpSpanTest, DepthSpans) {
  CMemoryPixelBuffer depth(4, 4, CPixelFormat(kPixelFormatA8R8G8B8));
  Fill<std::uint32_t>(depth, 0x1235FFFF);
  BindDepth(depth);
  Linear(1.5f, 0.5f, 1.5f);

  DepthPlane32 = {0.0f, 0.0f, 0.5f, 0};  // D = 2
  Run(WarpSpanCZ32, 0, 2);
  EXPECT_EQ(Pixel<std::uint32_t>(0), 2u * 0x1235);
  EXPECT_EQ(Pixel<std::uint32_t>(1), 2u * 0x1235);

  DepthPlane16 = {0.0f, 0.0f, 1.0f / 65536.0f, 7};  // D = 65536
  Run(WarpSpanCZ16, 0, 2);
  EXPECT_EQ(Pixel<std::uint16_t>(0), 0x1235 + 7);
  EXPECT_EQ(Pixel<std::uint16_t>(1), 0x1235 + 7);

  // D follows u: 1 / (u / 256 texels), from the 8-bit fixed-point sample.
  DepthPlane32 = {1.0f / 256.0f / 65536.0f, 0.0f, 0.0f, 0};
  Linear(2.0f, 0.0f, 1.5f);
  Run(WarpSpanCZ32, 0, 1);
  EXPECT_EQ(Pixel<std::uint32_t>(0), 32768u * 0x1235);

  // Zero coefficients: the conversion of an infinite factor gives -2^31.
  DepthPlane32 = {};
  DepthPlane16 = {};
  Run(WarpSpanCZ32, 0, 1);
  EXPECT_EQ(Pixel<std::uint32_t>(0), 0x80000000u);
  Run(WarpSpanCZ16, 0, 1);
  EXPECT_EQ(Pixel<std::uint16_t>(0), 0x8000);
}

TEST_F(WarpSpanTest, FamilyDepthSpansReadWordsScaledToThePowerOfTwoSize) {
  CMemoryPixelBuffer depth(64, 64, CPixelFormat(kPixelFormatA8R8G8B8));
  for (std::uint32_t y = 0; y < 64; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      const std::uint32_t texel = (x | y << 8) << 16 | 0x55;
      std::memcpy(depth.PixelAddress(x, y), &texel, 4);
    }
  }
  m_Renderer.m_Target = 8;
  m_Renderer.SetDepthTexture(&depth);
  ASSERT_EQ(TexelShift, 10u);
  m_Unit = 33554432.0f;  // 2^31 / 64
  Linear(0.5f, 1.0f, 5.5f);
  DepthPlane32 = {0.0f, 0.0f, 1.0f, 0};
  DepthPlane16 = {0.0f, 0.0f, 1.0f / 65536.0f, 3};
  Run(WarpSpanMMXZ32, 0, 48);
  for (int c = 0; c < 48; ++c) ASSERT_EQ(Pixel<std::uint32_t>(c), std::uint32_t(c | 5 << 8)) << c;
  Run(WarpSpanMMXZ16, 0, 48);
  for (int c = 0; c < 48; ++c) ASSERT_EQ(Pixel<std::uint16_t>(c), (c | 5 << 8) + 3) << c;
  Run(WarpSpanMMXZ32Raw, 0, 48);
  for (int c = 0; c < 48; ++c) {
    ASSERT_EQ(Pixel<std::uint32_t>(c), std::uint32_t(c | 5 << 8) << 16 | 0x55) << c;
  }
}

TEST_F(WarpSpanTest, EachImageKeepsItsOwnPitch) {
  CMemoryPixelBuffer depth(4, 4, CPixelFormat(kPixelFormatA8R8G8B8));
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      const std::uint32_t texel = (x | y << 8) << 16;
      std::memcpy(depth.PixelAddress(x, y), &texel, 4);
    }
  }
  CMemoryPixelBuffer face(64, 64, CPixelFormat(kPixelFormatR5G6B5));
  BindDepth(depth);
  // The face set after it publishes its own pitch; the depth span still reads the depth rows.
  m_Renderer.SetTexture(&face);
  ASSERT_EQ(TexturePitch, 64);
  DepthPlane32 = {0.0f, 0.0f, 1.0f, 0};
  Linear(0.5f, 1.0f, 3.5f);
  Run(WarpSpanCZ32, 0, 4);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(Pixel<std::uint32_t>(c), std::uint32_t(c | 3 << 8)) << c;
}

TEST_F(WarpSpanTest, SamplesStayInsideTheTexture) {
  CMemoryPixelBuffer texture(16, 16, CPixelFormat(kPixelFormatR5G6B5));
  Bind(CoordinateTexture16(texture));
  const std::uint16_t last = 15 | 15 << 10;
  const struct { void (*span)(); } spans[] = {{WarpSpanC16}, {WarpSpanC16BF}};
  for (const auto& s : spans) {
    // From far left and above to far right and below, with perspective.
    m_Edge = {};
    m_Edge.Z = 1.0f;
    m_Edge.U = -40.0f * 256.0f;
    m_Edge.V = -40.0f * 256.0f;
    DzDx = 0.001f;
    DuDx = DvDx = 256.0f;
    DzDx32 = 32.0f * DzDx;
    DuDx32 = DvDx32 = 32.0f * 256.0f;
    Run(s.span, 0, 100);
    EXPECT_EQ(Pixel<std::uint16_t>(0), 0);
    // Blended coordinates do not decode; the sanitizer watches the filtered reads.
    if (s.span != WarpSpanC16) continue;
    EXPECT_EQ(Pixel<std::uint16_t>(99), last);
    for (int c = 0; c < 100; ++c) {
      const std::uint16_t p = Pixel<std::uint16_t>(c);
      EXPECT_LE(p & 0x3FF, 15) << c;
      EXPECT_LE(p >> 10, 15) << c;
    }
  }
  // An infinite sample (1/z of zero) is kept inside too.
  Linear(3.0f, 1.0f);
  m_Edge.Z = 0.0f;
  Run(WarpSpanC16, 0, 40);

  // A row without a target or z-buffer is not written.
  TargetLine = nullptr;
  ZBufferLine = nullptr;
  Run(WarpSpanC16, 0, 40);
  Run(WarpSpanCZ32, 0, 40);
}

TEST_F(WarpSpanTest, FamilySpansReadTheirCoordinateWords) {
  CMemoryPixelBuffer texture(64, 4, CPixelFormat(kPixelFormatR5G6B5));
  Bind(CoordinateTexture16(texture), 128);
  Linear(0.5f, 1.0f, 3.5f);
  Run(WarpSpanMMX16, 0, 64);
  for (int c = 0; c < 64; ++c) ASSERT_EQ(Pixel<std::uint16_t>(c), c | 3 << 10) << c;

  CMemoryPixelBuffer wide(8, 8, CPixelFormat(kPixelFormatA8R8G8B8));
  Fill<std::uint32_t>(wide, 0x11223344);
  Bind(wide, 8);
  m_Row.assign(m_Row.size(), kUntouched);
  Linear(1.3f, 0.7f, 2.6f, 0.3f);
  Run(WarpSpanPII24BF, 0, 2);
  EXPECT_EQ(std::vector<std::uint8_t>(m_Row.begin(), m_Row.begin() + 7),
            (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x44, 0x33, 0x22, kUntouched}));
}

}  // namespace
