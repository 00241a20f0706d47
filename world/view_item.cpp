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
  return CItem::AddLoader<LoadedRecord>("CViewItem", &Loader, &Creater);
}

bool CViewItem::Loader(CLevelFileReader& reader, LoadedRecord& record) {
  reader.ReadString(record.m_Name);
  CQuaternion& q = record.m_Orientation;
  for (float* value : {&q.x, &q.y, &q.z, &q.w, &record.m_Position.x, &record.m_Position.y,
                       &record.m_Position.z, &record.m_Fov}) {
    reader.ReadF32(*value);
  }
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
