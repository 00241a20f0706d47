// Zoomed drawing: every destination pixel shows the source pixel nearest to its upper left with
// that pixel's run effect, placed by the scaled hot spot and clipped like plain drawing; and the
// answers of the two entries, zoom factors of 0, below 0 and NaN, and sizes past the step range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vyx_test_support.h"

namespace {

using namespace vyxtest;
namespace flag = vyx::flag;

// Rows with every run kind of the frame's coding; index pixels 1 to 12, or pixels of those
// colours. The last row ends early: its tail is transparent.
CVyxFrame Frame(std::uint32_t flags, const std::vector<std::uint32_t>& colours) {
  // Index bodies store i itself, which the palette built from the same list maps to colours[i].
  // Pixel bodies store colours[i] directly, so both kinds show the same colours.
  const bool indexed = (flags & flag::kIndexStream) != 0;
  auto px = [&](int i) { return indexed ? static_cast<std::uint32_t>(i) : colours[i]; };
  std::vector<CVyxRow> rows;
  if (flags & flag::kAlpha) {
    rows = {
        {CVyxRun::Blend({0, 10, 20, 31, 5, 25}, {px(1), px(2), px(3), px(4), px(5), px(6)})},
        {CVyxRun::Skip(1), CVyxRun::Copy({px(7), px(8), px(9)}), CVyxRun::Shade(2, 12)},
        {CVyxRun::Shade(3, 20), CVyxRun::Blend({30, 1}, {px(10), px(11)}), CVyxRun::Copy({px(12)})},
        {CVyxRun::Copy({px(1), px(2), px(3), px(4), px(5), px(6)})},
        {CVyxRun::Skip(2), CVyxRun::Blend({16}, {px(4)})},
    };
  } else {
    // Each row is at most six pixels wide. The skips leave transparent holes at different columns,
    // so the sampled pixels show whether a hole or a pixel was picked.
    rows = {
        {CVyxRun::Copy({px(1), px(2), px(3), px(4), px(5), px(6)})},
        {CVyxRun::Skip(1), CVyxRun::Copy({px(7), px(8), px(9)}), CVyxRun::Skip(1),
         CVyxRun::Copy({px(10)})},
        {CVyxRun::Skip(3), CVyxRun::Copy({px(11), px(12), px(1)})},
        {CVyxRun::Copy({px(2), px(3)}), CVyxRun::Skip(3), CVyxRun::Copy({px(4)})},
        {CVyxRun::Skip(2), CVyxRun::Copy({px(5)})},
    };
  }
  // Six columns, five rows and hot spot (1, 2). `ExpectSampling` undoes the hot spot by drawing at
  // (1, 2) and by scaling it.
  return CVyxFrame::Of(6, rows, 1, 2);
}

// Entry 0 stays 0 and entries 1 to 12 are distinct nonzero values. For 16-bit kinds they stay
// below 0x10000 (0x0521 for 1, 0x328C for 12); for the others they stay below 0x1000000
// (0x00132231 for 1).
std::vector<std::uint32_t> Colours(std::uint32_t flags) {
  std::vector<std::uint32_t> colours = {0};
  for (std::uint32_t i = 1; i <= 12; ++i) {
    colours.push_back((flags & flag::kPalette16) || (flags & flag::kPixels16)
                          ? 0x0421u * i + 0x0100u
                          : 0x00102030u * i + 0x00030201u);
  }
  return colours;
}

CVyxBodyPlan Plan(std::uint32_t flags) {
  const std::vector<std::uint32_t> colours = Colours(flags);
  return {flags, colours, {Frame(flags, colours)}};
}

// The frame kinds and pixel kinds that have zoomed routines, per mode.
struct ZoomBody {
  int mode;
  std::uint32_t flags;
};
// Each of the three frame kinds goes with 16-bit index, 32-bit index and 16-bit pixel bodies in
// modes 0 and 1, and with 32-bit index bodies only in mode 2. That gives 7 bodies per kind, 21 in
// all.
std::vector<ZoomBody> ZoomBodies() {
  std::vector<ZoomBody> bodies;
  for (std::uint32_t kind : {0u, flag::kAlpha, flag::kAlpha | flag::kShadow}) {
    for (int mode : {0, 1}) {
      for (std::uint32_t pixels : {kinds::kIndex16, kinds::kIndex32, kinds::kPixels16Body}) {
        bodies.push_back({mode, pixels | kind});
      }
    }
    bodies.push_back({2, kinds::kIndex32 | kind});
  }
  return bodies;
}

std::string Describe(const ZoomBody& b) {
  return "mode " + std::to_string(b.mode) + " flags " + std::to_string(b.flags);
}

// 16.16 steps and scales as the zoom defines them.
std::uint32_t Step(int from, int to) {
  // The shift is done in 64 bits so large sizes do not overflow, and the quotient truncates. For
  // example, Step(10, 3) = 655360 / 3 = 218453, about 3.333 in 16.16.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(from) << 16) / to);
}

template <class P>
void ExpectSampling(const std::vector<std::uint8_t>& body, int W, int H, const std::string& what) {
  constexpr P kBackground = static_cast<P>(0x9A6B5C3D);
  // What each source pixel does to the background: a plain drawing of the frame.
  Canvas<P> reference(6, 5, kBackground);
  // Drawing at the hot spot puts the frame's upper left at (0, 0), so each reference pixel is the
  // result at that source position, and holes keep the background.
  ASSERT_EQ(Vyx_Aff(body.data(), reference.Whole(), 1, 2, 0), VYX_OK);
  // A margin of 20 on each side holds the whole zoomed frame after it is shifted by the scaled hot
  // spot.
  Canvas<P> zoomed(W + 40, H + 40, kBackground);
  ASSERT_EQ(Vyx_AffZoom(body.data(), zoomed.Whole(), 20, 20, W, H, 0), VYX_OK);
  ASSERT_TRUE(zoomed.BorderIntact());
  // Hot spot (1, 2) scaled down to whole destination pixels.
  const int left = 20 - static_cast<int>((1ull * Step(W, 6)) >> 16);
  const int top = 20 - static_cast<int>((2ull * Step(H, 5)) >> 16);
  for (int y = 0; y < zoomed.height(); ++y) {
    for (int x = 0; x < zoomed.width(); ++x) {
      const int i = x - left;
      const int j = y - top;
      P expected = kBackground;
      if (i >= 0 && i < W && j >= 0 && j < H) {
        // The source column is floored. For W 13, Step(6, 13) = 30247, and column 12 gives 362964
        // >> 16 = 5, the last source column.
        const int sx = static_cast<int>((static_cast<std::uint64_t>(i) * Step(6, W)) >> 16);
        const int sy = static_cast<int>((static_cast<std::uint64_t>(j) * Step(5, H)) >> 16);
        expected = reference.At(sx, sy);
      }
      // Every canvas pixel is checked, so anything drawn outside the zoomed box also fails.
      ASSERT_EQ(zoomed.At(x, y), expected)
          << what << " zoomed to " << W << " x " << H << ", pixel (" << x << ", " << y << ")";
    }
  }
}

TEST(ZoomTest, EveryDestinationPixelTakesTheNearestSourcePixelsEffect) {
  // The sizes cover the frame's own size, doubling, halving, uneven ratios, a single pixel, and
  // one axis stretched while the other shrinks.
  const std::pair<int, int> sizes[] = {{6, 5}, {12, 10}, {3, 2}, {13, 7}, {1, 1}, {20, 3}, {4, 16}};
  for (const ZoomBody& b : ZoomBodies()) {
    InitMode(b.mode);
    const std::vector<std::uint8_t> body = Loaded(Plan(b.flags));
    for (const auto& [W, H] : sizes) {
      if (b.mode == 2) {
        ExpectSampling<std::uint32_t>(body, W, H, Describe(b));
      } else {
        ExpectSampling<std::uint16_t>(body, W, H, Describe(b));
      }
    }
  }
}

// The return values are not checked here; the whole-canvas comparison decides the test.
TEST(ZoomTest, AtTheFramesOwnSizeItDrawsWhatPlainDrawingDraws) {
  for (const ZoomBody& b : ZoomBodies()) {
    InitMode(b.mode);
    const std::vector<std::uint8_t> body = Loaded(Plan(b.flags));
    Canvas<std::uint32_t> plain(12, 10, 0x12345678);
    Canvas<std::uint32_t> zoomed(12, 10, 0x12345678);
    // Mode 2 draws 32-bit pixels and modes 0 and 1 draw 16-bit ones, so each case compares
    // canvases of its own width.
    if (b.mode == 2) {
      Vyx_Aff(body.data(), plain.Whole(), 4, 3, 0);
      Vyx_AffZoom(body.data(), zoomed.Whole(), 4, 3, 6, 5, 0);
      EXPECT_EQ(zoomed.All(), plain.All()) << Describe(b);
    } else {
      Canvas<std::uint16_t> plain16(12, 10, 0x5678);
      Canvas<std::uint16_t> zoomed16(12, 10, 0x5678);
      Vyx_Aff(body.data(), plain16.Whole(), 4, 3, 0);
      Vyx_AffZoom(body.data(), zoomed16.Whole(), 4, 3, 6, 5, 0);
      EXPECT_EQ(zoomed16.All(), plain16.All()) << Describe(b);
    }
  }
}

TEST(ZoomTest, TenColumnsToThreeShowColumnsZeroThreeAndSix) {
  InitMode(2);
  std::vector<std::uint32_t> palette = {0};
  std::vector<std::uint32_t> row;
  for (std::uint32_t i = 1; i <= 10; ++i) {
    palette.push_back(0x00010101u * i);
    row.push_back(i);
  }
  const std::vector<std::uint8_t> body =
      Loaded({kinds::kIndex32, palette, {CVyxFrame::Of(10, {{CVyxRun::Copy(row)}})}});
  Canvas<std::uint32_t> canvas(5, 1, 0);
  // Step(10, 3) = 218453, so destination columns 0, 1 and 2 sample 0, 218453 >> 16 = 3 and 436906
  // >> 16 = 6, which are palette entries 1, 4 and 7. Columns 3 and 4 lie past the zoomed width and
  // keep 0.
  ASSERT_EQ(Vyx_AffZoom(body.data(), canvas.Whole(), 0, 0, 3, 1, 0), VYX_OK);
  EXPECT_EQ(canvas.Row(0), (std::vector<std::uint32_t>{palette[1], palette[4], palette[7], 0, 0}));
  ASSERT_TRUE(canvas.BorderIntact());
}

TEST(ZoomTest, HotSpotsScaleWithTheFrame) {
  InitMode(2);
  // A 10 x 10 square of index 1 with hot spot (-3, -3), which places it right of and below the
  // drawing position.
  const CVyxFrame frame = CVyxFrame::Of(
      10, std::vector<CVyxRow>(10, CVyxRow{CVyxRun::Copy(std::vector<std::uint32_t>(10, 1))}), -3,
      -3);
  const std::vector<std::uint8_t> body = Loaded({kinds::kIndex32, {0, 0x00FFFFFF}, {frame}});
  struct Case {
    float factor;
    int offset;  // of the top-left corner from the position: minus the scaled hot spot
    int size;
  };
  // -3 x 1.5 = -4.5 rounds toward minus infinity.
  const Case cases[] = {{2.0f, 6, 20}, {1.5f, 5, 15}, {0.5f, 2, 5}};
  for (const Case& c : cases) {
    Canvas<std::uint32_t> canvas(40, 40, 0);
    ASSERT_EQ(Vyx_ZoomCoef(body.data(), canvas.Whole(), 5, 7, c.factor, 0), VYX_OK);
    // With factor 2 the scaled hot spot is -6, so the square starts 6 past (5, 7). Factor 1.5
    // gives -4.5, taken as -5, so the offset is 5. Factor 0.5 gives -1.5, taken as -2.
    EXPECT_TRUE(HoldsRect(canvas, 5 + c.offset, 7 + c.offset, c.size, c.size, 0x00FFFFFFu, 0u))
        << "factor " << c.factor;
  }
}

TEST(ZoomTest, FactorsAndPositions) {
  InitMode(2);
  // A 2 x 2 frame with hot spot (1, 1). Its stored position (6, 5) is used only by the body built
  // with `kStoredPosition`.
  CVyxFrame frame = CVyxFrame::Of(2, {{CVyxRun::Copy({1, 1})}, {CVyxRun::Copy({1, 1})}}, 1, 1);
  frame.storedX = 6;
  frame.storedY = 5;
  const std::vector<std::uint32_t> palette = {0, 0x00ABCDEF};
  const std::vector<std::uint8_t> plain = Loaded({kinds::kIndex32, palette, {frame}});
  const std::vector<std::uint8_t> stored =
      Loaded({kinds::kIndex32 | flag::kStoredPosition, palette, {frame}});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>* body;
    int32_t x, y;
    float factor;
    int32_t result;
    int left, top, size;  // the covered square; size 0: nothing drawn
  };
  // Factor 1.5 makes the hot spot 1.5, taken as 1, so the square starts at 3. The stored case
  // scales (6, 5) to (12, 10) and subtracts the scaled hot spot 2, giving (10, 8). Without stored
  // positions the frame lands as if drawn at (0, 0), so only its pixel (0, 0) is on the canvas and
  // y 9 plays no part. Factor 32768 would give 65536 pixels. Factors 0 and -0 answer
  // `VYX_ERR_DLL`, while the other bad factors answer `VYX_OK` and draw nothing.
  const Case cases[] = {
      {"factor 1", &plain, 4, 4, 1.0f, VYX_OK, 3, 3, 2},
      {"factor 2", &plain, 4, 4, 2.0f, VYX_OK, 2, 2, 4},
      {"factor 1.5 truncates the size", &plain, 4, 4, 1.5f, VYX_OK, 3, 3, 3},
      {"factor 0 answers 1", &plain, 4, 4, 0.0f, VYX_ERR_DLL, 0, 0, 0},
      {"factor -0 answers 1", &plain, 4, 4, -0.0f, VYX_ERR_DLL, 0, 0, 0},
      {"negative factor", &plain, 4, 4, -1.0f, VYX_OK, 0, 0, 0},
      {"NaN factor", &plain, 4, 4, nan, VYX_OK, 0, 0, 0},
      {"infinite factor", &plain, 4, 4, inf, VYX_OK, 0, 0, 0},
      {"huge factor", &plain, 4, 4, 1e30f, VYX_OK, 0, 0, 0},
      {"size 65536", &plain, 4, 4, 32768.0f, VYX_OK, 0, 0, 0},
      {"stored position without stored positions", &plain, VYX_STORED_POSITION, 9, 1.0f, VYX_OK, -1,
       -1, 2},
      {"stored position times the factor", &stored, VYX_STORED_POSITION, 0, 2.0f, VYX_OK, 10, 8, 4},
      {"any other x", &stored, 4, 4, 2.0f, VYX_OK, 2, 2, 4},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh canvas so that nothing drawn by an earlier case carries over.
    Canvas<std::uint32_t> canvas(20, 20, 0);
    ASSERT_EQ(Vyx_ZoomCoef(c.body->data(), canvas.Whole(), c.x, c.y, c.factor, 0), c.result)
        << c.what;
    ASSERT_TRUE(canvas.BorderIntact()) << c.what;
    // Size 0 means the whole canvas must still hold 0.
    EXPECT_TRUE(HoldsRect(canvas, c.left, c.top, c.size, c.size, 0x00ABCDEFu, 0u)) << c.what;
  }
}

