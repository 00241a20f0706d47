// JPEG and TGA picture items over pictures written by the project's encoders: placement and
// stretching, the checkerboard of a missing picture, the surface formats, the notifications and
// the display rebuild.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "framework/input.h"
#include "platform/picture/jpeg.h"
#include "support/core_test_peer.h"
#include "tests/ui/screen_fixture.h"
#include "tools/tga_writer.h"
#include "ui/jpeg_item.h"
#include "ui/tga_item.h"

namespace {

// Fixture that writes pictures into the data root and swaps the core's display facts through the
// test peer, so each test picks a screen size, pixel format and interface camera clip before
// creating items.
class PictureItemTest : public uitest::ScreenTest {
 protected:
  // A flat grey JPEG picture in the data root.
  void WriteJpeg(const std::string& name, std::uint32_t width, std::uint32_t height,
                 std::uint8_t level) {
    // All three channels hold the same level, so the BGR order given to the encoder does not
    // change the grey; the size is widened to std::size_t before the multiplications.
    const std::string rgb(std::size_t(width) * height * 3, char(level));
    const std::string data =
        platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), width, height,
                               width * 3, platform::JpegColor::kBgr, 95);
    // An empty result means the encoder failed; as a fatal assertion in a void helper it returns
    // from the helper only.
    ASSERT_FALSE(data.empty());
    WriteData(name, data);
  }
  // The clip is inclusive, so a 640-wide screen gets columns 0 to 639; the back buffer is rebuilt
  // at the new size and format so that Pixel reads match the screen the items see.
  void OpenScreenOf(std::uint16_t width, std::uint16_t height, std::uint32_t id) {
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = width;
    facts.m_ScreenHeight = height;
    facts.m_ScreenFormat = CPixelFormat(id);
    facts.m_InterfaceCamera.m_Clip = CPixelRect(0, 0, width - 1, height - 1);
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    BackBuffer.Destroy();
    BackBuffer.Initialize(width, height, facts.m_ScreenFormat, 0);
  }
  // Only the clip changes: the screen size, format and back buffer stay as they were.
  void ClipCamera(const CPixelRect& clip) {
    CDisplayFacts facts = m_Core->Display();
    facts.m_InterfaceCamera.m_Clip = clip;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
  }
};

// A 640 x 480 JPEG at 0,0 on a 640 x 480 screen counts as whole-screen and spans the full width
// fraction 1.0; pixel checks allow 3 levels of JPEG loss around the grey level.
TEST_F(PictureItemTest, AJpegCoveringTheScreenIsCopiedAndAnOffsetOneStretchedIntoItsColumns) {
  OpenScreenOf(640, 480, kPixelFormatX8R8G8B8);
  WriteJpeg("back.jpg", 640, 480, 200);
  CJpegItem whole;
  ASSERT_TRUE(whole.Create("Background", "back.jpg", &m_Core->Window(), 0.0f, 0.0f));
  EXPECT_TRUE(whole.IsWholeScreen());
  EXPECT_FLOAT_EQ(whole.GetWidth(), 1.0f);
  whole.OnPaint();
  EXPECT_NEAR(int(Pixel(639, 479) & 0xFF), 200, 3);

  BackBuffer.Clear(0);
  CJpegItem shifted;
  // An x of 0.1 on 640 columns is 64 pixels: column 63 stays black, column 64 is the first picture
  // column, and the picture still reaches column 639, so it is stretched into the 576 columns
  // left.
  ASSERT_TRUE(shifted.Create("Shifted", "back.jpg", &m_Core->Window(), 0.1f, 0.0f));
  EXPECT_FALSE(shifted.IsWholeScreen());
  shifted.OnPaint();
  EXPECT_EQ(Pixel(63, 100) & 0xFF, 0u);
  EXPECT_NEAR(int(Pixel(64, 100) & 0xFF), 200, 3);
  EXPECT_NEAR(int(Pixel(639, 100) & 0xFF), 200, 3);
}

