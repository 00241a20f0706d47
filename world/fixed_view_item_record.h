#pragma once
// The loader structure of a "CFixedViewItem" payload, its fields as world/item_record_layout.h
// describes them. Its own header, so that a change of a field rebuilds only the loader and the
// code that reads a record.
#include <string>

#include "world/fixed_view_item.h"
#include "world/item_record_layout.h"

struct CFixedViewItem::LoadedRecord : FixedViewItemFields<std::string> {};
