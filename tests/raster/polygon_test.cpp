/*
 * Drives the generic polygon routines through the shared vertex batch and checks what they
 * produce. Each test fills ScreenVertexBatch up to ScreenVertexEnd inside a RasterScope and calls
 * DrawPolygonC or DrawPolygonWireframe. It then reads either the spans the recording span routine
 * saw or the pixels of a real target. Coverage turns recorded spans into a per-pixel count on the
 * 800 x 600 grid, and Inside gives the geometric answer with a margin, so pixels whose centres lie
 * within 0.01 of an edge are left unjudged. Besides coverage, the tests pin how vertices are
 * prepared in place, what short or misplaced batches do, and which routines the generic driver
 * records carry.
 */
#include "raster/generic/polygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/pixel_buffer.h"
#include "framework/pixel_format.h"
#include "raster/generic/driver_table.h"
#include "raster_test_tools.h"

namespace {

namespace rs = RenderState;

// These match the clip rectangle RasterScope publishes, and Coverage indexes its counts by line *
// kWidth + x.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The fields follow FillBatch's order: x, y, 1/z, u, v and four colours. Only the position matters
// to the flat tests.
ScreenVertex At(float x, float y) { return ScreenVertex{x, y, 0.5f, 0, 0, 0, 0, 0, 0}; }

// How often each pixel was drawn.
std::vector<int> Coverage(const std::vector<RecordedSpan>& spans) {
  std::vector<int> counts(kWidth * kHeight, 0);
  for (const RecordedSpan& s : spans)
    for (int x = s.first; x < s.end; ++x) ++counts[s.line * kWidth + x];
  return counts;
}

// A convex polygon of n vertices on an ellipse, in clockwise or anticlockwise order.
std::vector<ScreenVertex> RandomConvex(std::mt19937& random, int n) {
  // With a centre of 150 to 650 and a radius up to 140, x stays within 10 to 790. The y centre is
  // scaled by 0.75, giving 112.5 to 487.5, so y can still pass the top or bottom of the screen.
  std::uniform_real_distribution<float> centre(150, 650);
  std::uniform_real_distribution<float> radius(20, 140);
  std::uniform_real_distribution<float> angle(0, 6.2831853f);
  const float cx = centre(random), cy = centre(random) * 0.75f;
  const float rx = radius(random), ry = radius(random);
  std::vector<float> angles(n);
  for (float& a : angles) a = angle(random);
  // Vertices at sorted angles of one ellipse form a convex polygon, and the random reverse gives
  // both windings.
  std::sort(angles.begin(), angles.end());
  if (random() & 1) std::reverse(angles.begin(), angles.end());
  std::vector<ScreenVertex> vertices;
  for (float a : angles) vertices.push_back(At(cx + rx * std::cos(a), cy + ry * std::sin(a)));
  return vertices;
}

// Whether the point lies inside the convex polygon, further than margin from every side.
bool Inside(const std::vector<ScreenVertex>& p, float x, float y, float margin) {
  // The polygon's orientation, from its signed area.
  double area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const ScreenVertex& a = p[i];
    const ScreenVertex& b = p[(i + 1) % p.size()];
    // This is the shoelace sum, twice the signed area, whose sign tells the winding.
    area += double(a.x) * b.y - double(b.x) * a.y;
  }
  const double sign = area < 0 ? -1 : 1;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const ScreenVertex& a = p[i];
    const ScreenVertex& b = p[(i + 1) % p.size()];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double length = std::sqrt(ex * ex + ey * ey);
    if (length < 1e-6) continue;
    // This is the signed distance of the point from the side's line. Multiplying by sign below
    // makes it positive on the interior for either winding.
    const double d = (ex * (y - a.y) - ey * (x - a.x)) / length;
    // A negative margin turns this into the near test, which lets points up to 0.01 outside still
    // pass.
    if (d * sign < margin) return false;
  }
  return true;
}

// The fan splits the quad along a diagonal. A count of exactly one everywhere means the shared
// diagonal gives each pixel to a single triangle and no pixel is missed.
TEST(PolygonC, FullScreenQuadDrawsEveryPixelOnce) {
  RasterScope scope(rs::kFlat, DrawTriangleC);
  CountingSpans spans;
  FillBatch({At(0, 0), At(800, 0), At(800, 600), At(0, 600)});
  DrawPolygonC();
  const std::vector<int> counts = Coverage(spans.spans);
  EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](int c) { return c == 1; }));
}

