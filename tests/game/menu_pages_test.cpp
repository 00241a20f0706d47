// The front-end pages: the intro's movies and what the scripts are told, the credits' scroll,
// end and pictures, the debug page's level buttons and their clicks, and the factory's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/core_command.h"
#include "engine/script_globals.h"
#include "framework/input.h"
#include "game/game_core.h"
#include "game/menus/credits.h"
#include "game/menus/debug_menu.h"
#include "game/menus/game_start.h"
#include "game/menus/menu_page.h"
#include "game/page_factory.h"
#include "media/sound_manager_ex.h"
#include "platform/picture/jpeg.h"
#include "support/core_test_peer.h"
#include "tests/ui/screen_fixture.h"
#include "tools/text_bank_writer.h"
#include "ui/button_item.h"
#include "ui/module.h"
#include "ui/widget.h"

namespace {

// One recorded PlayVideo request; the defaulted == compares every field, so EXPECT_EQ can check a
// whole vector of requests, file names included, in order.
struct Movie {
  std::string file;
  std::int32_t x, y, width, height;
  friend bool operator==(const Movie&, const Movie&) = default;
};

// The game core with its movie request recorded; the answer is the test's.
class SpyCore : public CGameCore {
 public:
  using CGameCore::CGameCore;
  // Each request is recorded before the answer is given, so a request still shows in m_Movies when
  // the answer is false; the last argument is ignored.
  bool PlayVideo(const char* file, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, const char*) override {
    m_Movies.push_back({file, x, y, width, height});
    // The page gets m_Answer as the result of the play; the intro test sets it false so every
    // movie fails.
    return m_Answer;
  }
  std::vector<Movie> m_Movies;
  bool m_Answer = true;
};

// A 16x12 JPEG of one flat grey level; each background file gets its own level, so the pictures
// differ.
std::string Jpeg(std::uint8_t level) {
  // Width times height times three bytes, 16*12*3 = 576, all set to the level, so the BGR channel
  // order makes no difference.
  const std::string rgb(16u * 12u * 3u, char(level));
  // The row stride is 16*3 = 48 bytes, one row of three-byte pixels; quality is 90.
  return platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), 16, 12, 16 * 3,
                                platform::JpegColor::kBgr, 90);
}

