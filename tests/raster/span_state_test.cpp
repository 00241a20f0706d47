// The shared span state: the clip cells, the record layouts the routines rely on, the batch.
#include "raster/span_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

#include "raster/driver_globals.h"
#include "raster/screen_vertex.h"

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

TEST(ScreenVertices, TheBatchHoldsSixtyFour) {
  EXPECT_EQ(sizeof ScreenVertexBatch / sizeof ScreenVertexBatch[0], 64u);
  EXPECT_EQ(ScreenVertexEnd, ScreenVertexBatch);
  EXPECT_EQ(PolygonRoutine, nullptr);
}

}  // namespace
