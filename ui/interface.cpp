/*
 * Runs one interface module. It makes its sound manager, script and widget tree, and each frame
 * turns changes of the mouse into events, told first to the current scene's script, then to the
 * interface's own script, then to the widget itself. Hover, hint timing, drag and drop, the
 * inventory list, the message box and dialogue state are fields shared by these methods. Any
 * handler may end the interface, so each call into scripts or widgets is wrapped in LivesOn and
 * followed by an early return, and widgets are checked again with InTree before they are touched.
 * Destroy ends what Create made, and ReloadInterface runs the two in that order.
 */
#include "ui/interface.h"

#include <strings.h>

#include <algorithm>
#include <new>
#include <utility>

#include "core/core_services.h"
#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/frame_input.h"
#include "core/string_manager.h"
#include "framework/log.h"
#include "framework/program_clock.h"
#include "framework/script_calls.h"
#include "media/sound.h"
#include "media/sound_manager_ex.h"
#include "script/script_manager.h"
#include "ui/cursor_item.h"
#include "ui/item.h"
#include "ui/msg_box.h"
#include "ui/txt_item.h"
#include "ui/widget.h"

namespace {

// The enumeration cursor of GetNextInventoryItemName, shared by every interface.
const CInterface* s_EnumOwner = nullptr;
// Index of the next name in s_EnumOwner's inventory; it means nothing while another interface or
// none owns the cursor.
std::size_t s_EnumNext = 0;

// Case-insensitive, so "Key" and "KEY" count as one name; the item must not be null.
bool SameName(const CItem* item, const char* name) {
  return strcasecmp(item->GetName().c_str(), name) == 0;
}

// An empty string stands for no item, so events about an empty widget still carry a name.
std::string ItemName(const CItem* item) { return item != nullptr ? item->GetName() : ""; }

}  // namespace

CInterface::CInterface(std::int32_t designWidth, std::int32_t designHeight)
    : m_DesignWidth(designWidth), m_DesignHeight(designHeight) {}

CInterface::~CInterface() {
  // The qualified call runs this class's Destroy, and only if the interface was not already
  // retired.
  if (!IsRetired()) CInterface::Destroy();
  // Otherwise the shared cursor would keep pointing at a destroyed interface.
  if (s_EnumOwner == this) s_EnumOwner = nullptr;
}

bool CInterface::Create(const char* scriptFile) {
  // The script runs as it loads and may ask for a new game, which remakes this very interface: an
  // interface being made refuses that until it is made.
  const bool outer = !std::exchange(m_Making, true);
  // Make stores scriptFile into m_CreateScript, so a caller passing that string's own buffer would
  // see it overwritten; ReloadInterface passes a copy for this reason.
  const bool made = Make(scriptFile);
  // Only the outermost call clears the flag. A Create nested in ReloadInterface found it already
  // set, leaves it set, and ReloadInterface clears it afterwards.
  if (outer) m_Making = false;
  return made;
}

bool CInterface::Make(const char* scriptFile) {
  m_SoundManager = new (std::nothrow) CSoundManagerEx();
  if (m_SoundManager == nullptr) {
    WriteLog("Erreur ( CInterface \\ Create ) : Erreur allocation sound manager !\n");
    return false;
  }
  // Registered before the module's script is created, and later given the script handle.
  Engine().RegisterSoundManager(m_SoundManager);
  if (!CModule::Create("Interface", scriptFile, 0.0f)) {
    WriteLog("Erreur ( CInterface \\ Create ) : Erreur appel fonction de base !\n");
    return false;
  }
  // The root spans the whole screen. Positions here are fractions of the screen, so 1.0 is the
  // right or bottom edge; ShowHint clamps against that.
  m_Root = new CContainerWidget("Root", 0.0f, 0.0f, 1.0f, 1.0f, 0, -1, true, false);
  m_HintWidget = new CWidget("Hint", 0.0f, 0.0f, 0.0f, 0.0f, 0, -1, false, false);
  // Kept so ReloadInterface can remake the interface from the same script.
  m_CreateScript = scriptFile != nullptr ? scriptFile : "";
  m_SoundManager->SetScriptHandle(m_ScriptId);
  return true;
}

