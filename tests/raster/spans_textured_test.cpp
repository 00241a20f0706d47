/*
 * Tests the generic textured span routines one line at a time. The fixture publishes a 16 x 8
 * texture and zeroed gradients through the shared render-state globals. Each test then sets a
 * span's columns, edge values and steps, runs a routine picked by record name through SpanNamed,
 * and reads the line back through SpanLine, whose sentinel borders catch any write outside the
 * span. The cases cover the member table, texel addressing and wrap, the depth and key rules,
 * 32-bit texels, FastPerspective runs, undefined depths, and every member checked against
 * NaiveTexturedSpan on random lines.
 */
#include "raster/generic/spans_textured.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "naive_span.h"
#include "raster/generic/driver_table.h"
#include "raster/generic/spans_textured_table.h"
#include "span_target.h"

namespace {

namespace rs = RenderState;

// Linear search of RasterDriverTable for the record carrying that name; returns that record's span
// routine, or null when no record has the name.
RasterRoutine SpanNamed(std::string_view name) {
  for (const RasterDriver& driver : RasterDriverTable)
    if (name == driver.name) return driver.span;
  return nullptr;
}

// Each member name must be new to the set, so a duplicate fails. It must also appear among records
// 1 to 133, and every record with that name must hold the member's own span routine and carry the
// member's state as its flags. The final count asks for 128 distinct members.
TEST(TexturedSpans, EveryMemberIsItsRecordsSpanWithItsState) {
  std::set<std::string_view> seen;
  for (const textured::Member& member : textured::kMembers) {
    EXPECT_TRUE(seen.insert(member.name).second) << member.name;
    bool found = false;
    for (std::size_t i = 1; i <= 133; ++i) {
      const RasterDriver& driver = RasterDriverTable[i];
      if (member.name != driver.name) continue;
      found = true;
      EXPECT_EQ(driver.span, member.span) << member.name;
      EXPECT_EQ(driver.flags, member.state) << member.name;
    }
    EXPECT_TRUE(found) << member.name;
  }
  EXPECT_EQ(seen.size(), 128u);
}

// A 16 x 8 texture of 16-bit texels n = column + 16 x row, addressed with a shift of 6.
class TexturedSpan : public ::testing::Test {
 protected:
  void SetUp() override {
    // Texels are 0x100 + n, so no texel is zero and each sampled value names its texel: column 2
    // of row 1 reads 0x100 + 18.
    for (std::uint32_t n = 0; n < 128; ++n) texels16.push_back(std::uint16_t(0x100 + n));
    for (std::uint32_t n = 0; n < 128; ++n) texels32.push_back(0xAB000000u | (n * 0x010203u));
    TextureBits = reinterpret_cast<std::uint8_t*>(texels16.data());
    TextureShift = 6;
    // UMask covers bits 0 to 9, which is 16 columns of 64 units each. VMask covers bits 10 to 12,
    // which is 8 rows. U therefore wraps every 16 units and V every 8 x 16.
    TextureUMask = (1u << (6 + 4)) - 1;
    TextureVMask = 7u << (6 + 4);
    edge = RasterEdge{};
    SpanEdge = &edge;
    // Every step starts at zero, so u, v, z and shade stay constant along a span unless a test
    // sets a step.
    DuDx = DvDx = DzDx = DcDx = 0;
    DuDxFixed = DvDxFixed = DzDxFixed = DcDxFixed = 0;
    RedMask = 0xF800;
    GreenMask = 0x07E0;
    // An all-ones key matches none of the texels these tests read, so keyed members draw unless a
    // case sets a key.
    ColorKey = 0xFFFFFFFF;
  }
  // Clears the pointers into this fixture's vectors before those vectors are destroyed.
  void TearDown() override {
    TextureBits = nullptr;
    SpanEdge = nullptr;
  }
  std::vector<std::uint16_t> texels16;
  std::vector<std::uint32_t> texels32;
  RasterEdge edge{};
};

// A span with no bound texture has no texel to read: every member leaves its line and its depths
// as they were.
TEST_F(TexturedSpan, WithoutABoundTextureNoMemberDraws) {
  TextureBits = nullptr;
  for (const textured::Member& member : textured::kMembers) {
    // The line is never filled, so every byte still holds the 0xA5 sentinel, which reads back as
    // 0xA5A5A5A5 for both pixel and depth.
    SpanLine line(4, 4, 4);
    SpanFirstX = 0;
    SpanEndX = 4;
    edge.X = 0.5f;
    member.span();
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(line.Pixel<std::uint32_t>(x), 0xA5A5A5A5u) << member.name << " " << x;
      EXPECT_EQ(line.Z(x), 0xA5A5A5A5u) << member.name << " " << x;
    }
  }
}

