// The font record's choices by character set and script, and the three renderers' widths.
#include "text/text_font.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "support/fake_text.h"
#include "text/language.h"

namespace {

using texttest::FakeDeviceContext;
using texttest::FakeFont;

// Each test gets its own context and font record; TearDown turns the NT flag off and resets the
// language, so a test that changes either cannot change how a later test's fonts are chosen.
class TextFontTest : public testing::Test {
 protected:
  void TearDown() override {
    SetTextPlatformNT(false);
    ResetLanguage();
  }
  // One context serves every Select in a test, so its call counters, such as m_LanguageInfoCalls,
  // add up over all the fonts selected on it.
  FakeDeviceContext m_DC;
  CTextFont m_Font;
};

// Each pair is a character set and the script code ScriptOfCharset must give for it; 1, 2 and 255
// are sets outside the table, and each of them gives 0.
TEST(TextScripts, CharacterSetsGiveTheirScriptCodes) {
  const std::pair<std::uint32_t, std::uint8_t> cases[] = {
      {0, 8},    {128, 1},  {129, 4},  {130, 9}, {134, 2}, {136, 3},
      {161, 10}, {162, 11}, {163, 12}, {177, 5}, {178, 6}, {186, 15},
      {204, 14}, {222, 7},  {238, 13}, {1, 0},   {2, 0},   {255, 0},
  };
  for (const auto& [charSet, script] : cases) {
    EXPECT_EQ(ScriptOfCharset(charSet), script) << charSet;
  }
}

// For each case a record is selected on a font of the case's character set, with the case's mode
// and NT flag; the dynamic types of its rule and renderer are checked, along with its three flags.
TEST_F(TextFontTest, EachScriptGetsItsRuleRendererAndFlags) {
  struct Case {
    std::uint32_t charSet;
    std::int32_t mode;
    bool nt;
    const std::type_info& breaker;
    const std::type_info& renderer;
    bool doubleByte;
    bool rightToLeft;
    bool stripBlanks;
  };
  // A mode of 0 lets the character set decide. Charset 177 appears twice with only the NT flag
  // changed, and that flag alone moves it from the ABC renderer to the justification renderer. The
  // unknown mode 42 gives what charset 0 gives.
  const Case cases[] = {
      {0, 0, true, typeid(CWesternLineBreaker), typeid(CAbcTextRenderer), false, false, false},
      {128, 0, true, typeid(CJapaneseLineBreaker), typeid(CAbcTextRenderer), true, false, false},
      {134, 0, true, typeid(CSimplifiedChineseLineBreaker), typeid(CPlacementTextRenderer), true,
       false, false},
      {136, 0, true, typeid(CTraditionalChineseLineBreaker), typeid(CPlacementTextRenderer), true,
       false, false},
      {129, 0, true, typeid(CKoreanLineBreaker), typeid(CPlacementTextRenderer), true, false,
       false},
      // Johab is treated as Western.
      {130, 0, true, typeid(CWesternLineBreaker), typeid(CAbcTextRenderer), false, false, false},
      {177, 0, true, typeid(CWesternLineBreaker), typeid(CAbcTextRenderer), false, true, false},
      {177, 0, false, typeid(CWesternLineBreaker), typeid(CJustifyTextRenderer), false, true,
       false},
      {178, 0, true, typeid(CWesternLineBreaker), typeid(CPlacementTextRenderer), false, true,
       false},
      {222, 0, true, typeid(CWesternLineBreaker), typeid(CPlacementTextRenderer), false, false,
       true},
      {204, 0, true, typeid(CWesternLineBreaker), typeid(CAbcTextRenderer), false, false, false},
      // A forced script wins over the character set; mode 1 is Western whatever the font.
      {0, kScriptJapanese, true, typeid(CJapaneseLineBreaker), typeid(CAbcTextRenderer), true,
       false, false},
      {128, kScriptWestern, true, typeid(CWesternLineBreaker), typeid(CAbcTextRenderer), false,
       false, false},
      {0, kScriptThai, true, typeid(CWesternLineBreaker), typeid(CPlacementTextRenderer), false,
       false, true},
      {0, 42, true, typeid(CWesternLineBreaker), typeid(CAbcTextRenderer), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "charset " << c.charSet << ", mode " << c.mode);
    // The NT flag is set before Select because the renderer is chosen during Select; TearDown
    // turns it off after the last case.
    SetTextPlatformNT(c.nt);
    // A new record for each case, so no rule or renderer chosen in an earlier case is kept.
    CTextFont font;
    font.m_ScriptMode = c.mode;
    FakeFont handle(c.charSet);
    font.Select(&m_DC, &handle);
    // Asserted first because the typeid checks below dereference both pointers.
    ASSERT_TRUE(font.m_LineBreaker && font.m_Renderer);
    EXPECT_EQ(typeid(*font.m_LineBreaker), c.breaker);
    EXPECT_EQ(typeid(*font.m_Renderer), c.renderer);
    EXPECT_EQ(font.m_DoubleByte, c.doubleByte);
    EXPECT_EQ(font.m_RightToLeft, c.rightToLeft);
    EXPECT_EQ(font.m_StripBlanks, c.stripBlanks);
    // Every case expects 13 and 10 whatever the character set, because these come from the
    // context's metrics and not from the script.
    EXPECT_EQ(font.m_TextHeight, 13);
    EXPECT_EQ(font.m_AverageCharWidth, 10);
    EXPECT_EQ(font.m_CurrentFont, &handle);
  }
}

// Select returns the font that was current in the context before it: the context's stock font the
// first time, then first itself. Reselecting the current font keeps the same renderer object and
// does not ask for language information again. A different font object with the same character set
// is prepared again and becomes current in the context.
TEST_F(TextFontTest, TheRendererStaysForTheSameFontAndIsPreparedAgainForAnother) {
  FakeFont first(134);
  FakeFont second(134);
  EXPECT_EQ(m_Font.Select(&m_DC, &first), &m_DC.m_Stock);
  const CTextRenderer* renderer = m_Font.m_Renderer.get();
  EXPECT_EQ(m_DC.m_LanguageInfoCalls, 1);
  EXPECT_EQ(m_Font.Select(&m_DC, &first), &first);
  EXPECT_EQ(m_Font.m_Renderer.get(), renderer);
  EXPECT_EQ(m_DC.m_LanguageInfoCalls, 1);
  m_Font.Select(&m_DC, &second);
  EXPECT_EQ(m_DC.m_LanguageInfoCalls, 2);
  EXPECT_EQ(m_DC.GetCurrentFont(), &second);
}

// Fonts that take turns keep their renderers, each with what it has read of its font; the
// rule stays while the script wants it. Fonts that are forgotten take their renderers with them.
TEST_F(TextFontTest, FontsTakingTurnsKeepTheirRenderersAndTheRule) {
  // Two separate font objects with the same character set: the second Select builds a second
  // renderer and makes a second language query, so each font has its own renderer.
  FakeFont first(134);
  FakeFont second(134);
  m_Font.Select(&m_DC, &first);
  const CTextRenderer* firstRenderer = m_Font.m_Renderer.get();
  const CLineBreaker* rule = m_Font.m_LineBreaker.get();
  m_Font.Select(&m_DC, &second);
  const CTextRenderer* secondRenderer = m_Font.m_Renderer.get();
  EXPECT_NE(secondRenderer, firstRenderer);
  EXPECT_EQ(m_DC.m_LanguageInfoCalls, 2);
  // Alternating between the two fonts brings back, by pointer, the renderer each one built. Both
  // fonts share one script, so the rule pointer taken after the first Select is expected to last
  // through all of it.
  for (int turn = 0; turn < 3; ++turn) {
    m_Font.Select(&m_DC, &first);
    EXPECT_EQ(m_Font.m_Renderer.get(), firstRenderer);
    m_Font.Select(&m_DC, &second);
    EXPECT_EQ(m_Font.m_Renderer.get(), secondRenderer);
  }
  EXPECT_EQ(m_DC.m_LanguageInfoCalls, 2);  // neither was prepared again
  EXPECT_EQ(m_Font.m_LineBreaker.get(), rule);
  // Another script wants another rule and another renderer.
  FakeFont western(0);
  m_Font.Select(&m_DC, &western);
  EXPECT_EQ(typeid(*m_Font.m_LineBreaker), typeid(CWesternLineBreaker));
  EXPECT_EQ(typeid(*m_Font.m_Renderer), typeid(CAbcTextRenderer));
  // Coming back from the Western font, the Chinese rule is checked by type only, so it may be a
  // new object; the renderer is first's own, checked by pointer.
  m_Font.Select(&m_DC, &first);
  EXPECT_EQ(typeid(*m_Font.m_LineBreaker), typeid(CSimplifiedChineseLineBreaker));
  EXPECT_EQ(m_Font.m_Renderer.get(), firstRenderer);

  // After ForgetFonts, second had been prepared before but is prepared again, which shows that its
  // kept renderer was dropped as well.
  m_Font.ForgetFonts();
  EXPECT_EQ(m_Font.m_CurrentFont, nullptr);
  EXPECT_EQ(m_Font.m_Renderer, nullptr);
  m_Font.Select(&m_DC, &second);
  EXPECT_EQ(m_DC.m_LanguageInfoCalls, 3);  // made and prepared afresh
}

// With the Japanese language applied and charset 128 selected, the context reports code page 932,
// and the ABC renderer holds 65536 widths, one for each 16-bit character code.
TEST_F(TextFontTest, AShiftJisFontHasAFullTableReadInBlocksOnce) {
  ApplyLanguage("JP");
  FakeFont font(128);
  m_Font.Select(&m_DC, &font);
  EXPECT_EQ(m_DC.GetCodePage(), 932);
  auto* abc = dynamic_cast<CAbcTextRenderer*>(m_Font.m_Renderer.get());
  ASSERT_NE(abc, nullptr);
  EXPECT_EQ(abc->TableSize(), 65536);
  // The width for this code is set on the context only after Select, yet the first Measure still
  // uses it, so the table is filled when measuring and not when the font is selected: 1 + 14 + 1 =
  // 16 for the two-byte character, plus 10 for "a", gives 26.
  m_DC.m_Abc[0x82A0] = {1, 14, 1};
  const char text[] =
      "\x82\xA0"
      "a";
  platform::TextSize size;
  abc->Measure(&m_DC, text, 3, &size, 0, 0, -1);
  EXPECT_EQ(size.cx, 26);
  const int calls = m_DC.m_AbcCalls;
  // A count of 1 measures one character, here the two-byte one, so the result is 16 even though
  // the text has three bytes.
  abc->Measure(&m_DC, text, 3, &size, 0, 0, 1);
  EXPECT_EQ(size.cx, 16);
  EXPECT_EQ(m_DC.m_AbcCalls, calls);  // measuring again asks the platform nothing
  // Selecting the same font keeps the table; another font reads it again.
  m_Font.Select(&m_DC, &font);
  abc->Measure(&m_DC, text, 3, &size, 0, 0, -1);
  EXPECT_EQ(m_DC.m_AbcCalls, calls);
}

// The extra of 7 is shared by the two blanks of "a b c". Whole pixels come from a running total,
// so the blank advances add up to 27: 20 of width plus all 7 of the extra. The other characters
// keep 10 each.
TEST_F(TextFontTest, AbcAdvancesSpreadTheExtraOverBlanks) {
  FakeFont font;
  m_Font.Select(&m_DC, &font);
  auto* abc = dynamic_cast<CAbcTextRenderer*>(m_Font.m_Renderer.get());
  std::int32_t advances[5];
  abc->GetWidths(&m_DC, "a b c", 5, 7, false, advances);
  EXPECT_EQ(advances[1], 13);  // 3.5 accumulated gives 3
  EXPECT_EQ(advances[3], 14);  // 0.5 + 3.5 gives 4
  EXPECT_EQ(advances[0] + advances[2] + advances[4], 30);
  std::int32_t plain[3];
  abc->GetWidths(&m_DC, "abc", 3, 7, false, plain);
  EXPECT_EQ(plain[0] + plain[1] + plain[2], 30);  // no blank: the extra is ignored
}

// Only the outer edges of the run change. Left to right, the first character drops a positive A
// and the last ignores a negative C: {2, 8, 1} gives 9 instead of 11, and {1, 12, -3} gives 13
// instead of 10. Right to left the roles are mirrored. Every other case keeps A + B + C; for
// example, a negative A first, left to right, stays at -2 + 12 = 10.
TEST_F(TextFontTest, AbcOverhangsStayInsideTheRun) {
  struct Case {
    const char* name;
    bool rightToLeft;
    platform::AbcWidth first;
    platform::AbcWidth last;
    std::int32_t firstAdvance;
    std::int32_t lastAdvance;
  };
  const Case cases[] = {
      {"left to right, positive A first", false, {2, 8, 1}, {0, 10, 0}, 9, 10},
      {"left to right, negative C last", false, {0, 10, 0}, {1, 12, -3}, 10, 13},
      {"left to right, negative A first", false, {-2, 12, 0}, {0, 10, 2}, 10, 12},
      {"right to left, negative C first", true, {0, 12, -2}, {0, 10, 0}, 12, 10},
      {"right to left, positive A last", true, {0, 10, 0}, {3, 8, 1}, 10, 9},
      {"right to left, positive A first", true, {3, 8, 1}, {0, 10, -1}, 12, 9},
  };
  FakeFont font;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new record and context for each case, because a renderer keeps the widths it has read of
    // its font and would otherwise answer with the previous case's widths.
    CTextFont record;
    FakeDeviceContext dc;
    dc.m_Abc['x'] = c.first;
    dc.m_Abc['y'] = c.last;
    record.Select(&dc, &font);
    std::int32_t advances[3];
    static_cast<CAbcTextRenderer*>(record.m_Renderer.get())
        ->GetWidths(&dc, "xmy", 3, 0, c.rightToLeft, advances);
    EXPECT_EQ(advances[0], c.firstAdvance);
    EXPECT_EQ(advances[1], 10);
    EXPECT_EQ(advances[2], c.lastAdvance);
  }
}