bool CInterface::Initialize(const char*) {
  // -1 means the module has no script to initialise.
  if (m_ScriptId != -1) Engine().Scripts().InitializeScript(m_ScriptId);
  return true;
}

void CInterface::Destroy() {
  CModule::Destroy();
  if (m_SoundManager != nullptr) {
    // The script handle is cleared before the sounds are destroyed, so their endings reach no
    // script.
    m_SoundManager->SetScriptHandle(-1);
    m_SoundManager->DestroyAllSounds();
    Engine().UnRegisterSoundManager(m_SoundManager);
    Retire(m_SoundManager);
    m_SoundManager = nullptr;
  }
  // The inventory holds only pointers; clearing it ends none of the items.
  m_Inventory.clear();
  // An item dragged out of a widget of this tree goes back there, owned as it was: the tree ends
  // it only when it was the tree's.
  CWidget* source = m_DragSource.Get();
  // The item goes back only to a source that is still in this tree and whose slot is still empty.
  if (m_DragWidget != nullptr && InTree(source) && source->m_Item == nullptr) {
    source->m_Item = std::move(m_DragWidget->m_Item);
  }
  if (m_Root != nullptr) {
    // The shared box leaves the tree before the root is retired, and this interface stops owning
    // it.
    m_Root->RemoveWidget(CMsgBox::GetBox());
    if (CMsgBox::GetOwner() == this) CMsgBox::SetOwner(nullptr);
    Retire(m_Root);
    m_Root = nullptr;
  }
  Retire(m_HintWidget);
  m_HintWidget = nullptr;
  m_HintArmed = false;
  CMsgBox::Destroy();
  m_MsgBoxShown = false;
  // The drag widget ends after its item may have gone back to its source.
  DeleteDragWidget();
  m_Modal = nullptr;
  SetHovered(nullptr);
  m_DragSource = {};
}

bool CInterface::ReloadInterface() {
  // Asked while this interface is made or remade, or after it went: refused, as the step under way
  // would leave the remade parts to no one.
  if (m_Making || IsRetired()) return false;
  m_Making = true;
  m_Remakes.Changed();
  // A copy, because Create overwrites m_CreateScript while it reads the path.
  const std::string scriptFile = m_CreateScript;
  Destroy();
  // Destroy may end this interface, and then nothing is remade.
  const bool made = !IsRetired() && Create(scriptFile.c_str());
  m_Making = false;
  return made;
}

// ---------------------------------------------------------------------------------------------
// The event loop

std::int32_t CInterface::FirstRecipient() const {
  // While a scene is current, its script hears widget events before the interface's own script
  // does.
  const CModule* scene = Engine().GetCurSceneModule();
  return scene != nullptr ? scene->GetScriptId() : m_ScriptId;
}

template <typename Condition>
bool CInterface::Deliver(std::string widget, const char* event, std::string item, const char* text,
                         Condition secondWhile) {
  // Both handles are read once, so a handler that changes the scene does not redirect the second
  // call.
  const std::int32_t first = FirstRecipient();
  const std::int32_t second = m_ScriptId;
  CScriptManager& scripts = Engine().Scripts();
  const auto tell = [&](std::int32_t script) {
    return LivesOn(*this, [&] {
      scripts.WidgetNotifyScript(script, widget.c_str(), event, item.c_str(), text);
    });
  };
  // Both are the handles of the event's start, -1 among them: the host answers a handle without
  // a script with its line.
  if (!tell(first)) return false;
  // The second script is told only when it differs from the first and secondWhile still holds. For
  // Drop, that means only while the drag still exists.
  if (second != first && secondWhile()) return tell(second);
  return true;
}

bool CInterface::Deliver(std::string widget, const char* event, std::string item,
                         const char* text) {
  return Deliver(widget, event, item, text, [] { return true; });
}

// Visible through the root, or through the modal when the modal is a container. A plain modal
// widget counts only if it is itself visible.
bool CInterface::Shown(const CWidget* widget) const {
  if (widget == nullptr || widget->IsRetired()) return false;
  if (m_Root != nullptr && m_Root->Shows(widget)) return true;
  if (const auto* modal = dynamic_cast<const CContainerWidget*>(m_Modal)) {
    return modal->Shows(widget);
  }
  return widget == m_Modal && m_Modal->m_Visible;
}