// The fixture gives an 800x600 display, a text bank with the credits text and the level names, the
// front-end backgrounds and scripts, and a plain root interface as the current one.
class MenuPagesTest : public uitest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    MakeFonts();
    // Only the screen size is changed on a copy of the core's facts; the credits' 600-pixel height
    // and the click test's 800x600 scaling rest on it.
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = 800;
    facts.m_ScreenHeight = 600;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    ResetInputState();
    CTextBankWriter bank;
    bank.Add(CPuzzleCredits::kCreditsText, "The team\nThe players");
    // Ids 425 to 453 inclusive, 29 texts, each "Level <id>"; the debug page's LevelPod uses 453.
    for (std::uint32_t id = 425; id <= 453; ++id) bank.Add(id, "Level " + std::to_string(id));
    WriteData("Txt\\qzr_new.bin", bank.Build());
    ASSERT_TRUE(m_Core->Texts().Load("Txt\\qzr_new.bin"));
    WriteData("Jpg\\I_credits_bg.jpg", Jpeg(40));
    WriteData("Jpg\\I_sunnyevany_bg.jpg", Jpeg(120));
    WriteData("Jpg\\I_Fond_Credits.jpg", Jpeg(200));
    WriteData("Jpg\\I_debug_bg.jpg", Jpeg(60));
    WriteData("scp\\credits.scp", "CREDITS = {}\nfunction CREDITS.UnInitialize() end\n");
    WriteData("scp\\DebugMenu.scp", "DEBUGMENU = {}\nfunction DEBUGMENU.UnInitialize() end\n");
    // Each 'Clic' is appended to the global seen twice over: once through WidgetNotify with the
    // widget's name, once through ActionNotify with the item's name.
    WriteData("scp\\DebugMenuInterface.scp",
              "DEBUGMENUINTERFACE = {}\n"
              "function DEBUGMENUINTERFACE.Initialize() end\n"
              "function DEBUGMENUINTERFACE.UnInitialize() end\n"
              "function DEBUGMENUINTERFACE.WidgetNotify(w, e, item, arg)\n"
              "  if e == 'Clic' then seen = seen .. 'widget ' .. w .. ';' end\n"
              "end\n"
              "function DEBUGMENUINTERFACE.ActionNotify(name, event, v, n)\n"
              "  if event == 'Clic' then seen = seen .. 'button ' .. name .. ';' end\n"
              "  return 1\n"
              "end\n");
    // seen must already be a string before any script appends to it with the .. operator.
    SetScriptGlobalString("seen", "");
    // The root interface lies under every page; TearDown takes these steps back in reverse order.
    m_Root.Create(nullptr);
    CCoreTestPeer::SetRootInterface(*m_Core, &m_Root);
    m_Core->SetCurInterface(&m_Root);
  }
  void TearDown() override {
    while (CCoreTestPeer::CurPage(*m_Core) != nullptr) m_Core->StopPuzzleIm();
    m_Core->SetCurInterface(nullptr);
    CCoreTestPeer::SetRootInterface(*m_Core, nullptr);
    m_Root.Destroy();
    ResetInputState();
    ScreenTest::TearDown();
  }
  // The fixture builds its core here, so the core under test is a SpyCore; m_Spy keeps that type
  // so tests can read its recorded movies and set its answer.
  CCore* MakeCore(const std::filesystem::path& config) override {
    m_Spy = new SpyCore(config);
    return m_Spy;
  }
  // The queued commands' types in queue order, so a test compares whole sequences such as close
  // then open.
  std::vector<std::int32_t> CommandTypes() const {
    std::vector<std::int32_t> types;
    for (const CoreCommand& command : CCoreTestPeer::Commands(*m_Core))
      types.push_back(command.m_Type);
    return types;
  }
  // -99 stays if the global can't be read, so a missing global matches none of the expected
  // values.
  float Global(const char* name) {
    float value = -99.0f;
    GetScriptGlobalNumber(name, value);
    return value;
  }
  // The script-side record of handlers that ran, such as "widget DesertHouseLevel;button
  // LevelPod;".
  std::string Seen() {
    std::string text;
    GetScriptGlobalString("seen", text);
    return text;
  }

  SpyCore* m_Spy = nullptr;
  CInterface m_Root;
};

// ---------------------------------------------------------------------------------------------
// Intro

TEST_F(MenuPagesTest, TheIntroPlaysItsThreeMoviesAndTellsTheScriptsHowFarItGot) {
  m_Spy->m_Answer = false;  // a movie that fails does not hold the sequence up
  auto page = std::make_unique<GameStart>();
  EXPECT_EQ(page->GetName(), "GameStart");
  // The cursor is already hidden before Init, as soon as the page exists.
  EXPECT_FALSE(m_Core->Input().CursorVisibility().m_Shown);
  EXPECT_TRUE(page->Init());
  std::vector<float> told;
  // Updates at 0, 1000, 2000 and 3000 ms; the global then reads 2, 1, 0 and -1, one movie asked
  // for per update and -1 once all three have been.
  for (int i = 0; i < 4; ++i) {
    m_Core->ShowCursor(true);  // whatever showed it, the next update hides it again
    page->Update(1000 * i);
    EXPECT_FALSE(m_Core->Input().CursorVisibility().m_Shown) << i;
    told.push_back(Global("bIntroVideosPlayed"));
  }
  EXPECT_EQ(told, (std::vector<float>{2.0f, 1.0f, 0.0f, -1.0f}));
  // The first two movies take the full screen at -1 by -1; the third is 640x480 centred on
  // 800x600: (800-640)/2 = 80 and (600-480)/2 = 60.
  EXPECT_EQ(m_Spy->m_Movies, (std::vector<Movie>{{"vid\\ovr.hnm", 0, 0, -1, -1},
                                                 {"vid\\dunmore.hnm", 0, 0, -1, -1},
                                                 {"vid\\tarvel.hnm", 80, 60, 640, 480}}));
  // No command is queued through the fourth update, although every movie failed.
  EXPECT_TRUE(CCoreTestPeer::Commands(*m_Core).empty());
  // The fifth update closes the page and opens the main menu.
  page->Update(5000);
  EXPECT_EQ(CommandTypes(),
            (std::vector<std::int32_t>{CoreCommand::kClosePage, CoreCommand::kOpenPage}));
  // The global stays at -1 once the page has ended.
  EXPECT_EQ(Global("bIntroVideosPlayed"), -1.0f);
  // Destroying the page shows the cursor again.
  page.reset();
  EXPECT_TRUE(m_Core->Input().CursorVisibility().m_Shown);
}