// The clip covers 640 x 480 of an 800 x 600 screen, so the picture, placed by the clip, is
// stretched until it reaches the bottom-right pixel 799,599.
TEST_F(PictureItemTest, OnALargerScreenTheJpegIsStretchedByTheCameraClipOrLeftOutOffScreen) {
  OpenScreenOf(800, 600, kPixelFormatR5G6B5);
  ClipCamera(CPixelRect(0, 0, 639, 479));
  WriteJpeg("back.jpg", 640, 480, 255);
  CJpegItem item;
  ASSERT_TRUE(item.Create("Background", "back.jpg", &m_Core->Window(), 0.0f, 0.0f));
  EXPECT_FALSE(item.IsWholeScreen());
  item.OnPaint();
  EXPECT_NE(Pixel(799, 599), 0u);

  BackBuffer.Clear(0);
  CJpegItem right;
  // At 1.2 the picture starts past the right edge, so column 799 stays black.
  ASSERT_TRUE(right.Create("Right", "back.jpg", &m_Core->Window(), 1.2f, 0.0f));
  right.OnPaint();
  EXPECT_EQ(Pixel(799, 0), 0u);
}

// A camera clip of no size would divide by zero: the picture is placed as on a clip that covers
// the screen.
TEST_F(PictureItemTest, ACameraClipOfNoSizeTakesTheScreen) {
  OpenScreenOf(640, 480, kPixelFormatX8R8G8B8);
  // With inclusive bounds, 0 to -1 is a width of -1 - 0 + 1 = 0; the 320 x 240 picture then keeps
  // its size on the 640 x 480 screen, filling only the top-left quarter.
  ClipCamera(CPixelRect(0, 0, -1, -1));
  WriteJpeg("half.jpg", 320, 240, 200);
  CJpegItem item;
  ASSERT_TRUE(item.Create("Half", "half.jpg", &m_Core->Window(), 0.0f, 0.0f));
  item.OnPaint();
  EXPECT_NEAR(int(Pixel(319, 239) & 0xFF), 200, 3);
  EXPECT_EQ(Pixel(320, 100) & 0xFF, 0u);
  EXPECT_EQ(Pixel(100, 240) & 0xFF, 0u);
}

TEST_F(PictureItemTest, TheJpegIsConvertedByEachGreenLayout) {
  // White saturates green in each layout, whether its green field is 5, 6 or 8 bits wide, so every
  // bit of the format's green mask must be set.
  for (const std::uint32_t id : {kPixelFormatR5G5B5, kPixelFormatR5G6B5, kPixelFormatX8R8G8B8}) {
    SCOPED_TRACE(id);
    OpenScreenOf(640, 480, id);
    WriteJpeg("white.jpg", 640, 480, 255);
    CJpegItem item;
    ASSERT_TRUE(item.Create("White", "white.jpg", &m_Core->Window(), 0.0f, 0.0f));
    item.OnPaint();
    const CPixelFormat& format = m_Core->Display().m_ScreenFormat;
    EXPECT_EQ(Pixel(320, 240) & format.m_GreenMask, format.m_GreenMask);
  }
}

TEST_F(PictureItemTest, AMissingJpegFailsWithItsLineAndKeepsTheCheckerboard) {
  CJpegItem item;
  EXPECT_FALSE(item.Create("Missing", "none.jpg", &m_Core->Window(), 0.0f, 0.0f));
  EXPECT_FALSE(item.IsReady());
  // The 32-pixel width is the checkerboard surface kept in place of the picture.
  EXPECT_EQ(item.GetPicture().m_Width, 32u);
}

