// What reaches the in-game interface from outside: the scripts' named commands and the widget
// events of the interface's update (the pointer entering a widget, a press, a drop), and the
// zoomer they open.
#include <strings.h>

#include <cstring>
#include <string>

#include "core/core_services.h"
#include "engine/core.h"
#include "framework/log.h"
#include "framework/retire.h"
#include "framework/script_calls.h"
#include "game/intefaceqz/interface_qz.h"
#include "ui/module.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

constexpr std::int32_t kLeftButton = 1;
constexpr std::int32_t kRightButton = 2;
constexpr const char* kJetpackObject = "jetp";

bool Same(const char* text, const char* name) { return strcasecmp(text, name) == 0; }

CModule* OpenPage() { return CCore::GetInstance()->GetCurPage(); }

// The mouse-look area and the scene's sprites and zones follow where the pointer is.
void SceneInput(bool on) {
  CCoreServices& world = CoreServices();
  const float edge = on ? 1.0f : 0.0f;
  world.SetCameraScreen(0.0f, edge, 0.0f, edge);
  world.SetSpritesEnabled(on);
  world.SetZonesEnabled(on);
}

}  // namespace

const InterfaceQZ::Command InterfaceQZ::kCommands[] = {
    {"Inventory", &InterfaceQZ::InventoryCommand},
    {"ShowJetpack", &InterfaceQZ::ShowJetpackCommand},
    {"ZoomInventoryItem", &InterfaceQZ::ZoomCommand},
    {"Highlight", &InterfaceQZ::HighlightCommand},
    {"SendStopPuzzle", &InterfaceQZ::StopPuzzleCommand},
};

const char* InterfaceQZ::OnCommand(const char* command, const char* value) {
  if (command == nullptr) return nullptr;
  for (const Command& row : kCommands) {
    if (Same(command, row.m_Name)) {
      (this->*row.m_Act)(command, value != nullptr ? value : "");
      break;
    }
  }
  return nullptr;
}

void InterfaceQZ::InventoryCommand(const char*, const char* value) {
  if (!Same(value, "Up")) return;
  m_PanelOpen = true;
  m_CurrentPane = 0;
}

void InterfaceQZ::ShowJetpackCommand(const char*, const char* value) {
  if (Same(value, "0")) {
    m_JetpackShown = false;
  } else if (Same(value, "1")) {
    m_JetpackShown = FindInventoryItem(kJetpackObject) != nullptr;
    // The update animates it while no page is open.
    if (m_JetpackShown && m_JetpackSprite != nullptr) {
      m_JetpackSprite->m_Loop = true;
      m_JetpackSprite->m_Animate = false;
    }
  }
}

void InterfaceQZ::ZoomCommand(const char* command, const char* value) {
  CCore* core = CCore::GetInstance();
  if (core->GetCurPage() != nullptr) return;
  // The command as the script spelled it.
  WriteLog("Zoom Inventory Item: %s %s \n", command, value);
  if (Same(value, "diary")) {
    WriteLog("Start Diary Puzzle\n");
    m_PanelOpen = false;
    core->StartPuzzle("p_ev_diary");
    return;
  }
  ZoomItem(value);
}

void InterfaceQZ::StopPuzzleCommand(const char*, const char*) {
  CCore* core = CCore::GetInstance();
  // One command closes one page, the one on top when it came: the script told first may close
  // that page itself (or open another), and a second close would take the page beneath too.
  CModule* const before = core->GetCurPage();
  const CWeak<CModule> page = before;
  // Sent to the handle as it is, -1 too: the host answers a missing script with its line.
  core->Scripts().WidgetNotifyScript(m_ScriptId, "Root", "Clic", "", "1");
  const bool stillOnTop = before == nullptr
                              ? core->GetCurPage() == nullptr
                              : page.Get() != nullptr && core->GetCurPage() == page.Get();
  if (stillOnTop) core->StopPuzzleIm();
}

void InterfaceQZ::ZoomItem(const char* name) {
  m_ZoomOpen = true;
  const std::string object = name != nullptr ? name : "";
  const std::string item = object + " zoom";
  const std::string file = "vyx\\GZ_" + object + ".vyx";
  WriteLog("Object to zoom: %s \n", item.c_str());
  WriteLog("Zoom Image Name: %s \n", file.c_str());
  // The widget shows the sprite only from the next update on.
  if (m_ZoomerObject != nullptr) m_ZoomerObject->m_Item.Reset();
  if (m_ZoomSprite == nullptr) m_ZoomSprite = new CVyxItem();
  m_ZoomSprite->Create(item.c_str(), file.c_str(), 0, 0.0f, 0.0f, 0, 0, false, false);
}

