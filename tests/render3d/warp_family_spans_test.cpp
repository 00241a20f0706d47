// The processor families' span routines on one row: where they sample (the first pixel, every 32
// pixels, the last run at its last pixel), their coordinate words and carries, the 6-bit
// bilinear weights and channel masks, the bottom-row rule, the depth shifts and the 3DNow!
// reciprocal.
#include "render3d/warp_family_spans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/pixel_buffer.h"
#include "framework/truncate.h"
#include "raster/span_state.h"
#include "raster/tuned_state.h"
#include "render3d/warp_renderer.h"

namespace {

constexpr std::uint8_t kFamilyUntouched = 0xAB;

enum class Kind { k16, k32, k24, kZ32, kZ16, kZRaw };

struct Family {
  const char* name;
  void (*span)();
  std::uint32_t processorClass;
  Kind kind;
  bool amd;           // 3DNow! reciprocal and conversion
  std::int32_t size;  // texture width and height
};

const Family kFamilies[] = {
    {"P5", WarpSpanP5, 2, Kind::k16, false, 64},
    {"MMX16", WarpSpanMMX16, 4, Kind::k16, false, 64},
    {"PII32", WarpSpanPII32, 8, Kind::k32, false, 64},
    {"PII24", WarpSpanPII24, 8, Kind::k24, false, 64},
    {"K6", WarpSpanK6, 16, Kind::k16, true, 64},
    {"K6_32", WarpSpanK6_32, 16, Kind::k32, true, 64},
    {"K6_24", WarpSpanK6_24, 16, Kind::k24, true, 64},
    {"MMXZ32", WarpSpanMMXZ32, 8, Kind::kZ32, false, 64},
    {"MMXZ16", WarpSpanMMXZ16, 8, Kind::kZ16, false, 64},
    {"MMXZ32Raw", WarpSpanMMXZ32Raw, 8, Kind::kZRaw, false, 64},
    {"P4Z16", WarpSpanP4Z16, 128, Kind::kZ16, false, 64},
    {"K6Z32", WarpSpanK6Z32, 16, Kind::kZ32, true, 512},  // the fixed shift 7: 512 wide
    {"K6Z16", WarpSpanK6Z16, 16, Kind::kZ16, true, 512},
};

bool IsDepth(Kind k) { return k == Kind::kZ32 || k == Kind::kZ16 || k == Kind::kZRaw; }
int BytesOf(Kind k) { return k == Kind::k16 || k == Kind::kZ16 ? 2 : k == Kind::k24 ? 3 : 4; }

class WarpFamilySpanTest : public testing::Test {
 protected:
  void SetUp() override {
    m_Row.assign(8192, kFamilyUntouched);
    TunedTargetLine = m_Row.data();
    TunedZBufferLine = m_Row.data();
    TunedLeftEdge = &m_Edge;
    DepthPlane32 = {0.0f, 0.0f, 1.0f, 0};
    DepthPlane16 = {0.0f, 0.0f, 1.0f / 65536.0f, 0};
  }

  // A texture whose texels hold their coordinates, bound as the family's class binds it.
  void Bind(const Family& f) {
    const bool depth = IsDepth(f.kind);
    const bool wide = f.kind != Kind::k16;
    m_Texture.Create(f.size, f.size,
                     CPixelFormat(wide ? kPixelFormatA8R8G8B8 : kPixelFormatR5G6B5));
    for (std::int32_t y = 0; y < f.size; ++y) {
      for (std::int32_t x = 0; x < f.size; ++x) {
        const std::uint32_t t = depth  ? std::uint32_t(x | y << 10) << 16 | 0x55
                                : wide ? std::uint32_t(x | y << 16)
                                       : std::uint32_t(x | y << 10);
        std::memcpy(m_Texture.PixelAddress(x, y), &t, m_Texture.BytesPerPixel());
      }
    }
    m_Renderer.m_Target = f.processorClass;
    if (depth) {
      m_Renderer.SetDepthTexture(&m_Texture);
    } else {
      m_Renderer.SetTexture(&m_Texture);
    }
    m_Unit = f.processorClass == 2 ? 256.0 : depth ? 2147483648.0 / f.size : 2097152.0;
    m_Family = &f;
  }

