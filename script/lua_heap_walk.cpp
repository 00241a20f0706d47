// The walk over everything a script can still reach or run (the roots, every table's contents
// and metatable, every function's upvalues and environment, every coroutine's frames), each
// table in the role in which it was reached: the engine's or a script's. The table tag, the
// engine's own tables and the order flag's checking copies are found by it.
#include "script/lua_heap_walk.h"

#include <lua.hpp>

#include "script/lua_tags_internal.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

using namespace lua_tags;

namespace {

// Adds the value on top (popped) to the walk, with its contents in `role`; `held`: reached as a
// value that a script can hold.
void Reach(lua_State* L, Walk& walk, int role, bool held) {
  const int type = lua_type(L, -1);
  if (type != LUA_TTABLE && type != LUA_TFUNCTION && type != LUA_TUSERDATA && type != LUA_TTHREAD) {
    lua_pop(L, 1);
    return;
  }
  if (type != LUA_TTABLE) role = kEngineContents;
  if (held && type == LUA_TTABLE) {
    lua_pushvalue(L, -1);
    lua_pushboolean(L, 1);
    lua_rawset(L, walk.held);
  }
  lua_pushvalue(L, -1);
  lua_rawget(L, walk.seen);
  const lua_Number was = lua_tonumber(L, -1);  // 0 when not seen
  lua_pop(L, 1);
  if (was >= role) {
    lua_pop(L, 1);
    return;
  }
  // A table first reached as the engine's and then as a script's is walked again.
  lua_pushvalue(L, -1);
  lua_pushnumber(L, role);
  lua_rawset(L, walk.seen);
  lua_rawseti(L, walk.pending, ++walk.count);
}

// A coroutine's frames hold values as a running frame does.
void ReachThreadStack(lua_State* L, Walk& walk, lua_State* thread) {
  // A slot at a time on either stack; a suspended thread has its frame's room and more.
  if (!lua_checkstack(thread, 1)) return;
  EachThreadSlot(L, thread, [&walk](lua_State* L, lua_State*, int, int) {
    Reach(L, walk, kScriptContents, true);
  });
}

void WalkValue(lua_State* L, Walk& walk, int value) {
  if (lua_getmetatable(L, value) != 0) Reach(L, walk, kEngineContents, false);
  switch (lua_type(L, value)) {
    case LUA_TTABLE: {
      lua_pushvalue(L, value);
      lua_rawget(L, walk.seen);
      const int role = lua_tonumber(L, -1) >= kScriptContents ? kScriptContents : kEngineContents;
      lua_pop(L, 1);
      lua_pushnil(L);
      while (lua_next(L, value) != 0) {
        if (IsStoreKey(L, -2)) {
          Reach(L, walk, kScriptContentsOnly, false);
          continue;
        }
        lua_pushvalue(L, -2);
        Reach(L, walk, role, role == kScriptContents);
        Reach(L, walk, role, role == kScriptContents);
      }
      return;
    }
    case LUA_TFUNCTION: {
      if (walk.onFunction != nullptr) walk.onFunction(L, value, walk.data);
      const bool script = !lua_iscfunction(L, value);
      const int role = script ? kScriptContents : kEngineContents;
      for (int n = 1; lua_getupvalue(L, value, n) != nullptr; ++n) Reach(L, walk, role, script);
      lua_getfenv(L, value);
      Reach(L, walk, role, false);
      return;
    }
    case LUA_TUSERDATA:
      // A user value without a table of its own has the registry.
      lua_getfenv(L, value);
      if (lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
        lua_pop(L, 1);
      } else {
        Reach(L, walk, kScriptContentsOnly, false);
      }
      return;
    case LUA_TTHREAD:
      lua_getfenv(L, value);
      Reach(L, walk, kEngineContents, false);
      if (lua_tothread(L, value) != L) ReachThreadStack(L, walk, lua_tothread(L, value));
      return;
    default:
      lua_getfenv(L, value);
      Reach(L, walk, kEngineContents, false);
      return;
  }
}

}  // namespace

namespace lua_tags {

// Walks from the roots: the registry, the globals, the table at `extraRoot` (0: none), the
// metatables of the basic types (their tags' methods) and the running frames, from level 1 (the
// caller of the C function that walks), with the walking function's own slots up to
// walk.ownSlots. Pushes the walk's own tables, which it leaves on the
// stack for the caller to read: `seen` and `held`.
void WalkAll(lua_State* L, Walk& walk, int extraRoot) {
  luaL_checkstack(L, 3 + 16, "walk");  // its three tables, and what a step pushes
  lua_newtable(L);
  walk.seen = lua_gettop(L);
  lua_newtable(L);
  walk.pending = lua_gettop(L);
  lua_newtable(L);
  walk.held = lua_gettop(L);
  walk.count = 0;
  lua_pushvalue(L, LUA_REGISTRYINDEX);
  Reach(L, walk, kEngineContents, false);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  Reach(L, walk, kScriptContentsOnly, false);
  if (extraRoot != 0) {
    lua_pushvalue(L, extraRoot);
    Reach(L, walk, kScriptContents, false);
  }
  lua_pushnil(L);
  lua_pushnumber(L, 0);
  lua_pushliteral(L, "");
  lua_pushboolean(L, 0);
  lua_pushlightuserdata(L, nullptr);
  for (int basic = lua_gettop(L) - 4; basic <= lua_gettop(L); ++basic) {
    if (lua_getmetatable(L, basic) != 0) Reach(L, walk, kEngineContents, false);
  }
  lua_pop(L, 5);
  for (int n = 1; n <= walk.ownSlots; ++n) {
    lua_pushvalue(L, n);
    Reach(L, walk, kScriptContents, true);
  }
  lua_Debug frame;
  for (int level = 1; lua_getstack(L, level, &frame) != 0; ++level) {
    for (int n = 1; lua_getlocal(L, &frame, n) != nullptr; ++n) {
      Reach(L, walk, kScriptContents, true);
    }
    if (lua_getinfo(L, "f", &frame) != 0) Reach(L, walk, kScriptContents, true);
  }
  while (walk.count > 0) {
    lua_rawgeti(L, walk.pending, walk.count);
    lua_pushnil(L);
    lua_rawseti(L, walk.pending, walk.count--);
    const int value = lua_gettop(L);
    WalkValue(L, walk, value);
    lua_settop(L, value - 1);
  }
}

}  // namespace lua_tags

void WalkReachable(lua_State* L, int extraRoot, void (*onFunction)(lua_State*, int, void*),
                   void* data) {
  const int top = lua_gettop(L);
  if (extraRoot != 0) extraRoot = Absolute(L, extraRoot);
  Walk walk{};
  walk.onFunction = onFunction;
  walk.data = data;
  WalkAll(L, walk, extraRoot);
  lua_settop(L, top);
}
