#pragma once
// The engine side of the script functions of screen items: creating the 2D items, which the
// core's registry of global items then owns, setting their texts, lines, colours, scripts and
// notification targets, showing, enabling and destroying them. Items are found by name in the
// registry without regard to case, or also in the current scene for the "any item" functions.
// A list, button or link-text function given the name of an item of another class answers -1.
// The binding layer wraps each one (script_api.cpp).
#include <cstdint>

class CItem;

// An item already registered under the name is answered and nothing is made.
CItem* ScriptCreateVyxItem(const char* name, const char* file, std::int32_t animation, float x,
                           float y, std::int32_t unused);
// Nil for a nil item.
const char* ScriptGetItemName(CItem* item);
