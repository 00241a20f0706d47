// The processor families' polygon and triangle routines: the fan, the row classification and
// clipping, the left and right choice with its ties, the hand-over between the parts, the
// fixed-point steps, the shadow pairs' per-line values, and the floating-point environment left
// as the caller had it.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "framework/pixel_buffer.h"
#include "framework/processor.h"
#include "raster/generic/polygon.h"
#include "raster/generic/raster_texture.h"
#include "raster/generic/rasterizer.h"
#include "tuned_test_tools.h"

namespace {

ScreenVertex At(float x, float y, float shade = 0.5f) {
  return ScreenVertex{x, y, 0.5f, 0, 0, 0, 0, shade, 0};
}

// Draws a batch through a record's polygon routine with the recording span.
std::vector<TunedCall> Draw(const RasterDriver& record, std::initializer_list<ScreenVertex> batch) {
  TunedRecorder recorder;
  FillBatch(batch);
  record.polygon();
  return recorder.calls;
}

std::set<std::int32_t> Lines(const std::vector<TunedCall>& calls) {
  std::set<std::int32_t> lines;
  for (const TunedCall& call : calls) lines.insert(call.line);
  return lines;
}

std::set<std::int32_t> Range(std::int32_t first, std::int32_t end) {
  std::set<std::int32_t> lines;
  for (std::int32_t y = first; y < end; ++y) lines.insert(y);
  return lines;
}

class TunedPairs : public ::testing::TestWithParam<Family> {
 protected:
  const RasterDriver& Linear() const { return *FamilyRecord(GetParam(), "Texture16Linear"); }
};

TEST_P(TunedPairs, EveryRecordHasItsFamilysRoutines) {
  std::size_t records = 0;
  for (const RasterDriver& driver : RasterDriverTable) {
    if ((driver.mask & 0xFF) != (GetParam().mask & 0xFF)) continue;
    ++records;
    EXPECT_NE(driver.polygon, nullptr) << driver.name;
    EXPECT_NE(driver.triangle, nullptr) << driver.name;
    EXPECT_NE(driver.span, nullptr) << driver.name;
    EXPECT_NE(driver.polygon, &DrawPolygonC) << driver.name;
  }
  EXPECT_GT(records, 100u);
}

TEST_P(TunedPairs, FanGivesOneTrianglePerVertexPastTheSecond) {
  const RasterDriver& record = Linear();
  TunedScope scope(record);
  static int triangles;
  static RasterRoutine family;
  family = record.triangle;
  TriangleRoutine = [] {
    ++triangles;
    family();
  };
  for (const auto& [vertices, expected] :
       std::initializer_list<std::pair<int, int>>{{3, 1}, {5, 3}, {8, 6}, {2, 0}, {1, 0}}) {
    triangles = 0;
    ScreenVertexEnd = ScreenVertexBatch;
    for (int i = 0; i < vertices; ++i) {
      const float angle = 6.2831853f * float(i) / float(vertices);
      AppendScreenVertex(At(400 + 100 * std::cos(angle), 300 + 100 * std::sin(angle)));
    }
    TunedRecorder recorder;
    record.polygon();
    EXPECT_EQ(triangles, expected) << vertices << " vertices";
  }
}

TEST_P(TunedPairs, TrianglesOutsideTheClipRowsAreSkippedAndTheFanGoesOn) {
  const RasterDriver& record = Linear();
  TunedScope scope(record);
  PublishClipRectangle(100, 199, 799, 0);
  // The first triangle of each fan lies above ClipTop, or at and below ClipBottomEnd; the next
  // one reaches the clip rows.
  const auto above = Draw(record, {At(0, 0), At(100, 10), At(200, 50), At(300, 150)});
  EXPECT_EQ(Lines(above), Range(100, 150));
  const auto below = Draw(record, {At(0, 300), At(100, 200), At(200, 290), At(300, 150)});
  EXPECT_EQ(Lines(below), Range(150, 200));
}

TEST_P(TunedPairs, RowsAreTruncatedBiasedYAndThreeEqualRowsDrawNothing) {
  const RasterDriver& record = Linear();
  TunedScope scope(record);
  // 2.4 and 2.6 lie on rows 2 and 3: the upper part is row 2 alone.
  static std::int32_t midY;
  static RasterRoutine family;
  family = record.triangle;
  TriangleRoutine = [] {
    midY = TunedMidY;
    family();
  };
  midY = -1;
  const auto calls = Draw(record, {At(0, 2.4f), At(50, 2.6f), At(10, 20)});
  EXPECT_EQ(midY, 3);
  EXPECT_EQ(*Lines(calls).begin(), 2);
  midY = -1;
  EXPECT_TRUE(Draw(record, {At(0, 2.1f), At(50, 2.45f), At(10, 2.3f)}).empty());
  EXPECT_EQ(midY, -1);
}

TEST_P(TunedPairs, AVerticalBottomSideInOneRowDrawsInOneOrderOnly) {
  const RasterDriver& record = Linear();
  TunedScope scope(record);
  const auto calls = Draw(record, {At(0, 0), At(500, 10.0f), At(500, 10.45f)});
  EXPECT_EQ(Lines(calls), Range(0, 10));
  EXPECT_EQ(calls.front().left, &TunedEdges[1]);  // the edge to the new vertex
  EXPECT_TRUE(Draw(record, {At(0, 0), At(500, 10.45f), At(500, 10.0f)}).empty());
}

TEST_P(TunedPairs, AMiddleRowOutsideTheClipRowsLeavesOnePart) {
  const RasterDriver& record = Linear();
  TunedScope scope(record);
  PublishClipRectangle(5, 10, 799, 0);
  // Middle row 3 above ClipTop: one part from ClipTop between the long and the lower edge.
  auto calls = Draw(record, {At(0, 0), At(100, 3), At(50, 20)});
  EXPECT_EQ(Lines(calls), Range(5, 11));
  for (const TunedCall& call : calls) EXPECT_EQ(call.left->FirstY, 5);
  // Middle row 15 below ClipBottomEnd: the upper part only.
  calls = Draw(record, {At(0, 0), At(100, 15), At(50, 30)});
  EXPECT_EQ(Lines(calls), Range(5, 11));
}

TEST_P(TunedPairs, TheLeftEdgeContinuesOrChangesAtTheMiddleLine) {
  const RasterDriver& record = Linear();
  TunedScope scope(record);
  // Middle vertex right of the long edge: the long edge is left in both parts.
  auto calls = Draw(record, {At(100, 0), At(300, 50), At(120, 100)});
  ASSERT_EQ(Lines(calls), Range(0, 100));
  for (const TunedCall& call : calls) EXPECT_EQ(call.left, &TunedEdges[0]) << call.line;
  // Middle vertex left of it: the upper short edge, then the lower one.
  calls = Draw(record, {At(300, 0), At(100, 50), At(280, 100)});
  ASSERT_EQ(Lines(calls), Range(0, 100));
  for (const TunedCall& call : calls)
    EXPECT_EQ(call.left, call.line < 50 ? &TunedEdges[1] : &TunedEdges[2]) << call.line;
  // The new left edge starts where the upper one would have gone on: the spans join up.
  EXPECT_NEAR(calls[50].first, calls[49].first, 5);
}

TEST_P(TunedPairs, EmptyLinesCallNoSpanButThePointersAdvance) {
  const RasterDriver& record = Linear();
  TunedScope scope(record);
  // A sliver about column 10 whose centre 10.5 lies inside it on lines 22 to 26 only: the lines
  // above are empty, and the spans still land on their own lines.
  const auto calls = Draw(record, {At(10.0f, 0), At(10.3f, 20), At(10.9f, 40)});
  EXPECT_EQ(Lines(calls), Range(22, 27));
  for (const TunedCall& call : calls) {
    EXPECT_EQ(call.first, 10);
    EXPECT_EQ(call.end, 11);
  }
}

TEST_P(TunedPairs, ATopLineJustAboveClipBottomEndDrawsOneLine) {
  const RasterDriver& record = Linear();
  TunedScope scope(record);
  const auto calls = Draw(record, {At(0, 599.2f), At(100, 599.2f), At(50, 700)});
  EXPECT_EQ(Lines(calls), Range(599, 600));
}

TEST_P(TunedPairs, SpanEndsClipToTheViewport) {
  const RasterDriver& record = Linear();
  TunedScope scope(record);
  PublishClipRectangle(0, 599, 639, 10);
  const auto calls = Draw(record, {At(-50, 0), At(700.3f - 0.5f, 0), At(-50, 20)});
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().first, 10);
  EXPECT_EQ(calls.front().end, 640);
  for (const TunedCall& call : calls) EXPECT_LE(call.end, 640);
}

