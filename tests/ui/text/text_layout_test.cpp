// The layout over a context whose characters are all 10 pixels wide and 13 high: paragraphs,
// line filling and breaking, alignments, spacing, visibility, line rectangles and regions.
#include "text/text_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fake_text.h"
#include "text/language.h"

namespace {

using platform::Rect;
using texttest::FakeDeviceContext;
using texttest::FakeFont;

// SetUp selects an ANSI font, so each test starts with the Western rule and the ABC renderer;
// TearDown turns the NT flag off for tests that turn it on.
class TextLayoutTest : public testing::Test {
 protected:
  void SetUp() override { Select(platform::ANSI_CHARSET); }
  void TearDown() override { SetTextPlatformNT(false); }

  // Select overwrites m_Handle in place, so the record and the context keep pointing at a fixture
  // member that outlives every layout in the test.
  void Select(std::uint32_t charSet) {
    m_Handle = FakeFont(charSet);
    m_Layout.m_Font.Select(&m_DC, &m_Handle);
  }

  // Lays the text out in a box of the width and height at (0, 0); answers the line rectangles.
  std::vector<Rect> Lay(const char* text, std::int32_t width, std::int32_t height = 200,
                        CTextRegions* regions = nullptr) {
    // The rectangle list and the recorded draws are emptied first, so each call's results are its
    // own; a null text gets a length of 0.
    m_Layout.m_Box = {0, 0, width, height};
    m_Layout.m_Text = text;
    m_Layout.m_TextLength = text ? std::int32_t(std::strlen(text)) : 0;
    m_Rects.Clear();
    m_DC.m_Draws.clear();
    m_Result = m_Layout.Draw(&m_DC, &m_Rects, regions);
    std::vector<Rect> rects;
    for (std::int32_t i = 0; i < m_Rects.GetCount(); ++i) {
      Rect r;
      m_Rects.GetRect(i, &r);
      rects.push_back(r);
    }
    return rects;
  }

  // Gives the bytes of each text-out call in order; in these tests that is one entry per drawn
  // line.
  std::vector<std::string> Drawn() const {
    std::vector<std::string> texts;
    for (const auto& call : m_DC.m_Draws) texts.push_back(call.bytes);
    return texts;
  }

  FakeDeviceContext m_DC;
  FakeFont m_Handle;
  CTextLayout m_Layout;
  CTextLineRects m_Rects;
  bool m_Result = false;
};

using Texts = std::vector<std::string>;

// With null or empty text, Draw returns false with kTextErrorNoText and a detail of 0, draws
// nothing, and leaves every context setting made above as it was.
TEST_F(TextLayoutTest, AnEmptyTextFailsAndLeavesTheContextAsItWas) {
  FakeFont other;
  m_DC.SelectFont(&other);
  m_DC.SetTextColor(0x123456);
  m_DC.SetBkColor(0x654321);
  m_DC.SetBkMode(platform::OPAQUE);
  m_DC.SetTextAlign(platform::TA_BASELINE);
  m_DC.SetMapMode(7);
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_TRUE(Lay(text, 100).empty());
    EXPECT_FALSE(m_Result);
    EXPECT_EQ(m_Layout.m_ErrorCode, kTextErrorNoText);
    EXPECT_EQ(m_Layout.m_ErrorDetail, 0);
    EXPECT_TRUE(m_DC.m_Draws.empty());
    EXPECT_EQ(m_DC.GetCurrentFont(), &other);
    EXPECT_EQ(m_DC.GetTextColor(), 0x123456u);
    EXPECT_EQ(m_DC.GetBkColor(), 0x654321u);
    EXPECT_EQ(m_DC.GetBkMode(), platform::OPAQUE);
    EXPECT_EQ(m_DC.GetTextAlign(), platform::TA_BASELINE);
    EXPECT_EQ(m_DC.GetMapMode(), 7);
  }
  // The next good call clears the error pair.
  Lay("a", 100);
  EXPECT_TRUE(m_Result);
  EXPECT_EQ(m_Layout.m_ErrorCode, 0);
  // The good call also gives back the context's own font and background mode, so the layout
  // restores what it changed.
  EXPECT_EQ(m_DC.GetCurrentFont(), &other);
  EXPECT_EQ(m_DC.GetBkMode(), platform::OPAQUE);
}