TEST_F(TextFontTest, PlacementCountsASharedAdvanceOnce) {
  FakeFont font(178);
  m_Font.Select(&m_DC, &font);
  auto* renderer = m_Font.m_Renderer.get();
  platform::TextSize size;
  renderer->Measure(&m_DC, "abcd", 4, &size, 0, 0, -1);
  EXPECT_EQ(size.cx, 40);
  // With the context's m_SharedGlyph switch on, the four characters measure 30, one advance of 10
  // less, because an advance shared by two characters is counted once.
  m_DC.m_SharedGlyph = true;
  renderer->Measure(&m_DC, "abcd", 4, &size, 0, 0, -1);
  EXPECT_EQ(size.cx, 30);
  // Three characters give 30, and the 6 of extra on the one blank brings it to 36.
  renderer->Measure(&m_DC, "ab cd", 5, &size, 6, 2, 3);  // " cd" with the blank's 6
  EXPECT_EQ(size.cx, 36);
  // The placement renderer draws with glyph indices but passes the bytes through as given.
  renderer->Draw(&m_DC, "ab", 2, {3, 4}, true, 0);
  ASSERT_EQ(m_DC.m_Draws.size(), 1u);
  EXPECT_EQ(m_DC.m_Draws[0].options, platform::ETO_GLYPH_INDEX);
  EXPECT_EQ(m_DC.m_Draws[0].bytes, "ab");
}

