// The inventory of the in-game interface: adding, removing and dragging objects, and the panes.
#include <algorithm>

#include "core/core_services.h"
#include "engine/core.h"
#include "framework/log.h"
#include "game/intefaceqz/interface_qz.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

// The gem pulse runs before the item is checked, then an animated sprite is set to stop looping,
// then the base adds it; only a successful add forgets a remembered box, recomputes the panes and
// logs.
bool InterfaceQZ::AddInventoryItem(CItem* item) {
  WriteLog("Inventory panes before additem: %d\n", m_PaneCount);
  // The gem announces the attempt, so even a refused object makes it pulse.
  if (!m_PanelOpen) {
    if (m_PulseGem != nullptr) {
      // A sprite with no frames keeps its frame index; any other restarts from frame 0.
      if (m_PulseGem->m_FrameCount > 0) m_PulseGem->m_CurrentFrame = 0;
      m_PulseGem->m_Animate = true;
    }
    m_GemPulsing = true;
  }
  // A null or already-listed object returns false after the pulse, so its sprite is left as it
  // was.
  if (item == nullptr || IsInventoryItem(item)) return false;
  if (auto* sprite = dynamic_cast<CVyxItem*>(item)) {
    sprite->m_Loop = false;
    // A sprite with more than one frame rests on frame 1; a one-frame sprite keeps its current
    // frame.
    if (sprite->m_FrameCount > 1) sprite->m_CurrentFrame = 1;
  }
  if (!CInterface::AddInventoryItem(item)) return false;
  // Given back, it goes at the row's end like any object: its box is forgotten.
  if (m_Taken.Get() == item) ForgetTakenBox();
  // Recomputed after each successful add, so m_CurrentPane stays within the new pane count.
  UpdatePaneCount();
  WriteLog("Inventory panes after additem: %d\n", m_PaneCount);
  LogInventory("--- Inventory after AddInventoryItem: --- ");
  return true;
}

bool InterfaceQZ::RemoveInventoryItem(const char* name) {
  WriteLog("Inventory panes before supitem: %d\n", m_PaneCount);
  // If the base finds nothing to remove, the pane count and log are left untouched.
  if (!CInterface::RemoveInventoryItem(name)) return false;
  UpdatePaneCount();
  WriteLog("Inventory panes after supitem: %d\n", m_PaneCount);
  LogInventory("--- Inventory after SupInventoryItem: --- ");
  return true;
}

void InterfaceQZ::ClearInventory() {
  // Forgotten first, so after the clear HeldInItsBox returns null and the held object is no longer
  // slotted into a row that is gone.
  ForgetTakenBox();
  CInterface::ClearInventory();
}

void InterfaceQZ::SetDraggedItem(CItem* item) {
  CInterface::SetDraggedItem(item);
  if (item == nullptr) return;
  // Zones are disabled for every non-null drag, whether or not the object came from the inventory.
  CoreServices().SetZonesEnabled(false);
  // The object leaves the inventory at once; a save still lists it in its box while it is held.
  if (IsInventoryItem(item)) {
    // Must run while the object is still in m_Inventory, since RememberBox looks it up there and
    // remembers nothing when it is absent.
    RememberBox(item);
    RemoveInventoryItem(item->GetName().c_str());
  }
}

// Keeps the taken object and weak references to every object after it. Example: row A,B,C,D with B
// taken stores followers C,D. If C later leaves, B returns before D. An object not in the row
// leaves the earlier record as it was.
void InterfaceQZ::RememberBox(CItem* item) {
  const auto at = std::find(m_Inventory.begin(), m_Inventory.end(), item);
  if (at == m_Inventory.end()) return;
  m_Taken = item;
  m_TakenFollowers.assign(at + 1, m_Inventory.end());
}

void InterfaceQZ::ForgetTakenBox() {
  m_Taken = {};
  m_TakenFollowers.clear();
}

void InterfaceQZ::ForgetItem(const CItem* item) {
  // Read before the base call, which may take the object out of the inventory; it decides whether
  // the pane count is recomputed at the end.
  const bool held = item != nullptr && IsInventoryItem(item);
  CInterface::ForgetItem(item);
  for (CWidget* box : m_Boxes) {
    if (box == nullptr || box->m_Item != item) continue;
    box->m_Item.Reset();
    // Every box showing the object is emptied and its text id cleared to -1.
    box->SetTextId(-1);
  }
  if (held) UpdatePaneCount();
}

