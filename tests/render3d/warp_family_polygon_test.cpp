// The processor families' polygon and triangle routines: the same pixels as the portable pair,
// classification by rows, the whole-triangle skip, the parts handed to the triangle routine, the
// three column clamps, the z row stepped every row, the masked rows, and the floating-point
// environment left as it was.
#include "render3d/warp_family_polygon.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <set>
#include <utility>
#include <vector>

#include "raster/driver_globals.h"
#include "raster/screen_vertex.h"
#include "raster/span_state.h"
#include "raster/tuned_state.h"
#include "render3d/warp_polygon.h"
#include "render3d/warp_renderer.h"
#include "render3d/warp_table.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

struct SpanCall {
  int row;
  int zRow;
  int first;
  int end;
};

struct TriangleCall {
  bool lowerPart;
  int midY;
};

std::vector<SpanCall> g_Spans;
std::vector<TriangleCall> g_Triangles;
RasterRoutine g_Triangle = nullptr;

int RowOf(const std::uint8_t* line, const std::uint8_t* bits, std::int32_t pitch) {
  return line == nullptr ? -1 : int((line - bits) / pitch);
}

void RecordPortableSpan() {
  g_Spans.push_back({RowOf(TargetLine, TargetBits, TargetPitch), -1, SpanFirstX, SpanEndX});
}

void RecordTunedSpan() {
  g_Spans.push_back({RowOf(TunedTargetLine, TargetBits, TargetPitch),
                     RowOf(TunedZBufferLine, ZBufferBits, ZBufferPitch), TunedSpanFirstX,
                     TunedSpanEndX});
}

void RecordTriangle() {
  g_Triangles.push_back({TunedNextLeftEdge != nullptr, TunedMidY});
  g_Triangle();
}

ScreenVertex V(float x, float y, float w = 1.0f) { return {x, y, w, 0, 0, 0, 0, 0, 0}; }

struct Pair {
  const char* name;
  RasterRoutine polygon;
  RasterRoutine triangle;
};

const Pair kPortable = {"C", WarpPolygonC, WarpTriangleC};
const Pair kFamilies[] = {{"P5", WarpPolygonP5, WarpTriangleP5},
                          {"PII", WarpPolygonPII, WarpTrianglePII},
                          {"K6", WarpPolygonK6, WarpTriangleK6}};

using Pixels = std::set<std::pair<int, int>>;

class WarpFamilyPolygonTest : public testing::Test {
 protected:
  void SetUp() override {
    PublishClipRectangle(0, 63, 63, 0);
    TargetBits = m_Rows.data();
    TargetPitch = 64;
    ZBufferBits = m_ZRows.data();
    ZBufferPitch = 64;
    CurrentRenderState = 0x28;  // no z-buffer bits: the portable pair would not step z
    TextureUScale = TextureVScale = 1.0f;
    WarpRowMasks = nullptr;
    WarpRowMaskCount = 0;
  }

  // Draws the polygon with a pair; returns its pixels, each drawn once.
  Pixels Draw(const Pair& pair, const std::vector<ScreenVertex>& vertices) {
    g_Spans.clear();
    g_Triangles.clear();
    g_Triangle = pair.triangle;
    TriangleRoutine = RecordTriangle;
    SpanRoutine = pair.polygon == WarpPolygonC ? RecordPortableSpan : RecordTunedSpan;
    ScreenVertexEnd = ScreenVertexBatch;
    for (const ScreenVertex& v : vertices) *ScreenVertexEnd++ = v;
    pair.polygon();
    Pixels out;
    for (const SpanCall& s : g_Spans) {
      for (int c = s.first; c < s.end; ++c) EXPECT_TRUE(out.insert({s.row, c}).second);
    }
    return out;
  }

  std::vector<std::uint8_t> m_Rows = std::vector<std::uint8_t>(64 * 64);
  std::vector<std::uint8_t> m_ZRows = std::vector<std::uint8_t>(64 * 64);
};

