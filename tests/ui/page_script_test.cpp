// Pages and the JPEG item with real scripts: the persistent script's update, the initialisation
// script run at each opening, re-activation, a new script on a page without one, a script a page
// lets go of, a handler that activates another page mid-update, and the JPEG item's "Focus" and
// "Clic".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "framework/input.h"
#include "framework/retire.h"
#include "platform/picture/jpeg.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "support/core_test_peer.h"
#include "tests/ui/sprite_fixture.h"
#include "ui/jpeg_item.h"
#include "ui/menu.h"
#include "ui/transition.h"

namespace {

class SwitchingItem : public CItem {
 public:
  explicit SwitchingItem(std::function<void()> handler) : CItem(kItemTxt), m_Handler(handler) {}
  void Update(std::int32_t) override { m_Handler(); }

 private:
  std::function<void()> m_Handler;
};

// Script functions for the tests: gives the page "Main" of g_ScriptedMenu the named script; counts
// the calls.
CMenu* g_ScriptedMenu = nullptr;
int ChangeMain(lua_State* L) {
  g_ScriptedMenu->ChangeScriptPage("Main", lua_tostring(L, 1));
  return 0;
}
int g_Ended = 0;
int NoteEnded(lua_State*) {
  ++g_Ended;
  return 0;
}
// Ends the menu held here once, as the engine may end it while one of its pages' scripts runs.
CMenu* g_Ending = nullptr;
int EndMenu(lua_State*) {
  Retire(std::exchange(g_Ending, nullptr));
  return 0;
}

class PageScriptTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    const std::string rgb(64u * 48u * 3u, char(90));
    WriteSprite("Pages\\back.jpg",
                platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), 64, 48,
                                       64 * 3, platform::JpegColor::kBgr, 90));
    // Each run of the initialisation script and each update of the persistent one is noted.
    WriteSprite("scp\\PageInit.scp",
                "PAGEINIT = {}\nfunction PAGEINIT.Initialize() seen = seen .. 'init;' end\n"
                "function PAGEINIT.UnInitialize() end\n");
    WriteSprite("scp\\PageMain.scp",
                "PAGEMAIN = {}\nfunction PAGEMAIN.Initialize() seen = seen .. 'main;' end\n"
                "function PAGEMAIN.Update(ms) seen = seen .. 'update ' .. ms .. ';' end\n"
                "function PAGEMAIN.UnInitialize() end\n");
    lua_register(m_Core->Scripts().GetState(), "ChangeMain", ChangeMain);
    g_ScriptedMenu = &m_Menu;
    Seen();
  }
  void TearDown() override {
    m_Menu.Destroy();
    SetMouseButtons(0);
    SpriteTest::TearDown();
  }
  CPage* AddPage(const char* name, const char* script) {
    auto* page = new CPage();
    EXPECT_TRUE(page->Create(name, "Pages\\back.jpg", &m_Core->Window(), "scp\\PageInit.scp",
                             script, &m_Menu));
    EXPECT_TRUE(m_Menu.AddPage(name, page));
    return page;
  }
  CMenu m_Menu;
};

TEST_F(PageScriptTest, ThePersistentScriptIsInitialisedOnceAndUpdatedWithThePage) {
  CPage* page = AddPage("Main", "scp\\PageMain.scp");
  EXPECT_NE(page->GetScriptId(), -1);
  EXPECT_EQ(Seen(), "main;");
  page->Update(16);
  EXPECT_EQ(Seen(), "update 16;");
  CPage* plain = AddPage("Plain", "");
  EXPECT_EQ(plain->GetScriptId(), -1);
  plain->Update(16);
  EXPECT_EQ(Seen(), "");
}

