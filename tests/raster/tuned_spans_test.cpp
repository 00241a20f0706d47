// The processor families' span routines: the run layouts of both families, the shade lanes, the
// z test and write of each pixel of a pair, the colour key, the pixel modes the families share
// with the generic spans and the Var modes they do not, the 32-bit shade of the spare byte, the
// depth-only and the shadow spans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/pixel_buffer.h"
#include "raster/generic/pixel_modes.h"
#include "raster/generic/raster_texture.h"
#include "raster/generic/rasterizer.h"
#include "span_target.h"
#include "tuned_test_tools.h"

namespace {

constexpr std::uint32_t kMx = 0x604, kII = 0x628, kK6 = 0x610;

const RasterDriver& Record(const std::string& name, std::uint32_t mask) {
  const RasterDriver* record = FindRecord(name, mask);
  EXPECT_NE(record, nullptr) << name;
  return record ? *record : RasterDriverTable[0];
}

std::uint16_t Rgb565(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return std::uint16_t(r << 11 | g << 5 | b);
}

// A texture of 1024 x 1 texels addressed so that a unit of u is one column, a 565 target and a
// span line of 128 pixels with sentinel borders, published in the tuned cells.
class TunedSpan : public ::testing::Test {
 protected:
  void SetUp() override {
    device.BindTarget(&target, nullptr);
    device.SetTransparency(16, 16, 16);
    Texture(16);
    edge = RasterEdge{};
    DuDx = DvDx = DzDx = DcDx = DuDx32 = DvDx32 = DzDx32 = 0;
    TunedDuDxFixed = TunedDvDxFixed = TunedDzDxFixed = 0;
    TunedDcDxFixed = 0;
    TunedDcDx2Packed = 0;
    ColorKey = 0xFFFFFFFF;
  }
  // Texel n holds n (16 and 32 bits), or index n & 255 with plain colour n (8 bits).
  void Texture(std::uint32_t bits) {
    ASSERT_TRUE(texture.Create(1024, 1, bits));
    for (std::uint32_t n = 0; n < 1024; ++n) {
      if (bits == 16) reinterpret_cast<std::uint16_t*>(texture.Texels())[n] = std::uint16_t(n);
      if (bits == 32) reinterpret_cast<std::uint32_t*>(texture.Texels())[n] = n;
      if (bits == 8) texture.Texels()[n] = std::uint8_t(n);
    }
    for (std::uint32_t i = 0; i < 256 * kColorTableRows; ++i)
      texture.ColorTableRows()[i] = std::uint16_t(i);
    device.BindTexture(&texture);
    TextureShift = 6;
    TextureUMask = 0xFFFF;
    TextureVMask = 0;
  }
  // Draws [first, end) of the line with the edge prestepped to distance 0 at the first pixel.
  void Draw(const RasterDriver& record, std::int32_t first, std::int32_t end) {
    edge.X = float(first + 1);
    TunedLeftEdge = TunedRightEdge = &edge;
    TunedSpanCall = {first, end};
    TunedSpanFirstX = first;
    TunedTargetLine = TargetLine;
    TunedZBufferLine = ZBufferLine;
    record.span();
  }
  void Perspective(float u, float dudx) {
    edge.Z = 1.0f;
    edge.U = u;
    DuDx = dudx;
    DuDx32 = dudx * 32;
  }