// ---------------------------------------------------------------------------------------------
// Credits

TEST_F(MenuPagesTest, TheCreditsScrollFromBelowTheScreenAtAConstantSpeed) {
  CPuzzleCredits page(0);
  ASSERT_TRUE(page.Init()) << Log();
  EXPECT_FALSE(m_Core->Input().CursorVisibility().m_Shown);
  EXPECT_GT(page.Scroll().GetTextHeight(), 0);
  EXPECT_EQ(page.Scroll().GetType(), kItemTxt);
  page.Update(5000);
  // At the first update the text top reads 1200; from the next it is 600 minus 0.025 pixels per ms
  // since the first, e.g. 4000 ms gives 600 - 100 = 500 and 10000 ms gives 350.
  EXPECT_FLOAT_EQ(page.Scroll().TextTop(), 1200.0f);
  for (std::int32_t elapsed : {16, 1000, 4000, 10000}) {
    page.Update(5000 + elapsed);
    EXPECT_FLOAT_EQ(page.Scroll().TextTop(), 600.0f - 0.025f * float(elapsed)) << elapsed;
  }
  // Ten seconds of scroll queue no command.
  EXPECT_TRUE(CCoreTestPeer::Commands(*m_Core).empty());
  page.Draw();
  const std::vector<std::string> drawn = DrawnTexts();
  // rfind with position 0 tests that a drawn text begins with "The team", whatever follows it in
  // the same string.
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const std::string& text) {
    return text.rfind("The team", 0) == 0;
  })) << ::testing::PrintToString(drawn);
}

// The credits' script acts as its file loads, at every opening; the page calls none of its
// handlers as it opens, so a script without "Initialize" opens without a word in the log, and
// one with it is not heard there.
TEST_F(MenuPagesTest, TheCreditsOpenWithoutCallingTheirScriptsInitialize) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"without Initialize",
       "CREDITS = {}\nseen = seen .. 'load;'\n"
       "function CREDITS.UnInitialize() end\n"},
      {"with Initialize",
       "CREDITS = {}\nseen = seen .. 'load;'\n"
       "function CREDITS.Initialize() seen = seen .. 'init;' end\n"
       "function CREDITS.UnInitialize() end\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteData("scp\\credits.scp", c.script);
    // Only log text written after this point is checked, so earlier cases' output doesn't count.
    const std::size_t logged = Log().size();
    {
      CPuzzleCredits page(0);
      ASSERT_TRUE(page.Init()) << Log();
      // Only the file's top-level line ran; the 'init;' of Initialize never appears.
      EXPECT_EQ(Seen(), "load;");
    }
    EXPECT_EQ(Log().substr(logged), "");
    // seen is emptied so the next case starts from nothing.
    SetScriptGlobalString("seen", "");
  }
}

