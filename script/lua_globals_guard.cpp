// The guard of the table of globals: 4.0 reads and writes globals raw but for the tags'
// "getglobal" and "setglobal" methods, so the globals get a metatable of their own that asks
// those, or a table of their own in front of them when they keep a tag's metatable; and the
// host's own ways to the globals, which pass no method.
#include "script/lua_globals_guard.h"

#include <lua.hpp>

#include "script/lua40lib.h"
#include "script/lua_tags.h"
#include "script/lua_tags_internal.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

using namespace lua_tags;

namespace {

// Set once a tag other than nil's gets a "getglobal" or "setglobal" method: from then on the
// globals keep their contents in a hidden store, so that every read and write asks the tag of
// the value it finds.
constexpr char kGlobalsWatched[] = "qzr.globalswatched";
// The metatable that the globals' watch makes for them carries this field: no other table shares
// it. Its value is kProxy on the metatable of a table that stands in front of globals that keep
// the metatable of a tag (see GuardGlobals).
constexpr char kOwnWatchField[] = "__globals40";
constexpr lua_Number kProxy = 2;

// The kOwnWatchField of the table of globals' metatable: 0 when it has no metatable of its own.
lua_Number OwnWatch(lua_State* L) {
  if (lua_getmetatable(L, LUA_GLOBALSINDEX) == 0) return 0;
  lua_pushstring(L, kOwnWatchField);
  lua_rawget(L, -2);
  const lua_Number own = lua_tonumber(L, -1);
  lua_pop(L, 2);
  return own;
}

// Puts a new table, whose store is the table of globals, in its place for every function.
void PutProxyInFront(lua_State* L) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  const int globals = lua_gettop(L);
  lua_newtable(L);
  const int proxy = lua_gettop(L);
  SetStore(L, proxy, globals);
  lua_pushvalue(L, proxy);
  lua_replace(L, LUA_GLOBALSINDEX);
  lua40lib::MoveEnvironments(L, globals, proxy);
  lua_settop(L, globals - 1);
}

}  // namespace

namespace lua_tags {

// The globals' __index and __newindex while a tag has "getglobal" or "setglobal" methods, or in
// front of globals that keep a tag's metatable: the value found (nil for a name that has none)
// asks its tag's method. While only nil's tag has them, globals of their own hold their contents
// themselves and 5.1 asks these for absent names alone; after another tag got one, they are in a
// hidden store and every access asks.
int UndefinedGlobal(lua_State* L) {
  lua_settop(L, 2);
  PushTableContents(L, 1);  // 3
  lua_pushvalue(L, 2);
  lua_rawget(L, 3);  // 4: the value
  if (!PushValueMethod(L, 4, "getglobal")) return 1;
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 4);
  lua_call(L, 2, 1);
  return 1;
}

int SetUndefinedGlobal(lua_State* L) {
  lua_settop(L, 3);
  PushTableContents(L, 1);  // 4
  lua_pushvalue(L, 2);
  lua_rawget(L, 4);  // 5: the old value
  if (!PushValueMethod(L, 5, "setglobal")) {
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, 4);
    return 0;
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 5);
  lua_pushvalue(L, 3);
  lua_call(L, 3, 0);
  return 0;
}

// 4.0 reads and writes globals raw, but for the "getglobal" and "setglobal" methods. Globals
// with no metatable get one of their own, once a tag has such a method, that asks them. Globals
// that keep a tag's metatable, shared with other tables, would take its watch or its access
// methods for their own: once either applies, a table with a metatable of its own goes in front
// of them, which keeps them as its contents. A watched table of globals keeps its contents in a
// hidden store once a tag other than nil's has such a method.
void GuardGlobals(lua_State* L) {
  const int top = lua_gettop(L);
  lua_getfield(L, LUA_REGISTRYINDEX, kGlobalsWatched);
  const bool watched = !lua_isnil(L, -1);
  const bool hide = lua_toboolean(L, -1) != 0;
  lua_settop(L, top);
  if (OwnWatch(L) == 0) {
    bool shared = false;
    if (lua_getmetatable(L, LUA_GLOBALSINDEX) != 0) {
      lua_getfield(L, -1, "__index");
      lua_getfield(L, -2, "__newindex");
      shared = watched || !lua_isnil(L, -1) || !lua_isnil(L, -2);
      lua_settop(L, top);
      if (!shared) return;
      PutProxyInFront(L);
    } else if (!watched) {
      return;
    }
    lua_newtable(L);
    lua_pushnumber(L, shared ? kProxy : 1);
    lua_setfield(L, -2, kOwnWatchField);
    lua_pushcfunction(L, UndefinedGlobal);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, SetUndefinedGlobal);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, LUA_GLOBALSINDEX);
  }
  if (hide) PlaceContents(L, LUA_GLOBALSINDEX, true);
}

// A tag got a "getglobal" or "setglobal" method.
void WatchGlobals(lua_State* L, int tag) {
  lua_getfield(L, LUA_REGISTRYINDEX, kGlobalsWatched);
  const bool hidden = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  lua_pushboolean(L, hidden || tag != kTagNil);
  lua_setfield(L, LUA_REGISTRYINDEX, kGlobalsWatched);
  GuardGlobals(L);
}

}  // namespace lua_tags

void WatchNewGlobals(lua_State* L) { GuardGlobals(L); }

void PushVisibleGlobals(lua_State* L) {
  if (OwnWatch(L) == kProxy) {
    PushStoreKey(L);
    lua_rawget(L, LUA_GLOBALSINDEX);
  } else {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
  }
}

void SetGlobalRaw(lua_State* L, const char* name) {
  PushTableContents(L, LUA_GLOBALSINDEX);
  lua_pushstring(L, name);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

bool PushGlobalNameOf(lua_State* L, int function) {
  PushTableContents(L, LUA_GLOBALSINDEX);
  const int globals = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, globals) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, function)) {
      lua_pop(L, 1);
      lua_remove(L, globals);
      return true;
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return false;
}