// With TextureShift 6 and u = trunc(U) << 6, one column is one unit of U; one row is 16 units of V.
TEST_F(TexturedSpan, AddressingWrapsBothWays) {
  struct Case {
    const char* name;
    float u, v;
    std::int32_t du, dv;
    std::vector<int> expected;  // texel numbers of columns 0 to 3
  };
  // Worked cases: "past the right edge" starts at column 14 and steps 64, one column per pixel. It
  // reads 14 and 15, then wraps to columns 0 and 1 of row 1, which are texels 16 and 17. In "down
  // past the bottom", V 96 is row 6, and each step of 16 x 64 adds a row, so rows 6, 7, 0 and 1
  // give 99, 115, 3 and 19.
  const Case cases[] = {
      {"along a row", 2, 16, 64, 0, {18, 19, 20, 21}},
      {"past the right edge", 14, 16, 64, 0, {30, 31, 16, 17}},
      {"past the left edge", 1, 16, -64, 0, {17, 16, 31, 30}},
      {"down past the bottom", 3, 6 * 16, 0, 16 * 64, {99, 115, 3, 19}},
      {"up past the top", 3, 16, 0, -16 * 64, {19, 3, 115, 99}},
  };
  for (const Case& c : cases) {
    SpanLine line(4, 2, 4);
    SpanFirstX = 0;
    SpanEndX = 4;
    edge.X = 0.5f;
    edge.U = c.u;
    edge.V = c.v;
    DuDxFixed = c.du;
    DvDxFixed = c.dv;
    // The line was built with 2 bytes per pixel, matching this 16-bit member.
    SpanNamed("Texture1516Linear1516C")();
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(line.Pixel<std::uint16_t>(x), 0x100 + c.expected[x]) << c.name << " " << x;
    EXPECT_TRUE(line.BordersIntact()) << c.name;
  }
}

TEST_F(TexturedSpan, DepthAndKey) {
  struct Case {
    const char* name;
    const char* span;
    std::uint32_t stored, z;
    std::uint32_t key;
    bool pixel;
    std::uint32_t after;
  };
  // U 2 and V 16 address column 2 of row 1, so the span samples texel 18.
  constexpr std::uint32_t kTexel = 0x100 + 16 + 2;
  // Larger z is nearer, and equal z still draws for these members. The compare is unsigned, so
  // 0x80000000 beats 0x7FFFFF00. The key is compared with a 16-bit texel, so a key with bit 16 set
  // never matches. The add and blend members test z but never store it.
  const Case cases[] = {
      {"equal z is drawn", "Zi32Texture1516Linear1516C", 5000, 5000, 0xFFFFFFFF, true, 5000},
      {"nearer z drawn and stored", "Zi32Texture1516Linear1516C", 5000, 6000, 0xFFFFFFFF, true,
       6000},
      {"farther z left", "Zi32Texture1516Linear1516C", 6000, 5000, 0xFFFFFFFF, false, 6000},
      {"z compares unsigned", "Zi32Texture1516Linear1516C", 0x7FFFFF00, 0x80000000, 0xFFFFFFFF,
       true, 0x80000000},
      {"key leaves pixel and z", "Zi32Texture1516LinearOpacity1516C", 5000, 6000, kTexel, false,
       5000},
      {"key with high bits never matches", "Zi32Texture1516LinearOpacity1516C", 5000, 6000,
       0x10000 | kTexel, true, 6000},
      {"add tests z", "Zi32Texture1516LinearAddTransparency1516C", 6000, 5000, 0xFFFFFFFF, false,
       6000},
      {"add never writes z", "Zi32Texture1516LinearAddTransparency1516C", 5000, 6000, 0xFFFFFFFF,
       true, 5000},
      {"blend never writes z", "Zi32Texture1516LinearVarTransparencyGouraudmono1516C", 5000, 6000,
       0xFFFFFFFF, true, 5000},
  };
  for (const Case& c : cases) {
    SpanLine line(4, 2, 4);
    line.FillZ(c.stored);
    // Zero pixels make any written texel show as nonzero, since all texels are nonzero. Column 0
    // must keep both its zero pixel and its stored z, because the span covers column 1 only.
    line.FillPixels(0);
    SpanFirstX = 1;
    SpanEndX = 2;
    edge.X = 1.5f;
    edge.U = 2;
    edge.V = 16;
    edge.Z = float(c.z);
    // A fixed shade and fixed transparency factors for the members that read them.
    edge.C2 = 32767;
    ColorKey = c.key;
    TransparencyRed = TransparencyGreen = TransparencyBlue = 32;
    SpanNamed(c.span)();
    EXPECT_EQ(line.Pixel<std::uint16_t>(1) != 0, c.pixel) << c.name;
    EXPECT_EQ(line.Z(1), c.after) << c.name;
    EXPECT_EQ(line.Z(0), c.stored) << c.name;
    EXPECT_EQ(line.Pixel<std::uint16_t>(0), 0) << c.name;
    EXPECT_TRUE(line.BordersIntact()) << c.name;
  }
}