// Membership only; visibility plays no part, unlike Shown.
bool CInterface::InTree(const CWidget* widget) const {
  if (widget == nullptr || widget->IsRetired() || m_Root == nullptr) return false;
  return widget == m_Root || m_Root->Contains(widget);
}

void CInterface::SetHovered(CWidget* widget) { m_Hovered = widget; }

void CInterface::Update(std::int32_t milliseconds) {
  const auto updateSounds = [&] {
    if (m_SoundManager != nullptr) m_SoundManager->Update(milliseconds);
  };
  // A sound's handler may end the interface.
  if (!LivesOn(*this, updateSounds)) return;
  // Mouse events are read only while the cursor is shown; otherwise only the widgets update.
  const bool interactive = Engine().Input().CursorVisibility().m_Shown;
  if (interactive && !MouseEvents(milliseconds)) return;
  // While a modal is up and the mouse is active, only the modal updates, not the rest of the root.
  CWidget* tree = interactive && m_Modal != nullptr ? m_Modal : m_Root;
  const auto updateTree = [&] {
    if (tree != nullptr) tree->Update(milliseconds);
  };
  // An item's handler in the tree may end the interface.
  if (!LivesOn(*this, updateTree)) return;
  if (m_BaseDocOpen) UpdateBaseDoc(milliseconds);
}

// Returns false as soon as a handler ends the interface, which tells Update to stop the frame.
bool CInterface::MouseEvents(std::int32_t milliseconds) {
  CWidget* top = m_Modal != nullptr ? m_Modal : m_Root;
  if (top == nullptr) return true;
  CEngineInterface& engine = Engine();
  const std::optional<ScreenPoint> mouse = MouseOnScreen();
  // The widget hit stays valid memory for the whole frame, whatever the handlers end.
  CWidget* hit = mouse ? top->HitTest(mouse->x, mouse->y) : nullptr;
  // A widget's own answer to an event, after which the interface may be gone.
  const auto widgetEvent = [this](CWidget* widget, std::int32_t kind, std::uintptr_t value) {
    return LivesOn(*this, [&] { OnWidgetEvent(widget, kind, value); });
  };

  // A hovered widget ended since the last frame is forgotten without a word.
  if (CWidget* old = GetHoveredWidget(); hit != old) {
    if (old != nullptr) {
      SetHovered(nullptr);
      // Leaving a widget restarts the hint delay and hides any armed hint.
      m_HoverStart = 0;
      m_HintArmed = false;
      // The weak reference notices when the Leave script ends the old widget, so the widget's own
      // Leave is then skipped.
      const CWeak<CWidget> leaving = old;
      if (!Deliver(old->GetName(), "Leave", ItemName(old->m_Item), "0")) return false;
      if (leaving && !widgetEvent(old, kLeave, 0)) return false;
    }
    if (InTree(hit)) {
      m_HoverStart = 0;
      m_HintArmed = false;
      if (!Deliver(hit->GetName(), "Enter", ItemName(hit->m_Item), "0")) return false;
      if (InTree(hit) && !widgetEvent(hit, kEnter, 0)) return false;
      engine.SelectCursor(8);
    }
    // The hit becomes hovered only if it survived its Enter handlers.
    SetHovered(InTree(hit) ? hit : nullptr);
  }

  // Acts only on a change of the left button since the last frame, and only over a widget in the
  // tree.
  if (engine.Input().LeftButton() != engine.Input().PreviousLeftButton() && InTree(hit)) {
    // A press while something is dragged is a drop on the hit widget. The text argument carries
    // the name of the item that widget already holds.
    if (engine.Input().LeftButton() && m_DragWidget != nullptr) {
      CItem* dragged = GetDraggedItem();
      // The drag goes on until a handler ends it; only then may the dragged item be gone.
      const CWidget* drag = m_DragWidget;
      const auto dragging = [drag] { return !drag->IsRetired(); };
      if (!Deliver(hit->GetName(), "Drop", ItemName(dragged), ItemName(hit->m_Item).c_str(),
                   dragging)) {
        return false;
      }
      if (dragging() && InTree(hit) &&
          !widgetEvent(hit, kDrop, reinterpret_cast<std::uintptr_t>(dragged))) {
        return false;
      }
    } else if (engine.Input().LeftButton()) {
      if (!Deliver(hit->GetName(), "Clic", ItemName(hit->m_Item), "1")) return false;
      if (InTree(hit) && !widgetEvent(hit, kClic, 1)) return false;
      if (InTree(hit) && hit->m_Draggable && hit->m_Item != nullptr) {
        CItem* item = hit->m_Item;
        // SetDraggedItem ignores the call while another drag runs. The check below therefore
        // confirms that this item is really the one being dragged.
        SetDraggedItem(item);
        if (hit->m_ItemLeavesOnDrag && GetDraggedItem() == item) {
          // Set after SetDraggedItem, which clears the source. The widget gives its item to the
          // drag, and UndoDrag or Destroy can later return it here.
          m_DragSource = hit;
          m_DragWidget->m_Item = std::move(hit->m_Item);
          hit->m_ItemAlign = CWidget::kDefaultItemAlign;
        }
      }
    } else {
      if (!Deliver(hit->GetName(), "Release", ItemName(hit->m_Item), "1")) return false;
      if (InTree(hit) && !widgetEvent(hit, kRelease, 1)) return false;
    }
  }

  // The right button follows the same steps, with "2" as the button code.
  if (engine.Input().RightButton() != engine.Input().PreviousRightButton() && InTree(hit)) {
    const bool pressed = engine.Input().RightButton();
    if (!Deliver(hit->GetName(), pressed ? "Clic" : "Release", ItemName(hit->m_Item), "2")) {
      return false;
    }
    if (InTree(hit) && !widgetEvent(hit, pressed ? kClic : kRelease, 2)) return false;
  }

  // m_HoverStart of 0 means not yet timed, so this frame's time is stored. The hint is armed once
  // more than m_HintDelay has passed over a hovered widget; with a delay of 500, a start of 1000
  // and a time of 1600, the elapsed 600 arms it.
  if (m_HoverStart == 0) {
    m_HoverStart = milliseconds;
  } else if (CWidget* hovered = GetHoveredWidget();
             hovered != nullptr && ElapsedMs(milliseconds, m_HoverStart) > m_HintDelay) {
    m_HintArmed = hovered->HasHint();
  }
  return true;
}

