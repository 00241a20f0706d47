// Plain drawing: every slot with a routine in every mode, each run kind's effect on the target,
// clipping, placement and the answers of the two entries.
#include <gtest/gtest.h>

#include <string>

#include "vyx_test_support.h"

namespace {

using namespace vyxtest;
namespace flag = vyx::flag;

// FlagsOf indexes its tables by these enumerators' positions, so their order must match pixels[]
// and kind[].
enum class Pixels { kIndex16, kIndex32, kDirect16, kDirect32 };
enum class Kind { kPlain, kAlpha, kShadow };

const char* Name(Pixels p) {
  switch (p) {
    case Pixels::kIndex16:
      return "index/16-bit palette";
    case Pixels::kIndex32:
      return "index/32-bit palette";
    case Pixels::kDirect16:
      return "16-bit pixels";
    // The default case covers kDirect32.
    default:
      return "32-bit pixels";
  }
}

std::uint32_t FlagsOf(Pixels p, Kind k) {
  const std::uint32_t pixels[] = {kinds::kIndex16, kinds::kIndex32, kinds::kPixels16Body,
                                  kinds::kPixels32Body};
  const std::uint32_t kind[] = {0, flag::kAlpha, flag::kAlpha | flag::kShadow};
  return pixels[static_cast<int>(p)] | kind[static_cast<int>(k)];
}

bool Is16(Pixels p) { return p == Pixels::kIndex16 || p == Pixels::kDirect16; }

// Red, green and blue as the file holds them: palette entries 1 to 3 or the pixels themselves.
std::uint32_t FileColour(Pixels p, int c) {
  static const std::uint32_t k16[] = {0x7C00, 0x03E0, 0x001F};
  static const std::uint32_t k32[] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  return Is16(p) ? k16[c] : k32[c];
}
std::uint32_t Pixel(Pixels p, int c) {
  // Index bodies refer to palette entries 1 to 3, the colours PlanOf places after entry 0.
  return p == Pixels::kIndex16 || p == Pixels::kIndex32 ? static_cast<std::uint32_t>(c + 1)
                                                        : FileColour(p, c);
}

// The same colours on the screen after loading.
std::uint32_t Screen(int mode, Pixels p, int c) {
  // Mode 2 keeps the file's 32-bit values. Mode 0 is 5:6:5 and mode 1 is 5:5:5.
  if (mode == 2) return FileColour(p, c);
  static const std::uint32_t kMode0[] = {0xF800, 0x07E0, 0x001F};
  static const std::uint32_t kMode1[] = {0x7C00, 0x03E0, 0x001F};
  // The file's green 31 (0x03E0) becomes 62 << 5 = 0x07C0, while a 32-bit 0xFF green reaches the
  // full 0x07E0.
  if (mode == 0 && c == 1 && Is16(p)) return 0x07C0;  // 5:5:5 green gains a zero low bit
  return mode == 0 ? kMode0[c] : kMode1[c];
}

CVyxBodyPlan PlanOf(Pixels p, Kind k, std::vector<CVyxRow> rows, bool grouped = false) {
  // The palette is 0 followed by the three file colours, so palette entry c + 1 holds colour c.
  CVyxBodyPlan plan{FlagsOf(p, k), {0, FileColour(p, 0), FileColour(p, 1), FileColour(p, 2)}, {}};
  const CVyxFrame frame = CVyxFrame::Of(8, std::move(rows));
  // A grouped plan sets kGrouped and puts the frame in slot 0 of its only group; a flat plan makes
  // it frame 0.
  if (grouped) {
    plan.flags |= flag::kGrouped;
    plan.groups = {CVyxGroup{frame}};
  } else {
    plan.frames = {frame};
  }
  return plan;
}

// Background and what each effect makes of it, per mode.
struct ModeValues {
  std::uint32_t background;
  std::uint32_t darkenedByLevel0;  // scaled by 31/32
  std::uint32_t shadedAtLevel15;
  std::uint32_t halved;          // shade run of a shadow frame
  std::uint32_t blueOverLevel0;  // blend of blue at level 0
};
// Each row is indexed by mode. In mode 2 the halved value also clears the top byte, and blue over
// level 0 saturates: 0xF7 + 0xFF is clamped to 0xFF.
const ModeValues kModes[] = {
    {0xFFFF, 0xF79E, 0x7BEF, 0x7BEF, 0x001F + 0xF79E},
    {0x7FFF, 0x7BBE, 0x3DEF, 0x3DEF, 0x001F + 0x7BBE},
    {0xFFFFFFFF, 0xF7F7F7F7, 0x7F7F7F7F, 0x007F7F7F, 0xF7F7F7FF},  // blue byte saturates
};

// Draws frame 0, or slot 0 of group 0, at (0, 0) on an eight-by-one canvas and widens the row to
// 32-bit values.
template <class P>
std::vector<std::uint32_t> DrawRow(const std::vector<std::uint8_t>& body, std::uint32_t background,
                                   bool grouped, int32_t* result) {
  Canvas<P> canvas(8, 1, static_cast<P>(background));
  VyxTarget target = canvas.Target();
  *result = grouped ? Spw_Aff(body.data(), &target, 0, 0) : Vyx_Aff(body.data(), &target, 0, 0, 0);
  EXPECT_TRUE(canvas.BorderIntact());
  const std::vector<P> row = canvas.Row(0);
  return std::vector<std::uint32_t>(row.begin(), row.end());
}

TEST(DrawTest, EverySlotAndRunKindInEveryMode) {
  struct Combo {
    int mode;
    Pixels pixels;
  };
  // Mode 2 has no combos with 16-bit palettes or 16-bit pixels; SlotsWithoutRoutineDrawNothing
  // covers those.
  const Combo combos[] = {
      {0, Pixels::kIndex16}, {0, Pixels::kIndex32},  {0, Pixels::kDirect16}, {0, Pixels::kDirect32},
      {1, Pixels::kIndex16}, {1, Pixels::kIndex32},  {1, Pixels::kDirect16}, {1, Pixels::kDirect32},
      {2, Pixels::kIndex32}, {2, Pixels::kDirect32},
  };
  for (const Combo& combo : combos) {
    const ModeValues& v = kModes[combo.mode];
    const Pixels p = combo.pixels;
    auto red = Screen(combo.mode, p, 0), green = Screen(combo.mode, p, 1),
         blue = Screen(combo.mode, p, 2);
    const std::uint32_t D = v.background;
    for (Kind kind : {Kind::kPlain, Kind::kAlpha, Kind::kShadow}) {
      std::vector<CVyxRow> rows;
      std::vector<std::uint32_t> expected;
      if (kind == Kind::kPlain) {
        rows = {{CVyxRun::Copy({Pixel(p, 0), Pixel(p, 1)}), CVyxRun::Skip(1),
                 CVyxRun::Copy({Pixel(p, 2)})}};
        // The plain row covers four pixels, so the last four keep the background D.
        expected = {red, green, D, blue, D, D, D, D};
      } else {
        // These runs cover 1 + 2 + 2 + 1 + 1 = 7 pixels. Blend level 31 gives green exactly, level
        // 0 adds blue to 31/32 of D, and the eighth pixel stays D.
        rows = {{CVyxRun::Copy({Pixel(p, 0)}), CVyxRun::Blend({31, 0}, {Pixel(p, 1), Pixel(p, 2)}),
                 CVyxRun::Shade(2, 15), CVyxRun::Skip(1), CVyxRun::Copy({Pixel(p, 0)})}};
        // An alpha frame shades at the run's level 15; a shadow frame halves and ignores the
        // level.
        const std::uint32_t shade = kind == Kind::kAlpha ? v.shadedAtLevel15 : v.halved;
        expected = {red, green, v.blueOverLevel0, shade, shade, D, red, D};
      }
      // The flat and grouped bodies must draw identical rows.
      for (bool grouped : {false, true}) {
        InitMode(combo.mode);
        const std::vector<std::uint8_t> body = Loaded(PlanOf(p, kind, rows, grouped));
        int32_t result = -1;
        const auto row = combo.mode == 2 ? DrawRow<std::uint32_t>(body, D, grouped, &result)
                                         : DrawRow<std::uint16_t>(body, D, grouped, &result);
        EXPECT_EQ(result, VYX_OK);
        EXPECT_EQ(row, expected) << "mode " << combo.mode << ", " << Name(p) << ", kind "
                                 << static_cast<int>(kind) << (grouped ? ", grouped" : "");
      }
    }
  }
}

// The flat entry answers VYX_OK while drawing nothing; the group entry refuses with
// VYX_ERR_SPRITE_TYPE. A 32-bit canvas is used in every mode, and only row 0 is compared.
TEST(DrawTest, SlotsWithoutRoutineDrawNothing) {
  struct Case {
    int mode;
    std::uint32_t flags;
    const char* why;
  };
  const Case cases[] = {
      {2, kinds::kIndex16, "16-bit palette in the 32-bit mode"},
      {2, kinds::kPixels16Body, "16-bit pixels in the 32-bit mode"},
      {2, kinds::kPixels16Body | flag::kAlpha, "16-bit alpha pixels in the 32-bit mode"},
      {0, flag::kRows | flag::kIndexStream, "indices without a palette"},
      {0, flag::kRows | flag::kIndexStream | flag::kPaletteCode,
       "palette code without palette data"},
      {0, flag::kIndexStream | flag::kPalette32, "no run-length rows"},
      {1, kinds::kPixels16Body | flag::kPalette32, "direct pixels with a palette"},
  };
  for (const Case& c : cases) {
    InitMode(c.mode);
    const std::vector<CVyxRow> rows = {{CVyxRun::Copy({1, 2})}};
    for (bool grouped : {false, true}) {
      // The palette is constant, so the flags alone decide whether a routine exists.
      CVyxBodyPlan plan{c.flags, {0, 0x00FFFFFF}, {}};
      if (grouped) {
        plan.flags |= flag::kGrouped;
        plan.groups = {CVyxGroup{CVyxFrame::Of(2, rows)}};
      } else {
        plan.frames = {CVyxFrame::Of(2, rows)};
      }
      const std::vector<std::uint8_t> body = Loaded(plan);
      Canvas<std::uint32_t> canvas(4, 2, 0x1234);
      VyxTarget target = canvas.Target();
      const int32_t result =
          grouped ? Spw_Aff(body.data(), &target, 0, 0) : Vyx_Aff(body.data(), &target, 0, 0, 0);
      EXPECT_EQ(result, grouped ? VYX_ERR_SPRITE_TYPE : VYX_OK) << c.why;
      EXPECT_EQ(canvas.Row(0), std::vector<std::uint32_t>(4, 0x1234)) << c.why;
    }
  }
}

TEST(DrawTest, BlendsAreExactAtTheLevelLimits) {
  InitMode(0);
  // Level 31 gives the colour whatever lies below; level 0 keeps 31/32 of the background and
  // adds the colour without saturating.
  const std::vector<std::uint8_t> body =
      Loaded({kinds::kPixels16Body | flag::kAlpha,
              {},
              {CVyxFrame::Of(3, {{CVyxRun::Blend({31, 0, 31}, {0x7C00, 0x7C00, 0x0000})}})}});
  for (std::uint16_t background : {0x0000, 0xFFFF, 0x1234}) {
    Canvas<std::uint16_t> canvas(3, 1, background);
    Vyx_Aff(body.data(), canvas.Whole(), 0, 0, 0);
    // Level 31 yields the colour: 0x7C00 becomes 0xF800 in 5:6:5, and black stays 0, on every
    // background.
    EXPECT_EQ(canvas.At(0, 0), 0xF800);
    EXPECT_EQ(canvas.At(2, 0), 0x0000);
  }
  Canvas<std::uint16_t> canvas(3, 1, 0xFFFF);
  Vyx_Aff(body.data(), canvas.Whole(), 0, 0, 0);
  // Level 0 over white adds 0xF800 to 0xF79E, which is 0x1EF9E; the 16-bit cast keeps 0xEF9E.
  EXPECT_EQ(canvas.At(1, 0), static_cast<std::uint16_t>(0xF800 + 0xF79E));

  InitMode(2);
  const std::vector<std::uint8_t> wide =
      Loaded({kinds::kPixels32Body | flag::kAlpha,
              {},
              {CVyxFrame::Of(1, {{CVyxRun::Blend({0}, {0xFFFFFFFF})}})}});
  Canvas<std::uint32_t> white(1, 1, 0xFFFFFFFF);
  // 0xFF + (0xFF x 31 >> 5) = 255 + 247, which clamps to 255 in each byte.
  Vyx_Aff(wide.data(), white.Whole(), 0, 0, 0);
  EXPECT_EQ(white.At(0, 0), 0xFFFFFFFFu) << "every byte saturates at 255";
}

// Per byte: min(255, colour + background x (31 - level) / 32), the 32-bit blend's definition.
std::uint32_t Blend32(std::uint32_t d, std::uint32_t c, int level) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t v = (c >> shift & 0xFF) + ((d >> shift & 0xFF) * (31 - level) >> 5);
    out |= std::min<std::uint32_t>(v, 255) << shift;
  }
  return out;
}

