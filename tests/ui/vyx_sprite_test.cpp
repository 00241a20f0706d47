// The sprite object over the started library: loading through the file manager and its
// refusals, drawing opaque and transparent, the frame-count guards, and the decisions of drawing
// through the 3D renderer.
#include "ui/vyx_sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/sprite_fixture.h"

namespace {

class VyxSpriteTest : public uitest::SpriteTest {};

// Two targets of the same pixels, one drawn by the object and one by the library directly.
struct Pair {
  // Both buffers get the same 0x204060 background, so Same holds only if the object and the
  // library write identical pixels, and any pixel a draw skips still reads as the background.
  Pair()
      : object(64, 64, CPixelFormat(kPixelFormatX8R8G8B8)),
        direct(64, 64, CPixelFormat(kPixelFormatX8R8G8B8)) {
    for (auto* buffer : {&object, &direct}) {
      auto* p = reinterpret_cast<std::uint32_t*>(buffer->m_Pixels);
      for (int i = 0; i < 64 * 64; ++i) p[i] = 0x204060;
    }
  }
  // The trailing four numbers span the whole 64 by 64 surface, the same target as the first clip
  // row of the clip test.
  VyxTarget DirectTarget() { return {direct.m_Pixels, direct.m_Pitch, 0, 64, 0, 64}; }
  bool Same() const { return std::memcmp(object.m_Pixels, direct.m_Pixels, 64 * 64 * 4) == 0; }
  CMemoryPixelBuffer object;
  CMemoryPixelBuffer direct;
};

// The files are written as Empty.vyx and Broken.vyx but loaded as empty.vyx and broken.vyx, so the
// lookup has to ignore case; the next test relies on this too, since there the broken file must
// open to be told apart from the missing one.
TEST_F(VyxSpriteTest, LoadRefusesWhatItCannotRead) {
  WriteSprite("vyx\\Empty.vyx", "");
  WriteSprite("vyx\\Broken.vyx", "not a sprite at all");
  CVyxSprite sprite;
  EXPECT_FALSE(sprite.Load(nullptr));
  EXPECT_FALSE(sprite.Load("vyx\\missing.vyx"));
  EXPECT_FALSE(sprite.Load("vyx\\empty.vyx"));
  EXPECT_FALSE(sprite.Load("vyx\\broken.vyx"));
  EXPECT_EQ(sprite.GetFrameCount(), 0);
  EXPECT_EQ(sprite.GetBody(), nullptr);
  EXPECT_EQ(sprite.GetName(), "");
}

// Over a loaded sprite: a file that cannot be opened or holds nothing leaves that sprite as it
// was; a file that opens but the library refuses empties the object.
TEST_F(VyxSpriteTest, AFileThatCannotBeOpenedKeepsTheSpriteLoadedBefore) {
  WriteSprite("vyx\\Arrow.vyx", uitest::SpriteFile(2, 8, 6));
  WriteSprite("vyx\\Empty.vyx", "");
  WriteSprite("vyx\\Broken.vyx", "not a sprite at all");
  struct Case {
    const char* file;
    bool keeps;
  };
  const Case cases[] = {
      {"vyx\\missing.vyx", true},
      {"vyx\\empty.vyx", true},
      {"vyx\\broken.vyx", false},
  };
  for (const Case& c : cases) {
    // A fresh sprite for each case, so the emptying done by the broken file cannot carry into the
    // next case.
    CVyxSprite sprite;
    ASSERT_TRUE(sprite.Load("vyx\\Arrow.vyx"));
    // The body pointer is kept so the keeping cases prove the old body is still in place rather
    // than loaded again.
    const void* body = sprite.GetBody();
    EXPECT_FALSE(sprite.Load(c.file)) << c.file;
    if (c.keeps) {
      EXPECT_EQ(sprite.GetBody(), body) << c.file;
      EXPECT_EQ(sprite.GetFrameCount(), 2) << c.file;
      EXPECT_EQ(sprite.GetName(), "vyx\\Arrow.vyx") << c.file;
    } else {
      EXPECT_EQ(sprite.GetBody(), nullptr) << c.file;
      EXPECT_EQ(sprite.GetFrameCount(), 0) << c.file;
      EXPECT_EQ(sprite.GetName(), "") << c.file;
    }
  }
}

TEST_F(VyxSpriteTest, ANameOfMoreThan256BytesLoads) {
  // Each folder is 200 bytes, so the whole name runs to 4 + 200 + 1 + 200 + 1 + 9 = 415 bytes,
  // well past 256, and must come back whole from GetName.
  const std::string folder(200, 'd');
  const std::string name = "vyx\\" + folder + "\\" + folder + "\\Arrow.vyx";
  WriteSprite(name, uitest::SpriteFile(2, 4, 3));
  CVyxSprite sprite;
  ASSERT_TRUE(sprite.Load(name.c_str()));
  EXPECT_EQ(sprite.GetName(), name);
  EXPECT_EQ(sprite.GetFrameCount(), 2);
  // A freshly loaded sprite has level 31, the level the next test draws opaque.
  EXPECT_EQ(sprite.m_Level, 31);
  sprite.Free();
  EXPECT_EQ(sprite.GetFrameCount(), 0);
  EXPECT_EQ(sprite.GetName(), "");
}

TEST_F(VyxSpriteTest, Level31DrawsOpaqueAndALowerLevelTransparent) {
  WriteSprite("vyx\\Arrow.vyx", uitest::SpriteFile(2, 8, 6));
  CVyxSprite sprite;
  ASSERT_TRUE(sprite.Load("vyx\\Arrow.vyx"));
  Pair opaque;
  // Draw at level 31 answers 0 and must equal a plain Vyx_Aff of the same frame at the same place.
  EXPECT_EQ(sprite.Draw(opaque.object, 10, 12, 1, false), 0);
  const VyxTarget target = opaque.DirectTarget();
  Vyx_Aff(sprite.GetBody(), &target, 10, 12, 1);
  EXPECT_TRUE(opaque.Same());
  // Column 0 of the frame is transparent (see the collision checks further down), so x = 10 + 1 =
  // 11 on row 12 is the first pixel frame 1 paints, green; the mask drops the unused top byte.
  EXPECT_EQ(reinterpret_cast<std::uint32_t*>(opaque.object.m_Pixels)[12 * 64 + 11] & 0xFFFFFF,
            0x00FF00u);

  Pair faded;
  // A level below 31 sends Draw through the translucent path: the result must equal Vyx_AffTrs at
  // the same level 20, and the green pixel is mixed with the background rather than copied.
  sprite.m_Level = 20;
  sprite.Draw(faded.object, 10, 12, 1, false);
  const VyxTarget fadedTarget = faded.DirectTarget();
  Vyx_AffTrs(sprite.GetBody(), &fadedTarget, 10, 12, 1, 20);
  EXPECT_TRUE(faded.Same());
  EXPECT_NE(reinterpret_cast<std::uint32_t*>(faded.object.m_Pixels)[12 * 64 + 11] & 0xFFFFFF,
            0x00FF00u);
}

TEST_F(VyxSpriteTest, TheClipRectangleCutsTheFrameAndMinusOneIsTheSurfaceEdge) {
  WriteSprite("vyx\\Bar.vyx", uitest::SpriteFile(1, 40, 6));
  CVyxSprite sprite;
  ASSERT_TRUE(sprite.Load("vyx\\Bar.vyx"));
  // A loaded sprite starts with m_Right at -1.
  EXPECT_EQ(sprite.GetClip().m_Right, -1);
  struct Row {
    CVyxSprite::Clip clip;
    VyxTarget direct;  // the same clip given to the library straight
  };
  Pair reference;
  // Each row pairs a clip given to SetClip with the library target that must give the same pixels;
  // the target's pixels and pitch are filled in per buffer inside the loop.
  const Row rows[] = {
      {{}, {nullptr, 0, 0, 64, 0, 64}},
      {{30, -1, -1, -1}, {nullptr, 0, 0, 64, 0, 30}},
      {{-1, 14, 20, 12}, {nullptr, 0, 12, 14, 20, 64}},
      {{500, -1, -1, -1}, {nullptr, 0, 0, 64, 0, 64}},  // kept on the surface
  };
  for (const Row& row : rows) {
    Pair pair;
    sprite.SetClip(row.clip);
    sprite.Draw(pair.object, 10, 10, 0, false);
    VyxTarget target = row.direct;
    target.pixels = pair.direct.m_Pixels;
    target.pitch = pair.direct.m_Pitch;
    Vyx_Aff(sprite.GetBody(), &target, 10, 10, 0);
    EXPECT_TRUE(pair.Same()) << row.clip.m_Right << " " << row.clip.m_Bottom;
  }
  // The bar's right part past the clip stays as it was.
  Pair cut;
  sprite.SetClip({30, -1, -1, -1});
  sprite.Draw(cut.object, 10, 10, 0, false);
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(cut.object.m_Pixels);
  // The bar is 40 wide and drawn at x = 10, so it would reach column 49; with the right clip at
  // 30, column 29 is the last red one and column 30 keeps the background. Row 12 lies two rows
  // into the bar.
  EXPECT_EQ(pixels[12 * 64 + 29] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixels[12 * 64 + 30] & 0xFFFFFF, 0x204060u);
}

TEST_F(VyxSpriteTest, AFrameNotBelowTheCountNeverReachesTheLibrary) {
  WriteSprite("vyx\\Two.vyx", uitest::SpriteFile(2, 8, 6));
  CVyxSprite sprite;
  Pair pair;
  EXPECT_EQ(sprite.Draw(pair.object, 0, 0, 0, false), 0);  // no body
  ASSERT_TRUE(sprite.Load("vyx\\Two.vyx"));
  // Frame 3 of a two-frame sprite: Collision answers false without reaching the library.
  EXPECT_FALSE(sprite.Collision(3, 3, 0, 0, 3));
  EXPECT_TRUE(sprite.Collision(3, 3, 0, 0, 1));
  EXPECT_FALSE(sprite.Collision(0, 3, 0, 0, 1));  // the transparent column
  // An out-of-range frame makes Draw answer 2 and leave the buffer untouched, which Same confirms
  // since the direct buffer was never drawn on.
  EXPECT_EQ(sprite.Draw(pair.object, 0, 0, 3, false), 2);
  EXPECT_TRUE(pair.Same());
  VyxRect rect{-7, -7, -7, -7};
  // With an out-of-range frame the rectangle is left as given, so the -7 values survive.
  sprite.GetScreenRect(pair.object, 0, 0, 3, &rect);
  EXPECT_EQ(rect.left, -7);
  sprite.GetScreenRect(pair.object, -5, 60, 0, &rect);  // never cut by the surface
  EXPECT_EQ(rect.left, -5);
  EXPECT_EQ(rect.top, 60);
  // The rectangle keeps x = -5 and reaches y = 66, past both the left and the bottom edge of the
  // 64 by 64 surface, with the frame's full 8 by 6 size.
  EXPECT_EQ(rect.width, 8);
  EXPECT_EQ(rect.height, 6);
}

// The size is the smallest power of two strictly above the larger side, capped at 128: 15 x 40
// gives 64, 16 x 3 gives 32 because 16 itself is not enough, 64 x 2 gives 128, and 128 x 5 stays
// 128.
TEST(SpriteQuad, TheWorkTextureFollowsTheLargerSide) {
  struct Case {
    std::int32_t width, height, size;
  };
  const Case cases[] = {{15, 40, 64}, {15, 15, 16}, {16, 3, 32},     {31, 31, 32},
                        {63, 1, 64},  {64, 2, 128}, {127, 127, 128}, {128, 5, 128}};
  for (const Case& c : cases) {
    EXPECT_EQ(spritequad::WorkTextureSize(c.width, c.height), c.size) << c.width << "x" << c.height;
  }
}

TEST(SpriteQuad, ALargeFrameGoesAsTilesOf128ColumnByColumn) {
  // A 200-wide frame at x = 10 splits into a 128 column and a 72 column at x = 10 + 128 = 138; the
  // second tile's clip still spans a full 128, from 138 to 266, and each tile keeps the full
  // height of 100.
  const auto wide = spritequad::Tiles({10, 20, 200, 100}, 640, 480);
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0].m_Rect.width, 128);
  EXPECT_EQ(wide[1].m_Rect.width, 72);
  EXPECT_EQ(wide[1].m_Rect.left, 138);
  EXPECT_EQ(wide[1].m_Rect.height, 100);
  EXPECT_EQ(wide[1].m_ClipLeft, 138);
  EXPECT_EQ(wide[1].m_ClipRight, 266);

  // A 130 by 130 frame needs two columns of two rows; the second tile is the lower part of column
  // 0, at y = 400 + 128 = 528, so tiles go down a column before moving right. The left edge off
  // screen and the bottom clip to the 640 by 480 window.
  const auto big = spritequad::Tiles({-30, 400, 130, 130}, 640, 480);
  ASSERT_EQ(big.size(), 4u);
  EXPECT_EQ(big[1].m_Rect.top, 528);  // the second row of column 0
  EXPECT_EQ(big[0].m_ClipLeft, 0);
  EXPECT_EQ(big[0].m_ClipBottom, 480);
  EXPECT_TRUE(spritequad::Tiles({0, 0, 0, 20}, 640, 480).empty());
}

