// The font manager's services over a back buffer of fake surfaces whose text service gives
// every character 10 x 13 pixels: refusals, the screen-edge rule of measuring, line ends, the
// rectangles of ranges, heights, the first line of drawing and the lock around the context.
#include "text/font_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/core_test_peer.h"
#include "ui/screen_fixture.h"

namespace {

// Fonts() reaches the core's own font manager. Params() builds a draw request for the whole 640 x
// 480 back buffer in white, with horizontal align 0.
class FontManagerTest : public uitest::ScreenTest {
 protected:
  CFontManager& Fonts() { return m_Core->Fonts(); }
  DrawTextParams Params(const char* text) {
    DrawTextParams params;
    params.m_Surface = &BackBuffer;
    params.m_Text = text;
    params.m_Colour = &m_White;
    params.m_Width = 640;
    params.m_Height = 480;
    params.m_HorizontalAlign = 0;
    return params;
  }
  // Params stores only the address of this colour. Keeping the colour in the fixture keeps that
  // address valid until the draw call returns.
  std::uint32_t m_White = 0xFFFFFFFF;
};

// For each descriptor, Create copies the face, height, weight and italic into a LogFont. The third
// argument (238 here) becomes the charSet, and the test expects quality 4 and pitch-and-family 2
// on the second font.
TEST_F(FontManagerTest, CreateMakesEachFontFromItsDescriptor) {
  static const FontDesc kFonts[] = {{"Arial", 16, 700, 0}, {"Times New Roman", 37, 500, 1}};
  ASSERT_TRUE(Fonts().Create(2, kFonts, 238));
  ASSERT_EQ(m_Text.m_Fonts.size(), 2u);
  const platform::LogFont& second = m_Text.m_Fonts[1];
  EXPECT_EQ(second.faceName, "Times New Roman");
  EXPECT_EQ(second.height, 37);
  EXPECT_EQ(second.weight, 500);
  EXPECT_EQ(second.italic, 1u);
  EXPECT_EQ(second.charSet, 238u);
  EXPECT_EQ(second.quality, 4u);
  EXPECT_EQ(second.pitchAndFamily, 2u);
  EXPECT_EQ(Fonts().GetFontCount(), 2);
}

// With no fonts made, font 0 is out of range. Every service then refuses: false, or a height of 0.
// Once fonts exist, a null box, a null text or font 2 is still refused.
TEST_F(FontManagerTest, NoFontsRefuseFontZeroInEveryService) {
  ASSERT_TRUE(Fonts().Create(0, nullptr, 0));
  TextBox box{0, 0, -1, -1};
  EXPECT_FALSE(Fonts().MeasureText(&box, &BackBuffer, "abc", 0, 0, 0, false));
  TextRunList runs;
  EXPECT_FALSE(Fonts().GetRunRects(&box, &BackBuffer, "abc", &runs, 0, 0, 0, false));
  EXPECT_EQ(Fonts().GetTextHeight(100, &BackBuffer, "abc", 0, 0, 0, false, nullptr), 0);
  EXPECT_FALSE(Fonts().DrawTextEx(Params("abc")));
  MakeFonts();
  EXPECT_FALSE(Fonts().MeasureText(nullptr, &BackBuffer, "abc", 0, 0, 0, false));
  EXPECT_FALSE(Fonts().MeasureText(&box, &BackBuffer, nullptr, 0, 0, 0, false));
  EXPECT_FALSE(Fonts().MeasureText(&box, &BackBuffer, "abc", 2, 0, 0, false));
}

// A box of -1 x -1 lays out from (100, 50) to the screen's 640 x 480 corner. The result is the
// text's own extent: three 10-pixel characters give 30, plus 1 because the right edge is counted.
TEST_F(FontManagerTest, MeasuringGivesTheTextsOwnRectangleOrStopsAtTheScreen) {
  MakeFonts();
  TextBox box{100, 50, -1, -1};
  ASSERT_TRUE(Fonts().MeasureText(&box, &BackBuffer, "abc", 0, 0, 0, false));
  EXPECT_EQ(Fonts().GetLayout().m_Box, (platform::Rect{100, 50, 640, 480}));
  EXPECT_EQ(box.m_X, 100);
  EXPECT_EQ(box.m_Y, 50);
  EXPECT_EQ(box.m_Width, 31);  // three characters, right edge included
  EXPECT_GT(box.m_Height, 13);
  EXPECT_TRUE(m_Text.m_Drawn.empty());  // measuring paints nothing

  // With 1 in the fifth argument, the given size is kept when it fits. A 2000 x 2000 box is cut to
  // the screen, while 200 x 100 stays.
  TextBox wide{0, 0, 2000, 2000};
  ASSERT_TRUE(Fonts().MeasureText(&wide, &BackBuffer, "abc", 0, 1, 0, false));
  EXPECT_EQ(Fonts().GetLayout().m_Box, (platform::Rect{0, 0, 640, 480}));
  TextBox inside{0, 0, 200, 100};
  ASSERT_TRUE(Fonts().MeasureText(&inside, &BackBuffer, "abc", 0, 1, 0, false));
  EXPECT_EQ(Fonts().GetLayout().m_Box, (platform::Rect{0, 0, 200, 100}));
}

// A lone "\n" leaves "ab\ncd" one line with the same height as "ab". Only "\r\n" raises
// m_LineCount to 2.
TEST_F(FontManagerTest, OnlyACrLfPairEndsALine) {
  MakeFonts();
  const std::int32_t one = Fonts().GetTextHeight(300, &BackBuffer, "ab", 0, 0, 0, false, nullptr);
  EXPECT_EQ(Fonts().m_LineCount, 1);
  EXPECT_GT(one, 0);
  const std::int32_t two =
      Fonts().GetTextHeight(300, &BackBuffer, "ab\r\ncd", 0, 0, 0, false, nullptr);
  EXPECT_EQ(Fonts().m_LineCount, 2);
  EXPECT_GT(two, one);
  EXPECT_EQ(Fonts().GetTextHeight(300, &BackBuffer, "ab\ncd", 0, 0, 0, false, nullptr), one);
  EXPECT_EQ(Fonts().m_LineCount, 1);
  TextBox box{0, 0, -1, -1};
  ASSERT_TRUE(Fonts().MeasureText(&box, &BackBuffer, "ab\r\ncd", 0, 0, 0, false));
  // MeasureText reports the layout height plus one, like the inclusive width of 31 above.
  EXPECT_EQ(box.m_Height, two + 1);
}

// The 60-pixel box holds "aaaa" (40 pixels) but not all nine characters (90). The single run is
// split at the space into one record per line, and each record keeps the value 7. Only the first
// four characters are compared because the first line's text may keep the space. FreeRunTexts
// leaves the list empty.
TEST_F(FontManagerTest, AWrappedRangeGivesARecordPerLineWithItsValue) {
  MakeFonts();
  const char* text = "aaaa bbbb";
  TextRunList runs(1);
  runs[0].m_Text = text;
  runs[0].m_Count = 9;
  runs[0].m_Value = 7;
  TextBox box{0, 0, 60, 100};
  ASSERT_TRUE(Fonts().GetRunRects(&box, &BackBuffer, text, &runs, 0, 0, 0, false));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].m_Value, 7);
  EXPECT_EQ(runs[1].m_Value, 7);
  EXPECT_EQ(std::string(runs[0].m_Text).substr(0, 4), "aaaa");
  EXPECT_EQ(std::string(runs[1].m_Text), "bbbb");
  EXPECT_LT(runs[0].m_Rect.top, runs[1].m_Rect.top);
  CFontManager::FreeRunTexts(&runs);
  EXPECT_TRUE(runs.empty());
}

