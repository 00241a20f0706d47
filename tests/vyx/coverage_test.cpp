// Drawing a frame's coverage without its colours: the alpha mask, lightening and shadow spots.
// Effects of each run kind at the levels that matter, independence from the frame's colours,
// which bodies each mode accepts, the tables built on first use, and the answers.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "vyx_test_support.h"

namespace {

using namespace vyxtest;
namespace flag = vyx::flag;

// One row: copy, blends at levels 31 and 0, a shade run of level 15 and a transparent pixel
// (plain frames: copies only). Index bodies take palette entries 1 and 2; pixel bodies those
// colours.
CVyxBodyPlan Plan(std::uint32_t flags, std::uint32_t colour = 0x00FFFFFF) {
  // Index bodies carry kIndexStream and draw palette entries; pixel bodies carry their colours in
  // the runs themselves.
  const bool indexed = (flags & flag::kIndexStream) != 0;
  // Indexed rows use palette entry 1, which holds colour. 16-bit pixel bodies use 0x7FFF, white in
  // 5:5:5. 32-bit pixel bodies use colour as it is.
  const std::uint32_t c = indexed ? 1 : (flags & flag::kPixels16) ? 0x7FFF : colour;
  // Black is palette entry 2, whose value is 0, or the pixel value 0 itself.
  const std::uint32_t black = indexed ? 2 : 0;
  // The runs cover 1 + 2 + 1 + 1 + 1 = 6 pixels, the frame's width. On Row's five-pixel canvas the
  // final copy lies past the right edge, so each Case.expected lists only the first five effects.
  CVyxRow row = {CVyxRun::Copy({c}), CVyxRun::Blend({31, 0}, {c, black}), CVyxRun::Shade(1, 15),
                 CVyxRun::Skip(1), CVyxRun::Copy({c})};
  // A plain frame gets a single three-pixel copy run, since the blend and shade runs are tied to
  // the alpha and shadow flags.
  if (!(flags & (flag::kAlpha | flag::kShadow))) row = {CVyxRun::Copy({c, c, c})};
  // The palette is {0, colour, 0}: entry 1 is the caller's colour and entry 2 is black. The body
  // holds one frame, six pixels wide.
  return {flags, {0, colour, 0}, {CVyxFrame::Of(6, {row})}};
}

using Entry = std::function<int32_t(const void* body, const VyxTarget* target)>;

// Draws through entry onto a five-by-one canvas of P filled with background and stores the entry's
// answer in *result. It then widens the row to 32-bit values, so the 16-bit and 32-bit modes share
// one expected type.
template <class P>
std::vector<std::uint32_t> Row(const std::vector<std::uint8_t>& body, std::uint32_t background,
                               const Entry& entry, int32_t* result) {
  Canvas<P> canvas(5, 1, static_cast<P>(background));
  *result = entry(body.data(), canvas.Whole());
  // This catches any write outside the canvas, including from the frame's sixth pixel, which falls
  // beyond it.
  EXPECT_TRUE(canvas.BorderIntact());
  const std::vector<P> row = canvas.Row(0);
  return std::vector<std::uint32_t>(row.begin(), row.end());
}

// Mask, Light and Shadow wrap the three entries as Entry values that draw frame 0 at (0, 0), so
// one table can mix them. Light and Shadow capture their levels by value.
Entry Mask() {
  return [](const void* b, const VyxTarget* t) { return Vyx_Alpha(b, t, 0, 0, 0); };
}
Entry Light(int32_t r, int32_t g, int32_t b) {
  return [=](const void* body, const VyxTarget* t) { return Vyx_Ecl(body, t, 0, 0, 0, r, g, b); };
}
Entry Shadow(int32_t r, int32_t g, int32_t b) {
  return [=](const void* body, const VyxTarget* t) { return Vyx_Ombre(body, t, 0, 0, 0, r, g, b); };
}

// A mode is InitMode's argument. Modes 0 and 1 are the 16-bit formats (5:6:5 and 5:5:5 in the
// cases below), and mode 2 is the 32-bit one, drawn on a uint32_t canvas.
struct Case {
  const char* what;
  int mode;
  std::uint32_t flags;
  Entry entry;
  // The background is narrowed to 16 bits in modes 0 and 1.
  std::uint32_t background;
  // copy, blend 31, blend 0, shade, skip
  std::vector<std::uint32_t> expected;
};

// Worked values from the table: in 5:6:5, 0x7BEF is red 15, green 31 and blue 15, half of white.
// 0xFFDF is white with green 62 instead of 63. In the 32-bit mode, shadow level 31 takes a byte
// from 0xFF to 0x07, that is minus 31 x 8 = 248. Level 16 takes 0xFF to 0x7F, minus 128. Level 40
// acts as 8, so 0x80 loses 64 and 0x01 lit gains 64.
TEST(CoverageTest, RunEffects) {
  // alpha32 and shadow32 are index bodies. pixels32 also carries kShadow, which is why its shade
  // column reads 0x007F7F7F where the alpha frame's reads 0x7F7F7F7F.
  const std::uint32_t alpha32 = kinds::kIndex32 | flag::kAlpha;
  const std::uint32_t shadow32 = alpha32 | flag::kShadow;
  const std::uint32_t pixels16 = kinds::kPixels16Body | flag::kAlpha;
  const std::uint32_t pixels32 = kinds::kPixels32Body | flag::kAlpha | flag::kShadow;
  // clang-format off
  const Case cases[] = {
      // The mask: black where opaque, 31/32 at blend level 0, darkened or halved by shade runs.
      {"mask", 0, alpha32, Mask(), 0xFFFF, {0, 0, 0xF79E, 0x7BEF, 0xFFFF}},
      {"mask, shadow frame", 1, shadow32, Mask(), 0x7FFF, {0, 0, 0x7BBE, 0x3DEF, 0x7FFF}},
      {"mask, 16-bit pixels", 0, pixels16, Mask(), 0xFFFF, {0, 0, 0xF79E, 0x7BEF, 0xFFFF}},
      {"mask, 32-bit", 2, alpha32, Mask(), 0xFFFFFFFF,
       {0, 0, 0xF7F7F7F7, 0x7F7F7F7F, 0xFFFFFFFF}},
      {"mask, 32-bit pixels", 2, pixels32, Mask(), 0xFFFFFFFF,
       {0, 0, 0xF7F7F7F7, 0x007F7F7F, 0xFFFFFFFF}},
      // Lightening: levels 0 change nothing (5:5:5 loses bit 15); 31 saturates 5:6:5 one
      // green step short of white; blends scale the levels by theirs; shade runs stay.
      {"light 0", 0, alpha32, Light(0, 0, 0), 0x1234, {0x1234, 0x1234, 0x1234, 0x1234, 0x1234}},
      {"light 0, 5:5:5", 1, alpha32, Light(0, 0, 0), 0xFFFF,
       {0x7FFF, 0x7FFF, 0x7FFF, 0xFFFF, 0xFFFF}},
      {"light 31 over black", 0, alpha32, Light(31, 31, 31), 0x0000, {0xFFDF, 0xFFDF, 0, 0, 0}},
      {"light 31 over white", 0, shadow32, Light(31, 31, 31), 0xFFFF,
       {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"light red 31, 32-bit", 2, alpha32, Light(31, 0, 0), 0x11223344,
       {0x11FF3344, 0x11FF3344, 0x11223344, 0x11223344, 0x11223344}},
      {"light red 31 from zero, 32-bit", 2, pixels32, Light(31, 0, 0), 0x11003344,
       {0x11F83344, 0x11F83344, 0x11003344, 0x11003344, 0x11003344}},
      {"light 40 acts as 8", 0, alpha32, Light(40, 40, 40), 0x0000, {0x4208, 0x4208, 0, 0, 0}},
      {"light 40 acts as 8, 32-bit", 2, alpha32, Light(40, 40, 40), 0x01010101,
       {0x01414141, 0x01414141, 0x01010101, 0x01010101, 0x01010101}},
      // Shadow: proportional in the 16-bit modes, by a fixed amount in the 32-bit mode.
      {"shadow 0, 5:5:5", 1, alpha32, Shadow(0, 0, 0), 0xFFFF,
       {0x7FFF, 0x7FFF, 0x7FFF, 0xFFFF, 0xFFFF}},
      {"shadow 31", 0, alpha32, Shadow(31, 31, 31), 0xFFFF,
       {0x0020, 0x0020, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"shadow 31 keeps no green below 32", 0, alpha32, Shadow(31, 31, 31), 0x03FF,
       {0, 0, 0x03FF, 0x03FF, 0x03FF}},
      {"shadow 16 halves", 0, shadow32, Shadow(16, 16, 16), 0xFFFF,
       {0x7BEF, 0x7BEF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {"shadow 31, 32-bit", 2, alpha32, Shadow(31, 31, 31), 0xFFFFFFFF,
       {0xFF070707, 0xFF070707, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
      {"shadow 16, 32-bit", 2, pixels32, Shadow(16, 16, 16), 0xFFFFFFFF,
       {0xFF7F7F7F, 0xFF7F7F7F, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
      {"shadow 40 acts as 8, 32-bit", 2, alpha32, Shadow(40, 40, 40), 0x80808080,
       {0x80404040, 0x80404040, 0x80808080, 0x80808080, 0x80808080}},
      {"shadow 40 acts as 8", 0, alpha32, Shadow(40, 40, 40), 0xFFFF,
       {0xBDF7, 0xBDF7, 0xFFFF, 0xFFFF, 0xFFFF}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case sets the mode before loading, because the loaded body is built for the current
    // screen format.
    InitMode(c.mode);
    const std::vector<std::uint8_t> body = Loaded(Plan(c.flags));
    int32_t result = -1;
    // Mode 2 draws 32-bit pixels; the other modes draw 16-bit ones.
    const std::vector<std::uint32_t> row =
        c.mode == 2 ? Row<std::uint32_t>(body, c.background, c.entry, &result)
                    : Row<std::uint16_t>(body, c.background, c.entry, &result);
    // The case's description labels any failure.
    EXPECT_EQ(result, VYX_OK) << c.what;
    EXPECT_EQ(row, c.expected) << c.what;
  }
}

// The same alpha frame is loaded twice, with different colours in palette entry 1, and both loads
// must give identical rows. The mask, light and shadow entries use only which pixels are copied,
// blended at which level, or shaded.
TEST(CoverageTest, TheFramesColoursNeverCount) {
  const Entry entries[] = {Mask(), Light(9, 20, 31), Shadow(31, 4, 17)};
  for (int mode : {0, 2}) {
    for (const Entry& entry : entries) {
      std::vector<std::uint32_t> rows[2];
      const std::uint32_t colours[] = {0x00FFFFFF, 0x00102030};
      // InitMode runs before each load, so both bodies are built in the same fresh state.
      for (int i = 0; i < 2; ++i) {
        InitMode(mode);
        const std::vector<std::uint8_t> body =
            Loaded(Plan(kinds::kIndex32 | flag::kAlpha, colours[i]));
        int32_t result;
        // The backgrounds are arbitrary, not white or black, so an effect that read the frame's
        // colour would show a difference.
        rows[i] = mode == 2 ? Row<std::uint32_t>(body, 0x80C0E0F0, entry, &result)
                            : Row<std::uint16_t>(body, 0x8CF0, entry, &result);
      }
      EXPECT_EQ(rows[0], rows[1]) << "mode " << mode;
    }
  }
}

TEST(CoverageTest, WhichBodiesEachModeAccepts) {
  struct Kind {
    const char* what;
    std::uint32_t flags;
    // The narrow and wide flags give the expected outcome per entry, not per body alone: see the
    // pixel-bits kind below.
    bool narrow, wide;  // drawn in the 16-bit modes, in the 32-bit mode
    bool wideShadow;    // drawn by the shadow entry in the 32-bit mode
  };
  const Kind kinds[] = {
      {"index alpha frame", kinds::kIndex32 | flag::kAlpha, true, true, true},
      {"index alpha frame, 16-bit palette", kinds::kIndex16 | flag::kAlpha, true, true, true},
      {"index shadow frame", kinds::kIndex32 | flag::kAlpha | flag::kShadow, true, true, true},
      {"16-bit pixels", kinds::kPixels16Body | flag::kAlpha, true, false, false},
      {"32-bit pixels", kinds::kPixels32Body | flag::kAlpha, false, true, true},
      // The mask and lightening tables take it as 16-bit pixels first; the shadow entry's own
      // choice in the 32-bit mode asks for bit 8 alone.
      {"16- and 32-bit pixel bits", kinds::kPixels32Body | flag::kPixels16 | flag::kAlpha, true,
       false, true},
      {"no alpha flag", kinds::kIndex32, false, false, false},
      {"shadow flag without the alpha flag", kinds::kIndex32 | flag::kShadow, false, false, false},
      // Frames that are no run-length rows would be walked as rows: refused by every entry.
      {"alpha frame without run-length rows", (kinds::kIndex32 & ~flag::kRows) | flag::kAlpha,
       false, false, false},
      {"16-bit pixels without run-length rows",
       (kinds::kPixels16Body & ~flag::kRows) | flag::kAlpha, false, false, false},
      {"32-bit pixels without run-length rows",
       (kinds::kPixels32Body & ~flag::kRows) | flag::kAlpha, false, false, false},
  };
  struct Drawer {
    const char* what;
    Entry entry;
    bool shadow;
  };
  // Light 31 and shadow 16 both change any mid-grey background, so a drawn first pixel always
  // differs from it.
  const Drawer drawers[] = {{"mask", Mask(), false},
                            {"light", Light(31, 31, 31), false},
                            {"shadow", Shadow(16, 16, 16), true}};
  for (int mode : {0, 2}) {
    for (const Kind& k : kinds) {
      for (const Drawer& d : drawers) {
        InitMode(mode);
        const std::vector<std::uint8_t> body = Loaded(Plan(k.flags));
        // 0x7BEF7BEF gives each 16-bit half the value 0x7BEF, so the same canvas serves both
        // widths.
        const std::uint32_t background = 0x7BEF7BEF;
        Canvas<std::uint32_t> canvas(3, 1, background);
        VyxTarget target = canvas.Target();
        // In the 16-bit modes the 32-bit canvas is written as 16-bit pixels, with the pitch
        // doubled to match. At(0, 0) then covers the first two of them.
        if (mode != 2) target.pitch *= 2;
        // In modes 0 and 1 every drawer follows narrow. In mode 2 the shadow entry follows
        // wideShadow and the others follow wide.
        const bool drawn = mode != 2 ? k.narrow : d.shadow ? k.wideShadow : k.wide;
        // A refusal answers VYX_ERR_SPRITE_TYPE and must leave the first pixel as it was; an
        // accepted body must change it.
        EXPECT_EQ(d.entry(body.data(), &target), drawn ? VYX_OK : VYX_ERR_SPRITE_TYPE)
            << k.what << ", " << d.what << ", mode " << mode;
        EXPECT_EQ(canvas.At(0, 0) != background, drawn)
            << k.what << ", " << d.what << ", mode " << mode;
      }
    }
  }
}

TEST(CoverageTest, Answers) {
  InitMode(0);
  // This is a one-pixel frame that copies palette entry 1.
  const CVyxFrame frame = CVyxFrame::Of(1, {{CVyxRun::Copy({1})}});
  const std::uint32_t alpha = kinds::kIndex32 | flag::kAlpha;
  // flat holds two frames, the second empty (nullopt), so frame index 2 equals the count.
  const std::vector<std::uint8_t> flat = Loaded({alpha, {0, 0xFFFFFF}, {frame, std::nullopt}});
  // grouped holds one group whose slot 0 has the frame and whose slot 1 is empty.
  const std::vector<std::uint8_t> grouped =
      Loaded({alpha | flag::kGrouped, {0, 0xFFFFFF}, {}, {CVyxGroup{frame, std::nullopt}}});
  const std::vector<std::uint8_t> compressed =
      Loaded({alpha | flag::kGrouped | flag::kCompressed, {0, 0xFFFFFF}, {}, {CVyxGroup{frame}}});
  // plainGroup lacks kAlpha, which every coverage entry requires.
  const std::vector<std::uint8_t> plainGroup =
      Loaded({kinds::kIndex32 | flag::kGrouped, {0, 0xFFFFFF}, {}, {CVyxGroup{frame}}});
  Canvas<std::uint16_t> canvas(2, 2, 0x1234);
  VyxTarget target = canvas.Target();
  struct Answer {
    const char* what;
    int32_t result, expected;
  };
  // Every call runs while the array is being built, before any check. None of them draws, because
  // frame 0 of flat is never asked for and each call on frame 0 of a grouped body is refused.
  // Spw_Ecl takes a group and a slot in place of a position and a frame.
  const Answer answers[] = {
      {"mask, frame equal to the count", Vyx_Alpha(flat.data(), &target, 0, 0, 2),
       VYX_ERR_SPRITE_TYPE},
      {"mask, empty frame", Vyx_Alpha(flat.data(), &target, 0, 0, 1), VYX_OK},
      {"mask, grouped body", Vyx_Alpha(grouped.data(), &target, 0, 0, 0), VYX_ERR_SPRITE_TYPE},
      {"light, frame equal to the count", Vyx_Ecl(flat.data(), &target, 0, 0, 2, 1, 1, 1),
       VYX_ERR_SPRITE_TYPE},
      {"light, empty frame", Vyx_Ecl(flat.data(), &target, 0, 0, 1, 1, 1, 1), VYX_OK},
      {"light, grouped body", Vyx_Ecl(grouped.data(), &target, 0, 0, 0, 1, 1, 1),
       VYX_ERR_SPRITE_TYPE},
      {"shadow, frame equal to the count", Vyx_Ombre(flat.data(), &target, 0, 0, 2, 1, 1, 1),
       VYX_ERR_SPRITE_TYPE},
      {"shadow, grouped body", Vyx_Ombre(grouped.data(), &target, 0, 0, 0, 1, 1, 1),
       VYX_ERR_SPRITE_TYPE},
      {"group light, empty slot", Spw_Ecl(grouped.data(), &target, 0, 1, 1, 1, 1),
       VYX_ERR_SPRITE_TYPE},
      {"group light, group equal to the count", Spw_Ecl(grouped.data(), &target, 1, 0, 1, 1, 1),
       VYX_ERR_SPRITE_TYPE},
      {"group light, compressed frames", Spw_Ecl(compressed.data(), &target, 0, 0, 1, 1, 1),
       VYX_ERR_SPRITE_TYPE},
      {"group light, no alpha flag", Spw_Ecl(plainGroup.data(), &target, 0, 0, 1, 1, 1),
       VYX_ERR_SPRITE_TYPE},
      {"group light, flat body", Spw_Ecl(flat.data(), &target, 0, 0, 1, 1, 1), VYX_ERR_SPRITE_TYPE},
      {"null target", Vyx_Alpha(flat.data(), nullptr, 0, 0, 0), VYX_ERR_SPRITE_TYPE},
  };
  for (const Answer& a : answers) EXPECT_EQ(a.result, a.expected) << a.what;
  // The canvas proves that neither the refusals nor the empty frames wrote anything.
  EXPECT_EQ(canvas.All(), std::vector<std::uint16_t>(4, 0x1234));

  // A group frame of an uncompressed body lights at the origin.
  ASSERT_EQ(Spw_Ecl(grouped.data(), &target, 0, 0, 31, 31, 31), VYX_OK);
  // 0x1234 is red 2, green 17 and blue 20. Adding 31, 62 and 31 saturates all three, so (0, 0)
  // becomes 0xFFFF and the one-pixel frame leaves the other pixels alone.
  EXPECT_EQ(canvas.All(), (std::vector<std::uint16_t>{0xFFFF, 0x1234, 0x1234, 0x1234}));
}

TEST(CoverageTest, FailedTableAllocationAnswers7AndALaterCallDraws) {
  // The library is released and started again with Arena::Allocate, so the light and shadow tables
  // are allocated through the arena the first time they are used.
  Vyx_Release();
  const VyxPixelFormat format = Format(0);
  ASSERT_EQ(Vyx_Init(VYX_VERSION, &format, &Arena::Allocate), VYX_OK);
  const std::vector<std::uint8_t> body = Loaded(Plan(kinds::kIndex32 | flag::kAlpha));
  const Entry entries[] = {Light(31, 0, 0), Shadow(31, 31, 31)};
  // The background 0x07FF has full green and blue. Light red 31 fills red, giving 0xFFFF. Shadow
  // 31 leaves only green 1, giving 0x0020.
  const std::uint16_t expected[] = {0xFFFF, 0x0020};
  for (int i = 0; i < 2; ++i) {
    // With the allocation failing, the entry must answer VYX_ERR_MEMORY before writing any pixel.
    // Once Arena::fail is cleared, the next call must build the table and draw.
    Arena::fail = true;
    Canvas<std::uint16_t> canvas(5, 1, 0x07FF);
    EXPECT_EQ(entries[i](body.data(), canvas.Whole()), VYX_ERR_MEMORY);
    EXPECT_EQ(canvas.At(0, 0), 0x07FF) << "nothing drawn";
    Arena::fail = false;
    EXPECT_EQ(entries[i](body.data(), canvas.Whole()), VYX_OK);
    EXPECT_EQ(canvas.At(0, 0), expected[i]);
  }
  // Spw_Ecl shares the lighting table, now built.
  Arena::calls = 0;
  Arena::fail = true;
  const std::vector<std::uint8_t> grouped =
      Loaded({kinds::kIndex32 | flag::kAlpha | flag::kGrouped,
              {0, 1},
              {},
              {CVyxGroup{CVyxFrame::Of(1, {{CVyxRun::Copy({1})}})}}});
  Canvas<std::uint16_t> canvas(1, 1, 0);
  EXPECT_EQ(Spw_Ecl(grouped.data(), canvas.Whole(), 0, 0, 31, 0, 0), VYX_OK);
  // The canvas is 0 and light red 31 gives 0xF800, whatever entry 1 holds.
  EXPECT_EQ(canvas.At(0, 0), 0xF800);
  EXPECT_EQ(Arena::calls, 0);
  Arena::fail = false;
  // The arena-backed setup is released and mode 0 is restored through InitMode for the tests that
  // follow.
  Vyx_Release();
  InitMode(0);
}

TEST(CoverageTest, TablesFollowAChangeOfScreenFormat) {
  // Light and shadow tables built in one format are filled again for the next.
  struct Step {
    int mode;
    std::uint16_t lit, shaded;  // black lit by 31, white shaded by 16
  };
  // The sequence returns to mode 0 after mode 1. The 5:6:5 values must reappear, so tables filled
  // for 5:5:5 must not persist. The white backgrounds are 0xFFFF and 0x7FFF.
  const Step steps[] = {{0, 0xFFDF, 0x7BEF}, {1, 0x7FFF, 0x3DEF}, {0, 0xFFDF, 0x7BEF}};
  for (const Step& step : steps) {
    InitMode(step.mode);
    const std::vector<std::uint8_t> body = Loaded(Plan(kinds::kIndex32 | flag::kAlpha));
    // The one-pixel canvases receive only the frame's first pixel, a copy run, which both effects
    // change.
    Canvas<std::uint16_t> black(1, 1, 0x0000), white(1, 1, step.mode == 0 ? 0xFFFF : 0x7FFF);
    ASSERT_EQ(Light(31, 31, 31)(body.data(), black.Whole()), VYX_OK);
    ASSERT_EQ(Shadow(16, 16, 16)(body.data(), white.Whole()), VYX_OK);
    EXPECT_EQ(black.At(0, 0), step.lit) << "mode " << step.mode;
    EXPECT_EQ(white.At(0, 0), step.shaded) << "mode " << step.mode;
  }
}

TEST(CoverageTest, FormatsWithAnEmptyChannelBuildTheirTables) {
  // Masks whose OR has 16 bits but no blue bit still start the library; the light and shadow
  // tables built for them must stay defined arithmetic.
  const std::uint32_t masks[3] = {0, 0x00FF, 0xFF00};
  // The masks' OR is 0xFFFF, 16 bits, while one mask is 0. The test only requires the OK answer
  // and an intact border; the pixel values are not checked.
  ASSERT_EQ(Vyx_InitGDI(VYX_VERSION, masks, nullptr), VYX_OK);
  const std::vector<std::uint8_t> body = Loaded(Plan(kinds::kIndex32 | flag::kAlpha));
  for (const Entry& entry : {Light(31, 31, 31), Shadow(31, 31, 31)}) {
    Canvas<std::uint16_t> canvas(5, 1, 0x5555);
    EXPECT_EQ(entry(body.data(), canvas.Whole()), VYX_OK);
    EXPECT_TRUE(canvas.BorderIntact());
  }
  // The library is released and the mode 0 setup restored for the other tests.
  Vyx_Release();
  InitMode(0);
}

TEST(CoverageTest, EveryEffectClipsLikeItsUnclippedDrawing) {
  // Three plain drawing calls sit alongside the three coverage effects, so each effect's clipping
  // is checked the same way as ordinary drawing.
  const std::pair<const char*, DrawCall> calls[] = {
      {"plain", [](const void* b, const VyxTarget* t, int32_t x,
                   int32_t y) { return Vyx_Aff(b, t, x, y, 0); }},
      {"transparent", [](const void* b, const VyxTarget* t, int32_t x,
                         int32_t y) { return Vyx_AffTrs(b, t, x, y, 0, 20); }},
      {"half", [](const void* b, const VyxTarget* t, int32_t x,
                  int32_t y) { return Vyx_AffTrs50(b, t, x, y, 0); }},
      {"mask", [](const void* b, const VyxTarget* t, int32_t x,
                  int32_t y) { return Vyx_Alpha(b, t, x, y, 0); }},
      {"light", [](const void* b, const VyxTarget* t, int32_t x,
                   int32_t y) { return Vyx_Ecl(b, t, x, y, 0, 9, 20, 31); }},
      {"shadow", [](const void* b, const VyxTarget* t, int32_t x,
                    int32_t y) { return Vyx_Ombre(b, t, x, y, 0, 31, 4, 17); }},
  };
  // Rows of every run kind, blends with their own levels, hot spot (1, 2).
  auto plan = [](std::uint32_t flags) {
    std::vector<std::uint32_t> palette = {0};
    for (std::uint32_t i = 1; i < 8; ++i) palette.push_back(0x00203040u * i);
    // Every row but the last spans the full width of 6; the last leaves its two right pixels
    // uncovered.
    const std::vector<CVyxRow> rows = {
        {CVyxRun::Blend({31, 10, 20, 28, 5, 25}, {7, 2, 3, 6, 1, 5})},
        {CVyxRun::Skip(1), CVyxRun::Copy({7, 1, 2}), CVyxRun::Shade(2, 12)},
        {CVyxRun::Shade(3, 20), CVyxRun::Blend({30, 12}, {6, 2}), CVyxRun::Copy({3})},
        {CVyxRun::Copy({1, 2, 3, 4, 5, 6})},
        {CVyxRun::Skip(2), CVyxRun::Blend({16, 31}, {2, 7})},
    };
    // The frame is 6 wide, holds five rows and has its hot spot at (1, 2).
    return CVyxBodyPlan{flags, palette, {CVyxFrame::Of(6, rows, 1, 2)}};
  };
  for (int mode : {0, 2}) {
    // Only alpha and shadow frames appear, because the coverage entries accept nothing else.
    for (std::uint32_t kind : {flag::kAlpha, flag::kAlpha | flag::kShadow}) {
      InitMode(mode);
      const std::vector<std::uint8_t> body = Loaded(plan(kinds::kIndex32 | kind));
      for (const auto& [what, call] : calls) {
        const std::string describe = std::string(what) + ", mode " + std::to_string(mode) +
                                     ((kind & flag::kShadow) ? ", shadow frame" : "");
        if (mode == 2) {
          ExpectClippedLikeUnclipped<std::uint32_t>(body, call, describe);
        } else {
          ExpectClippedLikeUnclipped<std::uint16_t>(body, call, describe);
        }
      }
    }
  }
}

}  // namespace