// A frame below 128 pixels writes only its own rectangle: the library's border columns stay
// out of the texture, so texel column 0 is the rectangle's first column.
TEST(SpriteQuad, ASmallFrameIsOneTileClippedToItself) {
  const auto one = spritequad::Tiles({7, 9, 15, 12}, 640, 480);
  ASSERT_EQ(one.size(), 1u);
  // The clip ends where the rectangle does: 7 + 15 = 22 and 9 + 12 = 21.
  EXPECT_EQ(one[0].m_ClipLeft, 7);
  EXPECT_EQ(one[0].m_ClipRight, 22);
  EXPECT_EQ(one[0].m_ClipTop, 9);
  EXPECT_EQ(one[0].m_ClipBottom, 21);
}

TEST(SpriteQuad, CornersCoordinatesAndMaterial) {
  // Corners sit half a pixel up and left of the rectangle: corner 0 at (9.5, 19.5), corner 2 at
  // (10 + 32 - 0.5, 20 + 16 - 0.5) = (41.5, 35.5). Texture coordinates divide the rectangle's size
  // by the 64 texture, u = 32 / 64 = 0.5 and v = 16 / 64 = 0.25, with corner 3 at u = 0 on the
  // bottom row.
  const auto corners = spritequad::QuadCorners({10, 20, 32, 16}, 64);
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_FLOAT_EQ(corners[0].m_X, 9.5f);
  EXPECT_FLOAT_EQ(corners[0].m_Y, 19.5f);
  EXPECT_FLOAT_EQ(corners[2].m_X, 41.5f);
  EXPECT_FLOAT_EQ(corners[2].m_Y, 35.5f);
  EXPECT_FLOAT_EQ(corners[2].m_U, 0.5f);
  EXPECT_FLOAT_EQ(corners[2].m_V, 0.25f);
  EXPECT_FLOAT_EQ(corners[3].m_U, 0.0f);
  EXPECT_FLOAT_EQ(corners[3].m_V, 0.25f);

  // Level 31 draws tiles opaque; level 20 makes them translucent with 167 in the diffuse colour's
  // top byte.
  EXPECT_FALSE(spritequad::TileMaterial(31).m_Translucent);
  const spritequad::Material faded = spritequad::TileMaterial(20);
  EXPECT_TRUE(faded.m_Translucent);
  EXPECT_EQ(faded.m_Diffuse >> 24, 167u);

  // The value is scaled by the second argument over the third: 320 x 1024 / 640 = 512, 101 x 800 /
  // 640 = 126.25 cut to 126, and a third argument of 0 gives the value back unchanged.
  EXPECT_EQ(spritequad::ScaleToWindow(320, 1024, 640), 512);
  EXPECT_EQ(spritequad::ScaleToWindow(101, 800, 640), 126);  // truncated
  EXPECT_EQ(spritequad::ScaleToWindow(5, 800, 0), 5);
}

}  // namespace
