#include "world/view_item.h"

#include <new>

#include "core/level_file_reader.h"
#include "world/view_item_record.h"

bool CViewItem::Create(const char* name, const LoadedRecord* payload) {
  if (payload == nullptr || !Init(name, 0, 0, 0, 0)) return false;
  m_Payload = payload;
  return true;
}

bool CViewItem::Register() {
  return CItem::AddLoader("CViewItem", &Loader, &Creater, &Destroyer, sizeof(LoadedRecord));
}

bool CViewItem::Loader(CLevelFileReader& reader, void** loadedRecord) {
  auto* record = new (std::nothrow) LoadedRecord();
  if (record == nullptr) return false;
  *loadedRecord = record;
  reader.ReadString(record->m_Name);
  CQuaternion& q = record->m_Orientation;
  for (float* value : {&q.x, &q.y, &q.z, &q.w, &record->m_Position.x, &record->m_Position.y,
                       &record->m_Position.z, &record->m_Fov}) {
    reader.ReadF32(*value);
  }
  return true;
}

CItem* CViewItem::Creater(void* loadedRecord, CModule* owner) {
  const auto* record = static_cast<const LoadedRecord*>(loadedRecord);
  auto* item = new (std::nothrow) CViewItem();
  if (item == nullptr) return nullptr;
  if (record == nullptr || !item->Create(record->m_Name.c_str(), record)) {
    Retire(item);
    return nullptr;
  }
  return item;
}

void CViewItem::Destroyer(void* loadedRecord, CModule* owner) {
  delete static_cast<LoadedRecord*>(loadedRecord);
}