TEST_P(TunedPairs, LinearZAndDepthOnlyScaleOneOverZInPlace) {
  for (const char* stem : {"Zi32Texture16Linear", "Zi32b15AsmMMX3"}) {
    const RasterDriver* record = std::string_view(stem) == "Zi32b15AsmMMX3"
                                     ? FindRecord(stem, (GetParam().mask & 0xFF) | 0x600)
                                     : FamilyRecord(GetParam(), stem);
    ASSERT_NE(record, nullptr) << stem;
    TunedScope scope(*record);
    Draw(*record, {At(0, 0), At(10, 0), At(0, 10)});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ScreenVertexBatch[i].w, 1073741824.0f) << stem;
  }
}

TEST_P(TunedPairs, ShadesScaleAndClampByFamily) {
  const RasterDriver& record = *FamilyRecord(GetParam(), "Texture16LinearGouraudmono");
  TunedScope scope(record);
  Draw(record, {At(0, 0, 1.0f), At(10, 0, 1.5f), At(0, 10, 0.5f)});
  EXPECT_EQ(ScreenVertexBatch[0].c2, 32767.0f);
  EXPECT_EQ(ScreenVertexBatch[1].c2, GetParam().clampsShade ? 32767.0f : 49150.5f);
  EXPECT_EQ(ScreenVertexBatch[2].c2, 16383.5f);
}

