#include "ui/interface.h"

#include <strings.h>

#include <algorithm>
#include <new>

#include "core/core.h"
#include "core/core_services.h"
#include "core/cursor_item.h"
#include "framework/input.h"
#include "framework/log.h"
#include "media/sound.h"
#include "media/sound_manager_ex.h"
#include "ui/msg_box.h"
#include "ui/txt_item.h"
#include "ui/widget.h"
#include "world/scene.h"

namespace {

// The enumeration cursor of GetNextInventoryItemName, shared by every interface.
const CInterface* s_EnumOwner = nullptr;
std::size_t s_EnumNext = 0;

bool SameName(const CItem* item, const char* name) {
  return strcasecmp(item->GetName().c_str(), name) == 0;
}

std::string ItemName(const CItem* item) { return item != nullptr ? item->GetName() : ""; }

}  // namespace

CInterface::CInterface(std::int32_t designWidth, std::int32_t designHeight)
    : m_DesignWidth(designWidth), m_DesignHeight(designHeight) {}

CInterface::~CInterface() {
  CInterface::Destroy();
  if (s_EnumOwner == this) s_EnumOwner = nullptr;
}

bool CInterface::Create(const char* scriptFile) {
  m_SoundManager = new (std::nothrow) CSoundManagerEx();
  if (m_SoundManager == nullptr) {
    WriteLog("Erreur ( CInterface \\ Create ) : Erreur allocation sound manager !\n");
    return false;
  }
  Core().RegisterSoundManager(m_SoundManager);
  if (!CModule::Create("Interface", scriptFile, 0.0f)) {
    WriteLog("Erreur ( CInterface \\ Create ) : Erreur appel fonction de base !\n");
    return false;
  }
  m_Root = new CContainerWidget("Root", 0.0f, 0.0f, 1.0f, 1.0f, 0, -1, true, false);
  m_HintWidget = new CWidget("Hint", 0.0f, 0.0f, 0.0f, 0.0f, 0, -1, false, false);
  m_CreateScript = scriptFile != nullptr ? scriptFile : "";
  m_SoundManager->SetScriptHandle(m_ScriptId);
  Changed();
  return true;
}

bool CInterface::Initialize(const char*) {
  if (m_ScriptId != -1) Core().m_ScriptManager.InitializeScript(m_ScriptId);
  return true;
}

void CInterface::Destroy() {
  CModule::Destroy();
  if (m_SoundManager != nullptr) {
    m_SoundManager->SetScriptHandle(-1);
    m_SoundManager->DestroyAllSounds();
    Core().UnRegisterSoundManager(m_SoundManager);
    delete m_SoundManager;
    m_SoundManager = nullptr;
  }
  m_Inventory.clear();
  if (m_Root != nullptr) {
    m_Root->RemoveWidget(CMsgBox::GetBox());
    if (CMsgBox::GetOwner() == this) CMsgBox::SetOwner(nullptr);
    delete m_Root;
    m_Root = nullptr;
  }
  delete m_HintWidget;
  m_HintWidget = nullptr;
  m_HintArmed = false;
  CMsgBox::Destroy();
  m_MsgBoxShown = false;
  DeleteDragWidget();
  m_Modal = nullptr;
  m_Hovered = nullptr;
  m_DragSource = nullptr;
  Changed();
}

bool CInterface::ReloadInterface() {
  const std::string scriptFile = m_CreateScript;
  Destroy();
  return Create(scriptFile.c_str());
}

// ---------------------------------------------------------------------------------------------
// The event loop

std::int32_t CInterface::FirstRecipient() const {
  const CScene* scene = Core().GetCurScenePtr();
  return scene != nullptr ? scene->GetScriptId() : m_ScriptId;
}

bool CInterface::Deliver(const std::string& widget, const char* event, const std::string& item,
                         const char* text) {
  const std::uint64_t generation = m_Generation;
  const std::int32_t first = FirstRecipient();
  const std::int32_t second = m_ScriptId;
  CScriptManager& scripts = Core().m_ScriptManager;
  // Without a script there is nobody to tell.
  if (first != -1) {
    scripts.WidgetNotifyScript(first, widget.c_str(), event, item.c_str(), text);
    if (!TreeUnchanged(generation)) return false;
  }
  if (second != first && second != -1) {
    scripts.WidgetNotifyScript(second, widget.c_str(), event, item.c_str(), text);
    if (!TreeUnchanged(generation)) return false;
  }
  return true;
}