TEST_F(TextFontTest, JustificationRendererWidths) {
  FakeFont font(177);
  // With the NT flag off, charset 177 gets the justification renderer.
  m_Font.Select(&m_DC, &font);  // outside the NT family
  auto* renderer = m_Font.m_Renderer.get();
  ASSERT_EQ(typeid(*renderer), typeid(CJustifyTextRenderer));
  platform::TextSize size;
  // One of the three blanks in "a b": 1 x 10 / 3 + 30 + 0.5, truncated.
  renderer->Measure(&m_DC, "a b c d", 7, &size, 10, 0, 3);
  EXPECT_EQ(size.cx, 33);
  // One character taken past the first two is the "b", which has no blank, so it gets none of the
  // extra and measures 10.
  renderer->Measure(&m_DC, "a b c d", 7, &size, 10, 2, 1);
  EXPECT_EQ(size.cx, 10);
  m_DC.m_Abc['d'] = {0, 12, -2};
  renderer->Measure(&m_DC, "a b c d", 7, &size, 10, 0, -1);
  EXPECT_EQ(size.cx, 70 + 2);  // the last overhang, no extra
  // Each Draw first sets the context's justification. "a b" with an extra of 5 records (5, 1): the
  // extra and its one blank. "ab" has no blank, so it records (0, 0) and the 5 is dropped. Both
  // draws use right-to-left reading, as charset 177 is a right-to-left script.
  renderer->Draw(&m_DC, "a b", 3, {0, 0}, true, 5);
  renderer->Draw(&m_DC, "ab", 2, {0, 0}, true, 5);
  EXPECT_EQ(m_DC.m_Justifications,
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{5, 1}, {0, 0}}));
  ASSERT_EQ(m_DC.m_Draws.size(), 2u);
  EXPECT_EQ(m_DC.m_Draws[0].options, platform::ETO_RTLREADING);
}