// Heights of powers of two keep the 3DNow! reciprocal exact, so every family must draw the
// portable pair's pixels.
const std::vector<std::vector<ScreenVertex>> kShapes = {
    {V(10.25f, 2.25f), V(50.75f, 10.25f), V(20.5f, 34.25f)},  // long edge on the left
    {V(40.25f, 2.25f), V(8.75f, 18.25f), V(30.5f, 34.25f)},   // long edge on the right
    {V(10.0f, 4.4f), V(40.0f, 4.25f), V(25.0f, 20.25f)},      // flat top within one row
    {V(25.0f, 4.25f), V(40.0f, 20.4f), V(10.0f, 20.25f)},     // flat bottom within one row
    {V(-8.25f, -9.75f), V(70.5f, 6.25f), V(30.5f, 90.25f)},   // beyond every clip edge
    {V(5.25f, -20.5f), V(60.25f, -4.5f), V(30.25f, 27.5f)},   // middle above the viewport
    {V(5.25f, 40.5f), V(60.25f, 72.5f), V(30.25f, 104.5f)},   // middle below the viewport
    {V(4, 4), V(60, 4), V(60, 60), V(30, 62), V(4, 60)},      // a fan of five vertices
};

TEST_F(WarpFamilyPolygonTest, EveryFamilyDrawsThePortablePixels) {
  for (std::size_t i = 0; i < kShapes.size(); ++i) {
    const Pixels portable = Draw(kPortable, kShapes[i]);
    EXPECT_FALSE(portable.empty()) << i;
    for (const Pair& family : kFamilies) {
      SCOPED_TRACE(testing::Message() << family.name << ", shape " << i);
      // Any order of the vertices: the routines sort by rows.
      std::vector<ScreenVertex> shape = kShapes[i];
      EXPECT_EQ(Draw(family, shape), portable);
      if (shape.size() == 3) {
        std::swap(shape[0], shape[2]);
        EXPECT_EQ(Draw(family, shape), portable);
      }
    }
  }
}

TEST_F(WarpFamilyPolygonTest, PartsHandedToTheTriangleRoutine) {
  const struct {
    const char* name;
    std::vector<ScreenVertex> shape;
    std::size_t triangles;
    bool lowerPart;
    int midY;
  } cases[] = {
      {"two parts", {V(10, 2), V(50, 10), V(20, 34)}, 1, true, 10},
      {"flat top", {V(10, 4.4f), V(40, 4.25f), V(25, 20)}, 1, false, 20},
      {"flat bottom", {V(25, 4), V(40, 20.4f), V(10, 20.25f)}, 1, false, 20},
      {"middle at the bottom clip", {V(10, 2), V(50, 63.75f), V(20, 90)}, 1, false, 64},
      {"upper part above the top clip", {V(10, -20), V(50, -5), V(20, 30)}, 1, false, 30},
      {"wholly above", {V(10, -20), V(50, -10), V(20, -0.75f)}, 0, false, 0},
      {"wholly below", {V(10, 63.5f), V(50, 70), V(20, 90)}, 0, false, 0},
      {"one row band", {V(10, 7.0f), V(50, 7.25f), V(20, 7.4f)}, 0, false, 0},
  };
  for (const Pair& family : kFamilies) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << family.name << ", " << c.name);
      Draw(family, c.shape);
      ASSERT_EQ(g_Triangles.size(), c.triangles);
      if (c.triangles == 0) continue;
      EXPECT_EQ(g_Triangles[0].lowerPart, c.lowerPart);
      EXPECT_EQ(g_Triangles[0].midY, c.midY);
    }
  }
}

TEST_F(WarpFamilyPolygonTest, TheZRowStepsWithEveryRow) {
  for (const Pair& family : kFamilies) {
    SCOPED_TRACE(family.name);
    Draw(family, kShapes[0]);
    ASSERT_FALSE(g_Spans.empty());
    for (const SpanCall& s : g_Spans) EXPECT_EQ(s.zRow, s.row);
  }
}

