// Every page of the factory opened, driven for a frame and closed while the scripts' accesses run
// tag methods that, at every k-th access, act on what the engine is making at that moment: they
// close the page once or twice, stop it, start a new game (which remakes the root interface),
// queue another page, and give the menu screen's page another script, none, or its own again, or
// refresh it. The menu screen's page is swept the same way as it takes a new script, reloads and
// opens, and so is the root interface as a new game remakes it and as a new one is made. The
// sanitizer tree sees any touch of what an action ended, LeakSanitizer anything left to no one,
// and after each run every script still filed is one that a page or an interface holds, or one
// the menu page let go of, which stays filed without its owner.
#include <gtest/gtest.h>

#include <cctype>
#include <lua.hpp>
#include <string>
#include <vector>

#include "framework/retire.h"
#include "game/menus/menu_page.h"
#include "game/page_factory.h"
#include "game/puzzles/puzzle_classes.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "support/core_test_peer.h"
#include "tests/game/panel_fixture.h"
#include "ui/menu.h"

namespace {

constexpr char kMenuPage[] = "p0";
constexpr char kMenuScript[] = "scp\\SweepMenuPage.scp";
// Longer than a string keeps in place: a change of the name frees the old one's memory.
constexpr char kOtherMenuScript[] = "scp\\SweepMenuPageUnderALongerName.scp";
constexpr char kRootScript[] = "scp\\SweepRoot.scp";
constexpr char kCreditsScript[] = "scp\\credits.scp";

struct Action {
  const char* name;
  const char* chunk;
};
constexpr Action kActions[] = {
    {"close", "StopPuzzleIm()"},
    {"close twice", "StopPuzzleIm() StopPuzzleIm()"},
    {"stop", "StopPuzzle()"},
    {"new game", "ReInitGame()"},
    {"queue a page", "StartPuzzle('p_dh_crank')"},
    {"another script on the menu page",
     "ChangeScriptPage(GetMenuPtr(), 'p0', 'scp\\\\SweepMenuPageUnderALongerName.scp')"},
    {"another script, then an error",
     "ChangeScriptPage(GetMenuPtr(), 'p0', 'scp\\\\SweepMenuPage.scp') error('sweep')"},
    {"no script on the menu page", "ChangeScriptPage(GetMenuPtr(), 'p0', '')"},
    {"the menu page refreshed", "RefreshPage(GetMenuPtr(), 'p0')"},
};
constexpr int kEvery[] = {1, 2, 3, 5, 8};

// The tag methods' call: counts the access and, at every k-th one, runs the action. An error of
// the action is the access's own.
int g_Every = 0;
int g_Count = 0;
int g_Depth = 0;
const char* g_Chunk = nullptr;

int SweepAccess(lua_State* L) {
  ++g_Count;
  if (g_Every == 0 || g_Depth > 0 || g_Count % g_Every != 0) return 0;
  ++g_Depth;
  const int status = luaL_loadstring(L, g_Chunk) || lua_pcall(L, 0, 0, 0);
  --g_Depth;
  if (status != 0) return lua_error(L);
  return 0;
}

// The table a script file defines, as the host names it.
std::string TableOf(const std::string& file) {
  std::string path = file;
  for (char& c : path) c = char(std::toupper(static_cast<unsigned char>(c)));
  return CScript::TableName(path);
}

// A script whose file and handlers read and write unset globals and read an absent field.
std::string SweepScript(const std::string& file) {
  const std::string table = TableOf(file);
  const std::string touch =
      " local a = SweepUnset SweepUnset = nil local b = " + table + ".Missing ";
  std::string text = table + " = nil\n" + table + " = {}\nlocal c = SweepUnset\n";
  for (const char* handler :
       {"Initialize()", "UnInitialize()", "Update(ms)", "WidgetNotify(w, e, i, t)",
        "SpriteNotify(n, a, b)", "SoundNotify(n, a, b, v)"}) {
    text += "function " + table + "." + handler + touch + "end\n";
  }
  return text;
}

class PageSweepTest : public paneltest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    lua_register(State(), "SweepAccess", SweepAccess);
    for (const PuzzleClass& row : PuzzleClasses()) {
      for (const char* file : {row.m_PageScript, row.m_InterfaceScript}) {
        if (file != nullptr) WriteSprite(file, SweepScript(file));
      }
    }
    for (const MenuPageRow& row : MenuPages()) {
      for (const char* file : {row.m_PageScript, row.m_InterfaceScript}) {
        if (file != nullptr) WriteSprite(file, SweepScript(file));
      }
    }
    for (const char* file : {kMenuScript, kOtherMenuScript, kRootScript}) {
      WriteSprite(file, SweepScript(file));
    }
    WriteSprite("scp\\SweepMenuInit.scp", SweepScript("scp\\SweepMenuInit.scp"));
    // The credits load a script of their own and open over one of two pictures.
    WriteSprite(kCreditsScript, SweepScript(kCreditsScript));
    for (const char* picture :
         {"Jpg\\Sweep.jpg", "Jpg\\I_credits_bg.jpg", "Jpg\\I_sunnyevany_bg.jpg"}) {
      WritePicture(picture);
    }
    m_Below.Destroy();
    ASSERT_TRUE(m_Below.Create(kRootScript)) << Log();
    CCoreTestPeer::SetMenu(*m_Core, RetiredPtr<CMenu>(new CMenu()));
    ASSERT_TRUE(m_Core->GetMenu()->Create("Menu", nullptr, "", 100.0f));
    auto* page = new CPage();
    ASSERT_TRUE(page->Create(kMenuPage, "Jpg\\Sweep.jpg", &m_Core->Window(),
                             "scp\\SweepMenuInit.scp", kMenuScript, m_Core->GetMenu()));
    ASSERT_TRUE(m_Core->GetMenu()->AddPage(kMenuPage, page));
    m_FirstHandle = CScriptManager::NewHandle();
  }
  void TearDown() override {
    Methods(false);
    g_Every = 0;
    CCoreTestPeer::SetMenu(*m_Core, nullptr);
    PanelTest::TearDown();
  }

  lua_State* State() { return m_Core->Scripts().GetState(); }
  void Methods(bool on) {
    const char* chunk =
        on ? "settagmethod(tag(nil), 'getglobal', function(n, v) SweepAccess() "
             "return rawget(globals(), n) end) "
             "settagmethod(tag(nil), 'setglobal', function(n, o, v) rawset(globals(), n, v) "
             "SweepAccess() end) "
             "settagmethod(tag({}), 'index', function(t, k) SweepAccess() return nil end)"
           : "settagmethod(tag(nil), 'getglobal', nil) settagmethod(tag(nil), 'setglobal', nil) "
             "settagmethod(tag({}), 'index', nil)";
    ASSERT_EQ(luaL_dostring(State(), chunk), 0);
  }
  // Runs `step` with the methods on, acting at every `every`-th access, then ends every page.
  template <class Step>
  void Sweep(int every, const Action& action, Step step) {
    Methods(true);
    g_Every = every;
    g_Count = 0;
    g_Chunk = action.chunk;
    step();
    m_Core->RunCommandQueue();
    while (CCoreTestPeer::CurPage(*m_Core) != nullptr) m_Core->StopPuzzleIm();
    m_Core->RunCommandQueue();
    g_Every = 0;
    Methods(false);
    lua_settop(State(), 0);
    FreeRetired();
    ExpectEveryScriptHeld();
  }
  // Every script filed since the set-up is the root interface's or the menu page's, or one that
  // the menu page let go of when given no script: filed until the host closes, with the menu as
  // its owner while that lives.
  void ExpectEveryScriptHeld() {
    CPage* page = m_Core->GetMenu()->FindPagePtr(kMenuPage);
    for (std::int32_t handle = m_FirstHandle, end = CScriptManager::NewHandle(); handle < end;
         ++handle) {
      const CScript* script = m_Core->Scripts().FindScript(handle);
      if (script == nullptr) continue;
      const CRetirable* owner = script->GetOwner();
      const bool letGo = (owner == nullptr || owner == m_Core->GetMenu()) &&
                         (script->GetName() == TableOf(kMenuScript) ||
                          script->GetName() == TableOf(kOtherMenuScript));
      EXPECT_TRUE(handle == m_Below.GetScriptId() ||
                  (page != nullptr && handle == page->GetScriptId()) || letGo)
          << script->GetName() << " held by no one";
    }
  }
  // The page under the name opened, its interface and itself updated once.
  void OpenAndRun(const char* key) {
    CModule* page = MakePage(key);
    if (page == nullptr) return;
    Open(page);
    if (CInterface* face = m_Core->GetCurInterface()) face->Update(16);
    if (CModule* current = CCoreTestPeer::CurPage(*m_Core)) current->Update(16);
  }

  std::int32_t m_FirstHandle = 0;
};