// A range of no bytes (a run of a strip-blank script left without its blanks) still measures the
// font's height; a count of 0 measures nothing.
TEST_F(TextFontTest, EveryRendererMeasuresNoBytesAsTheFontsHeight) {
  struct Case {
    std::uint32_t charSet;
    const std::type_info& renderer;
  };
  const Case cases[] = {
      {0, typeid(CAbcTextRenderer)},
      {222, typeid(CPlacementTextRenderer)},
      {177, typeid(CJustifyTextRenderer)},  // outside the NT family
  };
  // The NT flag is turned off because charset 177 gets the justification renderer only outside the
  // NT family.
  SetTextPlatformNT(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charSet);
    FakeFont font(c.charSet);
    CTextFont record;
    record.Select(&m_DC, &font);
    CTextRenderer* renderer = record.m_Renderer.get();
    ASSERT_EQ(typeid(*renderer), c.renderer);
    const char text[] = "ab";
    for (const std::int32_t count : {-1, 1}) {
      // The size starts at 7 by 7 so the checks can tell the fields Measure writes from those it
      // leaves alone.
      platform::TextSize size{7, 7};
      renderer->Measure(&m_DC, text, 0, &size, 5, 0, count);
      EXPECT_EQ(size.cx, 0) << count;
      EXPECT_EQ(size.cy, 13) << count;
    }
    platform::TextSize untouched{7, 7};
    renderer->Measure(&m_DC, text, 0, &untouched, 0, 0, 0);
    EXPECT_EQ(untouched.cx, 7);
    EXPECT_EQ(untouched.cy, 7);
  }
}