TEST_F(TextLayoutTest, ParagraphsEndAtTheLineEndsOfTheMode) {
  struct Case {
    const char* name;
    std::int32_t mode;
    const char* text;
    Texts drawn;
  };
  const Case cases[] = {
      {"trailing line end", 1, "ab\n", {"ab", ""}},
      {"lone CR in CR LF mode", 2, "ab\rcd\r\nef", {"ab\rcd", "ef"}},
      {"CR mode keeps the LF", 0, "ab\r\ncd", {"ab", "\ncd"}},
      {"empty paragraphs", 1, "\n\na", {"", "", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Layout.m_Font.m_LineEndMode = c.mode;
    const std::vector<Rect> rects = Lay(c.text, 100);
    // Each byte is 10 pixels wide, including line-end bytes left inside a paragraph, so "\ncd" in
    // CR mode is 30 pixels wide.
    EXPECT_EQ(Drawn(), c.drawn);
    ASSERT_EQ(rects.size(), c.drawn.size());
    // An empty line still takes the font's height.
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(rects[i], (Rect{0, 13 * std::int32_t(i), 10 * std::int32_t(c.drawn[i].size()),
                                13 * std::int32_t(i + 1)}));
    }
  }
}

// A width of 55 holds five 10-pixel characters and 45 holds four, so "abcdefghij" is cut into 4, 4
// and 2. Blanks at a break go on neither line, while blanks at the start of a paragraph are kept.
TEST_F(TextLayoutTest, LinesBreakAtBlanksAndCutLongWords) {
  struct Case {
    const char* name;
    const char* text;
    std::int32_t width;
    bool cut;
    Texts drawn;
  };
  const Case cases[] = {
      {"blanks at the break", "abc   def", 55, true, {"abc", "def"}},
      {"leading blanks stay", "  ab", 100, true, {"  ab"}},
      {"leading blanks before a break", "  ab cd", 55, true, {"  ab", "cd"}},
      // An indented first word that overflows breaks after the first blank and goes down whole.
      {"an indented word moves down", "  abcd", 45, true, {" ", "abcd"}},
      {"a long word is cut", "abcdefghij", 45, true, {"abcd", "efgh", "ij"}},
      {"a long word after a short one", "ab cdefghijk", 45, true, {"ab", "cdef", "ghij", "k"}},
      // Without cutting, a line without a break point runs to the next blank.
      {"uncut long word", "abcdefghij klm", 45, false, {"abcdefghij", "klm"}},
      {"uncut to the paragraph's end", "abcdefghij", 45, false, {"abcdefghij"}},
      {"the colon stays with its word", "Il dit : bonjour", 75, true, {"Il", "dit :", "bonjour"}},
      // A box narrower than any character still ends, one character a line.
      {"one-pixel box", "ab cd", 1, true, {"a", "b", " ", "c", "d"}},
      {"one-pixel box uncut", "ab cd", 1, false, {"ab", "cd"}},
      {"no room at all", "ab", -5, true, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // m_CutLongWords stays on the fixture's layout from one case to the next, so each case sets
    // it.
    m_Layout.m_CutLongWords = c.cut;
    Lay(c.text, c.width);
    EXPECT_TRUE(m_Result);
    EXPECT_EQ(Drawn(), c.drawn);
  }
}

// At 55 pixels, "aaa bbb\nccc" makes the lines "aaa", "bbb" and "ccc". The second line starts
// after the blank, at text + 4, and the third after the LF, at text + 8. An index outside 0..2 or
// a null output pointer returns false.
TEST_F(TextLayoutTest, LinesReportWhereTheirTextBegins) {
  const char* text = "aaa bbb\nccc";
  Lay(text, 55);
  ASSERT_EQ(m_Rects.GetCount(), 3);
  const char* pos = nullptr;
  EXPECT_TRUE(m_Rects.GetTextPos(1, &pos));
  EXPECT_EQ(pos, text + 4);
  EXPECT_TRUE(m_Rects.GetTextPos(2, &pos));
  EXPECT_EQ(pos, text + 8);
  EXPECT_FALSE(m_Rects.GetTextPos(3, &pos));
  EXPECT_FALSE(m_Rects.GetTextPos(-1, &pos));
  EXPECT_FALSE(m_Rects.GetRect(0, nullptr));
}

// The margins leave 80 of the 100 pixels, so "aaa bbb ccc" (110) breaks after "aaa bbb" (70).
// Right alignment gives 5 + 80 - 70 = 15 and 5 + 80 - 30 = 55; centring gives 5 + 10 / 2 = 10 and
// 5 + 50 / 2 = 30. Justification widens only the first line to 80 unless last lines are justified
// too. Mode 4 acts like mode 0 for this left-to-right text.
TEST_F(TextLayoutTest, HorizontalAlignments) {
  struct Case {
    std::int32_t align;
    bool justifyLast;
    std::vector<std::int32_t> left;
    std::vector<std::int32_t> width;  // line extra + width
  };
  // "aaa bbb" (70) and "ccc" (30) in 100 pixels with margins of 5 and 15.
  const Case cases[] = {
      {0, false, {5, 5}, {70, 30}}, {1, false, {15, 55}, {70, 30}}, {2, false, {10, 30}, {70, 30}},
      {3, false, {5, 5}, {80, 30}}, {3, true, {5, 5}, {80, 80}},    {4, false, {5, 5}, {70, 30}},
  };
  m_Layout.m_LeftMargin = 5;
  m_Layout.m_RightMargin = 15;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.align << " " << c.justifyLast);
    m_Layout.m_HorizontalAlign = c.align;
    m_Layout.m_JustifyLastLines = c.justifyLast;
    const std::vector<Rect> rects = Lay("aaa bbb ccc", 100);
    ASSERT_EQ(rects.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(rects[i].left, c.left[i]);
      EXPECT_EQ(rects[i].right - rects[i].left, c.width[i]);
    }
  }
  // The justified line spreads its extra over its blank.
  m_Layout.m_HorizontalAlign = 3;
  m_Layout.m_JustifyLastLines = false;
  Lay("aaa bbb ccc", 100);
  // dx has one entry for each byte of "aaa bbb"; the blank takes all 10 of the line's extra,
  // giving 20.
  EXPECT_EQ(m_DC.m_Draws[0].dx, (std::vector<std::int32_t>{10, 10, 10, 20, 10, 10, 10}));
}

