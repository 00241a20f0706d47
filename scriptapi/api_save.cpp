#include "scriptapi/api_save.h"

#include <cstring>

#include "core/save_manager.h"
#include "engine/core.h"
#include "engine/script_globals.h"
#include "framework/log.h"
#include "script/script_functions.h"
#include "scriptapi/api_program.h"
#include "scriptapi/script_save_manager.h"

namespace {

CSaveManager* Store() {
  CCore* core = CCore::Installed();
  return core != nullptr ? core->GetSaveManager() : nullptr;
}

// The global's name as a line of its own, then the message; the name is the script's text.
std::int32_t RefuseVariable(const char* name, const char* reason) {
  WriteLog("%s", name);
  WriteLog("\nErreur ( CScriptFunction \\ AddVariableSav ) : %s !\n", reason);
  return -1;
}

}  // namespace

std::int32_t ScriptAddVariableSav(const char* name) {
  if (!ScriptTextGiven("AddVariableSav", name)) return -1;
  CSaveManager* store = Store();
  if (store == nullptr) return RefuseVariable(name, "pointeur de sauvegarde invalide");
  // The type is the one the global holds now; "Inventory" is the root interface's inventory.
  std::uint8_t type = CSaveManager::kInventory;
  if (std::strcmp(name, "Inventory") != 0) {
    ScriptValueKind kind = ScriptValueKind::kOther;
    GetScriptGlobalKind(name, kind);
    if (kind == ScriptValueKind::kNumber) {
      type = CSaveManager::kNumber;
    } else if (kind == ScriptValueKind::kText) {
      type = CSaveManager::kText;
    } else {
      return RefuseVariable(name, "type invalide");
    }
  }
  if (!store->AddVariable(name, type)) return RefuseVariable(name, "Erreur add variable");
  return 0;
}

std::int32_t ScriptSaveGameSav(std::int32_t slot, const char* description) {
  CSaveManager* store = Store();
  return store != nullptr ? ScriptResult(store->SaveGame(slot, description)) : -1;
}

std::int32_t ScriptQuickSaveSav() { return ScriptSaveGameSav(0, nullptr); }

std::int32_t ScriptRestaureGameSav(std::int32_t slot) {
  CSaveManager* store = Store();
  return store != nullptr ? ScriptResult(store->LoadGame(slot)) : -1;
}

std::int32_t ScriptQuickLoadSav() { return ScriptRestaureGameSav(0); }

std::int32_t ScriptSelectGameSav(std::int32_t slot) {
  CSaveManager* store = Store();
  if (store == nullptr) return -1;
  // The save item shows what it read. Whether a picture came does not change the answer; a
  // save that cannot be loaded does, so that the page can say so.
  bool unreadable = false;
  store->SelectGame(slot, &unreadable);
  return unreadable ? -1 : 0;
}

std::int32_t ScriptIsEmptySav(std::int32_t slot) {
  CSaveManager* store = Store();
  if (store == nullptr) return -1;
  return store->IsEmpty(slot) ? 1 : 0;
}

std::int32_t ScriptUpdateTextSav(const char* playerName) {
  CSaveManager* store = Store();
  if (store == nullptr || !ScriptTextGiven("UpdateTextSav", playerName)) return -1;
  store->UpdateText(playerName);
  return 0;
}

// Copied by the binding layer as it is pushed, before the store can change its list.
const char* ScriptGetTextSav(std::int32_t index) {
  const CSaveManager* store = Store();
  return store != nullptr ? store->GetText(static_cast<std::uint32_t>(index)) : nullptr;
}

const char* ScriptGetSaveTime() {
  return Store() != nullptr ? CScriptSaveManager::GetSaveTime() : nullptr;
}

std::int32_t ScriptUpdateGameSav() {
  CSaveManager* store = Store();
  return store != nullptr ? ScriptResult(store->UpdateGame()) : -1;
}
