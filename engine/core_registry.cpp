// The core's registries and smaller services: named objects, sound managers, ignored items, the
// mask, screen transitions and the print manager.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core.h"
#include "engine/engine_core_services.h"
#include "framework/log.h"
#include "media/sound_manager_ex.h"
#include "print/print_manager.h"
#include "ui/cursor_item.h"
#include "ui/interface.h"
#include "ui/menu.h"
#include "ui/tga_item.h"
#include "ui/transition.h"
#include "world/decor.h"
#include "world/level.h"
#include "world/scene.h"

bool CCore::RegisterItem(CItem* object) {
  if (object == nullptr) return false;  // every entry must be an object with a name
  // Handed over all the same: the registry was emptied already, and the object goes now.
  if (m_TearingDown) {
    Retire(object);
    return false;
  }
  // Owned before the registry grows: a growth refused ends the object instead of losing it, and
  // the refusal is an answer, never an exception out of the core.
  RetiredPtr<CItem> owned(object);
  try {
    m_RegisteredItems.push_back(std::move(owned));
  } catch (const std::bad_alloc&) {
    WriteLog("Erreur( CCore \\ RegisterItem ) : Erreur allocation registre !\n");
    return false;
  }
  return true;
}

bool CCore::UnRegisterItem(CItem* object) {
  const auto found = std::find_if(m_RegisteredItems.begin(), m_RegisteredItems.end(),
                                  [object](const auto& item) { return item.get() == object; });
  if (object == nullptr || found == m_RegisteredItems.end()) return false;
  // Out of the registry before it goes: its teardown may look the registry up.
  RetiredPtr<CItem> removed = std::move(*found);
  m_RegisteredItems.erase(found);
  ForgetRegisteredObject(removed.get());
  removed.reset();
  return true;
}

void CCore::ForgetRegisteredObject(const CItem* object) {
  // Cursors and the follower point into the registry: a script may end any of them.
  for (std::int32_t slot = 0; m_CursorTable && slot < m_CursorCount; ++slot) {
    CCursorEntry& entry = m_CursorTable[static_cast<std::size_t>(slot)];
    if (entry.m_Cursor == object) entry.m_Cursor = nullptr;
  }
  if (m_FollowingObject == object) m_FollowingObject = nullptr;
  if (m_LastDrawnCursor == object) m_LastDrawnCursor = nullptr;
  // Inventories and drags let go of it at once, those of the interfaces under the open pages
  // too; menu pages and puzzles hold registered items weakly and find them gone.
  std::vector<CInterface*> told;
  const auto tell = [&told, object](CInterface* face) {
    if (face == nullptr || std::find(told.begin(), told.end(), face) != told.end()) return;
    told.push_back(face);
    face->ForgetItem(object);
  };
  tell(m_RootInterface);
  tell(m_CurInterface);
  for (const CPageStackEntry& entry : m_PageStack) tell(entry.m_Interface);
}

bool CCore::DestroyRegisteredItem(const char* name) {
  if (name == nullptr) return false;
  const auto found = std::find_if(m_RegisteredItems.begin(), m_RegisteredItems.end(),
                                  [name](const auto& item) { return item->GetName() == name; });
  if (found == m_RegisteredItems.end()) return false;
  RetiredPtr<CItem> removed = std::move(*found);
  m_RegisteredItems.erase(found);
  ForgetRegisteredObject(removed.get());
  removed.reset();
  return true;
}

CItem* CCore::GetRegisteredItem(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const RetiredPtr<CItem>& item : m_RegisteredItems) {
    if (strcasecmp(item->GetName().c_str(), name) == 0) return item.get();
  }
  return nullptr;
}

CItem* CCore::GetItem(const char* name) const {
  if (CItem* item = GetRegisteredItem(name)) return item;
  CScene* scene = CurScene();
  return scene != nullptr && name != nullptr ? scene->FindItem(name) : nullptr;
}

void CCore::ReleaseItems() {
  for (const RetiredPtr<CItem>& item : m_RegisteredItems) item->ReleaseDisplay();
}

void CCore::RestoreItems() {
  for (const RetiredPtr<CItem>& item : m_RegisteredItems) item->RestoreDisplay();
}

void CCore::RegisterSoundManager(CSoundManagerEx* manager) {
  if (manager != nullptr) m_SoundManagers.insert(manager);
}

