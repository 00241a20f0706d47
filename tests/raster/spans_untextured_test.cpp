/*
 * Tests the generic untextured span routines and the shadow pass on single lines framed by
 * SpanLine's sentinel borders. SpanSetUp publishes a span's columns, start z and fixed z step
 * through the render-state globals, and detaches the edge when it is destroyed. Each case builds a
 * fresh SpanLine before the routine runs, so the routine writes into that line. The depth cases
 * pin down a strict, unsigned test in which larger z is nearer, and z stepping modulo 2^32. The
 * shadow cases cover when ShadowFlatC draws FlatColor, and the last test checks which generic
 * records carry these routines.
 */
#include "raster/generic/spans_untextured.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/generic/driver_table.h"
#include "raster/span_state.h"
#include "span_target.h"

namespace {

constexpr std::uint16_t kColour = 0x1234;
// Two sentinel bytes, read back as one 16-bit pixel.
constexpr std::uint32_t kUntouched16 = 0xA5A5;

// A span over columns [first, end) whose z starts at z0 and steps by step.
struct SpanSetUp {
  // DzDx is zero, so z advances only by DzDxFixed per pixel.
  SpanSetUp(std::int32_t first, std::int32_t end, std::uint32_t z0, std::int32_t step) {
    SpanFirstX = first;
    SpanEndX = end;
    edge.X = float(first) + 0.5f;  // the centre of the first pixel: d = 0.5
    DzDx = 0;
    edge.Z = float(z0);
    DzDxFixed = step;
    SpanEdge = &edge;
    FlatColor = kColour;
  }
  ~SpanSetUp() { SpanEdge = nullptr; }
  RasterEdge edge{};
};

TEST(FlatC, WritesExactlyItsColumns) {
  struct Case {
    std::int32_t first, end;
  };
  // The cases are a single pixel, the whole line, an empty span that must write nothing, and the
  // last column.
  for (const Case c : {Case{5, 6}, Case{0, 40}, Case{7, 7}, Case{39, 40}}) {
    SpanLine line(40, 2, 4);
    SpanSetUp span(c.first, c.end, 0, 0);
    FlatC();
    for (int x = 0; x < 40; ++x)
      EXPECT_EQ(line.Pixel<std::uint16_t>(x), x >= c.first && x < c.end ? kColour : kUntouched16)
          << c.first << " " << x;
    EXPECT_TRUE(line.BordersIntact());
  }
}

TEST(DepthSpans, StrictUnsignedTest) {
  struct Case {
    const char* name;
    void (*routine)();
    int zBytes;
    std::uint32_t stored;
    std::uint32_t z;
    bool pixel;           // FlatColor written
    std::uint32_t after;  // stored value afterwards
  };
  // Zi32FlatC writes colour and z only when the new z is strictly greater as an unsigned value.
  // That is why 0x80000000 beats 0x7FFFFF00, and equal z is left. Zi32b32C never writes the pixel
  // but stores z. Zi32b15C keeps the upper half of z in 2 bytes: 0x12340000 stores 0x1234 over
  // 0x1233, and 0x80000000 stores 0x8000 over 0x7FFF.
  const Case cases[] = {
      {"flat nearer", Zi32FlatC, 4, 1000, 2000, true, 2000},
      {"flat equal", Zi32FlatC, 4, 2000, 2000, false, 2000},
      {"flat farther", Zi32FlatC, 4, 3000, 2000, false, 3000},
      {"flat at 2^31 is unsigned", Zi32FlatC, 4, 0x7FFFFF00, 0x80000000, true, 0x80000000},
      {"flat above 2^31 against below", Zi32FlatC, 4, 0x80000000, 0x7FFFFF00, false, 0x80000000},
      {"z32 nearer", Zi32b32C, 4, 1000, 2000, false, 2000},
      {"z32 equal", Zi32b32C, 4, 2000, 2000, false, 2000},
      {"z32 at 2^31", Zi32b32C, 4, 0x7FFFFF00, 0xC0000000, false, 0xC0000000},
      {"z16 upper half nearer", Zi32b15C, 2, 0x1233, 0x12340000, false, 0x1234},
      {"z16 equal upper halves", Zi32b15C, 2, 0x1234, 0x1234FF00, false, 0x1234},
      {"z16 above 2^31", Zi32b15C, 2, 0x7FFF, 0x80000000, false, 0x8000},
  };
  for (const Case& c : cases) {
    // With 2 z bytes, FillZ and Z use only the low two bytes of each value.
    SpanLine line(8, 2, c.zBytes);
    line.FillZ(c.stored);
    SpanSetUp span(2, 3, c.z, 0);
    c.routine();
    EXPECT_EQ(line.Pixel<std::uint16_t>(2), c.pixel ? kColour : kUntouched16) << c.name;
    EXPECT_EQ(line.Z(2), c.after) << c.name;
    // The neighbours keep their stored value, because the span covers column 2 alone.
    EXPECT_EQ(line.Z(1), c.stored) << c.name;
    EXPECT_EQ(line.Z(3), c.stored) << c.name;
    EXPECT_TRUE(line.BordersIntact()) << c.name;
  }
}

TEST(DepthSpans, ZStepsWrapModulo2To32) {
  SpanLine line(8, 2, 4);
  line.FillZ(0);
  // Worked: starting at 0xFFFFFF00 with a step of 0x80, z runs 0xFFFFFF00, 0xFFFFFF80, 0 and 0x80.
  // All but the wrapped value are greater than the stored 0.
  SpanSetUp span(0, 4, 0xFFFFFF00u, 0x80);
  Zi32b32C();
  EXPECT_EQ(line.Z(0), 0xFFFFFF00u);
  EXPECT_EQ(line.Z(1), 0xFFFFFF80u);
  EXPECT_EQ(line.Z(2), 0u);  // wrapped: equal to the stored 0, not written
  EXPECT_EQ(line.Z(3), 0x80u);
}

// The shadow pass with an identity projection: U' = s x u, W' = s x w, so the column is u / w.
class ShadowFlat : public ::testing::Test {
 protected:
  void SetUp() override {
    // ShadowU 0.5 with a step of 1 and W 1 map pixel x to map column x, and V 2.5 fixes row 2. The
    // bounds equal the map's size, and the offsets and bias are zero.
    depths.assign(16 * 8, 0);
    TextureBits = reinterpret_cast<std::uint8_t*>(depths.data());
    TexturePitch = 16;
    ShadowMapWidth = 16;
    ShadowMapHeight = 8;
    ShadowU = 0.5f;  // column = pixel + 0.5 before the offset
    ShadowUDx = 1;
    ShadowV = 2.5f;
    ShadowVDx = 0;
    ShadowW = 1;
    ShadowWDx = 0;
    ShadowOffsetU = ShadowOffsetV = ShadowOffsetW = 0;
    ShadowMinU = 0;
    ShadowMaxU = 16;
    ShadowMinV = 0;
    ShadowMaxV = 8;
    ShadowColumnOffset = 0;
    ShadowRowOffset = 0;
    ShadowDepthBias = 0;
    FlatColor = kColour;
  }
  void TearDown() override {
    TextureBits = nullptr;
    ShadowMapWidth = ShadowMapHeight = 0;
  }
  // Draws columns [first, end) over a z-buffer of depth 1 (z = 2^31); true where shadowed.
  std::vector<bool> Draw(std::int32_t first, std::int32_t end, std::uint32_t storedZ = 0x80000000) {
    // The line has 20 columns while the map is 16 wide, so the last four pixels fall outside the
    // map.
    SpanLine line(20, 2, 4);
    line.FillZ(storedZ);
    SpanFirstX = first;
    SpanEndX = end;
    ShadowFlatC();
    EXPECT_TRUE(line.BordersIntact());
    std::vector<bool> shadowed;
    for (int x = 0; x < 20; ++x) {
      shadowed.push_back(line.Pixel<std::uint16_t>(x) == kColour);
      // The shadow pass never changes z.
      EXPECT_EQ(line.Z(x), storedZ);
    }
    return shadowed;
  }
  std::vector<std::uint16_t> depths;
};

TEST_F(ShadowFlat, ANearerOccluderShadows) {
  // r = 1: the pixel is shadowed when trunc(t - 32767) > bias.
  depths[2 * 16 + 3] = 40000;
  // Worked: 40000 - 32767 = 7233 is greater than the bias of 0, so column 3 is shadowed. Every
  // other texel is 0 and is left.
  const std::vector<bool> shadowed = Draw(0, 10);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(shadowed[x], x == 3) << x;
}

TEST_F(ShadowFlat, CasesThatLeaveThePixel) {
  struct Case {
    const char* name;
    std::uint16_t t;
    std::int32_t bias;
    std::uint32_t storedZ;
    float minU;
  };
  // A map depth of 0 is left even though -32767 exceeds a bias of -100000. A trunc of 7233 equal
  // to the bias is left, since the compare is strict. Stored z 0 is left. Pixel 3's u of 3.5,
  // lying exactly on the lower bound, is left.
  const Case cases[] = {
      {"depth map 0", 0, -100000, 0x80000000, 0},
      {"trunc equal to the bias", 40000, 40000 - 32767, 0x80000000, 0},
      {"stored z of 0", 40000, 0, 0, 0},
      {"projection exactly on a bound", 40000, 0, 0x80000000, 3.5f},
  };
  for (const Case& c : cases) {
    // Clears the whole map so each case sees only its own texel.
    depths.assign(depths.size(), 0);
    depths[2 * 16 + 3] = c.t;
    ShadowDepthBias = c.bias;
    ShadowMinU = c.minU;
    EXPECT_FALSE(Draw(3, 4, c.storedZ)[3]) << c.name;
  }
}

TEST_F(ShadowFlat, APixelOutsideTheMapIsLeft) {
  // Bounds wider than the map: columns 16 and beyond would read past its rows.
  ShadowMaxU = 100;
  for (std::uint16_t& t : depths) t = 40000;
  const std::vector<bool> shadowed = Draw(0, 20);
  // Columns 16 to 19 are left even though the bounds reach 100, because they lie beyond the map's
  // width of 16.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(shadowed[x], x < 16) << x;
}

TEST(UntexturedSpans, TheGenericRecordsCarryThem) {
  struct Case {
    std::size_t record;
    void (*span)();
  };
  // Records 1 to 5 must carry these routines in this order.
  for (const Case c : {Case{1, Zi32b15C}, Case{2, Zi32b32C}, Case{3, Zi32FlatC}, Case{4, FlatC},
                       Case{5, ShadowFlatC}})
    EXPECT_EQ(RasterDriverTable[c.record].span, c.span) << RasterDriverTable[c.record].name;
}

}  // namespace
