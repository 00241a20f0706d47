// The FreeType text service: faces found by family, sized by the GDI height rules, measured and
// drawn antialiased into 15-, 16- and 32-bit pixels; code pages through iconv.
#include "platform/text/text_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/code_page.h"
#include "platform/display/directx_results.h"
#include "support/text_canvas.h"

namespace {

using namespace platform;
using texttest::Canvas;

// Builds the LogFont used by every test: face, height, weight and character set vary, and quality
// stays 4 unless a test overrides it.
LogFont Font(const char* face, std::int32_t height, std::int32_t weight,
             std::uint32_t charSet = ANSI_CHARSET) {
  LogFont font;
  font.faceName = face;
  font.height = height;
  font.weight = weight;
  font.charSet = charSet;
  font.quality = 4;
  return font;
}

TEST(TextSystem, GameFontsResolveToMetricCompatibleFaces) {
  struct Case {
    const char* face;
    std::int32_t height;
    std::int32_t weight;
    const char* family;
  };
  const Case cases[] = {
      {"Arial", 16, 700, "Liberation Sans"},
      {"Times New Roman", 37, 500, "Liberation Serif"},
  };
  Canvas canvas(32, 0xFF00);
  ASSERT_TRUE(canvas.dc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    // GetTextFace on the context reports the family actually chosen, not the face that was
    // requested.
    std::unique_ptr<IFont> font = TextSystem().CreateFont(Font(c.face, c.height, c.weight));
    ASSERT_TRUE(font);
    canvas.dc->SelectFont(font.get());
    EXPECT_EQ(canvas.dc->GetTextFace(), c.family);
    TextMetrics tm;
    ASSERT_TRUE(canvas.dc->GetTextMetrics(&tm));
    EXPECT_EQ(tm.height, c.height);  // a positive height is the cell
    // The cell splits exactly into ascent and descent, with no gap between them.
    EXPECT_EQ(tm.ascent + tm.descent, tm.height);
    EXPECT_GT(tm.aveCharWidth, 0);
    EXPECT_EQ(tm.breakChar, ' ');
  }
}

TEST(TextSystem, NegativeHeightIsTheEmSize) {
  Canvas canvas(32, 0xFF00);
  std::unique_ptr<IFont> font = TextSystem().CreateFont(Font("Arial", -20, 400));
  ASSERT_TRUE(font);
  canvas.dc->SelectFont(font.get());
  TextMetrics tm;
  ASSERT_TRUE(canvas.dc->GetTextMetrics(&tm));
  // With -20 the em square is 20 pixels, so the cell is taller and the difference is reported as
  // internal leading; for example, a 23-pixel cell gives leading 3.
  EXPECT_GT(tm.height, 20);
  EXPECT_EQ(tm.internalLeading, tm.height - 20);
}

TEST(TextSystem, WidthScalesTheAverageCharacter) {
  Canvas canvas(32, 0xFF00);
  LogFont log = Font("Arial", 20, 400);
  std::unique_ptr<IFont> natural = TextSystem().CreateFont(log);
  // Height 20 with width 20 asks for an average character as wide as the line is tall. The test
  // expects four m's to widen by more than half while the height stays the same.
  log.width = 20;
  std::unique_ptr<IFont> wide = TextSystem().CreateFont(log);
  TextSize a;
  TextSize b;
  canvas.dc->SelectFont(natural.get());
  canvas.dc->GetTextExtentPoint32("mmmm", 4, &a);
  canvas.dc->SelectFont(wide.get());
  canvas.dc->GetTextExtentPoint32("mmmm", 4, &b);
  EXPECT_GT(b.cx, a.cx * 3 / 2);
  EXPECT_EQ(a.cy, b.cy);
}

TEST(TextSystem, AbcWidthsOfAWordAddUpToItsExtent) {
  Canvas canvas(32, 0xFF00);
  std::unique_ptr<IFont> font = TextSystem().CreateFont(Font("Arial", 16, 700));
  canvas.dc->SelectFont(font.get());
  const std::string word = "Wavy fjord";
  std::int32_t sum = 0;
  for (char ch : word) {
    AbcWidth abc;
    const std::uint32_t code = std::uint8_t(ch);
    ASSERT_TRUE(canvas.dc->GetCharAbcWidths(code, code, &abc));
    // Each byte is measured as a one-character range, and a + b + c is its full advance. Summed
    // over the word, these advances must equal the extent of the whole string.
    sum += abc.a + std::int32_t(abc.b) + abc.c;
  }
  TextSize size;
  ASSERT_TRUE(canvas.dc->GetTextExtentPoint32(word.data(), std::int32_t(word.size()), &size));
  EXPECT_EQ(size.cx, sum);
  // A positive height of 16 is the cell, so the extent is 16 high.
  EXPECT_EQ(size.cy, 16);
}

TEST(TextSystem, TextLiesInsideItsMeasuredRectangleInTheTextColour) {
  struct Case {
    std::uint32_t bits;
    std::uint32_t green;
    std::uint32_t red;  // the packed pixel of pure red
    std::uint32_t blue;
  };
  // Each layout gives its bit depth, its green mask and the packed values of pure red and pure
  // blue. The layouts are 8-8-8 in 32 bits, then 5-6-5 and 5-5-5 in 16 bits, told apart by the
  // green mask.
  const Case cases[] = {
      {32, 0xFF00, 0xFF0000, 0x0000FF},
      {16, 0x7E0, 0xF800, 0x001F},
      {16, 0x3E0, 0x7C00, 0x001F},
  };
  std::unique_ptr<IFont> font = TextSystem().CreateFont(Font("Arial", 16, 700));
  const char* text = "Hello, Wig";
  for (const Case& c : cases) {
    for (std::int32_t mode : {TRANSPARENT, OPAQUE}) {
      SCOPED_TRACE(testing::Message() << c.bits << " bits, green " << c.green << ", mode " << mode);
      Canvas canvas(c.bits, c.green);
      ASSERT_TRUE(canvas.dc);
      canvas.dc->SelectFont(font.get());
      canvas.dc->SetTextColor(Rgb(255, 0, 0));
      canvas.dc->SetBkColor(Rgb(0, 0, 255));
      canvas.dc->SetBkMode(mode);
      TextSize size;
      canvas.dc->GetTextExtentPoint32(text, 10, &size);
      ASSERT_TRUE(canvas.dc->ExtTextOut(20, 10, 0, nullptr, text, 10, nullptr));
      const Rect ink = canvas.Differing(0);
      EXPECT_GE(ink.left, 20 - 2);  // antialiasing may reach a pixel out of the cell's side
      EXPECT_LE(ink.right, 20 + size.cx + 2);
      // Vertically the ink must stay inside the measured cell, with no allowance for antialiasing.
      EXPECT_GE(ink.top, 10);
      EXPECT_LE(ink.bottom, 10 + size.cy);
      EXPECT_LT(ink.left, ink.right);
      std::int32_t red = 0;
      std::int32_t blue = 0;
      for (std::int32_t y = 0; y < canvas.height; ++y) {
        for (std::int32_t x = 0; x < canvas.width; ++x) {
          red += canvas.At(x, y) == c.red;
          blue += canvas.At(x, y) == c.blue;
        }
      }
      // Edge pixels may hold in-between values, but more than 20 pixels must be exactly pure red
      // in the layout's packing.
      EXPECT_GT(red, 20);
      if (mode == OPAQUE) {
        EXPECT_EQ(canvas.At(20, 10), c.blue);  // the cell's corner holds no ink
        // Opaque mode fills the whole measured cell with the background, so the changed area
        // equals that cell exactly.
        EXPECT_EQ(ink, (Rect{20, 10, 20 + size.cx, 10 + size.cy}));
      } else {
        // Transparent mode writes no background, so no pixel may be pure blue.
        EXPECT_EQ(blue, 0);
      }
    }
  }
}

TEST(TextSystem, DrawingIsClippedToTheBuffer) {
  Canvas canvas(16, 0x7E0, 30, 10);
  std::unique_ptr<IFont> font = TextSystem().CreateFont(Font("Arial", 16, 700));
  canvas.dc->SelectFont(font.get());
  canvas.dc->SetTextColor(Rgb(255, 255, 255));
  canvas.dc->SetBkMode(OPAQUE);
  // The buffer is 30 by 10, the first string starts above and left of it, and the right-to-left
  // call starts five pixels from its right edge. Both calls must still report success.
  EXPECT_TRUE(canvas.dc->ExtTextOut(-7, -5, 0, nullptr, "Overflowing text", 16, nullptr));
  EXPECT_TRUE(canvas.dc->ExtTextOut(25, 6, ETO_RTLREADING, nullptr, "abc", 3, nullptr));
}

// Letters of a left-to-right script keep their order in a right-to-left reading.
TEST(TextSystem, RightToLeftReadingKeepsLatinLettersInOrder) {
  std::unique_ptr<IFont> font = TextSystem().CreateFont(Font("Arial", 16, 400));
  Canvas forward(32, 0xFF00);
  Canvas reversed(32, 0xFF00);
  for (Canvas* canvas : {&forward, &reversed}) {
    canvas->dc->SelectFont(font.get());
    canvas->dc->SetTextColor(Rgb(255, 255, 255));
    canvas->dc->SetBkMode(TRANSPARENT);
  }
  forward.dc->ExtTextOut(10, 10, 0, nullptr, "li", 2, nullptr);
  // Identical pixels show that ETO_RTLREADING left the two Latin letters in their written order.
  reversed.dc->ExtTextOut(10, 10, ETO_RTLREADING, nullptr, "li", 2, nullptr);
  EXPECT_EQ(forward.pixels, reversed.pixels);
}

TEST(TextSystem, AdvancesPlaceEveryCharacter) {
  std::unique_ptr<IFont> font = TextSystem().CreateFont(Font("Arial", 16, 400));
  Canvas canvas(32, 0xFF00);
  canvas.dc->SelectFont(font.get());
  canvas.dc->SetTextColor(Rgb(255, 255, 255));
  canvas.dc->SetBkMode(TRANSPARENT);
  // Each dx entry is the advance after one character, so the second "l" starts 40 pixels right of
  // the first and the ink spans at least that.
  const std::int32_t dx[] = {40, 40};
  canvas.dc->ExtTextOut(10, 10, 0, nullptr, "ll", 2, dx);
  const Rect ink = canvas.Differing(0);
  EXPECT_GE(ink.right - ink.left, 40);
}

TEST(TextSystem, JustificationWidensTheBreakCharacters) {
  std::unique_ptr<IFont> font = TextSystem().CreateFont(Font("Arial", 16, 400));
  Canvas canvas(32, 0xFF00);
  canvas.dc->SelectFont(font.get());
  TextSize plain;
  TextSize justified;
  canvas.dc->GetTextExtentPoint32("a b c", 5, &plain);
  // The 9 extra pixels are spread over the 2 spaces in "a b c", so the extent grows by exactly 9.
  canvas.dc->SetTextJustification(9, 2);
  canvas.dc->GetTextExtentPoint32("a b c", 5, &justified);
  // Reset here so the extra spacing does not carry into later measuring on this context.
  canvas.dc->SetTextJustification(0, 0);
  EXPECT_EQ(justified.cx, plain.cx + 9);
}

TEST(TextSystem, CodePage932KanaDrawsInAJapaneseFace) {
  std::unique_ptr<IFont> font = TextSystem().CreateFont(Font("Arial", 16, 400, SHIFTJIS_CHARSET));
  ASSERT_TRUE(font);
  Canvas canvas(32, 0xFF00);
  canvas.dc->SelectFont(font.get());
  // With a Shift-JIS font and code page 932, the context reports a Japanese face instead of the
  // requested Arial, and the metrics keep the requested character set.
  canvas.dc->SetCodePage(932);
  EXPECT_EQ(canvas.dc->GetTextFace(), "WenQuanYi Micro Hei");
  TextMetrics tm;
  canvas.dc->GetTextMetrics(&tm);
  EXPECT_EQ(tm.charSet, SHIFTJIS_CHARSET);
  canvas.dc->SetTextColor(Rgb(255, 255, 255));
  canvas.dc->SetBkMode(TRANSPARENT);
  const char kana[] = "\x82\xA0\x82\xA2";  // あい
  TextSize size;
  canvas.dc->GetTextExtentPoint32(kana, 4, &size);
  EXPECT_GT(size.cx, 16);  // two full-width characters
  EXPECT_TRUE(canvas.dc->ExtTextOut(10, 10, 0, nullptr, kana, 4, nullptr));
  const Rect ink = canvas.Differing(0);
  EXPECT_LT(ink.left, ink.right);
  // The same bytes in a single-byte page are four other characters.
  AbcWidth abc[2];
  // In a double-byte page the code keeps its lead byte in the high byte, so 0x82A0 names one
  // character, and its b width must be positive.
  EXPECT_TRUE(canvas.dc->GetCharAbcWidths(0x82A0, 0x82A0, abc));
  EXPECT_GT(abc[0].b, 0u);
}

TEST(TextSystem, MissingAndUnconvertibleCharactersStillDraw) {
  std::unique_ptr<IFont> font = TextSystem().CreateFont(Font("Arial", 16, 400));
  Canvas canvas(32, 0xFF00);
  canvas.dc->SelectFont(font.get());
  canvas.dc->SetCodePage(932);
  canvas.dc->SetTextColor(Rgb(255, 255, 255));
  canvas.dc->SetBkMode(TRANSPARENT);
  // A kana the Latin face lacks, a lead byte alone at the end.
  EXPECT_TRUE(canvas.dc->ExtTextOut(5, 5, 0, nullptr, "\x82\xA0\x81", 3, nullptr));
  // Success alone is not enough: some ink must appear, so the string is not dropped as a whole.
  const Rect ink = canvas.Differing(0);
  EXPECT_LT(ink.left, ink.right);
}

TEST(TextSystem, PlacementKeepsTheOrderWithOneAdvancePerCharacter) {
  std::unique_ptr<IFont> font = TextSystem().CreateFont(Font("Arial", 16, 400));
  Canvas canvas(32, 0xFF00);
  canvas.dc->SelectFont(font.get());
  // A Latin face in a single-byte page reports neither reordering nor double-byte handling.
  EXPECT_EQ(canvas.dc->GetFontLanguageInfo() & (GCP_REORDER | GCP_DBCS), 0u);
  std::uint32_t order[4];
  std::int32_t dx[4];
  std::uint16_t glyphs[4];
  GcpResults results;
  results.order = order;
  results.dx = dx;
  results.glyphs = glyphs;
  results.glyphCount = 4;
  const std::uint32_t extent = canvas.dc->GetCharacterPlacement("abcd", 4, 0, &results, 0);
  TextSize size;
  canvas.dc->GetTextExtentPoint32("abcd", 4, &size);
  // The return value carries the width in its low 16 bits, and it must match GetTextExtentPoint32
  // for the same string.
  EXPECT_EQ(extent & 0xFFFF, std::uint32_t(size.cx));
  EXPECT_EQ(results.glyphCount, 4u);
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(order[i], i);
  // The order entries map each character to its own index, and the per-character advances add up
  // to that width.
  EXPECT_EQ(dx[0] + dx[1] + dx[2] + dx[3], size.cx);
}

TEST(TextSystem, OnlyRgbLayoutsOf15To32BitsGetAContext) {
  std::vector<std::uint8_t> pixels(64 * 4);
  // A 24-bit layout, a 16-bit layout with green mask 0xF0 and a null buffer are all refused. An 8
  // by 8 32-bit layout over 256 bytes is accepted.
  EXPECT_FALSE(TextSystem().CreateDeviceContext({pixels.data(), 8, 8, 24, 24, 0xFF00}));
  EXPECT_FALSE(TextSystem().CreateDeviceContext({pixels.data(), 8, 8, 16, 16, 0xF0}));
  EXPECT_FALSE(TextSystem().CreateDeviceContext({nullptr, 8, 8, 32, 32, 0xFF00}));
  EXPECT_TRUE(TextSystem().CreateDeviceContext({pixels.data(), 8, 8, 32, 32, 0xFF00}));
}

TEST(TextSystem, ThePlatformIsOfTheNtFamily) {
  OsVersionInfo info;
  ASSERT_TRUE(GetOsVersion(&info));
  EXPECT_EQ(info.platformId, VER_PLATFORM_WIN32_NT);
}

TEST(CodePage, TablesConvertThroughIconv) {
  struct Case {
    std::int32_t page;
    std::uint32_t code;
    char32_t expected;
  };
  const Case cases[] = {
      {1252, 0x41, U'A'},
      {1252, 0x80, U'\u20AC'},
      {1252, 0x81, kReplacementCharacter},
      {1250, 0x8A, U'\u0160'},
      {1251, 0xC0, U'\u0410'},
      {932, 0x82A0, U'\u3042'},
      {932, 0xB1, U'\uFF71'},
      {932, 0x82, kReplacementCharacter},
      {936, 0xB0A1, U'\u554A'},
      {949, 0xB0A1, U'\uAC00'},
      {950, 0xA440, U'\u4E00'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " " << std::hex << c.code);
    // Unmapped bytes convert to kReplacementCharacter, such as 0x81 in 1252 or a lone lead byte
    // 0x82 in 932.
    const CodePage* page = CodePage::Find(c.page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ToUnicode(c.code), c.expected);
  }
  // Page 437 has no table, so Find returns null, but Get falls back to page 1252 and still returns
  // a page.
  EXPECT_EQ(CodePage::Find(437), nullptr);
  EXPECT_EQ(CodePage::Get(437).Id(), 1252);
}

TEST(CodePage, LeadBytesPerPage) {
  struct Case {
    std::int32_t page;
    std::uint8_t byte;
    bool lead;
  };
  // For 932 the cases check both ends of the lead ranges 0x81 to 0x9F and 0xE0 to 0xFC, plus the
  // bytes just outside them. In the single-byte pages tested, no byte is a lead.
  const Case cases[] = {
      {1252, 0x81, false}, {1251, 0xFE, false}, {932, 0x80, false}, {932, 0x81, true},
      {932, 0x9F, true},   {932, 0xA0, false},  {932, 0xDF, false}, {932, 0xE0, true},
      {932, 0xFC, true},   {932, 0xFD, false},  {936, 0x81, true},  {949, 0xFE, true},
      {950, 0xFF, false},  {950, 0x7F, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " " << int(c.byte));
    EXPECT_EQ(CodePage::Get(c.page).IsLeadByte(c.byte), c.lead);
  }
  EXPECT_TRUE(CodePage::Get(932).IsDoubleByte());
  EXPECT_FALSE(CodePage::Get(1250).IsDoubleByte());
}

}  // namespace

