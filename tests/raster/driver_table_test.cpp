// The driver table: its blocks, the flags its names and exceptions give, and what the selection
// relies on (one record per state and mask, record 0 alone without triangle and span).
#include "raster/generic/driver_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

namespace {

// The tuned-perspective flag; the tests below mask it out or count it under this name.
constexpr std::uint32_t kBit30 = RenderState::kTunedPerspective;

TEST(DriverTable, BlocksHaveTheirCountsAndMasks) {
  const struct {
    std::size_t first, last;
    std::uint32_t mask;
  } blocks[] = {{0, 4, 0x601},      {5, 5, 0x2001},    {6, 101, 0x601},    {102, 117, 0x1001},
                {118, 133, 0x801},  {134, 135, 0x610}, {136, 136, 0x2010}, {137, 240, 0x610},
                {241, 256, 0x1010}, {257, 272, 0x810}, {273, 273, 0x2020}, {274, 275, 0x628},
                {276, 276, 0x2008}, {277, 380, 0x628}, {381, 396, 0x1028}, {397, 412, 0x828},
                {413, 517, 0x604}};
  // Each block must start where the previous one ended; e.g. block 0..4 sets next to 5, which the
  // block {5, 5} must match, so the blocks leave no gap and never overlap.
  std::size_t next = 0;
  for (const auto& block : blocks) {
    EXPECT_EQ(block.first, next);
    for (std::size_t i = block.first; i <= block.last; ++i)
      EXPECT_EQ(RasterDriverTable[i].mask, block.mask) << "record " << i;
    next = block.last + 1;
  }
  // The last block must end exactly at the table's final record.
  EXPECT_EQ(next, kRasterDriverCount);
}

TEST(DriverTable, StateAndMaskFindOneRecord) {
  std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
  // insert().second is false on a repeat, so no two records may share mask and flags once kBit30
  // is cleared. Records 134, 274 and 413 share a name and flags 0x806 but differ in mask, so they
  // pass.
  for (const RasterDriver& driver : RasterDriverTable)
    EXPECT_TRUE(seen.insert({driver.flags & ~kBit30, driver.mask}).second) << driver.name;
}

TEST(DriverTable, Bit30MarksTheTunedPerspectiveRecords) {
  std::size_t count = 0;
  for (const RasterDriver& driver : RasterDriverTable) {
    // Only these three masks carry tuned records; a FastPerspective name under any other mask must
    // leave kBit30 clear.
    const bool tuned = driver.mask == 0x610 || driver.mask == 0x628 || driver.mask == 0x604;
    const bool expected = tuned && std::strstr(driver.name, "FastPerspective") != nullptr;
    EXPECT_EQ((driver.flags & kBit30) != 0, expected) << driver.name;
    count += expected;
  }
  // 52 tuned records under each of the three masks.
  EXPECT_EQ(count, 3u * 52u);
}

TEST(DriverTable, RecordZeroAloneIsTheWireframe) {
  for (std::size_t i = 0; i < kRasterDriverCount; ++i) {
    const RasterDriver& driver = RasterDriverTable[i];
    const bool first = i == 0;
    // Only record 0 has the wireframe flag and a null triangle and span, while every record has a
    // polygon routine.
    EXPECT_EQ((driver.flags & RenderState::kWireframe) != 0, first) << i;
    EXPECT_EQ(driver.triangle == nullptr, first) << i;
    EXPECT_EQ(driver.span == nullptr, first) << i;
    EXPECT_NE(driver.polygon, nullptr) << i;
  }
  EXPECT_EQ(RasterDriverTable[0].flags, 0x40000u);
}

TEST(DriverTable, ClassesTargetsAndNames) {
  for (const RasterDriver& driver : RasterDriverTable) {
    EXPECT_NE(driver.mask & DriverMask::kClassByte, DriverMask::kClassFpu) << driver.name;
    const bool shadowTarget = (driver.mask & DriverMask::kTargetByte) == DriverMask::kTargetShadow;
    // The 10 is the length of "ShadowFlat", so the shadow target goes with exactly those names
    // that begin with it.
    EXPECT_EQ(shadowTarget, std::strncmp(driver.name, "ShadowFlat", 10) == 0) << driver.name;
    if ((driver.mask & DriverMask::kClassByte) != DriverMask::kClassGeneric) {
      // Names of records outside the generic class must be at most 59 characters long.
      EXPECT_LE(std::strlen(driver.name), 59u) << driver.name;
    }
  }
}

TEST(DriverTable, SpotRecords) {
  const struct {
    std::size_t record;
    const char* name;
    std::uint32_t flags;
  } spots[] = {
      {0, "wireframe", 0x40000},
      {1, "Zi32b15C", 0x806},
      {2, "Zi32b32C", 0x106},
      {3, "Zi32FlatC", 0x107},
      {4, "FlatC", 0x1},
      {5, "ShadowFlatC", 0x10117},
      {6, "Texture8Linear1516C", 0x8008},
      {18, "Texture8FastPerspective1516C", 0x20800A},
      {52, "Zi32Texture8FastPerspectiveVarTransparency1516C", 0x1030810E},
      {53, "Zi32Texture8FastPerspectiveVarTransparencyOpacity1516C", 0x1070810E},
      {61, "Texture1516LinearAddVarTransparencyGouraudmono1516C", 0x12000008},
      {62, "Texture1516LinearSrcSubDestVarTransparencyGouraudmono1516C", 0x14000008},
      {63, "Texture1516LinearDestSubSrcVarTransparencyGouraudmono1516C", 0x18000008},
      {64, "Texture1516LinearVarTransparencyGouraudmono1516C", 0x10100008},
      {73, "Texture1516FastPerspectiveAddVarTransparencyGouraudmono1516C", 0x1220000A},
      {74, "Texture1516FastPerspectiveSrcSubDestVarTransparencyGouraudmono1516C", 0x1420000A},
      {75, "Texture1516FastPerspectiveDestSubSrcVarTransparencyGouraudmono1516C", 0x1820000A},
      {85, "Zi32Texture1516LinearAddVarTransparencyGouraudmono1516C", 0x1200010E},
      {86, "Zi32Texture1516LinearSrcSubDestVarTransparencyGouraudmono1516C", 0x1400010E},
      {87, "Zi32Texture1516LinearDestSubSrcVarTransparencyGouraudmono1516C", 0x1800010E},
      {97, "Zi32Texture1516FastPerspectiveAddVarTransparencyGouraudmono1516C", 0x1220010E},
      {98, "Zi32Texture1516FastPerspectiveSrcSubDestVarTransparencyGouraudmono1516C", 0x1420010E},
      {99, "Zi32Texture1516FastPerspectiveDestSubSrcVarTransparencyGouraudmono1516C", 0x1820010E},
      {102, "Texture32Linear32C", 0x4008},
      {117, "Zi32Texture32FastPerspectiveOpacityGouraudmono32C", 0x70410E},
      {134, "Zi32b15AsmMMX3", 0x806},
      {136, "ShadowFlatK63D", 0x10117},
      {137, "Zi32Texture8LinearGouraudmono1516K63D", 0x10810E},
      {146, "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156K6", 0x5070810E},
      {160, "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516II", 0x5420810E},
      {178, "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5K63D", 0x5070800A},
      {273, "ShadowFlatP!!!", 0x10117},
      {274, "Zi32b15AsmMMX3", 0x806},
      {276, "ShadowFlatPII", 0x10117},
      {277, "Zi32Texture8LinearGouraudmono1516II", 0x10810E},
      {381, "Texture32Linear32AsmPII", 0x4008},
      {413, "Zi32b15AsmMMX3", 0x806},
      {517, "Texture16FastPerspectiveDestSubSrcTransparency1516MX", 0x4820000A},
  };
  // Checks the exact name and the full flags, kBit30 included, of selected records against the
  // table.
  for (const auto& spot : spots) {
    const RasterDriver& driver = RasterDriverTable[spot.record];
    EXPECT_STREQ(driver.name, spot.name) << spot.record;
    EXPECT_EQ(driver.flags, spot.flags) << spot.name;
  }
}

}  // namespace