void CInterface::Update(std::int32_t milliseconds) {
  if (m_SoundManager != nullptr) m_SoundManager->Update(milliseconds);
  const bool interactive = Core().m_CursorVisibility.m_Shown;
  if (interactive && !MouseEvents(milliseconds)) {
    // A handler changed the tree: whatever was hovered may be gone.
    m_Hovered = nullptr;
    return;
  }
  CWidget* tree = interactive && m_Modal != nullptr ? m_Modal : m_Root;
  if (tree != nullptr) tree->Update(milliseconds);
  if (m_BaseDocOpen) UpdateBaseDoc(milliseconds);
}

bool CInterface::MouseEvents(std::int32_t milliseconds) {
  CWidget* top = m_Modal != nullptr ? m_Modal : m_Root;
  if (top == nullptr) return true;
  CCore& core = Core();
  const float x = float(MousePosition.x) / float(core.m_ScreenWidth);
  const float y = float(MousePosition.y) / float(core.m_ScreenHeight);
  CWidget* hit = top->HitTest(x, y);

  std::uint64_t generation = m_Generation;
  if (hit != m_Hovered) {
    if (CWidget* old = m_Hovered) {
      m_HoverStart = 0;
      m_HintArmed = false;
      if (!Deliver(old->GetName(), "Leave", ItemName(old->m_Item), "0")) return false;
      OnWidgetEvent(old, kLeave, 0);
      if (!TreeUnchanged(generation)) return false;
    }
    if (hit != nullptr) {
      m_HoverStart = 0;
      m_HintArmed = false;
      if (!Deliver(hit->GetName(), "Enter", ItemName(hit->m_Item), "0")) return false;
      OnWidgetEvent(hit, kEnter, 0);
      if (!TreeUnchanged(generation)) return false;
      core.SelectCursor(8);
    }
    m_Hovered = hit;
  }

  if (core.m_LeftButton != core.m_PreviousLeftButton && hit != nullptr) {
    if (core.m_LeftButton && m_DragWidget != nullptr) {
      CItem* dragged = GetDraggedItem();
      if (!Deliver(hit->GetName(), "Drop", ItemName(dragged), ItemName(hit->m_Item).c_str())) {
        return false;
      }
      OnWidgetEvent(hit, kDrop, reinterpret_cast<std::uintptr_t>(dragged));
      if (!TreeUnchanged(generation)) return false;
    } else if (core.m_LeftButton) {
      if (!Deliver(hit->GetName(), "Clic", ItemName(hit->m_Item), "1")) return false;
      OnWidgetEvent(hit, kClic, 1);
      if (!TreeUnchanged(generation)) return false;
      if (hit->m_Draggable && hit->m_Item != nullptr) {
        CItem* item = hit->m_Item;
        SetDraggedItem(item);
        if (hit->m_ItemLeavesOnDrag && GetDraggedItem() == item) {
          m_DragSource = hit;
          hit->m_Item = nullptr;
          hit->m_ItemAlign = CWidget::kDefaultItemAlign;
        }
        generation = m_Generation;
      }
    } else {
      if (!Deliver(hit->GetName(), "Release", ItemName(hit->m_Item), "1")) return false;
      OnWidgetEvent(hit, kRelease, 1);
      if (!TreeUnchanged(generation)) return false;
    }
  }

  if (core.m_RightButton != core.m_PreviousRightButton && hit != nullptr) {
    const bool pressed = core.m_RightButton;
    if (!Deliver(hit->GetName(), pressed ? "Clic" : "Release", ItemName(hit->m_Item), "2")) {
      return false;
    }
    OnWidgetEvent(hit, pressed ? kClic : kRelease, 2);
    if (!TreeUnchanged(generation)) return false;
  }

  if (m_HoverStart == 0) {
    m_HoverStart = milliseconds;
  } else if (m_Hovered != nullptr && milliseconds - m_HoverStart > m_HintDelay) {
    m_HintArmed = m_Hovered->HasHint();
  }
  return true;
}