  // 1/z grows by 1/256 a pixel; the centre of pixel c samples u = (1 + c/2) / w(c) and v = 5.5
  // texels, with every cell exact in float.
  void Perspective() {
    m_Edge = {};
    m_Edge.Z = 1.0f - 1.0f / 256.0f;
    m_Edge.U = float(m_Unit * 0.5);
    m_Edge.V = float(5.5 * m_Unit * (1.0 - 1.0 / 256.0));
    DzDx = 1.0f / 256.0f;
    DuDx = float(m_Unit * 0.5);
    DvDx = float(5.5 * m_Unit / 256.0);
    DzDx32 = 32.0f * DzDx;
    DuDx32 = 32.0f * DuDx;
    DvDx32 = 32.0f * DvDx;
  }
  static double W(int c) { return 1.0 + c / 256.0; }
  double U(int c) const { return m_Unit * (1.0 + 0.5 * c); }
  double V(int c) const { return 5.5 * m_Unit * W(c); }

  // The texel column a sample at pixel c lands on, divided as the family divides.
  std::int32_t SampledColumn(int c) const {
    const std::int32_t s = m_Family->amd
                               ? TruncateSaturating(float(U(c)) * ApproxReciprocal(float(W(c))))
                               : TruncateToInt32(U(c) * (1.0 / W(c)));
    return std::int32_t(s / m_Unit);
  }

  void Run(void (*span)(), int first, int end) {
    TunedSpanFirstX = first;
    TunedSpanEndX = end;
    span();
  }

  // The texel column and row pixel c shows.
  std::pair<int, int> Shown(int c) const {
    const std::uint8_t* p = m_Row.data() + c * BytesOf(m_Family->kind);
    std::uint32_t t = 0;
    std::memcpy(&t, p, BytesOf(m_Family->kind));
    switch (m_Family->kind) {
      case Kind::k16:
        return {int(t & 0x3FF), int(t >> 10)};
      case Kind::k32:
      case Kind::k24:
        return {int(t & 0xFFFF), int(t >> 16)};
      case Kind::kZRaw:
        t >>= 16;
        [[fallthrough]];
      default:
        return {int(t & 0x3FF), int(t >> 10 & 0x3F)};
    }
  }