TEST(DrawTest, LongWideBlendAndShadeRunsMatchTheByteRule) {
  InitMode(2);
  std::vector<std::uint8_t> levels;
  std::vector<std::uint32_t> colours;
  // The levels are 0, 3, ... 30, and each pixel has its own colour.
  for (int i = 0; i < 11; ++i) {
    levels.push_back(static_cast<std::uint8_t>(i * 3));
    colours.push_back(0x01030507u * static_cast<std::uint32_t>(i * 11 + 1));
  }
  for (std::uint32_t format : {kinds::kPixels32Body, kinds::kIndex32}) {
    const bool indexed = format == kinds::kIndex32;
    std::vector<std::uint32_t> pixels = colours;
    // The indexed body draws the same colours through palette entries 1 to 11, so both formats
    // must give the same results.
    if (indexed) {
      for (int i = 0; i < 11; ++i) pixels[i] = static_cast<std::uint32_t>(i + 1);
    }
    std::vector<std::uint32_t> palette = {0};
    palette.insert(palette.end(), colours.begin(), colours.end());
    const std::vector<std::uint8_t> body =
        Loaded({format | flag::kAlpha,
                palette,
                {CVyxFrame::Of(20, {{CVyxRun::Blend(levels, pixels), CVyxRun::Shade(9, 7)}})}});
    Canvas<std::uint32_t> canvas(20, 1, 0);
    // Each column's background differs in every byte, so a pixel given a neighbour's level or
    // colour would show.
    for (int x = 0; x < 20; ++x)
      canvas.At(x, 0) = 0x9F7F5F3Fu + 0x01010101u * static_cast<std::uint32_t>(x);
    Canvas<std::uint32_t> before = canvas;
    ASSERT_EQ(Vyx_Aff(body.data(), canvas.Whole(), 0, 0, 0), VYX_OK);
    for (int x = 0; x < 11; ++x) {
      EXPECT_EQ(canvas.At(x, 0), Blend32(before.At(x, 0), colours[x], levels[x]))
          << x << (indexed ? " indexed" : "");
    }
    // A shade run at level 7 matches a blend of colour 0 at that level: each byte becomes its
    // value x 24 >> 5.
    for (int x = 11; x < 20; ++x) EXPECT_EQ(canvas.At(x, 0), Blend32(before.At(x, 0), 0, 7)) << x;
  }
}

