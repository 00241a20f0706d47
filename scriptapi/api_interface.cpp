/*
 * Each function fetches the root or current interface from the core at call time and keeps no
 * state, so it always works on whatever interface is up at that moment. Inventory calls go to the
 * root interface. Drag, widget, command and dialogue calls go to the current one. Message boxes,
 * cursors and view centring are handed to the core. DialogSoundManager is shared with the skip-key
 * handling, so that a dialogue line and its stop go through the same sound manager.
 */
#include "scriptapi/api_interface.h"

#include <strings.h>

#include "engine/core.h"
#include "engine/warp_state.h"
#include "framework/input.h"
#include "media/sound_manager_ex.h"
#include "script/script_functions.h"
#include "script/script_manager.h"
#include "scriptapi/api_items.h"
#include "ui/interface.h"
#include "ui/widget.h"
#include "world/scene.h"

namespace {

// Neither helper caches its answer; both return null while the core has no such interface, and
// every caller tests for that before use.
CInterface* Root() { return Core().GetRootInterface(); }
CInterface* Current() { return Core().GetCurInterface(); }

}  // namespace

// The scene's manager wins only if all of these hold: there is a scene, it is active, it has a
// manager, and no page is open or the open page has finished. Otherwise the current interface's
// manager is used, or null. Example: an active scene with a manager but an unfinished page gives
// the interface's manager.
CSoundManagerEx* DialogSoundManager() {
  CCore& core = Core();
  CScene* scene = core.GetCurScenePtr();
  if (scene != nullptr && scene->m_Active && scene->GetSoundManager() != nullptr &&
      (core.GetCurPage() == nullptr || core.GetCurPage()->IsFinished())) {
    return scene->GetSoundManager();
  }
  return Current() != nullptr ? Current()->GetSoundManager() : nullptr;
}

// The item must be in the core's registry of global items, so a scene-only item with that name
// fails the same way as an unknown name or a refused add.
std::int32_t ScriptAddInventoryItem(const char* name) {
  CInterface* root = Root();
  if (root == nullptr) return -1;
  CItem* item = Core().GetRegisteredItem(name);
  return ScriptResult(item != nullptr && root->AddInventoryItem(item));
}

std::int32_t ScriptSupInventoryItem(const char* name) {
  CInterface* root = Root();
  return ScriptResult(root != nullptr && root->RemoveInventoryItem(name));
}

// Only a missing root answers -1, so a script can tell "no interface" apart from "not held" (0).
std::int32_t ScriptIsItemInInventory(const char* name) {
  CInterface* root = Root();
  if (root == nullptr) return -1;
  return root->FindInventoryItem(name) != nullptr ? 1 : 0;
}

// An unknown name looks up as null, which clears the drag; the call still answers 0.
std::int32_t ScriptSetDraggedItem(const char* name) {
  CInterface* current = Current();
  if (current == nullptr) return -1;
  current->SetDraggedItem(Core().GetRegisteredItem(name));
  return 0;
}

// The name is ignored; whatever is being dragged is dropped.
std::int32_t ScriptRemDraggedItem(const char*) {
  CInterface* current = Current();
  if (current == nullptr) return -1;
  current->SetDraggedItem(nullptr);
  return 0;
}

// The name is compared without regard to case, and a nil name answers 0 rather than -1.
std::int32_t ScriptIsDraggedItem(const char* name) {
  CInterface* current = Current();
  if (current == nullptr) return -1;
  const CItem* dragged = current->GetDraggedItem();
  return dragged != nullptr && name != nullptr && strcasecmp(dragged->GetName().c_str(), name) == 0
             ? 1
             : 0;
}

std::int32_t ScriptHasDraggedItem() {
  CInterface* current = Current();
  if (current == nullptr) return -1;
  return current->GetDraggedItem() != nullptr ? 1 : 0;
}

// "No interface" and "nothing dragged" both answer nullopt, so a script cannot tell them apart
// here.
std::optional<std::string> ScriptGetDraggedItemName() {
  CInterface* current = Current();
  const CItem* dragged = current != nullptr ? current->GetDraggedItem() : nullptr;
  if (dragged == nullptr) return std::nullopt;
  return dragged->GetName();
}

void ScriptUndoDrag() {
  if (CInterface* current = Current()) current->UndoDrag();
}

// Only the direct children of the current root widget are searched, with exact case, and the first
// match wins. A matching widget without an item answers an empty text, the same as no match.
std::string ScriptGetWidgetItem(const char* widget) {
  CInterface* current = Current();
  if (current == nullptr || current->GetRoot() == nullptr || widget == nullptr) return {};
  for (const CWidget* child : current->GetRoot()->Children()) {
    if (child->GetName() == widget) {
      return child->m_Item != nullptr ? child->m_Item->GetName() : std::string();
    }
  }
  return {};
}

// Only a flag of exactly 1 enables, so 2 disables. The widget's item is told only when the
// widget's own flag actually changes.
std::int32_t ScriptSetNotifyWidget(const char* widget, std::int32_t flag) {
  CInterface* current = Current();
  if (current == nullptr || current->GetRoot() == nullptr) return -1;
  CWidget* found = current->GetRoot()->FindByName(widget);
  if (found == nullptr) return -1;
  const bool enabled = flag == 1;
  if (found->m_Enabled != enabled) {
    found->m_Enabled = enabled;
    if (found->m_Item != nullptr) found->m_Item->SetEnabled(enabled);
  }
  return 0;
}

