// The span region: block widths, marking, the line range, clearing, and rectangles that hang over
// the image or were never meant to be there.
#include "raster/generic/span_region.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CPixelRect Rect(std::int32_t top, std::int32_t bottom, std::int32_t right, std::int32_t left) {
  return CPixelRect(left, top, right, bottom);
}

TEST(SpanRegion, BlockWidthFromTheImageWidth) {
  const struct {
    std::uint32_t width, block;
  } cases[] = {{1024, 16}, {800, 16}, {640, 16}, {2048, 32}, {50, 1}, {0, 1}, {64, 1}, {65, 1}};
  for (const auto& c : cases) {
    CSpanRegion region;
    region.Resize(c.width, 4);
    EXPECT_EQ(region.BlockWidth(), c.block) << c.width;
  }
}

TEST(SpanRegion, StartsEmptyAndUnsized) {
  CSpanRegion region;
  EXPECT_TRUE(region.Lines().empty());
  EXPECT_EQ(region.Top(), 0x7FFFFFFF);
  EXPECT_EQ(region.Bottom(), std::int32_t(0x80000000));
  EXPECT_FALSE(region.IsDirty());
}

struct Marked {
  std::int32_t top, bottom;
  std::uint64_t mask;  // on every line top..bottom, 0 elsewhere
};

void ExpectMarked(const CSpanRegion& region, const Marked& m) {
  for (std::size_t line = 0; line < region.Lines().size(); ++line) {
    const bool inside = std::int32_t(line) >= m.top && std::int32_t(line) <= m.bottom;
    EXPECT_EQ(region.Lines()[line], inside ? m.mask : 0) << "line " << line;
  }
}

TEST(SpanRegion, MarksTheBlocksARectangleTouches) {
  const struct {
    CPixelRect rect;
    Marked marked;
    bool dirty;
  } cases[] = {
      {Rect(10, 12, 47, 16), {10, 12, (1ull << 62) | (1ull << 61)}, true},
      {Rect(0, 0, 1023, 0), {0, 0, ~0ull}, true},
      {Rect(5, 5, 15, 15), {5, 5, 1ull << 63}, true},
      // Hanging over the image: clipped to its lines and columns.
      {Rect(-4, 2, 20, -100), {0, 2, (1ull << 63) | (1ull << 62)}, true},
      {Rect(1020, 5000, 5000, 1008), {1020, 1023, 1ull}, true},
      {Rect(-7, -1, 100, 0), {0x7FFFFFFF, std::int32_t(0x80000000), 0}, false},
      {Rect(1024, 1030, 100, 0), {0x7FFFFFFF, std::int32_t(0x80000000), 0}, false},
      // Lines in the image, columns outside it: no block, but its lines widen the range.
      {Rect(3, 4, 2000, 1024), {3, 4, 0}, true},
      {Rect(3, 4, -1, -30), {3, 4, 0}, true},
      // Left beyond right, top beyond bottom.
      {Rect(3, 4, 10, 40), {0x7FFFFFFF, std::int32_t(0x80000000), 0}, false},
      {Rect(9, 4, 40, 10), {0x7FFFFFFF, std::int32_t(0x80000000), 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.m_Top << " " << c.rect.m_Bottom << " "
                                    << c.rect.m_Right << " " << c.rect.m_Left);
    CSpanRegion region;
    region.Resize(1024, 1024);
    region.AddRect(c.rect);
    EXPECT_EQ(region.IsDirty(), c.dirty);
    EXPECT_EQ(region.Top(), c.marked.top);
    EXPECT_EQ(region.Bottom(), c.marked.bottom);
    ExpectMarked(region, c.marked);
  }
}

TEST(SpanRegion, BlocksPastTheLastAreDropped) {
  CSpanRegion region;
  region.Resize(4096, 8);  // blocks of 64 pixels, all 64 blocks inside
  region.AddRect(Rect(1, 1, 4095, 4032));
  EXPECT_EQ(region.Lines()[1], 1ull);
  // An image narrower than 64 blocks of its width has columns past block 63.
  CSpanRegion narrow;
  narrow.Resize(127, 2);  // blocks of 1 pixel, columns 64..126 have no bit
  narrow.AddRect(Rect(0, 0, 126, 60));
  EXPECT_EQ(narrow.Lines()[0], 0xFull);
  narrow.AddRect(Rect(1, 1, 126, 64));
  EXPECT_EQ(narrow.Lines()[1], 0ull);
  EXPECT_FALSE(narrow.Lines()[1]);
}

// An image narrower than 64 blocks: columns past its width are no block of it, so a reader of the
// runs never copies outside the image; the lines still widen the range.
TEST(SpanRegion, ColumnsPastANarrowImageAreNotMarked) {
  const struct {
    CPixelRect rect;
    Marked marked;
  } cases[] = {
      {Rect(7, 9, 950, 900), {7, 9, 0}},
      {Rect(7, 9, 900, 790), {7, 9, 1ull << (63 - 49)}},
  };
  for (const auto& c : cases) {
    CSpanRegion region;
    region.Resize(800, 600);  // blocks of 16; columns 800 to 1023 would be blocks 50 to 63
    region.AddRect(c.rect);
    EXPECT_TRUE(region.IsDirty()) << c.rect.m_Left;
    EXPECT_EQ(region.Top(), c.marked.top);
    EXPECT_EQ(region.Bottom(), c.marked.bottom);
    ExpectMarked(region, c.marked);
    region.Clear();
    EXPECT_FALSE(region.IsDirty());
    ExpectMarked(region, {0, -1, 0});
  }
}

TEST(SpanRegion, AnUnsizedRegionMarksNothing) {
  CSpanRegion region;
  region.AddRect(Rect(0, 0, 10, 0));
  EXPECT_FALSE(region.IsDirty());
  region.Clear();
  EXPECT_TRUE(region.Lines().empty());
}

TEST(SpanRegion, ClearZeroesExactlyTheMarkedRange) {
  CSpanRegion region;
  region.Resize(1024, 1024);
  region.AddRect(Rect(100, 110, 40, 0));
  region.AddRect(Rect(300, 305, 1023, 1000));
  EXPECT_EQ(region.Top(), 100);
  EXPECT_EQ(region.Bottom(), 305);
  region.Clear();
  EXPECT_FALSE(region.IsDirty());
  EXPECT_EQ(region.Top(), 0x7FFFFFFF);
  EXPECT_EQ(region.Bottom(), std::int32_t(0x80000000));
  ExpectMarked(region, {0, -1, 0});
}

TEST(SpanRegion, ClearWithoutMarksChangesNothing) {
  CSpanRegion region;
  region.Resize(1024, 16);
  region.Clear();
  EXPECT_FALSE(region.IsDirty());
  EXPECT_EQ(region.Lines(), std::vector<std::uint64_t>(16, 0));
}

TEST(SpanRegion, ResizeEmptiesAndDropsLines) {
  CSpanRegion region;
  region.Resize(1024, 1024);
  region.AddRect(Rect(0, 1023, 1023, 0));
  region.Resize(1024, 10);
  EXPECT_EQ(region.Lines(), std::vector<std::uint64_t>(10, 0));
  EXPECT_FALSE(region.IsDirty());
  region.AddRect(Rect(5, 50, 16, 16));
  EXPECT_EQ(region.Bottom(), 9);
  ExpectMarked(region, {5, 9, 1ull << 62});
}

}  // namespace