// A frame whose rows have every run kind, blend runs with their own levels on each pixel.
CVyxBodyPlan ClipFrame(std::uint32_t flags) {
  const bool indexed = (flags & flag::kIndexStream) != 0;
  // px gives either a palette index or that entry's own colour, so the index and pixel bodies draw
  // the same colours.
  auto px = [&](std::uint32_t i) { return indexed ? i : 0x00102030u * i + 0x00010101u; };
  std::vector<std::uint32_t> palette = {0};
  for (std::uint32_t i = 1; i < 16; ++i) palette.push_back(0x00102030u * i + 0x00010101u);
  // The rows are 6, 6, 6, 6 and 4 pixels wide. Each blend pixel has its own level, so a cut run
  // must keep levels aligned with pixels.
  const std::vector<CVyxRow> rows = {
      {CVyxRun::Blend({0, 10, 20, 31, 5, 25}, {px(1), px(2), px(3), px(4), px(5), px(6)})},
      {CVyxRun::Skip(1), CVyxRun::Copy({px(7), px(8), px(9)}), CVyxRun::Shade(2, 12)},
      {CVyxRun::Shade(3, 20), CVyxRun::Blend({30, 1}, {px(10), px(11)}), CVyxRun::Copy({px(12)})},
      {CVyxRun::Copy({px(13), px(14), px(15), px(1), px(2), px(3)})},
      {CVyxRun::Skip(2), CVyxRun::Blend({16, 16}, {px(4), px(5)})},
  };
  return {flags, palette, {CVyxFrame::Of(6, rows, 1, 2)}};
}

