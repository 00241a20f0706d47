// Routine selection: the table by class, key and conditions, the processor class, the cache.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "framework/pixel_buffer.h"
#include "framework/processor.h"
#include "raster/driver_globals.h"
#include "render3d/warp_renderer.h"
#include "render3d/warp_table.h"

namespace {

using Id = WarpRoutineId;
namespace C = WarpCondition;

// Table keys as the renderer builds them from its bindings. PublishesTheRowAndCachesTheWords finds
// the row for a 32-bit target and texture under 0x4028, and k16 differs from that key only in the
// 0x4000 bit. kZ is the key used when a depth texture is drawn into a z-buffer with no colour
// target or texture bound.
constexpr std::uint32_t k16 = 0x28;
constexpr std::uint32_t k32 = 0x4028;
constexpr std::uint32_t kZ = 0x2006;
// Condition bits that the rows OR together. Rows with the same class and key differ only in these
// bits.
constexpr std::uint8_t BF = C::kFiltered, T32 = C::kTarget32, Z32 = C::kZ32, M = C::kMasked,
                       RAW = C::kWholeDepth;

// One expected lookup: the class, key and condition bits given to FindWarpRoutineRow, and the
// three routine ids and the driver name the row must hold.
struct RowCase {
  std::uint32_t processorClass;
  std::uint32_t key;
  std::uint8_t conditions;
  Id polygon, triangle, span;
  const char* name;
};

// Some rows show conditions that a class ignores. On class 1, k16 with BF | T32 | M still picks
// the 16-bit filtered span. Class 2 has its own routines only for filtered k16 and otherwise
// repeats class 1's portable routines. On class 64, kZ with BF | M picks the unfiltered K6Z16
// span.
const RowCase kRowCases[] = {
    {1, k16, 0, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC16, "warpC"},
    {1, k16, BF | T32 | M, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC16BF, "warpC"},
    {1, k32, T32, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC32, "warp32C"},
    {1, k32, 0, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC24, "warp24C"},
    {1, k32, BF | T32, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC32BF, "warp32BFC"},
    {1, k32, BF, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC24BF, "warp24BFC"},
    {1, kZ, Z32 | M | RAW, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanCZ32, "warpZC"},
    {1, kZ, 0, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanCZ16, "warpZC"},
    {2, k16, BF, Id::kWarpPolygonP5, Id::kWarpTriangleP5, Id::kWarpSpanP5, "warpP5"},
    {2, k32, BF | T32, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC32BF, "warp32BFC"},
    {2, kZ, 0, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanCZ16, "warpZC"},
    {4, k16, BF, Id::kWarpPolygonP5, Id::kWarpTriangleP5, Id::kWarpSpanMMX16, "warpMMX"},
    {4, kZ, M | Z32, Id::kWarpPolygonP5, Id::kWarpTriangleP5Masked, Id::kWarpSpanMMXZ32,
     "warpZMMX"},
    {4, kZ, M, Id::kWarpPolygonP5, Id::kWarpTriangleP5Masked, Id::kWarpSpanMMXZ16, "warpZMMX"},
    {4, kZ, Z32, Id::kWarpPolygonP5, Id::kWarpTriangleP5, Id::kWarpSpanMMXZ32, "warpZMMX"},
    {4, kZ, RAW, Id::kWarpPolygonP5, Id::kWarpTriangleP5, Id::kWarpSpanMMXZ16, "warpZMMX"},
    {8, k16, 0, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMX16, "warp16PII"},
    {8, k16, BF, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMX16BF, "warp16BFPII"},
    {8, k32, T32, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanPII32, "warp32PII"},
    {8, k32, 0, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanPII24, "warp24PII"},
    {8, k32, BF | T32, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanPII32BF,
     "warp32BFPII"},
    {8, k32, BF, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanPII24BF, "warp24BFPII"},
    {8, kZ, M | Z32 | RAW, Id::kWarpPolygonPII, Id::kWarpTrianglePIIMasked, Id::kWarpSpanMMXZ32Raw,
     "warpZPII"},
    {8, kZ, Z32 | RAW, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMXZ32Raw,
     "warpZPII"},
    {8, kZ, Z32, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMXZ32, "warpZPII"},
    {8, kZ, M | Z32, Id::kWarpPolygonPII, Id::kWarpTrianglePIIMasked, Id::kWarpSpanMMXZ32,
     "warpZPII"},
    {8, kZ, RAW, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMXZ16, "warpZPII"},
    {8, kZ, M, Id::kWarpPolygonPII, Id::kWarpTrianglePIIMasked, Id::kWarpSpanMMXZ16, "warpZPII"},
    {16, k16, BF, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6, "warpK63D"},
    {16, k32, BF | T32, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6_32, "warp32K63D"},
    {16, k32, 0, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6_24, "warp24K63D"},
    {16, kZ, M | Z32, Id::kWarpPolygonK6, Id::kWarpTriangleK6Masked, Id::kWarpSpanK6Z32,
     "warpZK63D"},
    {16, kZ, 0, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6Z16, "warpZK63D"},
    // K7: the K6-3D routines, the PII bilinear ones when filtered.
    {64, k16, 0, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6, "warpK63D"},
    {64, k16, BF, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMX16BF,
     "warpBFPII(OnK7)"},
    {64, k32, T32, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6_32, "warp32K63D"},
    {64, k32, 0, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6_24, "warp24K63D"},
    {64, k32, BF | T32, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanPII32BF,
     "warp32BFPII"},
    {64, k32, BF, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanPII24BF, "warp24BFPII"},
    {64, kZ, BF | M, Id::kWarpPolygonK6, Id::kWarpTriangleK6Masked, Id::kWarpSpanK6Z16,
     "warpZK63D"},
    {64, kZ, Z32, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6Z32, "warpZK63D"},
    {128, k16, 0, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMX16, "warpPII"},
    {128, k16, BF, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMX16BF, "warpBFPII"},
    {128, k32, T32, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanPII32, "warp32PII"},
    {128, k32, BF, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanPII24BF, "warp24BFPII"},
    {128, kZ, Z32 | RAW, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMXZ32Raw,
     "warpZPII"},
    {128, kZ, M | Z32, Id::kWarpPolygonPII, Id::kWarpTrianglePIIMasked, Id::kWarpSpanMMXZ32,
     "warpZPII"},
    {128, kZ, M | RAW, Id::kWarpPolygonPII, Id::kWarpTrianglePIIMasked, Id::kWarpSpanP4Z16,
     "warpZPIV"},
    {128, kZ, 0, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanP4Z16, "warpZPIV"},
    // Classes the table does not name use the portable rows.
    {0, k16, 0, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC16, "warpC"},
    {32, k32, BF, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC24BF, "warp24BFC"},
    {255, kZ, Z32, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanCZ32, "warpZC"},
};

// The ASSERT_NE inside the loop returns from the test at the first missing row, so the cases after
// it go unchecked.
TEST(WarpRoutineTable, RowsByClassKeyAndConditions) {
  for (const RowCase& c : kRowCases) {
    // The conditions are cast to int so the uint8 prints as a number rather than as a character.
    SCOPED_TRACE(testing::Message() << "class " << c.processorClass << " key " << std::hex << c.key
                                    << " conditions " << int(c.conditions));
    const WarpRoutineRow* row = FindWarpRoutineRow(c.processorClass, c.key, c.conditions);
    ASSERT_NE(row, nullptr);
    // Ids are compared through their names, so a mismatch reports readable routine names.
    EXPECT_STREQ(WarpRoutineName(row->polygon), WarpRoutineName(c.polygon));
    EXPECT_STREQ(WarpRoutineName(row->triangle), WarpRoutineName(c.triangle));
    EXPECT_STREQ(WarpRoutineName(row->span), WarpRoutineName(c.span));
    // The name is checked separately because rows can share routines yet differ in name. On class
    // 64, filtered k16 uses the PII routines under "warpBFPII(OnK7)", while class 128 calls them
    // "warpBFPII".
    EXPECT_STREQ(row->name, c.name);
  }
}

// For each state below, none of the 32 condition values may produce a row, so no condition bits
// can supply a row for a missing class and key. For example, class 4 has k16 and kZ rows but none
// for 0x4028.
TEST(WarpRoutineTable, StatesWithoutRoutines) {
  const struct {
    std::uint32_t processorClass, key;
  } cases[] = {
      {1, 0x2E},    // a z-buffer with a texture
      {8, 0x402E},  // the same with 32-bit texels
      {1, 0x16},    // a 16-bit depth texture
      {4, 0x4028},  // 32-bit texels on the MMX class
      {1, 0x8028},  // a bit the warp never sets
      {128, 0x20},  // a target without a texture
      {1, 0},
  };
  for (const auto& c : cases) {
    for (std::uint8_t conditions = 0; conditions < 32; ++conditions) {
      EXPECT_EQ(FindWarpRoutineRow(c.processorClass, c.key, conditions), nullptr)
          << c.processorClass << " " << std::hex << c.key << " " << int(conditions);
    }
  }
}

// Each index below kCount is cast to an Id, which requires the ids to run contiguously from 0.
TEST(WarpRoutineTable, EveryRoutineHasANameAndAnEntry) {
  for (std::size_t i = 0; i < std::size_t(Id::kCount); ++i) {
    const auto id = Id(i);
    EXPECT_NE(WarpRoutine(id), nullptr) << i;
    // Only the first four characters are compared.
    EXPECT_EQ(std::strncmp(WarpRoutineName(id), "Warp", 4), 0) << i;
  }
}

TEST(WarpRoutineTable, EachNameRunsARoutineOfItsOwn) {
  // No family borrows another's routine: every id reaches a routine no other id reaches.
  std::set<RasterRoutine> routines;
  // set::insert returns false in .second for a routine already present, and the failure message
  // then names the id that repeats it.
  for (std::size_t i = 0; i < std::size_t(Id::kCount); ++i) {
    EXPECT_TRUE(routines.insert(WarpRoutine(Id(i))).second) << WarpRoutineName(Id(i));
  }
}

// The expected classes give the order of the feature tests. 3DNow gives 64 with CMOV and 16
// without. SSE2 counts only together with CMOV and SSE, reaching 128. MMX without CMOV stays at 4.
// An FPU without MMX gives 2, whether or not CMOV is present. No FPU gives 1.
TEST(WarpProcessorClass, FromFeatureWords) {
  namespace F = ProcessorFeature;
  const struct {
    std::uint32_t features, processorClass;
  } cases[] = {
      {F::k3DNow | F::kConditionalMoves | F::kMmx | F::kFpu, 64},
      {F::k3DNow | F::kMmx | F::kFpu, 16},
      {F::kMmx | F::kFpu, 4},
      {F::kMmx | F::kSse2 | F::kFpu, 4},  // SSE2 without CMOV is still the MMX class
      {F::kMmx | F::kConditionalMoves | F::kSse2 | F::kSse | F::kFpu, 128},
      {F::kMmx | F::kConditionalMoves | F::kSse | F::kFpu, 8},
      {F::kConditionalMoves | F::kFpu, 2},
      {F::kFpu, 2},
      {0, 1},
      {F::kConditionalMoves, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WarpProcessorClass(c.features), c.processorClass) << std::hex << c.features;
    // A fresh renderer is used for each case, with 0x1200 preset. SetProcessorClass must OR the
    // class in and keep the other bits, so class 64 yields 0x1240.
    CWarpRenderer renderer;
    renderer.m_Target = 0x1200;
    renderer.SetProcessorClass(c.features);
    EXPECT_EQ(renderer.m_Target, 0x1200 | c.processorClass);
  }
}

// A renderer bound to a 16-bit target and a face texture, ready for the panorama's selection.
class WarpSelectTest : public testing::Test {
 protected:
  // The class is set to 1 before the bindings because binding a target adds bits above the class.
  // After a 32-bit target the word reads 0x1001, and after a 24-bit one it reads 0x0801.
  void SetUp() override {
    m_Renderer.m_Target = 1;
    m_Renderer.SetRenderTarget(&m_Target16);
    m_Renderer.SetTexture(&m_Texture16);
  }