TEST_F(PageScriptTest, OpeningRunsTheInitialisationScriptAndReactivatingRebuilds) {
  CPage* page = AddPage("Main", "");
  m_Core->SetCursorOverrideSlot(3);
  EXPECT_TRUE(m_Menu.ActivePage("Main"));
  EXPECT_TRUE(page->IsOpen());
  EXPECT_EQ(m_Core->Input().CursorOverrideSlot(), 14);
  EXPECT_EQ(Seen(), "init;");
  EXPECT_TRUE(m_Menu.ActivePage("Main"));
  EXPECT_EQ(Seen(), "init;");
  page->Close();
  EXPECT_FALSE(page->IsOpen());
  EXPECT_EQ(page->GetBackground(), nullptr);
  EXPECT_TRUE(page->Open());
  EXPECT_EQ(Seen(), "init;");
}

TEST_F(PageScriptTest, ANewScriptOnAPageWithoutOneGetsAHandleOfItsOwn) {
  CPage* page = AddPage("Main", "");
  m_Menu.ChangeScriptPage("Main", "scp\\PageMain.scp");
  EXPECT_NE(page->GetScriptId(), -1);
  EXPECT_EQ(Seen(), "main;");
  page->Update(5);
  EXPECT_EQ(Seen(), "update 5;");
}

// A page's new script gives the page another script as it loads, and then fails: the page keeps
// the one given last, loaded and initialised, and the failed load is logged under the name it was
// loaded by. The names are longer than a string keeps in place, so that the second takes new
// memory and the first's goes.
TEST_F(PageScriptTest, AScriptThatChangesItsOwnPageAsItLoadsLeavesThePageTheLastOne) {
  WriteSprite("scp\\ChangingItsOwnPage.scp",
              "CHANGINGITSOWNPAGE = {}\nChangeMain('scp\\\\PageMainUnderALongerName.scp')\n"
              "error('stops here')\n");
  WriteSprite("scp\\PageMainUnderALongerName.scp",
              "PAGEMAINUNDERALONGERNAME = {}\n"
              "function PAGEMAINUNDERALONGERNAME.Initialize() seen = seen .. 'longer;' end\n"
              "function PAGEMAINUNDERALONGERNAME.Update(ms) seen = seen .. 'update;' end\n"
              "function PAGEMAINUNDERALONGERNAME.UnInitialize() end\n");
  CPage* page = AddPage("Main", "scp\\PageMain.scp");
  ASSERT_EQ(Seen(), "main;");
  ClearLog();
  m_Menu.ChangeScriptPage("Main", "scp\\ChangingItsOwnPage.scp");
  EXPECT_NE(Log().find("Erreur de chargement du script 'scp\\ChangingItsOwnPage.scp'"),
            std::string::npos)
      << Log();
  EXPECT_EQ(Seen(), "longer;");
  page->Update(5);
  EXPECT_EQ(Seen(), "update;");
}

// A page given no script leaves the one it had filed, under a handle no page holds, until the host
// closes and runs its "UnInitialize". The script keeps its owner, the menu, as long as the menu
// lives, and forgets it when the menu goes first: a later sprite function on the script's "this"
// asks the menu while there is one and finds no owner to ask after.
TEST_F(PageScriptTest, APageGivenNoScriptLeavesTheOneItHadFiledWithItsOwnerWhileThatLives) {
  WriteSprite("scp\\PageLeft.scp",
              "PAGELEFT = {}\nfunction PAGELEFT.Initialize() end\n"
              "function PAGELEFT.UnInitialize() Ended() end\n");
  lua_State* L = m_Core->Scripts().GetState();
  lua_register(L, "Ended", NoteEnded);
  g_Ended = 0;
  auto* menu = new CMenu();
  auto* page = new CPage();
  ASSERT_TRUE(page->Create("Main", "Pages\\back.jpg", &m_Core->Window(), "scp\\PageInit.scp",
                           "scp\\PageLeft.scp", menu));
  ASSERT_TRUE(menu->AddPage("Main", page));
  const std::int32_t handle = page->GetScriptId();
  menu->ChangeScriptPage("Main", "");
  EXPECT_EQ(page->GetScriptId(), -1);
  const CScript* left = m_Core->Scripts().FindScript(handle);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->GetOwner(), menu);
  ASSERT_EQ(luaL_dostring(L, "seen = StopAnimSprite(PAGELEFT.this, 'hero')"), 0) << Log();
  EXPECT_EQ(Seen(), "0");
  page->Update(16);  // nothing updates it
  Retire(menu);
  EXPECT_EQ(left->GetOwner(), nullptr);
  FreeRetired();
  EXPECT_EQ(g_Ended, 0);
  for (const char* call : {"seen = PlayAnimSprite(PAGELEFT.this, 'hero', 'walk', -1)",
                           "seen = StopAnimSprite(PAGELEFT.this, 'hero')"}) {
    ASSERT_EQ(luaL_dostring(L, call), 0) << Log();
    EXPECT_EQ(Seen(), "-1") << call;
  }
  m_Core->Scripts().Destroy();
  EXPECT_EQ(g_Ended, 1);
}