bool CCore::UnRegisterSoundManager(CSoundManagerEx* manager) {
  if (m_SoundManagers.erase(manager) == 0) {
    WriteLog("Erreur( CCore \\ UnRegisterSoundManager ) : Sound manager introuvable !\n");
    return false;
  }
  return true;
}

void CCore::SetSfxVolume(float volume) {
  ForEachLive<CSoundManagerEx>(m_SoundManagers, [volume](CSoundManagerEx& manager) {
    manager.SetSfxVolume(volume);
  });
}

void CCore::SetVoiceVolume(float volume) {
  ForEachLive<CSoundManagerEx>(m_SoundManagers, [volume](CSoundManagerEx& manager) {
    manager.SetVoiceVolume(volume);
  });
}

void CCore::SetAmbientVolume(float volume) {
  ForEachLive<CSoundManagerEx>(m_SoundManagers, [volume](CSoundManagerEx& manager) {
    manager.SetAmbientVolume(volume);
  });
}

void CCore::SetSfx3dVolume(float volume) {
  ForEachLive<CSoundManagerEx>(m_SoundManagers, [volume](CSoundManagerEx& manager) {
    manager.SetSfx3dVolume(volume);
  });
}

bool CCore::StopAllSounds() {
  // A stopped sound's handler may end managers (a new game) or make new ones.
  ForEachLive<CSoundManagerEx>(m_SoundManagers,
                               [](CSoundManagerEx& manager) { manager.StopAllSounds(); });
  return true;
}

bool CCore::IsIgnoredItem(const char* name) const {
  return name != nullptr && m_IgnoredItems.count(name) != 0;
}

void CCore::ResetIgnoredItemsList() { m_IgnoredItems.clear(); }

void CCore::AddIgnoredItem(const char* name) {
  if (name == nullptr || !m_IgnoredItems.emplace(name, true).second) return;
  CScene* scene = CurScene();
  if (scene != nullptr && scene->FindItem(name) != nullptr) m_IgnoredItemsChanged = true;
}

void CCore::RemoveIgnoredItem(const char* name) {
  if (name == nullptr || m_IgnoredItems.erase(name) == 0) return;
  CScene* scene = CurScene();
  if (scene != nullptr && scene->FindItem(name) == nullptr) m_IgnoredItemsChanged = true;
}

bool CCore::CreateMask(const char* pictureFile) {
  if (m_TearingDown) return false;
  DestroyMask();
  try {
    m_Mask.reset(EngineCoreServices().NewTgaItem());
  } catch (const std::bad_alloc&) {
    m_Mask.reset();
  }
  if (!m_Mask) {
    WriteLog("Erreur( CCore \\ CreateMask ) : Erreur allocation tga !\n");
    return false;
  }
  if (!m_Mask->Create("Mask", pictureFile, &m_Window, 0.0f, 0.0f, 0xFFFF00FF)) {
    WriteLog("Erreur( CCore \\ CreateMask ) : Erreur creation tga !\n");
    return false;
  }
  return true;
}

void CCore::DestroyMask() {
  m_Mask.reset();
}

void CCore::StartTransition(std::int32_t kind) {
  if (m_TearingDown) return;  // no frame would run or end it
  // An earlier transition is forgotten, not stopped: the game's hooks own the objects.
  m_Transition = CreateTransition(kind);
  if (m_Transition != nullptr) m_Transition->Start();
}

void CCore::EndTransition() {
  if (m_Transition == nullptr) return;
  CTransition* ending = m_Transition;
  ending->Finish();
  DestroyTransitions(ending);
  m_Transition = nullptr;
}

bool CCore::SetStateTransition(bool active) {
  if (m_Transition != nullptr) m_Transition->SetActive(active);
  return true;
}

bool CCore::BuildPrintManager() {
  DestroyPrintManager();
  try {
    m_PrintManager.reset(EngineCoreServices().NewPrintManager());
  } catch (const std::bad_alloc&) {
    m_PrintManager.reset();
  }
  if (!m_PrintManager) {
    WriteLog(
        "Erreur( CCore \\ BuildPrintManager ) : Erreur allocation gestionaire d'impression !\n");
    return false;
  }
  if (!m_PrintManager->Create()) {
    WriteLog("Erreur( CCore \\ BuildPrintManager ) : Erreur creation gestionaire d'impression !\n");
    return false;
  }
  return true;
}

void CCore::DestroyPrintManager() { m_PrintManager.reset(); }
