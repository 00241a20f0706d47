// The teardown of every puzzle, class by class: the order in which its widgets are deleted, its
// items unregistered or deleted, its script ended and its own steps (the cursor given back)
// run, when the page closes normally and when it is deleted at once while it is open. Every
// widget of an interface's tree, and every zone a page-only puzzle adds to the root below, gets
// a recording item, so a widget's deletion notes its name; the interface below hears of every
// item let go; the cursor's changes are noted where they fall between those notes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/page_factory.h"
#include "game/puzzles/page_only_puzzles.h"
#include "game/puzzles/puzzle_classes.h"
#include "game/puzzles/puzzle_frame.h"
#include "support/core_test_peer.h"
#include "tests/game/panel_fixture.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

class PuzzleTeardownTest;
PuzzleTeardownTest* s_Test = nullptr;

enum class Ending { kClose, kDeletedOpen };

// Takes a widget's item (when it has one) and notes the widget's name when the widget ends it.
class DeathNote : public CItem {
 public:
  DeathNote(std::string name, CWidgetItem inner)
      : CItem(kItemButton), m_Widget(std::move(name)), m_Inner(std::move(inner)) {}
  ~DeathNote() override;

 protected:
  void OnRetire() override;

 private:
  std::string m_Widget;
  CWidgetItem m_Inner;
};

class PuzzleTeardownTest : public paneltest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    s_Test = this;
    m_Noting.Create(nullptr);
    CCoreTestPeer::SetRootInterface(*m_Core, &m_Noting);
    m_Core->SetCurInterface(&m_Noting);
  }
  void TearDown() override {
    while (CCoreTestPeer::CurPage(*m_Core) != nullptr) m_Core->StopPuzzleIm();
    m_Core->SetCurInterface(&m_Below);
    CCoreTestPeer::SetRootInterface(*m_Core, &m_Below);
    m_Noting.Destroy();
    PanelTest::TearDown();
    s_Test = nullptr;
  }

 public:
  // A note of the moment: the cursor's changes since the last one, then `what` with the number
  // of items registered (cursors aside).
  void Mark(const std::string& what) {
    const std::string cursor = std::to_string(m_Core->Input().CursorOverrideSlot()) +
                               (m_Core->Input().CursorOverride() ? " on" : " off");
    if (cursor != m_Cursor) puzzletest::Note("cursor " + cursor + ";");
    m_Cursor = cursor;
    const bool back = CursorFile(11) == puzzle::kGoBackCursor;
    if (back != m_Back) puzzletest::Note(back ? "goback;" : "gocloser;");
    m_Back = back;
    if (!what.empty()) puzzletest::Note(what + ";");
  }

 protected:
  // Closes the page, or deletes it while it is open, and answers what was noted meanwhile.
  std::string End(Ending ending) {
    Mark("");
    Seen();
    if (ending == Ending::kClose) {
      Close();
    } else {
      m_Core->StopPuzzleIm();
    }
    Mark("end");
    return Seen();
  }

  // Every widget of the tree, the root first, gets its death note.
  void Watch(CWidget& widget, const std::string& name) {
    widget.m_Item.Own(new DeathNote(name, std::move(widget.m_Item)));
    if (auto* container = dynamic_cast<CContainerWidget*>(&widget)) {
      for (CWidget* child : container->Children()) Watch(*child, child->GetName());
    }
  }

  // Below the puzzles; the core tells it of every item that is let go.
  class NotingBelow : public CInterface {
   public:
    void ForgetItem(const CItem* item) override {
      if (s_Test != nullptr) s_Test->Mark("~" + s_Test->Label(item));
      CInterface::ForgetItem(item);
    }
  };

 public:
  // The label the test gave the item while it was still there.
  std::string Label(const CItem* item) const {
    const auto found = m_Labels.find(item);
    return found == m_Labels.end() ? "?" : found->second;
  }

 protected:
  // The puzzle's registered items by their place in registration order: the files the items
  // name are not written, so the items have no names.
  void TakeRegistered() {
    m_Labels.clear();
    int place = 0;
    for (const auto& item : CCoreTestPeer::RegisteredItems(*m_Core)) {
      if (item->GetName().find('\\') == std::string::npos) {
        m_Labels[item.get()] = std::to_string(place++);
      }
    }
  }

  std::map<const CItem*, std::string> m_Labels;

  NotingBelow m_Noting;
  std::string m_Cursor;
  bool m_Back = false;
};