// In a 4000-pixel box the 300 characters fit on one line (3000 pixels). Both the count and the
// record's NUL-ended text keep all 300 bytes.
TEST_F(FontManagerTest, ARangeLongerThan255BytesKeepsItsWholeText) {
  MakeFonts();
  const std::string text(300, 'x');
  TextRunList runs(1);
  runs[0].m_Text = text.c_str();
  runs[0].m_Count = 300;
  TextBox box{0, 0, 4000, 100};
  ASSERT_TRUE(Fonts().GetRunRects(&box, &BackBuffer, text.c_str(), &runs, 0, 0, 0, false));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].m_Count, 300);
  EXPECT_EQ(std::strlen(runs[0].m_Text), 300u);
}

TEST_F(FontManagerTest, AHundredThousandCharacterWordIsCutIntoFullLines) {
  MakeFonts();
  // 64 characters of 10 pixels fill the 640-pixel box; the word is cut after each.
  const std::string text(100000, 'x');
  TextRunList runs(1);
  runs[0].m_Text = text.c_str();
  runs[0].m_Count = std::int32_t(text.size());
  TextBox box{0, 0, 640, 30000};
  ASSERT_TRUE(Fonts().GetRunRects(&box, &BackBuffer, text.c_str(), &runs, 0, 0, 0, false));
  // 100000 / 64 gives 1562 full lines plus 32 characters left over, so there are 1563 records.
  ASSERT_EQ(runs.size(), 1563u);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    // The last record holds 100000 - 99968 = 32 characters; each of the others holds 64.
    EXPECT_EQ(runs[i].m_Count, i + 1 < runs.size() ? 64 : 100000 - 64 * 1562);
    EXPECT_EQ(runs[i].m_Rect.left, 0);
    EXPECT_EQ(runs[i].m_Rect.right - runs[i].m_Rect.left, 10 * runs[i].m_Count);
    if (i > 0) {
      // Each cut line starts 14 pixels below the one before.
      ASSERT_EQ(runs[i].m_Rect.top, runs[i - 1].m_Rect.top + 14);
    }
  }
}