// The engine's 32-bit millisecond clock wraps after 24.8 days; the scroll goes on across it.
TEST_F(MenuPagesTest, TheCreditsScrollOnAcrossTheClocksWrap) {
  CPuzzleCredits page(0);
  ASSERT_TRUE(page.Init()) << Log();
  // 2147483000 is 647 ms short of the largest 32-bit value, 2147483647.
  page.Update(2147483000);   // 647 ms before the wrap
  // 2147483000 + 1000 = 2147484000 wraps, less 2^32, to -2147483296.
  page.Update(-2147483296);  // 1000 ms later
  // The elapsed time comes out as 1000 across the wrap, so the top is 600 - 25 = 575.
  EXPECT_EQ(page.Scroll().GetElapsed(), 1000);
  EXPECT_FLOAT_EQ(page.Scroll().TextTop(), 600.0f - 0.025f * 1000.0f);
}

// A button ends the credits at their first update. Escape is the game's menu key, whose input
// step closes the page and opens the main menu: the page itself leaves it alone, or one press
// would open the main menu twice.
TEST_F(MenuPagesTest, AButtonEndsTheCreditsAtTheFirstUpdateAndEscapeIsLeftToTheMenuKey) {
  struct Case {
    const char* name;
    bool left, right, escape;
    std::vector<std::int32_t> commands;
  };
  const std::vector<std::int32_t> ends = {CoreCommand::kClosePage, CoreCommand::kOpenPage};
  const Case cases[] = {{"left", true, false, false, ends},
                        {"right", false, true, false, ends},
                        {"escape", false, false, true, {}}};
  for (const Case& c : cases) {
    // The queue is emptied per case, so each case's commands are its own.
    CCoreTestPeer::EmptyCommandQueue(*m_Core);
    // Sets the current button state and passes the previous state back as the core already holds
    // it.
    CCoreTestPeer::SetLeftButtonStates(*m_Core, c.left, m_Core->Input().PreviousLeftButton());
    CCoreTestPeer::SetRightButtonStates(*m_Core, c.right, m_Core->Input().PreviousRightButton());
    // KeyState is a global array reached through KeyIndexTable; the escape key is held only in its
    // case.
    KeyState[KeyIndexTable[kKeyEscape]] = c.escape ? 1 : 0;
    CPuzzleCredits page(1);
    ASSERT_TRUE(page.Init()) << c.name;
    // One update is enough for a button to end the page; escape queues nothing.
    page.Update(100);
    EXPECT_EQ(CommandTypes(), c.commands) << c.name;
  }
  // The globals are cleared so later tests start with no key or button held.
  KeyState[KeyIndexTable[kKeyEscape]] = 0;
  CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
  CCoreTestPeer::SetRightButtonStates(*m_Core, false, m_Core->Input().PreviousRightButton());
}

TEST_F(MenuPagesTest, AnEmptyTextEndsTheCreditsAfterTwentyFourSeconds) {
  CTextBankWriter bank;
  bank.Add(CPuzzleCredits::kCreditsText, "");
  WriteData("Txt\\empty.bin", bank.Build());
  // The bank is cleared first, so the empty text is the only credits text loaded.
  m_Core->Texts().Clear();
  ASSERT_TRUE(m_Core->Texts().Load("Txt\\empty.bin"));
  CPuzzleCredits page(0);
  ASSERT_TRUE(page.Init());
  // With no text there is no height, so the end comes from time alone.
  EXPECT_EQ(page.Scroll().GetTextHeight(), 0);
  page.Update(0);
  // At 23999 ms after the first update nothing is queued; at 24000 the page ends.
  page.Update(23999);
  EXPECT_TRUE(CCoreTestPeer::Commands(*m_Core).empty());
  page.Update(24000);
  EXPECT_EQ(CommandTypes(),
            (std::vector<std::int32_t>{CoreCommand::kClosePage, CoreCommand::kOpenPage}));
}

