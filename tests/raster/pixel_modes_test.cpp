/*
 * Compares the pixel_mode blend and shade routines with small references that work one field at a
 * time. A 15/16-bit pixel is split into red, green and blue, a rule is applied to each field with
 * that field's maximum, and the fields are joined again. The fixture's Use writes the layout's
 * masks and one transparency level into the shared span globals, so each mode call must follow a
 * Use for the layout and level its reference assumes. Hand-picked cases show the arithmetic on
 * readable numbers, and the sweeps run every field value of both layouts at each level listed for
 * a mode.
 */
#include "raster/generic/pixel_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/span_state.h"

namespace {

// A 15/16-bit layout: the field masks and the per-field reference arithmetic.
struct Layout {
  const char* name;
  std::uint32_t red, green;
  // greenMax is 31 in 555 and 63 in 565. Red and blue are five bits in both layouts, and blue
  // always sits in the low bits.
  int greenShift, redShift, greenMax;
};
constexpr Layout k555{"555", 0x7C00, 0x03E0, 5, 10, 31};
constexpr Layout k565{"565", 0xF800, 0x07E0, 5, 11, 63};

struct Fields {
  std::int64_t r, g, b;
};
// Example in 565: 0xF81F splits into red 31, green 0, blue 31.
Fields Split(const Layout& l, std::uint32_t p) {
  return {(p & l.red) >> l.redShift, (p & l.green) >> l.greenShift, p & 0x1f};
}
// Join does no masking, so each field handed to it must already lie within its range or it spills
// into its neighbour.
std::uint32_t Join(const Layout& l, Fields f) {
  return std::uint32_t(f.r << l.redShift) | std::uint32_t(f.g << l.greenShift) | std::uint32_t(f.b);
}

// C++ division truncates toward zero, while this floors for a positive divisor: FloorDiv(-3, 2) =
// -((3 + 1) / 2) = -2, where -3 / 2 gives -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// Per-field references: red and green scale the source up (ceil), blue down (floor).
using FieldRule = std::int64_t (*)(std::int64_t s, std::int64_t d, std::int64_t a, std::int64_t max,
                                   bool blue);
std::int64_t RefAdd(std::int64_t s, std::int64_t d, std::int64_t, std::int64_t max, bool) {
  return std::min(s + d, max);
}
std::int64_t RefSrcSub(std::int64_t s, std::int64_t d, std::int64_t, std::int64_t, bool) {
  return std::max<std::int64_t>(s - d, 0);
}
std::int64_t RefDestSub(std::int64_t s, std::int64_t d, std::int64_t, std::int64_t, bool) {
  return std::max<std::int64_t>(d - s, 0);
}
// The level a counts sixteenths of the source. With s = 1 and a = 1, red and green give ceil(1/16)
// = 1 and blue floor(1/16) = 0, which is why the AddVar example turns green 5 into 6 and leaves
// blue at 5.
std::int64_t ScaledRef(std::int64_t s, std::int64_t a, bool blue) {
  return blue ? FloorDiv(s * a, 16) : CeilDiv(s * a, 16);
}
std::int64_t RefAddVar(std::int64_t s, std::int64_t d, std::int64_t a, std::int64_t max, bool b) {
  return std::min(d + ScaledRef(s, a, b), max);
}
// The scaled source is clamped to the field's maximum before the destination is taken off. This
// matters at the wide levels, where s * a / 16 far exceeds the maximum.
std::int64_t RefSrcSubVar(std::int64_t s, std::int64_t d, std::int64_t a, std::int64_t max,
                          bool b) {
  return std::max<std::int64_t>(std::min(ScaledRef(s, a, b), max) - d, 0);
}
std::int64_t RefDestSubVar(std::int64_t s, std::int64_t d, std::int64_t a, std::int64_t, bool b) {
  return std::max<std::int64_t>(d - ScaledRef(s, a, b), 0);
}
// Level a counts 32nds from the destination toward the source. With a = 16, s = 0 and d = 3 the
// result is 3 + floor(-48 / 32) = 1. A level of 0 keeps d and a level of 32 gives s.
std::int64_t RefBlend(std::int64_t s, std::int64_t d, std::int64_t a, std::int64_t max, bool) {
  return (d + FloorDiv((s - d) * a, 32)) & max;
}

std::uint32_t Reference(const Layout& l, FieldRule rule, std::uint32_t s, std::uint32_t d,
                        std::int64_t a) {
  const Fields fs = Split(l, s), fd = Split(l, d);
  // Red and blue use a maximum of 31 in both layouts, and only blue takes the floor in the scaled
  // rules.
  return Join(l, {rule(fs.r, fd.r, a, 31, false), rule(fs.g, fd.g, a, l.greenMax, false),
                  rule(fs.b, fd.b, a, 31, true)});
}

class PixelModes : public ::testing::Test {
 protected:
  // All three transparency levels get the same value because each reference applies one level to
  // every field. The add masks are the complements of the field masks.
  void Use(const Layout& l, std::uint16_t level) {
    RedMask = l.red;
    GreenMask = l.green;
    RedAddMask = ~l.red;
    GreenAddMask = ~l.green;
    TransparencyRed = TransparencyGreen = TransparencyBlue = level;
  }
};

TEST_F(PixelModes, ExamplesOfTheArithmetic) {
  struct Case {
    const char* name;
    std::uint32_t (*mode)(std::uint32_t, std::uint32_t);
    std::uint16_t level;
    Fields s, d, expected;
  };
  // In the first case green 40 + 30 = 70 saturates at 63, while red 1 + 3 and blue 2 + 4 are added
  // without a carry between fields.
  const Case cases[] = {
      {"add green 40 + 30 saturates", pixel_mode::Add, 0, {1, 40, 2}, {3, 30, 4}, {4, 63, 6}},
      {"add green 20 + 30", pixel_mode::Add, 0, {0, 20, 0}, {0, 30, 0}, {0, 50, 0}},
      {"add red saturates alone", pixel_mode::Add, 0, {20, 1, 1}, {20, 1, 1}, {31, 2, 2}},
      {"src - dest clamps its field only",
       pixel_mode::SrcSubDest,
       0,
       {3, 40, 9},
       {5, 30, 2},
       {0, 10, 7}},
      {"dest - src", pixel_mode::DestSubSrc, 0, {3, 40, 9}, {5, 30, 2}, {2, 0, 0}},
      {"add var: ceil for green, floor for blue",
       pixel_mode::AddVar,
       1,
       {0, 1, 1},
       {0, 5, 5},
       {0, 6, 5}},
      {"dest - src var subtracts one from red",
       pixel_mode::DestSubSrcVar,
       1,
       {1, 0, 0},
       {4, 0, 0},
       {3, 0, 0}},
      {"dest - src var keeps a red of 0",
       pixel_mode::DestSubSrcVar,
       1,
       {1, 0, 0},
       {0, 0, 0},
       {0, 0, 0}},
      {"blend level 0 keeps the destination",
       pixel_mode::Blend,
       0,
       {31, 63, 31},
       {1, 2, 3},
       {1, 2, 3}},
      {"blend level 32 writes the source",
       pixel_mode::Blend,
       32,
       {31, 63, 31},
       {1, 2, 3},
       {31, 63, 31}},
      {"blend level 16 floors toward the darker source",
       pixel_mode::Blend,
       16,
       {0, 1, 4},
       {3, 4, 5},
       {1, 2, 4}},
  };
  for (const Case& c : cases) {
    Use(k565, c.level);
    EXPECT_EQ(c.mode(Join(k565, c.s), Join(k565, c.d)), Join(k565, c.expected)) << c.name;
  }
}

TEST_F(PixelModes, ShadeAtFullIntensity) {
  Use(k565, 0);
  // The expected values fit a factor of 31/32 with flooring: 255 becomes 247 (0xF7) in each byte,
  // 31 becomes 30 and 63 becomes 61.
  EXPECT_EQ(pixel_mode::Shade32(0xFFFFFFFF, pixel_mode::ShadeLevel(32767)), 0x00F7F7F7u);
  EXPECT_EQ(pixel_mode::Shade1516(Join(k565, {31, 63, 31}), pixel_mode::ShadeLevel(32767)),
            Join(k565, {30, 61, 30}));
  // Levels for the table rows clamp, so a negative shade stays inside the table.
  EXPECT_EQ(pixel_mode::TableLevel(std::uint32_t(-5000)), 0u);
  EXPECT_EQ(pixel_mode::TableLevel(32767), 31u);
  EXPECT_EQ(pixel_mode::TableLevel(1 << 20), 31u);
}

// Every mode against its per-field reference over every field value of both layouts.
TEST_F(PixelModes, EveryFieldValueAgainstTheReference) {
  struct Mode {
    const char* name;
    std::uint32_t (*mode)(std::uint32_t, std::uint32_t);
    FieldRule rule;
    std::vector<int> levels;
  };
  std::vector<int> sixteen, thirtyTwo;
  for (int a = 0; a <= 16; ++a) sixteen.push_back(a);
  for (int a = 0; a <= 32; ++a) thirtyTwo.push_back(a);
  std::vector<int> wide = sixteen;
  // wide adds levels far past 16, so the var modes are also checked where the scaled source
  // saturates every field.
  for (int a : {255, 16383, 16384, 40000, 65535}) wide.push_back(a);
  const Mode modes[] = {
      {"Add", pixel_mode::Add, RefAdd, {0}},
      {"SrcSubDest", pixel_mode::SrcSubDest, RefSrcSub, {0}},
      {"DestSubSrc", pixel_mode::DestSubSrc, RefDestSub, {0}},
      {"AddVar", pixel_mode::AddVar, RefAddVar, wide},
      {"SrcSubDestVar", pixel_mode::SrcSubDestVar, RefSrcSubVar, wide},
      {"DestSubSrcVar", pixel_mode::DestSubSrcVar, RefDestSubVar, wide},
      {"Blend", pixel_mode::Blend, RefBlend, thirtyTwo},
  };
  for (const Layout& l : {k555, k565}) {
    for (const Mode& m : modes) {
      for (int level : m.levels) {
        Use(l, std::uint16_t(level));
        int failures = 0;
        // At most three failures are reported per layout, mode and level, because both loops stop
        // once three are counted.
        for (int i = 0; i <= l.greenMax && failures < 3; ++i)
          for (int j = 0; j <= l.greenMax && failures < 3; ++j) {
            // Red and blue run through their 32 values in both operands, in opposite senses.
            const std::uint32_t s = Join(l, {i % 32, i, 31 - i % 32});
            // The factor 7 is odd, so j * 7 % 32 still runs through all 32 blue values, in an
            // order unlike red's.
            const std::uint32_t d = Join(l, {j % 32, j, 31 - (j * 7) % 32});
            const std::uint32_t got = m.mode(s, d);
            const std::uint32_t want = Reference(l, m.rule, s, d, level);
            if (got != want) ++failures;
            EXPECT_EQ(got, want) << l.name << " " << m.name << " level " << level << " s "
                                 << std::hex << s << " d " << d;
          }
      }
    }
  }
}

TEST_F(PixelModes, ShadeAgainstTheReference) {
  for (const Layout& l : {k555, k565}) {
    Use(l, 0);
    // Each level m from 0 to 31 scales every field by m/32 with the remainder dropped, the six-bit
    // green included: 31 * 31 >> 5 = 30.
    for (std::uint32_t m = 0; m < 32; ++m)
      for (int i = 0; i <= l.greenMax; ++i) {
        const std::uint32_t s = Join(l, {i % 32, i, 31 - i % 32});
        const Fields f = Split(l, s);
        EXPECT_EQ(pixel_mode::Shade1516(s, m),
                  Join(l, {(f.r * m) >> 5, (f.g * m) >> 5, (f.b * m) >> 5}))
            << l.name << " " << m << " " << i;
      }
  }
}

}  // namespace