template <class P>
void CheckClipping(const std::vector<std::uint8_t>& body, const std::string& what) {
  // The clip rectangle is columns 2 to 8, rows 2 to 6 of a 10 x 8 canvas; the frame moves
  // across each of its sides. Inside the rectangle the result equals an unclipped drawing.
  for (int y = -5; y <= 10; ++y) {
    for (int x = -6; x <= 12; ++x) {
      Canvas<P> full(24, 20, static_cast<P>(0x5A5A5A5A));
      // The reference is drawn 8 pixels further right and down. Clipped columns 2 to 7 map to 10
      // to 15 of the 24-wide canvas, and rows 2 to 5 to 10 to 13, so the compared pixels are never
      // at its edge.
      ASSERT_EQ(Vyx_Aff(body.data(), full.Whole(), x + 8, y + 8, 0), VYX_OK);
      Canvas<P> clipped(10, 8, static_cast<P>(0x5A5A5A5A));
      // Per inside below, the rectangle's right and bottom bounds are exclusive.
      VyxTarget target = clipped.Target(2, 2, 8, 6);
      ASSERT_EQ(Vyx_Aff(body.data(), &target, x, y, 0), VYX_OK);
      ASSERT_TRUE(clipped.BorderIntact());
      for (int ty = 0; ty < 8; ++ty) {
        for (int tx = 0; tx < 10; ++tx) {
          const bool inside = tx >= 2 && tx < 8 && ty >= 2 && ty < 6;
          // Pixels outside the clip rectangle must keep the fill value, narrowed to 0x5A5A for
          // 16-bit pixels.
          const P expected = inside ? full.At(tx + 8, ty + 8) : static_cast<P>(0x5A5A5A5A);
          ASSERT_EQ(clipped.At(tx, ty), expected)
              << what << " at (" << x << ", " << y << "), pixel (" << tx << ", " << ty << ")";
        }
      }
    }
  }
}