void CInterface::OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) {
  // While the message box is shown it sees the event first. The widget gets OnNotify only if both
  // the interface and the widget survive.
  if (m_MsgBoxShown) {
    // The box's callback may close or rebuild the box under the widget.
    if (!LivesOn(*this, [&] { CMsgBox::OnButton(widget, kind, value); }) || !InTree(widget)) {
      return;
    }
  }
  widget->OnNotify(kind, value);
}

void CInterface::ForgetHoveredWidget() { SetHovered(nullptr); }

// ---------------------------------------------------------------------------------------------
// Drawing, the hint and the display

void CInterface::Draw() {
  if (m_Root != nullptr) m_Root->Draw();
  // The dragged item is drawn after the tree, so it sits on top, following the mouse.
  if (m_DragWidget != nullptr && m_DragWidget->m_Visible) {
    if (const std::optional<ScreenPoint> mouse = MouseOnScreen()) {
      m_DragWidget->SetPosition(mouse->x, mouse->y);
    }
    m_DragWidget->Draw();
  }
  if (m_BaseDocOpen) DrawBaseDoc();
}

void CInterface::ShowHint() {
  CEngineInterface& engine = Engine();
  CWidget* hovered = GetHoveredWidget();
  const std::optional<ScreenPoint> mouse = InteractiveMouse();
  if (!m_HintArmed || hovered == nullptr || !hovered->HasHint() || !Shown(hovered) || !mouse ||
      hovered->m_Item == nullptr || !hovered->m_Item->IsVisible()) {
    return;
  }
  // The hint widget is rebuilt on every call from the hovered widget's current text.
  Retire(m_HintWidget);
  m_HintWidget = nullptr;
  auto* text = new CTxtItem();
  text->Create("Hint", hovered->GetHintText().c_str(), 0, &m_HintTextColour, 0.0f, 0.0f, 4, 0,
               -1.0f, -1.0f);
  text->m_Box = true;
  text->m_BoxColour = m_HintBackColour;

  CCursorItem* cursor = engine.GetCurCursor();
  const float cursorWidth = cursor != nullptr ? cursor->GetWidth() : 0.0f;
  const float cursorHeight = cursor != nullptr ? cursor->GetHeight() : 0.0f;
  // Below the cursor and half a cursor width to its right.
  float x = mouse->x + 0.5f * cursorWidth;
  float y = mouse->y + cursorHeight;
  const float width = text->GetWidth();
  const float height = text->GetHeight();
  m_HintWidget = new CWidget("Hint", 0.0f, 0.0f, width, height, 0, -1, false, false);
  m_HintWidget->m_Item.Own(text);
  if (y > 1.0f) y = 1.0f;
  // Clamped into the screen. With the mouse x at 0.95, a cursor width of 0.04 and a width of 0.2,
  // x becomes 0.97, then 1.0 - 0.2 = 0.8.
  if (x + width > 1.0f) x = 1.0f - width;
  if (x < 0.0f) x = 0.0f;
  // A hint that would run past the bottom goes above the cursor instead. With y at 0.95, a height
  // of 0.1 and a cursor height of 0.05, y becomes 0.8.
  if (y + height > 1.0f) {
    y -= height + cursorHeight;
    if (y < 0.0f) y = cursorHeight;
  }
  m_HintWidget->SetPosition(x, y);
  m_HintWidget->Draw();
}