TEST_F(MenuPagesTest, EachVariantShowsItsPictureAndBothComeBackAsTheRestorePicture) {
  const std::pair<std::int32_t, const char*> variants[] = {{0, "Jpg\\I_credits_bg.jpg"},
                                                           {1, "Jpg\\I_sunnyevany_bg.jpg"}};
  // Each variant's own picture is loaded by Init under the one name FondCredits; after release and
  // restore both show I_Fond_Credits.
  for (const auto& [variant, file] : variants) {
    CPuzzleCredits page(variant);
    ASSERT_TRUE(page.Init());
    EXPECT_EQ(page.Background().GetFileName(), file);
    EXPECT_EQ(page.Background().GetName(), "FondCredits");
    page.ReleaseDisplay();
    page.RestoreDisplay();
    EXPECT_EQ(page.Background().GetFileName(), "Jpg\\I_Fond_Credits.jpg") << variant;
    page.SFLB_CreditsInit();  // nothing to see
  }
}

TEST_F(MenuPagesTest, DestroyGivesTheCursorBackAndLetsGoOfTheSoundManager) {
  // The core's count of sound managers before the page, to check it returns to that after.
  const std::size_t managers = CCoreTestPeer::SoundManagers(*m_Core).size();
  {
    CPuzzleCredits page(0);
    ASSERT_TRUE(page.Init());
    ASSERT_NE(page.GetSoundManager(), nullptr);
    // While the page lives its sound manager is registered with the core once.
    EXPECT_EQ(CCoreTestPeer::SoundManagers(*m_Core).count(page.GetSoundManager()), 1u);
    EXPECT_FALSE(m_Core->Input().CursorVisibility().m_Shown);
  }
  // Destroying the page removes its manager and shows the cursor again.
  EXPECT_EQ(CCoreTestPeer::SoundManagers(*m_Core).size(), managers);
  EXPECT_TRUE(m_Core->Input().CursorVisibility().m_Shown);
}

// The interface under the credits (the game's, with its inventory bar) is drawn after the page,
// as under every page; while the credits show its widget tree draws nothing, under another page
// it does, and its widgets stay as their owner left them, so a box hidden before (an ended
// subtitle) stays hidden after them.
class DrawCountingInterface : public CInterface {
 public:
  // Counts every Draw of the interface, whether or not its widgets draw.
  void Draw() override {
    ++m_Draws;
    CInterface::Draw();
  }
  int m_Draws = 0;
};

class DrawCountingWidget : public CWidget {
 public:
  using CWidget::CWidget;
  // Counts only draws while visible, so the count says whether this widget would paint.
  void Draw() override {
    if (m_Visible) ++m_Draws;
    CWidget::Draw();
  }
  int m_Draws = 0;
};

// A page that does nothing, the case under which the interface's widgets draw.
class PlainPage : public CModule {
 public:
  bool Init() override { return true; }
  void Update(std::int32_t) override {}
  void Draw() override {}
  void RestoreDisplay() override {}
};