TEST(ZoomTest, FactorsNotExactInBinaryScaleByTheirExactValue) {
  // 0.7f is a little below 0.7: ten columns times it are 6.99..., so 6 columns, where a float
  // product rounds up to 7. The stored position scales the same way.
  InitMode(2);
  // Hot spot 0 and stored position (20, 10), so the square's corner is the scaled stored position.
  CVyxFrame frame = CVyxFrame::Of(
      10, std::vector<CVyxRow>(10, CVyxRow{CVyxRun::Copy(std::vector<std::uint32_t>(10, 1))}), 0,
      0);
  frame.storedX = 20;
  frame.storedY = 10;
  const std::vector<std::uint8_t> body =
      Loaded({kinds::kIndex32 | flag::kStoredPosition, {0, 0x00ABCDEF}, {frame}});
  struct Case {
    float factor;
    int left, top, size;
  };
  // 0.9f is also just below 0.9: 20 x 0.9f is 17.99..., so 17, and 10 columns give 8. 2.3f is just
  // below 2.3, giving 45 and 22.
  const Case cases[] = {{0.7f, 13, 6, 6}, {0.9f, 17, 8, 8}, {2.3f, 45, 22, 22}};
  for (const Case& c : cases) {
    Canvas<std::uint32_t> canvas(80, 80, 0);
    ASSERT_EQ(Vyx_ZoomCoef(body.data(), canvas.Whole(), VYX_STORED_POSITION, 0, c.factor, 0),
              VYX_OK);
    EXPECT_TRUE(HoldsRect(canvas, c.left, c.top, c.size, c.size, 0x00ABCDEFu, 0u))
        << "factor " << c.factor;
    Canvas<std::uint32_t> placed(80, 80, 0);
    // With hot spot 0, a plain position is the top-left corner unchanged.
    ASSERT_EQ(Vyx_ZoomCoef(body.data(), placed.Whole(), 3, 4, c.factor, 0), VYX_OK);
    EXPECT_TRUE(HoldsRect(placed, 3, 4, c.size, c.size, 0x00ABCDEFu, 0u)) << "factor " << c.factor;
  }
}