TEST_F(TexturedSpan, Texture32SpareByte) {
  TextureBits = reinterpret_cast<std::uint8_t*>(texels32.data());
  // The texel at column 2 of row 1, including its top byte 0xAB.
  const std::uint32_t texel = texels32[16 + 2];
  for (const char* name : {"Texture32Linear32C", "Texture32LinearOpacity32C"}) {
    SpanLine line(2, 4, 4);
    SpanFirstX = 0;
    SpanEndX = 1;
    edge.X = 0.5f;
    edge.U = 2;
    edge.V = 16;
    SpanNamed(name)();
    // Both members must write all four bytes of the texel. The Opacity member draws because the
    // all-ones key matches nothing.
    EXPECT_EQ(line.Pixel<std::uint32_t>(0), texel) << name;
    EXPECT_TRUE(line.BordersIntact()) << name;
  }
  // A 3-byte target. Pixel copies min(4, 3) bytes, so only the texel's low three bytes are
  // compared.
  SpanLine line(2, 3, 4);
  SpanFirstX = 0;
  SpanEndX = 1;
  edge.X = 0.5f;
  edge.U = 2;
  edge.V = 16;
  SpanNamed("Texture32Linear24C")();
  EXPECT_EQ(line.Pixel<std::uint32_t>(0), texel & 0xFFFFFF);
  EXPECT_TRUE(line.BordersIntact());  // byte 3 is the next pixel's, left as it was
  EXPECT_EQ(line.Pixel<std::uint32_t>(1) & 0xFFFFFF, 0xA5A5A5u);
}

// FastPerspective with w = 1 throughout: u and v are linear, and the runs show in the steps.
// A counting texture (texel n = n) makes each pixel tell the column it sampled.
TEST_F(TexturedSpan, FastPerspectiveRuns) {
  // 4096 texels, each holding its own index. The 18-bit UMask spans all 4096 columns above the 6
  // fractional bits, and VMask 0 keeps V out of the address.
  std::vector<std::uint16_t> columns(1 << 12);
  for (std::size_t n = 0; n < columns.size(); ++n) columns[n] = std::uint16_t(n);
  TextureBits = reinterpret_cast<std::uint8_t*>(columns.data());
  TextureUMask = (1u << (6 + 12)) - 1;
  TextureVMask = 0;
  struct Case {
    const char* name;
    std::int32_t length;
    float u0, dudx;
    std::vector<std::uint16_t> expectedSome;  // pixels 0, length - 1
  };
  // Worked cases: 32 pixels stepping 1 from 100 end at 131, and 33 pixels add a tail of one that
  // ends at 132. A slope of -1/32 over a full run becomes a whole -1 per pixel, so pixel 31 reads
  // 100 - 31 = 69. Over a 16-pixel tail, -1/16 per pixel gives a step of 0, so every pixel reads
  // 100.
  const Case cases[] = {
      {"one full run", 32, 100, 1, {100, 131}},
      {"a run and a tail of one", 33, 100, 1, {100, 132}},
      {"a decrease of one over a run floors to -1 a pixel", 32, 100.5f, -1.0f / 32, {100, 69}},
      {"the same over a tail of 16 truncates to 0", 16, 100.5f, -1.0f / 16, {100, 100}},
  };
  for (const Case& c : cases) {
    SpanLine line(40, 2, 4);
    SpanFirstX = 0;
    SpanEndX = c.length;
    edge.X = 0.5f;
    edge.Z = 1;
    DzDx = DzDx32 = 0;
    // d = 0.5: start u at the first pixel's centre.
    edge.U = c.u0 - 0.5f * c.dudx;
    DuDx = c.dudx;
    // The step over one run of 32 pixels.
    DuDx32 = c.dudx * 32;
    edge.V = 0;
    DvDx = DvDx32 = 0;
    SpanNamed("Texture1516FastPerspective1516C")();
    EXPECT_EQ(line.Pixel<std::uint16_t>(0), c.expectedSome[0]) << c.name;
    EXPECT_EQ(line.Pixel<std::uint16_t>(c.length - 1), c.expectedSome[1]) << c.name;
    EXPECT_TRUE(line.BordersIntact()) << c.name;
  }
}