// Returns the dragged object only if its box was remembered, it is not back in the inventory by
// pointer or by name, and there is room (size below m_Capacity). Example: capacity 10 and 10
// objects gives null. *before receives the first follower still in the inventory, or null for the
// end of the row.
CItem* InterfaceQZ::HeldInItsBox(const CItem** before) {
  *before = nullptr;
  CItem* held = GetDraggedItem();
  if (held == nullptr || m_Taken.Get() != held || IsInventoryItem(held) ||
      FindInventoryItem(held->GetName().c_str()) != nullptr ||
      std::int32_t(m_Inventory.size()) >= m_Capacity) {
    return nullptr;
  }
  for (const CWeak<CItem>& follower : m_TakenFollowers) {
    CItem* next = follower.Get();
    if (next != nullptr && IsInventoryItem(next)) {
      *before = next;
      break;
    }
  }
  return held;
}

// Wraps the base iterator so the held object is listed where its box was. Trace: row A,C,D with B
// held and follower C: A is returned; then C comes, is kept in m_PutOff, and B is returned; the
// next call gives C without asking the base; then D.
const char* InterfaceQZ::GetNextInventoryItemName(bool restart) {
  if (restart) {
    // Both flags reset so a new pass may list the held object again.
    m_HeldListed = false;
    m_HasPutOff = false;
  }
  if (m_HasPutOff) {
    m_HasPutOff = false;
    return m_PutOff.c_str();
  }
  const char* name = CInterface::GetNextInventoryItemName(restart);
  const CItem* before = nullptr;
  // m_HeldListed limits the held object to one listing per pass.
  const CItem* held = m_HeldListed ? nullptr : HeldInItsBox(&before);
  if (held == nullptr) return name;
  const bool itsBox =
      before == nullptr ? name == nullptr : name != nullptr && before->GetName() == name;
  if (!itsBox) return name;
  m_HeldListed = true;
  // The displaced name is copied and handed back on the next call, before the base is asked again.
  m_HasPutOff = name != nullptr;
  if (name != nullptr) m_PutOff = name;
  return held->GetName().c_str();
}

std::int32_t InterfaceQZ::BoxIndex(std::int32_t box) const {
  // Panes hold kBoxesPerPane boxes each, so box 2 on pane 1 is index kBoxesPerPane + 2; a box past
  // the last object gives -1.
  const std::int32_t index = box + kBoxesPerPane * m_CurrentPane;
  return index < std::int32_t(m_Inventory.size()) ? index : -1;
}

void InterfaceQZ::StopGemPulse() {
  if (m_PulseGem != nullptr) {
    m_PulseGem->m_Loop = false;
    // Only a sprite with more frames than kGemRestFrame is set back to its rest frame.
    if (m_PulseGem->m_FrameCount > kGemRestFrame) m_PulseGem->m_CurrentFrame = kGemRestFrame;
    m_PulseGem->m_Animate = false;
  }
  m_GemPulsing = false;
  // The gem widget is hidden as well as stopped.
  if (m_GemWidget != nullptr) m_GemWidget->SetVisible(false);
}

void InterfaceQZ::UpdatePaneCount() {
  const auto size = std::int32_t(m_Inventory.size());
  // Ceiling division: 0 objects give 0 panes, exactly kBoxesPerPane give 1, and one more gives 2.
  m_PaneCount = (size + kBoxesPerPane - 1) / kBoxesPerPane;
  // Never below 0: an emptied inventory has no pane to go back to.
  if (m_CurrentPane >= m_PaneCount && m_CurrentPane > 0)
    m_CurrentPane = std::max(m_PaneCount - 1, 0);
}

// Writes the title, then one line per object in row order.
void InterfaceQZ::LogInventory(const char* title) const {
  WriteLog("%s\n", title);
  for (const CItem* item : m_Inventory) WriteLog("--> %s\n", item->GetName().c_str());
}