void CInterface::ReleaseDisplay() {
  if (m_Root != nullptr) m_Root->ReleaseDisplay();
  // Inventory items are not in the tree, so they are released separately.
  for (CItem* item : m_Inventory) item->ReleaseDisplay();
}

void CInterface::RestoreDisplay() {
  if (m_Root != nullptr) m_Root->RestoreDisplay();
  for (CItem* item : m_Inventory) item->RestoreDisplay();
  // The document is reopened with the kind and handle it was opened with.
  if (m_BaseDocOpen) ShowBaseDoc(m_BaseDocKind, m_BaseDocHandle);
}

// ---------------------------------------------------------------------------------------------
// Dialogues

bool CInterface::PlayDialog(const char*, std::int32_t, std::int32_t line, std::uint32_t,
                            CSoundManagerEx* sounds) {
  CEngineInterface& engine = Engine();
  // The cursor stays hidden until StopDialog, which runs at once on any failure below.
  m_DialogPlaying = true;
  engine.ShowCursor(false);
  engine.ClearCursorHiddenOutsideDialogue();
  // A refused line gives the player the cursor back: no sound will end the dialogue.
  const auto refuse = [this] {
    StopDialog();
    return false;
  };
  std::string text;
  std::string file;
  if (!engine.Texts().GetTexts(static_cast<std::uint32_t>(line), text, file)) {
    WriteLog("Error ( CInterface \\ PlayDialog ) : Invalide handle (%d) !", line);
    return refuse();
  }
  if (sounds == nullptr) {
    WriteLog("Erreur ( CInterface \\ PlayDialog ) : Erreur soundmanager de %d invalide !", line);
    return refuse();
  }
  m_DialogSound = std::to_string(line);
  if (file == "Fichtest") file = "wav\\Fichtest.wav";
  if (!sounds->CreateSound(m_DialogSound.c_str(), file.c_str(), kSoundVoice, true, true)) {
    WriteLog("Erreur ( CInterface \\ PlayDialog ) : Erreur création son %s pour réplique %d !",
             file.c_str(), line);
    return refuse();
  }
  if (!sounds->PlaySound(m_DialogSound.c_str(), 1, false)) {
    WriteLog("Erreur ( CInterface \\ PlayDialog ) : Erreur lecture son %s pour réplique %d  !",
             file.c_str(), line);
    return refuse();
  }
  return true;
}

// The arguments are ignored. Only sprites and zones are disabled and the cursor shown; StopDialog
// turns them back on.
bool CInterface::PlayMultipleChoiceDialog(const char*, const std::array<std::int32_t, 5>&,
                                          std::uint32_t, std::uint32_t) {
  CoreServices().SetSpritesEnabled(false);
  CoreServices().SetZonesEnabled(false);
  Engine().ShowCursor(true);
  return true;
}

