/*
 * Creates a named screen item for scripts and answers an item's name. A new item is sized against
 * the current interface's reference size, or 640 by 480 when no interface is current, and is
 * handed to the core's registry once its creation succeeds.
 */
#include "script/api_items.h"

#include <memory>
#include <new>

#include "core/core.h"
#include "script/api_program.h"
#include "ui/interface.h"
#include "ui/vyx_item.h"

namespace {

CCore& Core() { return *CCore::GetInstance(); }

// Sprites are sized against the size the current interface was laid out for.
constexpr std::int32_t kDefaultReferenceWidth = 640;
constexpr std::int32_t kDefaultReferenceHeight = 480;

// Registers a created item; a failed creation is deleted and answers nil.
template <class Item>
CItem* Register(std::unique_ptr<Item> item, bool created) {
  // A failed item is reset here, and the unique_ptr deletes it on return.
  if (!created) {
    item->Reset();
    return nullptr;
  }
  // Registered before release, so the registry takes over the pointer that is then answered.
  Core().RegisterItem(item.get());
  return item.release();
}

}  // namespace

CItem* ScriptCreateVyxItem(const char* name, const char* file, std::int32_t animation, float x,
                           float y, std::int32_t) {
  if (!ScriptTextGiven("CreateVyxItem", name) || !ScriptTextGiven("CreateVyxItem", file)) {
    return nullptr;
  }
  // The existing item is answered as it is, whatever file, animation or position was passed.
  if (CItem* existing = Core().GetRegisteredItem(name)) return existing;
  const CInterface* current = Core().m_CurInterface;
  const std::int32_t width =
      current != nullptr ? current->ReferenceWidth() : kDefaultReferenceWidth;
  const std::int32_t height =
      current != nullptr ? current->ReferenceHeight() : kDefaultReferenceHeight;
  auto item = std::unique_ptr<CVyxItem>(new (std::nothrow) CVyxItem);
  // Allocation failure answers nil, as a failed creation does.
  if (!item) return nullptr;
  const bool created = item->Create(name, file, animation, x, y, width, height, false, false);
  return Register(std::move(item), created);
}

const char* ScriptGetItemName(CItem* item) {
  return item != nullptr ? item->GetName().c_str() : nullptr;
}