TEST(ZoomTest, SizesOutsideTheStepRangeDrawNothing) {
  InitMode(0);
  const std::vector<std::uint8_t> body = Loaded(Plan(kinds::kIndex16 | flag::kAlpha));
  // Zero, negative, 65536, and the int32 extremes all lie outside 1 to 65535.
  const std::pair<int32_t, int32_t> sizes[] = {{65536, 5},
                                               {6, 65536},
                                               {70000, 70000},
                                               {0, 5},
                                               {6, 0},
                                               {-6, 5},
                                               {6, -5},
                                               {std::numeric_limits<int32_t>::max(), 1},
                                               {std::numeric_limits<int32_t>::min(), 1}};
  for (const auto& [W, H] : sizes) {
    Canvas<std::uint16_t> canvas(16, 16, 0x1234);
    // Positions 0, -40000 and 8 place the frame on the canvas, far outside it and inside it.
    for (int32_t at : {0, -40000, 8}) {
      EXPECT_EQ(Vyx_AffZoom(body.data(), canvas.Whole(), at, at, W, H, 0), VYX_OK);
    }
    // 16 x 16 canvas, so all 256 pixels must keep the fill.
    EXPECT_EQ(canvas.All(), std::vector<std::uint16_t>(256, 0x1234)) << W << " x " << H;
    EXPECT_TRUE(canvas.BorderIntact());
  }
  // The largest size draws, inside the clip rectangle only.
  Canvas<std::uint16_t> canvas(16, 16, 0x1234);
  EXPECT_EQ(Vyx_AffZoom(body.data(), canvas.Whole(), 0, 0, 65535, 65535, 0), VYX_OK);
  EXPECT_NE(canvas.All(), std::vector<std::uint16_t>(256, 0x1234));
  EXPECT_TRUE(canvas.BorderIntact());
}