// Three 13-pixel lines use 39 of 49 pixels, leaving 10. Bottom alignment shifts the lines by 10,
// centring by 5, and spreading puts 5 in each of the two gaps (0, 18, 36). With a box of 50, the
// 11 spare pixels split into 5 and 5 with 1 left over, which goes to the first gap: 0, 19, 37. A
// single line has no gap to spread into, so it stays at the top.
TEST_F(TextLayoutTest, VerticalPlacement) {
  struct Case {
    const char* name;
    std::int32_t align;
    std::int32_t spacing;
    const char* text;
    std::int32_t height;
    std::vector<std::int32_t> tops;
  };
  const Case cases[] = {
      {"top", 0, 100, "a\nb\nc", 49, {0, 13, 26}},
      {"bottom", 1, 100, "a\nb\nc", 49, {10, 23, 36}},
      {"centre", 2, 100, "a\nb\nc", 49, {5, 18, 31}},
      {"spread over three lines", 3, 100, "a\nb\nc", 49, {0, 18, 36}},
      {"spread with one line", 3, 100, "a", 49, {0}},
      {"spread with a remainder", 3, 100, "a\nb\nc", 50, {0, 19, 37}},
      // 11 pixels short: gaps of -3 and a remainder of -2 handed out one pixel a line towards 0,
      // so the last line ends on the box's bottom.
      {"spread taller than the box", 3, 100, "a\nb\nc\nd", 41, {0, 9, 18, 28}},
      // 13 x 1.5 is 19; the pixel lost to rounding goes to the first line.
      {"spacing 150", 0, 150, "a\nb\nc", 200, {0, 20, 39}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Layout.m_VerticalAlign = c.align;
    m_Layout.m_LineSpacing = c.spacing;
    const std::vector<Rect> rects = Lay(c.text, 100, c.height);
    ASSERT_EQ(rects.size(), c.tops.size());
    for (std::size_t i = 0; i < rects.size(); ++i) EXPECT_EQ(rects[i].top, c.tops[i]) << i;
  }
}

// In a 20-pixel box the line "b" starts at 13, above the bottom, so it is drawn even though it
// ends at 26; with whole lines only, just "a" is kept. Clipping to the box also drops a line wider
// than the box: "abcdefghijkl" is 120 pixels, so it runs past the right edge when left-aligned and
// starts at -20 when right-aligned.
TEST_F(TextLayoutTest, VisibilityAtTheBottomAndInsideTheBox) {
  struct Case {
    const char* name;
    bool wholeLines;
    bool clip;
    std::int32_t align;
    const char* text;
    std::int32_t height;
    Texts drawn;
  };
  const Case cases[] = {
      {"a line that starts above the limit", false, false, 0, "a\nb\nc", 20, {"a", "b"}},
      {"whole lines only", true, false, 0, "a\nb\nc", 20, {"a"}},
      {"clip to box drops a line below it", false, true, 0, "a\nb\nc", 20, {"a"}},
      {"clip to box drops a wide line", false, true, 0, "abcdefghijkl\nab", 30, {"ab"}},
      {"clip to box drops a line left of it", false, true, 1, "abcdefghijkl\nab", 30, {"ab"}},
      {"without clipping it draws",
       false,
       false,
       0,
       "abcdefghijkl\nab",
       30,
       {"abcdefghijkl", "ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Layout.m_WholeLinesOnly = c.wholeLines;
    m_Layout.m_ClipToBox = c.clip;
    m_Layout.m_HorizontalAlign = c.align;
    const std::vector<Rect> rects = Lay(c.text, 100, c.height);
    EXPECT_EQ(Drawn(), c.drawn);
    EXPECT_EQ(rects.size(), c.drawn.size());  // only drawn lines are reported
  }
}

// With m_DrawText off, the layout still breaks and places the lines: at 75 pixels, "aaa bbb ccc"
// gives a 70-pixel line and a 30-pixel line, and nothing is drawn.
TEST_F(TextLayoutTest, MeasuringWithoutDrawingReportsTheSame) {
  m_Layout.m_DrawText = false;
  const std::vector<Rect> rects = Lay("aaa bbb ccc", 75);
  EXPECT_TRUE(m_DC.m_Draws.empty());
  EXPECT_EQ(rects, (std::vector<Rect>{{0, 0, 70, 13}, {0, 13, 30, 26}}));
}

// The run is drawn in the layout's colour and, because m_Transparent is false, in opaque mode; the
// context's own transparent mode is restored afterwards.
TEST_F(TextLayoutTest, RunsCarryTheLayoutsColours) {
  m_Layout.m_TextColour = 0x00112233;
  m_Layout.m_Transparent = false;
  m_DC.SetBkMode(platform::TRANSPARENT);
  Lay("ab", 100);
  ASSERT_EQ(m_DC.m_Draws.size(), 1u);
  EXPECT_EQ(m_DC.m_Draws[0].colour, 0x00112233u);
  EXPECT_EQ(m_DC.m_Draws[0].bkMode, platform::OPAQUE);
  EXPECT_EQ(m_DC.GetBkMode(), platform::TRANSPARENT);  // restored
}

TEST_F(TextLayoutTest, ARangeOverAWrappedLineGivesOneRectanglePerLine) {
  const char* text = "aaa bbb ccc";
  CTextRegions regions;
  ASSERT_TRUE(regions.AddRange(text + 4, 7, 42));
  Lay(text, 75, 200, &regions);
  const TextRegionRect* first = regions.GetFirst();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_Rect, (Rect{40, 0, 70, 13}));
  EXPECT_EQ(first->m_Line, 0);
  EXPECT_EQ(first->m_Text, text + 4);
  EXPECT_EQ(first->m_Count, 3);
  EXPECT_EQ(first->m_Range->m_Value, 42);
  const TextRegionRect* second = regions.GetNext();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->m_Rect, (Rect{0, 13, 30, 26}));
  EXPECT_EQ(second->m_Line, 1);
  EXPECT_EQ(second->m_Text, text + 8);
  EXPECT_EQ(second->m_Count, 3);
  EXPECT_EQ(regions.GetNext(), nullptr);
  // A second layout replaces the rectangles; the ranges stay.
  Lay(text, 200, 200, &regions);
  ASSERT_NE(regions.GetFirst(), nullptr);
  EXPECT_EQ(regions.GetFirst()->m_Rect, (Rect{40, 0, 110, 13}));
  EXPECT_EQ(regions.GetNext(), nullptr);
  regions.ClearAll();
  EXPECT_EQ(regions.GetFirst(), nullptr);
}

// The rectangles of a layout stay until the next layout with the regions or until they are
// cleared: a range registered meanwhile keeps them, and each still names its own range.
TEST_F(TextLayoutTest, AddingARangeKeepsTheLastLayoutsRectangles) {
  // Range 1 covers "aaa" and range 2 covers "bbb", and at 1000 pixels all 72 characters fit on one
  // line. The 32 ranges added afterwards each take one "c" with a one-byte gap between them, so
  // none touches another; they get no rectangle because no layout runs after them. The rectangles'
  // m_Range pointers are read after those additions and still give 1 and 2.
  const std::string text = "aaa bbb " + std::string(64, 'c');
  CTextRegions regions;
  ASSERT_TRUE(regions.AddRange(text.c_str(), 3, 1));
  ASSERT_TRUE(regions.AddRange(text.c_str() + 4, 3, 2));
  Lay(text.c_str(), 1000, 200, &regions);
  for (std::int32_t k = 0; k < 32; ++k) {
    ASSERT_TRUE(regions.AddRange(text.c_str() + 8 + 2 * k, 1, 3 + k));
  }
  std::vector<std::pair<std::int32_t, Rect>> seen;
  for (const TextRegionRect* r = regions.GetFirst(); r != nullptr; r = regions.GetNext()) {
    seen.push_back({r->m_Range->m_Value, r->m_Rect});
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, Rect>>{{1, {0, 0, 30, 13}},
                                                              {2, {40, 0, 70, 13}}}));
  // ClearResults removes the rectangles, so GetFirst returns null.
  regions.ClearResults();
  EXPECT_EQ(regions.GetFirst(), nullptr);
}