DeathNote::~DeathNote() {
  if (!IsRetired()) DeathNote::OnRetire();
}

void DeathNote::OnRetire() {
  if (s_Test != nullptr) s_Test->Mark("-" + m_Widget);
  m_Inner.Reset();
}

struct TeardownCase {
  const char* m_Key;
  const char* m_Class;
  const char* m_Order;  // the same for both endings
};

// "-Name": the widget deleted; "~n": the puzzle's n-th registered item unregistered;
// "uninit;uninit": the interface script's UnInitialize, by the class and again by the base's
// deletion of the script; "cursor 8 off": the cursor override given back; "gocloser": cursor slot
// 11 given back, before the rest of the teardown, so an UnInitialize that sets it keeps its cursor.
constexpr TeardownCase kCases[] = {
    {"p_ja_keypad1", "CPuzzleJaKeypad1",
     "gocloser;-PuzzleZone;~0;~1;~2;~3;~4;~5;~6;~7;~8;~9;~10;uninit;uninit;-root;cursor 8 "
     "off;end;"},
    {"p_ja_keypad2", "CPuzzleJaKeypad2",
     "gocloser;-PuzzleZone;~0;~1;~2;~3;~4;~5;~6;~7;~8;~9;~10;uninit;uninit;-root;cursor 8 "
     "off;end;"},
    {"p_ja_keypad3", "CPuzzleJaKeypad3",
     "gocloser;-PuzzleZone;~0;~1;~2;~3;~4;~5;~6;~7;~8;~9;~10;uninit;uninit;-root;cursor 8 "
     "off;end;"},
    {"p_pr_athera1", "CPuzzlePrAthera",
     "gocloser;-PuzzleZone;~0;~1;~2;~3;uninit;uninit;-root;end;"},
    {"p_pr_athera2", "CPuzzlePrAthera",
     "gocloser;-PuzzleZone;~0;~1;~2;~3;uninit;uninit;-root;end;"},
    {"p_ma_cavan", "CPuzzleMaCavan",
     "gocloser;-PuzzleZone;~0;~1;~2;~3;~4;~5;uninit;uninit;-root;end;"},
    {"p_ma_portal", "CPuzzleMaPortal", "gocloser;-PuzzleZone;~0;~1;~2;~3;uninit;uninit;-root;end;"},
    {"p_sp_elevator_controls", "CPuzzleSpElevatorControls",
     "gocloser;-PuzzleZone;~0;~1;~2;uninit;uninit;-root;end;"},
    {"p_lp_elevatorbox", "CPuzzleLpElevatorbox",
     "gocloser;-PuzzleZone;~0;~1;~2;~3;~4;uninit;uninit;-root;end;"},
    {"p_lp_powerbox", "CPuzzleLpPowerbox",
     "gocloser;-PuzzleZone;~2;~0;~1;~3;~4;uninit;uninit;-root;end;"},
    {"p_sp_medbot", "CPuzzleSpMedbot", "gocloser;-PuzzleZone;~0;~2;~1;~3;uninit;uninit;-root;end;"},
    {"p_nc_flute", "CPuzzleNcFlute",
     "gocloser;-PuzzleZone;-Hole1;-Hole2;-Hole3;-Hole4;-Hole5;-Hole6;~0;uninit;uninit;-root;end;"},
    {"p_ka_cauldron", "CPuzzleKaCauldron",
     "gocloser;-PuzzleZone;~0;~1;~2;uninit;uninit;-root;end;"},
    {"p_be_fishbot", "CPuzzleBeFishbot",
     "gocloser;-PuzzleZone;~0;~1;~2;~3;uninit;uninit;-root;end;"},
    {"p_ba_dispenser", "CPuzzleBaDispenser",
     "gocloser;-CloserView;-PuzzleZone;~0;~1;~2;~3;~4;~5;~6;~7;~8;~9;~10;~11;~12;~13;uninit;uninit;"
     "-root;"
     "end;"},
    {"p_nb_koozbush", "CPuzzleNbKooz", "gocloser;-PuzzleZone;~0;~1;~2;uninit;uninit;-root;end;"},
    {"p_ba_viewfinder", "CPuzzleBaViewfinder",
     "gocloser;-TurnLeftZone;-TurnRightZone;-PuzzleZone;~0;~1;uninit;uninit;-root;end;"},
    {"p_mp_libcup", "CPuzzleMpLib",
     "gocloser;-ButtonLeft;-ButtonCenter;-ButtonRight;-PuzzleZone;~0;~1;~2;~3;~4;-root;end;"},
    {"p_ev_diary", "CPuzzleEvDiary",
     "gocloser;-PuzzleZone;-W_DiaryPage;~4;~5;~1;~2;~3;~0;uninit;uninit;-root;end;"},
    {"p_ja_rowboat", "CPuzzleJaRowboatMap",
     "gocloser;-PuzzleZone;~0;~1;~2;~3;~4;~5;~6;uninit;uninit;-root;cursor 8 off;end;"},
    {"p_sp_bargemap", "CPuzzleSpBargeMap",
     "gocloser;-PuzzleZone;~0;~1;~2;~3;~4;~5;~6;~7;~8;uninit;uninit;-root;cursor 8 off;end;"},
    {"p_sp_jetpackmap", "CPuzzleSpJetpackMap",
     "gocloser;-PuzzleZone;~0;~1;~2;~3;~4;~5;~6;~7;~8;~9;~10;~11;~12;uninit;uninit;-root;cursor 8 "
     "off;end;"},
};

