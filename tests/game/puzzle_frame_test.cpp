// The puzzle page frame with two test-only classes, one of each shape: opening at the next frame,
// the frame's updates and draws, closing, the back cursor, the root widget's item, the zones of
// pages opened one over the other, what the scripts hear, and the failures.
#include "game/puzzles/puzzle_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core.h"
#include "game/puzzles/puzzle_classes.h"
#include "game/puzzles/sprite_panel.h"
#include "support/core_test_peer.h"
#include "tests/game/puzzle_fixture.h"
#include "ui/interface.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

// The page-only test class: a picture, two zones, one sprite.
class TestPagePuzzle : public CPagePuzzle {
 public:
  TestPagePuzzle(const char* script, PictureHold hold, const char* zone = "PuzzleZone")
      : CPagePuzzle({"CTestPage", script, hold, true, false}, 0), m_Zone(zone) {}
  void Update(std::int32_t milliseconds) override {
    ++s_Updates;
    CPagePuzzle::Update(milliseconds);
  }
  void Draw() override {
    ++s_Draws;
    CPagePuzzle::Draw();
  }
  // Counted across pages: a page may be gone when the test looks.
  static inline int s_Updates = 0;
  static inline int s_Draws = 0;

 protected:
  void BuildItems() override {
    AddPicture("TestBG", "Jpg\\test_bg.jpg");
    AddZone(m_Zone, 0.0f, 0.0f, 1.0f, 1.0f);
    AddZone("Knob", 0.25f, 0.25f, 0.25f, 0.25f);
    CVyxItem* lamp = AddSprite("Lamp", "Vyx\\lamp.vyx");
    lamp->SetVisible(false);
  }

 private:
  const char* m_Zone;
};

// The interface test class: a picture, a zone and a sprite; the interface below may keep running
// and may play its lines.
struct FaceShape {
  bool m_UpdatesPrevious = false;
  bool m_PassesDialogs = false;
};

constexpr PuzzlePicture kFacePicture[] = {{"Jpg\\test_bg.jpg", "TestFaceBG"}};
constexpr puzzle::ZoneSpec kFaceZone[] = {
    {puzzle::kPuzzleZone, {0.0f, 0.0f, 1.0f, 1.0f}, 0, true, false, puzzle::kInRoot}};
constexpr puzzle::SpriteSpec kFaceSprite[] = {
    {"Needle", "Vyx\\needle.vyx", puzzle::kReferenceHeight, true, false, false, true, false}};

using namespace puzzle::steps;
constexpr puzzle::PanelStep kFaceCreate[] = {kBase, kAllPictures, kAllZones, kAllSprites, kScript};
constexpr puzzle::PanelStep kFaceUpdate[] = {kBase, kScript, kAllZones, kAllPictures, kAllSprites};
constexpr puzzle::PanelStep kFaceUpdateBoth[] = {kBase,        kScript,     kAllZones,
                                                 kAllPictures, kAllSprites, kPrevious};
constexpr puzzle::PanelStep kFaceDraw[] = {kBase, kAllPictures, kAllSprites, kPrevious};
constexpr puzzle::PanelStep kFaceDisplay[] = {kBase, kAllPictures, kAllSprites, kPrevious};
constexpr puzzle::PanelStep kFaceDestroy[] = {kAllZones, kAllPictures, kAllSprites,
                                              kScript,   kPrevious,    kBase};

class TestInterface : public CSpritePanel {
 public:
  explicit TestInterface(CInterface* previous, FaceShape shape = {})
      : CSpritePanel({kFacePicture,
                      kFaceZone,
                      kFaceSprite,
                      {kFaceCreate,
                       shape.m_UpdatesPrevious ? std::span<const puzzle::PanelStep>(kFaceUpdateBoth)
                                               : kFaceUpdate,
                       kFaceDraw, kFaceDisplay, kFaceDisplay, kFaceDestroy},
                      shape.m_PassesDialogs},
                     previous, 0) {}
};

class TestInterfacePage : public CInterfacePage {
 public:
  TestInterfacePage(const char* pageScript, const char* interfaceScript)
      : CInterfacePage({"CTestFace", pageScript, interfaceScript}, 0) {}

 protected:
  CInterface* MakeInterface(CInterface* previous) override { return new TestInterface(previous); }
};

class PuzzleFrameTest : public puzzletest::PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    // Every handler notes itself, after its table's name, in one text.
    for (const std::string table : {"TestPage", "TestFace", "TestFaceInterface"}) {
      const std::string init = "'" + table + " init;'";
      const std::string update = "'" + table + " update;'";
      const std::string uninit = "'" + table + " uninit;'";
      WriteScript("scp\\" + table + ".scp", {{"Initialize()", init.c_str()},
                                             {"Update(ms)", update.c_str()},
                                             {"UnInitialize()", uninit.c_str()}});
    }
    WritePicture("Jpg\\test_bg.jpg");
    TestPagePuzzle::s_Updates = 0;
    TestPagePuzzle::s_Draws = 0;
  }
  // One frame of the page step with the core's clock.
  void Frame() { m_Core->PageStep(); }
};