  std::vector<std::uint8_t> m_Row;
  RasterEdge m_Edge{};
  CWarpRenderer m_Renderer;
  CMemoryPixelBuffer m_Texture;
  double m_Unit = 256.0;
  const Family* m_Family = nullptr;
};

TEST_F(WarpFamilySpanTest, SamplesAtTheFirstPixelEvery32AndTheLastPixel) {
  // Row lengths, the pixels that start a run (they show their own sample exactly) and the last
  // pixel, which the last run reaches by its truncated step: its sample or at most one texel
  // short of it.
  const struct {
    int length;
    std::vector<int> starts;
  } rows[] = {
      {1, {0}},       // step 0
      {32, {0}},      // one last run reaching its 32nd pixel
      {33, {0, 32}},  // 32 + 1
      {64, {0, 32}},  // 32 + 32
      {45, {0, 32}},
  };
  for (const Family& f : kFamilies) {
    for (const auto& r : rows) {
      SCOPED_TRACE(testing::Message() << f.name << ", " << r.length << " pixels");
      SetUp();
      Bind(f);
      Perspective();
      Run(f.span, 0, r.length);
      for (int c : r.starts) EXPECT_EQ(Shown(c).first, SampledColumn(c)) << c;
      const int last = r.length - 1;
      EXPECT_LE(Shown(last).first, SampledColumn(last));
      EXPECT_GE(Shown(last).first, SampledColumn(last) - 1);
      for (int c = 0; c < r.length; ++c) {
        // Between samples: linear steps of 1/64 texel (1/256 for P5) in a gentle perspective,
        // held against the centre of the texel shown.
        const double exact = U(c) / W(c) / m_Unit;
        EXPECT_NEAR(Shown(c).first + 0.5, exact, 1.0) << c;
        EXPECT_EQ(Shown(c).second, 5) << c;
      }
      EXPECT_EQ(m_Row[r.length * BytesOf(f.kind)], kFamilyUntouched);
    }
    // Where the tail reciprocal is exact (r - 1 a power of two, or a run of one) and the step a
    // whole number of coordinate units, every pixel lands exactly: 0.75 texel a pixel from 0.25.
    for (int length : {1, 17, 33, 65}) {
      SCOPED_TRACE(testing::Message() << f.name << ", " << length << " affine pixels");
      Bind(f);
      m_Edge = {};
      m_Edge.Z = 1.0f;
      m_Edge.U = float(-0.5 * m_Unit);
      m_Edge.V = float(5.5 * m_Unit);
      DzDx = DvDx = DzDx32 = DvDx32 = 0.0f;
      DuDx = float(0.75 * m_Unit);
      DuDx32 = 32.0f * DuDx;
      Run(f.span, 0, length);
      for (int c = 0; c < length; ++c) EXPECT_EQ(Shown(c).first, int(0.25 + 0.75 * c)) << c;
    }
  }
}

TEST_F(WarpFamilySpanTest, FacesOf768TexelsReachTexel767WithoutWrapping) {
  const Family families[] = {{"P5", WarpSpanP5, 2, Kind::k16, false, 768},
                             {"MMX16", WarpSpanMMX16, 4, Kind::k16, false, 768},
                             {"K6", WarpSpanK6, 16, Kind::k16, true, 768},
                             {"PII32", WarpSpanPII32, 8, Kind::k32, false, 768}};
  for (const Family& f : families) {
    SCOPED_TRACE(f.name);
    SetUp();
    Bind(f);
    // One texel a pixel from texel 0.5, and on past the edge: the last run is fitted.
    m_Edge = {};
    m_Edge.Z = 1.0f;
    m_Edge.U = float(-0.5 * m_Unit);
    m_Edge.V = float(2.5 * m_Unit);
    DzDx = DzDx32 = 0.0f;
    DuDx = float(m_Unit);
    DvDx = DvDx32 = 0.0f;
    DuDx32 = 32.0f * DuDx;
    Run(f.span, 0, 800);
    for (int c = 0; c < 767; ++c) ASSERT_EQ(Shown(c), std::make_pair(c, 2)) << c;
    for (int c = 767; c < 800; ++c) {
      EXPECT_LE(Shown(c).first, 767) << c;
      EXPECT_GE(Shown(c).first, 736) << c;  // fitted, not wrapped to the left
    }
  }
}

TEST_F(WarpFamilySpanTest, P5CarriesFractionsIntoTheIndex) {
  // Steps of 0.75 texel in u (a fraction carry every few pixels) and 0.375 in v (a v carry adds
  // the pitch): every pixel shows the truncated linear coordinate.
  const Family& f = kFamilies[0];
  Bind(f);
  m_Edge = {};
  m_Edge.Z = 1.0f;
  m_Edge.U = float((1.125 - 0.75) * 256.0);
  m_Edge.V = float((2.5 - 0.375) * 256.0);
  DzDx = DzDx32 = 0.0f;
  DuDx = 0.75f * 256.0f;
  DvDx = 0.375f * 256.0f;
  DuDx32 = 32.0f * DuDx;
  DvDx32 = 32.0f * DvDx;
  Run(f.span, 0, 40);
  for (int c = 0; c < 40; ++c) {
    EXPECT_EQ(Shown(c), std::make_pair(int(1.125 + 0.75 * c), int(2.5 + 0.375 * c))) << c;
  }
}

TEST_F(WarpFamilySpanTest, K6ReciprocalStaysWithinItsFourteenBits) {
  // A sample of 40 texels at 1/z = 1/3: the estimate moves it by far less than a texel.
  const Family& f = kFamilies[4];
  Bind(f);
  m_Edge = {};
  m_Edge.X = 0.0f;
  m_Edge.Z = 3.0f;
  m_Edge.U = float(40.25 * m_Unit * 3.0);
  m_Edge.V = float(1.5 * m_Unit * 3.0);
  DzDx = DuDx = DvDx = DzDx32 = DuDx32 = DvDx32 = 0.0f;
  Run(f.span, 0, 1);
  EXPECT_EQ(Shown(0), std::make_pair(40, 1));
  const float estimate = ApproxReciprocal(3.0f);
  EXPECT_NE(estimate, 1.0f / 3.0f);
  EXPECT_NEAR(estimate, 1.0 / 3.0, std::ldexp(1.0 / 3.0, -14));
}

TEST_F(WarpFamilySpanTest, K6DepthSpansShiftBy7WhateverTheTexelShift) {
  const Family& k6 = kFamilies[11];
  Bind(k6);
  ASSERT_EQ(TexelShift, 7u);
  TexelShift = 6;  // a colour texture's shift left in the cell
  Perspective();
  Run(k6.span, 0, 40);
  for (int c = 0; c < 40; ++c) EXPECT_EQ(Shown(c).second, 5) << c;
  EXPECT_EQ(Shown(0).first, SampledColumn(0));
  EXPECT_EQ(Shown(39).first, SampledColumn(39));
}

TEST_F(WarpFamilySpanTest, DepthValues) {
  // D = 1 / Pc at every sample: the 32-bit span writes D x (texel >> 16), the 16-bit ones the
  // product's upper half by an arithmetic shift plus the bias, the raw span the whole texel.
  Bind(kFamilies[7]);
  Perspective();
  DepthPlane32 = {0.0f, 0.0f, 0.5f, 0};
  Run(WarpSpanMMXZ32, 0, 3);
  const std::uint32_t d0 = std::uint32_t(5 << 10 | SampledColumn(0));
  std::uint32_t z32;
  std::memcpy(&z32, m_Row.data(), 4);
  EXPECT_EQ(z32, 2 * d0);
  Run(WarpSpanMMXZ32Raw, 0, 3);
  std::memcpy(&z32, m_Row.data(), 4);
  EXPECT_EQ(z32, d0 << 16 | 0x55);

  // A factor of 2^19 turns the product negative: the shift keeps the sign.
  DepthPlane16 = {0.0f, 0.0f, 1.0f / 524288.0f, 7};
  Run(WarpSpanMMXZ16, 0, 3);
  std::uint16_t z16;
  std::memcpy(&z16, m_Row.data(), 2);
  EXPECT_EQ(z16, std::uint16_t((std::int32_t(d0 << 19) >> 16) + 7));
}

TEST_F(WarpFamilySpanTest, P4Z16StepsFourPixelsAtAnyLength) {
  Bind(kFamilies[10]);
  DepthPlane16 = {0.0f, 0.0f, 1.0f / 65536.0f, 3};
  for (int length : {1, 2, 3, 5, 7, 33, 37, 67}) {
    SCOPED_TRACE(length);
    Perspective();
    std::vector<std::uint8_t> expected(m_Row.size(), kFamilyUntouched);
    m_Row.assign(m_Row.size(), kFamilyUntouched);
    TunedZBufferLine = expected.data();
    Run(WarpSpanMMXZ16, 1, 1 + length);
    TunedZBufferLine = m_Row.data();
    Run(WarpSpanP4Z16, 1, 1 + length);
    EXPECT_EQ(m_Row, expected);
  }
}

// ---- Bilinear ----

class WarpFamilyFilterTest : public WarpFamilySpanTest {
 protected:
  // A constant 1/z row sampling (u, v) texels at pixel 0, one texel on per pixel in u.
  void Constant(double u, double v) {
    m_Edge = {};
    m_Edge.Z = 1.0f;
    m_Edge.U = float((u - 1.0) * 2097152.0);
    m_Edge.V = float(v * 2097152.0);
    DzDx = DvDx = DzDx32 = DvDx32 = 0.0f;
    DuDx = 2097152.0f;
    DuDx32 = 32.0f * DuDx;
  }

