#include "script/lua_compat.h"

#include <lua.hpp>

#include "script/lua40lib.h"
#include "script/lua_run.h"

namespace {

// 5.1's own globals, which a 4.0 script does not see; the engine finds them in the registry
// under kLua51Globals.
constexpr const char* kLua51Names[] = {
    "_G",        "pairs",      "ipairs",   "unpack",       "pcall",        "xpcall",
    "select",    "getfenv",    "setfenv",  "getmetatable", "setmetatable", "rawequal",
    "load",      "loadstring", "loadfile", "module",       "require",      "newproxy",
    "coroutine", "string",     "io",       "math",         "debug"};
constexpr char kLua51Globals[] = "qzr.lua51";

void OpenLibrary(lua_State* L, lua_CFunction opener, const char* name) {
  lua_pushcfunction(L, opener);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

// The 4.0 libraries in the order their openings need: the runtime's before io's, whose chunk
// writes numbers with it.
constexpr const lua40lib::Library* kLibraries[] = {
    &lua40lib::kBaseLibrary, &lua40lib::kTableLibrary, &lua40lib::kStringLibrary,
    &lua40lib::kMathLibrary, &lua40lib::kOsLibrary,    &lua40lib::kRuntimeLibrary,
    &lua40lib::kIoLibrary,   &lua40lib::kDebugLibrary};

}  // namespace

int OpenLua40Libraries(lua_State* L) {
  OpenErrorChain(L);
  OpenLibrary(L, luaopen_base, "");
  OpenLibrary(L, luaopen_io, LUA_IOLIBNAME);
  OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
  OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
  OpenLibrary(L, luaopen_debug, LUA_DBLIBNAME);

  // Scripts are data: they start no programs.
  lua_getglobal(L, LUA_IOLIBNAME);
  lua_pushnil(L);
  lua_setfield(L, -2, "popen");
  lua_pop(L, 1);

  for (const lua40lib::Library* library : kLibraries) {
    for (const luaL_Reg* f = library->functions; f != nullptr && f->name != nullptr; ++f) {
      lua_pushcfunction(L, f->func);
      lua_setglobal(L, f->name);
    }
    if (library->open != nullptr) library->open(L);
  }

  lua_newtable(L);
  for (const char* name : kLua51Names) {
    lua_getglobal(L, name);
    lua_setfield(L, -2, name);
    lua_pushnil(L);
    lua_setglobal(L, name);
  }
  lua_setfield(L, LUA_REGISTRYINDEX, kLua51Globals);
  lua_register(L, "debug", lua40lib::DebugPrompt);
  lua_pushliteral(L, "Lua 4.0");
  lua_setglobal(L, "_VERSION");
  return 0;
}