void CInterface::OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) {
  const std::uint64_t generation = m_Generation;
  if (m_MsgBoxShown) {
    CMsgBox::OnButton(widget, kind, value);
    // The box's callback may have closed or rebuilt the box under the widget.
    if (!TreeUnchanged(generation)) return;
  }
  widget->OnNotify(kind, value);
}

void CInterface::ForgetHoveredWidget() { m_Hovered = nullptr; }

// ---------------------------------------------------------------------------------------------
// Drawing, the hint and the display

void CInterface::Draw() {
  if (m_Root != nullptr) m_Root->Draw();
  if (m_DragWidget != nullptr && m_DragWidget->m_Visible) {
    const CCore& core = Core();
    m_DragWidget->SetPosition(float(MousePosition.x) / float(core.m_ScreenWidth),
                              float(MousePosition.y) / float(core.m_ScreenHeight));
    m_DragWidget->Draw();
  }
  if (m_BaseDocOpen) DrawBaseDoc();
}

void CInterface::ShowHint() {
  CCore& core = Core();
  CWidget* hovered = m_Hovered;
  if (!m_HintArmed || hovered == nullptr || !hovered->HasHint() || !hovered->m_Visible ||
      !core.m_CursorVisibility.m_Shown || hovered->m_Item == nullptr ||
      !hovered->m_Item->IsVisible()) {
    return;
  }
  delete m_HintWidget;
  m_HintWidget = nullptr;
  auto* text = new CTxtItem();
  text->Create("Hint", hovered->GetHintText().c_str(), 0, &m_HintTextColour, 0.0f, 0.0f, 4, 0,
               -1.0f, -1.0f);
  text->m_Box = true;
  text->m_BoxColour = m_HintBackColour;

  CCursorItem* cursor = core.GetCurCursor();
  const float cursorWidth = cursor != nullptr ? cursor->GetWidth() : 0.0f;
  const float cursorHeight = cursor != nullptr ? cursor->GetHeight() : 0.0f;
  float x = float(MousePosition.x) / float(core.m_ScreenWidth) + 0.5f * cursorWidth;
  float y = float(MousePosition.y) / float(core.m_ScreenHeight) + cursorHeight;
  const float width = text->GetWidth();
  const float height = text->GetHeight();
  m_HintWidget = new CWidget("Hint", 0.0f, 0.0f, width, height, 0, -1, false, false);
  m_HintWidget->m_Item = text;
  if (y > 1.0f) y = 1.0f;
  if (x + width > 1.0f) x = 1.0f - width;
  if (x < 0.0f) x = 0.0f;
  if (y + height > 1.0f) {
    y -= height + cursorHeight;
    if (y < 0.0f) y = cursorHeight;
  }
  m_HintWidget->SetPosition(x, y);
  m_HintWidget->Draw();
}

void CInterface::ReleaseDisplay() {
  if (m_Root != nullptr) m_Root->ReleaseDisplay();
  for (CItem* item : m_Inventory) item->ReleaseDisplay();
}

void CInterface::RestoreDisplay() {
  if (m_Root != nullptr) m_Root->RestoreDisplay();
  for (CItem* item : m_Inventory) item->RestoreDisplay();
  if (m_BaseDocOpen) ShowBaseDoc(m_BaseDocKind, m_BaseDocHandle);
}

// ---------------------------------------------------------------------------------------------
// Dialogues