TEST_F(PictureItemTest, TheJpegIsDecodedAgainAtItsKeptPositionAfterADisplayRebuild) {
  WriteJpeg("small.jpg", 64, 48, 128);
  CJpegItem item;
  ASSERT_TRUE(item.Create("Small", "small.jpg", &m_Core->Window(), 0.25f, 0.5f));
  // Releasing moves the item to x 0 and keeps the old position for the restore.
  item.ReleaseDisplay();
  EXPECT_EQ(item.GetX(), 0.0f);
  item.ReleaseDisplay();  // released twice in one rebuild: the first keeping stands
  // The restore decodes the picture again (64 pixels wide) and puts back the position kept by the
  // first release, 0.25 by 0.5.
  item.RestoreDisplay();
  EXPECT_TRUE(item.IsReady());
  EXPECT_FLOAT_EQ(item.GetX(), 0.25f);
  EXPECT_FLOAT_EQ(item.GetY(), 0.5f);
  EXPECT_EQ(item.GetPicture().m_Width, 64u);
}

// An owner that only restores (no release first) keeps the item where it is now, whether or not
// an earlier rebuild kept another position.
TEST_F(PictureItemTest, ARestoreWithoutAReleaseKeepsTheCurrentPosition) {
  WriteJpeg("small.jpg", 64, 48, 128);
  CJpegItem item;
  ASSERT_TRUE(item.Create("Small", "small.jpg", &m_Core->Window(), 0.25f, 0.5f));
  item.RestoreDisplay();
  EXPECT_FLOAT_EQ(item.GetX(), 0.25f);
  EXPECT_FLOAT_EQ(item.GetY(), 0.5f);
  item.ReleaseDisplay();
  item.RestoreDisplay();
  // Set after the last release, so the next restore must keep 0.125 by 0.375 and not bring back
  // the 0.25 by 0.5 kept earlier.
  item.SetPosition(0.125f, 0.375f);
  item.RestoreDisplay();
  EXPECT_TRUE(item.IsReady());
  EXPECT_FLOAT_EQ(item.GetX(), 0.125f);
  EXPECT_FLOAT_EQ(item.GetY(), 0.375f);
}

