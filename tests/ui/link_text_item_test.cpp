// The link text item: the link markers parsed out of the text, one entry per link and line, the
// states under the pointer and after a click, "Goto" with the card, the remembered selection, the
// refused card numbers, the item's own surface and its rebuild after a display reset.
#include "ui/link_text_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/code_page.h"
#include "support/core_test_peer.h"
#include "support/count_allocations.h"
#include "text/language.h"
#include "ui/sprite_fixture.h"

namespace {

TEST(LinkTextParse, MarkersDigitsAndBracketsLeaveTheVisibleText) {
  struct Case {
    const char* source;
    const char* text;
    std::vector<std::vector<std::int32_t>> links;  // card, start, count, marker
  };
  const Case cases[] = {
      {"Voir @12[la carte] ici", "Voir la carte ici", {{12, 5, 8, '@'}}},
      {"_7[plain]", "plain", {{7, 0, 5, '_'}}},
      {"page 12 [x] ]", "page 12 x ", {}},
      {"@3x[a@b_c[d]", "xabcd", {{3, 1, 4, '@'}}},
      {"@4@_[q]]", "q", {{4, 0, 1, '@'}}},
      {"@9[open", "open", {}},
      {"@[none]", "none", {{0, 0, 4, '@'}}},
      {"@1[a]@2[b]", "ab", {{1, 0, 1, '@'}, {2, 1, 1, '@'}}},
      // 15 digits are a card number; past the int range it saturates as the C library does.
      {"@999999999999999[big]", "big", {{2147483647, 0, 3, '@'}}},
      {"_000000000000012[lead]", "lead", {{12, 0, 4, '_'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    CParsedLinkText parsed;
    ASSERT_TRUE(ParseLinkText(c.source, parsed));
    EXPECT_EQ(parsed.m_Text, c.text);
    std::vector<std::vector<std::int32_t>> links;
    for (const CParsedLinkText::Link& link : parsed.m_Links) {
      links.push_back({link.m_Card, link.m_Start, link.m_Count, link.m_Marker});
    }
    EXPECT_EQ(links, c.links);
  }
}

// In a double-byte code page a trail byte is part of its character, never a mark, and a link
// counts characters; a single-byte page reads the same bytes one by one.
TEST(LinkTextParse, DoubleByteCharactersAreStepsOfTheirOwn) {
  struct Case {
    std::int32_t page;
    const char* source;
    const char* text;
    std::vector<std::vector<std::int32_t>> links;  // card, start byte, characters, marker
  };
  const Case cases[] = {
      // U+30A1 is 83 40: its trail is '@'.
      {932, "\x83\x40 @3[x]", "\x83\x40 x", {{3, 3, 1, '@'}}},
      {932, "@3[\x83\x40]", "\x83\x40", {{3, 0, 1, '@'}}},
      // 81 5B and 83 5F end in '[' and '_'; 83 5D in ']'.
      {932, "\x81\x5B\x83\x5F @7[\x83\x5D]", "\x81\x5B\x83\x5F \x83\x5D", {{7, 5, 1, '@'}}},
      {932, "@5[\x82\xA0\x82\xA2] xyz", "\x82\xA0\x82\xA2 xyz", {{5, 0, 2, '@'}}},
      {932, "@1[\x82\xA0] @2[\x82\xA2]", "\x82\xA0 \x82\xA2", {{1, 0, 1, '@'}, {2, 3, 1, '@'}}},
      // A lead byte before the terminator is a character alone.
      {932, "@4[a]\x82", "a\x82", {{4, 0, 1, '@'}}},
      {1252,
       "\x83\x40"
       "3[x]",
       "\x83x",
       {{3, 1, 1, '@'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    CParsedLinkText parsed;
    ASSERT_TRUE(ParseLinkText(c.source, parsed, platform::CodePage::Get(c.page)));
    EXPECT_EQ(parsed.m_Text, c.text);
    std::vector<std::vector<std::int32_t>> links;
    for (const CParsedLinkText::Link& link : parsed.m_Links) {
      links.push_back({link.m_Card, link.m_Start, link.m_Count, link.m_Marker});
    }
    EXPECT_EQ(links, c.links);
  }
}

class LinkTextTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    MakeFonts();
  }
  void TearDown() override {
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, false);
    ResetLanguage();
    SpriteTest::TearDown();
  }
  // At the top-left corner, so pointer pixels are surface pixels; characters are 10 pixels wide.
  bool Make(CLinkTextItem& item, const char* text, float width = 0.5f) {
    const bool made = item.Create("Lnk", text, 0, 0.0f, 0.0f, width, 0.25f);
    item.SetScriptId(RecordingScript());
    item.SetNotify(true, 0);
    return made;
  }
  void PointAt(const CLinkTextItem::Entry& entry, std::int32_t scroll = 0) {
    MousePosition = {(entry.m_Left + entry.m_Right) / 2,
                     (entry.m_Top + entry.m_Bottom) / 2 - scroll};
  }
  void Update(CLinkTextItem& item, bool press) {
    CCoreTestPeer::SetLeftButtonStates(*m_Core, press, false);
    item.Update(m_Now += 10);
  }
  std::string Delivered() {
    m_Core->Scripts().DispatchActionNotify();
    return Seen();
  }
  std::vector<std::int32_t> States(const CLinkTextItem& item) {
    std::vector<std::int32_t> states;
    for (const CLinkTextItem::Entry& entry : item.GetEntries()) states.push_back(entry.m_State);
    return states;
  }
  std::int32_t m_Now = 0;
};

TEST_F(LinkTextTest, AClickOnALinkSendsGotoWithItsCardAndConsumesThePress) {
  CLinkTextItem item;
  ASSERT_TRUE(Make(item, "Voir @12[la carte] ici"));
  EXPECT_EQ(item.GetDisplayedText(), "Voir la carte ici");
  ASSERT_EQ(item.GetEntries().size(), 1u);
  EXPECT_EQ(item.GetEntries()[0].m_Card, 12);
  EXPECT_EQ(item.GetEntries()[0].m_Text, "la carte");
  PointAt(item.GetEntries()[0]);
  Update(item, false);
  EXPECT_EQ(States(item), std::vector<std::int32_t>{CLinkTextItem::kHover});
  Update(item, true);
  EXPECT_FALSE(m_Core->Input().LeftButton());
  EXPECT_EQ(Delivered(), "Lnk Goto 12;");
  // Without remembering, leaving the link gives it its link colour back.
  MousePosition = {600, 400};
  Update(item, false);
  EXPECT_EQ(States(item), std::vector<std::int32_t>{CLinkTextItem::kLink});
}

// Under the Japanese code page a link lights exactly its own characters.
TEST_F(LinkTextTest, DoubleByteLinksCoverTheirCharactersOnly) {
  ApplyLanguage("JP");
  const struct {
    const char* source;
    std::vector<std::string> entries;
  } cases[] = {
      {"@5[\x82\xA0\x82\xA2] xyz", {"\x82\xA0\x82\xA2"}},
      {"@1[\x82\xA0] @2[\x82\xA2]", {"\x82\xA0", "\x82\xA2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    CLinkTextItem item;
    ASSERT_TRUE(Make(item, c.source));
    std::vector<std::string> entries;
    for (const CLinkTextItem::Entry& entry : item.GetEntries()) entries.push_back(entry.m_Text);
    EXPECT_EQ(entries, c.entries);
  }
}

TEST_F(LinkTextTest, AWrappedLinkLightsOnBothLinesAndSendsOneGoto) {
  CLinkTextItem item;
  ASSERT_TRUE(Make(item, "aaaa @5[bbbb cccc] dd", 0.125f));
  ASSERT_EQ(item.GetEntries().size(), 2u);
  EXPECT_LT(item.GetEntries()[0].m_Top, item.GetEntries()[1].m_Top);
  PointAt(item.GetEntries()[1]);
  Update(item, false);
  EXPECT_EQ(States(item), (std::vector<std::int32_t>{2, 2}));
  Update(item, true);
  EXPECT_EQ(States(item), (std::vector<std::int32_t>{3, 3}));
  EXPECT_EQ(Delivered(), "Lnk Goto 5;");
}

TEST_F(LinkTextTest, ARememberedSelectionStaysUntilAnotherLinkIsClicked) {
  CLinkTextItem item;
  ASSERT_TRUE(Make(item, "@1[one] and _2[two]"));
  item.SetMemoSelection(true);
  ASSERT_EQ(item.GetEntries().size(), 2u);
  EXPECT_EQ(States(item), (std::vector<std::int32_t>{1, 4}));
  PointAt(item.GetEntries()[0]);
  Update(item, true);
  MousePosition = {600, 400};
  Update(item, false);
  EXPECT_EQ(States(item), (std::vector<std::int32_t>{3, 4}));
  PointAt(item.GetEntries()[1]);
  Update(item, true);
  EXPECT_EQ(States(item), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(Delivered(), "Lnk Goto 1;Lnk Goto 2;");
  // A rebuild after a display reset keeps the selected entry; a new text starts without one.
  item.ReleaseDisplay();
  item.RestoreDisplay();
  EXPECT_EQ(States(item), (std::vector<std::int32_t>{1, 3}));
  ASSERT_TRUE(item.SetText("@1[one] and _2[two]", 3, 0));
  EXPECT_EQ(States(item), (std::vector<std::int32_t>{1, 4}));
}

// A 16th digit refuses the whole text with its line. Up to 15 digits are a card number: one past
// the int range is taken as 2147483647, the log says so, and the text and its links are built.
TEST_F(LinkTextTest, CardNumbersPastTheIntRangeSaturateAndTheTextIsBuilt) {
  struct Case {
    const char* text;
    bool built;
    std::int32_t card;
    const char* line;
  };
  const Case cases[] = {
      {"@1234567890123456[x]", false, 0,
       "Erreur ( CLinkTextItem \\ BuildTextLink ) : Erreur parsing card index de fiche > 16 "
       "chiffres !\n"},
      {"@21474836480[x]", true, 2147483647,
       "Erreur ( CLinkTextItem \\ BuildTextLink ) : Erreur parsing card index de fiche > "
       "2147483647 !\n"},
      {"@999999999999999[x]", true, 2147483647,
       "Erreur ( CLinkTextItem \\ BuildTextLink ) : Erreur parsing card index de fiche > "
       "2147483647 !\n"},
      {"@2147483647[x]", true, 2147483647, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::size_t before = Log().size();
    CLinkTextItem item;
    EXPECT_EQ(Make(item, c.text), c.built);
    EXPECT_EQ(Log().substr(before), c.line);
    if (!c.built) {
      EXPECT_TRUE(item.GetEntries().empty());
      continue;
    }
    EXPECT_EQ(item.GetDisplayedText(), "x");
    ASSERT_EQ(item.GetEntries().size(), 1u);
    EXPECT_EQ(item.GetEntries()[0].m_Card, c.card);
  }
}

// Memory that runs out while the text is copied fails the build with that line, as a refusal, not
// as an exception out of the item; the item then has no links.
TEST_F(LinkTextTest, MemoryThatRunsOutFailsTheBuildWithItsLine) {
  CLinkTextItem item;
  ASSERT_TRUE(Make(item, "@3[first]"));
  ASSERT_FALSE(item.GetEntries().empty());
  const std::size_t before = Log().size();
  g_FailAllocations = 1;
  bool built = true;
  EXPECT_NO_THROW(built = item.SetText("A text long enough to need the heap, @4[and a link]", 3, 0));
  g_FailAllocations = 0;
  EXPECT_FALSE(built);
  EXPECT_EQ(Log().substr(before),
            "Erreur ( CLinkTextItem \\ BuildTextLink ) : Erreur allocation buffer texte !\n");
  EXPECT_TRUE(item.GetEntries().empty());
  EXPECT_TRUE(item.SetText("@5[again]", 3, 0));
  EXPECT_EQ(item.GetEntries().size(), 1u);
}

// The script sizes the surface: past what a page needs (wider than the screen, taller than eight
// screens) it is refused before it is made, with the surface's line, as one that cannot be made.
TEST_F(LinkTextTest, ASurfaceSizedPastWhatAPageNeedsIsRefusedWithTheSurfacesLine) {
  const struct {
    float width, height;
    bool made;
  } cases[] = {
      {1.0f, 8.0f, true},   {1.01f, 0.25f, false}, {1e5f, 0.25f, false},
      {0.5f, 8.01f, false}, {0.5f, 1e5f, false},   {0.5f, 0.25f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::size_t before = Log().size();
    CLinkTextItem item;
    EXPECT_EQ(item.Create("Lnk", "@1[one]", 0, 0.0f, 0.0f, c.width, c.height), c.made);
    EXPECT_EQ(item.HasSurface(), c.made);
    EXPECT_EQ(item.GetEntries().size(), c.made ? 1u : 0u);
    EXPECT_EQ(
        Log().substr(before),
        c.made ? "" : "Erreur ( CLinkTextItem \\ BuildTextLink ) : Erreur createur surface !\n");
  }
}

TEST_F(LinkTextTest, AShortTextGetsASurfaceAsTallAsTheItem) {
  CLinkTextItem item;
  ASSERT_TRUE(Make(item, "short"));
  EXPECT_EQ(item.GetTextHeight(), 120);
  ASSERT_TRUE(item.HasSurface());
  EXPECT_EQ(item.GetSurface().m_Height, 120u);
  EXPECT_EQ(item.GetSurface().m_Width, 320u);
}

TEST_F(LinkTextTest, TheScrollOffsetMovesThePointerIntoTheSurface) {
  CLinkTextItem item;
  ASSERT_TRUE(
      Make(item, "x x x x x x x x x x x x x x x x x x x x x x x x x x x x x @3[far]", 0.0625f));
  ASSERT_EQ(item.GetEntries().size(), 1u);
  const CLinkTextItem::Entry entry = item.GetEntries()[0];
  ASSERT_GT(entry.m_Top, 20);
  item.m_ScrollOffset = 20;
  PointAt(entry, 20);
  Update(item, false);
  EXPECT_EQ(States(item), std::vector<std::int32_t>{CLinkTextItem::kHover});
}

TEST_F(LinkTextTest, PaintingDrawsTheBodyOnceAndTheLinksInTheirColours) {
  CLinkTextItem item;
  ASSERT_TRUE(Make(item, "Voir @12[la carte] ici"));
  m_Text.m_Drawn.clear();
  item.OnPaint();
  EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"Voir la carte ici", "la carte"}));
  ASSERT_EQ(m_Text.m_Drawn.size(), 2u);
  EXPECT_EQ(m_Text.m_Drawn[1].colour, platform::Rgb(0, 0xFF, 0));
  m_Text.m_Drawn.clear();
  item.OnPaint();
  EXPECT_EQ(DrawnTexts(), std::vector<std::string>{"la carte"});
}

TEST_F(LinkTextTest, ADisplayResetReleasesTheSurfaceAndTheRestoreRebuildsIt) {
  CLinkTextItem item;
  ASSERT_TRUE(Make(item, "Voir @12[la carte] ici"));
  item.ReleaseDisplay();
  EXPECT_FALSE(item.HasSurface());
  item.OnPaint();  // nothing to draw from
  item.RestoreDisplay();
  EXPECT_TRUE(item.HasSurface());
  ASSERT_EQ(item.GetEntries().size(), 1u);
  m_Text.m_Drawn.clear();
  item.OnPaint();
  EXPECT_EQ(m_Text.m_Drawn.size(), 2u);
}

}  // namespace