// A range is refused when it overlaps or touches a registered range at either end; a range with at
// least one byte between it and the others is accepted. A null start is refused.
TEST_F(TextLayoutTest, RangesThatTouchOrOverlapAreRefused) {
  const char* text = "abcdefghij";
  CTextRegions regions;
  EXPECT_TRUE(regions.AddRange(text + 2, 3, 0));   // c..e, ends at f
  EXPECT_FALSE(regions.AddRange(text + 5, 2, 0));  // starts where it ends
  EXPECT_FALSE(regions.AddRange(text, 2, 0));      // ends where it starts
  EXPECT_FALSE(regions.AddRange(text + 3, 1, 0));
  EXPECT_TRUE(regions.AddRange(text + 6, 2, 0));
  EXPECT_TRUE(regions.AddRange(text, 1, 0));
  EXPECT_FALSE(regions.AddRange(nullptr, 1, 0));
}

// With the NT flag on and a Hebrew font, mode 4 puts the 70-pixel line against the right edge, at
// 30..100, drawn with right-to-left reading. The range "def" comes after "abc" in the bytes but
// lies on the left, at 30..60.
TEST_F(TextLayoutTest, RightToLeftLinesAlignRightAndAnchorTheirRangesThere) {
  SetTextPlatformNT(true);
  Select(platform::HEBREW_CHARSET);
  m_Layout.m_HorizontalAlign = 4;
  const char* text = "abc def";
  CTextRegions regions;
  ASSERT_TRUE(regions.AddRange(text + 4, 3, 1));
  const std::vector<Rect> rects = Lay(text, 100, 200, &regions);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (Rect{30, 0, 100, 13}));
  EXPECT_EQ(m_DC.m_Draws[0].options, platform::ETO_RTLREADING);
  const TextRegionRect* region = regions.GetFirst();
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->m_Rect, (Rect{30, 0, 60, 13}));
}