// Either a missing interface or a null answer from its command hook gives nullopt; any other
// answer is copied into a new string.
std::optional<std::string> ScriptSendCommandInterface(const char* command, const char* argument) {
  CInterface* current = Current();
  const char* answer = current != nullptr ? current->OnCommand(command, argument) : nullptr;
  if (answer == nullptr) return std::nullopt;
  return std::string(answer);
}

std::int32_t ScriptPlayDialog(const char* name, std::int32_t panel, std::int32_t line,
                              std::int32_t red, std::int32_t green, std::int32_t blue) {
  CSoundManagerEx* sounds = DialogSoundManager();
  if (sounds == nullptr) return -1;
  // A negative line plays nothing; its number as text (for example "-1") goes to the sound
  // manager's owner script and to the current interface's script. The interface's script is
  // skipped when it is that same owner, so no script hears the line twice.
  if (line < 0) {
    // Nothing plays: the scripts hear at once that the line ended.
    CScriptManager& scripts = Core().Scripts();
    const std::string text = std::to_string(line);
    const std::int32_t owner = sounds->GetScriptHandle();
    if (owner != -1) scripts.SoundNotifyScript(owner, text.c_str(), false, true, 1);
    if (CInterface* current = Current();
        current != nullptr && current->GetScriptId() != -1 && current->GetScriptId() != owner) {
      scripts.SoundNotifyScript(current->GetScriptId(), text.c_str(), false, true, 1);
    }
    return 0;
  }
  // A real line needs the current interface even when the sound manager came from the scene.
  CInterface* current = Current();
  if (current == nullptr) return -1;
  return ScriptResult(
      current->PlayDialog(name, panel, line, ScriptMaskedColour(red, green, blue), sounds));
}

// The five choice ids are passed in order a to e, with two opaque colours built from the low eight
// bits of each component.
std::int32_t ScriptPlayMultipleChoiceDialog(const char* text, std::int32_t a, std::int32_t b,
                                            std::int32_t c, std::int32_t d, std::int32_t e,
                                            std::int32_t red1, std::int32_t green1,
                                            std::int32_t blue1, std::int32_t red2,
                                            std::int32_t green2, std::int32_t blue2) {
  CInterface* current = Current();
  if (current == nullptr) return -1;
  return ScriptResult(current->PlayMultipleChoiceDialog(text, {a, b, c, d, e},
                                                        ScriptMaskedColour(red1, green1, blue1),
                                                        ScriptMaskedColour(red2, green2, blue2)));
}

std::int32_t ScriptStopDialog() {
  CInterface* current = Current();
  if (current == nullptr) return -1;
  current->StopDialog();
  return 0;
}

std::int32_t ScriptShowMessageHBox(std::int32_t boxId, const char* background, std::int32_t textId,
                                   std::int32_t flag1, std::int32_t flag2) {
  // A box id of -1 is refused before the core is reached. Any nonzero flag counts as true.
  if (boxId == -1) return -1;
  return ScriptResult(Core().ShowMessageBoxId(background, textId, flag1 != 0, flag2 != 0, boxId));
}

std::int32_t ScriptShowMessageTBox(std::int32_t boxId, const char* background, const char* text,
                                   std::int32_t flag1, std::int32_t flag2) {
  if (boxId == -1) return -1;
  return ScriptResult(Core().ShowMessageBox(background, text, flag1 != 0, flag2 != 0, boxId));
}

// Only the presence of a current interface is checked; the core is always asked with 0.
std::int32_t ScriptCloseMessageBox() {
  if (Current() == nullptr) return -1;
  Core().CloseMessageBox(0);
  return 0;
}

std::int32_t ScriptSetCursor(std::int32_t slot, const char* file) {
  return ScriptResult(Core().Cursor(slot, file));
}

void ScriptReleaseCursor() { Core().ReleaseCursor(); }

// The cursor is not changed here. A "SetCursor" action is posted to the root interface's script,
// or to -1 without a root, with the index reinterpreted as unsigned; -1 arrives as 0xFFFFFFFF.
std::int32_t ScriptChangeCursor(std::int32_t index) {
  if (Current() == nullptr) return -1;
  CInterface* root = Root();
  Core().Scripts().PostActionNotify(root != nullptr ? root->GetScriptId() : -1, "dummy",
                                    "SetCursor", 0, static_cast<std::uint32_t>(index));
  return 0;
}

std::int32_t ScriptShowCursor(std::int32_t flag) {
  Core().ShowCursor(flag != 0);
  return 0;
}

// Only the global position is written, without clamping, and 0 is always answered.
std::int32_t ScriptSetMousePos(std::int32_t x, std::int32_t y) {
  MousePosition.x = x;
  MousePosition.y = y;
  return 0;
}

std::int32_t ScriptCenterMouse() { return CenterMouse(Core()); }

// Only a flag of exactly 1 counts as true.
void ScriptCenterView(std::int32_t flag) { Core().CenterView(flag == 1); }