  CMemoryPixelBuffer m_Target16{8, 8, CPixelFormat(kPixelFormatR5G6B5)};
  CMemoryPixelBuffer m_Target24{8, 8, CPixelFormat(kPixelFormatR8G8B8)};
  CMemoryPixelBuffer m_Target32{8, 8, CPixelFormat(kPixelFormatX8R8G8B8)};
  CMemoryPixelBuffer m_Texture16{4, 4, CPixelFormat(kPixelFormatR5G6B5)};
  CMemoryPixelBuffer m_Texture32{4, 4, CPixelFormat(kPixelFormatA8R8G8B8)};
  CMemoryPixelBuffer m_Z16{8, 8, CPixelFormat(kPixelFormatZ16)};
  CMemoryPixelBuffer m_Z32{8, 8, CPixelFormat(kPixelFormatZ32)};
  // The renderer is declared last, so it is built after the buffers and destroyed before them. Its
  // construction also empties the shared selection cache at the start of every test.
  CWarpRenderer m_Renderer;
};

TEST_F(WarpSelectTest, PublishesTheRowAndCachesTheWords) {
  m_Renderer.SetRenderTarget(&m_Target32);
  m_Renderer.SetTexture(&m_Texture32);
  // SelectRoutines publishes its result only through the globals checked below.
  m_Renderer.SelectRoutines(WarpFlag::kFiltered);
  const WarpRoutineRow* row = FindWarpRoutineRow(1, 0x4028, C::kFiltered | C::kTarget32);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(PolygonRoutine, WarpRoutine(row->polygon));
  EXPECT_EQ(TriangleRoutine, WarpRoutine(row->triangle));
  EXPECT_EQ(SpanRoutine, WarpRoutine(row->span));
  EXPECT_STREQ(RasterDriverName, "warp32BFC");
  // The cached render state is the table key 0x4028, not the flag value that was passed in.
  EXPECT_EQ(CurrentRenderState, 0x4028u);
  EXPECT_EQ(CurrentDriverMask, 0x1001u);

  // A 24-bit target takes the 24-bit spans.
  m_Renderer.SetRenderTarget(&m_Target24);
  // Binding a 24-bit target changes the target word, so the cache misses. Without T32 the k32
  // lookup then falls to the 24-bit filtered row.
  m_Renderer.SelectRoutines(WarpFlag::kFiltered);
  EXPECT_STREQ(RasterDriverName, "warp24BFC");
  EXPECT_EQ(CurrentDriverMask, 0x0801u);
}

TEST_F(WarpSelectTest, DepthDrawingByZBufferAndMask) {
  // Writing 8 replaces the whole word, including the bits the SetUp bindings added. Clearing the
  // target and texture then leaves only the depth bindings, which give the kZ key.
  m_Renderer.m_Target = 8;
  m_Renderer.SetRenderTarget(nullptr);
  m_Renderer.SetTexture(nullptr);
  m_Renderer.SetDepthTexture(&m_Texture32);
  m_Renderer.SetZBuffer(&m_Z32);
  // kWholeDepth together with a 32-bit z-buffer selects the raw 32-bit span.
  m_Renderer.SelectRoutines(WarpFlag::kWholeDepth);
  EXPECT_EQ(SpanRoutine, WarpRoutine(Id::kWarpSpanMMXZ32Raw));
  EXPECT_STREQ(RasterDriverName, "warpZPII");
  m_Renderer.SetZBuffer(&m_Z16);
  // The same depth texture with a 16-bit z-buffer and no whole-depth flag takes the 16-bit span.
  m_Renderer.SelectRoutines(0);
  EXPECT_EQ(SpanRoutine, WarpRoutine(Id::kWarpSpanMMXZ16));

  // The same bindings on class 1 fall to the portable depth span.
  m_Renderer.m_Target = 1;
  m_Renderer.SetZBuffer(&m_Z32);
  m_Renderer.SelectRoutines(0);
  EXPECT_EQ(SpanRoutine, WarpRoutine(Id::kWarpSpanCZ32));
  EXPECT_STREQ(RasterDriverName, "warpZC");
}

// When no row is found, only PolygonRoutine is cleared. The name, the other routines and the
// cached words keep their values, so a null polygon routine is the only sign of the failure.
TEST_F(WarpSelectTest, NoRowClearsOnlyThePolygonRoutine) {
  m_Renderer.SelectRoutines(0);
  const RasterRoutine triangle = TriangleRoutine;
  const RasterRoutine span = SpanRoutine;
  const std::uint32_t state = CurrentRenderState;
  const std::uint32_t target = CurrentDriverMask;
  // The first selection must find a row, or a null polygon routine afterwards would prove nothing.
  ASSERT_NE(PolygonRoutine, nullptr);

  // A z-buffer with a texture.
  m_Renderer.SetZBuffer(&m_Z32);
  m_Renderer.SelectRoutines(1);
  EXPECT_EQ(PolygonRoutine, nullptr);
  EXPECT_EQ(TriangleRoutine, triangle);
  EXPECT_EQ(SpanRoutine, span);
  EXPECT_STREQ(RasterDriverName, "warpC");
  EXPECT_EQ(CurrentRenderState, state);
  EXPECT_EQ(CurrentDriverMask, target);

  // A 32-bit texture on the MMX class.
  m_Renderer.SetZBuffer(nullptr);
  // Class 4 has no rows for 32-bit texels, so binding the 32-bit texture leaves it with no
  // routines.
  m_Renderer.m_Target = 4;
  m_Renderer.SetTexture(&m_Texture32);
  m_Renderer.SelectRoutines(2);
  EXPECT_EQ(PolygonRoutine, nullptr);
}

TEST_F(WarpSelectTest, TheCache) {
  // The panorama's flags never equal a render-state word: every call selects afresh.
  m_Renderer.SelectRoutines(WarpFlag::kPanorama);
  EXPECT_STREQ(RasterDriverName, "warpC");
  // The name is overwritten so the next check shows that the second call really wrote it again.
  RasterDriverName = "other";
  m_Renderer.SelectRoutines(WarpFlag::kPanorama);
  EXPECT_STREQ(RasterDriverName, "warpC");

  // Flags and target word equal to the cached words return at once.
  CurrentRenderState = 0x1234;
  CurrentDriverMask = m_Renderer.m_Target;
  RasterDriverName = "other";
  PolygonRoutine = nullptr;
  m_Renderer.SelectRoutines(0x1234);
  EXPECT_STREQ(RasterDriverName, "other");
  // The early return leaves even a null polygon routine in place.
  EXPECT_EQ(PolygonRoutine, nullptr);
  // Another target word does not.
  CurrentDriverMask = m_Renderer.m_Target + 1;
  m_Renderer.SelectRoutines(0x1234);
  EXPECT_STREQ(RasterDriverName, "warpC");

  // Construction empties the cache.
  CWarpRenderer another;
  EXPECT_EQ(CurrentRenderState, kNoCachedSelection);
  EXPECT_EQ(CurrentDriverMask, kNoCachedSelection);
}

}  // namespace
