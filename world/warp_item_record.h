#pragma once
// The loader structure of a "CWarpItem" payload: the item name and the JP6 file name. Its own
// header, so that a change of a field rebuilds only the loader and the code that reads a record.
#include <string>

#include "world/warp_item.h"

struct CWarpItem::LoadedRecord {
  std::string m_Name;
  std::string m_File;
};
