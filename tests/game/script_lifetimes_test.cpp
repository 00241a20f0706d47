// What a script ends while the game's own code is still at work on it: a page's sprite ended by
// name before the page draws, pages closed by their own scripts from a sprite's event, an update,
// an interface's update and a sound's event. Each case ran into freed memory before; the sanitizer
// tree tells any touch of it, and each case checks what the player sees afterwards.
#include <gtest/gtest.h>

#include <cctype>
#include <lua.hpp>
#include <string>

#include "game/page_factory.h"
#include "game/puzzles/puzzle_classes.h"
#include "game/puzzles/puzzle_frame.h"
#include "media/sound_manager_ex.h"
#include "support/core_test_peer.h"
#include "tests/game/panel_fixture.h"
#include "ui/interface.h"
#include "ui/jpeg_item.h"
#include "ui/module.h"
#include "ui/widget.h"

namespace {

using puzzletest::ColourSprite;

constexpr char kFountain[] = "p_dh_alienfountain";
constexpr char kAthera[] = "p_pr_athera1";
constexpr char kPortal[] = "p_ma_portal";

class ScriptLifetimesTest : public paneltest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    CDisplayFacts facts = m_Core->Display();
    facts.m_InterfaceCamera.m_Clip = CPixelRect(0, 0, kWidth - 1, kHeight - 1);
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    for (const char* name : {"CPuzzleDhAlienFountain", "CPuzzlePrAthera", "CPuzzleMaPortal"}) {
      const PuzzleClass* row = FindPuzzleClass(name);
      ASSERT_NE(row, nullptr);
      WriteScript(row->m_PageScript, puzzletest::kSilent);
      if (row->m_InterfaceScript != nullptr) {
        WriteScript(row->m_InterfaceScript, puzzletest::kSilent);
      }
      for (const PuzzlePicture& picture : row->m_Pictures) {
        if (picture.m_File != nullptr) WritePicture(picture.m_File, 100, 80);
      }
    }
    WriteSprite("vyx\\P_spwspigot.VYX", ColourSprite(0xFF0000, 3, 40, 60));
    for (const char* file :
         {"vyx\\p_pr_Athera1.VYX", "vyx\\p_pr_Athera2b.VYX", "vyx\\p_pr_Athera2a.VYX"}) {
      WriteSprite(file, ColourSprite(0x00FF00, 3, 400, 300));
    }
  }

  // The page's script, or its interface's, with one handler of its own on the silent ones.
  void ScriptOf(const char* className, bool interface, const std::string& handler) {
    const PuzzleClass* row = FindPuzzleClass(className);
    const char* file = interface ? row->m_InterfaceScript : row->m_PageScript;
    std::string table = file;
    table = table.substr(table.find('\\') + 1);
    table = table.substr(0, table.find('.'));
    for (char& c : table) c = char(std::toupper(static_cast<unsigned char>(c)));
    WriteScript(file, puzzletest::kSilent, "function " + table + "." + handler + "\n");
  }
  CModule* OpenPage(const char* key) {
    CModule* page = MakePage(key);
    EXPECT_NE(page, nullptr) << key;
    Open(page);
    return CCoreTestPeer::CurPage(*m_Core);
  }
  // The page closed, and with it what it made; the interface below is current again.
  void ExpectClosed() {
    EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
    EXPECT_FALSE(CCoreTestPeer::PageOpen(*m_Core));
    EXPECT_EQ(m_Core->GetRegisteredItem("VYX_AlienSpigot"), nullptr);
    EXPECT_EQ(m_Core->GetCurInterface(), &m_Below);
  }
  int Run(const std::string& chunk) {
    lua_State* L = m_Core->Scripts().GetState();
    const int status = luaL_dostring(L, chunk.c_str());
    if (status != 0) lua_pop(L, 1);
    return status;
  }
};

TEST_F(ScriptLifetimesTest, ASpriteEndedByNameIsNeitherDrawnNorUpdatedByItsPage) {
  CModule* page = OpenPage(kFountain);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(m_Core->GetRegisteredItem("VYX_AlienSpigot"), nullptr);
  EXPECT_EQ(Run("DestroyItemByName('VYX_AlienSpigot')"), 0);
  EXPECT_EQ(m_Core->GetRegisteredItem("VYX_AlienSpigot"), nullptr);
  BackBuffer.Clear(0xFF000000);
  page->Draw();
  page->Update(100);
  page->ReleaseDisplay();
  page->RestoreDisplay();
  // The page's picture is still drawn; nothing of the sprite's colour is.
  EXPECT_NE(PixelAt(60, 60), 0u);
  EXPECT_NE(PixelAt(5, 5), 0xFF0000u);
  Close();
  EXPECT_EQ(m_Core->GetRegisteredItem("DhRingBG"), nullptr);
}