// Records whether each triangle came with a lower part, then draws it.
std::vector<bool> g_LowerParts;
void RecordingTriangle() {
  // NextLeftEdge is read as the polygon routine leaves it when it calls the triangle routine, and
  // a non-null value is taken as a lower part to follow.
  g_LowerParts.push_back(NextLeftEdge != nullptr);
  DrawTriangleC();
}

// A triangle with two vertices on one horizontal line, in either vertex order, must come as a
// single call with no lower part.
TEST(PolygonC, FlatTopAndFlatBottomTrianglesHaveOnePart) {
  struct Case {
    const char* name;
    ScreenVertex a, b, c;
  };
  const Case cases[] = {
      {"flat top", At(10, 10), At(30, 10), At(20, 30)},
      {"flat top, other order", At(20, 30), At(30, 10), At(10, 10)},
      {"flat bottom", At(20, 10), At(30, 30), At(10, 30)},
      {"flat bottom, other order", At(10, 30), At(30, 30), At(20, 10)},
  };
  for (const Case& c : cases) {
    RasterScope scope(rs::kFlat, RecordingTriangle);
    CountingSpans spans;
    g_LowerParts.clear();
    FillBatch({c.a, c.b, c.c});
    // A copy of the positions is kept for Inside, since DrawPolygonC prepares the batch in place.
    const std::vector<ScreenVertex> polygon = {c.a, c.b, c.c};
    DrawPolygonC();
    EXPECT_EQ(g_LowerParts, std::vector<bool>{false}) << c.name;
    const std::vector<int> counts = Coverage(spans.spans);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inside = Inside(polygon, x + 0.5f, y + 0.5f, 0.01f);
        const bool near = Inside(polygon, x + 0.5f, y + 0.5f, -0.01f);
        // Pixels whose centre lies within 0.01 of an edge are skipped, so either count is accepted
        // there.
        if (inside || !near) {
          EXPECT_EQ(counts[y * kWidth + x], inside ? 1 : 0) << c.name;
        }
      }
  }
}

TEST(PolygonC, PreparedValues) {
  struct Case {
    const char* name;
    std::uint32_t state;
    ScreenVertex in;
    ScreenVertex out;
  };
  // In the linear case x and y gain 0.5, 1/z of 0.25 becomes 0.25 * 2^31 = 536870912, u becomes 8
  // * 2 and v becomes 4 * 3. With perspective, 1/z stays 0.25 and u and v are also multiplied by
  // it: 16 * 0.25 = 4 and 12 * 0.25 = 3.
  const Case cases[] = {
      {"linear: 1/z in the z-buffer's fixed point",
       rs::kTexture | rs::kInterpolateZ,
       {1, 2, 0.25f, 8, 4, 0, 0, 0, 0},
       {1.5f, 2.5f, 536870912.0f, 16, 12, 0, 0, 0, 0}},
      {"perspective: u/z and v/z",
       rs::kTexture | rs::kInterpolateZ | rs::kPerspective,
       {1, 2, 0.25f, 8, 4, 0, 0, 0, 0},
       {1.5f, 2.5f, 0.25f, 4, 3, 0, 0, 0, 0}},
      {"mono shade clamped and scaled",
       rs::kGouraudMono,
       {0, 0, 1, 0, 0, 0.5f, 2, 1.7f, -1},
       {0.5f, 0.5f, 2147483648.0f, 0, 0, 16383.5f, 65534, 32767, -32767}},
      {"mono shade of one half",
       rs::kGouraudMono,
       {0, 0, 1, 0, 0, 0, 0, 0.5f, 0},
       {0.5f, 0.5f, 2147483648.0f, 0, 0, 0, 0, 16383.5f, 0}},
      {"colour interpolation clamps every colour",
       rs::kColorInterpolation,
       {0, 0, 1, 0, 0, 1.5f, 0.25f, 3, -2},
       {0.5f, 0.5f, 2147483648.0f, 0, 0, 1, 0.25f, 1, -2}},
  };
  // In the mono case the colours are scaled by 32767, so 0.5 becomes 16383.5, 2 becomes 65534 and
  // -1 becomes -32767, and only c2 is clamped (1.7 becomes 32767). Colour interpolation clamps c0
  // and c2 at 1 and keeps 0.25 and -2. Both cases store a 1/z of 1 as 2^31.
  for (const Case& c : cases) {
    // The triangle routine is null and the three vertices are identical, so only the prepared
    // batch is read.
    RasterScope scope(c.state, nullptr);
    // Scales other than 1 make the texture scaling visible in u and v.
    TextureUScale = 2;
    TextureVScale = 3;
    FillBatch({c.in, c.in, c.in});
    DrawPolygonC();
    for (int i = 0; i < 3; ++i) {
      const ScreenVertex& v = ScreenVertexBatch[i];
      const ScreenVertex& e = c.out;
      EXPECT_EQ(v.x, e.x) << c.name;
      EXPECT_EQ(v.y, e.y) << c.name;
      EXPECT_EQ(v.w, e.w) << c.name;
      EXPECT_EQ(v.u, e.u) << c.name;
      EXPECT_EQ(v.v, e.v) << c.name;
      EXPECT_EQ(v.c0, e.c0) << c.name;
      EXPECT_EQ(v.c1, e.c1) << c.name;
      EXPECT_EQ(v.c2, e.c2) << c.name;
      EXPECT_EQ(v.c3, e.c3) << c.name;
    }
  }
}

