// Transparent drawing at a level and at half: the effect of each run kind at the levels that
// matter in both screen depths, the accepted draw types, and the answers.
#include <gtest/gtest.h>

#include <string>

#include "vyx_test_support.h"

namespace {

using namespace vyxtest;
namespace flag = vyx::flag;

// One row: copy of entry 1, blends at levels 31 (entry 1), 0 (entry 2, black: a blend colour
// never exceeds its level) and 30 (entry 1), a shade run of level 20 (of an alpha frame; a
// shadow frame's shade run carries none), and a transparent pixel.
CVyxBodyPlan Plan(std::uint32_t flags, std::uint32_t colour) {
  const CVyxRow row = {CVyxRun::Copy({1}), CVyxRun::Blend({31, 0, 30}, {1, 2, 1}),
                       CVyxRun::Shade(1, 20), CVyxRun::Skip(1), CVyxRun::Copy({1})};
  return {flags, {0, colour, 0}, {CVyxFrame::Of(7, {row})}};
}

struct Case {
  const char* what;
  int mode;
  std::uint32_t kind;  // kAlpha, or kAlpha | kShadow
  int32_t level;       // -1: at half
  std::uint32_t colour, background;
  // copy, blend 31, blend 0, blend 30, shade, skip
  std::vector<std::uint32_t> expected;
};

template <class P>
std::vector<std::uint32_t> Draw(const std::vector<std::uint8_t>& body, std::uint32_t background,
                                int32_t level) {
  Canvas<P> canvas(7, 1, static_cast<P>(background));
  const int32_t result = level < 0 ? Vyx_AffTrs50(body.data(), canvas.Whole(), 0, 0, 0)
                                   : Vyx_AffTrs(body.data(), canvas.Whole(), 0, 0, 0, level);
  EXPECT_EQ(result, VYX_OK);
  EXPECT_TRUE(canvas.BorderIntact());
  const std::vector<P> row = canvas.Row(0);
  return std::vector<std::uint32_t>(row.begin(), row.begin() + 6);
}

TEST(TransparentTest, RunEffectsAtTheLevelsThatMatter) {
  constexpr std::uint32_t kAlpha = flag::kAlpha;
  constexpr std::uint32_t kShadow = flag::kAlpha | flag::kShadow;
  // clang-format off
  const Case cases[] = {
      // 16-bit modes: level 0 shows no colour but leaves 31/32 of the target everywhere.
      {"level 0", 0, kAlpha, 0, 0xFFFFFF, 0xFFFF,
       {0xF79E, 0xF79E, 0xF79E, 0xF79E, 0xF79E, 0xFFFF}},
      {"level 32 acts as 0", 0, kShadow, 32, 0xFFFFFF, 0xFFFF,
       {0xF79E, 0xF79E, 0xF79E, 0xF79E, 0xF79E, 0xFFFF}},
      // Level 31: 31/32 of the colour, not the colour itself.
      {"level 31", 0, kAlpha, 31, 0xFFFFFF, 0x0000, {0xF79E, 0xF79E, 0, 0xF79E, 0, 0}},
      {"level 31, 5:5:5", 1, kAlpha, 31, 0xFFFFFF, 0x0000, {0x7BBE, 0x7BBE, 0, 0x7BBE, 0, 0}},
      // A black sprite at level 63 (as 31) over white: the blend levels act on the target,
      // 30/32 leaves one green step; a shadow frame's shade run halves it.
      {"level 63 acts as 31", 0, kShadow, 63, 0x000000, 0xFFFF,
       {0, 0, 0xF79E, 0x0040, 0x7BEF, 0xFFFF}},
      // 32-bit mode: level 0 leaves copies and blends alone and still scales shade runs.
      {"32-bit level 0", 2, kAlpha, 0, 0x00FF8040, 0xFFFFFFFF,
       {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xF7F7F7F7, 0xFFFFFFFF}},
      {"32-bit level 0, shadow frame", 2, kShadow, 0, 0x00FF8040, 0xFFFFFFFF,
       {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xF7F7F7F7, 0xFFFFFFFF}},
      // Level 31: (d + 31 s) / 32 per byte; P(31, 30) = 30; the shadow run halves all bytes.
      {"32-bit level 31", 2, kShadow, 31, 0x00FF8040, 0x20406080,
       {0x01F97F42, 0x01F97F42, 0x20406080, 0x02F37E44, 0x10203040, 0x20406080}},
      // Half: over black each copy pixel is half the colour; blends halve their level.
      {"half over black", 0, kAlpha, -1, 0xFFFFFF, 0x0000, {0x7BEF, 0x7BEF, 0, 0x7BEF, 0, 0}},
      {"half, white over white", 0, kShadow, -1, 0xFFFFFF, 0xFFFF,
       {0xF7DE, 0xF7DE, 0xF79E, 0xF7DE, 0x7BEF, 0xFFFF}},
      {"half, 32-bit", 2, kAlpha, -1, 0x00FFFFFF, 0xFFFFFFFF,
       {0x00FEFEFE, 0x7FFEFEFE, 0xF7F7F7F7, 0x7FFEFEFE, 0x57575757, 0xFFFFFFFF}},
      {"half, 32-bit shadow frame", 2, kShadow, -1, 0x00FFFFFF, 0xFFFFFFFF,
       {0x00FEFEFE, 0x7FFEFEFE, 0xF7F7F7F7, 0x7FFEFEFE, 0x007F7F7F, 0xFFFFFFFF}},
  };
  // clang-format on
  for (const Case& c : cases) {
    InitMode(c.mode);
    const std::vector<std::uint8_t> body = Loaded(Plan(kinds::kIndex32 | c.kind, c.colour));
    const std::vector<std::uint32_t> row = c.mode == 2
                                               ? Draw<std::uint32_t>(body, c.background, c.level)
                                               : Draw<std::uint16_t>(body, c.background, c.level);
    EXPECT_EQ(row, c.expected) << c.what;
  }
}

// Per byte: (d x (32 - u) + s x u) / 32, the 32-bit mode's transparent copy and blend.
std::uint32_t Mix32(std::uint32_t d, std::uint32_t s, unsigned u) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    out |= (((d >> shift & 0xFF) * (32 - u) + (s >> shift & 0xFF) * u) >> 5) << shift;
  }
  return out;
}