// The page's script file assigns its table as it loads: the script's setglobal tag method closes
// the page there, before the page built anything. Nothing of the page is made after it went, and
// the interface below keeps what it showed.
TEST_F(ScriptLifetimesTest, APageClosedAsItsScriptLoadsBuildsNothing) {
  ASSERT_NE(m_Below.GetRoot(), nullptr);
  CItem* shown = m_Below.GetRoot()->m_Item.Get();
  ASSERT_EQ(Run("settagmethod(tag(nil), 'setglobal', function(n, o, v) rawset(globals(), n, v) "
                "StopPuzzleIm() end)"),
            0);
  CModule* page = MakePage(kFountain);
  ASSERT_NE(page, nullptr);
  Open(page);
  Run("settagmethod(tag(nil), 'setglobal', nil)");
  ExpectClosed();
  EXPECT_EQ(m_Core->GetRegisteredItem("DhRingBG"), nullptr);
  EXPECT_EQ(m_Below.GetRoot()->m_Item.Get(), shown);
  // Its script went with it: no handler of a page that is gone is left to run.
  EXPECT_EQ(m_Core->Scripts().FindScript(page->GetScriptId()), nullptr);
}

TEST_F(ScriptLifetimesTest, APageScriptClosingItsPageFromASpritesEventStopsThePagesUpdate) {
  ScriptOf("CPuzzleDhAlienFountain", false, "SpriteNotify(n, a, b) StopPuzzleIm() end");
  CModule* page = OpenPage(kFountain);
  ASSERT_NE(page, nullptr);
  MousePosition = {5, 5};  // over the spigot, which tells the page script
  page->Update(100);
  ExpectClosed();
}

TEST_F(ScriptLifetimesTest, APageScriptClosingItsPageFromItsUpdateLeavesNothingToDraw) {
  ScriptOf("CPuzzleDhAlienFountain", false, "Update(ms) StopPuzzleIm() end");
  ASSERT_NE(OpenPage(kFountain), nullptr);
  // No page below: the core's page step has no current page left to draw.
  EXPECT_EQ(m_Core->PageStep(), 0);
  ExpectClosed();
}

TEST_F(ScriptLifetimesTest, AnInterfaceScriptClosingItsPageStopsThePanelsFrame) {
  ScriptOf("CPuzzlePrAthera", true, "Update(ms) StopPuzzleIm() end");
  ASSERT_NE(OpenPage(kAthera), nullptr);
  CInterface* face = m_Core->GetCurInterface();
  ASSERT_NE(face, &m_Below);
  Seen();
  face->Update(100);
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
  EXPECT_EQ(m_Core->GetCurInterface(), &m_Below);
  EXPECT_EQ(m_Core->GetRegisteredItem("VYX_Athera_bed"), nullptr);
  // The panel's update list went no further than the script: nothing below was updated.
  EXPECT_EQ(Seen(), "");
}