TEST(PolygonC, RandomConvexFansDrawEachInsidePixelOnce) {
  // A fixed seed keeps the 60 polygons, of 3 to 14 vertices, the same on every run.
  std::mt19937 random(44);
  for (int round = 0; round < 60; ++round) {
    const std::vector<ScreenVertex> polygon = RandomConvex(random, 3 + round % 12);
    RasterScope scope(rs::kFlat, DrawTriangleC);
    CountingSpans spans;
    ScreenVertexEnd = ScreenVertexBatch;
    for (const ScreenVertex& v : polygon) *ScreenVertexEnd++ = v;
    DrawPolygonC();
    const std::vector<int> counts = Coverage(spans.spans);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int count = counts[y * kWidth + x];
        // No pixel may be drawn twice, not even on the fan's shared diagonals, where the inside
        // test is skipped.
        ASSERT_LE(count, 1) << "round " << round << " pixel " << x << ", " << y;
        const bool inside = Inside(polygon, x + 0.5f, y + 0.5f, 0.01f);
        const bool near = Inside(polygon, x + 0.5f, y + 0.5f, -0.01f);
        if (inside || !near) {
          ASSERT_EQ(count, inside ? 1 : 0) << "round " << round << " pixel " << x << ", " << y;
        }
      }
  }
}

TEST(PolygonC, FewerThanThreeVerticesDrawNothing) {
  for (int n = 0; n < 3; ++n) {
    RasterScope scope(rs::kFlat, DrawTriangleC);
    CountingSpans spans;
    // Every slot of the batch is filled, so a prepared vertex shows as 7.5 and an untouched one as
    // 7.
    for (ScreenVertex& v : ScreenVertexBatch) v = At(7, 7);
    ScreenVertexEnd = ScreenVertexBatch + n;
    DrawPolygonC();
    EXPECT_TRUE(spans.spans.empty()) << n;
    // Vertices 0 and 1 are prepared whatever the count, the others untouched.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ScreenVertexBatch[i].x, i < 2 ? 7.5f : 7.0f) << n;
  }
}

TEST(PolygonC, AnEndOutsideTheBatchDrawsNothing) {
  RasterScope scope(rs::kFlat, DrawTriangleC);
  CountingSpans spans;
  FillBatch({At(0, 0), At(800, 0), At(800, 600)});
  ScreenVertex elsewhere[3] = {};
  // An end pointer into another array draws nothing and prepares nothing: the first vertex keeps
  // its x of 0 instead of 0.5.
  ScreenVertexEnd = elsewhere + 3;
  DrawPolygonC();
  EXPECT_TRUE(spans.spans.empty());
  EXPECT_EQ(ScreenVertexBatch[0].x, 0.0f);
}

