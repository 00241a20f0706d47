// The portable polygon and triangle routines: fans, coverage rules, clipping and the edges handed
// to the triangle routine, observed through recording triangle and span routines.
#include "render3d/warp_polygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "raster/driver_globals.h"
#include "raster/screen_vertex.h"
#include "raster/span_state.h"
#include "render3d/warp_renderer.h"
#include "render3d/warp_spans.h"

namespace {

struct SpanCall {
  int row;
  int first;
  int end;
  RasterEdge edge;
};

struct TriangleCall {
  RasterEdge left, right;
  bool lowerPart;
  RasterEdge nextLeft, nextRight;
};

std::vector<SpanCall> g_Spans;
std::vector<TriangleCall> g_Triangles;

void RecordSpan() {
  g_Spans.push_back(
      {int((TargetLine - TargetBits) / TargetPitch), SpanFirstX, SpanEndX, *SpanEdge});
}

void RecordTriangle() {
  TriangleCall call{*LeftEdge, *RightEdge, NextLeftEdge != nullptr, {}, {}};
  if (call.lowerPart) {
    call.nextLeft = *NextLeftEdge;
    call.nextRight = *NextRightEdge;
  }
  g_Triangles.push_back(call);
  WarpTriangleC();
}

ScreenVertex V(float x, float y, float w = 1.0f, float u = 0.0f, float v = 0.0f) {
  return {x, y, w, u, v, 0, 0, 0, 0};
}

class WarpPolygonTest : public testing::Test {
 protected:
  void SetUp() override {
    g_Spans.clear();
    g_Triangles.clear();
    PublishClipRectangle(0, 63, 63, 0);
    TargetBits = m_Rows.data();
    TargetPitch = 64;
    ZBufferBits = nullptr;
    CurrentRenderState = 0x28;
    TextureUScale = 1.0f;
    TextureVScale = 1.0f;
    TriangleRoutine = RecordTriangle;
    SpanRoutine = RecordSpan;
  }

  void Draw(const std::vector<ScreenVertex>& vertices) {
    ScreenVertexEnd = ScreenVertexBatch;
    for (const ScreenVertex& v : vertices) *ScreenVertexEnd++ = v;
    WarpPolygonC();
  }

  // The pixels drawn, as (row, column).
  static std::set<std::pair<int, int>> Pixels() {
    std::set<std::pair<int, int>> out;
    for (const SpanCall& s : g_Spans) {
      for (int c = s.first; c < s.end; ++c) EXPECT_TRUE(out.insert({s.row, c}).second);
    }
    return out;
  }

  static std::set<int> Rows() {
    std::set<int> out;
    for (const SpanCall& s : g_Spans) out.insert(s.row);
    return out;
  }