TEST_F(TextLayoutTest, StripBlankScriptsLeaveBlanksOut) {
  Select(platform::THAI_CHARSET);
  m_Layout.m_HorizontalAlign = 3;  // no justification without blanks
  // The rectangle covers only the four drawn characters, 40 pixels.
  const std::vector<Rect> rects = Lay("ab cd", 100);
  EXPECT_EQ(Drawn(), (Texts{"abcd"}));
  EXPECT_EQ(rects, (std::vector<Rect>{{0, 0, 40, 13}}));
}

// A line of a strip-blank script made only of blanks is measured without them, over no bytes,
// and still takes the font's height: the next line goes below it.
TEST_F(TextLayoutTest, ABlankLineOfAStripBlankScriptKeepsTheFontsHeight) {
  Select(platform::THAI_CHARSET);
  // The line of three blanks is drawn as an empty run with a rectangle 0 pixels wide and 13 high,
  // so the lines stack at 0, 13 and 26.
  const std::vector<Rect> rects = Lay("ab\n   \ncd", 100);
  EXPECT_EQ(Drawn(), (Texts{"ab", "", "cd"}));
  EXPECT_EQ(rects, (std::vector<Rect>{{0, 0, 20, 13}, {0, 13, 0, 26}, {0, 26, 20, 39}}));
}