void CInterface::StopDialog() {
  m_DialogPlaying = false;
  CoreServices().SetSpritesEnabled(true);
  CoreServices().SetZonesEnabled(true);
  CEngineInterface& engine = Engine();
  engine.ShowCursor(true);
  engine.ClearCursorHiddenOutsideDialogue();
}

// ---------------------------------------------------------------------------------------------
// The inventory

bool CInterface::AddInventoryItemByName(const char* name) {
  return AddInventoryItem(Engine().GetRegisteredItem(name));
}

// Refuses a null item, a name already held (ignoring case) and a full inventory. With a capacity
// of 8, a ninth item is refused.
bool CInterface::AddInventoryItem(CItem* item) {
  if (item == nullptr || FindInventoryItem(item->GetName().c_str()) != nullptr ||
      static_cast<std::int32_t>(m_Inventory.size()) >= m_Capacity) {
    return false;
  }
  m_Inventory.push_back(item);
  return true;
}

// Checks a list without changing the inventory: it must fit the capacity and hold no null and no
// two names equal ignoring case. Items already held are not compared.
bool CInterface::CanHoldInventory(const std::vector<CItem*>& items) {
  if (static_cast<std::int64_t>(items.size()) > m_Capacity) return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == nullptr) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (SameName(items[j], items[i]->GetName().c_str())) return false;
    }
  }
  return true;
}

bool CInterface::RemoveInventoryItem(const char* name) {
  if (name == nullptr) return false;
  const auto found = std::find_if(m_Inventory.begin(), m_Inventory.end(),
                                  [name](const CItem* item) { return SameName(item, name); });
  if (found == m_Inventory.end()) return false;
  m_Inventory.erase(found);
  return true;
}

void CInterface::ClearInventory() { m_Inventory.clear(); }

CItem* CInterface::FindInventoryItem(const char* name) {
  if (name == nullptr) return nullptr;
  for (CItem* item : m_Inventory) {
    if (SameName(item, name)) return item;
  }
  return nullptr;
}

// Passing true binds the shared cursor to this interface and starts at 0; any other interface then
// gets null. With two items, the calls true, false, false give the first name, the second, then
// null.
const char* CInterface::GetNextInventoryItemName(bool restart) {
  if (restart) {
    s_EnumOwner = this;
    s_EnumNext = 0;
  }
  if (s_EnumOwner != this || s_EnumNext >= m_Inventory.size()) return nullptr;
  return m_Inventory[s_EnumNext++]->GetName().c_str();
}

// Compares pointers, not names.
bool CInterface::IsInventoryItem(const CItem* item) {
  return std::find(m_Inventory.begin(), m_Inventory.end(), item) != m_Inventory.end();
}