  std::vector<std::uint8_t> m_Rows = std::vector<std::uint8_t>(64 * 64);
};

TEST_F(WarpPolygonTest, AFanOfNVerticesDrawsNMinusTwoTriangles) {
  const std::vector<ScreenVertex> polygon = {V(10, 2),  V(20, 4), V(24, 12), V(20, 20),
                                             V(10, 22), V(4, 16), V(3, 8)};
  for (std::size_t n = 3; n <= polygon.size(); ++n) {
    g_Triangles.clear();
    Draw(std::vector<ScreenVertex>(polygon.begin(), polygon.begin() + n));
    EXPECT_EQ(g_Triangles.size(), n - 2);
  }
}

TEST_F(WarpPolygonTest, LeftAndTopEdgesExcludedRightAndBottomIncluded) {
  // Every corner lies on a pixel centre.
  Draw({V(2.5f, 3.5f), V(6.5f, 3.5f), V(6.5f, 7.5f), V(2.5f, 7.5f)});
  std::set<std::pair<int, int>> expected;
  for (int r = 4; r <= 7; ++r) {
    for (int c = 3; c <= 6; ++c) expected.insert({r, c});
  }
  EXPECT_EQ(Pixels(), expected);
}

TEST_F(WarpPolygonTest, RowsFromTruncatedShiftedY) {
  Draw({V(0, 9.4f), V(20, 11.6f), V(0, 11.6f)});
  EXPECT_EQ(Rows(), (std::set<int>{9, 10, 11}));
}

TEST_F(WarpPolygonTest, TopClipPreStepsTheEdge) {
  PublishClipRectangle(5, 63, 63, 0);
  // The left edge runs straight down from (10, 0.5) with 1/z from 1 to 3 and u from 0 to 20.
  Draw({V(10, 0.5f, 1, 0), V(30, 20.5f, 3, 20), V(10, 20.5f, 3, 20)});
  ASSERT_FALSE(g_Spans.empty());
  EXPECT_EQ(g_Spans.front().row, 5);
  // Row 5 is sampled at y = 6 of the shifted coordinates, 5 rows below the top vertex.
  const RasterEdge& e = g_Spans.front().edge;
  EXPECT_FLOAT_EQ(e.X, 10.5f);
  EXPECT_FLOAT_EQ(e.Z, 1.5f);
  EXPECT_FLOAT_EQ(e.U, 15.0f);  // u/z from 0 to 60 over 20 rows
  EXPECT_EQ(*Rows().begin(), 5);
  EXPECT_EQ(*Rows().rbegin(), 20);
}

TEST_F(WarpPolygonTest, BottomClip) {
  PublishClipRectangle(0, 9, 63, 0);
  Draw({V(0, 0), V(20, 20), V(0, 20)});
  EXPECT_EQ(*Rows().rbegin(), 9);

  // A triangle whose first row is the last row draws it; one below draws nothing.
  g_Spans.clear();
  Draw({V(0, 9), V(20, 20), V(0, 20)});
  EXPECT_EQ(Rows(), (std::set<int>{9}));
  g_Spans.clear();
  Draw({V(0, 9.6f), V(20, 20), V(0, 20)});
  EXPECT_TRUE(g_Spans.empty());
}

TEST_F(WarpPolygonTest, FlatTopAndFlatBottomHaveOnePart) {
  Draw({V(2, 2), V(12, 2), V(7, 12)});
  ASSERT_EQ(g_Triangles.size(), 1u);
  EXPECT_FALSE(g_Triangles[0].lowerPart);
  EXPECT_LT(g_Triangles[0].left.X, g_Triangles[0].right.X);

  g_Triangles.clear();
  Draw({V(7, 2), V(12, 12), V(2, 12)});
  ASSERT_EQ(g_Triangles.size(), 1u);
  EXPECT_FALSE(g_Triangles[0].lowerPart);
}

TEST_F(WarpPolygonTest, TieRulesMakeTheOrderOfVerticesIrrelevant) {
  const std::vector<std::vector<ScreenVertex>> triangles = {
      {V(2, 2, 1, 0, 0), V(12, 2, 2, 10, 0), V(7, 12, 3, 5, 10)},    // flat top
      {V(7, 2, 1, 5, 0), V(12, 12, 2, 10, 10), V(2, 12, 3, 0, 10)},  // flat bottom
  };
  for (const auto& triangle : triangles) {
    std::vector<int> order = {0, 1, 2};
    std::set<std::pair<int, int>> firstPixels;
    float leftSlope = 0, rightSlope = 0, leftZ = 0;
    bool first = true;
    do {
      g_Spans.clear();
      g_Triangles.clear();
      Draw({triangle[order[0]], triangle[order[1]], triangle[order[2]]});
      ASSERT_EQ(g_Triangles.size(), 1u);
      const TriangleCall& t = g_Triangles[0];
      if (first) {
        firstPixels = Pixels();
        leftSlope = t.left.DxDy;
        rightSlope = t.right.DxDy;
        leftZ = t.left.Z;
        first = false;
      } else {
        EXPECT_EQ(Pixels(), firstPixels);
        EXPECT_FLOAT_EQ(t.left.DxDy, leftSlope);
        EXPECT_FLOAT_EQ(t.right.DxDy, rightSlope);
        EXPECT_FLOAT_EQ(t.left.Z, leftZ);
      }
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_F(WarpPolygonTest, VerticesAreShiftedAndScaledInPlace) {
  TextureUScale = 256.0f;
  TextureVScale = 512.0f;
  Draw({V(1, 2, 0.5f, 0.25f, 0.75f), V(9, 2, 0.25f, 1, 0), V(5, 9, 2, 0, 1)});
  EXPECT_FLOAT_EQ(ScreenVertexBatch[0].x, 1.5f);
  EXPECT_FLOAT_EQ(ScreenVertexBatch[0].y, 2.5f);
  EXPECT_FLOAT_EQ(ScreenVertexBatch[0].u, 0.25f * 256.0f * 0.5f);
  EXPECT_FLOAT_EQ(ScreenVertexBatch[0].v, 0.75f * 512.0f * 0.5f);
  EXPECT_FLOAT_EQ(ScreenVertexBatch[1].u, 64.0f);
  EXPECT_FLOAT_EQ(ScreenVertexBatch[2].v, 1024.0f);
  EXPECT_FLOAT_EQ(ScreenVertexBatch[2].w, 2.0f);
}

TEST_F(WarpPolygonTest, LowerShortEdgeOnTheRightCarriesNoAttributes) {
  // The middle vertex right of both others: the lower edge is on the right.
  Draw({V(2, 2, 1, 4, 4), V(22, 12, 2, 8, 8), V(2, 22, 3, 6, 6)});
  ASSERT_EQ(g_Triangles.size(), 1u);
  ASSERT_TRUE(g_Triangles[0].lowerPart);
  EXPECT_EQ(g_Triangles[0].nextRight.Z, 0.0f);
  EXPECT_EQ(g_Triangles[0].nextRight.DzDy, 0.0f);
  EXPECT_EQ(g_Triangles[0].nextRight.U, 0.0f);
  EXPECT_NE(g_Triangles[0].nextLeft.Z, 0.0f);

  // Mirrored, the lower edge is on the left and carries them.
  g_Triangles.clear();
  Draw({V(30, 2, 1, 4, 4), V(10, 12, 2, 8, 8), V(30, 22, 3, 6, 6)});
  ASSERT_TRUE(g_Triangles[0].lowerPart);
  EXPECT_FLOAT_EQ(g_Triangles[0].nextLeft.DzDy, 0.1f);
  EXPECT_NE(g_Triangles[0].nextLeft.Z, 0.0f);
}

TEST_F(WarpPolygonTest, DegenerateInputDrawsNothing) {
  // Zero area: the long and the upper edge are parallel.
  Draw({V(0, 0), V(10, 10), V(20, 20)});
  EXPECT_TRUE(g_Spans.empty());
  // All in one row band.
  Draw({V(0, 3.1f), V(10, 3.2f), V(20, 3.3f)});
  EXPECT_TRUE(g_Spans.empty());

  // Fewer than three vertices, an end before the batch or beyond its 64 vertices.
  const std::vector<ScreenVertex> triangle = {V(2, 2), V(12, 2), V(7, 12)};
  for (std::size_t i = 0; i < kScreenVertexBatchSize; ++i) {
    ScreenVertexBatch[i] = triangle[i % 3];
  }
  for (const std::ptrdiff_t end : {std::ptrdiff_t(2), std::ptrdiff_t(0), std::ptrdiff_t(65)}) {
    g_Triangles.clear();
    ScreenVertexEnd = ScreenVertexBatch + end;
    WarpPolygonC();
    EXPECT_TRUE(g_Triangles.empty()) << end;
  }
  // A full batch is drawn up to its last vertex.
  std::vector<ScreenVertex> circle;
  for (std::size_t i = 0; i < kScreenVertexBatchSize; ++i) {
    const double a = 6.283185307179586 * double(i) / kScreenVertexBatchSize;
    circle.push_back(V(float(32 + 30 * std::cos(a)), float(32 + 30 * std::sin(a))));
  }
  g_Triangles.clear();
  Draw(circle);
  EXPECT_EQ(g_Triangles.size(), kScreenVertexBatchSize - 2);
  EXPECT_FLOAT_EQ(ScreenVertexBatch[kScreenVertexBatchSize - 1].x, circle.back().x + 0.5f);
}

TEST_F(WarpPolygonTest, ColumnsClippedToTheViewport) {
  PublishClipRectangle(0, 63, 20, 5);
  Draw({V(-10, 2), V(40, 2), V(40, 6), V(-10, 6)});
  // Both triangles of the quad together cover each row once, from the left to the right bound.
  std::set<std::pair<int, int>> expected;
  for (int r = 2; r <= 5; ++r) {
    for (int c = 5; c <= 20; ++c) expected.insert({r, c});
  }
  EXPECT_EQ(Pixels(), expected);
}

}  // namespace

namespace {

// The wireframe record publishes neither a triangle nor a span routine; the warp's routines,
// reached after such a selection, draw nothing instead of calling through null.
TEST_F(WarpPolygonTest, NullRoutinesOfTheWireframeRecordAreSkipped) {
  TriangleRoutine = nullptr;
  Draw({V(2, 2), V(30, 2), V(30, 30)});
  TriangleRoutine = WarpTriangleC;
  SpanRoutine = nullptr;
  Draw({V(2, 2), V(30, 2), V(30, 30)});
  EXPECT_TRUE(g_Spans.empty());
}

// The edges live on the polygon routine's stack: none stays published after it, and a portable
// span reached without the portable triangle (under a family triangle) finds no edge and draws
// nothing rather than reading a dead one.
TEST_F(WarpPolygonTest, NoEdgeOutlivesThePolygon) {
  Draw({V(2, 2), V(30, 2), V(30, 30)});
  ASSERT_FALSE(g_Spans.empty());
  for (RasterEdge* edge : {LeftEdge, RightEdge, NextLeftEdge, NextRightEdge, SpanEdge}) {
    EXPECT_EQ(edge, nullptr);
  }

  std::vector<std::uint8_t> texels(16 * 16 * 4, 0x11);
  TextureBits = texels.data();
  TextureExtent = {16, 16, 16};
  std::vector<std::uint8_t> row(64 * 4, 0xAB);
  TargetLine = row.data();
  SpanFirstX = 0;
  SpanEndX = 16;
  WarpSpanC32();
  EXPECT_EQ(row, std::vector<std::uint8_t>(64 * 4, 0xAB));
  TargetLine = nullptr;
  TextureBits = nullptr;
}

}  // namespace