TEST(ClipTest, ClippedDrawingEqualsTheVisiblePartOfAnUnclippedOne) {
  for (int mode : {0, 1, 2}) {
    for (std::uint32_t pixels : {kinds::kIndex32, kinds::kPixels32Body, kinds::kPixels16Body}) {
      // 16-bit pixel bodies have no routine in mode 2.
      if (mode == 2 && pixels == kinds::kPixels16Body) continue;
      for (std::uint32_t kind : {flag::kAlpha, flag::kAlpha | flag::kShadow}) {
        InitMode(mode);
        const std::vector<std::uint8_t> body = Loaded(ClipFrame(pixels | kind));
        const std::string what =
            "mode " + std::to_string(mode) + " flags " + std::to_string(pixels | kind);
        if (mode == 2) {
          CheckClipping<std::uint32_t>(body, what);
        } else {
          CheckClipping<std::uint16_t>(body, what);
        }
      }
    }
  }
}

TEST(ClipTest, BlendRunCutAtTheLeftEdgeKeepsEachPixelsLevel) {
  InitMode(0);
  const std::vector<std::uint8_t> body =
      Loaded({kinds::kPixels16Body | flag::kAlpha,
              {},
              {CVyxFrame::Of(3, {{CVyxRun::Blend({31, 0, 31}, {0x7C00, 0x001F, 0x03E0})}})}});
  Canvas<std::uint16_t> canvas(4, 1, 0xFFFF);
  VyxTarget target = canvas.Target(1, 0, 4, 1);
  ASSERT_EQ(Vyx_Aff(body.data(), &target, 0, 0, 0), VYX_OK);
  // Column 0 is clipped away with red's level 31. Blue then gets level 0 (0x001F + 0xF79E), and
  // green gets 31, becoming 0x07C0 in 5:6:5. Column 3 lies past the 3-wide frame.
  EXPECT_EQ(canvas.Row(0), (std::vector<std::uint16_t>{0xFFFF, 0x001F + 0xF79E, 0x07C0, 0xFFFF}));
}