TEST(ZoomTest, ClippedZoomEqualsTheVisiblePartOfAnUnclippedOne) {
  for (const ZoomBody& b : ZoomBodies()) {
    if (b.flags & flag::kPalette16) continue;  // the other pixel kinds walk the same loop
    InitMode(b.mode);
    const std::vector<std::uint8_t> body = Loaded(Plan(b.flags));
    for (const auto& [W, H] : {std::pair{13, 7}, std::pair{4, 3}}) {
      // W and H are captured by value, so every draw at the 23 x 27 = 621 offsets zooms to the
      // same size.
      const DrawCall draw = [W, H](const void* body, const VyxTarget* t, int32_t x, int32_t y) {
        return Vyx_AffZoom(body, t, x, y, W, H, 0);
      };
      if (b.mode == 2) {
        ExpectClippedLikeUnclipped<std::uint32_t>(body, draw, Describe(b));
      } else {
        ExpectClippedLikeUnclipped<std::uint16_t>(body, draw, Describe(b));
      }
    }
  }
}

TEST(ZoomTest, AnswersAndFramesWithoutZoomedRoutine) {
  // Two pixels of index 1 and 2, both white in the palettes below, so any drawing shows against
  // 0x77.
  const CVyxFrame frame = CVyxFrame::Of(2, {{CVyxRun::Copy({1, 2})}});
  for (int mode : {0, 1, 2}) {
    InitMode(mode);
    const std::vector<std::uint8_t> flat =
        Loaded({kinds::kIndex32, {0, 0x00FFFFFF, 0x00FFFFFF}, {frame, std::nullopt}});
    const std::vector<std::uint8_t> grouped =
        Loaded({kinds::kIndex32 | flag::kGrouped, {0, 0x00FFFFFF}, {}, {CVyxGroup{frame}}});
    // 32-bit pixels have no zoomed routine in any mode.
    const std::vector<std::uint8_t> wide =
        Loaded({kinds::kPixels32Body, {}, {CVyxFrame::Of(2, {{CVyxRun::Copy({0xFFFFFF, 1})}})}});
    Canvas<std::uint32_t> canvas(8, 4, 0x77);
    VyxTarget target = canvas.Target();
    if (mode != 2) target.pitch *= 2;  // 16-bit pixels over the same memory
    struct Case {
      const char* what;
      int32_t result, expected;
    };
    // Each call runs while the array is built, in the order listed and before any check, and every
    // call targets the same canvas.
    const Case cases[] = {
        {"frame equal to the count", Vyx_AffZoom(flat.data(), &target, 0, 0, 4, 2, 2),
         VYX_ERR_SPRITE_TYPE},
        {"empty frame", Vyx_AffZoom(flat.data(), &target, 0, 0, 4, 2, 1), VYX_OK},
        {"empty frame by factor", Vyx_ZoomCoef(flat.data(), &target, 0, 0, 2.0f, 1), VYX_OK},
        {"missing frame by factor", Vyx_ZoomCoef(flat.data(), &target, 0, 0, 2.0f, 5),
         VYX_ERR_SPRITE_TYPE},
        {"grouped body", Vyx_AffZoom(grouped.data(), &target, 0, 0, 4, 2, 0), VYX_ERR_SPRITE_TYPE},
        {"32-bit pixels", Vyx_AffZoom(wide.data(), &target, 0, 0, 4, 2, 0), VYX_OK},
        {"32-bit pixels by factor", Vyx_ZoomCoef(wide.data(), &target, 0, 0, 2.0f, 0), VYX_OK},
        {"null target", Vyx_AffZoom(flat.data(), nullptr, 0, 0, 4, 2, 0), VYX_ERR_SPRITE_TYPE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what << ", mode " << mode;
    // No case may draw. The errors, the empty frame and the 32-bit pixel body all leave the 32
    // pixels at 0x77.
    EXPECT_EQ(canvas.All(), std::vector<std::uint32_t>(32, 0x77)) << "mode " << mode;
  }
}

}  // namespace
