// The diary over the real core: the power and page globals read each frame, the arrows by the
// unsigned page comparison, the page text from the bank and the last page shown carried over
// between openings, the page text's settings, and page numbers that are no 32-bit integer.
#include "game/puzzles/diary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/page_factory.h"
#include "script/lua_run.h"
#include "support/core_test_peer.h"
#include "tests/game/puzzle_page_fixture.h"
#include "tools/text_bank_writer.h"
#include "ui/txt_item.h"
#include "ui/widget.h"

namespace {

TEST(DiaryPages, TheTextOfEachPage) {
  for (std::int32_t page = 1; page <= 13; ++page) {
    EXPECT_EQ(diary::PageText(page), 493u + std::uint32_t(page));
  }
  for (std::int32_t page : {0, 14, -1, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(diary::PageText(page), 493u) << page;
  }
}

class DiaryTest : public puzzletest::PuzzlePageTest {
 protected:
  void SetUp() override {
    PuzzlePageTest::SetUp();
    static const FontDesc kFonts[8] = {
        {"Arial", 16, 700, 0}, {"Arial", 16, 700, 0}, {"Arial", 16, 700, 0}, {"Arial", 16, 700, 0},
        {"Arial", 16, 700, 0}, {"Arial", 18, 400, 0}, {"Arial", 16, 700, 0}, {"Arial", 16, 700, 0}};
    ASSERT_TRUE(m_Core->Fonts().Create(8, kFonts, 0));
    CTextBankWriter bank;
    for (std::uint32_t id = 493; id <= 506; ++id) bank.Add(id, "text " + std::to_string(id), "");
    WriteData("Txt\\bank.bin", bank.Build());
    ASSERT_TRUE(m_Core->Texts().Load("Txt\\bank.bin"));
    WriteScript("scp\\PuzzleEvDiary.scp", puzzletest::kSilent);
    WriteScript("scp\\PuzzleEvDiaryInterface.scp", puzzletest::kFaceNotes);
    WritePicture("Jpg\\p_ev_diary_bg.jpg");
    WriteFrames("vyx\\p_ev_diary_screenC.VYX", 3);
    WriteFrames("Vyx\\p_ev_diary_arrowL.VYX", 1);
    WriteFrames("Vyx\\p_ev_diary_arrowR.VYX", 1);
    WriteFrames("vyx\\p_ev_diary_button.VYX", 2);
    WriteFrames("vyx\\p_ev_diary_marble.VYX", 2);
    MakeRecordingBelow();
    SetPower(false, 1.0f);
  }
  void SetPower(bool powered, float page) {
    SetScriptGlobalBool("bEVJournalPowered", powered);
    SetScriptGlobalNumber("bEVJournalPage", page);
  }
  CPuzzleEvDiaryInterface& OpenDiary() {
    Open(MakePage("p_ev_diary"));
    auto* face = dynamic_cast<CPuzzleEvDiaryInterface*>(Face());
    EXPECT_NE(face, nullptr);
    return *face;
  }
  CItem* Item(const char* name) { return m_Core->GetRegisteredItem(name); }
  // What shows: "screen page prev next" as 0 and 1.
  std::string Shown(const CPuzzleEvDiaryInterface& face) {
    std::string shown;
    shown += Item("VYX_Screen")->IsVisible() ? '1' : '0';
    shown += face.GetPageWidget()->m_Visible ? '1' : '0';
    shown += Item("PreviousPage")->IsVisible() ? '1' : '0';
    shown += Item("NextPage")->IsVisible() ? '1' : '0';
    return shown;
  }
  std::string Text(const CPuzzleEvDiaryInterface& face) { return face.GetPageText()->GetText(); }
};

TEST_F(DiaryTest, PowerAndPageDecideWhatShows) {
  CPuzzleEvDiaryInterface& face = OpenDiary();
  EXPECT_EQ(Shown(face), "0000");  // as built
  const struct {
    bool powered;
    float page;
    const char* shown;
  } cases[] = {
      {false, 1, "0000"}, {false, 5, "0000"}, {false, 13, "0000"}, {true, 1, "1101"},
      {true, 2, "1111"},  {true, 12, "1111"}, {true, 13, "1110"},  {true, 14, "1110"},
      {true, 0, "1101"},  {true, -1, "1110"}, {true, -7, "1110"},  {false, 7, "0000"},
  };
  for (const auto& c : cases) {
    SetPower(c.powered, c.page);
    Frame();
    EXPECT_EQ(Shown(face), c.shown) << c.powered << " " << c.page;
    EXPECT_EQ(face.GetPage(), std::int32_t(c.page));
  }
  EXPECT_TRUE(Item("VYX_Button")->IsVisible());
  EXPECT_TRUE(Item("VYX_Marble")->IsVisible());
}

// The frame reads the power first: its getglobal tag method (the global is nil) closes the page.
// The page that went reads no more of its globals.
TEST_F(DiaryTest, ADiaryClosedByTheReadOfItsPowerReadsNoMore) {
  OpenDiary();
  ASSERT_TRUE(SetScriptGlobalString("bEVJournalPowered", nullptr));
  ASSERT_TRUE(SetScriptGlobalString("bEVJournalPage", nullptr));
  lua_State* L = m_Core->Scripts().GetState();
  ASSERT_EQ(LuaDoString(L, "Reads = '' settagmethod(tag(nil), 'getglobal', function(n, v) "
                           "Reads = Reads .. n .. ';' StopPuzzleIm() end)"),
            0);
  Frame();
  LuaDoString(L, "settagmethod(tag(nil), 'getglobal', nil)");
  std::string reads;
  GetScriptGlobalString("Reads", reads);
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
  EXPECT_NE(reads.find("bEVJournalPowered;"), std::string::npos) << reads;
  EXPECT_EQ(reads.find("bEVJournalPage;"), std::string::npos) << reads;
}

// The power is applied before the page is read: a script that the page's read runs (its
// getglobal tag method, the global being nil) shows the screen of an unpowered diary, and the
// screen stays shown for that frame.
TEST_F(DiaryTest, ThePowerIsAppliedBeforeThePageIsRead) {
  CPuzzleEvDiaryInterface& face = OpenDiary();
  ASSERT_TRUE(SetScriptGlobalString("bEVJournalPage", nullptr));
  lua_State* L = m_Core->Scripts().GetState();
  ASSERT_EQ(LuaDoString(L,
                        "settagmethod(tag(nil), 'getglobal', function(n, v) "
                        "if n == 'bEVJournalPage' then SetVisibleItem('VYX_Screen', 1) end end)"),
            0);
  Frame();
  LuaDoString(L, "settagmethod(tag(nil), 'getglobal', nil)");
  EXPECT_EQ(Shown(face), "1000");
  EXPECT_EQ(face.GetPage(), 0);
}

// The page global becomes an integer as every script number does: truncated, and held to the
// 32-bit range where no integer holds it, NaN giving the least.
TEST_F(DiaryTest, ThePageGlobalIsTruncatedAsEveryScriptNumber) {
  constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kGreatest = std::numeric_limits<std::int32_t>::max();
  const struct {
    float value;
    std::int32_t page;
  } cases[] = {
      {3.7f, 3},
      {-2.5f, -2},
      {0.0f, 0},
      {std::nanf(""), kLeast},
      {1e20f, kGreatest},
      {-1e20f, kLeast},
      {std::numeric_limits<float>::infinity(), kGreatest},
      {2147483648.0f, kGreatest},
      {2147483520.0f, 2147483520},
      {-2147483648.0f, kLeast},
  };
  CPuzzleEvDiaryInterface& face = OpenDiary();
  for (const auto& c : cases) {
    SetPower(true, c.value);
    Frame();
    EXPECT_EQ(face.GetPage(), c.page) << c.value;
  }
}

TEST_F(DiaryTest, ThePageTextFollowsThePageNumber) {
  CPuzzleEvDiaryInterface& face = OpenDiary();
  EXPECT_EQ(Text(face), "text 494");  // as built
  SetPower(true, 3);
  Frame();
  // Its first frame shows page 3's text, not the first page's it was built with.
  EXPECT_EQ(Text(face), "text 496");
  SetPower(true, 4);
  Frame();
  EXPECT_EQ(Text(face), "text 497");
  SetPower(true, 3);
  Frame();
  EXPECT_EQ(Text(face), "text 496");
  SetPower(true, 0);
  Frame();
  EXPECT_EQ(Text(face), "text 493");
  SetPower(true, std::nanf(""));  // no page either: the same text
  Frame();
  EXPECT_EQ(Text(face), "text 493");
  SetPower(true, 1e20f);
  Frame();
  EXPECT_EQ(Text(face), "text 493");
}

// A diary opened again on the page shown last shows that page's text, as one opened on any
// other page does: the first page's text it is built with lasts until its first frame only.
TEST_F(DiaryTest, ADiaryOpenedAgainOnThePageShownLastShowsThatPage) {
  for (const float page : {5.0f, 6.0f, 1.0f, 0.0f}) {
    SCOPED_TRACE(page);
    SetPower(true, 6);
    OpenDiary();
    Frame();
    SetPower(true, 5);
    Frame();
    EXPECT_EQ(Text(*static_cast<CPuzzleEvDiaryInterface*>(Face())), "text 498");
    m_Core->StopPuzzleIm();
    SetPower(true, page);
    CPuzzleEvDiaryInterface& again = OpenDiary();
    Frame();
    EXPECT_EQ(Text(again), "text " + std::to_string(diary::PageText(std::int32_t(page))));
    m_Core->StopPuzzleIm();
  }
}

TEST_F(DiaryTest, ThePageTextIsTheWidgetsItemInItsFontColourLayoutAndShadow) {
  CPuzzleEvDiaryInterface& face = OpenDiary();
  EXPECT_EQ(face.GetPage(), 1);
  Frame();  // page 1 taken as shown
  CWidget* widget = face.GetPageWidget();
  EXPECT_EQ(widget->GetName(), "W_DiaryPage");
  EXPECT_FALSE(widget->m_Enabled);
  EXPECT_EQ(widget->m_Item, face.GetPageText());
  EXPECT_EQ(m_Core->GetRegisteredItem("DiaryPage"), nullptr);  // the widget's, not the registry's
  for (int pass = 0; pass < 2; ++pass) {
    const CTxtItem& text = *face.GetPageText();
    EXPECT_EQ(text.GetName(), "DiaryPage");
    EXPECT_EQ(text.m_Font, 5);
    EXPECT_EQ(text.m_Colour, 0xFFF0F0F0u);
    EXPECT_EQ(text.m_HorizontalAlign, 3);
    EXPECT_EQ(text.m_VerticalAlign, 3);
    EXPECT_TRUE(text.m_Shadow);
    EXPECT_EQ(text.m_ShadowColour, 0xFF323232u);
    EXPECT_EQ(text.GetScriptId(), face.GetScriptId());
    EXPECT_TRUE(text.GetNotify());
    EXPECT_EQ(text.GetNotifyTarget(), reinterpret_cast<std::uintptr_t>(&face));
    // The same after the page text is made again.
    SetPower(true, 8);
    Frame();
  }
  EXPECT_EQ(Text(face), "text 501");
  // Drawn with the widget while it shows.
  face.Draw();
  bool drawn = false;
  for (const std::string& t : DrawnTexts()) drawn = drawn || t == "text 501";
  EXPECT_TRUE(drawn);
}

TEST_F(DiaryTest, TheSpritesFlagsAndTheInterfaceBelowLeftAlone) {
  auto& below = m_Below;
  CPuzzleEvDiaryInterface& face = OpenDiary();
  const struct {
    const char* name;
    bool notify;
    std::int32_t delay;  // made with -1: still, kept as 0
  } sprites[] = {{"VYX_Screen", false, 66},
                 {"PreviousPage", true, 0},
                 {"NextPage", true, 0},
                 {"VYX_Button", true, 66},
                 {"VYX_Marble", true, 66}};
  for (const auto& s : sprites) {
    auto* sprite = static_cast<CVyxItem*>(Item(s.name));
    ASSERT_NE(sprite, nullptr) << s.name;
    EXPECT_EQ(sprite->GetNotify(), s.notify) << s.name;
    EXPECT_EQ(sprite->m_PixelTest, s.notify) << s.name;
    EXPECT_EQ(sprite->m_FrameDelay, s.delay) << s.name;
    EXPECT_EQ(sprite->GetScriptId(), face.GetScriptId()) << s.name;
  }
  EXPECT_FALSE(static_cast<CVyxItem*>(Item("VYX_Button"))->m_Animate);
  EXPECT_FALSE(static_cast<CVyxItem*>(Item("VYX_Button"))->m_Loop);
  EXPECT_TRUE(static_cast<CVyxItem*>(Item("VYX_Marble"))->m_Loop);
  below.m_Calls.clear();
  Frame();
  face.Draw();
  EXPECT_FALSE(face.PlayDialog("line", 1, 1, 0xFFFFFFFF, nullptr));
  EXPECT_EQ(below.m_Calls, "");
}

}  // namespace
