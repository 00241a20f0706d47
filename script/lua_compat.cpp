#include "script/lua_compat.h"

#include <cstring>
#include <lua.hpp>

#include "script/lua40lib.h"
#include "script/lua_tags.h"

namespace {

// 5.1's own globals, which a 4.0 script does not see; the engine finds them in the registry
// under kLua51Globals.
constexpr const char* kLua51Names[] = {
    "_G",        "pairs",      "ipairs",   "unpack",       "pcall",        "xpcall",
    "select",    "getfenv",    "setfenv",  "getmetatable", "setmetatable", "rawequal",
    "load",      "loadstring", "loadfile", "module",       "require",      "newproxy",
    "coroutine", "string",     "io",       "math",         "debug"};
constexpr char kLua51Globals[] = "qzr.lua51";

// Runs a chunk of the library's own with the `nargs` values on top as its arguments.
void RunChunk(lua_State* L, const char* text, std::size_t size, const char* name, int nargs = 0) {
  if (luaL_loadbuffer(L, text, size, name) != 0) lua_error(L);
  lua_insert(L, -1 - nargs);
  lua_call(L, nargs, 0);
}

void Alias(lua_State* L, const char* library, const char* from, const char* to) {
  lua_getglobal(L, library);
  lua_getfield(L, -1, from);
  lua_setglobal(L, to);
  lua_pop(L, 1);
}

void OpenLibrary(lua_State* L, lua_CFunction opener, const char* name) {
  lua_pushcfunction(L, opener);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

}  // namespace

int OpenLua40Libraries(lua_State* L) {
  using namespace lua40lib;  // the libraries' functions, registered here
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

  static const luaL_Reg functions[] = {{"rawget", Rawget},
                                       {"rawgettable", Rawget},  // 4.0's older names
                                       {"rawset", Rawset},
                                       {"rawsettable", Rawset},
                                       {"next", Next},
                                       {"getn", Getn},
                                       {"tinsert", Tinsert},
                                       {"tremove", Tremove},
                                       {"sort", Sort},
                                       {"foreach", Foreach},
                                       {"foreachi", Foreachi},
                                       {"call", Call},
                                       {"dostring", Dostring},
                                       {"dofile", Dofile},
                                       {"mod", Mod},
                                       {"sin", Sin},
                                       {"cos", Cos},
                                       {"tan", Tan},
                                       {"asin", Asin},
                                       {"acos", Acos},
                                       {"atan", Atan},
                                       {"atan2", Atan2},
                                       {"deg", Deg},
                                       {"rad", Rad},
                                       {"random", Random},
                                       {"randomseed", Randomseed},
                                       {"date", Date},
                                       {"clock", Clock},
                                       {"collectgarbage", Collectgarbage},
                                       {"gcinfo", Gcinfo},
                                       {"remove", Remove},
                                       {"rename", Rename},
                                       {"tmpname", Tmpname},
                                       {"getenv", Getenv},
                                       {"getglobal", Getglobal},
                                       {"setglobal", Setglobal},
                                       {"_ALERT", Alert},
                                       {"_ERRORMESSAGE", ErrorMessage},
                                       {"tostring", Tostring},
                                       {"tonumber", Tonumber},
                                       {"strlen", Strlen},
                                       {"strsub", Strsub},
                                       {"strlower", Strlower},
                                       {"strupper", Strupper},
                                       {"strrep", Strrep},
                                       {"strbyte", Strbyte},
                                       {"ascii", Strbyte},
                                       {"format", Format},
                                       {"error", Error},
                                       {"assert", Assert},
                                       {"globals", SetGlobals},
                                       {"getinfo", Getinfo},
                                       {nullptr, nullptr}};
  for (const luaL_Reg* f = functions; f->name != nullptr; ++f) {
    lua_pushcfunction(L, f->func);
    lua_setglobal(L, f->name);
  }
  OpenLua40Tags(L);

  Alias(L, LUA_STRLIBNAME, "char", "strchar");
  // The 4.0 versions that stand on a 5.1 function.
  static const struct {
    const char* base;
    const char* name;
    lua_CFunction function;
  } wrapped[] = {{"find", "gsub", Gsub}, {"find", "strfind", Strfind}};
  lua_getglobal(L, LUA_STRLIBNAME);
  for (const auto& w : wrapped) {
    lua_getfield(L, -1, w.base);
    lua_pushcclosure(L, w.function, 1);
    lua_setglobal(L, w.name);
  }
  lua_pop(L, 1);
  lua40lib::OpenRuntime(L);

  static const char* const mathNames[] = {"abs", "floor", "ceil", "sqrt",  "min",  "max",
                                          "log", "log10", "exp",  "frexp", "ldexp"};
  for (const char* name : mathNames) Alias(L, LUA_MATHLIBNAME, name, name);
  lua_getglobal(L, LUA_MATHLIBNAME);
  lua_getfield(L, -1, "pi");
  lua_setglobal(L, "PI");
  lua_pop(L, 1);
  // 4.0's math library answers "^" as the number tag's "pow" method.
  lua_getglobal(L, "settagmethod");
  lua_pushnumber(L, 0);
  lua_pushnumber(L, TagOf(L, -1));
  lua_replace(L, -2);
  lua_pushliteral(L, "pow");
  lua_pushcfunction(L, Pow);
  lua_call(L, 3, 0);

  PushSuccess(L);
  RunChunk(L, kIoFunctions, std::strlen(kIoFunctions), "=lua40io", 1);
  RunChunk(L, kDebugFunctions, std::strlen(kDebugFunctions), "=lua40debug");

  lua_newtable(L);
  for (const char* name : kLua51Names) {
    lua_getglobal(L, name);
    lua_setfield(L, -2, name);
    lua_pushnil(L);
    lua_setglobal(L, name);
  }
  lua_getfield(L, -1, "debug");
  lua_getfield(L, -1, "debug");  // 4.0's debug() is 5.1's debug.debug
  lua_setglobal(L, "debug");
  lua_pop(L, 1);
  lua_setfield(L, LUA_REGISTRYINDEX, kLua51Globals);
  lua_pushliteral(L, "Lua 4.0");
  lua_setglobal(L, "_VERSION");
  return 0;
}
