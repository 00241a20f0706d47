#pragma once
// 4.0's format, the one formatter of scripts' texts: 4.0's directives, widths and errors, each
// directive written by the C library's printf from the checked text of the script's own
// (script/lua40/format.cpp). No other file hands a script's text to printf as its format
// (scripts/check-one-way).
#include <lua.hpp>

namespace lua40lib {

// format(text, ...), registered by the string library (script/lua40lib_string.cpp).
int Format(lua_State* L);

}  // namespace lua40lib
