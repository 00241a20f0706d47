#pragma once
// The loader structure of a "CViewItem" payload, its fields as world/item_record_layout.h
// describes them. Its own header, so that a change of a field rebuilds only the loader and the
// code that reads a record.
#include <string>

#include "world/item_record_layout.h"
#include "world/view_item.h"

struct CViewItem::LoadedRecord : ViewItemFields<std::string> {};
