// Frame sizes, hot spots, stored positions and covered rectangles, with the partial writes the
// rectangle queries make when they stop early.
#include <gtest/gtest.h>

#include "vyx_test_support.h"

namespace {

using namespace vyxtest;
namespace flag = vyx::flag;

// Square builds a size x size frame whose rows each hold a single one-pixel copy run, so the sizes
// the queries report come from the declared width and row count, not from the runs.
CVyxFrame Square(int size, int hotX, int hotY) {
  return CVyxFrame::Of(
      size, std::vector<CVyxRow>(static_cast<std::size_t>(size), CVyxRow{CVyxRun::Copy({1})}), hotX,
      hotY);
}

// The fixture loads three bodies: a flat one with frames 10x10 at hot (0,0), an empty slot and 3x3
// at hot (-2,5); one with a stored 4x4 frame at hot (1,1) placed at (300,200); and a grouped one
// whose group 0 holds 10x10 at hot (-100,-50), an empty slot and 8x8 at hot (2,2).
class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMode(0);
    CVyxFrame stored = Square(4, 1, 1);
    stored.storedX = 300;
    stored.storedY = 200;
    m_Flat = Loaded({kinds::kIndex32, {}, {Square(10, 0, 0), std::nullopt, Square(3, -2, 5)}});
    m_Stored = Loaded({kinds::kIndex32 | flag::kStoredPosition, {}, {stored}});
    m_Grouped = Loaded({kinds::kIndex32 | flag::kGrouped,
                        {},
                        {},
                        {CVyxGroup{Square(10, -100, -50), std::nullopt, Square(8, 2, 2)}}});
  }

  // The rectangle cases read these clips as top 0, bottom 480, left 0 and right 640; no pixel
  // buffer is needed because nothing is drawn.
  VyxTarget m_Screen{nullptr, 640, 0, 480, 0, 640};
  std::vector<std::uint8_t> m_Flat, m_Stored, m_Grouped;
};

TEST_F(GeometryTest, SizesAndCounts) {
  EXPECT_EQ(Vyx_GetNb(m_Flat.data()), 3u);
  EXPECT_EQ(Vyx_GetNb(m_Grouped.data()), 1u);
  // Frame 1 is empty, and 3, 5 and -1 lie outside the three frames, so all of them report 0 x 0.
  const std::pair<int32_t, VyxSize> cases[] = {
      {0, {10, 10}}, {1, {0, 0}}, {2, {3, 3}}, {3, {0, 0}}, {5, {0, 0}}, {-1, {0, 0}},
  };
  for (const auto& [frame, expected] : cases) {
    // Starting from 7 x 7 shows that the size query writes zeros for missing frames instead of
    // leaving the output alone.
    VyxSize size{7, 7};
    Vyx_Gett(m_Flat.data(), frame, &size);
    EXPECT_EQ(size.width, expected.width) << frame;
    EXPECT_EQ(size.height, expected.height) << frame;
  }
  VyxSize size{7, 7};
  Vyx_Gett(m_Grouped.data(), 0, &size);
  EXPECT_EQ(size.width, 0) << "the flat queries see no frame in a grouped body";
}

TEST_F(GeometryTest, HotSpotsAndStoredPositions) {
  VyxPoint hot{9, 9};
  Vyx_Getoff(m_Flat.data(), 2, &hot);
  EXPECT_EQ(hot.x, -2);
  EXPECT_EQ(hot.y, 5);
  hot = {9, 9};
  // Unlike Vyx_Gett, which zeroes its output, the hot-spot query leaves an empty frame's point
  // untouched.
  Vyx_Getoff(m_Flat.data(), 1, &hot);  // empty: unchanged
  EXPECT_EQ(hot.x, 9);
  Vyx_Modoff(m_Flat.data(), 3, -2, 0);
  Vyx_Getoff(m_Flat.data(), 0, &hot);
  EXPECT_EQ(hot.x, 3);
  EXPECT_EQ(hot.y, -2);
  // Only the low 16 bits are stored: 0x12345 reads back as 0x2345 and 0x10007 as 7.
  Vyx_Modoff(m_Flat.data(), 0x12345, 0x10007, 0);  // low 16 bits
  Vyx_Getoff(m_Flat.data(), 0, &hot);
  EXPECT_EQ(hot.x, 0x2345);
  EXPECT_EQ(hot.y, 7);
  Vyx_Modoff(m_Flat.data(), 1, 1, 3);  // missing: nothing written

  VyxPoint at{9, 9};
  Vyx_Getcoord(m_Stored.data(), 0, &at);
  EXPECT_EQ(at.x, 300);
  EXPECT_EQ(at.y, 200);
  at = {9, 9};
  // A body without the stored-position flag answers (0, 0) and overwrites the 9s.
  Vyx_Getcoord(m_Flat.data(), 0, &at);
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 0);
  at = {9, 9};
  Vyx_Getcoord(m_Stored.data(), 1, &at);
  EXPECT_EQ(at.x, 0);
}

