#pragma once
// The loader structure of a "CFixedViewItem" payload: name, picture file and a third text that
// nothing reads. Its own header, so that a change of a field rebuilds only the loader and the
// code that reads a record.
#include <string>

#include "world/fixed_view_item.h"

struct CFixedViewItem::LoadedRecord {
  std::string m_Name;
  std::string m_Picture;
  std::string m_Unused;
};