  CMemoryPixelBuffer m_Target;
};

// The weights of fractions 16/64 and 48/64, summing to 4096.
constexpr std::uint32_t kW[4] = {48 * 16, 16 * 16, 48 * 48, 16 * 48};

TEST_F(WarpFamilyFilterTest, SixBitWeightsThroughTheTargetMasks) {
  const struct {
    const char* name;
    int format;
    std::uint32_t redShift, greenMask, blueMask;
  } targets[] = {{"r5g6b5", kPixelFormatR5G6B5, 11, 0x7E0, 0x1F},
                 {"r5g5b5", kPixelFormatR5G5B5, 10, 0x3E0, 0x1F}};
  const std::uint16_t texels[4] = {0xF81F, 0x07E0, 0x1234, 0x7BCF};
  for (const auto& t : targets) {
    SCOPED_TRACE(t.name);
    m_Target.Create(4, 4, CPixelFormat(t.format));
    m_Renderer.m_Target = 8;
    m_Renderer.SetRenderTarget(&m_Target);
    m_Texture.Create(4, 4, CPixelFormat(t.format));
    const int at[4][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    for (int k = 0; k < 4; ++k) {
      std::memcpy(m_Texture.PixelAddress(at[k][0], at[k][1]), &texels[k], 2);
    }
    m_Renderer.SetTexture(&m_Texture);
    Constant(1.25, 1.75);
    Run(WarpSpanMMX16BF, 0, 1);
    std::uint32_t b = 0, g = 0, r = 0;
    for (int k = 0; k < 4; ++k) {
      b += kW[k] * (texels[k] & t.blueMask);
      g += kW[k] * (texels[k] & t.greenMask);
      r += kW[k] * (std::uint32_t(texels[k]) >> t.redShift);
    }
    std::uint16_t pixel;
    std::memcpy(&pixel, m_Row.data(), 2);
    EXPECT_EQ(pixel,
              ((b >> 12) & t.blueMask) | ((g >> 12) & t.greenMask) | (r >> 12) << t.redShift);

    // Four equal texels come through whole: pure red keeps its lowest bit.
    const std::uint16_t red = std::uint16_t(0x1F << t.redShift);
    for (int k = 0; k < 4; ++k) std::memcpy(m_Texture.PixelAddress(at[k][0], at[k][1]), &red, 2);
    Run(WarpSpanMMX16BF, 0, 1);
    std::memcpy(&pixel, m_Row.data(), 2);
    EXPECT_EQ(pixel, red);
  }
}

TEST_F(WarpFamilyFilterTest, WideFiltersBlendBytesAndSampleTheLastRowTwice) {
  m_Texture.Create(4, 4, CPixelFormat(kPixelFormatA8R8G8B8));
  const std::uint32_t texels[4] = {0xFF102030, 0x80405060, 0x11FF00AA, 0x22000000};
  for (const int row : {1, 3}) {
    SCOPED_TRACE(row);
    // Row 1 blends with row 2; the last row (3) stands in for the row below it.
    const int lower = row == 3 ? row : row + 1;
    std::memset(m_Texture.m_Pixels, 0, 64);
    std::memcpy(m_Texture.PixelAddress(1, row), &texels[0], 4);
    std::memcpy(m_Texture.PixelAddress(2, row), &texels[1], 4);
    if (lower != row) {
      std::memcpy(m_Texture.PixelAddress(1, lower), &texels[2], 4);
      std::memcpy(m_Texture.PixelAddress(2, lower), &texels[3], 4);
    }
    const std::uint32_t used[4] = {texels[0], texels[1], lower == row ? texels[0] : texels[2],
                                   lower == row ? texels[1] : texels[3]};
    m_Renderer.m_Target = 8;
    m_Renderer.SetTexture(&m_Texture);
    Constant(1.25, row + 0.75);
    std::uint32_t expected = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      std::uint32_t sum = 0;
      for (int k = 0; k < 4; ++k) sum += kW[k] * ((used[k] >> shift) & 0xFF);
      expected |= (sum >> 12) << shift;
    }
    m_Row.assign(m_Row.size(), kFamilyUntouched);
    Run(WarpSpanPII32BF, 0, 1);
    std::uint32_t pixel;
    std::memcpy(&pixel, m_Row.data(), 4);
    EXPECT_EQ(pixel, expected);
    EXPECT_EQ(m_Row[4], kFamilyUntouched);
    Run(WarpSpanPII24BF, 0, 1);
    EXPECT_EQ(m_Row[0] | m_Row[1] << 8 | m_Row[2] << 16, int(expected));
  }
}

TEST_F(WarpFamilyFilterTest, NothingWithoutARowOrTexture) {
  m_Texture.Create(4, 4, CPixelFormat(kPixelFormatR5G6B5));
  m_Renderer.m_Target = 8;
  m_Renderer.SetTexture(&m_Texture);
  Constant(1.0, 1.0);
  TunedTargetLine = nullptr;
  Run(WarpSpanMMX16, 0, 4);
  TunedTargetLine = m_Row.data();
  TunedLeftEdge = nullptr;
  Run(WarpSpanMMX16, 0, 4);
  EXPECT_EQ(m_Row[0], kFamilyUntouched);
}

}  // namespace
