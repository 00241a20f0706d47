// The blending tables: the values the format's definition fixes, and the identities the drawing
// relies on.
#include "vyx/tables.h"

#include <gtest/gtest.h>

#include <memory>

#include "vyx/pixel_ops.h"
#include "vyx_test_support.h"

namespace {

using vyxtest::Format;

std::uint32_t Darken(const vyx::DarkenTables& t, int level, std::uint32_t p) {
  return t.high[level][p >> 8] + t.low[level][p & 0xFF];
}

TEST(DarkeningTablesTest, KnownEntriesOfMode0) {
  auto t = std::make_unique<vyx::DarkenTables>();
  vyx::FillDarkening(0, *t);
  EXPECT_EQ(t->high[0][0xFF], 0xF6C0u);
  EXPECT_EQ(t->low[0][0xFF], 0xDEu);
  EXPECT_EQ(Darken(*t, 0, 0xFFFF), 0xF79Eu);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(t->high[31][i], 0u) << i;
    ASSERT_EQ(t->low[31][i], 0u) << i;
  }
}

TEST(DarkeningTablesTest, KnownEntriesOfMode1) {
  auto t = std::make_unique<vyx::DarkenTables>();
  vyx::FillDarkening(1, *t);
  // Red 30 << 10, green (24 x 31 + 16) / 32 = 23 from the high byte plus 6 from the low byte.
  EXPECT_EQ(Darken(*t, 0, 0x7FFF), 0x7BBEu);
}

TEST(DarkeningTablesTest, LevelFifteenHalvesEveryPixel) {
  for (int mode : {0, 1}) {
    auto t = std::make_unique<vyx::DarkenTables>();
    vyx::FillDarkening(mode, *t);
    const std::uint32_t mask = vyx::HalvingMask(mode);
    for (std::uint32_t p = 0; p < 0x10000; ++p) {
      ASSERT_EQ(Darken(*t, 15, p), (p & mask) >> 1) << "mode " << mode << " pixel " << p;
    }
  }
}

TEST(DarkeningTablesTest, HalvingMasks) {
  EXPECT_EQ(vyx::HalvingMask(0), 0xF7DEu);
  EXPECT_EQ(vyx::HalvingMask(1), 0x7BDEu);
  EXPECT_EQ(vyx::HalvingMask(2), 0xFEFEFEu);
}

TEST(LevelProductTableTest, ScalesTheLowFiveBitsByLevelOver31) {
  struct Case {
    int mode, level, index;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0, 31, 31, 31u << 8}, {0, 16, 31, 16u << 8},
      {1, 1, 30, 0},         {0, 20, 0xFF, (31 * 20 / 31) << 8},  // only the low five bits count
      {2, 31, 31, 31},       {2, 10, 17, 170 / 31},
  };
  for (const Case& c : cases) {
    vyx::LevelTable t{};
    vyx::FillLevelProduct(c.mode, t);
    EXPECT_EQ(t[c.level][c.index], c.expected) << c.mode << " " << c.level << " " << c.index;
  }
}

TEST(ChannelTablesTest, ShadowScalesEachChannel) {
  auto t = std::make_unique<vyx::ChannelTables>();
  vyx::FillShadow(Format(0), *t);
  EXPECT_EQ(t->red[0][0xF8], 31u << 11);         // level 0 keeps the channel
  EXPECT_EQ(t->red[31][0xFF], 0u);               // 31 x (32 - 31) / 32
  EXPECT_EQ(t->red[16][0xF8], 15u << 11);        // 31 x 16 / 32
  EXPECT_EQ(t->green[31][0x3F], 1u << 5);        // 6-bit: 63 x (64 - 62) / 64
  EXPECT_EQ(t->blue[8][0x1F], (31u * 24 / 32));  // 5-bit: 31 x (32 - 8) / 32
  vyx::FillShadow(Format(1), *t);
  EXPECT_EQ(t->red[0][0x7C], 31u << 10);
  EXPECT_EQ(t->green[31][0x1F], 0u);
}

TEST(ChannelTablesTest, LightingAddsAndSaturates) {
  auto t = std::make_unique<vyx::ChannelTables>();
  vyx::FillLighting(Format(0), *t);
  EXPECT_EQ(t->red[31][0], 31u << 11);
  EXPECT_EQ(t->red[3][0x20], 7u << 11);  // red 4 + 3
  EXPECT_EQ(t->green[1][62], 63u << 5);  // 62 + 2, saturated at 63
  EXPECT_EQ(t->green[1][10], 12u << 5);
  EXPECT_EQ(t->blue[0][0x1F], 31u);
  vyx::FillLighting(Format(1), *t);
  EXPECT_EQ(t->green[1][10], 11u << 5);  // 5-bit green steps by one
}

}  // namespace

#if defined(__SSE2__)
// The drawing loops darken eight pixels at a time in lanes; every pixel at every level must come
// out as the tables give it, per lane and with the levels mixed across lanes.
TEST(DarkeningTablesTest, LaneDarkeningMatchesTheTablesForEveryPixelAndLevel) {
  for (int mode : {0, 1}) {
    auto lib = std::make_unique<vyx::Library>();
    lib->format.mode = static_cast<std::uint8_t>(mode);
    vyx::FillDarkening(mode, lib->darken);
    const vyx::Pixels16 pixels(*lib);
    for (unsigned level = 0; level < 64; ++level) {
      const __m128i keep = vyx::Pixels16::Keep(level);
      for (std::uint32_t p = 0; p < 0x10000; p += 8) {
        std::uint16_t in[8], out[8];
        for (int j = 0; j < 8; ++j) in[j] = static_cast<std::uint16_t>(p + j);
        vyx::Pixels16::Store8(out, pixels.Darken8(vyx::Pixels16::Load8(in), keep));
        for (int j = 0; j < 8; ++j) {
          ASSERT_EQ(out[j], pixels.Darken(level, in[j]))
              << "mode " << mode << " level " << level << " pixel " << in[j];
        }
      }
    }
    std::uint8_t levels[8] = {0, 31, 7, 40, 15, 16, 255, 3};
    std::uint16_t in[8] = {0xFFFF, 0x1234, 0xF800, 0x07E0, 0x001F, 0x8421, 0x7BEF, 0xABCD}, out[8];
    vyx::Pixels16::Store8(
        out, pixels.Darken8(vyx::Pixels16::Load8(in), vyx::Pixels16::KeepEach(levels)));
    for (int j = 0; j < 8; ++j) {
      EXPECT_EQ(out[j], pixels.Darken(levels[j], in[j])) << "mode " << mode << " lane " << j;
    }
  }
}
#endif