TEST_F(PuzzleTeardownTest, EachInterfacePuzzleEndsInItsOwnOrder) {
  for (const TeardownCase& c : kCases) {
    for (const Ending ending : {Ending::kClose, Ending::kDeletedOpen}) {
      SCOPED_TRACE(std::string(c.m_Key) + (ending == Ending::kClose ? " closed" : " deleted open"));
      const PuzzleClass* row = FindPuzzleClass(c.m_Class);
      ASSERT_NE(row, nullptr);
      if (row->m_PageScript != nullptr) WriteScript(row->m_PageScript, puzzletest::kSilent);
      if (row->m_InterfaceScript != nullptr)
        WriteScript(row->m_InterfaceScript, puzzletest::kPanelNotes);
      Open(MakePage(c.m_Key));
      CInterface* face = m_Core->GetCurInterface();
      ASSERT_NE(face, &m_Noting) << Log();
      ASSERT_NE(face->GetRoot(), nullptr);
      face->Update(1000);  // the maps and keypads force their cursor from the first frame
      Watch(*face->GetRoot(), "root");
      TakeRegistered();
      EXPECT_EQ(End(ending), c.m_Order);
      EXPECT_EQ(m_Core->GetCurInterface(), &m_Noting);
      // The next page starts from the cursor the last one left.
      m_Core->SetCursorOverride(false);
      m_Core->SetCursorOverrideSlot(14);
    }
  }
}

// The back cursor is given back before the interface's teardown: an interface script that sets
// slot 11 in its UnInitialize keeps the cursor it chose, at either ending.
constexpr puzzletest::Handlers kSetsCursor = {
    {"UnInitialize()", "'uninit;' .. SetCursor(11, 'C_own.VYX')"}};

TEST_F(PuzzleTeardownTest, AnInterfaceScriptSettingTheBackCursorAsItEndsKeepsIt) {
  for (const TeardownCase& c : kCases) {
    const PuzzleClass* row = FindPuzzleClass(c.m_Class);
    ASSERT_NE(row, nullptr);
    if (row->m_InterfaceScript == nullptr) continue;  // no script to set it
    for (const Ending ending : {Ending::kClose, Ending::kDeletedOpen}) {
      SCOPED_TRACE(std::string(c.m_Key) + (ending == Ending::kClose ? " closed" : " deleted open"));
      if (row->m_PageScript != nullptr) WriteScript(row->m_PageScript, puzzletest::kSilent);
      WriteScript(row->m_InterfaceScript, kSetsCursor);
      Open(MakePage(c.m_Key));
      ASSERT_NE(m_Core->GetCurInterface(), &m_Noting) << Log();
      ASSERT_EQ(CursorFile(11), puzzle::kGoBackCursor);
      End(ending);
      EXPECT_EQ(CursorFile(11), "C_own.VYX") << Log();
    }
  }
}

struct PageOnlyCase {
  const char* m_Key;
  const char* m_Order;  // the same for both endings
};