  CMemoryPixelBuffer target{4, 4, CPixelFormat(kPixelFormatR5G6B5)};
  CRasterizer device;
  CRasterTexture texture;
  RasterEdge edge{};
};

TEST_F(TunedSpan, PerspectiveLengthsDrawEveryPixelOnce) {
  for (std::uint32_t mask : {kMx, kII, kK6}) {
    const std::string suffix = mask == kK6 ? "1516K63D" : mask == kII ? "1516II" : "1516MX";
    const RasterDriver& record = Record("Texture16FastPerspective" + suffix, mask);
    for (int count : {1, 2, 31, 32, 33, 64, 65, 100}) {
      SpanLine line(128, 2, 4);
      line.FillPixels(0xEEEE);
      // 1.01 per pixel: every run and tail steps one unit (an exact 1.0 would truncate to 0
      // through the tail's float reciprocal).
      Perspective(100.0f, 1.01f);
      Draw(record, 3, 3 + count);
      for (int i = 0; i < 128; ++i) {
        const bool inside = i >= 3 && i < 3 + count;
        EXPECT_EQ(line.Pixel<std::uint16_t>(i), inside ? 100 + i - 3 : 0xEEEE)
            << record.name << " " << count << " pixel " << i;
      }
      EXPECT_TRUE(line.BordersIntact());
    }
  }
}

// One unit per pixel from 100: a full run steps (132 >> 5) - (100 >> 5) = 1; a tail of 32
// steps 31 x float(1/31), just below 1, so by 0. Which pixels a tail covers shows the layout:
// the MMX and Pentium II/III spans end every span on a tail of 1 to 32 pixels, the K6-3D spans
// run full runs from the first pixel.
TEST_F(TunedSpan, RunLayoutsByFamily) {
  const struct {
    const char* name;
    std::uint32_t mask;
    int count;
    int tailFrom;  // first pixel of a tail of 32 that steps by 0; count: none
  } cases[] = {
      {"Texture16FastPerspective1516II", kII, 32, 0},
      {"Texture16FastPerspective1516II", kII, 33, 33},
      {"Texture16FastPerspective1516II", kII, 64, 32},
      {"Texture16FastPerspective1516II", kII, 65, 65},
      {"Texture16FastPerspective1516K63D", kK6, 32, 32},
      {"Texture16FastPerspective1516K63D", kK6, 33, 33},
      {"Texture16FastPerspective1516K63D", kK6, 64, 64},
  };
  for (const auto& c : cases) {
    SpanLine line(80, 2, 4);
    Perspective(100.0f, 1.0f);
    Draw(Record(c.name, c.mask), 0, c.count);
    for (int i = 0; i < c.count; ++i)
      EXPECT_EQ(line.Pixel<std::uint16_t>(i), 100 + std::min(i, c.tailFrom))
          << c.name << " " << c.count << " pixel " << i;
  }
}

TEST_F(TunedSpan, FullRunsStepByTheDifferenceOfTheShiftedEnds) {
  // 31 to 32 and 1 to 32 over a run: one unit per pixel (the generic spans: none); the tail of
  // 33 pixels is the one pixel at the run's end.
  for (const auto& [start, end] : {std::pair{31.0f, 32.0f}, std::pair{1.0f, 32.0f}}) {
    SpanLine line(64, 2, 4);
    Perspective(start, (end - start) / 32.0f);
    Draw(Record("Texture16FastPerspective1516II", kII), 0, 33);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(line.Pixel<std::uint16_t>(i), int(start) + i) << i;
    EXPECT_EQ(line.Pixel<std::uint16_t>(32), int(end));
  }
}

TEST_F(TunedSpan, ThirtyTwoPixelsAreOneTailOrOneRunByFamily) {
  // u from 0 by 1.5 per pixel. One tail of 32 ends exactly on pixel 31 (46.5): 31 x 1.5 / 31
  // steps 1 per pixel; one full run reaches 48 at pixel 32: 48 >> 5 steps 1 as well, but from
  // there on a 33rd pixel differs: the tail of one starts at 48, the generic layout's as well.
  for (const auto& [mask, suffix] : {std::pair{kII, "1516II"}, std::pair{kK6, "1516K63D"}}) {
    SpanLine line(64, 2, 4);
    Perspective(0.0f, 1.5f);
    Draw(Record(std::string("Texture16FastPerspective") + suffix, mask), 0, 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(line.Pixel<std::uint16_t>(i), i) << suffix << i;
  }
}

TEST_F(TunedSpan, K63DRunsStepByTheTruncatedDifference) {
  const RasterDriver& record = Record("Texture16FastPerspective1516K63D", kK6);
  for (const auto& [end, step] : {std::pair{64.2f, 1}, std::pair{63.8f, 0}}) {
    SpanLine line(64, 2, 4);
    Perspective(31.9f, (end - 31.9f) / 32.0f);
    Draw(record, 0, 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(line.Pixel<std::uint16_t>(i), 31 + step * i) << end;
  }
}

TEST_F(TunedSpan, K63DPerspectiveStaysWithinTheEstimatesError) {
  const RasterDriver& record = Record("Texture16FastPerspective1516K63D", kK6);
  SpanLine line(128, 2, 4);
  edge.Z = 0.37f;
  edge.U = 0.37f * 300.0f;
  DzDx = 0.0011f;
  DuDx = 0.9f;
  DzDx32 = DzDx * 32;
  DuDx32 = DuDx * 32;
  Draw(record, 0, 100);
  // The runs start on the estimated value; in between they step whole units.
  for (int i : {0, 32, 64, 96}) {
    const double w = 0.37 + i * double(DzDx);
    const double u = (double(edge.U) + i * double(DuDx)) / w;
    EXPECT_NEAR(line.Pixel<std::uint16_t>(i), u, 1.0) << i;
  }
}

TEST_F(TunedSpan, AThirtyThreePixelGouraudmonoTailIsShadedAdvancedByThirtyTwoSteps) {
  Texture(16);
  reinterpret_cast<std::uint16_t*>(texture.Texels())[100] = 0xFFFF;
  SpanLine line(64, 2, 4);
  Perspective(100.0f, 0.0f);
  edge.C2 = 32000.0f;
  DcDx = -700.0f;
  TunedDcDxFixed = std::uint32_t(-700) & 0xFFFF;
  TunedDcDx2Packed = 0xFA88FA88FA88FA88ull;  // -1400 in each lane
  Draw(Record("Texture16FastPerspectiveGouraudmono1516II", kII), 0, 33);
  EXPECT_EQ(line.Pixel<std::uint16_t>(31), pixel_mode::Shade1516(0xFFFF, (32000 - 31 * 700) >> 10));
  EXPECT_EQ(line.Pixel<std::uint16_t>(32), pixel_mode::Shade1516(0xFFFF, (32000 - 32 * 700) >> 10));
}

TEST_F(TunedSpan, ShadeLanesSaturateEachOnItsOwn) {
  reinterpret_cast<std::uint16_t*>(texture.Texels())[0] = 0xFFFF;
  SpanLine line(64, 2, 4);
  edge.C2 = 32000.0f;
  TunedDcDxFixed = 500;
  TunedDcDx2Packed = 0x03E803E803E803E8ull;  // 1000
  Draw(Record("Texture16LinearGouraudmono1516MX", kMx), 0, 6);
  // Lanes 32000 and 32500, then both 32767: never past the full shade.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(line.Pixel<std::uint16_t>(i), pixel_mode::Shade1516(0xFFFF, 31)) << i;
}

// The MMX family scales a shade of 1.5 unclamped: 49150 wraps in its 16-bit lane, whose level
// bits 10 to 15 give 47; each field keeps field x 47 / 32 modulo the field.
TEST_F(TunedSpan, AnUnclampedShadeWrapsInItsLane) {
  reinterpret_cast<std::uint16_t*>(texture.Texels())[0] = Rgb565(1, 2, 3);
  SpanLine line(8, 2, 4);
  edge.C2 = 49150.5f;
  Draw(Record("Texture16LinearGouraudmono1516MX", kMx), 0, 2);
  EXPECT_EQ(line.Pixel<std::uint16_t>(0), Rgb565(1, 2, 4));
  EXPECT_EQ(line.Pixel<std::uint16_t>(1), Rgb565(1, 2, 4));
}

TEST_F(TunedSpan, EachPixelOfAPairTestsAndWritesItsOwnZ) {
  SpanLine line(16, 2, 4);
  line.FillPixels(0xEEEE);
  line.FillZ(0xFFFFFFFF);
  line.SetZ(1, 0);
  line.SetZ(3, 0);
  edge.Z = 1000.0f;
  edge.U = 50.0f;
  TunedDuDxFixed = 64;
  TunedDzDxFixed = 10;
  Draw(Record("Zi32Texture16Linear1516II", kII), 0, 6);
  for (int i = 0; i < 6; ++i) {
    const bool passes = i == 1 || i == 3;
    EXPECT_EQ(line.Pixel<std::uint16_t>(i), passes ? 50 + i : 0xEEEE) << i;
    EXPECT_EQ(line.Z(i), passes ? 1000u + 10u * i : 0xFFFFFFFFu) << i;
  }
}

TEST_F(TunedSpan, AKeyTexelWritesNeitherPixelNorZAndTransparencyNeverWritesZ) {
  SpanLine line(16, 2, 4);
  line.FillPixels(0xEEEE);
  line.FillZ(0);
  edge.Z = 1000.0f;
  edge.U = 50.0f;
  TunedDuDxFixed = 64;
  ColorKey = 52;
  Draw(Record("Zi32Texture16LinearOpacity1516K63D", kK6), 0, 4);
  EXPECT_EQ(line.Pixel<std::uint16_t>(2), 0xEEEE);
  EXPECT_EQ(line.Z(2), 0u);
  EXPECT_EQ(line.Z(3), 1000u);
  line.FillZ(0);
  Draw(Record("Zi32Texture16LinearAddTransparency1516MX", kMx), 0, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(line.Z(i), 0u) << i;
    EXPECT_EQ(line.Pixel<std::uint16_t>(i), pixel_mode::Add(50 + i, i == 2 ? 0xEEEE : 50 + i));
  }
}

// The Var modes scale red and blue by 2 x floor(s x level / 32), green by ceil(s x level / 16).
TEST_F(TunedSpan, VarModesFollowTheirOwnFormula) {
  const struct {
    const char* stem;
    std::uint16_t level;
    std::uint16_t source, dest, expected;
  } cases[] = {
      {"Texture16LinearAddVarTransparency", 16, Rgb565(1, 1, 1), Rgb565(1, 1, 1), Rgb565(1, 2, 1)},
      {"Texture16LinearAddVarTransparency", 16, Rgb565(31, 63, 31), Rgb565(0, 0, 0),
       Rgb565(30, 63, 30)},
      {"Texture16LinearAddVarTransparency", 16, Rgb565(31, 63, 31), Rgb565(3, 9, 2),
       Rgb565(31, 63, 31)},
      {"Texture16LinearSrcSubDestVarTransparency", 8, Rgb565(31, 63, 31), Rgb565(5, 10, 5),
       Rgb565(9, 22, 9)},
      {"Texture16LinearDestSubSrcVarTransparency", 8, Rgb565(31, 63, 31), Rgb565(20, 40, 3),
       Rgb565(6, 8, 0)},
  };
  for (const auto& c : cases) {
    for (const char* suffix : {"1516MX", "1516K63D"}) {
      device.SetTransparency(c.level, c.level, c.level);
      reinterpret_cast<std::uint16_t*>(texture.Texels())[7] = c.source;
      SpanLine line(4, 2, 4);
      line.SetPixel(0, c.dest);
      edge.U = 7.0f;
      Draw(Record(std::string(c.stem) + suffix, suffix[4] == 'M' ? kMx : kK6), 0, 1);
      EXPECT_EQ(line.Pixel<std::uint16_t>(0), c.expected) << c.stem << suffix;
    }
  }
}

TEST_F(TunedSpan, Texture32ShadesTheSpareByteToo) {
  Texture(32);
  reinterpret_cast<std::uint32_t*>(texture.Texels())[0] = 0xff808080u;
  SpanLine line(4, 4, 4);
  edge.C2 = 31.0f * 1024.0f;
  Draw(Record("Texture32LinearGouraudmono32AsmPII", 0x1028), 0, 2);
  EXPECT_EQ(line.Pixel<std::uint32_t>(0), 0xf77c7c7cu);
  EXPECT_EQ(line.Pixel<std::uint32_t>(1), 0xf77c7c7cu);
}

TEST_F(TunedSpan, DepthOnlyWritesWhereNotBelowTheStoredValue) {
  for (std::uint32_t mask : {kII | 0u, kK6}) {
    SpanLine line(8, 2, 4);
    edge.Z = 1000.0f;
    line.SetZ(0, 1000);  // equal: rewritten with the same value
    line.SetZ(1, 999);   // below: replaced
    line.SetZ(2, 1001);  // above: kept
    Draw(Record("Zi32b32AsmMMX3", mask), 0, 3);
    EXPECT_EQ(line.Z(0), 1000u);
    EXPECT_EQ(line.Z(1), 1000u);
    EXPECT_EQ(line.Z(2), 1001u);
    EXPECT_TRUE(line.BordersIntact());
    SpanLine line16(8, 2, 2);
    edge.Z = 65536.0f * 7;
    line16.SetZ(0, 7);
    line16.SetZ(1, 6);
    line16.SetZ(2, 8);
    Draw(Record("Zi32b15AsmMMX3", mask == kII ? 0x628 : 0x610), 0, 3);
    EXPECT_EQ(line16.Z(0), 7u);
    EXPECT_EQ(line16.Z(1), 7u);
    EXPECT_EQ(line16.Z(2), 8u);
    EXPECT_TRUE(line16.BordersIntact());
  }
}

TEST_F(TunedSpan, TextureCounterOfSpanFirstXByFamily) {
  TunedSpanFirstX = 0;
  SpanLine line(16, 2, 4);
  Draw(Record("Texture16Linear1516MX", kMx), 4, 8);
  EXPECT_EQ(TunedSpanFirstX, 5);
  Draw(Record("Texture16Linear1516K63D", kK6), 4, 8);
  EXPECT_EQ(TunedSpanFirstX, 4);
}

// The saturating modes combine two pixels at once in their lanes; a 5-5-5 target's fields
// saturate there as a 5-6-5 target's do.
TEST_F(TunedSpan, ChannelModesOnBothLayoutsMatchTheGenericFields) {
  for (std::uint32_t format :
       {std::uint32_t(kPixelFormatR5G6B5), std::uint32_t(kPixelFormatR5G5B5)}) {
    CMemoryPixelBuffer bound(4, 4, CPixelFormat(format));
    device.BindTarget(&bound, nullptr);
    std::mt19937 random(format);
    for (std::uint32_t n = 0; n < 1024; ++n)
      reinterpret_cast<std::uint16_t*>(texture.Texels())[n] = std::uint16_t(random());
    for (const auto& [stem, combine] :
         {std::pair{"Texture16LinearAddTransparency1516II", &pixel_mode::Add},
          std::pair{"Texture16LinearSrcSubDestTransparency1516II", &pixel_mode::SrcSubDest},
          std::pair{"Texture16LinearDestSubSrcTransparency1516II", &pixel_mode::DestSubSrc}}) {
      SpanLine line(101, 2, 4);
      std::vector<std::uint16_t> before(101);
      for (int x = 0; x < 101; ++x) line.SetPixel(x, before[x] = std::uint16_t(random()));
      edge.U = 0.0f;
      TunedDuDxFixed = 64;
      Draw(Record(stem, kII), 0, 101);
      for (int x = 0; x < 101; ++x) {
        const std::uint32_t texel = reinterpret_cast<std::uint16_t*>(texture.Texels())[x];
        EXPECT_EQ(line.Pixel<std::uint16_t>(x), std::uint16_t(combine(texel, before[x])))
            << stem << " format " << format << " pixel " << x;
      }
    }
  }
}

// ---- Shadow spans ----

// A 4 x 4 depth map of one depth; pixel x projects to column trunc(x - 2 + 0.25), row 0.
class TunedShadowSpan : public TunedSpan {
 protected:
  void SetUp() override {
    TunedSpan::SetUp();
    depths.assign(16, 40000);
    RasterShadowMap map;
    map.depths = depths.data();
    map.width = map.height = 4;
    map.minU = map.minV = 0;
    map.maxU = map.maxV = 3;
    map.columnOffset = 0.25f;
    map.rowOffset = 0.25f;
    device.BindShadowMap(&map);
    ASSERT_EQ(ShadowRowShift, 3u);
    ShadowU = -1.0f;
    ShadowUDx = 0.5f;
    ShadowV = ShadowVDx = 0;
    ShadowW = 0.5f;
    ShadowWDx = 0;
    ShadowOffsetU = ShadowOffsetV = ShadowOffsetW = 0;
    FlatColor = 0x1234;
  }
  std::vector<bool> Shadowed(const RasterDriver& record) {
    SpanLine line(8, 2, 4);
    line.FillZ(1u << 30);  // s = 2
    line.FillPixels(0);
    Draw(record, 0, 8);
    std::vector<bool> out;
    for (int i = 0; i < 8; ++i) out.push_back(line.Pixel<std::uint16_t>(i) == 0x1234);
    EXPECT_TRUE(line.BordersIntact());
    return out;
  }
  std::vector<std::uint16_t> depths;
};

TEST_F(TunedShadowSpan, MasksRejectColumnsAndRowsOutsideTheMapNegativesToo) {
  const std::vector<bool> inside = {false, true, true, true, true, true, false, false};
  for (const auto& [name, mask] :
       {std::pair{"ShadowFlatPII", 0x2008u}, std::pair{"ShadowFlatP!!!", 0x2020u},
        std::pair{"ShadowFlatK63D", 0x2010u}}) {
    EXPECT_EQ(Shadowed(Record(name, mask)), inside) << name;
    ShadowRowOffset = -1.5f;
    EXPECT_EQ(Shadowed(Record(name, mask)), std::vector<bool>(8, false)) << name;
    ShadowRowOffset = 0.25f;
  }
}

TEST_F(TunedShadowSpan, ATexelOfZeroIsComparedAndTheBiasIsSigned) {
  depths.assign(16, 0);
  for (const auto& [name, mask] :
       {std::pair{"ShadowFlatPII", 0x2008u}, std::pair{"ShadowFlatP!!!", 0x2020u}}) {
    ShadowDepthBias = 0;
    EXPECT_EQ(Shadowed(Record(name, mask)), std::vector<bool>(8, false)) << name;
    ShadowDepthBias = -40000;
    EXPECT_EQ(Shadowed(Record(name, mask)),
              (std::vector<bool>{false, true, true, true, true, true, false, false}))
        << name;
  }
  ShadowDepthBias = 0;
}

TEST_F(TunedShadowSpan, K63DLeavesAStoredZOfZero) {
  SpanLine line(8, 2, 4);
  line.FillZ(1u << 30);
  line.SetZ(3, 0);
  Draw(Record("ShadowFlatK63D", 0x2010), 0, 8);
  EXPECT_EQ(line.Pixel<std::uint16_t>(3), 0xA5A5);
  EXPECT_EQ(line.Pixel<std::uint16_t>(2), 0x1234);
}

TEST_F(TunedShadowSpan, NoBoundMapDrawsNothing) {
  device.BindShadowMap(nullptr);
  EXPECT_EQ(Shadowed(Record("ShadowFlatPII", 0x2008)), std::vector<bool>(8, false));
}

// ---- Against the generic spans ----

// Every mode the families share with the generic spans draws the same line from the same start.
TEST_F(TunedSpan, LinearSpansEqualTheGenericOnes) {
  const struct {
    const char* tuned;  // without the family's ending
    const char* generic;
    int texelBits, targetBytes;
  } cases[] = {
      {"Texture16Linear", "Texture1516Linear1516C", 16, 2},
      {"Texture16LinearOpacity", "Texture1516LinearOpacity1516C", 16, 2},
      {"Texture16LinearGouraudmono", "Texture1516LinearGouraudmono1516C", 16, 2},
      {"Texture16LinearAddTransparency", "Texture1516LinearAddTransparency1516C", 16, 2},
      {"Texture16LinearSrcSubDestTransparency", "Texture1516LinearSrcSubDestTransparency1516C", 16,
       2},
      {"Texture16LinearDestSubSrcTransparency", "Texture1516LinearDestSubSrcTransparency1516C", 16,
       2},
      {"Texture16LinearVarTransparencyGouraudmono",
       "Texture1516LinearVarTransparencyGouraudmono1516C", 16, 2},
      {"Zi32Texture16Linear", "Zi32Texture1516Linear1516C", 16, 2},
      {"Zi32Texture16LinearOpacityGouraudmono", "Zi32Texture1516LinearOpacityGouraudmono1516C", 16,
       2},
      {"Texture8Linear", "Texture8Linear1516C", 8, 2},
      {"Texture8LinearGouraudmono", "Texture8LinearGouraudmono1516C", 8, 2},
      {"Zi32Texture8LinearOpacityGouraudmono", "Zi32Texture8LinearOpacityGouraudmono1516C", 8, 2},
      {"Texture8LinearAddTransparency", "Texture8LinearAddTransparency1516C", 8, 2},
      {"Texture32Linear32Asm", "Texture32Linear32C", 32, 4},
      {"Zi32Texture32LinearOpacity32Asm", "Zi32Texture32LinearOpacity32C", 32, 4},
      {"Texture32LinearGouraudmono24Asm", "Texture32LinearGouraudmono24C", 32, 3},
      {"Zi32Texture32Linear24Asm", "Zi32Texture32Linear24C", 32, 3},
  };
  std::mt19937 random(7);
  device.SetTransparency(20, 11, 27);
  for (const auto& c : cases) {
    Texture(std::uint32_t(c.texelBits));
    for (std::uint32_t n = 0; n < 1024 * std::uint32_t(c.texelBits) / 8; ++n)
      texture.Texels()[n] = std::uint8_t(random());
    for (std::uint32_t i = 0; i < 256 * kColorTableRows; ++i)
      texture.ColorTableRows()[i] = std::uint16_t(random());
    ColorKey = c.texelBits == 8 ? 17 : texture.Texels()[40] | texture.Texels()[41] << 8;
    TextureVMask = 0;
    const bool texture32 = c.texelBits == 32;
    const std::vector<std::string> families =
        texture32 ? std::vector<std::string>{"PII", "K63D"}
                  : std::vector<std::string>{"1516MX", "1516II", "1516K63D"};
    for (const std::string& family : families) {
      const std::uint32_t target = c.targetBytes == 4 ? 0x1000 : c.targetBytes == 3 ? 0x800 : 0x600;
      const std::uint32_t classByte = family.ends_with("K63D") ? 0x10
                                      : family == "1516MX"     ? 0x04
                                                               : 0x28;
      const RasterDriver& tuned = Record(c.tuned + family, target | classByte);
      const RasterDriver& generic = Record(c.generic, target | 0x01);
      // Twin lines with the same random pixels and z values.
      std::vector<std::uint8_t> pixels(200 * 4), zs(200 * 4);
      for (std::uint8_t& byte : pixels) byte = std::uint8_t(random());
      for (int x = 0; x < 200; ++x) {
        const std::uint32_t z = random() % 3000;
        std::memcpy(&zs[x * 4], &z, 4);
      }
      std::vector<std::uint8_t> theirPixels = pixels, theirZs = zs;
      edge.U = 3.0f;
      edge.V = 0.0f;
      edge.Z = 1000.0f;
      edge.C2 = 20000.0f;
      edge.X = 6.0f;  // distance 0 at pixel 5
      DuDx = 1.3f;
      DzDx = 10.0f;
      DcDx = 30.0f;
      DuDxFixed = TunedDuDxFixed = 64;
      DzDxFixed = TunedDzDxFixed = 10;
      DcDxFixed = 30;
      TunedDcDxFixed = 30;
      TunedDcDx2Packed = 0x003C003C003C003Cull;
      SpanEdge = &edge;
      SpanFirstX = 5;
      SpanEndX = 180;
      TargetLine = theirPixels.data();
      ZBufferLine = theirZs.data();
      generic.span();
      TunedLeftEdge = &edge;
      TunedSpanCall = {5, 180};
      TunedSpanFirstX = 5;
      TunedTargetLine = pixels.data();
      TunedZBufferLine = zs.data();
      tuned.span();
      EXPECT_EQ(pixels, theirPixels) << tuned.name;
      EXPECT_EQ(zs, theirZs) << tuned.name;
    }
  }
}

}  // namespace
