// Arabic, Hebrew and Thai paragraphs laid out by the Text library over the real text service:
// lines break at blanks inside the box, right-to-left scripts align right by nature, Thai runs
// leave their blanks out, and the ink stays on the lines reported. Each script skips when the
// machine has no face for it (scripts/install-deps installs them).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/text_canvas.h"
#include "text/text_layout.h"

namespace {

using platform::Rect;

struct ScriptCase {
  const char* name;
  std::uint32_t charSet;
  const char* word;  // a word of the script in its code page, repeated into a paragraph
  bool rightToLeft;
};

TEST(ComplexLayout, ParagraphsOfEachScriptBreakInsideTheBox) {
  const ScriptCase cases[] = {
      {"Arabic", platform::ARABIC_CHARSET, "\xC8\xED\xCA\xC7", true},  // beh yeh teh alef
      {"Hebrew", platform::HEBREW_CHARSET, "\xF9\xEC\xE5\xED", true},  // shin lamed vav mem
      {"Thai", platform::THAI_CHARSET, "\xA1\xD5\xE8\xB9", false},     // ko kai, ii, ek, no nu
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    texttest::Canvas canvas(32, 0xFF00, 240, 200);
    CTextLayout layout;
    ASSERT_TRUE(layout.Init(kTextLibraryVersion));
    layout.m_Font.m_Height = 20;
    layout.m_Font.m_Width = 0;
    layout.m_Font.m_CharSet = c.charSet;
    std::unique_ptr<platform::IFont> font = layout.m_Font.CreateFont();
    ASSERT_TRUE(font);
    layout.m_Font.Select(canvas.dc.get(), font.get());
    if (!texttest::HasGlyphs(*canvas.dc, c.word)) {
      GTEST_SKIP() << "no face with " << c.name << " glyphs (scripts/install-deps)";
    }
    EXPECT_EQ(layout.m_Font.m_RightToLeft, c.rightToLeft);
    std::string text;
    for (int i = 0; i < 12; ++i) text += std::string(i ? " " : "") + c.word + "12"[i % 2];
    layout.m_Box = {10, 10, 130, 190};
    layout.m_HorizontalAlign = 4;
    layout.m_CutLongWords = true;
    layout.m_Text = text.c_str();
    layout.m_TextLength = std::int32_t(text.size());
    CTextLineRects lines;
    ASSERT_TRUE(layout.Draw(canvas.dc.get(), &lines, nullptr));
    ASSERT_GE(lines.GetCount(), 3);
    const Rect ink = canvas.Differing(0);
    EXPECT_LT(ink.left, ink.right);
    const char* previous = nullptr;
    for (std::int32_t i = 0; i < lines.GetCount(); ++i) {
      SCOPED_TRACE(i);
      Rect r;
      const char* source = nullptr;
      ASSERT_TRUE(lines.GetRect(i, &r));
      ASSERT_TRUE(lines.GetTextPos(i, &source));
      EXPECT_GE(r.left, 10);
      EXPECT_LE(r.right, 130);
      // Natural alignment: right for a right-to-left script, else left.
      EXPECT_EQ(c.rightToLeft ? r.right : r.left, c.rightToLeft ? 130 : 10);
      // Each line starts a word, after the one before.
      EXPECT_EQ(std::memcmp(source, c.word, std::strlen(c.word)), 0);
      if (previous) {
        EXPECT_GT(source, previous);
      }
      previous = source;
      // Ink on the line's own rows, within a pixel or two of its rectangle.
      bool inked = false;
      for (std::int32_t y = r.top; y < r.bottom && !inked; ++y) {
        for (std::int32_t x = r.left; x < r.right && !inked; ++x) inked = canvas.At(x, y) != 0;
      }
      EXPECT_TRUE(inked);
    }
    EXPECT_GE(ink.left, 10 - 2);
    EXPECT_LE(ink.right, 130 + 2);
  }
}

}  // namespace

namespace {

// Sara am splits into a mark over its consonant and a vowel after it: one character, two glyphs.
TEST(ComplexLayout, AThaiVowelThatSplitsKeepsBothGlyphs) {
  texttest::Canvas canvas(32, 0xFF00, 240, 60);
  CTextLayout layout;
  ASSERT_TRUE(layout.Init(kTextLibraryVersion));
  layout.m_Font.m_Height = 24;
  layout.m_Font.m_Width = 0;
  layout.m_Font.m_CharSet = platform::THAI_CHARSET;
  std::unique_ptr<platform::IFont> font = layout.m_Font.CreateFont();
  ASSERT_TRUE(font);
  layout.m_Font.Select(canvas.dc.get(), font.get());
  if (!texttest::HasGlyphs(*canvas.dc, "\xA1\xD3")) {
    GTEST_SKIP() << "no face with Thai glyphs (scripts/install-deps)";
  }
  layout.m_Box = {0, 0, 240, 60};
  auto widthOf = [&](const char* text) {
    layout.m_Text = text;
    layout.m_TextLength = std::int32_t(std::strlen(text));
    CTextLineRects lines;
    EXPECT_TRUE(layout.Draw(canvas.dc.get(), &lines, nullptr));
    Rect r{};
    EXPECT_TRUE(lines.GetRect(0, &r));
    return r.right - r.left;
  };
  const std::int32_t consonant = widthOf("\xA1");      // ko kai
  const std::int32_t withVowel = widthOf("\xA1\xD3");  // ko kai, sara am
  EXPECT_GT(withVowel, consonant + 4);
}

}  // namespace