// "-Name": the zone deleted; "~picture", "~VYX_...": the picture or the sprite let go (a
// registered one unregistered, the root widget's one forgotten before it is deleted);
// "uninit;uninit": the page script's UnInitialize, by the class and again by the base's deletion
// of the script; "gocloser": cursor slot 11 given back, by the page's destructor before its
// teardown. The hatch deletes its own picture, not what a script put in the root widget meanwhile.
constexpr PageOnlyCase kPageOnlyCases[] = {
    {"p_dh_alienfountain", "gocloser;-PuzzleZone;~VYX_AlienSpigot;~picture;uninit;uninit;end;"},
    {"p_dh_crank", "gocloser;~picture;-CrankHole;-PuzzleZone;uninit;uninit;end;"},
    {"p_dh_crankw", "gocloser;~picture;-CrankHole;-PuzzleZone;uninit;uninit;end;"},
    {"p_dh_hatch", "gocloser;~picture;-HatchKeyHole;-PuzzleZone;uninit;uninit;end;"},
    {"p_dh_hatcho", "gocloser;~picture;-HatchKeyHole;-PuzzleZone;uninit;uninit;end;"},
    {"p_dh_meraricave", "gocloser;~picture;~VYX_Up;uninit;uninit;end;"},
    {"p_dh_ring", "gocloser;~picture;-RingKeyHole;-PuzzleZone;uninit;uninit;end;"},
    {"p_dh_spigot", "gocloser;~picture;-Spigot;-PuzzleZone;uninit;uninit;end;"},
    {"p_pr_cell", "gocloser;~picture;-PuzzleZone;uninit;uninit;end;"},
    {"p_pr_handreader", "gocloser;~picture;-PuzzleZone;uninit;uninit;end;"},
    {"p_pr_tubeleft",
     "gocloser;~picture;-PuzzleZone;~VYX_Anim1;~VYX_Anim2;~VYX_Loop;uninit;uninit;end;"},
    {"p_pr_tuberight",
     "gocloser;~picture;-PuzzleZone;~VYX_Anim1;~VYX_Anim2;~VYX_Loop;uninit;uninit;end;"},
    {"p_nb_algaetroughs", "gocloser;~picture;-PuzzleZone;uninit;uninit;end;"},
    {"p_ni_light", "gocloser;~picture;~VYX_Bugs;uninit;uninit;end;"},
    {"p_mc_pumproom", "gocloser;~picture;uninit;uninit;end;"},
};

TEST_F(PuzzleTeardownTest, EachPageOnlyPuzzleEndsInItsOwnOrder) {
  for (const PageOnlyCase& c : kPageOnlyCases) {
    for (const Ending ending : {Ending::kClose, Ending::kDeletedOpen}) {
      SCOPED_TRACE(std::string(c.m_Key) + (ending == Ending::kClose ? " closed" : " deleted open"));
      auto* page = dynamic_cast<CPageOnlyPuzzle*>(MakePage(c.m_Key));
      ASSERT_NE(page, nullptr);
      WriteScript(page->Row().m_PageScript, puzzletest::kPanelNotes);
      Open(page);
      ASSERT_EQ(CCoreTestPeer::CurPage(*m_Core), page) << Log();
      for (CWidget* zone : page->Zones()) Watch(*zone, zone->GetName());
      m_Labels.clear();
      m_Labels[page->GetPicture()] = "picture";
      // The sprites' files are not written: they take their names from the class's row.
      for (std::size_t i = 0; i < page->Sprites().size(); ++i) {
        m_Labels[page->Sprites()[i]] = page->Row().m_PageOnly->m_Sprites[i].m_Name;
      }
      EXPECT_EQ(End(ending), c.m_Order);
      EXPECT_TRUE(m_Noting.GetRoot()->Children().empty());
    }
  }
}

TEST_F(PuzzleTeardownTest, AnItemTheRootShowedBeforeAPageGoesWhenTheRootEndedMeanwhile) {
  // The root owns what it shows; while a page shows its picture there, the page keeps what the
  // root showed before. When the root ends under the open page, that item is the page's to end.
  m_Noting.GetRoot()->m_Item.Own(new DeathNote("shown before", {}));
  auto* page = dynamic_cast<CPageOnlyPuzzle*>(MakePage("p_dh_crank"));
  ASSERT_NE(page, nullptr);
  WriteScript(page->Row().m_PageScript, puzzletest::kPanelNotes);
  Open(page);
  ASSERT_EQ(CCoreTestPeer::CurPage(*m_Core), page) << Log();
  m_Noting.Destroy();
  EXPECT_NE(End(Ending::kClose).find("-shown before;"), std::string::npos);
}

}  // namespace