TEST_P(TunedPairs, ShadeStepsTruncateIntoSixteenBitLanes) {
  const RasterDriver& record = *FamilyRecord(GetParam(), "Texture16LinearGouraudmono");
  TunedScope scope(record);
  // 3700 / 32767 over 1000 pixels: -3.7 per pixel.
  Draw(record, {At(0, 0, 0.5f), At(1000, 0, 0.5f - 3700.0f / 32767.0f), At(0, 100, 0.5f)});
  EXPECT_NEAR(DcDx, -3.7f, 1e-3f);
  EXPECT_EQ(TunedDcDxFixed, 0xFFFDu);
  EXPECT_EQ(TunedDcDx2Packed, 0xFFFAFFFAFFFAFFFAull);
}

TEST_P(TunedPairs, TheFloatingPointEnvironmentIsTheCallers) {
  for (const char* stem : {"Texture16Linear", "Zi32Texture16FastPerspectiveGouraudmono",
                           "Texture8LinearAddVarTransparency"}) {
    const RasterDriver& record = *FamilyRecord(GetParam(), stem);
    TunedScope scope(record);
    const int rounding = std::fegetround();
    const unsigned mxcsr = _mm_getcsr();
    std::fesetround(FE_UPWARD);
    _mm_setcsr((_mm_getcsr() & ~0x6000u) | 0x4000u);  // rounding down in MXCSR
    const unsigned ours = _mm_getcsr();
    Draw(record, {At(0, 0), At(100, 10), At(20, 60)});
    EXPECT_EQ(std::fegetround(), FE_UPWARD) << stem;
    EXPECT_EQ(_mm_getcsr(), ours) << stem;
    std::fesetround(rounding);
    _mm_setcsr(mxcsr);
  }
}

// Coordinates no float-to-int conversion holds: every span a record of the family draws stays
// inside the clip rectangle, whatever its left and right ends truncate to.
TEST_P(TunedPairs, ExtremeCoordinatesDrawOnlyInsideTheClipRectangle) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  const std::vector<std::vector<ScreenVertex>> fans = {
      {At(1e10f, 19), At(46, 1e10f), At(-17, 10)},
      {At(-1e10f, 30), At(3e9f, 400), At(50, -3e9f)},
      {At(kInf, 5), At(10, 300), At(-kInf, 200)},
      {At(nan, 20), At(100, 200), At(50, 300)},
      {At(20, 20), At(nan, 200), At(400, 300), At(30, nan)},
      {At(2147483648.0f, 40), At(2147483648.0f, 90), At(-5, 60)},
      {At(0, kInf), At(300, -kInf), At(600, 50)},
  };
  std::size_t records = 0;
  for (const RasterDriver& record : RasterDriverTable) {
    // The family's own records and its shadow records.
    if ((record.mask & GetParam().mask & 0xFF) == 0) continue;
    ++records;
    TunedScope scope(record);
    // {top, bottom, right, left}: the whole screen, and one inset on every side.
    for (const auto& clip : {std::array{0, 599, 799, 0}, std::array{10, 500, 700, 7}}) {
      PublishClipRectangle(clip[0], clip[1], clip[2], clip[3]);
      for (std::size_t f = 0; f < fans.size(); ++f) {
        TunedRecorder recorder;
        ScreenVertexEnd = ScreenVertexBatch;
        for (const ScreenVertex& v : fans[f]) AppendScreenVertex(v);
        record.polygon();
        // The columns: the rows come from line pointers that not every record's own routines set.
        for (const TunedCall& call : recorder.calls) {
          EXPECT_GE(call.first, clip[3]) << record.name << " fan " << f;
          EXPECT_LE(call.end, clip[2] + 1) << record.name << " fan " << f;
        }
      }
    }
  }
  EXPECT_GT(records, 100u);
}

