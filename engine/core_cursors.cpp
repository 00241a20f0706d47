// The core's mouse cursors and cursor visibility.
#include <strings.h>

#include <new>

#include "engine/core.h"
#include "engine/engine_core_services.h"
#include "framework/log.h"
#include "ui/cursor_item.h"
#include "ui/interface.h"

namespace {

// Its animation stops on the last frame instead of wrapping.
constexpr char kExitZoomCursor[] = "vyx\\C_ExitZoom.VYX";

}  // namespace

bool CCore::AllocTabCursor() {
  FreeTabCursor();
  try {
    m_CursorTable = std::make_unique<CCursorEntry[]>(kCursorSlots);
  } catch (const std::bad_alloc&) {
    WriteLog("Erreur( CCore \\ AllocTabCursor ) : Erreur allocation tableau de curseur. !\n");
    m_CursorCount = 0;
    return false;
  }
  m_CursorCount = kCursorSlots;
  return true;
}

void CCore::FreeTabCursor() {
  // The cursor objects stay in the registry; the count is kept.
  m_CursorTable.reset();
}

CCursorItem* CCore::CursorInSlot(std::int32_t slot) const {
  if (!m_CursorTable || slot < 0 || slot >= m_CursorCount) return nullptr;
  return m_CursorTable[static_cast<std::size_t>(slot)].m_Cursor;
}

bool CCore::Cursor(std::int32_t slot, const char* spriteFile) {
  // A freed table counts as empty, whatever the count says.
  if (!m_CursorTable || slot < 0 || slot >= m_CursorCount) {
    WriteLog("Erreur( CCore \\ Cursor ) : Erreur handle curseur invalide !\n");
    return false;
  }
  if (spriteFile == nullptr) return false;
  // Only a cursor object can serve: another kind of object of that name is left alone, and the
  // cursor made beside it is found again by the next call rather than made once more.
  CCursorItem* cursor = nullptr;
  for (const RetiredPtr<CItem>& item : m_RegisteredItems) {
    if (strcasecmp(item->GetName().c_str(), spriteFile) != 0) continue;
    cursor = dynamic_cast<CCursorItem*>(item.get());
    if (cursor != nullptr) break;
  }
  if (cursor == nullptr) {
    RetiredPtr<CCursorItem> made;
    try {
      made.reset(EngineCoreServices().NewCursorItem());
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (!made || !made->Create(spriteFile, spriteFile, 66, 0.0f, 0.0f, 640, 480, true, false)) {
      return false;
    }
    cursor = made.release();
    // Refused in the shut-down, which ends it: no slot may hold it.
    if (!RegisterItem(cursor)) return false;
  }
  if (strcasecmp(spriteFile, kExitZoomCursor) == 0) cursor->m_Loop = false;
  CCursorEntry& entry = m_CursorTable[static_cast<std::size_t>(slot)];
  entry.m_Cursor = cursor;
  entry.m_File = spriteFile;
  return true;
}

bool CCore::SelectCursor(std::int32_t slot) {
  if (m_CurrentCursor == kLockedCursor && !m_Slot15Released) return false;
  if (slot == m_CurrentCursor || CursorInSlot(slot) == nullptr) return false;
  m_CurrentCursor = slot;
  return true;
}

void CCore::ReleaseCursor() { m_Slot15Released = true; }

CCursorItem* CCore::GetCurCursor() const {
  return CursorInSlot(m_Input.CursorOverride() ? m_Input.CursorOverrideSlot() : m_CurrentCursor);
}

void CCore::OnItemEvent(std::int32_t handle, const char* name, const char* command,
                        std::uintptr_t value1, std::uint32_t value2) {
  if (command != nullptr && std::string_view(command) == "SetCursor") {
    SelectCursor(static_cast<std::int32_t>(value2));
  }
}

void CCore::ShowCursor(bool show) {
  m_Input.m_CursorVisibility.Set(show);
  if (show) m_CursorJustShown = true;
  if (m_CurInterface != nullptr) {
    m_CurInterface->ShowDraggedItem(show);
    m_CurInterface->ForgetHoveredWidget();
  }
  if (m_RootInterface != nullptr && m_RootInterface != m_CurInterface) {
    m_RootInterface->ShowDraggedItem(show);
  }
}

void CCore::CenterView(bool on) { m_MouseCentring = m_CenterMouseOption && on; }