// A step of a page that runs a script (the persistent one's "UnInitialize" as a reload or a new
// creation clears the page, the opening script's file as it loads) may end the menu and the page
// with it: the step stops there. It runs no "Initialize" for the page that went and files no
// script for the menu that went, whose "this" would read the freed menu.
TEST_F(PageScriptTest, AStepWhoseScriptEndsTheMenuStopsThere) {
  WriteSprite("scp\\Keep.scp",
              "KEEP = {}\nfunction KEEP.Initialize() seen = seen .. 'keep;' end\n"
              "function KEEP.UnInitialize() EndMenu() end\n");
  WriteSprite(
      "scp\\OpenEnds.scp",
      "OPENENDS = {}\nEndMenu()\nfunction OPENENDS.Initialize() seen = seen .. 'init;' end\n"
      "function OPENENDS.UnInitialize() end\n");
  lua_State* L = m_Core->Scripts().GetState();
  lua_register(L, "EndMenu", EndMenu);
  const struct {
    const char* step;
    const char* initScript;
    const char* script;
    std::function<void(CPage&, CMenu&)> run;
  } cases[] = {
      {"reload", "scp\\PageInit.scp", "scp\\Keep.scp", [](CPage& page, CMenu&) { page.Reload(); }},
      {"creation over the old one", "scp\\PageInit.scp", "scp\\Keep.scp",
       [this](CPage& page, CMenu& menu) {
         EXPECT_FALSE(page.Create("Main", "Pages\\back.jpg", &m_Core->Window(), "scp\\PageInit.scp",
                                  "scp\\Keep.scp", &menu));
       }},
      {"opening", "scp\\OpenEnds.scp", "", [](CPage& page, CMenu&) { EXPECT_FALSE(page.Open()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    auto* menu = new CMenu();
    auto* page = new CPage();
    ASSERT_TRUE(
        page->Create("Main", "Pages\\back.jpg", &m_Core->Window(), c.initScript, c.script, menu));
    ASSERT_TRUE(menu->AddPage("Main", page));
    Seen();
    g_Ending = menu;
    c.run(*page, *menu);
    EXPECT_EQ(g_Ending, nullptr);
    EXPECT_TRUE(page->IsRetired());
    EXPECT_EQ(Seen(), "");  // no "Initialize" for the page that went
    FreeRetired();
    // The last "this" the script set is the one of the script the page let go.
    ASSERT_NE(luaL_dostring(L, "PlayAnimSprite(KEEP.this, 'hero', 'walk', -1)"), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("the script no longer exists"),
              std::string::npos)
        << lua_tostring(L, -1);
    lua_pop(L, 1);
  }
}

TEST_F(PageScriptTest, AHandlerThatActivatesAnotherPageStopsTheUpdate) {
  CPage* first = AddPage("First", "");
  AddPage("Second", "");
  ASSERT_TRUE(m_Menu.ActivePage("First"));
  int later = 0;
  first->AddItem("switch", new SwitchingItem([this] { m_Menu.ActivePage("Second"); }));
  first->AddItem("later", new SwitchingItem([&later] { ++later; }));
  m_Menu.Update(16);
  EXPECT_EQ(later, 0);
  EXPECT_EQ(m_Menu.GetActivePage(), m_Menu.FindPagePtr("Second"));
  EXPECT_FALSE(first->IsOpen());
}

TEST_F(PageScriptTest, TheJpegItemSaysFocusOnceAndClicWhileTheButtonIsDown) {
  CJpegItem item;
  ASSERT_TRUE(item.Create("Pic", "Pages\\back.jpg", &m_Core->Window(), 0.0f, 0.0f));
  item.SetScriptId(RecordingScript());
  item.SetNotify(true, 7);
  MousePosition = {10, 10};
  item.Update(0);
  item.Update(10);
  m_Core->Scripts().DispatchActionNotify();
  EXPECT_EQ(Seen(), "Pic Focus 1;");
  CCoreTestPeer::SetLeftButtonStates(*m_Core, true, m_Core->Input().PreviousLeftButton());
  item.Update(20);
  item.Update(30);
  m_Core->Scripts().DispatchActionNotify();
  EXPECT_EQ(Seen(), "Pic Clic 0;Pic Clic 0;");
  CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
  MousePosition = {600, 400};
  item.Update(40);
  MousePosition = {10, 10};
  item.Update(50);
  m_Core->Scripts().DispatchActionNotify();
  EXPECT_EQ(Seen(), "");
}

// The JPEG item hears the mouse only with a notify target; with the switch off it spends its one
// "Focus" without a word, so a switch turned on later hears only the clicks.
TEST_F(PageScriptTest, TheJpegItemNeedsATargetAndSpendsItsFocusWithTheSwitchOff) {
  struct Case {
    const char* what;
    bool notify;
    std::uintptr_t target;
    const char* first;  // heard while set so
    const char* after;  // heard once the switch is on with a target
  };
  const Case cases[] = {{"no target", true, 0, "", "Pic Focus 1;Pic Clic 0;"},
                        {"the switch off", false, 7, "", "Pic Clic 0;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CJpegItem item;
    ASSERT_TRUE(item.Create("Pic", "Pages\\back.jpg", &m_Core->Window(), 0.0f, 0.0f));
    item.SetScriptId(RecordingScript());
    item.SetNotify(c.notify, c.target);
    MousePosition = {10, 10};
    item.Update(0);
    m_Core->Scripts().DispatchActionNotify();
    EXPECT_EQ(Seen(), c.first);
    item.SetNotify(true, 7);
    CCoreTestPeer::SetLeftButtonStates(*m_Core, true, m_Core->Input().PreviousLeftButton());
    item.Update(10);
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
    m_Core->Scripts().DispatchActionNotify();
    EXPECT_EQ(Seen(), c.after);
  }
}

TEST_F(PageScriptTest, ActivatingAPageUnderAFadeToBlackShowsTheFadeAndThenThePage) {
  const std::string rgb(640u * 480u * 3u, char(200));
  WriteSprite("Pages\\full.jpg",
              platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), 640, 480,
                                     640 * 3, platform::JpegColor::kBgr, 90));
  auto* page = new CPage();
  ASSERT_TRUE(page->Create("Main", "Pages\\full.jpg", &m_Core->Window(), "", "", &m_Menu));
  ASSERT_TRUE(m_Menu.AddPage("Main", page));

  // What the game's factory answers for the page's transition 30.
  CBlackFadeTransition fade;
  const std::int32_t params[] = {500, -1};
  fade.SetParams(params);
  BackBuffer.Clear(0xFF808080);
  fade.Start();
  m_Menu.ActivePage("Main");
  m_Menu.Draw();
  fade.Update(1000);
  fade.Update(1250);
  EXPECT_FALSE(fade.Draw());
  EXPECT_EQ(Pixel(320, 240) & 0xFF, 0x40u);  // half way from grey to black
  EXPECT_TRUE(WriteBackBufferPng((m_Dir.path() / "fade.png").string()));
  m_Menu.Draw();
  fade.Update(1600);
  EXPECT_TRUE(fade.Draw());
  fade.Finish();
  m_Menu.Draw();
  EXPECT_NEAR(int(Pixel(320, 240) & 0xFF), 200, 3);
  EXPECT_TRUE(WriteBackBufferPng((m_Dir.path() / "page.png").string()));
  EXPECT_GT(std::filesystem::file_size(m_Dir.path() / "page.png"), 0u);
}

}  // namespace