TEST(ClipTest, FramesOutsideTheTargetTouchNothing) {
  InitMode(0);
  const std::vector<std::uint8_t> body = Loaded(ClipFrame(kinds::kPixels16Body | flag::kAlpha));
  // With the hot spot at (1, 2) and a 6 x 5 frame, (-7, 0) covers columns -8 to -3, and (11, 0)
  // covers columns 10 to 15 of a 10-wide canvas. (0, -3) covers rows -5 to -1, and (0, 10) covers
  // rows 8 to 12.
  const std::pair<int, int> places[] = {{-7, 0}, {11, 0},           {0, -3},
                                        {0, 10}, {-100000, 100000}, {VYX_STORED_POSITION + 1, 0}};
  for (const auto& [x, y] : places) {
    Canvas<std::uint16_t> canvas(10, 8, 0x1234);
    EXPECT_EQ(Vyx_Aff(body.data(), canvas.Whole(), x, y, 0), VYX_OK);
    for (int ty = 0; ty < 8; ++ty)
      EXPECT_EQ(canvas.Row(ty), std::vector<std::uint16_t>(10, 0x1234)) << x << ", " << y;
  }
  // An empty clip rectangle.
  Canvas<std::uint16_t> canvas(10, 8, 0x1234);
  // Left equals right here, so the rectangle has no columns, though the frame at (4, 4) would
  // reach row 5.
  VyxTarget empty = canvas.Target(5, 5, 5, 8);
  EXPECT_EQ(Vyx_Aff(body.data(), &empty, 4, 4, 0), VYX_OK);
  EXPECT_EQ(canvas.Row(5), std::vector<std::uint16_t>(10, 0x1234));
}