namespace {

using namespace platform;
using texttest::Canvas;

TEST(TextSystem, UnderlineAndStrikeOutRunUnderTheWholeText) {
  struct Case {
    const char* name;
    std::uint32_t underline;
    std::uint32_t strikeOut;
    std::int32_t lines;  // full rows of ink across the text
  };
  const Case cases[] = {{"plain", 0, 0, 0}, {"underline", 1, 0, 1}, {"strike-out", 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogFont log = Font("Arial", 16, 400);
    log.underline = c.underline;
    log.strikeOut = c.strikeOut;
    std::unique_ptr<IFont> font = TextSystem().CreateFont(log);
    Canvas canvas(32, 0xFF00);
    canvas.dc->SelectFont(font.get());
    canvas.dc->SetTextColor(Rgb(255, 255, 255));
    canvas.dc->SetBkMode(TRANSPARENT);
    TextSize size;
    canvas.dc->GetTextExtentPoint32("a b", 3, &size);
    canvas.dc->ExtTextOut(10, 10, 0, nullptr, "a b", 3, nullptr);
    std::int32_t full = 0;
    // Counts rows of the measured cell in which every pixel across the text holds ink. The space
    // between the letters breaks every row unless a line runs through it.
    for (std::int32_t y = 10; y < 10 + size.cy; ++y) {
      bool all = true;
      for (std::int32_t x = 10; x < 10 + size.cx; ++x) all = all && canvas.At(x, y) != 0;
      full += all;
    }
    // A line may be more than one row thick, so the test only checks whether any full row exists.
    EXPECT_EQ(full > 0 ? 1 : 0, c.lines);
  }
}

TEST(TextSystem, NonAntialiasedQualityDrawsWholePixels) {
  LogFont log = Font("Arial", 16, 400);
  log.quality = 3;
  std::unique_ptr<IFont> font = TextSystem().CreateFont(log);
  Canvas canvas(32, 0xFF00);
  canvas.dc->SelectFont(font.get());
  canvas.dc->SetTextColor(Rgb(255, 255, 255));
  canvas.dc->SetBkMode(TRANSPARENT);
  canvas.dc->ExtTextOut(10, 10, 0, nullptr, "Wave", 4, nullptr);
  std::int32_t ink = 0;
  for (std::int32_t y = 0; y < canvas.height; ++y) {
    for (std::int32_t x = 0; x < canvas.width; ++x) {
      const std::uint32_t pixel = canvas.At(x, y);
      // With quality 3, every pixel must be either untouched 0 or pure white, with no in-between
      // values, and more than 20 pixels must carry ink.
      EXPECT_TRUE(pixel == 0 || pixel == 0xFFFFFF) << x << "," << y;
      ink += pixel != 0;
    }
  }
  EXPECT_GT(ink, 20);
}

}  // namespace
