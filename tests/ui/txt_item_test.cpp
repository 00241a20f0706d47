// The text item over a 640 x 480 back buffer of fake surfaces whose text service gives every
// character 10 x 13 pixels: the stored text, the given and measured sizes, the shadow, the box
// in each pixel format and the log line of each failure.
#include "ui/txt_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_box.h"
#include "ui/screen_fixture.h"

namespace {

// Adds fonts to the screen fixture, so each test here can measure and draw text from its start.
class TxtItemTest : public uitest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    MakeFonts();
  }
  // Places the item at (0.25, 0.5) of the 640 x 480 screen, which is pixel (160, 240), in font 0
  // and opaque white; a width or height of -1 asks for it to be measured.
  bool Make(CTxtItem& item, const char* text, float width = -1.0f, float height = -1.0f) {
    return item.Create("Label", text, 0, &m_White, 0.25f, 0.5f, 0, 0, width, height);
  }
  std::uint32_t m_White = 0xFFFFFFFF;
};

// Measured widths are 10 pixels a character plus one: the single blank gives 11, "abcd" gives 41
// and "longer text" gives 111, each divided by the screen's 640.
TEST_F(TxtItemTest, AnEmptyTextIsOneBlankMeasuredAndDrawnWithoutBox) {
  BackBuffer.Clear(0xFFFFFFFF);
  CTxtItem item;
  ASSERT_TRUE(Make(item, ""));
  EXPECT_STREQ(item.GetText(), " ");
  EXPECT_FLOAT_EQ(item.GetWidth(), 11.0f / 640.0f);
  item.m_Box = true;
  item.OnPaint();
  EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{" "}));
  EXPECT_EQ(Pixel(165, 245) & 0xFFFFFF, 0xFFFFFFu);  // no box under a blank
  // A null text is stored as a single blank, like the empty one, and SetText still succeeds.
  ASSERT_TRUE(item.SetText(nullptr));
  EXPECT_STREQ(item.GetText(), " ");
}

