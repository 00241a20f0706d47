// The script functions of the interfaces, run from scripts through the real host: the root
// interface's inventory, the current interface's drag, widgets, dialogue lines and message box,
// the cursors and the mouse, and their answers without the interface they need.
#include <string>

#include "api_fixture.h"
#include "framework/input.h"
#include "media/sound_manager_ex.h"
#include "support/core_test_peer.h"
#include "ui/cursor_item.h"
#include "ui/msg_box.h"
#include "ui/widget.h"

namespace {

// A text-class item initialised under the given name with the fixed numbers 0, 0, 0.1 and 0.1, so
// the registry and the widgets can hold items whose names the scripts ask for.
class NamedItem : public CItem {
 public:
  explicit NamedItem(const char* name) : CItem(kItemTxt) { Init(name, 0, 0, 0.1f, 0.1f); }
};

class ApiInterfaceTest : public scripttest::ApiTest {
 protected:
  // The 800 x 600 display gives CenterMouse its traced centre of 400, 300. The fixture has already
  // set m_Interface as root, and here it also becomes current. Only "Vase" and "Key" are
  // registered, so any other name is unknown. MousePosition is a global, so each test starts it
  // from zero.
  void SetUp() override {
    ApiTest::SetUp();
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = 800;
    facts.m_ScreenHeight = 600;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    ASSERT_TRUE(m_Interface->Create(""));
    m_Core->SetCurInterface(m_Interface);
    for (const char* name : {"Vase", "Key"}) m_Core->RegisterItem(new NamedItem(name));
    MousePosition = {};
  }
  // The message box lives in CMsgBox's static state, so it is destroyed here or it would outlive
  // the test. Root and current are put back because WithoutInterfaces clears them, and the core
  // deletes the root it holds.
  void TearDown() override {
    CMsgBox::Destroy();
    MousePosition = {};
    CCoreTestPeer::SetRootInterface(*m_Core, m_Interface);  // the core deletes it
    m_Core->SetCurInterface(m_Interface);
    ApiTest::TearDown();
  }
  // The interfaces go away for the functions that need one.
  void WithoutInterfaces() {
    // Tests that call this rely on TearDown, or on their own restore, to hand m_Interface back to
    // the core.
    m_Core->SetCurInterface(nullptr);
    CCoreTestPeer::SetRootInterface(*m_Core, nullptr);
  }
};

// Names match without regard to case. 'VASE' answers -1 because "Vase" is already held, 'Nothing'
// because it was never registered, and the second removal because the first took the item. Without
// a root interface all three functions answer -1.
TEST_F(ApiInterfaceTest, TheInventoryTakesEachRegisteredNameOnce) {
  EXPECT_EQ(Answer("r = AddInventoryItem('Vase') .. AddInventoryItem('VASE')"), "0-1");
  EXPECT_EQ(Answer("r = AddInventoryItem('Nothing')"), "-1");
  EXPECT_EQ(Answer("r = IsItemInInventory('vase') .. IsItemInInventory('Key')"), "10");
  EXPECT_EQ(Answer("r = SupInventoryItem('vAse') .. SupInventoryItem('Vase')"), "0-1");
  CInterface* root = m_Interface;
  WithoutInterfaces();
  EXPECT_EQ(Answer("r = AddInventoryItem('Key') .. SupInventoryItem('Key') .. "
                   "IsItemInInventory('Key')"),
            "-1-1-1");
  CCoreTestPeer::SetRootInterface(*m_Core, root);
}

// Before any drag the name is nil. A drag of a registered name answers 0, and IsDraggedItem
// matches it whatever the case. Removing any name ends the drag, even one that was not dragged.
// Without a current interface every function answers -1 and GetDraggedItemName answers nil.
TEST_F(ApiInterfaceTest, DragsAreNamedWithoutRegardToCaseAndEndOnAnyRemoval) {
  EXPECT_EQ(Answer("r = HasDraggedItem() .. IsDraggedItem('Vase')"), "00");
  EXPECT_EQ(Answer("r = GetDraggedItemName()"), "nil");
  EXPECT_EQ(Answer("r = SetDraggedItem('Vase') .. IsDraggedItem('VASE') .. HasDraggedItem()"),
            "011");
  EXPECT_EQ(Answer("r = GetDraggedItemName()"), "Vase");
  EXPECT_EQ(Answer("r = RemDraggedItem('not dragged') .. HasDraggedItem()"), "00");
  // A name that is not registered passes no item: the drag ends.
  Answer("r = SetDraggedItem('Key')");
  EXPECT_EQ(Answer("r = SetDraggedItem('Nothing') .. HasDraggedItem()"), "00");
  Answer("r = SetDraggedItem('Key')");
  EXPECT_EQ(Run("UndoDrag()"), 0);  // no source: the scripts hear it, the drag goes on
  EXPECT_EQ(Answer("r = HasDraggedItem()"), "1");
  WithoutInterfaces();
  EXPECT_EQ(Answer("r = SetDraggedItem('Vase') .. RemDraggedItem('x') .. HasDraggedItem() .. "
                   "IsDraggedItem('Vase')"),
            "-1-1-1-1");
  EXPECT_EQ(Answer("r = GetDraggedItemName()"), "nil");
  EXPECT_EQ(Run("UndoDrag()"), 0);
}

// "Door" is a direct child of the root and "Inner" sits inside "Panel". GetWidgetItem matches only
// direct children by exact case, so 'door' and 'Inner' answer empty strings and the chunk yields
// just "|". SetNotifyWidget searches the whole tree without regard to case.
TEST_F(ApiInterfaceTest, WidgetItemsAreFoundAmongTheRootsChildrenOnly) {
  CContainerWidget* root = m_Interface->GetRoot();
  auto* door = new CWidget("Door", 0, 0, 0.5f, 0.5f, 0, -1, true, false);
  door->m_Item.Own(new NamedItem("DoorItem"));
  auto* panel = new CContainerWidget("Panel", 0, 0, 0.5f, 0.5f, 0, -1, true, false);
  auto* inner = new CWidget("Inner", 0, 0, 0.5f, 0.5f, 0, -1, true, false);
  inner->m_Item.Own(new NamedItem("InnerItem"));
  panel->AddWidget(inner, false);
  root->AddWidget(door, false);
  root->AddWidget(panel, false);
  EXPECT_EQ(Answer("r = GetWidgetItem('Door')"), "DoorItem");
  EXPECT_EQ(Answer("r = GetWidgetItem('door') .. '|' .. GetWidgetItem('Inner')"), "|");
  // SetNotifyWidget searches the tree, and tells the item.
  EXPECT_EQ(Answer("r = SetNotifyWidget('inner', 0)"), "0");
  EXPECT_FALSE(inner->m_Enabled);
  EXPECT_FALSE(inner->m_Item->IsEnabled());
  EXPECT_EQ(Answer("r = SetNotifyWidget('Inner', 1) .. SetNotifyWidget('None', 1)"), "0-1");
  EXPECT_TRUE(inner->m_Item->IsEnabled());
  EXPECT_EQ(Answer("r = SendCommandInterface('Open', 'x')"), "nil");
  WithoutInterfaces();
  EXPECT_EQ(Answer("r = GetWidgetItem('Door') .. '|' .. SetNotifyWidget('Door', 1)"), "|-1");
}

// A box id of -1 is refused before any box is built. The Lua text '\\\\' in C++ reaches Lua as an
// escaped backslash, so the stored background holds a single one.
TEST_F(ApiInterfaceTest, MessageBoxesNeedABoxIdAndACurrentInterface) {
  EXPECT_EQ(Answer("r = ShowMessageHBox(-1, '', 5, 1, 1)"), "-1");
  EXPECT_EQ(CMsgBox::GetBox(), nullptr);
  EXPECT_EQ(Answer("r = ShowMessageTBox(3, 'vyx\\\\Box.vyx', 'Hello', 1, 1)"), "0");
  EXPECT_TRUE(m_Interface->IsMsgBoxShown());
  EXPECT_EQ(CMsgBox::GetScriptHandle(), 3);
  EXPECT_EQ(CMsgBox::GetId(), 1);
  EXPECT_EQ(CMsgBox::GetLook().m_Background, "vyx\\Box.vyx");
  // Type 1 (both flags) builds two buttons; an empty file keeps the background.
  EXPECT_EQ(Answer("r = ShowMessageHBox(4, '', 5, 1, 0)"), "0");
  EXPECT_EQ(CMsgBox::GetLook().m_Background, "vyx\\Box.vyx");
  EXPECT_EQ(CMsgBox::GetBox()->FindByName("MsgBox_Button1"), nullptr);
  // Closing answers 0 and the interface no longer reports a shown box.
  EXPECT_EQ(Answer("r = CloseMessageBox()"), "0");
  EXPECT_FALSE(m_Interface->IsMsgBoxShown());
  WithoutInterfaces();
  EXPECT_EQ(Answer("r = ShowMessageTBox(3, '', 'Hello', 1, 1) .. ShowMessageHBox(3, '', 5, 1, 1) "
                   ".. CloseMessageBox()"),
            "-1-1-1");
}

// The script is created in the same state as the test's chunks. That lets Global("Heard") read
// what TALK.SoundNotify appended: one call whose four arguments were joined, ending in ';'.
TEST_F(ApiInterfaceTest, DialogueLinesWithoutASoundOrAnInterface) {
  // A negative line plays nothing: the interface's script hears its end at once.
  const std::int32_t handle = CScriptManager::NewHandle();
  WriteData("Scp\\Talk.scp",
            "TALK = {}\nHeard = ''\nfunction TALK.UnInitialize() end\n"
            "function TALK.SoundNotify(n, a, b, v) Heard = Heard .. n .. a .. b .. v .. ';' end\n");
  ASSERT_TRUE(m_Core->Scripts().CreateScript(nullptr, handle, "Scp\\Talk.scp"));
  m_Interface->GetSoundManager()->SetScriptHandle(handle);
  // Line -5 answers 0 with no sound played. The sound manager's script hears its end during the
  // same call.
  EXPECT_EQ(Answer("r = PlayDialog('Anna', 1, -5, 255, 255, 255)"), "0");
  EXPECT_EQ(Global("Heard"), "-5011;");
  // An unknown line is refused by the interface.
  EXPECT_EQ(Answer("r = PlayDialog('Anna', 1, 12, 255, 255, 255)"), "-1");
  EXPECT_EQ(Answer("r = StopDialog()"), "0");
  EXPECT_EQ(Answer("r = PlayMultipleChoiceDialog('Which?', 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 6)"), "0");
  WithoutInterfaces();
  EXPECT_EQ(Answer("r = PlayDialog('Anna', 1, 3, 0, 0, 0) .. StopDialog() .. "
                   "PlayMultipleChoiceDialog('x', 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 6)"),
            "-1-1-1");
}

// AllocTabCursor makes the cursor slots that SetCursor needs. Slot 16 is refused with a logged
// error, and the table is freed at the end by FreeTabCursor.
TEST_F(ApiInterfaceTest, CursorsAndTheMouse) {
  ASSERT_TRUE(m_Core->AllocTabCursor());
  EXPECT_EQ(Answer("r = SetCursor(16, 'vyx\\\\Arrow.vyx')"), "-1");
  EXPECT_NE(Log().find("Erreur( CCore \\ Cursor ) : Erreur handle curseur invalide !"),
            std::string::npos);
  EXPECT_EQ(Answer("r = SetMousePos(12, 34)"), "0");
  EXPECT_EQ(MousePosition.x, 12);
  EXPECT_EQ(MousePosition.y, 34);
  // The centre is traced from the display set in SetUp: 800 / 2 = 400 and 600 / 2 = 300.
  EXPECT_EQ(Answer("r = CenterMouse()"), "0");
  EXPECT_EQ(MousePosition.x, 400);
  EXPECT_EQ(MousePosition.y, 300);
  EXPECT_EQ(Answer("r = ShowCursor(0)"), "0");
  EXPECT_FALSE(m_Core->Input().CursorVisibility().m_Shown);
  EXPECT_EQ(Answer("r = ShowCursor(1)"), "0");
  EXPECT_TRUE(m_Core->Input().CursorVisibility().m_Shown);
  // With the centre-mouse option on, CenterView(1) starts centring and CenterView(2) stops it.
  CCoreTestPeer::SetCenterMouseOption(*m_Core, true);
  EXPECT_EQ(Run("CenterView(1)"), 0);
  EXPECT_TRUE(CCoreTestPeer::MouseCentring(*m_Core));
  EXPECT_EQ(Run("CenterView(2)"), 0);
  EXPECT_FALSE(CCoreTestPeer::MouseCentring(*m_Core));
  // ChangeCursor only queues: the slot is chosen when the queue is delivered.
  const std::int32_t before = CCoreTestPeer::CurrentCursor(*m_Core);
  EXPECT_EQ(Answer("r = ChangeCursor(3)"), "0");
  EXPECT_EQ(CCoreTestPeer::CurrentCursor(*m_Core), before);
  // ReleaseCursor answers nothing that is checked. Its effect is seen on slot 15 only.
  EXPECT_EQ(Run("ReleaseCursor()"), 0);
  EXPECT_TRUE(CCoreTestPeer::Slot15Released(*m_Core));
  WithoutInterfaces();
  EXPECT_EQ(Answer("r = ChangeCursor(3)"), "-1");
  m_Core->FreeTabCursor();
}

}  // namespace