TEST_F(WarpFamilyPolygonTest, TheClampStylesAgreeForNonNegativeBounds) {
  // A viewport inside the image: left clip 9, right clip 50.
  PublishClipRectangle(3, 60, 49, 9);
  const std::vector<ScreenVertex> wide = {V(2.25f, 1.25f), V(62.5f, 17.25f), V(20.5f, 33.25f)};
  const Pixels portable = Draw(kPortable, wide);
  ASSERT_FALSE(portable.empty());
  for (const auto& [row, column] : portable) {
    EXPECT_GE(column, 9);
    EXPECT_LT(column, 50);
    EXPECT_GE(row, 3);
  }
  for (const Pair& family : kFamilies) EXPECT_EQ(Draw(family, wide), portable) << family.name;
}

TEST_F(WarpFamilyPolygonTest, ABatchThatDoesNotEndOnAVertexDrawsNothing) {
  for (const Pair& family : kFamilies) {
    g_Triangles.clear();
    ScreenVertexEnd =
        reinterpret_cast<ScreenVertex*>(reinterpret_cast<std::uint8_t*>(ScreenVertexBatch + 3) + 4);
    family.polygon();
    EXPECT_TRUE(g_Triangles.empty()) << family.name;
  }
}

// ---- Masked rows ----

class WarpMaskedRowTest : public WarpFamilyPolygonTest {
 protected:
  // The row masks the routines read, kept for the whole test.
  std::uint64_t m_Masks[64] = {};

  // One row [first, end) of row `row` through a masked triangle routine.
  std::vector<std::pair<int, int>> Row(RasterRoutine masked, int row, float first, float end) {
    g_Spans.clear();
    SpanRoutine = RecordTunedSpan;
    RasterEdge& left = TunedEdges[0];
    RasterEdge& right = TunedEdges[1];
    left = {};
    right = {};
    left.FirstY = right.FirstY = row;
    left.EndY = right.EndY = row + 1;
    left.X = first;
    right.X = end;
    left.DxDy = -1.0f;  // any sides that meet: parallel ones have no gradients and draw nothing
    right.DxDy = 1.0f;
    TunedLeftEdge = &left;
    TunedRightEdge = &right;
    TunedNextLeftEdge = TunedNextRightEdge = nullptr;
    TunedMidY = row + 1;
    TunedTargetLine = TargetBits + row * TargetPitch;
    TunedZBufferLine = ZBufferBits + row * ZBufferPitch;
    masked();
    std::vector<std::pair<int, int>> out;
    for (const SpanCall& s : g_Spans) {
      EXPECT_EQ(s.row, row);
      out.push_back({s.first, s.end});
    }
    return out;
  }
};

constexpr std::uint64_t Block(int i) { return std::uint64_t(1) << (63 - i); }

TEST_F(WarpMaskedRowTest, RowsDrawWhereTheirBlocksAllow) {
  using Spans = std::vector<std::pair<int, int>>;
  // Blocks of 8 columns; the row covers columns [5, 60): blocks 0 to 7.
  const struct {
    const char* name;
    std::uint64_t mask;
    Spans spans;
  } cases[] = {
      {"no bit", 0, {}},
      {"bits outside the row only", Block(9) | Block(40), {}},
      {"all bits", ~std::uint64_t(0), {{5, 60}}},
      {"every block of the row",
       Block(0) | Block(1) | Block(2) | Block(3) | Block(4) | Block(5) | Block(6) | Block(7),
       {{5, 60}}},
      {"runs from block boundaries",
       Block(0) | Block(2) | Block(3) | Block(7),
       {{5, 8}, {16, 32}, {56, 60}}},
      {"a middle block", Block(4), {{32, 40}}},
  };
  std::uint64_t* const masks = m_Masks;
  WarpRowMasks = masks;
  WarpRowMaskCount = 64;
  WarpBlockShift = 3;
  for (RasterRoutine masked : {WarpTriangleP5Masked, WarpTrianglePIIMasked, WarpTriangleK6Masked}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      masks[10] = c.mask;
      EXPECT_EQ(Row(masked, 10, 5.5f, 60.5f), c.spans);
    }
  }
}