void InterfaceQZ::CloseZoomer() {
  m_ZoomOpen = false;
  if (m_Zoomer != nullptr) m_Zoomer->SetVisible(false);
  // On for the scene, unless the pointer still rests on the interface (its widgets entered
  // while the zoomer showed): a zone under it would claim the hover for a frame.
  CoreServices().SetZonesEnabled(!SceneDeaf());
  CoreServices().SetCameraScreen(0.0f, 1.0f, 0.0f, 1.0f);
}

bool InterfaceQZ::TellPage(CWidget* widget, const char* event, const char* item, const char* text) {
  const CModule* page = OpenPage();
  // A page without a script is not told: some have none by design (the intro's), and the host
  // would answer each event with an error line.
  if (page == nullptr || page->GetScriptId() == -1) return true;
  const std::string name = widget->GetName();
  const auto tell = [&] {
    CCore::GetInstance()->Scripts().WidgetNotifyScript(page->GetScriptId(), name.c_str(), event,
                                                       item, text);
  };
  return LivesOn(*this, tell) && InTree(widget);
}

void InterfaceQZ::OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) {
  if (widget == nullptr) return;
  bool base = true;
  switch (kind) {
    case kEnter:
      OnEnter(widget);
      base = TellPage(widget, "Enter", "", "0");
      break;
    case kClic:
      base = OnPress(widget, std::int32_t(value));
      break;
    case kDrop:
      base = OnDrop(widget, reinterpret_cast<CItem*>(value));
      break;
    default:
      break;
  }
  if (!base) return;
  try {
    CInterface::OnWidgetEvent(widget, kind, value);
  } catch (...) {
    // A widget's own handler must not take the game down with it.
    WriteLog("InterfaceQZ: erreur de Widget Notify\n");
  }
}

void InterfaceQZ::OnEnter(CWidget* widget) {
  WriteLog("ENTERING WIDGET intefaceqz: %s\n", widget->GetName().c_str());
  if (IsDialogPlaying() || m_ZoomOpen) return;
  const bool scene = widget == m_Root;
  SceneInput(scene);
  WriteLog(scene ? "Focusing Out Inventory\n" : "Focusing Inventory\n");
  m_PointerOverInterface = !scene;
}

bool InterfaceQZ::OnPress(CWidget* widget, std::int32_t button) {
  WriteLog("CLICK DOWN WIDGET intefaceqz: %s\n", widget->GetName().c_str());
  if (widget == m_ScrollLeft && LeftArrowWorks()) --m_CurrentPane;
  if (widget == m_ScrollRight && RightArrowWorks()) ++m_CurrentPane;
  if (OpenPage() == nullptr) {
    if (widget == m_Root) {
      if (button == kRightButton) m_PanelOpen = !m_PanelOpen;
      return false;
    }
    if (widget->GetName() == "ZoomerCloseGem") CloseZoomer();
    return true;
  }
  // Beneath a puzzle's interface: the panel still answers the right button.
  if (button == kRightButton) {
    m_PanelOpen = !m_PanelOpen;
  } else if (button == kLeftButton) {
    return TellPage(widget, "Clic", "", "1");
  }
  return true;
}

bool InterfaceQZ::OnDrop(CWidget* widget, CItem* dragged) {
  const std::string& name = widget->GetName();
  const std::string draggedName = dragged != nullptr ? dragged->GetName() : "";
  WriteLog("DROP WIDGET intefaceqz: %s\n", name.c_str());
  // The page's script may end the drag, and the dragged item with it: the drop then goes no
  // further, as the item it would place may be gone.
  const CWeak<const CWidget> drag = m_DragWidget;
  if (!TellPage(widget, "Drop", draggedName.c_str(), "") || !drag) return false;
  if (widget == m_Root) {
    WriteLog("Drop:  %s %s\n", name.c_str(), draggedName.c_str());
    // Only the jetpack comes back from the scene; the scripts decide for the others.
    if (dragged != nullptr && draggedName == kJetpackObject) {
      SetDraggedItem(nullptr);
      AddInventoryItem(dragged);
      if (m_JetpackShown) CCore::GetInstance()->StartPuzzle("p_sp_jetpackmap");
    }
  } else if (name == "MainPuzzleWidget") {
  } else if (widget == m_ScrollLeft) {
    // The object stays dragged while the panes move under it.
    if (LeftArrowWorks()) {
      WriteLog("CurInventoryPane--\n");
      --m_CurrentPane;
    }
  } else if (widget == m_ScrollRight) {
    if (RightArrowWorks()) {
      WriteLog("InventoryPane++\n");
      ++m_CurrentPane;
    }
  } else if (name != "PuzzleZone" && dragged != nullptr) {
    if (AddInventoryItem(dragged)) SetDraggedItem(nullptr);
  }
  return true;
}
