// The in-game interface's inventory: panes, refusals, the gem's pulse, the objects' frame and the
// drag out of a box.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"
#include "game/intefaceqz/interface_qz.h"
#include "support/temp_dir.h"
#include "ui/vyx_item.h"

namespace {

class InventoryTest : public testing::Test {
 protected:
  void SetUp() override {
    CCore::SetInstance(nullptr);
    CCore::SetInstance(new CCore(m_Dir.path() / "config.ini"));
    m_Interface = std::make_unique<InterfaceQZ>();
  }
  void TearDown() override {
    m_Interface.reset();
    CCore::SetInstance(nullptr);
  }
  // Objects named "obj0", "obj1" ... with the given frame count; the test keeps them.
  CVyxItem* MakeObject(std::int32_t frames = 1) {
    auto item = std::make_unique<CVyxItem>();
    item->Init(("obj" + std::to_string(m_Objects.size())).c_str(), 0, 0, 0, 0);
    item->m_FrameCount = frames;
    m_Objects.push_back(std::move(item));
    return m_Objects.back().get();
  }
  void AddObjects(int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(m_Interface->AddInventoryItem(MakeObject()));
  }
  // The row as a save lists it.
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (const char* name = m_Interface->GetNextInventoryItemName(true); name != nullptr;
         name = m_Interface->GetNextInventoryItemName(false)) {
      names.push_back(name);
    }
    return names;
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> names;
    for (std::int32_t box = 0; box < InterfaceQZ::kBoxesPerPane; ++box) {
      const std::int32_t index = m_Interface->BoxIndex(box);
      names.push_back(index < 0 ? "" : m_Interface->Inventory()[std::size_t(index)]->GetName());
    }
    return names;
  }
  testsupport::TempDir m_Dir;
  std::vector<std::unique_ptr<CVyxItem>> m_Objects;
  std::unique_ptr<InterfaceQZ> m_Interface;
};

TEST_F(InventoryTest, PanesFollowTheInventorySize) {
  struct Case {
    int objects;
    std::int32_t panes;
  };
  for (const Case& c : {Case{0, 1}, Case{9, 1}, Case{10, 2}, Case{18, 2}, Case{25, 3}}) {
    SetUp();
    AddObjects(c.objects);
    EXPECT_EQ(m_Interface->m_PaneCount, c.panes) << c.objects;
    TearDown();
  }
  SetUp();
  AddObjects(25);
  EXPECT_FALSE(m_Interface->AddInventoryItem(MakeObject()));  // the 26th
  EXPECT_EQ(m_Interface->Inventory().size(), 25u);
  EXPECT_EQ(m_Interface->m_PaneCount, 3);
}

TEST_F(InventoryTest, RemovingTheTenthOnTheSecondPaneGoesBackToTheFirst) {
  AddObjects(10);
  m_Interface->m_CurrentPane = 1;
  EXPECT_TRUE(m_Interface->RightArrowWorks() == false && m_Interface->LeftArrowWorks());
  ASSERT_TRUE(m_Interface->RemoveInventoryItem("OBJ9"));
  EXPECT_EQ(m_Interface->m_PaneCount, 1);
  EXPECT_EQ(m_Interface->m_CurrentPane, 0);
  EXPECT_FALSE(m_Interface->RemoveInventoryItem("obj9"));  // not there any more
}

TEST_F(InventoryTest, RemovingTheLastObjectLeavesNoPane) {
  AddObjects(1);
  ASSERT_TRUE(m_Interface->RemoveInventoryItem("obj0"));
  EXPECT_EQ(m_Interface->m_PaneCount, 0);
  EXPECT_EQ(m_Interface->m_CurrentPane, 0);
  EXPECT_FALSE(m_Interface->LeftArrowWorks());
  EXPECT_FALSE(m_Interface->RightArrowWorks());
  EXPECT_EQ(Boxes(), std::vector<std::string>(9, ""));
}

TEST_F(InventoryTest, RefusalsByPointerAndByNameStillMakeTheGemPulseWhileClosed) {
  CVyxItem* key = MakeObject();
  ASSERT_TRUE(m_Interface->AddInventoryItem(key));
  m_Interface->StopGemPulse();
  EXPECT_FALSE(m_Interface->AddInventoryItem(key));
  EXPECT_TRUE(m_Interface->m_GemPulsing);

  m_Interface->StopGemPulse();
  CVyxItem twin;
  twin.Init("OBJ0", 0, 0, 0, 0);
  EXPECT_FALSE(m_Interface->AddInventoryItem(&twin));
  EXPECT_TRUE(m_Interface->m_GemPulsing);
  EXPECT_EQ(m_Interface->Inventory().size(), 1u);

  // An open panel shows the object itself: no pulse.
  m_Interface->StopGemPulse();
  m_Interface->m_PanelOpen = true;
  EXPECT_TRUE(m_Interface->AddInventoryItem(MakeObject()));
  EXPECT_FALSE(m_Interface->m_GemPulsing);
}

TEST_F(InventoryTest, AnObjectOfSeveralFramesShowsFrameOneAndStopsLooping) {
  CVyxItem* still = MakeObject(1);
  CVyxItem* animated = MakeObject(4);
  ASSERT_TRUE(m_Interface->AddInventoryItem(still));
  ASSERT_TRUE(m_Interface->AddInventoryItem(animated));
  EXPECT_EQ(still->m_CurrentFrame, 0);
  EXPECT_EQ(animated->m_CurrentFrame, 1);
  EXPECT_FALSE(animated->m_Loop);
}