// The record is never selected, because IsLineEnd depends only on m_LineEndMode. Mode 0 ends at a
// CR, mode 1 at an LF, and mode 2 only at a CR followed by an LF. In mode 1 a CR LF is not an end
// because its first byte is the CR; in mode 2 a CR followed by anything else is not an end either.
// Null text is never a line end.
TEST(TextFontRecord, LineEndsByMode) {
  struct Case {
    std::int32_t mode;
    const char* text;
    bool lineEnd;
  };
  const Case cases[] = {
      {0, "\r", true},   {0, "\n", false}, {1, "\n", true},   {1, "\r\n", false},
      {2, "\r\n", true}, {2, "\r", false}, {2, "\rx", false}, {2, "\n", false},
  };
  CTextFont font;
  for (const Case& c : cases) {
    font.m_LineEndMode = c.mode;
    EXPECT_EQ(font.IsLineEnd(c.text), c.lineEnd) << c.mode << " " << int(c.text[0]);
  }
  EXPECT_FALSE(font.IsLineEnd(nullptr));
}

}  // namespace

namespace {

// CreateFont passes the record's fields to the text system installed with SetTextSystem, which
// keeps each font made. Quality 4 and pitch and family 2 are expected even though the record never
// sets them. The text system is reset right after the call, so nothing after this test reaches the
// local object.
TEST(TextFontRecord, CreatesFontsFromItsFourteenParameters) {
  texttest::FakeTextSystem fake;
  platform::SetTextSystem(&fake);
  CTextFont font;
  font.m_Height = 37;
  font.m_Weight = 500;
  font.m_Width = 0;
  font.m_Italic = 1;
  font.m_CharSet = platform::SHIFTJIS_CHARSET;
  font.m_FaceName = "Times New Roman";
  EXPECT_TRUE(font.CreateFont());
  platform::SetTextSystem(nullptr);
  ASSERT_EQ(fake.m_Fonts.size(), 1u);
  const platform::LogFont& made = fake.m_Fonts[0];
  EXPECT_EQ(made.height, 37);
  EXPECT_EQ(made.width, 0);
  EXPECT_EQ(made.weight, 500);
  EXPECT_EQ(made.italic, 1u);
  EXPECT_EQ(made.charSet, platform::SHIFTJIS_CHARSET);
  EXPECT_EQ(made.quality, 4u);
  EXPECT_EQ(made.pitchAndFamily, 2u);
  EXPECT_EQ(made.faceName, "Times New Roman");
}

}  // namespace