TEST_F(PuzzleFrameTest, APageOnlyPuzzleOpensAtTheNextFrameRunsAndClosesAtTheNextFrame) {
  auto* page = new TestPagePuzzle("scp\\TestPage.scp", CPagePuzzle::PictureHold::kRegistered);
  EXPECT_EQ(CursorFile(11), puzzle::kGoBackCursor);
  m_Core->QueuePuzzle(page);
  EXPECT_EQ(Seen(), "");  // nothing before the queue runs
  m_Core->RunCommandQueue();
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), page);
  EXPECT_EQ(Seen(), "TestPage init;");
  EXPECT_EQ(page->GetName(), "CTestPage");
  // The registered items are found by name; the zones sit in the current interface's root.
  EXPECT_NE(m_Core->GetRegisteredItem("TestBG"), nullptr);
  ASSERT_EQ(page->Sprites().size(), 1u);
  EXPECT_FALSE(page->Sprites()[0]->IsVisible());
  EXPECT_EQ(m_Below.GetRoot()->Children().size(), 2u);
  EXPECT_EQ(m_Below.GetRoot()->m_Item, m_RootItem);

  Frame();
  EXPECT_EQ(TestPagePuzzle::s_Updates, 1);
  EXPECT_EQ(TestPagePuzzle::s_Draws, 1);
  EXPECT_EQ(Seen(), "TestPage update;");

  m_Core->StopPuzzle();
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), page);  // still there until the queue runs
  m_Core->RunCommandQueue();
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
  // UnInitialize comes last in the teardown, and again as the host deletes the script.
  EXPECT_EQ(Seen(), "TestPage uninit;TestPage uninit;");
  EXPECT_EQ(CursorFile(11), puzzle::kGoCloserCursor);
  EXPECT_EQ(m_Core->GetRegisteredItem("TestBG"), nullptr);
  EXPECT_TRUE(m_Below.GetRoot()->Children().empty());
}

TEST_F(PuzzleFrameTest, APageWhoseInitFailsIsNeverUpdatedOrDrawn) {
  auto* page = new TestPagePuzzle("scp\\Missing.scp", CPagePuzzle::PictureHold::kRootItem);
  EXPECT_EQ(CursorFile(11), puzzle::kGoBackCursor);
  m_Core->QueuePuzzle(page);
  m_Core->RunCommandQueue();
  // Closed in the same pass: the close it queued ran behind the opening.
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
  Frame();
  EXPECT_EQ(TestPagePuzzle::s_Updates, 0);
  EXPECT_EQ(TestPagePuzzle::s_Draws, 0);
  EXPECT_EQ(CursorFile(11), puzzle::kGoCloserCursor);
  EXPECT_EQ(Seen(), "");
  // Nothing was built, and the root's item is the one it had.
  EXPECT_EQ(m_Below.GetRoot()->m_Item, m_RootItem);
  EXPECT_TRUE(m_Below.GetRoot()->Children().empty());
}

TEST_F(PuzzleFrameTest, TheRootGetsItsItemBackThoughAScriptChangedIt) {
  auto* page = new TestPagePuzzle("scp\\TestPage.scp", CPagePuzzle::PictureHold::kRootItem);
  Open(page);
  CItem* picture = m_Below.GetRoot()->m_Item;
  ASSERT_NE(picture, m_RootItem);
  EXPECT_EQ(picture->GetName(), "TestBG");
  EXPECT_EQ(m_Core->GetRegisteredItem("TestBG"), nullptr);  // shown by the root, not registered
  // A script shows a registered item in the root meanwhile.
  auto* other = new CJpegItem();
  other->Init("Other", 0.0f, 0.0f, 0.1f, 0.1f);
  m_Core->RegisterItem(other);
  m_Below.GetRoot()->m_Item.Show(other);
  Close();
  EXPECT_EQ(m_Below.GetRoot()->m_Item, m_RootItem);
  EXPECT_EQ(m_Below.GetRoot()->m_ItemAlign, CWidget::kDefaultItemAlign);
  EXPECT_EQ(m_Core->GetRegisteredItem("Other"), other);  // the registry's, untouched
}

TEST_F(PuzzleFrameTest, ThePictureInTheRootAtClosingIsTakenOutBeforeItIsDeleted) {
  auto* page = new TestPagePuzzle("scp\\TestPage.scp", CPagePuzzle::PictureHold::kRootItem);
  Open(page);
  Close();
  // Deleted once: the root would delete it again when it goes (the sanitiser sees both).
  EXPECT_EQ(m_Below.GetRoot()->m_Item, m_RootItem);
}

TEST_F(PuzzleFrameTest, TwoPageOnlyPuzzlesShareTheRootAndTheLaterOneIsHitFirst) {
  Open(new TestPagePuzzle("scp\\TestPage.scp", CPagePuzzle::PictureHold::kRegistered, "ZoneA"));
  Open(new TestPagePuzzle("scp\\TestPage.scp", CPagePuzzle::PictureHold::kRegistered, "ZoneB"));
  CContainerWidget* root = m_Below.GetRoot();
  EXPECT_EQ(root->Children().size(), 4u);
  CWidget* hit = root->HitTest(0.1f, 0.1f);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->GetName(), "ZoneB");
  EXPECT_EQ(root->HitTest(0.3f, 0.3f)->GetName(), "Knob");
  Close();
  EXPECT_EQ(root->Children().size(), 2u);
  EXPECT_EQ(root->HitTest(0.1f, 0.1f)->GetName(), "ZoneA");
}