// One page a case, so that the program's shards share the pages.
class EveryPageSweepTest : public PageSweepTest,
                           public testing::WithParamInterface<const PageRow*> {};

TEST_P(EveryPageSweepTest, OpensAndClosesWhileItsScriptsActOnWhatIsBeingMade) {
  const PageRow& row = *GetParam();
  for (const int every : kEvery) {
    for (const Action& action : kActions) {
      SCOPED_TRACE(std::string(row.m_Key) + ", every " + std::to_string(every) + ": " +
                   action.name);
      Sweep(every, action, [&] { OpenAndRun(row.m_Key); });
    }
  }
}

std::vector<const PageRow*> EveryPage() {
  std::vector<const PageRow*> rows;
  for (const PageRow& row : PageTable()) rows.push_back(&row);
  return rows;
}

// The page's key, its other characters as underscores.
std::string PageName(const testing::TestParamInfo<const PageRow*>& info) {
  std::string name = info.param->m_Key;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Pages, EveryPageSweepTest, testing::ValuesIn(EveryPage()), PageName);

TEST_F(PageSweepTest, TheMenuPageTakesScriptsReloadsAndOpensWhileItsScriptsActOnIt) {
  for (const int every : kEvery) {
    for (const Action& action : kActions) {
      SCOPED_TRACE(std::string("every ") + std::to_string(every) + ": " + action.name);
      Sweep(every, action, [&] {
        m_Core->GetMenu()->ChangeScriptPage(kMenuPage, kOtherMenuScript);
        m_Core->GetMenu()->ChangeScriptPage(kMenuPage, kMenuScript);
        if (CPage* page = m_Core->GetMenu()->FindPagePtr(kMenuPage)) page->Reload();
        m_Core->GetMenu()->ActivePage(kMenuPage);
        m_Core->GetMenu()->Update(16);
        m_Core->GetMenu()->ChangeScriptPage(kMenuPage, "");
        m_Core->GetMenu()->ChangeScriptPage(kMenuPage, kMenuScript);
      });
    }
  }
}

TEST_F(PageSweepTest, TheRootInterfaceIsMadeAndRemadeWhileItsScriptsActOnIt) {
  for (const int every : kEvery) {
    for (const Action& action : kActions) {
      SCOPED_TRACE(std::string("every ") + std::to_string(every) + ": " + action.name);
      Sweep(every, action, [&] {
        EXPECT_EQ(luaL_dostring(State(), "ReInitGame()"), 0);
        auto* made = new CInterface();
        const CWeak<CInterface> live = made;
        made->Create(kRootScript);
        if (live) made->Initialize(kRootScript);
        if (live) {
          for (std::int32_t handle = m_FirstHandle, end = CScriptManager::NewHandle(); handle < end;
               ++handle) {
            const CScript* script = m_Core->Scripts().FindScript(handle);
            if (script != nullptr && script->GetOwner() == made) {
              EXPECT_EQ(handle, made->GetScriptId());
            }
          }
        }
        Retire(made);
      });
    }
  }
}

}  // namespace