void CInterface::ForgetItem(const CItem* item) {
  if (item == nullptr) return;
  const auto held = std::find(m_Inventory.begin(), m_Inventory.end(), item);
  if (held != m_Inventory.end()) m_Inventory.erase(held);
  // The drag of this item ends too.
  if (GetDraggedItem() == item) SetDraggedItem(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

void CInterface::DeleteDragWidget() {
  if (m_DragWidget == nullptr) return;
  // An item the drag took over from its widget and never gave back ends with the drag.
  Retire(m_DragWidget);
  m_DragWidget = nullptr;
}

void CInterface::SetDraggedItem(CItem* item) {
  // A new drag never replaces a running one, while null always ends the current drag.
  if (m_DragWidget != nullptr && item != nullptr) return;
  DeleteDragWidget();
  if (item != nullptr) {
    m_DragWidget = new CWidget("Dragged", 0.0f, 0.0f, 0.0f, 0.0f, 0, -1, false, false);
    m_DragWidget->m_Item.Show(item);
    // Hidden while the mouse is inactive.
    m_DragWidget->SetVisible(Engine().Input().CursorVisibility().m_Shown);
  }
  m_DragSource = {};
}

CItem* CInterface::GetDraggedItem() {
  return m_DragWidget != nullptr ? m_DragWidget->m_Item.Get() : nullptr;
}

void CInterface::UndoDrag() {
  if (m_DragWidget == nullptr) return;
  // A source ended or out of the tree meanwhile cannot take the item back.
  CWidget* source = InTree(m_DragSource.Get()) ? m_DragSource.Get() : nullptr;
  // Only a source that gave up its item on drag takes it back.
  if (source != nullptr && source->m_ItemLeavesOnDrag) {
    source->m_Item = std::move(m_DragWidget->m_Item);
    SetDraggedItem(nullptr);
    return;
  }
  // Otherwise the scripts hear UndoDrag with no widget name, and the drag lasts until a handler
  // ends it.
  Deliver("", "UndoDrag", ItemName(GetDraggedItem()), "1");
}

void CInterface::ShowDraggedItem(bool show) {
  if (m_DragWidget != nullptr) m_DragWidget->SetVisible(show);
}

// ---------------------------------------------------------------------------------------------
// The message box

bool CInterface::ShowBox() {
  CContainerWidget* box = CMsgBox::GetBox();
  if (box == nullptr || m_Root == nullptr) return false;
  // A box kept from before (a type that builds nothing) is never held twice.
  if (CInterface* owner = CMsgBox::GetOwner(); owner != nullptr && owner != this) {
    // The previous owner closes the box first, taking it out of its own tree.
    owner->CloseMsgBox();
  }
  // The last child, drawn on top; a box the root holds already moves there, never held twice.
  m_Root->RemoveWidget(box);
  m_Root->AddWidget(box, false);
  CMsgBox::SetOwner(this);
  m_MsgBoxShown = true;
  // As modal, the box alone receives mouse events and updates.
  m_Modal = box;
  box->SetVisible(true);
  box->SetEnabled(true);
  if (box->m_Item != nullptr) box->m_Item->SetEnabled(true);
  // CloseMsgBox sets these back.
  CoreServices().SetCameraScreen(0.0f, 0.0f, 0.0f, 0.0f);
  return true;
}

void CInterface::ShowMsgBox(std::int32_t id, std::int32_t type, const char* text, float value1,
                            float value2, MsgBoxCallback callback, std::uint32_t userValue,
                            std::int32_t scriptHandle) {
  CMsgBox::Show(id, type, text, value1, value2, callback, userValue, scriptHandle);
  ShowBox();
}

void CInterface::ShowMsgBoxId(std::int32_t id, std::int32_t type, std::int32_t textId, float value1,
                              float value2, MsgBoxCallback callback, std::uint32_t userValue,
                              std::int32_t scriptHandle) {
  CMsgBox::ShowId(id, type, textId, value1, value2, callback, userValue, scriptHandle);
  ShowBox();
}

void CInterface::CloseMsgBox() {
  // Harmless when no box is shown: every step checks or merely resets.
  m_MsgBoxShown = false;
  if (CContainerWidget* box = CMsgBox::GetBox()) {
    box->SetVisible(false);
    box->SetEnabled(false);
    if (box->m_Item != nullptr) box->m_Item->SetEnabled(false);
    if (m_Root != nullptr) m_Root->RemoveWidget(box);
  }
  if (CMsgBox::GetOwner() == this) CMsgBox::SetOwner(nullptr);
  m_Modal = nullptr;
  CoreServices().SetCameraScreen(0.0f, 1.0f, 0.0f, 1.0f);
}

void CInterface::MsgBoxDeleted() { CloseMsgBox(); }

// ---------------------------------------------------------------------------------------------
// The decor's sounds and the database document

void CInterface::SetDecorSoundManager(CSoundManagerEx* manager) { m_DecorSoundManager = manager; }

void CInterface::ResetDecorSoundManager(CSoundManagerEx* manager) {
  // Only the manager still recorded is cleared, so resetting an older one leaves a newer one in
  // place.
  if (m_DecorSoundManager == manager) m_DecorSoundManager = {};
}

bool CInterface::ShowBaseDoc(std::int32_t kind, std::int32_t handle) {
  // Only records the document. Update and Draw act on it while open, and RestoreDisplay reopens it
  // with these values.
  m_BaseDocKind = kind;
  m_BaseDocHandle = handle;
  m_BaseDocOpen = true;
  return true;
}

bool CInterface::CloseBaseDoc() {
  m_BaseDocOpen = false;
  return true;
}