TEST_F(GeometryTest, CoveredRectangles) {
  struct Case {
    int32_t x, y;
    VyxRect expected;
  };
  const VyxRect kUnset{-9, -9, -9, -9};
  // The expected values follow a query that zeroes both sizes, clips horizontally and then
  // vertically, and stops at the first negative size. At x = -4 the 10-wide frame loses 4 columns
  // (width 6, left 0). At x = -12 the width would be -2, so left is never written. At x = 700 left
  // is written, then 640 - 700 goes negative. At y = -20 the height would be -10.
  const Case cases[] = {
      {-4, 2, {0, 2, 6, 10}},     {636, 2, {636, 2, 4, 10}},
      {-12, 2, {-9, -9, 0, 0}},    // stops before writing anything but the sizes
      {700, 2, {700, -9, 0, 0}},   // left written, then the width goes negative
      {630, 2, {630, 2, 10, 10}},  // reaches the right edge exactly: unchanged
      {640, 2, {640, 2, 0, 10}},   // a zero width does not stop this query
      {5, -20, {5, -9, 10, 0}},    // width written, the vertical part stops
      {5, 475, {5, 475, 10, 5}},  {-5, -5, {0, 0, 5, 5}},
  };
  for (const Case& c : cases) {
    // Each case starts from -9 in every field so that partial writes show.
    VyxRect rect = kUnset;
    Vyx_Getz(m_Flat.data(), &m_Screen, c.x, c.y, 0, &rect);
    EXPECT_EQ(rect.left, c.expected.left) << c.x << ", " << c.y;
    EXPECT_EQ(rect.top, c.expected.top) << c.x << ", " << c.y;
    EXPECT_EQ(rect.width, c.expected.width) << c.x << ", " << c.y;
    EXPECT_EQ(rect.height, c.expected.height) << c.x << ", " << c.y;
  }
  VyxRect rect = kUnset;
  Vyx_zonetexture(m_Flat.data(), &m_Screen, -4, 2, 0, &rect);
  EXPECT_EQ(rect.width, 6) << "the alias answers the same";
  rect = kUnset;
  Vyx_Getz(m_Flat.data(), &m_Screen, 0, 0, 1, &rect);
  EXPECT_EQ(rect.width, 0);
  EXPECT_EQ(rect.left, -9);
}

TEST_F(GeometryTest, PositionsAreSixteenBitValues) {
  VyxRect rect{};
  // The stored position replaces x and y; a body without one keeps x, whose low 16 bits are 0.
  Vyx_Getz(m_Stored.data(), &m_Screen, VYX_STORED_POSITION, 0, 0, &rect);
  EXPECT_EQ(rect.left, 299);
  EXPECT_EQ(rect.top, 199);
  Vyx_Getz(m_Flat.data(), &m_Screen, VYX_STORED_POSITION, 7, 0, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 7);
  // 65536 + 20 keeps only its low 16 bits, so left is 20.
  Vyx_Getz(m_Flat.data(), &m_Screen, 65536 + 20, 3, 0, &rect);
  EXPECT_EQ(rect.left, 20);
}

TEST_F(GeometryTest, GroupRectanglesAreAtTheOrigin) {
  // A clip of -1000 to 1000 on both axes lets the group frames be measured without clipping.
  VyxTarget big{nullptr, 640, -1000, 1000, -1000, 1000};
  VyxRect rect{};
  // Group frames are placed at the origin, so hot spot (-100, -50) puts the top-left corner at
  // (100, 50).
  Spw_Getz(m_Grouped.data(), &big, 0, 0, &rect);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 50);
  EXPECT_EQ(rect.width, 10);
  // Slot 2 is 8x8 with hot spot (2, 2), so it spans -2 to 6; clipping at 0 leaves a 6 x 6
  // rectangle at (0, 0).
  Spw_Getz(m_Grouped.data(), &m_Screen, 0, 2, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.width, 6);
  EXPECT_EQ(rect.height, 6);
  // A frame that ends exactly at the clip's left edge: 0 stops this query.
  VyxTarget right{nullptr, 640, 0, 480, 6, 640};
  rect = {-9, -9, -9, -9};
  Spw_Getz(m_Grouped.data(), &right, 0, 2, &rect);
  EXPECT_EQ(rect.width, 0);
  EXPECT_EQ(rect.left, -9);
  // Refusals leave the sizes 0.
  const std::pair<int32_t, int32_t> refused[] = {{0, 1}, {0, 6}, {1, 0}, {-1, 0}};
  for (const auto& [group, slot] : refused) {
    rect = {-9, -9, -9, -9};
    Spw_Getz(m_Grouped.data(), &big, group, slot, &rect);
    EXPECT_EQ(rect.width, 0) << group << "/" << slot;
    EXPECT_EQ(rect.height, 0);
    EXPECT_EQ(rect.left, -9);
  }
  rect = {-9, -9, -9, -9};
  Spw_zonetexture(m_Flat.data(), &big, 0, 0, &rect);
  EXPECT_EQ(rect.width, 0) << "a flat body has no groups";
}

}  // namespace
