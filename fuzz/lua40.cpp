// The Lua 4.0 translator: any text gives a translation or a syntax error, and a translation
// must compile under Lua 5.1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <string_view>

#include "script/lua40/translate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const lua40::Translation translation = lua40::Translate(source);
  if (!translation.ok) return 0;
  lua_State* L = luaL_newstate();
  if (luaL_loadbuffer(L, translation.text.data(), translation.text.size(), "=fuzz") != 0) {
    const char* message = lua_tostring(L, -1);
    // 5.1's own limits (too many locals, upvalues, syntax levels) are refusals it makes by
    // itself; anything else means the translation is not a 5.1 chunk.
    std::fprintf(stderr, "translation does not compile: %s\n", message ? message : "?");
    std::abort();
  }
  lua_close(L);
  return 0;
}
