// The interface: widget events in their order and to their recipients, drag and drop, the hint's
// timing, the inventory, dialogue lines, the message box around the panorama, reloading, and
// handlers that change the tree in the middle of an update.
#include "ui/interface.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "interface_fixture.h"
#include "media/sound_manager_ex.h"
#include "support/core_test_peer.h"
#include "ui/txt_item.h"

namespace uitest {
namespace {

// A and B split the top half of the 640 by 480 screen at x 320, so (100, 100) is on A, (110, 100)
// stays on A and sends nothing, and (400, 100) is on B. Each event line reads
// recipient:widget/event/item/button, and with no scene only the "ui" script hears.
TEST_F(InterfaceTest, LeaveComesBeforeEnterAndEachEventReachesALoneScriptOnce) {
  AddWidget("A", 0.0f, 0.0f, 0.5f, 0.5f);
  AddWidget("B", 0.5f, 0.0f, 0.5f, 0.5f, new NamedItem("Door"));
  Frame(100, 100);
  EXPECT_EQ(Events(), "ui:A/Enter//0;");
  Frame(110, 100);
  EXPECT_EQ(Events(), "");
  Frame(400, 100);
  EXPECT_EQ(Events(), "ui:A/Leave//0;ui:B/Enter/Door/0;");
  // The widget's own notifications are kept apart from the scripts: A's Enter, A's Leave, then B's
  // Enter, in the same order as the script events.
  EXPECT_EQ(m_Interface->kinds, (std::vector<std::string>{"A:1", "A:2", "B:1"}));
  EXPECT_EQ(m_Interface->GetHoveredWidget()->GetName(), "B");
  // Off every widget, the root itself is hit.
  Frame(100, 400);
  // y 400 is below both widgets, which end at y 240, so B's Leave is followed by an Enter on the
  // root.
  EXPECT_EQ(Events(), "ui:B/Leave/Door/0;ui:Root/Enter//0;");
}

TEST_F(InterfaceTest, TheSceneScriptHearsEachEventFirst) {
  AddScene();
  AddWidget("A", 0.0f, 0.0f, 0.5f, 0.5f);
  Frame(100, 100);
  EXPECT_EQ(Events(), "scene:A/Enter//0;ui:A/Enter//0;");
  // Press, release, then a right press: the last field of each event is 1 for the left button and
  // 2 for the right, while Enter and Leave carry 0.
  Frame(100, 100, true);
  Frame(100, 100, false);
  Frame(100, 100, false, true);
  EXPECT_EQ(Events(),
            "scene:A/Clic//1;ui:A/Clic//1;scene:A/Release//1;ui:A/Release//1;"
            "scene:A/Clic//2;ui:A/Clic//2;");
  // The Release has its own notification kind, and the right-button press gives the same kind as
  // the left one.
  EXPECT_EQ(m_Interface->kinds, (std::vector<std::string>{"A:1", "A:3", "A:4", "A:3"}));
}

// Each event goes to both recipients by the handles of the event's start, -1 among them: the host
// answers a handle without a script with its line, once per event and handle, and the other
// script still hears the event. So does a script that a reload in the first handler took away.
TEST_F(InterfaceTest, AnEventForAHandleWithoutAScriptIsAnsweredByTheHostsLine) {
  // The log line is matched exactly and counted, so its spelling must follow the host's output
  // character for character.
  const std::string line = "Erreur ( CScriptManager \\ WidgetNotifyScript ) : Script introuvable !";
  const struct {
    const char* name;
    bool scene;
    bool sceneScript;
    bool ownScript;
    bool reloadInFirst;
    const char* heard;
    int lines;
  } cases[] = {
      {"no scene, no script", false, false, false, false, "", 2},
      {"the scene's script alone", true, true, false, false, "scene:A/Enter//0;scene:A/Clic//1;",
       2},
      {"a scene without a script", true, false, true, false, "ui:A/Enter//0;ui:A/Clic//1;", 2},
      {"both scripts", true, true, true, false,
       "scene:A/Enter//0;ui:A/Enter//0;scene:A/Clic//1;ui:A/Clic//1;", 0},
      {"a reload in the scene's handler", true, true, true, true,
       "scene:A/Enter//0;scene:Root/Enter//0;ui:Root/Enter//0;scene:Root/Clic//1;ui:Root/Clic//1;",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case remakes the interface, with or without its own script, so that no handle from the
    // previous case survives.
    m_Interface->Destroy();
    ASSERT_TRUE(m_Interface->Create(c.ownScript ? "Scp\\UI.scp" : ""));
    CCoreTestPeer::SetLevels(*m_Core, {});
    CCoreTestPeer::SetLevelCurrent(*m_Core, false);
    if (c.scene) AddScene();
    // Handle -1 gives the scene no script, so its share of each event falls to the host's line.
    if (c.scene && !c.sceneScript) m_Scene->SetScript(-1);
    AddWidget("A", 0.0f, 0.0f, 0.5f, 0.5f);
    // The left button is marked as up, so the pressed frame below counts as a fresh press and not
    // as a held button from the previous case.
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
    if (c.reloadInFirst) {
      Hook() = [this, done = false](const std::string& widget, const std::string&) mutable {
        // std::exchange returns the old flag, so the reload runs only on the first delivery about
        // A. The scene's script has heard A's Enter by then, but the interface's old script no
        // longer exists, which gives the single logged line in that case.
        if (widget == "A" && !std::exchange(done, true)) m_Interface->ReloadInterface();
      };
    }
    Events();
    m_Interface->kinds.clear();
    ClearLog();
    Frame(100, 100);
    Frame(100, 100, true);
    Hook() = nullptr;
    // With two events and one handle each, the cases missing a script expect two lines. The reload
    // case expects one line, because after the reload the root is hit and both scripts are live
    // again.
    EXPECT_EQ(Events(), c.heard);
    int lines = 0;
    // The search restarts one character past each match, so two occurrences next to each other are
    // still counted separately.
    for (std::size_t at = Log().find(line); at != std::string::npos;
         at = Log().find(line, at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, c.lines) << Log();
    // The widget's own notification does not hang on a script.
    if (!c.reloadInFirst) {
      // A's notifications for Enter and Clic arrive in every case where A still exists, whichever
      // scripts are missing.
      EXPECT_EQ(m_Interface->kinds, (std::vector<std::string>{"A:1", "A:3"}));
    }
  }
}

TEST_F(InterfaceTest, APressWhileDraggingDropsAndTheSecondScriptHearsItOnlyWhileTheDragGoesOn) {
  AddScene();
  AddWidget("Shelf", 0.0f, 0.0f, 0.5f, 0.5f, new NamedItem("Book"));
  NamedItem vase("Vase");
  m_Interface->SetDraggedItem(&vase);
  Frame(100, 100);
  Events();
  Frame(100, 100, true);
  // The drop carries the dragged item's name and then the shelf's own item name, and it comes only
  // from the press, not from the hover.
  EXPECT_EQ(Events(), "scene:Shelf/Drop/Vase/Book;ui:Shelf/Drop/Vase/Book;");
  EXPECT_EQ(m_Interface->kinds.back(), "Shelf:0");
  // The drop alone does not end the drag. It lasts until a script ends it, as the hook below does.
  EXPECT_EQ(m_Interface->GetDraggedItem(), &vase);  // the scripts end drags

  Hook() = [this](const std::string&, const std::string& event) {
    if (event == "Drop") m_Interface->SetDraggedItem(nullptr);
  };
  // The button is released first, so the next frame is a new press and drops again.
  Frame(100, 100, false);
  Events();
  m_Interface->kinds.clear();
  Frame(100, 100, true);
  // The scene's handler ended the drag, so the second script hears nothing and the widget receives
  // no drop notification.
  EXPECT_EQ(Events(), "scene:Shelf/Drop/Vase/Book;");
  EXPECT_TRUE(m_Interface->kinds.empty());
  EXPECT_EQ(m_Interface->GetDraggedItem(), nullptr);
}

TEST_F(InterfaceTest, ADraggableWidgetGivesItsItemUpAndUndoDragPutsItBack) {
  CWidget* tray = AddWidget("Tray", 0.0f, 0.0f, 0.5f, 0.5f, new NamedItem("Key"));
  tray->m_Draggable = true;
  // A non-default alignment is set so the reset to kDefaultItemAlign can be seen once the item
  // leaves.
  tray->m_ItemAlign = 1;
  CItem* key = tray->m_Item;
  Frame(100, 100);
  Frame(100, 100, false, true);  // the right button never drags
  EXPECT_EQ(m_Interface->GetDraggedItem(), nullptr);
  Frame(100, 100, true);
  EXPECT_EQ(m_Interface->GetDraggedItem(), key);
  EXPECT_EQ(tray->m_Item, nullptr);
  EXPECT_EQ(tray->m_ItemAlign, CWidget::kDefaultItemAlign);
  EXPECT_EQ(m_Interface->GetDragSource(), tray);
  EXPECT_EQ(m_Interface->GetDragWidget()->GetName(), "Dragged");
  Events();
  // UndoDrag returns the item to its source widget and stops there: no script is told.
  m_Interface->UndoDrag();
  EXPECT_EQ(tray->m_Item, key);
  EXPECT_EQ(m_Interface->GetDraggedItem(), nullptr);
  EXPECT_EQ(Events(), "");

  // A widget that keeps its item while dragged lends it: no source.
  tray->m_ItemLeavesOnDrag = false;
  Frame(100, 100, false);
  Frame(100, 100, true);
  EXPECT_EQ(m_Interface->GetDraggedItem(), key);
  EXPECT_EQ(tray->m_Item, key);
  EXPECT_EQ(m_Interface->GetDragSource(), nullptr);
  Events();
  m_Interface->UndoDrag();
  // A lent item cannot be put back, so UndoDrag reports it to the interface's script with an empty
  // widget name and leaves the ending of the drag to that script.
  EXPECT_EQ(Events(), "ui:/UndoDrag/Key/1;");
  EXPECT_EQ(m_Interface->GetDraggedItem(), key);  // until the script ends it
  m_Interface->SetDraggedItem(nullptr);
  EXPECT_EQ(tray->m_Item, key);  // detached from the drag, not deleted
}

// The item taken out of its widget is still the widget's: a reload or destruction mid-drag
// deletes it with the tree, or with the drag when the source is gone or shows another item by
// then.
TEST_F(InterfaceTest, DestroyingMidDragDeletesTheItemWithItsSourceWidget) {
  const struct {
    const char* name;
    bool reload;
    bool sourceGone;
    bool sourceRefilled;
  } cases[] = {
      {"reload", true, false, false},
      {"destroy", false, false, false},
      {"source deleted", false, true, false},
      {"source refilled", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The "destroy" case leaves no root behind, so the next case creates the interface again
    // before adding the tray.
    if (m_Interface->GetRoot() == nullptr) {
      ASSERT_TRUE(m_Interface->Create("Scp\\UI.scp"));
    }
    auto* key = new NamedItem("Key");
    // The weak reference becomes false once the key is deleted, so a leak shows up as a true value
    // after the reload or destruction.
    const CWeak<CItem> keyLife = key;
    CWidget* tray = AddWidget("Tray", 0.0f, 0.0f, 0.5f, 0.5f, key);
    tray->m_Draggable = true;
    Frame(100, 100);
    Frame(100, 100, true);
    ASSERT_EQ(m_Interface->GetDraggedItem(), key);
    ASSERT_EQ(m_Interface->GetDragSource(), tray);
    // After this, the tray shows another item, so the key can only be deleted with the drag, while
    // the tree deletes "Other".
    if (c.sourceRefilled) tray->m_Item.Own(new NamedItem("Other"));  // the tree deletes it
    if (c.sourceGone) {
      m_Interface->GetRoot()->RemoveWidget(tray);
      // The tray is removed and deleted first, so the dragged key has no owner left except the
      // drag.
      delete tray;
    }
    if (c.reload) {
      ASSERT_TRUE(m_Interface->ReloadInterface());
    } else {
      m_Interface->Destroy();
    }
    EXPECT_EQ(m_Interface->GetDraggedItem(), nullptr);
    // The sanitizer tree tells a second end; the weak reference tells a leak.
    EXPECT_FALSE(keyLife);
    // The press from this case is cleared so that the next case's press starts a new drag.
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
  }
}

TEST_F(InterfaceTest, ASecondDragDoesNotReplaceTheFirst) {
  NamedItem a("A");
  NamedItem b("B");
  m_Interface->SetDraggedItem(&a);
  // While a drag is already on, a second item is ignored, not swapped in.
  m_Interface->SetDraggedItem(&b);
  EXPECT_EQ(m_Interface->GetDraggedItem(), &a);
  m_Interface->ShowDraggedItem(false);
  EXPECT_FALSE(m_Interface->GetDragWidget()->m_Visible);
  m_Interface->SetDraggedItem(nullptr);
  // The drag was ended just before, so UndoDrag has nothing to act on and sends no event.
  m_Interface->UndoDrag();  // nothing dragged: nothing happens
  EXPECT_EQ(Events(), "");
}

TEST_F(InterfaceTest, AHiddenCursorSilencesTheWidgetsAndShowingItSendsANewEnter) {
  AddWidget("A", 0.0f, 0.0f, 0.5f, 0.5f);
  Frame(100, 100);
  EXPECT_EQ(Events(), "ui:A/Enter//0;");
  m_Core->ShowCursor(false);
  // While the cursor is hidden, neither a press nor a move to another spot reaches any script.
  Frame(100, 100, true);
  Frame(400, 400);
  EXPECT_EQ(Events(), "");
  // The mouse is placed on A before the cursor is shown again, so the first visible frame sends a
  // new Enter on A even though the position never changed.
  MousePosition = {100, 100};
  m_Core->ShowCursor(true);
  Frame(100, 100);
  EXPECT_EQ(Events(), "ui:A/Enter//0;");
}

TEST_F(InterfaceTest, TheHintArmsAfterMoreThanASecondOverAWidgetWithAHint) {
  CWidget* door = AddWidget("Door", 0.0f, 0.0f, 0.5f, 0.5f, new NamedItem("Door"));
  door->SetTextId(5);
  ASSERT_TRUE(door->HasHint());
  EXPECT_EQ(door->GetHintText(), "Open the door");
  AddWidget("Wall", 0.5f, 0.0f, 0.5f, 0.5f);
  // The fifth argument is the frame time in milliseconds. The hover begins at 5000, so 6000 is
  // exactly one second and not yet enough, while 6001 arms the hint.
  Frame(100, 100, false, false, 5000);  // the clock starts with the hover
  Frame(100, 100, false, false, 6000);
  EXPECT_FALSE(m_Interface->IsHintArmed());
  Frame(100, 100, false, false, 6001);
  EXPECT_TRUE(m_Interface->IsHintArmed());
  // Moving onto Wall disarms the hint at once. Wall has no hint text, so even three seconds later
  // nothing is armed.
  Frame(400, 100, false, false, 6003);
  EXPECT_FALSE(m_Interface->IsHintArmed());
  Frame(400, 100, false, false, 6004);
  Frame(400, 100, false, false, 9000);
  EXPECT_FALSE(m_Interface->IsHintArmed());  // no hint text
}

TEST_F(InterfaceTest, TheInventoryRefusesANinthItemAndANameItHoldsInAnyCase) {
  std::vector<std::unique_ptr<NamedItem>> items;
  for (const char* name : {"Key", "Map", "Lamp", "Rope", "Coin", "Ring", "Note", "Cup", "Hat"}) {
    items.push_back(std::make_unique<NamedItem>(name));
  }
  NamedItem upper("KEY");
  EXPECT_FALSE(m_Interface->AddInventoryItem(nullptr));
  // The list holds at most eight items, so the ninth, "Hat", is refused, as is a null item.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(m_Interface->AddInventoryItem(items[i].get()));
  EXPECT_FALSE(m_Interface->AddInventoryItem(items[8].get()));
  ASSERT_TRUE(m_Interface->RemoveInventoryItem("cup"));
  // Names match without regard to case: "cup" removes "Cup", and "KEY" is refused because "Key" is
  // already held.
  EXPECT_FALSE(m_Interface->AddInventoryItem(&upper));
  EXPECT_EQ(m_Interface->FindInventoryItem("LAMP"), items[2].get());
  EXPECT_TRUE(m_Interface->IsInventoryItem(items[2].get()));
  // The membership check compares pointers, so an item that only shares a name with a held one is
  // not found.
  EXPECT_FALSE(m_Interface->IsInventoryItem(&upper));
  EXPECT_TRUE(m_Interface->RemoveInventoryItem("map"));
  EXPECT_FALSE(m_Interface->RemoveInventoryItem("map"));

  // One cursor for every interface: another list's enumeration ends this one's.
  std::vector<std::string> names;
  for (const char* name = m_Interface->GetNextInventoryItemName(true); name != nullptr;
       name = m_Interface->GetNextInventoryItemName(false)) {
    names.push_back(name);
  }
  // Enumeration follows the order of insertion, without the removed "Map" and "Cup".
  EXPECT_EQ(names, (std::vector<std::string>{"Key", "Lamp", "Rope", "Coin", "Ring", "Note"}));
  CInterface other;
  // Starting the empty interface's enumeration moves the cursor that every interface shares.
  EXPECT_EQ(other.GetNextInventoryItemName(true), nullptr);  // empty list
  // The cursor was reset by the other interface, so continuing this enumeration gives nothing.
  EXPECT_EQ(m_Interface->GetNextInventoryItemName(false), nullptr);
  m_Interface->ClearInventory();
  EXPECT_TRUE(m_Interface->Inventory().empty());
}

TEST_F(InterfaceTest, ARegisteredItemDeletedByTheRegistryLeavesTheInventoryAndTheDrag) {
  m_Core->RegisterItem(new NamedItem("Vase"));
  m_Core->RegisterItem(new NamedItem("Coin"));
  ASSERT_TRUE(m_Interface->AddInventoryItemByName("vase"));
  EXPECT_FALSE(m_Interface->AddInventoryItemByName("nothing"));
  m_Interface->SetDraggedItem(m_Core->GetRegisteredItem("Coin"));
  // Deleting items through the registry removes them from the inventory and ends the drag that
  // held the coin.
  EXPECT_TRUE(m_Core->DestroyRegisteredItem("Vase"));
  EXPECT_TRUE(m_Core->DestroyRegisteredItem("Coin"));
  EXPECT_TRUE(m_Interface->Inventory().empty());
  EXPECT_EQ(m_Interface->GetDraggedItem(), nullptr);
}

TEST_F(InterfaceTest, DialogueLinesAreVoiceSoundsNamedAfterTheLine) {
  CSoundManagerEx* sounds = m_Interface->GetSoundManager();
  ASSERT_NE(sounds, nullptr);
  // No sound device here: the creation fails and names the file it tried.
  EXPECT_FALSE(m_Interface->PlayDialog("Anna", 1, 7, 0xFFFFFFFF, sounds));
  EXPECT_NE(Log().find("Erreur création son wav\\Fichtest.wav pour réplique 7 !"),
            std::string::npos)
      << Log();
  ClearLog();
  EXPECT_FALSE(m_Interface->PlayDialog("Anna", 1, 99, 0xFFFFFFFF, sounds));
  EXPECT_NE(Log().find("Error ( CInterface \\ PlayDialog ) : Invalide handle (99) !"),
            std::string::npos);
  ClearLog();
  EXPECT_FALSE(m_Interface->PlayDialog("Anna", 1, 8, 0xFFFFFFFF, nullptr));
  EXPECT_NE(Log().find("Erreur ( CInterface \\ PlayDialog ) : Erreur soundmanager de 8 invalide !"),
            std::string::npos);
  // A refused line gives the cursor back.
  EXPECT_FALSE(m_Interface->IsDialogPlaying());
  EXPECT_TRUE(m_Core->Input().CursorVisibility().m_Shown);
  EXPECT_EQ(m_Services.switches.back(), "Z1");
}

TEST_F(InterfaceTest, TheMessageBoxShrinksThePanoramaScreenAndCloseRestoresIt) {
  AddWidget("A", 0.0f, 0.0f, 1.0f, 1.0f);
  // Showing the box makes it the root's last child and the modal widget, and it records the first
  // screen value below.
  m_Interface->ShowMsgBox(1, 0, "Saved", 0.6f, 0.2f, nullptr, 0, 0);
  CContainerWidget* box = CMsgBox::GetBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(m_Interface->IsMsgBoxShown());
  EXPECT_EQ(m_Interface->GetModalWidget(), box);
  EXPECT_EQ(m_Interface->GetRoot()->Children().back(), box);
  EXPECT_EQ(CMsgBox::GetScriptHandle(), m_Interface->GetScriptId());  // 0: the interface's
  m_Interface->CloseMsgBox();
  EXPECT_FALSE(m_Interface->IsMsgBoxShown());
  EXPECT_EQ(m_Interface->GetModalWidget(), nullptr);
  EXPECT_FALSE(box->m_Visible);
  EXPECT_FALSE(box->m_Enabled);
  // Closing the box hides and disables it and takes it out of the root, which leaves only A; the
  // box object itself is kept.
  EXPECT_EQ(m_Interface->GetRoot()->Children().size(), 1u);
  EXPECT_EQ(CMsgBox::GetBox(), box);  // kept until the next box
  // The screen values are recorded once when the box is shown and once when it is closed.
  EXPECT_EQ(m_Services.screens,
            (std::vector<std::vector<float>>{{0, 0, 0, 0}, {0, 1.0f, 0, 1.0f}}));
}

TEST_F(InterfaceTest, TheCoresQuestionsGoThroughTheCurrentInterfacesBox) {
  // The core forwards to the current interface's box, passing the background file and script
  // handle 6 as given.
  EXPECT_TRUE(m_Core->ShowMessageBox("vyx\\Ask.vyx", "Quit?", true, true, 6));
  EXPECT_TRUE(m_Interface->IsMsgBoxShown());
  EXPECT_EQ(CMsgBox::GetLook().m_Background, "vyx\\Ask.vyx");
  EXPECT_EQ(CMsgBox::GetScriptHandle(), 6);
  EXPECT_EQ(CMsgBox::GetId(), 1);
  m_Core->CloseMessageBox(0);
  EXPECT_FALSE(m_Interface->IsMsgBoxShown());
  // Kept without a new one: no name, or an empty one (as the scripts pass it).
  for (const char* none : {static_cast<const char*>(nullptr), ""}) {
    // A null or empty background name keeps the previous look instead of clearing it.
    EXPECT_TRUE(m_Core->ShowMessageBoxId(none, 5, true, false, 0));
    EXPECT_EQ(CMsgBox::GetLook().m_Background, "vyx\\Ask.vyx") << (none ? "empty" : "null");
    EXPECT_TRUE(m_Core->ShowMessageBox(none, "Quit?", true, true, 0));
    EXPECT_EQ(CMsgBox::GetLook().m_Background, "vyx\\Ask.vyx") << (none ? "empty" : "null");
  }
  m_Core->SetCurInterface(nullptr);
  // With no current interface, both kinds of question fail, and closing the box does nothing.
  EXPECT_FALSE(m_Core->ShowMessageBox(nullptr, "Quit?", true, true, 0));
  EXPECT_FALSE(m_Core->ShowMessageBoxId(nullptr, 5, true, true, 0));
  m_Core->CloseMessageBox(0);  // nothing to close
  // The look is stored statically, so it is reset here to keep it from reaching later tests.
  CMsgBox::GetLook() = {};
}

TEST_F(InterfaceTest, AnUnknownBoxTypeShowsTheKeptBoxOnceInOneRoot) {
  RecordingInterface other(640, 480);
  ASSERT_TRUE(other.Create(""));
  m_Interface->ShowMsgBox(1, 0, "Saved", 0.6f, 0.2f, nullptr, 0, 0);
  CContainerWidget* box = CMsgBox::GetBox();
  // Type 9 creates no new box, so the kept one is shown again and is still held once by the root.
  m_Interface->ShowMsgBox(1, 9, "Nothing", 0.6f, 0.2f, nullptr, 0, 0);
  EXPECT_EQ(CMsgBox::GetBox(), box);
  EXPECT_EQ(m_Interface->GetRoot()->Children().size(), 1u);
  // Showing the box from another interface moves it there, leaving this root empty and this
  // interface without a shown box.
  other.ShowMsgBox(1, 9, "Nothing", 0.6f, 0.2f, nullptr, 0, 0);
  EXPECT_TRUE(m_Interface->GetRoot()->Children().empty());
  EXPECT_FALSE(m_Interface->IsMsgBoxShown());
  EXPECT_EQ(other.GetModalWidget(), box);
  other.Destroy();
  // Destroying the interface that holds the box deletes it, and the static pointer is cleared with
  // it.
  EXPECT_EQ(CMsgBox::GetBox(), nullptr);
}

// A box shown again is the root's last child, drawn over what was added since, and held once.
TEST_F(InterfaceTest, ABoxShownAgainComesBackOnTopOfWhatWasAddedSince) {
  m_Interface->ShowMsgBox(1, 0, "Saved", 0.6f, 0.2f, nullptr, 0, 0);
  CContainerWidget* box = CMsgBox::GetBox();
  ASSERT_NE(box, nullptr);
  AddWidget("A", 0.0f, 0.0f, 1.0f, 1.0f);
  // The shown box is taken out and added again, so it ends up after A even though A was added
  // later.
  m_Interface->ShowMsgBox(1, 9, "Nothing", 0.6f, 0.2f, nullptr, 0, 0);
  const auto& children = m_Interface->GetRoot()->Children();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children.front()->GetName(), "A");
  EXPECT_EQ(children.back(), box);
  m_Interface->CloseMsgBox();
}

TEST_F(InterfaceTest, ReloadingMakesTheInterfaceAgainFromItsScript) {
  AddWidget("A", 0.0f, 0.0f, 0.5f, 0.5f);
  NamedItem key("Key");
  m_Interface->AddInventoryItem(&key);
  const std::int32_t before = m_Interface->GetScriptId();
  ASSERT_TRUE(m_Interface->ReloadInterface());
  // The reload creates a new script from the same file and starts with an empty tree and an empty
  // inventory. The sound manager follows the new script handle.
  EXPECT_NE(m_Interface->GetScriptId(), before);
  EXPECT_EQ(m_Interface->GetScriptFile(), "Scp\\UI.scp");
  EXPECT_TRUE(m_Interface->GetRoot()->Children().empty());
  EXPECT_TRUE(m_Interface->Inventory().empty());
  EXPECT_EQ(m_Interface->GetSoundManager()->GetScriptHandle(), m_Interface->GetScriptId());
  Frame(100, 100);
  // A no longer exists, so the first frame hits the root.
  EXPECT_EQ(Events(), "ui:Root/Enter//0;");
}

// Handlers run inside the update: whatever they delete is never touched afterwards.
TEST_F(InterfaceTest, HandlersMayCloseTheBoxReloadOrDestroyTheDraggedItemMidUpdate) {
  AddScene();
  const struct {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"close box", [this] { m_Interface->CloseMsgBox(); }},
      {"new box", [this] { m_Interface->ShowMsgBox(2, 0, "again", 0, 0, nullptr, 0, 0); }},
      {"reload", [this] { m_Interface->ReloadInterface(); }},
      {"destroy dragged", [this] { m_Core->DestroyRegisteredItem("Vase"); }},
      {"end drag", [this] { m_Interface->SetDraggedItem(nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The vase is registered and the box shown on each pass, because the cleanup at the end of the
    // loop removes both.
    m_Core->RegisterItem(new NamedItem("Vase"));
    m_Interface->ShowMsgBox(1, 0, "Hello", 0.6f, 0.2f, nullptr, 0, 0);
    m_Interface->SetDraggedItem(m_Core->GetRegisteredItem("Vase"));
    // The handler runs on both Enter and Drop, so each change happens during the first frame's
    // hover and again if a drop occurs.
    Hook() = [&](const std::string&, const std::string& event) {
      if (event == "Enter" || event == "Drop") c.act();
    };
    Frame(320, 240);  // over the box (the root when it has no size)
    EXPECT_EQ(m_Interface->GetHoveredWidget(), nullptr);
    Hook() = nullptr;
    // These frames run with the hook cleared. They move, press and release where the deleted
    // objects were, and the sanitizer tree reports any use of freed memory.
    Frame(320, 240);
    Frame(320, 240, true);
    Frame(320, 240, false);
    Events();
    // In the cases where the vase was already destroyed, this second call finds nothing to delete.
    m_Core->DestroyRegisteredItem("Vase");
    m_Interface->CloseMsgBox();
  }
}

}  // namespace
}  // namespace uitest