// Run 0 covers bytes 0-3 and run 1 covers bytes 2-3. The shared bytes make the whole call fail
// rather than drop one run.
TEST_F(FontManagerTest, OverlappingRangesAreRefused) {
  MakeFonts();
  const char* text = "abcdef";
  TextRunList runs(2);
  runs[0].m_Text = text;
  runs[0].m_Count = 4;
  runs[1].m_Text = text + 2;
  runs[1].m_Count = 2;
  TextBox box{0, 0, 400, 100};
  EXPECT_FALSE(Fonts().GetRunRects(&box, &BackBuffer, text, &runs, 0, 0, 0, false));
}

// A default-made surface has no context. GetTextHeight returns 0 and leaves both the line list and
// m_LineCount at 0.
TEST_F(FontManagerTest, ASurfaceWithoutAContextSkipsTheLayout) {
  MakeFonts();
  CDirectDrawSurface none;
  CTextLineRects lines;
  EXPECT_EQ(Fonts().GetTextHeight(300, &none, "ab", 0, 0, 0, false, &lines), 0);
  EXPECT_EQ(lines.GetCount(), 0);
  EXPECT_EQ(Fonts().m_LineCount, 0);
  TextBox box{5, 6, 10, 20};
  ASSERT_TRUE(Fonts().MeasureText(&box, &none, "ab", 0, 0, 0, false));
  EXPECT_EQ(box.m_Width, 6);  // only the final formulas: 10 - 5 + 1
  // 20 - 6 + 1 = 15, by the same inclusive formula as the width.
  EXPECT_EQ(box.m_Height, 15);
  DrawTextParams params = Params("ab");
  params.m_Surface = &none;
  // Drawing on such a surface still reports success but paints nothing.
  EXPECT_TRUE(Fonts().DrawTextEx(params));
  EXPECT_TRUE(m_Text.m_Drawn.empty());
}

// Lines come from the earlier GetTextHeight call over the same text, and m_FirstLine picks where
// drawing starts. Index 1 skips "ab", indexes 2 and 5 are past the two lines so drawing starts
// from the top, and -1 draws nothing.
TEST_F(FontManagerTest, DrawingStartsAtTheFirstLineOfThePreviousLayout) {
  MakeFonts();
  const char* text = "ab\r\ncd";
  CTextLineRects lines;
  Fonts().GetTextHeight(300, &BackBuffer, text, 0, 0, 0, false, &lines);
  ASSERT_EQ(lines.GetCount(), 2);
  struct Case {
    std::int32_t firstLine;
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {0, {"ab", "cd"}}, {1, {"cd"}}, {2, {"ab", "cd"}}, {5, {"ab", "cd"}}, {-1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    m_Text.m_Drawn.clear();
    Fonts().m_FirstLine = c.firstLine;
    Fonts().m_LineList = &lines;
    EXPECT_TRUE(Fonts().DrawTextEx(Params(text)));
    EXPECT_EQ(DrawnTexts(), c.drawn);
  }
  // m_LineList points at the local lines, so both fields are reset before lines goes out of scope.
  Fonts().m_FirstLine = 0;
  Fonts().m_LineList = nullptr;
}

// For 0x80C4544B, the top byte 0x80 is dropped. 0xC4, 0x54 and 0x4B go to the text service as red,
// green and blue, and m_X gives the x of 20.
TEST_F(FontManagerTest, DrawingTakesTheColoursRgbAndTheBox) {
  MakeFonts();
  std::uint32_t colour = 0x80C4544B;
  DrawTextParams params = Params("hi");
  params.m_Colour = &colour;
  params.m_X = 20;
  params.m_Y = 30;
  ASSERT_TRUE(Fonts().DrawTextEx(params));
  ASSERT_EQ(m_Text.m_Drawn.size(), 1u);
  EXPECT_EQ(m_Text.m_Drawn[0].colour, platform::Rgb(0xC4, 0x54, 0x4B));
  EXPECT_EQ(m_Text.m_Drawn[0].x, 20);
}

// The back buffer starts locked with both lock flags. With m_Relock set, the text is still drawn,
// and afterwards only kLockedDestination is left with pixels mapped. The last two lines unlock the
// buffer so the fixture's teardown gets an unlocked surface.
TEST_F(FontManagerTest, RelockGivesTheContextAnUnlockedSurfaceAndLocksItAgain) {
  MakeFonts();
  BackBuffer.m_Flags |= PixelBufferFlag::kLockedSource | PixelBufferFlag::kLockedDestination;
  BackBuffer.Lock(0);
  DrawTextParams params = Params("ab");
  params.m_Relock = true;
  ASSERT_TRUE(Fonts().DrawTextEx(params));
  EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"ab"}));  // the context was given
  EXPECT_EQ(BackBuffer.m_Flags & PixelBufferFlag::kLockBits, PixelBufferFlag::kLockedDestination);
  EXPECT_NE(BackBuffer.m_Pixels, nullptr);
  BackBuffer.m_Flags &= PixelBufferFlag::kUnlockMask;
  BackBuffer.Unlock();
}

}  // namespace