TEST_F(TextLayoutTest, JapaneseLinesBreakByTheirRule) {
  ApplyLanguage("JP");
  Select(platform::SHIFTJIS_CHARSET);
  // The widths of these two two-byte codes are set to 20, so three characters fill 60 of the 70
  // pixels and a fourth overflows.
  m_DC.m_Abc[0x82A0] = {0, 20, 0};
  m_DC.m_Abc[0x8142] = {0, 20, 0};
  m_Layout.m_CutLongWords = true;
  // Three kana and a full stop in 70 pixels: the stop hangs past the edge.
  Lay("\x82\xA0\x82\xA0\x82\xA0\x81\x42\x82\xA0", 70);
  EXPECT_EQ(Drawn(), (Texts{"\x82\xA0\x82\xA0\x82\xA0\x81\x42", "\x82\xA0"}));
  // Only no-begin characters: the line is cut instead.
  Lay("\x81\x76\x81\x76\x81\x76\x81\x76\x81\x76\x81\x76\x81\x76\x81\x76", 70);
  EXPECT_EQ(Drawn().size(), 2u);
  // A lead byte cut off by the terminator is a character of its own.
  Lay("\x82\xA0\x82", 70);
  EXPECT_EQ(Drawn(), (Texts{"\x82\xA0\x82"}));
  // dx has one entry per byte: the two-byte character's 20 sits on its second byte and its first
  // byte gets 0, while the lone lead byte gets the default width of 10.
  EXPECT_EQ(m_DC.m_Draws[0].dx, (std::vector<std::int32_t>{0, 20, 10}));
  // The language is reset here because this fixture's TearDown does not reset it.
  ResetLanguage();
}

