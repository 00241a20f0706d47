/*
 * Tests the generic triangle path: edge setup, span generation, clipping and gradient setup. Draw
 * installs a state and DrawTriangleC through RasterScope, runs an optional set-up hook, and
 * records every span that DrawPolygonC emits through CountingSpans. It returns each span's line,
 * columns and edge values. Other tests call SetupEdgeC directly or read the gradient globals after
 * a draw. The last test drives a full CRasterizer into a sentinel-filled 16-bit target with
 * vertices at extreme and non-finite coordinates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/pixel_buffer.h"
#include "raster/generic/driver_table.h"
#include "raster/generic/polygon.h"
#include "raster/generic/rasterizer.h"
#include "raster_test_tools.h"

namespace {

namespace rs = RenderState;

// u and v copy x and y, so u rises by 1 per pixel across x and v by 1 per line.
ScreenVertex At(float x, float y) { return ScreenVertex{x, y, 0.5f, x, y, 0, 0, 0, 0}; }
// Shifts the vertex by half a pixel, so in SetupEdgeC's coordinates a line's centre lies at y =
// line + 1, as the checks below assume.
ScreenVertex Prepared(float x, float y) { return At(x + 0.5f, y + 0.5f); }

std::vector<RecordedSpan> Draw(
    std::uint32_t state, std::initializer_list<ScreenVertex> vertices, void (*setUp)() = [] {}) {
  RasterScope scope(state, DrawTriangleC);
  // The hook runs after the scope installs the state and before the batch is filled, so the
  // globals it sets are the ones the draw sees.
  setUp();
  CountingSpans spans;
  FillBatch(vertices);
  DrawPolygonC();
  return spans.spans;
}

TEST(TriangleC, SmallRightTriangle) {
  const std::vector<RecordedSpan> spans = Draw(rs::kFlat, {At(10, 10), At(20, 10), At(10, 20)});
  ASSERT_EQ(spans.size(), 10u);
  for (std::size_t i = 0; i < spans.size(); ++i) EXPECT_EQ(spans[i].line, 10 + int(i));
  EXPECT_EQ(spans.front(), (RecordedSpan{10, 10, 20, {}}));
  EXPECT_EQ(spans.back(), (RecordedSpan{19, 10, 11, {}}));
}

TEST(TriangleC, EdgeSetUp) {
  struct Case {
    const char* name;
    std::int32_t clipTop, clipBottom;
    float y0, y1;
    bool empty;
    std::int32_t first, end;
  };
  const Case cases[] = {
      {"within one line", 0, 599, 5.2f, 5.4f, true, 0, 0},
      {"clipped to the scene band", 37, 486, 0, 600, false, 37, 487},
      {"reversed", 37, 486, 600, 0, false, 37, 487},
      {"upper end on the last clip line", 37, 486, 486.2f, 500, false, 486, 487},
      {"lower end on the last clip line", 37, 486, 480, 486.2f, false, 480, 486},
      {"below the clip rows", 37, 486, 487, 500, true, 0, 0},
      {"above the clip rows", 37, 486, 10, 36.4f, true, 0, 0},
  };
  for (const Case& c : cases) {
    RasterScope scope(rs::kTexture | rs::kInterpolateZ, nullptr);
    PublishClipRectangle(c.clipTop, c.clipBottom, 799, 0);
    RasterEdge edge{};
    ScreenVertex a = Prepared(100, c.y0);
    ScreenVertex b = Prepared(300, c.y1);
    // Distinct w at each end, so the Z interpolation that kInterpolateZ requests is checked
    // against w.
    a.w = 1000;
    b.w = 3000;
    SetupEdgeC(a, b, edge, false);
    EXPECT_EQ(edge.DxDy == kEmptyEdge, c.empty) << c.name;
    if (c.empty) continue;
    EXPECT_EQ(edge.FirstY, c.first) << c.name;
    EXPECT_EQ(edge.EndY, c.end) << c.name;
    // Every value is that of the centre of the first line.
    const ScreenVertex& upper = c.y0 < c.y1 ? a : b;
    const ScreenVertex& lower = c.y0 < c.y1 ? b : a;
    const float t = (float(c.first) + 1.0f - upper.y) / (lower.y - upper.y);
    EXPECT_NEAR(edge.X, upper.x + t * (lower.x - upper.x), 1e-3f) << c.name;
    EXPECT_NEAR(edge.Z, upper.w + t * (lower.w - upper.w), 1e-2f) << c.name;
    EXPECT_NEAR(edge.U, upper.u + t * (lower.u - upper.u), 1e-3f) << c.name;
    EXPECT_NEAR(edge.V, upper.v + t * (lower.v - upper.v), 1e-3f) << c.name;
  }
}

TEST(TriangleC, XOnlyLeavesTheInterpolants) {
  RasterScope scope(rs::kTexture | rs::kInterpolateZ, nullptr);
  RasterEdge edge{};
  edge.U = 77;
  // With the last argument true, only X and DxDy are set; an edge from (0.5, 0.5) to (10.5, 10.5)
  // gives a DxDy of 1.
  SetupEdgeC(Prepared(0, 0), Prepared(10, 10), edge, true);
  EXPECT_EQ(edge.U, 77);
  EXPECT_EQ(edge.DxDy, 1.0f);
}

TEST(TriangleC, SpansAreCutToTheClipRectangle) {
  // Clip left is column 100 and clip right is column 799, inclusive.
  const auto clip = [] { PublishClipRectangle(0, 599, 799, 100); };
  // u follows x, so a span's value at its first pixel's centre is that centre's x.
  const std::vector<RecordedSpan> spans =
      Draw(rs::kTexture, {At(50, 10), At(812.7f, 10), At(50, 40)}, clip);
  ASSERT_FALSE(spans.empty());
  // The right edge lies at 812.7 at the top, beyond the clip rectangle's end.
  EXPECT_EQ(spans.front().end, 800);
  for (const RecordedSpan& s : spans) {
    EXPECT_EQ(s.first, 100) << s.line;
    // The edge's U, carried by DuDx from edge.X to the first pixel's centre, must equal 100.5.
    // That is the x of column 100's centre, since u follows x.
    EXPECT_NEAR(s.edge.U + (float(s.first) + 1.0f - s.edge.X) * DuDx, 100.5f, 1e-3f) << s.line;
  }
}

TEST(TriangleC, AStateWithoutTextureLeavesTheTextureGradients) {
  // With u = x, DuDx is 1 and the fixed step is 1 x 64.
  Draw(rs::kTexture, {At(0, 0), At(100, 0), At(0, 100)});
  EXPECT_FLOAT_EQ(DuDx, 1.0f);
  EXPECT_EQ(DuDxFixed, 64);
  const auto keep = [] {
    DuDx = 5;
    DvDx = 6;
  };
  // The flat draw must leave the 5 and 6 set by the hook.
  Draw(rs::kFlat, {At(0, 0), At(30, 0), At(0, 50)}, keep);
  EXPECT_EQ(DuDx, 5.0f);
  EXPECT_EQ(DvDx, 6.0f);
}

TEST(TriangleC, FixedPointGradients) {
  struct Case {
    std::uint32_t state;
    float uPerPixel;
    std::int32_t duFixed;
    float du32;
  };
  // The fixed step is the whole part of u per pixel, times 64, rounded toward zero: 2.75 gives 2 x
  // 64 = 128 and -2.75 gives -128. The perspective state sets no fixed step and a run step of 2.5
  // x 32 x 0.5 = 40.
  const Case cases[] = {
      {rs::kTexture, 2.75f, 128, 0},
      {rs::kTexture, -2.75f, -128, 0},
      {rs::kTexture | rs::kInterpolateZ | rs::kPerspective, 2.5f, 0, 2.5f * 32 * 0.5f},
  };
  for (const Case& c : cases) {
    // Zeroed before each draw, so a value left over from the previous case cannot pass.
    const auto reset = [] {
      DuDxFixed = 0;
      DuDx32 = 0;
    };
    ScreenVertex a = At(0, 0), b = At(100, 0), d = At(0, 100);
    a.u = 0;
    b.u = 100 * c.uPerPixel;
    d.u = 0;
    Draw(c.state, {a, b, d}, reset);
    EXPECT_EQ(DuDxFixed, c.duFixed) << c.uPerPixel;
    EXPECT_FLOAT_EQ(DuDx32, c.du32) << c.uPerPixel;
  }
}

TEST(TriangleC, ColourInterpolationStepsColourOne) {
  ScreenVertex a = At(0, 0), b = At(100, 0), c = At(0, 100);
  a.c1 = 0;
  b.c1 = 0.5f;
  c.c1 = 1.0f;
  const std::vector<RecordedSpan> spans = Draw(rs::kColorInterpolation, {a, b, c});
  ASSERT_GE(spans.size(), 2u);
  // c1 rises 0.5 over 100 pixels along x, which is 0.005 per pixel.
  EXPECT_FLOAT_EQ(DC1Dx, 0.005f);
  // Colour 1 at the left edge, at each line's centre.
  EXPECT_NEAR(spans[0].edge.C1, 0.005f, 1e-6f);
  EXPECT_NEAR(spans[1].edge.C1, 0.015f, 1e-6f);
}

TEST(TriangleC, MonoShadeGradient) {
  ScreenVertex a = At(0, 0), b = At(100, 0), c = At(0, 100);
  b.c2 = 1.0f;
  Draw(rs::kGouraudMono, {a, b, c});
  // c2 of 1.0 scaled by 32767 over 100 pixels gives 327.67 per pixel, and the fixed step truncates
  // that to 327.
  EXPECT_NEAR(DcDx, 327.67f, 1e-2f);
  EXPECT_EQ(DcDxFixed, 327);
}

// Vertices wherever a float reaches, drawn by the generic flat driver into a 16-bit target of
// 640 x 480: no byte outside the clip rectangle changes. A y far out of range truncates to a
// line that wraps (-4294967040 to 256), so the triangle is ordered and clipped by the lines it
// walks.
TEST(TriangleC, VerticesFarOutOfRangeDrawOnlyInsideTheClipRectangle) {
  constexpr std::uint32_t kWidth = 640, kHeight = 480;
  constexpr std::int32_t kViewport[4] = {37, 446, 629, 10};  // top, bottom, right, left
  constexpr std::uint8_t kSentinel = 0xA5;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float far[] = {2147483648.0f, -2147483648.0f,
                       4294967040.0f, -4294967040.0f,
                       4294967808.0f, -4294967808.0f,
                       8589935616.0f, nan,
                       inf,           -inf};
  struct Triangle {
    ScreenVertex a, b, c;
  };
  // Each far value replaces y, x, or both of one vertex against a fixed pair. It is also paired
  // with every far value in two vertices, giving 10 x 13 = 130 triangles.
  std::vector<Triangle> triangles;
  const ScreenVertex left = At(100, 100), right = At(500, 400);
  for (const float f : far) {
    triangles.push_back({At(320, f), left, right});
    triangles.push_back({At(f, 200), left, right});
    triangles.push_back({At(f, f), left, right});
    for (const float g : far) triangles.push_back({At(100, f), At(500, g), At(320, 240)});
  }

  RasterScope scope(rs::kFlat, nullptr);
  const RasterRoutine polygon = PolygonRoutine;
  CRasterizer device;
  device.SetProcessorClass(0);
  CMemoryPixelBuffer target(kWidth, kHeight, CPixelFormat(kPixelFormatR5G6B5));
  // Every byte of the target starts as the sentinel, so any stray write shows.
  std::memset(target.m_Pixels, kSentinel, std::size_t{kWidth} * kHeight * 2);
  device.SetViewport(kViewport);
  device.BindTarget(&target, nullptr);
  device.SetFlatColor(0x1234);
  device.SelectDriver(rs::kFlat, device.RequestMask(rs::kFlat));
  // The selection must land on the generic polygon routine, so the generic path is the one
  // exercised.
  ASSERT_EQ(PolygonRoutine, &DrawPolygonC);
  const auto outsideUntouched = [&] {
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      // The viewport is inclusive at both ends: rows 37 to 446 and columns 10 to 629.
      const bool rowInside = std::int32_t(y) >= kViewport[0] && std::int32_t(y) <= kViewport[1];
      const std::uint8_t* row = target.PixelAddress(0, std::int32_t(y));
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        if (rowInside && std::int32_t(x) >= kViewport[3] && std::int32_t(x) <= kViewport[2]) {
          continue;
        }
        for (int b = 0; b < 2; ++b)
          if (row[2 * x + b] != kSentinel) return false;
      }
    }
    return true;
  };
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const ScreenVertex v[3] = {triangles[i].a, triangles[i].b, triangles[i].c};
    // Every fan order: the order decides which vertex the sort meets first.
    int order[3] = {0, 1, 2};
    do {
      FillBatch({v[order[0]], v[order[1]], v[order[2]]});
      PolygonRoutine();
    } while (std::next_permutation(order, order + 3));
    ASSERT_TRUE(outsideUntouched()) << "triangle " << i;
  }
  device.BindTarget(nullptr, nullptr);
  // Restores the polygon routine that was installed before the device selected its driver.
  PolygonRoutine = polygon;
}

}  // namespace