TEST_F(TexturedSpan, FastPerspectiveOfZeroOrNaNDepthIsDefined) {
  // Checks only that no byte outside columns 0 to 39 changes when w is 0 or NaN. The values
  // written inside the span are not checked.
  for (float w : {0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SpanLine line(40, 2, 4);
    line.FillZ(0);
    SpanFirstX = 0;
    SpanEndX = 40;
    edge.X = 0.5f;
    edge.Z = w;
    edge.U = 3;
    DuDx = DuDx32 = DzDx = DzDx32 = 0;
    SpanNamed("Zi32Texture1516FastPerspective1516C")();
    EXPECT_TRUE(line.BordersIntact());
  }
}

}  // namespace

namespace {

// Every member against the naive per-pixel span where the stepping is exact: integer gradients,
// w = 1 for perspective. Destination pixels and z values are random, the key hits some texels.
TEST(TexturedSpans, EveryMemberAgreesWithTheNaiveSpan) {
  // A fixed seed makes the random texels, table and lines repeat on every run.
  std::mt19937 random(44);
  std::vector<std::uint32_t> texels(64 * 64);
  for (std::uint32_t& t : texels) t = random() & 0xFFFFFFF7u;
  std::vector<std::uint16_t> table(kColorTableRows * 256);
  for (std::uint16_t& entry : table) entry = std::uint16_t(random());
  TextureBits = reinterpret_cast<std::uint8_t*>(texels.data());
  TextureShift = 6;
  TextureUMask = (1u << 12) - 1;
  TextureVMask = 63u << 12;
  ColorTable = table.data();
  RedMask = 0xF800;
  GreenMask = 0x07E0;
  TransparencyRed = 20;
  TransparencyGreen = 9;
  TransparencyBlue = 31;
  for (const textured::Member& member : textured::kMembers) {
    const std::string_view name = member.name;
    // Bytes per pixel come from the name's suffix: 24C gives 3, 32C gives 4, and anything else
    // gives 2.
    const int bytes = name.ends_with("24C") ? 3 : name.ends_with("32C") ? 4 : 2;
    // The key is texel 5, narrowed by the state bits: its low byte under 0x8000, all 32 bits under
    // 0x4000, and otherwise its low 16 bits.
    ColorKey = (member.state & 0x8000)   ? texels[5] & 0xFF
               : (member.state & 0x4000) ? texels[5]
                                         : texels[5] & 0xFFFF;
    const bool perspective = (member.state & 0x200000) != 0;
    RasterEdge edge{};
    edge.X = 3.5f;
    edge.U = 3;
    edge.V = 2;
    // Perspective members get w = 1 with no z step, so u and v stay linear. Other members start z
    // at 1,000,000 and step 50, reaching 1,002,200 at the 45th pixel. That lies inside the stored
    // range of 1,000,000 to 1,004,999, so some pixels pass the depth test and others fail.
    edge.Z = perspective ? 1.0f : 1000000;
    edge.C2 = 1000;
    DuDx = 3;
    DvDx = 1;
    DzDx = perspective ? 0 : 50;
    DcDx = 700;
    // The per-pixel steps are integers, and the fixed steps equal them exactly in units of 64: 3 x
    // 64 and 1 x 64.
    DuDxFixed = 3 * 64;
    DvDxFixed = 64;
    DzDxFixed = perspective ? 0 : 50;
    DcDxFixed = 700;
    // Steps per run of 32 pixels, for the members that step by runs.
    DuDx32 = DuDx * 32;
    DvDx32 = DvDx * 32;
    DzDx32 = DzDx * 32;
    SpanEdge = &edge;
    SpanFirstX = 3;
    SpanEndX = 3 + 45;
    std::vector<std::uint8_t> pixels(64 * 4), zs(64 * 4);
    for (std::uint8_t& b : pixels) b = std::uint8_t(random());
    for (std::size_t i = 0; i < zs.size(); i += 4) {
      const std::uint32_t z =
          perspective ? 0x80000000u - 0x40 + (random() & 0x7F) : 1000000 + (random() % 5000);
      std::memcpy(&zs[i], &z, 4);
    }
    // Both routines start from identical copies of the random pixels and depths.
    std::vector<std::uint8_t> naivePixels = pixels, naiveZs = zs;
    TargetLine = pixels.data();
    ZBufferLine = zs.data();
    member.span();
    TargetLine = naivePixels.data();
    ZBufferLine = naiveZs.data();
    NaiveTexturedSpan(member.state, bytes);
    EXPECT_EQ(pixels, naivePixels) << name;
    EXPECT_EQ(zs, naiveZs) << name;
  }
  // Clears the globals that point into this test's local vectors.
  TextureBits = nullptr;
  ColorTable = nullptr;
  SpanEdge = nullptr;
}

}  // namespace
