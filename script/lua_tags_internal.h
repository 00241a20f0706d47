#pragma once
// What the pieces of the 4.0 tags share, and no other file includes: the tags and their methods
// (lua_tags.cpp), the globals' guard (lua_globals_guard.cpp), the chunks' flags with the order
// flag's plain and checking copies (lua_order_flag.cpp) and the walk over the heap
// (lua_heap_walk.cpp), each with its public header of the same name.
#include <lua.hpp>

namespace lua_tags {

// 4.0's basic tags: the type numbers of its C interface.
inline constexpr int kTagUserdata = 0;
inline constexpr int kTagNil = 1;
inline constexpr int kTagNumber = 2;
inline constexpr int kTagString = 3;
inline constexpr int kTagTable = 4;
inline constexpr int kTagFunction = 5;
inline constexpr int kFirstNewTag = 6;

// The chunks' flags (see the emitter): each chunk has one of whether a tag has an "lt" method and
// one of whether the tables' metatable carries a method (the table tag's, or a fallback: tag 0's
// operators, nil's "unm"), a local of its main function and, where its functions read it, an
// upvalue that its watcher function reads. Until a flag is raised the registry holds the weak
// set of its watchers under its key; after, true.
inline constexpr char kOrderWatchers[] = "qzr.orderwatchers";
inline constexpr char kTableWatchers[] = "qzr.tablewatchers";
// And one of whether a tag has an access method ("gettable", "settable", "index") or a global
// one, which the order flag raises too (see WatchAccess): the order watcher's second upvalue.
inline constexpr char kAccessWatchers[] = "qzr.accesswatchers";

// lua_tags.cpp: the hidden stores and the methods.
void PushStoreKey(lua_State* L);
// Whether the value at `index` is the key of a table's hidden store.
bool IsStoreKey(lua_State* L, int index);
int Absolute(lua_State* L, int index);
// The registry's weak set under `key`, made when there is none.
void PushRegistrySet(lua_State* L, const char* key);
// Moves the contents of the table at `t` into a hidden store (hide) or back out of it.
void PlaceContents(lua_State* L, int t, bool hide);
// The one way a table gets the hidden store at `store`, or loses its own (`store` 0): the first
// store made raises for good the flag of whether any table's contents may be hidden, which
// spares rawget its probe until then.
void SetStore(lua_State* L, int t, int store);
// The method of the value at `index`'s tag for `event`; false, with nothing pushed, for none.
bool PushValueMethod(lua_State* L, int index, const char* event);

// lua_globals_guard.cpp.
// The table of globals gets the metatable, the table in front of it or the hidden store that
// the tags' methods ask of it.
void GuardGlobals(lua_State* L);
// A tag got a "getglobal" or "setglobal" method.
void WatchGlobals(lua_State* L, int tag);
// The guarded globals' __index and __newindex, which carry the tags' methods.
int UndefinedGlobal(lua_State* L);
int SetUndefinedGlobal(lua_State* L);

// lua_order_flag.cpp.
// Whether the flag whose watchers the registry keeps under `watchers` is raised.
bool FlagRaised(lua_State* L, const char* watchers);
// Raises it in every chunk, and for the chunks loaded later: each watcher's upvalue that holds
// it, and the locals that hold it in the running frames.
void RaiseFlag(lua_State* L, const char* watchers);

// lua_heap_walk.cpp.
// The roles in which the walk reaches a table's contents: the engine's (the registry and what it
// holds, metatables, the C functions' upvalues and environments) or a script's (the Lua
// functions' environments and the tables a script can hold), and among those the engine's own
// tables of a script's contents (the globals, the hidden stores, the user values' own tables),
// which stay the engine's wherever else they are found. A table a script can hold is one reached
// as a script's value: a key or a value among a script's contents, a slot of a running frame, an
// upvalue of a Lua function.
inline constexpr int kEngineContents = 1;
inline constexpr int kScriptContents = 2;
inline constexpr int kScriptContentsOnly = 3;

struct Walk {
  int seen;     // value -> the role its contents were walked in (a non-table: 1)
  int pending;  // values still to walk, 1..count
  int count;
  int held;  // tables reached as a script's values -> true
  void (*onFunction)(lua_State* L, int index, void* data);
  void* data;
  // The walking C function's own slots reached too, 1..ownSlots (its arguments and what it
  // pushed before the walk); 0: from its caller's frame on.
  int ownSlots;
};

// Walks from the roots, leaving the walk's tables `seen` and `held` on the stack.
void WalkAll(lua_State* L, Walk& walk, int extraRoot);

// Calls `onSlot(L, thread, level, n)` for each slot of a thread's frames, innermost first, the
// slot's value on top of L's stack, which it pops; the frame's function comes last as slot 0. A
// thread with no frame (a coroutine not yet started) has its stack's values, slot n at level -1.
template <class OnSlot>
void EachThreadSlot(lua_State* L, lua_State* thread, OnSlot onSlot) {
  lua_Debug frame;
  if (lua_getstack(thread, 0, &frame) == 0) {
    for (int n = 1; n <= lua_gettop(thread); ++n) {
      lua_pushvalue(thread, n);
      lua_xmove(thread, L, 1);
      onSlot(L, thread, -1, n);
    }
    return;
  }
  for (int level = 0; lua_getstack(thread, level, &frame) != 0; ++level) {
    for (int n = 1; lua_getlocal(thread, &frame, n) != nullptr; ++n) {
      lua_xmove(thread, L, 1);
      onSlot(L, thread, level, n);
    }
    if (lua_getinfo(thread, "f", &frame) != 0) {
      lua_xmove(thread, L, 1);
      onSlot(L, thread, level, 0);
    }
  }
}

}  // namespace lua_tags