TEST(TransparentTest, LongWideRunsFollowTheByteRule) {
  InitMode(2);
  std::vector<std::uint32_t> palette = {0};
  std::vector<std::uint32_t> indices;
  std::vector<std::uint8_t> levels;
  for (std::uint32_t i = 1; i <= 11; ++i) {
    palette.push_back(0x01030507u * (i * 11 + 1));
    indices.push_back(i);
    levels.push_back(static_cast<std::uint8_t>(i * 3 - 2));
  }
  const std::vector<std::uint8_t> body =
      Loaded({kinds::kIndex32 | flag::kAlpha,
              palette,
              {CVyxFrame::Of(22, {{CVyxRun::Copy(indices), CVyxRun::Blend(levels, indices)}})}});
  for (unsigned t : {1u, 13u, 30u}) {
    Canvas<std::uint32_t> canvas(22, 1, 0);
    for (int x = 0; x < 22; ++x)
      canvas.At(x, 0) = 0x9F7F5F3Fu + 0x01010101u * static_cast<std::uint32_t>(x);
    const Canvas<std::uint32_t> before = canvas;
    ASSERT_EQ(Vyx_AffTrs(body.data(), canvas.Whole(), 0, 0, 0, static_cast<int32_t>(t)), VYX_OK);
    for (int x = 0; x < 22; ++x) {
      const int i = x % 11;
      const unsigned u = x < 11 ? t : levels[i] * t / 31;  // P(t, a) for a blend pixel
      EXPECT_EQ(canvas.At(x, 0), Mix32(before.At(x, 0), palette[i + 1], u))
          << "level " << t << ", " << x;
    }
  }
}

TEST(TransparentTest, LevelsTakeTheirLowFiveBits) {
  for (int mode : {0, 2}) {
    InitMode(mode);
    const std::vector<std::uint8_t> body = Loaded(Plan(kinds::kIndex32 | flag::kAlpha, 0x00C08040));
    for (int32_t level : {0, 7, 16, 31}) {
      for (int32_t alias : {level + 32, level + 64, level - 32}) {
        Canvas<std::uint32_t> a(4, 1, 0x12345678), b(4, 1, 0x12345678);
        VyxTarget ta = a.Target(), tb = b.Target();
        if (mode != 2) ta.pitch *= 2, tb.pitch *= 2;
        Vyx_AffTrs(body.data(), &ta, 0, 0, 0, level);
        Vyx_AffTrs(body.data(), &tb, 0, 0, 0, alias);
        EXPECT_EQ(a.All(), b.All()) << "mode " << mode << " level " << alias;
      }
    }
  }
}