TEST_F(ScriptLifetimesTest, ASoundEventThatClosesThePageEndsTheManagersWalk) {
  struct Case {
    const char* what;
    void (*act)(CSoundManagerEx&);
  };
  const Case cases[] = {
      {"one sound stopped", [](CSoundManagerEx& sounds) { sounds.StopSound("a"); }},
      {"every sound stopped", [](CSoundManagerEx& sounds) { sounds.StopAllSounds(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptOf("CPuzzlePrAthera", true, "SoundNotify(n, a, b, v) StopPuzzleIm() end");
    ASSERT_NE(OpenPage(kAthera), nullptr);
    CSoundManagerEx* sounds = m_Core->GetCurInterface()->GetSoundManager();
    ASSERT_NE(sounds, nullptr);
    // Not loaded: stopping them only tells the scripts.
    ASSERT_TRUE(sounds->CreateSound("a", "wav\\a.wav", 0, false, false));
    ASSERT_TRUE(sounds->CreateSound("b", "wav\\b.wav", 0, false, false));
    c.act(*sounds);
    EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
    EXPECT_EQ(m_Core->GetCurInterface(), &m_Below);
  }
}

// The page's own opening closes it, from the page script or from its interface's: the page is
// neither open nor current afterwards, and nothing of it is kept.
TEST_F(ScriptLifetimesTest, APageWhoseOpeningClosesItIsNeitherOpenNorKept) {
  struct Case {
    const char* className;
    const char* key;
    bool interface;
  };
  for (const Case& c : {Case{"CPuzzleDhAlienFountain", kFountain, false},
                        Case{"CPuzzlePrAthera", kAthera, true}}) {
    SCOPED_TRACE(c.key);
    ScriptOf(c.className, c.interface, "Initialize() StopPuzzleIm() end");
    EXPECT_EQ(OpenPage(c.key), nullptr);
    m_Core->RunCommandQueue();
    EXPECT_FALSE(CCoreTestPeer::PageOpen(*m_Core));
    EXPECT_TRUE(CCoreTestPeer::PageStack(*m_Core).empty());
    EXPECT_TRUE(CCoreTestPeer::SavedMouseCentring(*m_Core).empty());
    EXPECT_EQ(m_Core->GetCurInterface(), &m_Below);
  }
}

// The page's opening runs as a queued command, and its script queues more commands, enough to
// move the queue: they run in the same pass, after it, and the queue is empty afterwards.
TEST_F(ScriptLifetimesTest, APageScriptQueueingCommandsWhileItsOpeningRunsHasThemRunInThatPass) {
  for (const char* handler :
       {"Initialize() for i = 1, 100 do DestroyLevel('none') end StopPuzzle() end",
        "Initialize() StopPuzzle() for i = 1, 100 do DestroyLevel('none') end end"}) {
    SCOPED_TRACE(handler);
    ScriptOf("CPuzzleDhAlienFountain", false, handler);
    CModule* page = MakePage(kFountain);
    ASSERT_NE(page, nullptr);
    Open(page);
    ExpectClosed();
    EXPECT_TRUE(CCoreTestPeer::Commands(*m_Core).empty());
    EXPECT_EQ(CCoreTestPeer::NextCommand(*m_Core), 0u);
  }
}

// An interface under another page still holds its inventory: an item a script ends meanwhile
// leaves it at once, and is not there when the interface is current again.
TEST_F(ScriptLifetimesTest, AnInterfaceUnderAnotherPageLetsGoOfAnItemEndedMeanwhile) {
  ASSERT_NE(OpenPage(kAthera), nullptr);
  CInterface* athera = m_Core->GetCurInterface();
  auto* key = new CJpegItem();
  key->Init("Key", 0.0f, 0.0f, 0.1f, 0.1f);
  m_Core->RegisterItem(key);
  ASSERT_TRUE(athera->AddInventoryItem(key));
  ASSERT_NE(OpenPage(kPortal), nullptr);
  ASSERT_NE(m_Core->GetCurInterface(), athera);
  EXPECT_EQ(Run("DestroyItemByName('Key')"), 0);
  EXPECT_TRUE(athera->Inventory().empty());
  Close();
  EXPECT_EQ(m_Core->GetCurInterface(), athera);
  EXPECT_EQ(athera->FindInventoryItem("Key"), nullptr);
}

// An interface page holds the interface it came over without owning it: once that one went, the
// page neither hands it the display nor makes it current again as the page ends.
TEST_F(ScriptLifetimesTest, AnInterfacePageForgetsTheInterfaceBelowItOnceThatWent) {
  auto* under = new CInterface();
  ASSERT_TRUE(under->Create(nullptr));
  m_Core->SetCurInterface(under);
  auto* page = dynamic_cast<CInterfacePage*>(MakePage(kAthera));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->Init()) << Log();
  ASSERT_EQ(page->GetPreviousInterface(), under);
  ASSERT_EQ(m_Core->GetCurInterface(), page->GetInterface());
  Retire(under);
  FreeRetired();
  EXPECT_EQ(page->GetPreviousInterface(), nullptr);
  page->ReleaseDisplay();
  page->RestoreDisplay();
  Retire(page);
  EXPECT_EQ(m_Core->GetCurInterface(), nullptr);
  m_Core->SetCurInterface(&m_Below);
}

}  // namespace