// A picture whose header reads but whose image does not is a failed picture: the checkerboard and
// the failure line, never the pixels that the decoding buffer happened to hold.
TEST_F(PictureItemTest, AJpegThatFailsAfterItsHeaderFailsTheCreation) {
  WriteJpeg("good.jpg", 64, 48, 128);
  // The picture is read back from the place WriteData put it.
  std::ifstream in(m_Dir.path() / "CMN/CMN/good.jpg", std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // At least two bytes are needed so that size() - 2 cannot wrap around below zero.
  ASSERT_GE(data.size(), 2u);
  // A table segment too short to hold one, after the image and before its end marker.
  data.insert(data.size() - 2, std::string("\xFF\xC4\x00\x03\x00", 5));
  WriteData("bad.jpg", data);
  CJpegItem item;
  EXPECT_FALSE(item.Create("Bad", "bad.jpg", &m_Core->Window(), 0.0f, 0.0f));
  EXPECT_FALSE(item.IsReady());
  EXPECT_EQ(item.GetPicture().m_Width, 32u);
  // Unlike the TGA item, a JPEG that fails makes the creation fail and logs this exact line.
  EXPECT_NE(Log().find("Erreur( CJpegItem \\ Create ) : Erreur lecture image de fond !"),
            std::string::npos);
}

TEST_F(PictureItemTest, ATgaTakesItsPixelSizeOverTheScreenAndItsSurfaceFormatByType) {
  OpenScreenOf(800, 600, kPixelFormatR5G6B5);
  TgaPicture truecolour;
  truecolour.width = 640;
  truecolour.height = 480;
  truecolour.pixels.assign(640u * 480u * 3u, char(0xFF));
  WriteData("true.tga", BuildTga(truecolour));
  TgaPicture mapped;
  mapped.imageType = 1;
  mapped.depth = 8;
  mapped.width = 4;
  mapped.height = 2;
  mapped.mapEntries = std::string("\0\0\0\xFF\xFF\xFF", 6);
  mapped.pixels = std::string("\1\1\1\1\0\0\0\0", 8);
  WriteData("mapped.tga", BuildTga(mapped));

  CTgaItem big;
  ASSERT_TRUE(big.Create("Big", "true.tga", &m_Core->Window(), 0.0f, 0.0f, 0xFFFF00FF));
  // 640 by 480 pixels on an 800 x 600 screen is 640 / 800 = 0.8 wide and 480 / 600 = 0.8 high; the
  // truecolour surface takes the screen's 16-bit R5G6B5 layout.
  EXPECT_FLOAT_EQ(big.GetWidth(), 0.8f);
  EXPECT_FLOAT_EQ(big.GetHeight(), 0.8f);
  EXPECT_EQ(big.GetPicture().m_Format.m_BitsPerPixel, 16u);
  EXPECT_EQ(big.GetPicture().m_Format.m_GreenMask, 0x7E0u);
  big.OnPaint();
  EXPECT_EQ(Pixel(639, 479), 0xFFFFu);
  // Column 640 stays black: the TGA is drawn at its pixel size, not stretched to the screen.
  EXPECT_EQ(Pixel(640, 479), 0u);

  CTgaItem small;
  ASSERT_TRUE(small.Create("Mapped", "mapped.tga", &m_Core->Window(), 0.0f, 0.0f, 0));
  // The colour-mapped picture gets a surface with a one-bit alpha and 5-bit green (0x3E0) instead
  // of the screen layout.
  EXPECT_EQ(small.GetPicture().m_Format.m_AlphaMask, 0x8000u);
  EXPECT_EQ(small.GetPicture().m_Format.m_GreenMask, 0x3E0u);
}

TEST_F(PictureItemTest, AMissingTgaShowsTheCheckerboardAndStillSucceeds) {
  CTgaItem item;
  // A missing TGA still succeeds and counts as loaded, showing a 32 x 32 checkerboard that is 32 /
  // 640 = 0.05 of the screen wide.
  EXPECT_TRUE(item.Create("Missing", "none.tga", &m_Core->Window(), 0.5f, 0.5f, 0));
  EXPECT_TRUE(item.IsLoaded());
  EXPECT_EQ(item.GetPicture().m_Width, 32u);
  EXPECT_EQ(item.GetPicture().m_Height, 32u);
  EXPECT_FLOAT_EQ(item.GetWidth(), 32.0f / 640.0f);
}

// A header the reader refuses makes no surface of its size: the item shows the checkerboard and
// says the picture is missing, as for a file that is not there.
TEST_F(PictureItemTest, ATgaWhoseHeaderIsRefusedShowsTheCheckerboard) {
  TgaPicture good;
  good.width = 16;
  good.height = 8;
  good.pixels.assign(16u * 8u * 3u, char(0x80));
  const std::string file = BuildTga(good);
  ASSERT_FALSE(file.empty());
  struct Case {
    const char* what;
    std::size_t at;  // the header byte changed, or the length the file is cut to
    std::uint8_t value;
    bool cut;
  };
  // Offsets follow the TGA header: byte 2 is the image type, byte 12 the low byte of the width (16
  // here, high byte 0) and byte 16 the pixel depth; a cut at 18 leaves the header alone.
  const Case cases[] = {
      {"no image", 2, 0, false},
      {"grey", 2, 3, false},
      {"run-length grey", 2, 11, false},
      {"unknown type", 2, 200, false},
      {"depth 12", 16, 12, false},
      {"depth 0", 16, 0, false},
      {"depth 64", 16, 64, false},
      {"width 0", 12, 0, false},
      {"no pixels after the header", 18, 0, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data = c.cut ? file.substr(0, c.at) : file;
    if (!c.cut) data[c.at] = char(c.value);
    // Each case gets its own file name, so the log check below finds that case's line and not an
    // earlier one.
    const std::string name = "refused" + std::to_string(index++) + ".tga";
    WriteData(name, data);
    CTgaItem item;
    EXPECT_TRUE(item.Create("Refused", name.c_str(), &m_Core->Window(), 0.0f, 0.0f, 0));
    EXPECT_TRUE(item.IsLoaded());
    CDirectDrawSurface& picture = item.GetPicture();
    EXPECT_EQ(picture.m_Width, 32u);
    EXPECT_EQ(picture.m_Height, 32u);
    picture.Lock(0);
    // First byte of pixel 0,0 is white and of pixel 2,0 black: the checkerboard, not a 16 x 8
    // surface.
    EXPECT_EQ(picture.PixelAddress(0, 0)[0], 0xFF);
    EXPECT_EQ(picture.PixelAddress(2, 0)[0], 0x00);
    picture.Unlock();
    EXPECT_NE(Log().find(std::string(CTgaItem::kMissingLine) + name + "\n"), std::string::npos)
        << Log();
  }
  // The same file unchanged is read at its own size.
  WriteData("whole.tga", file);
  CTgaItem whole;
  ASSERT_TRUE(whole.Create("Whole", "whole.tga", &m_Core->Window(), 0.0f, 0.0f, 0));
  // Only the changed files are refused: the same bytes unchanged give a 16-pixel-wide surface and
  // no missing-picture line.
  EXPECT_EQ(whole.GetPicture().m_Width, 16u);
  EXPECT_EQ(Log().find(std::string(CTgaItem::kMissingLine) + "whole.tga"), std::string::npos);
}

TEST_F(PictureItemTest, TheMissingTgaCheckerboardHasTwoPixelCells) {
  CTgaItem item;
  ASSERT_TRUE(item.Create("Missing", "", &m_Core->Window(), 0.0f, 0.0f, 0));
  CDirectDrawSurface& picture = item.GetPicture();
  picture.Lock(0);
  const auto at = [&picture](std::int32_t x, std::int32_t y) {
    return picture.PixelAddress(x, y)[0];
  };
  // Cells are two pixels square: 0,0 and 1,1 share the white cell, 2,0 and 0,2 fall in black ones,
  // and 2,2 is white again.
  EXPECT_EQ(at(0, 0), 0xFF);  // white at the origin
  EXPECT_EQ(at(1, 1), 0xFF);
  EXPECT_EQ(at(2, 0), 0x00);
  EXPECT_EQ(at(0, 2), 0x00);
  EXPECT_EQ(at(2, 2), 0xFF);
  picture.Unlock();
}

TEST_F(PictureItemTest, ATgaIsClippedAtTheScreenEdgesAndSkippedBeyondThem) {
  OpenScreenOf(640, 480, kPixelFormatR5G6B5);
  TgaPicture white;
  white.width = 64;
  white.height = 48;
  white.pixels.assign(64u * 48u * 3u, char(0xFF));
  WriteData("white.tga", BuildTga(white));
  struct Case {
    float x, y;
    std::int32_t px, py;  // a pixel that must be white, or -1 for none drawn
  };
  // For 64 x 48: 0.95 starts at 608,456 and is cut at 639,479; -0.05 starts at column -32 and
  // still covers 0,0; 1.1 starts at column 704, past the edge; -0.2 starts at row -96 and ends at
  // -48, wholly above.
  const Case cases[] = {
      {0.95f, 0.95f, 639, 479}, {-0.05f, 0.0f, 0, 0}, {1.1f, 0.0f, -1, -1}, {0.0f, -0.2f, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    BackBuffer.Clear(0);
    CTgaItem item;
    ASSERT_TRUE(item.Create("White", "white.tga", &m_Core->Window(), c.x, c.y, 0));
    item.OnPaint();
    if (c.px >= 0) {
      EXPECT_EQ(Pixel(c.px, c.py), 0xFFFFu);
    } else {
      // With nothing drawn, the corners and the centre of the cleared buffer must all stay 0.
      for (const auto& [x, y] : {std::pair{0, 0}, std::pair{639, 0}, std::pair{320, 240}}) {
        EXPECT_EQ(Pixel(x, y), 0u);
      }
    }
  }
}

}  // namespace