TEST_F(PuzzleFrameTest, AnInterfacePuzzleRunsItsInterfaceAndLeavesItsPageScriptAlone) {
  auto* page = new TestInterfacePage("scp\\TestFace.scp", "scp\\TestFaceInterface.scp");
  Open(page);
  ASSERT_EQ(CCoreTestPeer::CurPage(*m_Core), page);
  auto* own = dynamic_cast<TestInterface*>(m_Core->GetCurInterface());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetPrevious(), &m_Below);
  EXPECT_EQ(CursorFile(11), puzzle::kGoBackCursor);
  EXPECT_EQ(Seen(), "TestFaceInterface init;");
  EXPECT_NE(m_Core->GetRegisteredItem("TestFaceBG"), nullptr);
  ASSERT_EQ(own->GetRoot()->Children().size(), 1u);
  EXPECT_TRUE(m_Below.GetRoot()->Children().empty());  // the zones are the interface's own

  Frame();
  own->Update(CCoreTestPeer::FrameTime(*m_Core));
  EXPECT_EQ(Seen(), "TestFaceInterface update;");

  Close();
  EXPECT_EQ(m_Core->GetCurInterface(), &m_Below);
  // The interface script's teardown, then its deletion; the page script hears nothing from the
  // frame: only the host's UnInitialize as it deletes it.
  EXPECT_EQ(Seen(), "TestFaceInterface uninit;TestFaceInterface uninit;TestFace uninit;");
  EXPECT_EQ(CursorFile(11), puzzle::kGoCloserCursor);
  EXPECT_EQ(m_Core->GetRegisteredItem("TestFaceBG"), nullptr);
}

TEST_F(PuzzleFrameTest, AnInterfaceWithoutItsScriptIsNeverMadeCurrent) {
  Open(new TestInterfacePage("scp\\TestFace.scp", "scp\\Missing.scp"));
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
  EXPECT_EQ(m_Core->GetCurInterface(), &m_Below);
  EXPECT_EQ(CursorFile(11), puzzle::kGoCloserCursor);
  EXPECT_EQ(Seen(), "TestFace uninit;");  // the page script's deletion only
}

TEST_F(PuzzleFrameTest, ThePageScriptMissingClosesAnInterfacePageBeforeItsInterfaceIsMade) {
  Open(new TestInterfacePage("scp\\Missing.scp", "scp\\TestFaceInterface.scp"));
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
  EXPECT_EQ(m_Core->GetCurInterface(), &m_Below);
  EXPECT_EQ(Seen(), "");
}

TEST_F(PuzzleFrameTest, APuzzleInterfaceDrawsTheInterfaceBelowOverItselfAndMayPassItsLines) {
  struct Case {
    FaceShape shape;
    std::string calls;
    bool accepted;
  };
  const Case cases[] = {{{false, false}, "draw;", false},
                        {{true, true}, "update;draw;dialog line;stop;", true}};
  for (const Case& c : cases) {
    TestInterface face(&m_Below, c.shape);
    ASSERT_TRUE(face.Create("scp\\TestFaceInterface.scp"));
    m_Below.m_Calls.clear();
    face.Update(16);
    face.Draw();
    EXPECT_EQ(face.PlayDialog("line", 1, 1200, 0xFFFFFFFF, nullptr), c.accepted);
    face.StopDialog();
    EXPECT_EQ(m_Below.m_Calls, c.calls);
  }
}

TEST(PuzzleClasses, ThirtyFourClassesOfTwoShapes) {
  int pageOnly = 0;
  int withInterface = 0;
  for (const PuzzleClass& row : PuzzleClasses()) {
    (row.m_Shape == PuzzleShape::kPageOnly ? pageOnly : withInterface) += 1;
    EXPECT_EQ(FindPuzzleClass(row.m_Class), &row);
    // Page-only classes have no interface script; every class shows a picture.
    if (row.m_Shape == PuzzleShape::kPageOnly) {
      EXPECT_EQ(row.m_InterfaceScript, nullptr);
    }
    EXPECT_NE(row.m_Pictures[0].m_File, nullptr) << row.m_Class;
  }
  EXPECT_EQ(pageOnly, 13);
  EXPECT_EQ(withInterface, 21);
  const PuzzleClass* spigot = FindPuzzleClass("CPuzzleDhSpigot");
  ASSERT_NE(spigot, nullptr);
  EXPECT_STREQ(spigot->m_ObjectName, "PuzzleDhRing");
  EXPECT_STREQ(spigot->m_PageScript, "scp\\PuzzleDhSpigot.scp");
  EXPECT_EQ(FindPuzzleClass("cpuzzledhspigot"), nullptr);
}

}  // namespace