INSTANTIATE_TEST_SUITE_P(Families, TunedPairs, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Shadow pairs ----

class TunedShadowPairs : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(TunedShadowPairs, EveryLineSeesItsOwnShadowValues) {
  const RasterDriver& record = *[&] {
    for (const RasterDriver& driver : RasterDriverTable)
      if (driver.mask == GetParam()) return &driver;
    return &RasterDriverTable[0];
  }();
  ASSERT_TRUE(record.flags & RenderState::kShadow);
  TunedScope scope(record);
  const float saved[2] = {ShadowU0, ShadowUDy};
  ShadowU0 = 0.25f;
  ShadowUDy = 1.0f;
  // The middle vertex left of the long edge: the left edge changes at the middle line.
  const auto calls = Draw(record, {At(300, 0), At(100, 50), At(280, 100)});
  ASSERT_EQ(Lines(calls), Range(0, 100));
  for (const TunedCall& call : calls)
    EXPECT_EQ(call.shadowU, 0.25f + float(call.line)) << call.line;
  ShadowU0 = saved[0];
  ShadowUDy = saved[1];
}

TEST_P(TunedShadowPairs, TheFloatingPointEnvironmentIsTheCallers) {
  const RasterDriver* record = nullptr;
  for (const RasterDriver& driver : RasterDriverTable)
    if (driver.mask == GetParam()) record = &driver;
  ASSERT_NE(record, nullptr);
  TunedScope scope(*record);
  const std::uint16_t depths[4] = {1000, 2000, 0, 40000};
  RasterShadowMap map;
  map.depths = depths;
  map.width = map.height = 2;
  map.maxU = map.maxV = 1;
  map.uDx = map.vDy = 0.01f;
  map.w0 = 0.5f;
  CRasterizer device;
  device.BindShadowMap(&map);
  std::vector<std::uint8_t> pixels(2048), zs(4096, 0x40);
  TargetBits = pixels.data();
  ZBufferBits = zs.data();
  TargetPitch = 64;
  ZBufferPitch = 128;
  const int rounding = std::fegetround();
  const unsigned mxcsr = _mm_getcsr();
  std::fesetround(FE_DOWNWARD);
  _mm_setcsr((mxcsr & ~0x6000u) | 0x2000u);  // rounding down in MXCSR, too
  const unsigned ours = _mm_getcsr();
  FillBatch({At(1, 1), At(30, 2), At(12, 15)});
  record->polygon();
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
  EXPECT_EQ(_mm_getcsr(), ours);
  std::fesetround(rounding);
  _mm_setcsr(mxcsr);
  device.BindShadowMap(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Records, TunedShadowPairs, ::testing::Values(0x2008u, 0x2020u, 0x2010u));

TEST(TunedShadowPairs, ThePentiumTwinsAndTheTargetTwinsGiveTheSameExtents) {
  const auto extents = [](const RasterDriver& record) {
    TunedScope scope(record);
    std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> out;
    for (const TunedCall& call :
         Draw(record, {At(13.3f, 2.2f), At(400.7f, 90.1f), At(50.5f, 300.9f), At(-20, 100)}))
      out.emplace_back(call.line, call.first, call.end);
    return out;
  };
  EXPECT_EQ(extents(*FindRecord("ShadowFlatPII", 0x2008)),
            extents(*FindRecord("ShadowFlatP!!!", 0x2020)));
  EXPECT_EQ(extents(*FindRecord("Zi32Texture32LinearGouraudmono32AsmPII", 0x1028)),
            extents(*FindRecord("Zi32Texture32LinearGouraudmono24AsmPII", 0x828)));
  EXPECT_EQ(extents(*FindRecord("Texture32FastPerspective32AsmK63D", 0x1010)),
            extents(*FindRecord("Texture32FastPerspective24AsmK63D", 0x810)));
}

TEST(TunedShadowPairs, ADepthOnlyRequestOfThePentiumIIFallsBackToTheGenericRecords) {
  CMemoryPixelBuffer zBuffer(4, 4, CPixelFormat(kPixelFormatZ32));
  CRasterizer device;
  device.BindTarget(nullptr, &zBuffer);
  device.SetProcessorClass(ProcessorFeature::kFpu | ProcessorFeature::kMmx |
                           ProcessorFeature::kConditionalMoves);
  device.SelectDriver(0x806, device.RequestMask(0x806));
  EXPECT_STREQ(device.CurrentDriver()->name, "Zi32b15C");
  EXPECT_EQ(PolygonRoutine, &DrawPolygonC);
  device.SetProcessorClass(ProcessorFeature::kFpu | ProcessorFeature::kMmx |
                           ProcessorFeature::kConditionalMoves | ProcessorFeature::kSse);
  device.SelectDriver(0x806, device.RequestMask(0x806));
  EXPECT_STREQ(device.CurrentDriver()->name, "Zi32b15AsmMMX3");
  EXPECT_EQ(device.CurrentDriver()->mask, 0x628u);
}

}  // namespace