TEST(TransparentTest, OnlyPalettisedAlphaAndShadowFramesAreDrawn) {
  struct Kind {
    const char* what;
    std::uint32_t flags;
    bool narrow, wide;  // drawn in the 16-bit modes, in the 32-bit mode
  };
  const Kind kinds[] = {
      {"alpha frame, 32-bit palette", kinds::kIndex32 | flag::kAlpha, true, true},
      {"alpha frame, 16-bit palette", kinds::kIndex16 | flag::kAlpha, true, false},
      {"shadow frame, 32-bit palette", kinds::kIndex32 | flag::kAlpha | flag::kShadow, true, true},
      {"shadow frame, 16-bit palette", kinds::kIndex16 | flag::kAlpha | flag::kShadow, true, false},
      {"stored positions do not count", kinds::kIndex32 | flag::kAlpha | flag::kStoredPosition,
       true, true},
      {"plain frame", kinds::kIndex32, false, false},
      {"shadow flag without alpha flag", kinds::kIndex32 | flag::kShadow, false, false},
      {"palette code bit", kinds::kIndex32 | flag::kAlpha | flag::kPaletteCode, false, false},
      {"16-bit pixels", kinds::kPixels16Body | flag::kAlpha, false, false},
      {"32-bit pixels", kinds::kPixels32Body | flag::kAlpha, false, false},
  };
  for (int mode : {0, 1, 2}) {
    for (const Kind& k : kinds) {
      InitMode(mode);
      const bool indexed = (k.flags & flag::kIndexStream) != 0;
      const std::vector<std::uint8_t> body =
          Loaded({k.flags,
                  {0, 0x00FFFFFF},
                  {CVyxFrame::Of(2, {{CVyxRun::Copy({1u, indexed ? 1u : 0xFFFFFFu})}})}});
      const bool drawn = mode == 2 ? k.wide : k.narrow;
      for (bool half : {false, true}) {
        Canvas<std::uint32_t> canvas(2, 1, 0);
        VyxTarget target = canvas.Target();
        if (mode != 2) target.pitch *= 2;
        const int32_t result = half ? Vyx_AffTrs50(body.data(), &target, 0, 0, 0)
                                    : Vyx_AffTrs(body.data(), &target, 0, 0, 0, 20);
        EXPECT_EQ(result, drawn ? VYX_OK : VYX_ERR_SPRITE_TYPE) << k.what << ", mode " << mode;
        EXPECT_EQ(canvas.At(0, 0) != 0, drawn) << k.what << ", mode " << mode;
      }
    }
  }
}

TEST(TransparentTest, Answers) {
  InitMode(0);
  const CVyxFrame frame = CVyxFrame::Of(1, {{CVyxRun::Copy({1})}});
  const std::vector<std::uint8_t> flat =
      Loaded({kinds::kIndex32 | flag::kAlpha, {0, 0xFFFFFF}, {frame, std::nullopt}});
  const std::vector<std::uint8_t> grouped = Loaded(
      {kinds::kIndex32 | flag::kAlpha | flag::kGrouped, {0, 0xFFFFFF}, {}, {CVyxGroup{frame}}});
  Canvas<std::uint16_t> canvas(2, 2, 0);
  VyxTarget target = canvas.Target();
  const std::pair<int32_t, int32_t> cases[] = {
      {Vyx_AffTrs(flat.data(), &target, 0, 0, 2, 10), VYX_ERR_SPRITE_TYPE},
      {Vyx_AffTrs50(flat.data(), &target, 0, 0, 2), VYX_ERR_SPRITE_TYPE},
      {Vyx_AffTrs(flat.data(), &target, 0, 0, 1, 10), VYX_OK},
      {Vyx_AffTrs50(flat.data(), &target, 0, 0, 1), VYX_OK},
      {Vyx_AffTrs(grouped.data(), &target, 0, 0, 0, 10), VYX_ERR_SPRITE_TYPE},
      {Vyx_AffTrs50(grouped.data(), &target, 0, 0, 0), VYX_ERR_SPRITE_TYPE},
      {Vyx_AffTrs(flat.data(), &target, -5, 0, 0, 10), VYX_OK},  // wholly outside
      {Vyx_AffTrs(flat.data(), nullptr, 0, 0, 0, 10), VYX_ERR_SPRITE_TYPE},
      {Vyx_AffTrs(nullptr, &target, 0, 0, 0, 10), VYX_ERR_SPRITE_TYPE},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].first, cases[i].second) << i;
  EXPECT_EQ(canvas.All(), std::vector<std::uint16_t>(4, 0));
}

}  // namespace