TEST_F(TxtItemTest, ANegativeSizeIsMeasuredAndAGivenOneKept) {
  struct Case {
    float width;
    float expected;
  };
  // A width of 0 is kept as given, like 0.5, and only -1 is replaced by the measure; the given
  // height of 0.1 stays in every case.
  const Case cases[] = {{-1.0f, 41.0f / 640.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    CTxtItem item;
    ASSERT_TRUE(Make(item, "abcd", c.width, 0.1f));
    EXPECT_FLOAT_EQ(item.GetWidth(), c.expected);
    EXPECT_FLOAT_EQ(item.GetHeight(), 0.1f);
  }
}

// Only a size of 0 or below is measured: a width under half a pixel is a width of 0 pixels, which
// puts each character on a line of its own, not one measured to the screen's edge.
TEST_F(TxtItemTest, ASizeIsMeasuredByItsValueNotItsRoundedPixels) {
  struct Case {
    float width;
    float keptWidth;
    std::int32_t height;  // pixels, measured
  };
  // 0.0005 of 640 is 0.32 pixels, which rounds to 0, so the four characters of "abcd" take four
  // lines of 14 pixels, 56; a width of exactly 0 is measured instead, so the text stays on one
  // line of 14 while the kept width is still 0.
  const Case cases[] = {{0.0005f, 0.0005f, 56}, {0.0f, 0.0f, 14}, {-1.0f, 41.0f / 640.0f, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    CTxtItem item;
    ASSERT_TRUE(Make(item, "abcd", c.width, -1.0f));
    EXPECT_FLOAT_EQ(item.GetWidth(), c.keptWidth);
    // ScreenPixels turns the height fraction back into pixels over the 480-pixel screen height.
    EXPECT_EQ(ScreenPixels(item.GetHeight(), 480), c.height);
  }
}

TEST_F(TxtItemTest, ACrLfTextMeasuresBothLines) {
  CTxtItem one;
  CTxtItem two;
  ASSERT_TRUE(Make(one, "ab"));
  ASSERT_TRUE(Make(two, "ab\r\ncd"));
  // A line is 13 pixels and one of leading.
  EXPECT_EQ(ScreenPixels(one.GetHeight(), 480), 14);
  // The CR and LF together make a single break: two lines, 2 x 14 = 28.
  EXPECT_EQ(ScreenPixels(two.GetHeight(), 480), 28);
}

TEST_F(TxtItemTest, TheShadowIsDrawnFirstOnePixelToTheRight) {
  CTxtItem item;
  ASSERT_TRUE(Make(item, "hi"));
  item.m_Shadow = true;
  item.OnPaint();
  // With the shadow on, one item draws two texts: the black shadow first, then the white text at x
  // 160, with the shadow one pixel to its right on the same row.
  ASSERT_EQ(m_Text.m_Drawn.size(), 2u);
  EXPECT_EQ(m_Text.m_Drawn[0].x, m_Text.m_Drawn[1].x + 1);
  EXPECT_EQ(m_Text.m_Drawn[0].y, m_Text.m_Drawn[1].y);
  EXPECT_EQ(m_Text.m_Drawn[0].colour, 0u);
  EXPECT_EQ(m_Text.m_Drawn[1].colour, 0xFFFFFFu);
  EXPECT_EQ(m_Text.m_Drawn[1].x, 160);
}

TEST_F(TxtItemTest, AHiddenItemDrawsNeitherBoxNorText) {
  BackBuffer.Clear(0xFFFFFFFF);
  CTxtItem item;
  ASSERT_TRUE(Make(item, "hi"));
  item.m_Box = true;
  item.m_BoxColour = 0xFF000000;
  item.SetVisible(false);
  item.OnPaint();
  EXPECT_TRUE(m_Text.m_Drawn.empty());
  // Pixel (161, 241) lies just inside the item's top-left corner, where the black box would have
  // darkened the white screen.
  EXPECT_EQ(Pixel(161, 241) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(TxtItemTest, TheBoxHalvesTheScreenUnderItInEachFormat) {
  struct Case {
    std::uint32_t format;
    std::uint32_t white;
    std::uint32_t expected;  // black over white
  };
  // Each channel of white is halved: 255 becomes 127, 0x7F7F7F; in 5-6-5, 31, 63 and 31 become 15,
  // 31 and 15, 0x7BEF; in 5-5-5, three times 31 become 15, 0x3DEF. The mask keeps only the
  // format's colour bits.
  const Case cases[] = {{kPixelFormatX8R8G8B8, 0xFFFFFF, 0x7F7F7F},
                        {kPixelFormatR5G6B5, 0xFFFF, 0x7BEF},
                        {kPixelFormatR5G5B5, 0x7FFF, 0x3DEF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    OpenScreen(CPixelFormat(c.format));
    BackBuffer.Clear(0xFFFFFFFF);
    CTxtItem item;
    ASSERT_TRUE(Make(item, "hi", 0.25f, 0.25f));
    item.m_Box = true;
    item.m_BoxColour = 0xFF000000;
    item.OnPaint();
    const std::uint32_t mask = c.white;
    // A 0.25 x 0.25 box at (160, 240) covers 160 x 120 pixels, columns 160 to 319 and rows 240 to
    // 359; the checks probe both inside corners and the neighbours just outside.
    EXPECT_EQ(Pixel(160, 240) & mask, c.expected);
    EXPECT_EQ(Pixel(319, 359) & mask, c.expected);
    EXPECT_EQ(Pixel(320, 240) & mask, c.white);  // right edge excluded
    EXPECT_EQ(Pixel(160, 360) & mask, c.white);
    EXPECT_EQ(Pixel(159, 240) & mask, c.white);
  }
}

TEST_F(TxtItemTest, ABoxPastTheScreenIsCutAtItsEdge) {
  BackBuffer.Clear(0xFF000000);
  // The rectangle from (600, 470) to (900, 700) is drawn only up to column 639 and row 479; white
  // at half over black gives 0x7F7F7F there, and column 599, left of it, stays black.
  m_Core->DrawTextSurface3D(&BackBuffer, {600, 470, 900, 700}, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(639, 479) & 0xFFFFFF, 0x7F7F7Fu);
  EXPECT_EQ(Pixel(599, 479) & 0xFFFFFF, 0u);
  m_Core->DrawTextSurface3D(&BackBuffer, {-50, -50, 0, 10}, 0xFFFFFFFF);  // empty on screen
  EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, 0u);
}

TEST_F(TxtItemTest, EachFailureOfCreateAndMeasuringHasItsLine) {
  CTxtItem item;
  // A null text fails before any measuring and font 5 fails at measuring; each logs its own line.
  EXPECT_FALSE(Make(item, nullptr));
  EXPECT_EQ(Log(), "Erreur ( CTxtItem \\ Create ) : Erreur argument invalide !\n");
  ClearLog();
  EXPECT_FALSE(item.Create("Label", "hi", 5, &m_White, 0, 0, 0, 0, -1, -1));
  EXPECT_EQ(Log(), "Erreur ( CTxtItem \\ Create ) : Erreur calcule dimension texte !\n");
  ClearLog();
  ASSERT_TRUE(Make(item, "hi"));
  const float width = item.GetWidth();
  // With font 9 ReCalcLayout fails, logs, and leaves the width measured with font 0; back on font
  // 0 with new text, it measures 11 characters, 111 / 640.
  item.m_Font = 9;
  item.ReCalcLayout(false);
  EXPECT_EQ(Log(), "Erreur ( CTxtItem \\ ReCalcLayout ) : Erreur calcule dimension texte !\n");
  EXPECT_FLOAT_EQ(item.GetWidth(), width);
  item.m_Font = 0;
  ASSERT_TRUE(item.SetText("longer text"));
  item.ReCalcLayout(false);
  EXPECT_FLOAT_EQ(item.GetWidth(), 111.0f / 640.0f);
}

// An item made by Init rather than Create: its first paint fetches the font manager and draws
// nothing, and only the second paint draws the text.
TEST_F(TxtItemTest, WithoutAFontManagerTheFirstPaintOnlyFetchesIt) {
  CTxtItem item;
  ASSERT_TRUE(item.Init("Bare", 0.1f, 0.1f, 0.2f, 0.1f));
  ASSERT_TRUE(item.SetText("x"));
  item.OnPaint();
  EXPECT_TRUE(m_Text.m_Drawn.empty());
  item.OnPaint();
  EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"x"}));
}

}  // namespace