TEST_F(MenuPagesTest, TheInterfaceUnderTheCreditsDrawsNoWidgetWhileTheyShowAndKeepsItsWidgets) {
  DrawCountingInterface under;
  ASSERT_TRUE(under.Create(nullptr));
  CContainerWidget* root = under.GetRoot();
  // A widget hidden before any page opens, to show that closing a page does not make it visible.
  auto* ended = new CWidget("DialogA", 0.2f, 0.8f, 0.5f, 0.1f, 0, -1, true, false);
  auto* shown = new DrawCountingWidget("Jetpack", 0.9f, 0.1f, 0.05f, 0.05f, 0, -1, true, false);
  ended->SetVisible(false);
  root->AddWidget(ended, false);
  root->AddWidget(shown, false);
  // The counting interface is made current so the core draws it after each page.
  m_Core->SetCurInterface(&under);
  const struct {
    const char* what;
    CModule* page;
    int widgetDraws;
  } cases[] = {{"the credits", new CPuzzleCredits(0), 0}, {"another page", new PlainPage(), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    under.m_Draws = 0;
    shown->m_Draws = 0;
    m_Core->QueuePuzzle(c.page);
    // Running the queue opens the page before the step, as the assert checks.
    m_Core->RunCommandQueue();
    ASSERT_EQ(CCoreTestPeer::CurPage(*m_Core), c.page);
    // One step draws the interface once in both cases; only the widget count differs.
    m_Core->PageStep();
    EXPECT_EQ(under.m_Draws, 1);
    EXPECT_EQ(shown->m_Draws, c.widgetDraws);
    m_Core->StopPuzzleIm();
    // After closing, the root shows again, the hidden widget stays hidden and the shown one still
    // shows.
    EXPECT_TRUE(root->m_Visible);
    EXPECT_FALSE(ended->m_Visible);
    EXPECT_TRUE(root->Shows(shown));
  }
  // The root interface is made current again before the counting one is destroyed, so the core
  // holds no pointer to it.
  m_Core->SetCurInterface(&m_Root);
  under.Destroy();
}

TEST_F(MenuPagesTest, CreditsWithoutTheirScriptOrPictureDoNotOpen) {
  {
    CPuzzleCredits page(0);
    // The picture is spoiled after construction and before Init, so Init fails on it.
    WriteData("Jpg\\I_credits_bg.jpg", "not a picture");
    EXPECT_FALSE(page.Init());
  }
  // Even after a failed Init the cursor shows again once the page is gone.
  EXPECT_TRUE(m_Core->Input().CursorVisibility().m_Shown);
  // The tree they kept from drawing draws again.
  ASSERT_EQ(m_Core->GetCurInterface(), &m_Root);
  EXPECT_TRUE(m_Root.GetRoot()->m_Visible);
}

// ---------------------------------------------------------------------------------------------
// Debug menu

TEST_F(MenuPagesTest, TheDebugPageListsTheLevelsOnePerButton) {
  m_Core->QueuePuzzle(MakeMenuPage("DebugMenu"));
  m_Core->RunCommandQueue();
  auto* face = dynamic_cast<DebugMenuInterface*>(m_Core->GetCurInterface());
  ASSERT_NE(face, nullptr) << Log();
  // The cursor override is off until the interface's first update turns it on with slot 14; after
  // closing it is off again with slot 8.
  EXPECT_TRUE(m_Core->Input().CursorOverride() == false);
  face->Update(16);
  EXPECT_TRUE(m_Core->Input().CursorOverride());
  EXPECT_EQ(m_Core->Input().CursorOverrideSlot(), 14);

  const auto& levels = face->Levels();
  // 23 levels; index 17 is LevelPod with text id 453.
  ASSERT_EQ(levels.size(), 23u);
  EXPECT_EQ(levels.front().m_Name, "LevelBar");
  EXPECT_EQ(levels[17].m_Name, "LevelPod");
  EXPECT_EQ(levels[17].m_TextId, 453);
  EXPECT_EQ(levels.back().m_Name, "LevelSubwayCliff");

  const auto& children = face->GetRoot()->Children();
  // 24 children: BackGem first, then one button per level, so child i holds level i - 1.
  ASSERT_EQ(children.size(), 24u);
  EXPECT_EQ(children.front()->GetName(), "BackGem");
  EXPECT_EQ(face->GetRoot()->m_Item->GetName(), "MainMenuBG");
  for (std::size_t i = 1; i < children.size(); ++i) {
    const CWidget& widget = *children[i];
    EXPECT_EQ(widget.GetName(), DebugMenuInterface::kLevelWidget);
    ASSERT_NE(widget.m_Item, nullptr);
    EXPECT_EQ(widget.m_Item->GetName(), levels[i - 1].m_Name);
    const auto* button = dynamic_cast<const CButtonItem*>(widget.m_Item.Get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->m_NormalColour, 0xFFF8F094u);
    EXPECT_EQ(button->m_HoverColour, 0xFFF5F8D6u);
    EXPECT_EQ(button->m_DisabledColour, 0xFF8D8F7Bu);
  }
  // Y is a fraction of the 600-pixel height: the first level button sits at 10 pixels, the last at
  // 560.
  EXPECT_NEAR(children.back()->m_Y * 600.0f, 560.0f, 0.001f);
  EXPECT_NEAR(children[1]->m_Y * 600.0f, 10.0f, 0.001f);

  // The close goes through the command queue; once it runs, the root interface is current again.
  m_Core->StopPuzzle();
  m_Core->RunCommandQueue();
  EXPECT_EQ(m_Core->GetCurInterface(), &m_Root);
  EXPECT_FALSE(m_Core->Input().CursorOverride());
  EXPECT_EQ(m_Core->Input().CursorOverrideSlot(), 8);
}

TEST_F(MenuPagesTest, AClickOnALevelButtonReachesTheScriptTwice) {
  m_Core->QueuePuzzle(MakeMenuPage("DebugMenu"));
  m_Core->RunCommandQueue();
  auto* face = dynamic_cast<DebugMenuInterface*>(m_Core->GetCurInterface());
  ASSERT_NE(face, nullptr);
  face->Update(16);  // places the buttons
  CItem* pod = nullptr;
  // Finds the button item named LevelPod among the root's children.
  for (CWidget* widget : face->GetRoot()->Children()) {
    if (widget->m_Item != nullptr && widget->m_Item->GetName() == "LevelPod") pod = widget->m_Item;
  }
  ASSERT_NE(pod, nullptr);
  // The item's centre in pixels, its fractions scaled by 800x600.
  MousePosition.x = static_cast<std::int32_t>((pod->GetX() + pod->GetWidth() * 0.5f) * 800.0f);
  MousePosition.y = static_cast<std::int32_t>((pod->GetY() + pod->GetHeight() * 0.5f) * 600.0f);
  face->Update(32);  // the hover
  // Left button down now and up before: a fresh press, seen at the next update.
  CCoreTestPeer::SetLeftButtonStates(*m_Core, true, false);
  face->Update(48);
  // The action notification reaches the script only when dispatched here.
  m_Core->Scripts().DispatchActionNotify();
  // One click gives two records: the widget handler hears DesertHouseLevel, the action handler
  // hears the item name LevelPod.
  EXPECT_EQ(Seen(), "widget DesertHouseLevel;button LevelPod;") << Log();
  // Releases the button for later tests.
  CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
}

// ---------------------------------------------------------------------------------------------
// Factory

TEST_F(MenuPagesTest, TheFactoryMakesTheFourFrontEndPages) {
  for (const char* key : {"gamestart", "creditsmenu", "debugmenu", "finale_credits"}) {
    std::unique_ptr<CModule> page(MakePage(key));
    EXPECT_NE(page, nullptr) << key;
  }
  // An upper-case key makes a GameStart too.
  std::unique_ptr<CModule> start(MakePage("GAMESTART"));
  EXPECT_NE(dynamic_cast<GameStart*>(start.get()), nullptr);
  // The debug page and the four other menu keys all make CMenuPage pages.
  std::unique_ptr<CModule> debug(MakePage("debugmenu"));
  EXPECT_NE(dynamic_cast<CMenuPage*>(debug.get()), nullptr);
  for (const char* key : {"mainmenu", "loadmenu", "savemenu", "optionsmenu"}) {
    std::unique_ptr<CModule> menu(MakePage(key));
    EXPECT_NE(dynamic_cast<CMenuPage*>(menu.get()), nullptr) << key;
  }
}

TEST_F(MenuPagesTest, TwoRequestsInOneFrameQueueTwoPages) {
  // Each request returns its page at once and queues an open; two in one frame give two distinct
  // pages.
  CModule* first = m_Spy->StartPuzzle("creditsmenu");
  CModule* second = m_Spy->StartPuzzle("finale_credits");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(CommandTypes(),
            (std::vector<std::int32_t>{CoreCommand::kOpenPage, CoreCommand::kOpenPage}));
  // Running the queue opens both in order: the second becomes current and the first is the single
  // page kept beneath it.
  m_Core->RunCommandQueue();
  // The second opened over the first.
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), second);
  ASSERT_EQ(CCoreTestPeer::PageStack(*m_Core).size(), 1u);
  EXPECT_EQ(CCoreTestPeer::PageStack(*m_Core).front().m_Page, first);
}

}  // namespace
