// Drawing into textures: the visible part of a frame packed at texel (0, 0), every texel of it
// written, borders, levels turned into alpha, and the answers of both entries.
#include <gtest/gtest.h>

#include <string>

#include "vyx_test_support.h"

namespace {

using namespace vyxtest;
namespace flag = vyx::flag;

// Rows of every run kind: skip, copy of blue, blends of green at levels 31, 0 and 20, a shade
// run at level 10 (alpha and shadow frames), then a transparent tail. Plain frames: skip, copy,
// skip, copy, tail.
CVyxFrame Frame(std::uint32_t flags, int hotX = 0, int hotY = 0) {
  const bool indexed = (flags & flag::kIndexStream) != 0;
  const std::uint32_t blue = indexed ? 1 : 0x000000FF;
  const std::uint32_t green = indexed ? 2 : 0x0000FF00;
  CVyxRow row;
  if (flags & flag::kAlpha) {
    row = {CVyxRun::Skip(1), CVyxRun::Copy({blue}),
           CVyxRun::Blend({31, 0, 20}, {green, green, green}), CVyxRun::Shade(1, 10)};
  } else {
    row = {CVyxRun::Skip(1), CVyxRun::Copy({blue, green}), CVyxRun::Skip(2), CVyxRun::Copy({blue})};
  }
  return CVyxFrame::Of(7, {row, row}, hotX, hotY);
}

// Blue and green as 32-bit palette entries, or as 16-bit 5:5:5 ones.
const std::vector<std::uint32_t> kPalette = {0, 0x000000FF, 0x0000FF00};
const std::vector<std::uint32_t> kPalette555 = {0, 0x001F, 0x03E0};

// A body loaded in the mode and prepared for textures as the game prepares it.
std::vector<std::uint8_t> TextureBody(int mode, std::uint32_t flags, int hotX = 0, int hotY = 0) {
  InitMode(mode);
  const auto& palette = (flags & flag::kPalette16) ? kPalette555 : kPalette;
  std::vector<std::uint8_t> body = Loaded({flags, palette, {Frame(flags, hotX, hotY)}});
  mode == 2 ? Vyx_TexturePal32(body.data()) : Vyx_TexturePal16(body.data());
  return body;
}

std::string Describe(int mode, std::uint32_t flags) {
  return "mode " + std::to_string(mode) + " flags " + std::to_string(flags);
}

// The texels of one row as the texture drawing must write them, without border.
std::vector<std::uint32_t> ExpectedRow(int mode, std::uint32_t flags) {
  // Mode 1 turns blue and green into 0x001F and 0x03E0; mode 0 into 0x001F and 0x07E0, or
  // 0x07C0 from a 5:5:5 palette entry, whose five green bits gain a low 0. The texture palette
  // or the OR sets the alpha bits of a copy pixel.
  const bool wide = mode == 2;
  const std::uint32_t blue = wide ? 0xFF0000FF : 0xF01F;
  const std::uint32_t g = mode == 1 ? 0x03E0 : (flags & flag::kPalette16) ? 0x07C0 : 0x07E0;
  if (!(flags & flag::kAlpha)) {
    const std::uint32_t green = wide ? 0xFF00FF00 : 0xF000 | g;
    return {0, blue, green, 0, 0, blue, 0};
  }
  // Alpha 248 / 15 at level 31, 0 at level 0, 160 / 10 (from 20) at level 20.
  const std::uint32_t shade =
      (flags & flag::kShadow) ? (wide ? 0x7F000000 : 0x7000) : (wide ? 0x50000000 : 0x5000);
  if (wide) return {0, blue, 0xF800FF00, 0x0000FF00, 0xA000FF00, shade, 0};
  return {0, blue, 0xF000 | g, g, 0xA000 | g, shade, 0};
}

struct TextureKind {
  int mode;
  std::uint32_t flags;
};
std::vector<TextureKind> TextureKinds() {
  std::vector<TextureKind> kinds;
  for (int mode : {0, 1, 2}) {
    for (std::uint32_t kind : {0u, flag::kAlpha, flag::kAlpha | flag::kShadow}) {
      kinds.push_back({mode, kinds::kIndex32 | kind});
      kinds.push_back({mode, kinds::kPixels32Body | kind});
    }
  }
  for (int mode : {0, 1}) kinds.push_back({mode, kinds::kIndex16 | flag::kAlpha});
  return kinds;
}

// Bordered: every routine in the 16-bit modes, plain frames in the 32-bit mode.
bool Bordered(int mode, std::uint32_t flags) { return mode != 2 || !(flags & flag::kAlpha); }

template <class P>
void ExpectWholeFrame(const std::vector<std::uint8_t>& body, int mode, std::uint32_t flags) {
  const bool border = Bordered(mode, flags);
  const int width = 7 + (border ? 2 : 0);
  std::vector<std::uint32_t> row = ExpectedRow(mode, flags);
  if (border) {
    row.insert(row.begin(), 0);
    row.push_back(0);
  }
  // A texture of exactly the written size; the frame drawn well inside the clip rectangle.
  Canvas<P> texture(width, 2, static_cast<P>(0x3C3C3C3C));
  VyxTarget target = texture.Target(-100, -100, 100, 100);
  ASSERT_EQ(Vyx_AffTexture(body.data(), &target, 20, 30, 0), VYX_OK);
  ASSERT_TRUE(texture.BorderIntact()) << Describe(mode, flags);
  for (int y = 0; y < 2; ++y) {
    const std::vector<P> texels = texture.Row(y);
    EXPECT_EQ(std::vector<std::uint32_t>(texels.begin(), texels.end()), row)
        << Describe(mode, flags) << " row " << y;
  }
}

TEST(TextureTest, EveryRunKindBecomesTexelsWithAlpha) {
  for (const TextureKind& k : TextureKinds()) {
    const std::vector<std::uint8_t> body = TextureBody(k.mode, k.flags);
    if (k.mode == 2) {
      ExpectWholeFrame<std::uint32_t>(body, k.mode, k.flags);
    } else {
      ExpectWholeFrame<std::uint16_t>(body, k.mode, k.flags);
    }
  }
}

template <class P>
void ExpectClippedBlocks(const std::vector<std::uint8_t>& body, int mode, std::uint32_t flags) {
  const P sentinel = static_cast<P>(0x3C3C3C3C);
  const int side = Bordered(mode, flags) ? 1 : 0;
  const int width = 7 + 2 * side;
  // The whole frame (hot spot (2, 1)) as texels; then the frame at each position against the
  // clip rectangle columns 2 to 8 and rows 2 to 6 writes the visible block of it.
  Canvas<P> full(width, 2, sentinel);
  VyxTarget everything = full.Target(-1000, -1000, 1000, 1000);
  ASSERT_EQ(Vyx_AffTexture(body.data(), &everything, 0, 0, 0), VYX_OK);
  for (int y = -4; y <= 8; ++y) {
    for (int x = -8; x <= 12; ++x) {
      Canvas<P> texture(6, 4, sentinel);
      VyxTarget target = texture.Target(2, 2, 8, 6);
      ASSERT_EQ(Vyx_AffTexture(body.data(), &target, x, y, 0), VYX_OK);
      ASSERT_TRUE(texture.BorderIntact());
      const int left = x - 2 - side;  // the placed rectangle
      const int top = y - 1;
      const int c0 = std::max(left, 2), c1 = std::min(left + width, 8);
      const int r0 = std::max(top, 2), r1 = std::min(top + 2, 6);
      for (int ty = 0; ty < 4; ++ty) {
        for (int tx = 0; tx < 6; ++tx) {
          const bool written = tx < c1 - c0 && ty < r1 - r0;
          const P expected = written ? full.At(c0 - left + tx, r0 - top + ty) : sentinel;
          ASSERT_EQ(texture.At(tx, ty), expected) << Describe(mode, flags) << " at (" << x << ", "
                                                  << y << "), texel (" << tx << ", " << ty << ")";
        }
      }
    }
  }
}

TEST(TextureTest, TheVisiblePartIsPackedAtTheTexturesOrigin) {
  for (const TextureKind& k : TextureKinds()) {
    const std::vector<std::uint8_t> body = TextureBody(k.mode, k.flags, 2, 1);
    if (k.mode == 2) {
      ExpectClippedBlocks<std::uint32_t>(body, k.mode, k.flags);
    } else {
      ExpectClippedBlocks<std::uint16_t>(body, k.mode, k.flags);
    }
  }
}

TEST(TextureTest, GroupFramesAreUnpackedAndPlacedAtThePosition) {
  for (bool compressed : {false, true}) {
    InitMode(2);
    const std::uint32_t flags = kinds::kPixels32Body | flag::kAlpha | flag::kGrouped |
                                (compressed ? flag::kCompressed : 0u);
    const std::vector<std::uint8_t> body =
        Loaded({flags, {}, {}, {CVyxGroup{std::nullopt, Frame(flags, 1, 0)}}});
    Canvas<std::uint32_t> texture(7, 2, 0x3C3C3C3C);
    // At x = 1 the frame starts at column 0: nothing is cut.
    VyxTarget target = texture.Target(0, 0, 7, 2);
    ASSERT_EQ(Spw_AffTexture(body.data(), &target, 1, 0, 0, 1), VYX_OK);
    EXPECT_EQ(texture.Row(1), ExpectedRow(2, flags)) << (compressed ? "compressed" : "plain");
    EXPECT_TRUE(texture.BorderIntact());
  }
}

TEST(TextureTest, Answers) {
  InitMode(1);
  const CVyxFrame frame = CVyxFrame::Of(2, {{CVyxRun::Copy({1, 1})}});
  const std::vector<std::uint8_t> flat = Loaded({kinds::kIndex32, kPalette, {frame, std::nullopt}});
  const std::vector<std::uint8_t> noRoutine =
      Loaded({kinds::kIndex16, kPalette, {frame}});  // plain frames of a 16-bit palette
  const std::vector<std::uint8_t> pixels16 =
      Loaded({kinds::kPixels16Body | flag::kAlpha, {}, {CVyxFrame::Of(1, {{CVyxRun::Copy({1})}})}});
  const CVyxBodyPlan groupPlan{kinds::kIndex32 | flag::kGrouped, kPalette, {}, {CVyxGroup{frame}}};
  const std::vector<std::uint8_t> grouped = Loaded(groupPlan);
  CVyxBodyPlan noRoutineGroupPlan = groupPlan;
  noRoutineGroupPlan.flags = kinds::kIndex16 | flag::kGrouped;
  const std::vector<std::uint8_t> noRoutineGroup = Loaded(noRoutineGroupPlan);
  CVyxBodyPlan compressedFlat{kinds::kIndex32 | flag::kCompressed, kPalette, {frame}};
  const std::vector<std::uint8_t> flatWithCompressedFlag = Loaded(compressedFlat);

  Canvas<std::uint16_t> texture(4, 2, 0x1111);
  VyxTarget target = texture.Target();
  struct Case {
    const char* what;
    int32_t result, expected;
  };
  const Case cases[] = {
      {"frame equal to the count", Vyx_AffTexture(flat.data(), &target, 0, 0, 2),
       VYX_ERR_SPRITE_TYPE},
      {"empty frame", Vyx_AffTexture(flat.data(), &target, 0, 0, 1), VYX_OK},
      {"no texture routine", Vyx_AffTexture(noRoutine.data(), &target, 0, 0, 0), VYX_OK},
      {"16-bit pixels", Vyx_AffTexture(pixels16.data(), &target, 0, 0, 0), VYX_OK},
      {"grouped body to the flat entry", Vyx_AffTexture(grouped.data(), &target, 0, 0, 0),
       VYX_ERR_SPRITE_TYPE},
      {"empty slot", Spw_AffTexture(grouped.data(), &target, 0, 0, 0, 1), VYX_ERR_SPRITE_TYPE},
      {"group equal to the count", Spw_AffTexture(grouped.data(), &target, 0, 0, 1, 0),
       VYX_ERR_SPRITE_TYPE},
      {"no texture routine in a group", Spw_AffTexture(noRoutineGroup.data(), &target, 0, 0, 0, 0),
       VYX_ERR_SPRITE_TYPE},
      {"flat body to the group entry", Spw_AffTexture(flat.data(), &target, 0, 0, 0, 0),
       VYX_ERR_SPRITE_TYPE},
      {"flat body with the compressed flag",
       Spw_AffTexture(flatWithCompressedFlag.data(), &target, 0, 0, 0, 0), VYX_ERR_SPRITE_TYPE},
      {"null target", Vyx_AffTexture(flat.data(), nullptr, 0, 0, 0), VYX_ERR_SPRITE_TYPE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(texture.All(), std::vector<std::uint16_t>(8, 0x1111));
  EXPECT_TRUE(texture.BorderIntact());
}

}  // namespace