// Runs the font's rule from the paragraph's start, as a break search did before it stopped at
// the line's start; counts the bytes each search could walk back over.
class ParagraphStartBreaker final : public CLineBreaker {
 public:
  ParagraphStartBreaker(const CTextLayout& layout, std::unique_ptr<CLineBreaker> rule,
                        bool fromParagraph)
      : CLineBreaker(&layout.m_Font),
        m_Layout(layout),
        m_Rule(std::move(rule)),
        m_FromParagraph(fromParagraph) {}
  const char* FindBreak(const char* paragraphStart, const char* start, const char* overflow,
                        std::int32_t* skip) const override {
    m_Walk += overflow - start;
    if (!m_FromParagraph) return m_Rule->FindBreak(paragraphStart, start, overflow, skip);
    for (const TextParagraph& paragraph : m_Layout.m_Paragraphs) {
      const char* p = m_Layout.ParagraphText(paragraph);
      if (start >= p && start < p + paragraph.m_Bytes) {
        EXPECT_EQ(paragraphStart, p);
        return m_Rule->FindBreak(p, p, overflow, skip);
      }
    }
    ADD_FAILURE() << "a search outside the paragraphs";
    return start;
  }
  // Mutable because FindBreak is const but still counts.
  mutable std::int64_t m_Walk = 0;

 private:
  const CTextLayout& m_Layout;
  std::unique_ptr<CLineBreaker> m_Rule;
  bool m_FromParagraph;
};

// The seeded generator makes every round repeatable. Each round builds a text of up to 39 pieces
// from the script's list, picks a width from 5 to 94, and turns cutting on in about three rounds
// out of four. The same text is laid out with the rule searching from the line's start and from
// the paragraph's start, and both must give the same drawn lines and rectangles.
TEST_F(TextLayoutTest, LinesAreThoseOfABreakSearchFromTheParagraphStart) {
  struct Script {
    const char* name;
    std::uint32_t charSet;
    const char* language;
    std::vector<std::string> pieces;
  };
  const Script scripts[] = {
      {"Western",
       platform::ANSI_CHARSET,
       nullptr,
       {"a", "b", " ", "  ", "\t", "?", ":", "!", "\n"}},
      {"Japanese",
       platform::SHIFTJIS_CHARSET,
       "JP",
       {"\x82\xA0", "\x88\x9F", "\x81\x42", "\x81\x75", "\x81\x76", "\x83\x40", "a", " ", "\n"}},
  };
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    if (script.language) ApplyLanguage(script.language);
    for (int round = 0; round < 400; ++round) {
      std::string text;
      const std::uint32_t pieces = next(40);
      for (std::uint32_t i = 0; i < pieces; ++i) text += script.pieces[next(script.pieces.size())];
      if (text.empty()) text = "a";
      const std::int32_t width = 5 + std::int32_t(next(90));
      m_Layout.m_CutLongWords = next(4) != 0;
      SCOPED_TRACE(testing::Message() << "text \"" << text << "\" width " << width << " cut "
                                      << m_Layout.m_CutLongWords);
      std::vector<std::vector<Rect>> rects;
      std::vector<Texts> drawn;
      for (bool fromParagraph : {false, true}) {
        // Select runs before each wrap, and the wrapper takes over whatever rule the record holds
        // at that point.
        Select(script.charSet);
        m_Layout.m_Font.m_LineBreaker = std::make_unique<ParagraphStartBreaker>(
            m_Layout, std::move(m_Layout.m_Font.m_LineBreaker), fromParagraph);
        rects.push_back(Lay(text.c_str(), width));
        drawn.push_back(Drawn());
      }
      ASSERT_EQ(drawn[0], drawn[1]);
      ASSERT_EQ(rects[0], rects[1]);
    }
    if (script.language) ResetLanguage();
  }
  m_Layout.m_CutLongWords = false;
}