TEST_F(InventoryTest, ADragOutOfBoxThreeShiftsTheLaterObjectsLeft) {
  AddObjects(6);
  CItem* dragged = m_Interface->Inventory()[3];
  m_Interface->SetDraggedItem(dragged);
  EXPECT_EQ(m_Interface->GetDraggedItem(), dragged);
  EXPECT_FALSE(m_Interface->IsInventoryItem(dragged));
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{"obj0", "obj1", "obj2", "obj4", "obj5", "", "", "", ""}));
  m_Interface->SetDraggedItem(nullptr);
}

// An object taken out of its box and given back goes at the row's end, like any object added,
// whatever left the row meanwhile. While it is in hand the row as a save lists it holds it in
// its box still; dropped, it is not listed.
TEST_F(InventoryTest, AnObjectGivenBackGoesAtTheRowsEnd) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    std::size_t taken;                   // of obj0 to obj4
    std::vector<std::string> meanwhile;  // removed while it is held
    Names listed;                        // while it is held
    Names row;                           // after it is given back
  };
  const Case cases[] = {
      {"from the second box",
       1,
       {},
       {"obj0", "obj1", "obj2", "obj3", "obj4"},
       {"obj0", "obj2", "obj3", "obj4", "obj1"}},
      {"from the first box",
       0,
       {},
       {"obj0", "obj1", "obj2", "obj3", "obj4"},
       {"obj1", "obj2", "obj3", "obj4", "obj0"}},
      {"from the last box",
       4,
       {},
       {"obj0", "obj1", "obj2", "obj3", "obj4"},
       {"obj0", "obj1", "obj2", "obj3", "obj4"}},
      {"the one before it used up",
       2,
       {"obj1"},
       {"obj0", "obj2", "obj3", "obj4"},
       {"obj0", "obj3", "obj4", "obj2"}},
      {"the one after it used up",
       1,
       {"obj2"},
       {"obj0", "obj1", "obj3", "obj4"},
       {"obj0", "obj3", "obj4", "obj1"}},
      {"every later one used up", 1, {"obj2", "obj3", "obj4"}, {"obj0", "obj1"}, {"obj0", "obj1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    AddObjects(5);
    CItem* object = m_Interface->Inventory()[c.taken];
    m_Interface->SetDraggedItem(object);
    for (const std::string& name : c.meanwhile)
      ASSERT_TRUE(m_Interface->RemoveInventoryItem(name.c_str()));
    EXPECT_EQ(Listed(), c.listed);
    EXPECT_EQ(Listed(), c.listed);  // a second listing the same
    m_Interface->SetDraggedItem(nullptr);
    Names rest = c.listed;
    rest.erase(std::find(rest.begin(), rest.end(), object->GetName()));
    EXPECT_EQ(Listed(), rest);
    ASSERT_TRUE(m_Interface->AddInventoryItem(object));
    EXPECT_EQ(Listed(), c.row);
    Names row(c.row);
    row.resize(InterfaceQZ::kBoxesPerPane);
    EXPECT_EQ(Boxes(), row);
    // Taken again and given back at once: the end again, its old box forgotten.
    m_Interface->SetDraggedItem(m_Interface->Inventory()[0]);
    CItem* first = m_Interface->GetDraggedItem();
    m_Interface->SetDraggedItem(nullptr);
    ASSERT_TRUE(m_Interface->AddInventoryItem(first));
    EXPECT_EQ(Listed().back(), first->GetName());
    TearDown();
    m_Objects.clear();
  }

  // A new game takes every object out and gives them in the start's order; a load empties the
  // row and fills it in the saved order: the object held before goes where it is put.
  SetUp();
  AddObjects(3);
  CItem* held = m_Interface->Inventory()[1];
  m_Interface->SetDraggedItem(held);
  for (const char* name : {"obj2", "obj0"}) ASSERT_TRUE(m_Interface->RemoveInventoryItem(name));
  for (std::size_t i : {0, 1, 2}) ASSERT_TRUE(m_Interface->AddInventoryItem(m_Objects[i].get()));
  EXPECT_EQ(Boxes(), (Names{"obj0", "obj1", "obj2", "", "", "", "", "", ""}));
  m_Interface->SetDraggedItem(nullptr);
  m_Interface->SetDraggedItem(held);
  m_Interface->ClearInventory();
  for (std::size_t i : {2, 0, 1}) ASSERT_TRUE(m_Interface->AddInventoryItem(m_Objects[i].get()));
  EXPECT_EQ(Boxes(), (Names{"obj2", "obj0", "obj1", "", "", "", "", "", ""}));
  m_Interface->SetDraggedItem(nullptr);
}

TEST_F(InventoryTest, TheGemRestsOnFrameFifteenWhenItHasMore) {
  CVyxItem gem;
  gem.m_FrameCount = 30;
  m_Interface->m_PulseGem = &gem;
  ASSERT_TRUE(m_Interface->AddInventoryItem(MakeObject()));
  EXPECT_EQ(gem.m_CurrentFrame, 0);
  EXPECT_TRUE(gem.m_Animate);
  gem.m_CurrentFrame = 29;
  m_Interface->StopGemPulse();
  EXPECT_EQ(gem.m_CurrentFrame, InterfaceQZ::kGemRestFrame);
  EXPECT_FALSE(gem.m_Animate);
  EXPECT_FALSE(m_Interface->m_GemPulsing);
  m_Interface->m_PulseGem = nullptr;
}

}  // namespace