TEST(PlacementTest, HotSpotAndStoredPosition) {
  InitMode(2);
  // The frame is 2 x 2 with its hot spot at (2, 2) and a stored position of (6, 5).
  CVyxFrame frame = CVyxFrame::Of(2, {{CVyxRun::Copy({1, 1})}, {CVyxRun::Copy({1, 1})}}, 2, 2);
  frame.storedX = 6;
  frame.storedY = 5;
  const std::vector<std::uint32_t> palette = {0, 0x00ABCDEF};
  // Hot spot (width, height): the frame ends just left of and above the point.
  const std::vector<std::uint8_t> plain = Loaded({kinds::kIndex32, palette, {frame}});
  const std::vector<std::uint8_t> stored =
      Loaded({kinds::kIndex32 | flag::kStoredPosition, palette, {frame}});
  struct Case {
    const std::vector<std::uint8_t>* body;
    int32_t x, y;
    int left, top;  // where the frame's first pixel lands; -100: nowhere
  };
  // Left is x - 2 and top is y - 2, so (4, 4) lands at (2, 2). The stored position (6, 5) lands at
  // (4, 3).
  const Case cases[] = {
      {&plain, 4, 4, 2, 2},
      {&stored, 4, 4, 2, 2},                    // any other x draws at (x, y)
      {&stored, VYX_STORED_POSITION, 0, 4, 3},  // the stored position, whatever y is
      {&stored, VYX_STORED_POSITION, 77, 4, 3},
      {&plain, VYX_STORED_POSITION, 4, -100, 0},  // without stored positions: far away
  };
  for (const Case& c : cases) {
    Canvas<std::uint32_t> canvas(10, 10, 0);
    ASSERT_EQ(Vyx_Aff(c.body->data(), canvas.Whole(), c.x, c.y, 0), VYX_OK);
    EXPECT_TRUE(HoldsRect(canvas, c.left, c.top, 2, 2, 0x00ABCDEFu, 0u)) << c.x << ", " << c.y;
  }
}

TEST(DrawAnswersTest, RefusalsAndEmptyFrames) {
  InitMode(0);
  const CVyxFrame frame = CVyxFrame::Of(1, {{CVyxRun::Copy({1})}});
  const std::vector<std::uint8_t> flat =
      Loaded({kinds::kIndex16, {0, 0x7FFF}, {frame, std::nullopt}});
  const std::vector<std::uint8_t> grouped =
      Loaded({kinds::kIndex16 | flag::kGrouped, {0, 0x7FFF}, {}, {CVyxGroup{frame, std::nullopt}}});
  Canvas<std::uint16_t> canvas(2, 2, 0);
  VyxTarget target = canvas.Target();
  struct Case {
    const char* what;
    int32_t result;
    int32_t expected;
  };
  // flat holds a frame and an empty frame; grouped holds one group with slot 0 filled and slot 1
  // empty. Every call runs while the array is built, all drawing at (0, 0) on the same 2 x 2
  // canvas.
  const Case cases[] = {
      {"flat frame", Vyx_Aff(flat.data(), &target, 0, 0, 0), VYX_OK},
      {"flat empty frame", Vyx_Aff(flat.data(), &target, 0, 0, 1), VYX_OK},
      {"flat frame equal to the count", Vyx_Aff(flat.data(), &target, 0, 0, 2),
       VYX_ERR_SPRITE_TYPE},
      {"flat negative frame", Vyx_Aff(flat.data(), &target, 0, 0, -1), VYX_ERR_SPRITE_TYPE},
      {"grouped body to the flat entry", Vyx_Aff(grouped.data(), &target, 0, 0, 0),
       VYX_ERR_SPRITE_TYPE},
      {"group slot", Spw_Aff(grouped.data(), &target, 0, 0), VYX_OK},
      {"empty slot", Spw_Aff(grouped.data(), &target, 0, 1), VYX_ERR_SPRITE_TYPE},
      {"slot past the six", Spw_Aff(grouped.data(), &target, 0, 6), VYX_ERR_SPRITE_TYPE},
      {"negative slot", Spw_Aff(grouped.data(), &target, 0, -1), VYX_ERR_SPRITE_TYPE},
      {"group equal to the count", Spw_Aff(grouped.data(), &target, 1, 0), VYX_ERR_SPRITE_TYPE},
      {"flat body to the group entry", Spw_Aff(flat.data(), &target, 0, 0), VYX_ERR_SPRITE_TYPE},
      {"null target", Vyx_Aff(flat.data(), nullptr, 0, 0, 0), VYX_ERR_SPRITE_TYPE},
      {"null body", Spw_Aff(nullptr, &target, 0, 0), VYX_ERR_SPRITE_TYPE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // Both the drawing calls and the refusals must leave the memory around the canvas untouched.
  EXPECT_TRUE(canvas.BorderIntact());
}

}  // namespace