TEST_F(TextLayoutTest, BreakSearchesOfAnUnbrokenTextWalkEachLineOnce) {
  m_Layout.m_CutLongWords = true;
  // After reset the record owns the wrapper; the raw pointer is kept only to read m_Walk.
  auto* breaker =
      new ParagraphStartBreaker(m_Layout, std::move(m_Layout.m_Font.m_LineBreaker), false);
  m_Layout.m_Font.m_LineBreaker.reset(breaker);
  const std::string text(100000, 'a');
  // 100000 copies of "a" at 100 pixels fill 10000 lines of ten characters each; the 10000000-pixel
  // box keeps them all visible.
  const std::vector<Rect> rects = Lay(text.c_str(), 100, 10000000);
  ASSERT_EQ(rects.size(), 10000u);
  EXPECT_EQ(rects.back(), (Rect{0, 13 * 9999, 100, 13 * 10000}));
  // Each search covers its own line and the overflowing character, not what lies before.
  EXPECT_LE(breaker->m_Walk, 11 * 10000);
  m_Layout.m_CutLongWords = false;
}

TEST_F(TextLayoutTest, RangesOverManyLinesGiveTheirPartOfEachLine) {
  const char* text = "aaa bbb ccc ddd eee";
  CTextRegions regions;
  ASSERT_TRUE(regions.AddRange(text + 1, 9, 1));   // "aa bbb cc"
  ASSERT_TRUE(regions.AddRange(text + 13, 4, 2));  // "dd e"
  Lay(text, 75, 200, &regions);
  struct Expected {
    Rect rect;
    std::int32_t line;
    std::ptrdiff_t text;
    std::int32_t count;
    std::int32_t value;
  };
  const Expected expected[] = {
      {{10, 0, 70, 13}, 0, 1, 6, 1},
      {{0, 13, 20, 26}, 1, 8, 2, 1},
      {{50, 13, 70, 26}, 1, 13, 2, 2},
      {{0, 26, 10, 39}, 2, 16, 1, 2},
  };
  const TextRegionRect* r = regions.GetFirst();
  for (const Expected& e : expected) {
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_Rect, e.rect);
    EXPECT_EQ(r->m_Line, e.line);
    EXPECT_EQ(r->m_Text - text, e.text);
    EXPECT_EQ(r->m_Count, e.count);
    EXPECT_EQ(r->m_Range->m_Value, e.value);
    r = regions.GetNext();
  }
  EXPECT_EQ(r, nullptr);
}

// Init with a version other than kTextLibraryVersion writes the warning to stderr and still
// returns true. It also fills m_Banner and turns the NT flag on, so the flag is turned off after
// each call to keep it from reaching later tests. With the matching version nothing is written.
TEST(TextLayoutInit, VersionMismatchWarnsAndGoesOn) {
  CTextLayout layout;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(layout.Init(25800));
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("WARNING...\nZELKTD.H reports to be at version 25800\nand LIBRARY "
                       "indicates version 25801.\n"),
            std::string::npos);
  EXPECT_STREQ(layout.m_Banner, "Zelk Text Library Version 2.58.01");
  EXPECT_TRUE(TextPlatformIsNT());
  SetTextPlatformNT(false);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(layout.Init(kTextLibraryVersion));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  SetTextPlatformNT(false);
}

}  // namespace

namespace {

// With no font selected, Draw still returns true but records kTextErrorRenderer, draws nothing,
// and gives the registered range no rectangle. A null rectangle list is accepted, while a null
// context makes Draw return false.
TEST(TextLayoutWithoutAFont, LaysOutNothingWideAndReportsTheRenderer) {
  texttest::FakeDeviceContext dc;
  CTextLayout layout;
  layout.m_Box = {0, 0, 100, 100};
  layout.m_Text = "abc";
  layout.m_TextLength = 3;
  CTextRegions regions;
  ASSERT_TRUE(regions.AddRange(layout.m_Text, 2, 0));
  EXPECT_TRUE(layout.Draw(&dc, nullptr, &regions));
  EXPECT_EQ(layout.m_ErrorCode, kTextErrorRenderer);
  EXPECT_TRUE(dc.m_Draws.empty());
  EXPECT_EQ(regions.GetFirst(), nullptr);
  EXPECT_FALSE(layout.Draw(nullptr, nullptr, nullptr));
}

}  // namespace
