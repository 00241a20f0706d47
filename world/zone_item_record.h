#pragma once
// The loader structure of a "CZoneItem" payload, its fields as world/item_record_layout.h
// describes them (the movie and the approach view stay empty when the transition byte is 0). Its
// own header, so that a change of a field rebuilds only the loader and the code that reads a
// record.
#include <string>

#include "world/item_record_layout.h"
#include "world/zone_item.h"

struct CZoneItem::LoadedRecord : ZoneItemFields<std::string> {};
