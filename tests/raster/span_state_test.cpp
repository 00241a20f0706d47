// The shared span state: the clip cells, the record layouts the routines rely on, the batch.
#include "raster/span_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

#include "raster/driver_globals.h"
#include "raster/screen_vertex.h"
#include "raster/truncation.h"

namespace {

TEST(ClipRectangle, PublishesIntegerAndFloatCells) {
  const struct {
    std::int32_t top, bottom, right, left;
  } cases[] = {{0, 599, 799, 0}, {37, 486, 799, 5}, {-3, -1, -2, -4}};
  for (const auto& c : cases) {
    PublishClipRectangle(c.top, c.bottom, c.right, c.left);
    EXPECT_EQ(ClipTop, c.top);
    EXPECT_EQ(ClipBottomEnd, c.bottom + 1);
    EXPECT_EQ(ClipLeft, c.left);
    EXPECT_EQ(ClipLeftF, float(c.left));
    EXPECT_EQ(ClipRightEnd, c.right + 1);
    EXPECT_EQ(ClipRightEndF[0], float(c.right + 1));
    EXPECT_EQ(ClipRightEndF[1], float(c.right + 1));
    EXPECT_EQ(ClipLeftNegF, -float(c.left));
    EXPECT_EQ(ClipFloats.Largest, std::numeric_limits<float>::max());
    EXPECT_EQ(ClipFloats.BottomEnd, float(c.bottom + 1));
  }
}

TEST(ClipRectangle, TheLargestBoundsDoNotOverflow) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  PublishClipRectangle(0, kMax, kMax, 0);
  EXPECT_EQ(ClipBottomEnd, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(ClipRightEndF[0], 2147483648.0f);
}

TEST(SpanState, RecordLayouts) {
  // Routines load neighbouring cells as pairs.
  EXPECT_EQ(&ClipLeftNegF, &ClipRightEndF[1] + 1);
  EXPECT_EQ(offsetof(RasterEdge, X), 8u);
  EXPECT_EQ(offsetof(RasterEdge, DxDy), 16u);
  EXPECT_EQ(offsetof(RasterEdge, DvDy), 36u);
  EXPECT_EQ(sizeof(RasterEdge), 72u);
  EXPECT_EQ(sizeof(ScreenVertex), 36u);
  EXPECT_EQ(offsetof(ScreenVertex, u), 12u);
}

// Read before main: the device tests of this program select drivers before this one runs.
const RasterRoutine kPolygonRoutineAtStart = PolygonRoutine;

TEST(ScreenVertices, TheBatchHoldsSixtyFour) {
  EXPECT_EQ(sizeof ScreenVertexBatch / sizeof ScreenVertexBatch[0], 64u);
  EXPECT_EQ(ScreenVertexEnd, ScreenVertexBatch);
  EXPECT_EQ(kPolygonRoutineAtStart, nullptr);
}

}  // namespace

namespace {

// Each family's conversion of the same values: the generic one keeps the low 32 bits of a 64-bit
// conversion, the x87 one gives the integer indefinite, the 3DNow! one saturates.
TEST(SpanConversions, EachFamilyConvertsOutOfRangeValuesItsOwnWay) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    std::int32_t generic, x87, saturating;
  } cases[] = {
      {0.0f, 0, 0, 0},
      {-1.75f, -1, -1, -1},
      {123.9f, 123, 123, 123},
      {2147483648.0f, kMin, kMin, kMax},                       // 2^31: unsigned 0x80000000
      {4294967040.0f, std::int32_t(0xFFFFFF00u), kMin, kMax},  // just below 2^32
      {4294967296.0f, 0, kMin, kMax},                          // 2^32: low 32 bits are 0
      {-2147483648.0f, kMin, kMin, kMin},
      {std::numeric_limits<float>::quiet_NaN(), 0, kMin, 0},
      {kInf, 0, kMin, kMax},
      {-kInf, 0, kMin, kMin},
      {1e20f, 0, kMin, kMax},
      {-1e20f, 0, kMin, kMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TruncateGeneric(c.value), c.generic) << c.value;
    EXPECT_EQ(TruncateToInt32(c.value), c.x87) << c.value;
    EXPECT_EQ(TruncateSaturating(c.value), c.saturating) << c.value;
  }
}

TEST(SpanConversions, ZBufferValues) {
  EXPECT_EQ(ZBufferValue32(0.25f), 0x20000000u);
  EXPECT_EQ(ZBufferValue16(0.25f), 0x2000u);
  // A point nearer than z = 1 still gets its unsigned value.
  EXPECT_EQ(ZBufferValue32(1.5f), 0xC0000000u);
}

}  // namespace