TEST_F(WarpMaskedRowTest, RowsOfMoreThan32BlocksInTwoHalves) {
  PublishClipRectangle(0, 63, 127, 0);
  std::vector<std::uint8_t> wide(128 * 64);
  TargetBits = wide.data();
  TargetPitch = 128;
  std::uint64_t* const masks = m_Masks;
  WarpRowMasks = masks;
  WarpRowMaskCount = 64;
  WarpBlockShift = 1;  // blocks of 2: the row [3, 90) covers blocks 1 to 44
  masks[7] = 0;
  for (int i = 20; i <= 40; ++i) masks[7] |= Block(i);
  // The run of blocks 20 to 40 is drawn as the first half's blocks 20 to 31 and the second's
  // 32 to 40.
  EXPECT_EQ(Row(WarpTrianglePIIMasked, 7, 3.5f, 90.5f),
            (std::vector<std::pair<int, int>>{{40, 64}, {64, 82}}));
  // A row without a mask entry is not drawn.
  WarpRowMaskCount = 7;
  EXPECT_TRUE(Row(WarpTrianglePIIMasked, 7, 3.5f, 90.5f).empty());
}

// ---- The floating-point environment ----

struct ControlWords {
  int rounding;
  unsigned x87;
  unsigned mxcsr;
  bool operator==(const ControlWords&) const = default;
};

ControlWords Controls() {
  ControlWords c{std::fegetround(), 0, 0};
#if defined(__x86_64__) || defined(__i386__)
  std::uint16_t cw = 0;
  asm volatile("fnstcw %0" : "=m"(cw));
  c.x87 = cw;
  c.mxcsr = _mm_getcsr() & ~0x3Fu;  // without the sticky exception flags
#endif
  return c;
}

TEST_F(WarpFamilyPolygonTest, EveryRoutineLeavesTheFloatingPointControlsAsTheyWere) {
  // Every polygon routine with every span of the table behind it, on a face in perspective.
  std::vector<std::uint8_t> texels(64 * 64 * 4, 0x11);
  std::vector<std::uint8_t> target(64 * 64 * 4);
  TargetBits = target.data();
  TargetPitch = 64 * 4;
  ZBufferBits = target.data();
  ZBufferPitch = 64 * 4;
  TextureBits = texels.data();
  TextureUScale = TextureVScale = 2097152.0f * 32.0f;
  DepthPixels = texels.data();
  TextureExtent = DepthExtent = {64, 64, 64};
  TexelShift = 6;
  const ControlWords before = Controls();
  for (std::size_t p = 0; p < std::size_t(WarpRoutineId::kWarpTriangleC); ++p) {
    for (std::size_t s = std::size_t(WarpRoutineId::kWarpSpanC16);
         s < std::size_t(WarpRoutineId::kCount); ++s) {
      SCOPED_TRACE(testing::Message() << WarpRoutineName(WarpRoutineId(p)) << " with "
                                      << WarpRoutineName(WarpRoutineId(s)));
      const RasterRoutine polygon = WarpRoutine(WarpRoutineId(p));
      TriangleRoutine = polygon == WarpPolygonC    ? WarpTriangleC
                        : polygon == WarpPolygonK6 ? WarpTriangleK6
                        : polygon == WarpPolygonP5 ? WarpTriangleP5
                                                   : WarpTrianglePII;
      SpanRoutine = WarpRoutine(WarpRoutineId(s));
      const ScreenVertex shape[] = {{2.3f, 1.7f, 1.0f, 0.1f, 0.1f, 0, 0, 0, 0},
                                    {60.2f, 9.1f, 0.5f, 0.9f, 0.2f, 0, 0, 0, 0},
                                    {20.6f, 50.4f, 0.8f, 0.3f, 0.8f, 0, 0, 0, 0}};
      ScreenVertexEnd = ScreenVertexBatch;
      for (const ScreenVertex& v : shape) *ScreenVertexEnd++ = v;
      polygon();
      EXPECT_EQ(Controls(), before);
    }
  }
}

}  // namespace
