/*
 * Registers the "CViewItem" type: Loader fills a LoadedRecord from the level file's fields,
 * Creater builds an item around that record, and Create keeps a pointer to the record, not a copy.
 */
#include "world/view_item.h"

#include <new>

#include "core/level_file_reader.h"
#include "world/view_item_record.h"

bool CViewItem::Create(const char* name, const LoadedRecord* payload) {
  // A null payload is refused here, so Payload() can dereference without a check.
  if (payload == nullptr || !Init(name, 0, 0, 0, 0)) return false;
  m_Payload = payload;
  return true;
}

bool CViewItem::Register() {
  return CItem::AddLoader<LoadedRecord>("CViewItem", &Loader, &Creater);
}

bool CViewItem::Loader(CLevelFileReader& reader, LoadedRecord& record) {
  CLevelFieldReader fields(reader);
  WalkViewItem(fields, record);
  return true;
}

CItem* CViewItem::Creater(LoadedRecord& record, CModule* owner) {
  auto* item = new (std::nothrow) CViewItem();
  if (item == nullptr) return nullptr;
  if (!item->Create(record.m_Name.c_str(), &record)) {
    Retire(item);
    return nullptr;
  }
  return item;
}