// A wireframe of five vertices: every white pixel lies on one of the fan's seven distinct
// lines, each line is drawn from end to end, the batch is left as it was.
TEST(PolygonWireframe, FiveVerticesGiveNineLines) {
  // The fan of five vertices draws triangles 0-1-2, 0-2-3 and 0-3-4, which have nine sides in all.
  // Sides 0-2 and 0-3 come twice, leaving the seven distinct lines listed in ends.
  RasterScope scope(rs::kWireframe, nullptr);
  CMemoryPixelBuffer target(64, 48, CPixelFormat(kPixelFormatX8R8G8B8));
  CPixelBuffer* const saved = RenderTargetBuffer;
  RenderTargetBuffer = &target;
  // The bounds are top 2, bottom 40, right 60 and left 3, in the order of RasterScope's 0, 599,
  // 799, 0. The loop below requires every white pixel to lie within them.
  PublishClipRectangle(2, 40, 60, 3);
  const ScreenVertex polygon[] = {At(10.7f, 5.2f), At(30.2f, 8.9f), At(40, 30), At(20, 38),
                                  At(8, 20)};
  FillBatch({polygon[0], polygon[1], polygon[2], polygon[3], polygon[4]});
  DrawPolygonWireframe();
  RenderTargetBuffer = saved;
  // The wireframe leaves the batch unprepared, so x is still 10.7 and not 11.2.
  EXPECT_EQ(ScreenVertexBatch[0].x, 10.7f);
  const std::uint32_t packedWhite = CPixelFormat::PackColor(target.m_Format, 0xFFFFFFFFu);
  const auto white = [&](int x, int y) {
    return *reinterpret_cast<const std::uint32_t*>(target.PixelAddress(x, y)) == packedWhite;
  };
  const int ends[7][2] = {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 0}, {3, 4}, {4, 0}};
  for (const auto& line : ends) {
    const ScreenVertex& a = polygon[line[0]];
    const ScreenVertex& b = polygon[line[1]];
    EXPECT_TRUE(white(int(a.x), int(a.y)));
    EXPECT_TRUE(white(int(b.x), int(b.y)));
    // The midpoint of the truncated ends may fall beside the drawn line, so any white pixel in its
    // 3 x 3 neighbourhood counts.
    const float mx = (int(a.x) + int(b.x)) / 2.0f, my = (int(a.y) + int(b.y)) / 2.0f;
    bool near = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) near |= white(int(mx) + dx, int(my) + dy);
    EXPECT_TRUE(near) << line[0] << "-" << line[1];
  }
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      if (!white(x, y)) continue;
      EXPECT_TRUE(y >= 2 && y <= 40 && x >= 3 && x <= 60) << x << ", " << y;
      bool onALine = false;
      for (const auto& line : ends) {
        const ScreenVertex& a = polygon[line[0]];
        const ScreenVertex& b = polygon[line[1]];
        const double ax = int(a.x), ay = int(a.y), bx = int(b.x), by = int(b.y);
        const double length = std::hypot(bx - ax, by - ay);
        // d is the distance from the segment's line and t the position along it, 0 at a and 1 at
        // b, with a small allowance past either end.
        const double d = std::abs((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / length;
        const double t = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / (length * length);
        onALine |= d <= 1.0 && t >= -0.01 && t <= 1.01;
      }
      EXPECT_TRUE(onALine) << x << ", " << y;
    }
}

TEST(PolygonWireframe, FewerThanThreeVerticesDrawNothing) {
  RasterScope scope(rs::kWireframe, nullptr);
  CMemoryPixelBuffer target(16, 16, CPixelFormat(kPixelFormatX8R8G8B8));
  CPixelBuffer* const saved = RenderTargetBuffer;
  RenderTargetBuffer = &target;
  // With only two vertices, nothing in the target may change.
  FillBatch({At(1, 1), At(10, 10)});
  DrawPolygonWireframe();
  RenderTargetBuffer = saved;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(target.PixelAddress(x, y)), 0u);
}

TEST(PolygonC, TheGenericRecordsCarryTheRoutines) {
  // Record 0 is the wireframe, and records 1 to 133 all carry the generic polygon and triangle
  // routines.
  EXPECT_EQ(RasterDriverTable[0].polygon, &DrawPolygonWireframe);
  for (std::size_t i = 1; i <= 133; ++i) {
    EXPECT_EQ(RasterDriverTable[i].polygon, &DrawPolygonC) << i;
    EXPECT_EQ(RasterDriverTable[i].triangle, &DrawTriangleC) << i;
  }
}

}  // namespace

namespace {

TEST(ScreenVertexBatch, TheSixtyFifthVertexIsRefused) {
  ScreenVertexEnd = ScreenVertexBatch;
  // Exactly kScreenVertexBatchSize appends succeed. The next one is refused and leaves the end
  // pointer and the last vertex as they were.
  for (std::size_t i = 0; i < kScreenVertexBatchSize; ++i)
    EXPECT_TRUE(AppendScreenVertex(ScreenVertex{float(i), 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(AppendScreenVertex(ScreenVertex{}));
  EXPECT_EQ(ScreenVertexEnd, ScreenVertexBatch + kScreenVertexBatchSize);
  EXPECT_EQ(ScreenVertexBatch[63].x, 63.0f);
  // The batch is reset so that later tests start empty.
  ScreenVertexEnd = ScreenVertexBatch;
}

}  // namespace