bool CInterface::PlayDialog(const char*, std::int32_t, std::int32_t line, std::uint32_t,
                            CSoundManagerEx* sounds) {
  CCore& core = Core();
  m_DialogPlaying = true;
  core.ShowCursor(false);
  core.m_CursorVisibility.SetThird(false);
  // A refused line gives the player the cursor back: no sound will end the dialogue.
  const auto refuse = [this] {
    StopDialog();
    return false;
  };
  std::string text;
  std::string file;
  if (!core.m_StringManager.GetTexts(static_cast<std::uint32_t>(line), text, file)) {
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

bool CInterface::PlayMultipleChoiceDialog(const char*, const std::array<std::int32_t, 5>&,
                                          std::uint32_t, std::uint32_t) {
  CoreServices().SetSpritesEnabled(false);
  CoreServices().SetZonesEnabled(false);
  Core().ShowCursor(true);
  return true;
}

void CInterface::StopDialog() {
  m_DialogPlaying = false;
  CoreServices().SetSpritesEnabled(true);
  CoreServices().SetZonesEnabled(true);
  CCore& core = Core();
  core.ShowCursor(true);
  core.m_CursorVisibility.SetThird(false);
}

// ---------------------------------------------------------------------------------------------
// The inventory

bool CInterface::AddInventoryItemByName(const char* name) {
  return AddInventoryItem(Core().GetRegisteredItem(name));
}

bool CInterface::AddInventoryItem(CItem* item) {
  if (item == nullptr || FindInventoryItem(item->GetName().c_str()) != nullptr ||
      static_cast<std::int32_t>(m_Inventory.size()) >= m_Capacity) {
    return false;
  }
  m_Inventory.push_back(item);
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

const char* CInterface::GetNextInventoryItemName(bool restart) {
  if (restart) {
    s_EnumOwner = this;
    s_EnumNext = 0;
  }
  if (s_EnumOwner != this || s_EnumNext >= m_Inventory.size()) return nullptr;
  return m_Inventory[s_EnumNext++]->GetName().c_str();
}

bool CInterface::IsInventoryItem(const CItem* item) {
  return std::find(m_Inventory.begin(), m_Inventory.end(), item) != m_Inventory.end();
}

void CInterface::ForgetItem(const CItem* item) {
  if (item == nullptr) return;
  const auto held = std::find(m_Inventory.begin(), m_Inventory.end(), item);
  if (held != m_Inventory.end()) m_Inventory.erase(held);
  if (GetDraggedItem() == item) SetDraggedItem(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

void CInterface::DeleteDragWidget() {
  if (m_DragWidget == nullptr) return;
  m_DragWidget->m_Item = nullptr;  // the item belongs elsewhere
  delete m_DragWidget;
  m_DragWidget = nullptr;
  Changed();
}

void CInterface::SetDraggedItem(CItem* item) {
  if (m_DragWidget != nullptr && item != nullptr) return;
  DeleteDragWidget();
  if (item != nullptr) {
    m_DragWidget = new CWidget("Dragged", 0.0f, 0.0f, 0.0f, 0.0f, 0, -1, false, false);
    m_DragWidget->m_Item = item;
    m_DragWidget->SetVisible(Core().m_CursorVisibility.m_Shown);
    Changed();
  }
  m_DragSource = nullptr;
}

CItem* CInterface::GetDraggedItem() {
  return m_DragWidget != nullptr ? m_DragWidget->m_Item : nullptr;
}

void CInterface::UndoDrag() {
  if (m_DragWidget == nullptr) return;
  // A source that left the tree meanwhile cannot take the item back.
  CWidget* source = m_DragSource;
  if (source != nullptr && m_Root != nullptr && !m_Root->Contains(source)) source = nullptr;
  if (source != nullptr && source->m_ItemLeavesOnDrag) {
    source->m_Item = m_DragWidget->m_Item;
    SetDraggedItem(nullptr);
    return;
  }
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
    owner->CloseMsgBox();
  }
  const auto& children = m_Root->Children();
  if (std::find(children.begin(), children.end(), box) == children.end()) {
    m_Root->AddWidget(box, false);
  }
  CMsgBox::SetOwner(this);
  m_MsgBoxShown = true;
  m_Modal = box;
  box->SetVisible(true);
  box->SetEnabled(true);
  if (box->m_Item != nullptr) box->m_Item->SetEnabled(true);
  CoreServices().SetCameraScreen(0.0f, 0.0f, 0.0f, 0.0f);
  Changed();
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
  Changed();
}

void CInterface::MsgBoxDeleted() { CloseMsgBox(); }

// ---------------------------------------------------------------------------------------------
// The decor's sounds and the database document

void CInterface::ResetDecorSoundManager(CSoundManagerEx* manager) {
  if (m_DecorSoundManager == manager) m_DecorSoundManager = nullptr;
}

bool CInterface::ShowBaseDoc(std::int32_t kind, std::int32_t handle) {
  m_BaseDocKind = kind;
  m_BaseDocHandle = handle;
  m_BaseDocOpen = true;
  return true;
}

bool CInterface::CloseBaseDoc() {
  m_BaseDocOpen = false;
  return true;
}
