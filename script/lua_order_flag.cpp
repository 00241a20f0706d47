// The chunks' flags, which spare a translated chunk 4.0's checks until a script needs them: the
// order flag (a tag got an "lt" method), the tables' flag (the tables' metatable carries a
// method) and the access flag (a tag got an access method; see WatchAccess), with the set of
// tables found plain that loops over tables read. When the order flag goes up, each function
// written twice that a script can still reach or run trades its plain copy for its checking copy.
#include "script/lua_order_flag.h"

#include <cstring>
#include <lua.hpp>
#include <string_view>

#include "script/lua40/emitter.h"
#include "script/lua40/translate.h"
#include "script/lua_tags_internal.h"
#include "script/lua_tail_calls.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

using namespace lua_tags;

namespace lua_tags {

bool FlagRaised(lua_State* L, const char* watchers) {
  lua_getfield(L, LUA_REGISTRYINDEX, watchers);
  const bool raised = lua_toboolean(L, -1) && !lua_istable(L, -1);
  lua_pop(L, 1);
  return raised;
}

namespace {

// Where each flag is held: the registry's key of its watchers, the watcher's upvalue that holds
// it, and the hidden names of the locals that hold it in a running frame: the chunk's own flag
// (the one the chunk reads where no function of it does, and so makes no watcher) and a loop's
// copy of the order flag.
struct FlagPlaces {
  const char* watchers;
  int upvalue;
  std::string_view locals[2];
};
constexpr FlagPlaces kFlagPlaces[] = {
    {kOrderWatchers, 1, {lua40::kOrderFlag, lua40::kLoopFlagCopy}},
    {kAccessWatchers, 2, {lua40::kAccessFlag, {}}},
    {kTableWatchers, 1, {lua40::kTableFlag, {}}},
};

const FlagPlaces& PlacesOf(const char* watchers) {
  for (const FlagPlaces& places : kFlagPlaces) {
    if (std::strcmp(places.watchers, watchers) == 0) return places;
  }
  return kFlagPlaces[0];
}

bool IsFlagLocal(const char* name, const FlagPlaces& places) {
  std::string_view prefix;
  for (std::string_view local : places.locals) {
    if (!local.empty() && lua40::SplitHiddenName(name, local, &prefix)) return true;
  }
  return false;
}

// The flag's locals in each running frame of the thread that raises it (no other thread runs a
// script: neither the engine nor a 4.0 script makes a coroutine). A flag is a boolean, which no
// 4.0 value is.
void RaiseInFrames(lua_State* L, const FlagPlaces& places) {
  luaL_checkstack(L, 2, "flag");
  lua_Debug frame;
  for (int level = 0; lua_getstack(L, level, &frame) != 0; ++level) {
    for (int n = 1;; ++n) {
      const char* name = lua_getlocal(L, &frame, n);
      if (name == nullptr) break;
      const bool held = lua_type(L, -1) == LUA_TBOOLEAN && IsFlagLocal(name, places);
      lua_pop(L, 1);
      if (held) {
        lua_pushboolean(L, 1);
        lua_setlocal(L, &frame, n);
      }
    }
  }
}

}  // namespace

// Every chunk's flag is raised, and chunks loaded later read it so.
void RaiseFlag(lua_State* L, const char* watchers) {
  const FlagPlaces& places = PlacesOf(watchers);
  RaiseInFrames(L, places);
  lua_getfield(L, LUA_REGISTRYINDEX, watchers);
  if (lua_istable(L, -1)) {
    const int set = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, set) != 0) {
      lua_pushboolean(L, 1);
      if (lua_setupvalue(L, -3, places.upvalue) == nullptr) lua_pop(L, 1);
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  lua_pushboolean(L, 1);
  lua_setfield(L, LUA_REGISTRYINDEX, watchers);
}

}  // namespace lua_tags

namespace {

// The runtime's watch([f]) of a flag: answers whether it is raised; until it is, f is kept
// (weakly: the chunk's functions that read the flag hold it).
int WatchFlag(lua_State* L, const char* watchers) {
  if (lua_isnoneornil(L, 1)) {
    lua_pushboolean(L, FlagRaised(L, watchers));
    return 1;
  }
  // A script reaches the helpers too: the upvalue of a C function set to true would break what
  // the engine keeps there (the table helper's metatable, a binding's own values).
  luaL_checktype(L, 1, LUA_TFUNCTION);
  if (lua_iscfunction(L, 1)) luaL_argerror(L, 1, "Lua function expected");
  lua_settop(L, 1);
  if (FlagRaised(L, watchers)) {
    lua_pushboolean(L, 1);
    return 1;
  }
  PushRegistrySet(L, watchers);  // 2
  lua_pushvalue(L, 1);
  lua_pushboolean(L, 1);
  lua_rawset(L, 2);
  lua_pushboolean(L, 0);
  return 1;
}

// --- The functions written twice -------------------------------------------------------------

// A function that runs no script but its orders' "lt" methods is written twice (the emitter's
// FunctionTwice): its plain closure has the upvalue kCheckingCopy and not the order flag, which
// every function that makes one reads, and holds the body of its checking copy, never made,
// whose upvalues are among its own. Whether the value at `index` is such a plain closure.
bool IsPlainCopy(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TFUNCTION || lua_iscfunction(L, index)) return false;
  bool marked = false;
  for (int n = 1;; ++n) {
    const char* name = lua_getupvalue(L, index, n);
    if (name == nullptr) return marked;
    lua_pop(L, 1);
    std::string_view prefix;
    if (lua40::SplitHiddenName(name, lua40::kOrderFlag, &prefix)) return false;
    marked = marked || lua40::SplitHiddenName(name, lua40::kCheckingCopy, &prefix);
  }
}

// The checking copies built, each under its plain closure (weakly), so that a closure held in
// many places gets one copy.
constexpr char kCheckingCopies[] = "qzr.checkingcopies";

}  // namespace

namespace lua_tags {

// Pushes the checking copy of the value at `index` when it is such a plain closure: the body it
// holds made a closure with the values of its upvalues of the same names.
bool PushCheckingCopy(lua_State* L, int index) {
  if (!IsPlainCopy(L, index)) return false;
  if (index < 0) index = lua_gettop(L) + 1 + index;
  luaL_checkstack(L, 4, "checking copy");
  PushRegistrySet(L, kCheckingCopies);
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);
    return true;
  }
  lua_pop(L, 1);
  lua_pushvalue(L, index);
  if (!PushLastNestedFunction(L)) luaL_error(L, "not enough memory");
  lua_remove(L, -2);
  const int copy = lua_gettop(L);
  for (int n = 1;; ++n) {
    const char* name = lua_getupvalue(L, copy, n);
    if (name == nullptr) break;
    lua_pop(L, 1);
    for (int m = 1;; ++m) {
      const char* held = lua_getupvalue(L, index, m);
      if (held == nullptr) break;
      if (std::strcmp(held, name) == 0) {
        lua_setupvalue(L, copy, n);
        break;
      }
      lua_pop(L, 1);
    }
  }
  lua_pushvalue(L, index);
  lua_pushvalue(L, copy);
  lua_rawset(L, -4);
  lua_remove(L, -2);
  return true;
}

}  // namespace lua_tags

namespace {

// Whether a walk met a plain closure.
void NotePlainCopy(lua_State* L, int function, void* data) {
  bool& met = *static_cast<bool*>(data);
  if (!met && IsPlainCopy(L, function)) met = true;
}

// The table at `t`: each plain closure among its values and keys becomes its checking copy.
void UseCheckingCopiesIn(lua_State* L, int t) {
  int keys = 0;  // the plain closures among the keys, pushed, moved once the walk is done
  lua_pushnil(L);
  while (lua_next(L, t) != 0) {
    if (PushCheckingCopy(L, -1)) {
      lua_pushvalue(L, -3);
      lua_insert(L, -2);
      lua_rawset(L, t);  // an existing key: the walk goes on
    }
    lua_pop(L, 1);
    if (PushCheckingCopy(L, -1)) {
      lua_pop(L, 1);
      luaL_checkstack(L, 3, "walk");
      lua_pushvalue(L, -1);
      lua_insert(L, -2);  // under the walk's key
      ++keys;
    }
  }
  for (; keys > 0; --keys) {
    const int key = lua_gettop(L);
    PushCheckingCopy(L, key);
    lua_pushvalue(L, key);
    lua_rawget(L, t);
    lua_rawset(L, t);
    lua_pushnil(L);
    lua_rawset(L, t);  // the plain key, on top
  }
}

// The upvalues of the function at `f`, Lua's or C's.
void UseCheckingCopiesAsUpvalues(lua_State* L, int f) {
  for (int n = 1; lua_getupvalue(L, f, n) != nullptr; ++n) {
    if (PushCheckingCopy(L, -1)) {
      lua_setupvalue(L, f, n);
    }
    lua_pop(L, 1);
  }
}

// A slot's value is on top of L: its checking copy goes in its place, where the slot can be set
// (a running function's own slot cannot, nor need it: a plain copy runs no script).
void UseCheckingCopyInSlot(lua_State* L, lua_State* thread, lua_Debug* frame, int n) {
  if (n > 0 && PushCheckingCopy(L, -1)) {
    if (thread == L) {
      lua_setlocal(L, frame, n);
    } else {
      lua_xmove(L, thread, 1);
      if (frame != nullptr) {
        lua_setlocal(thread, frame, n);
      } else {
        lua_replace(thread, n);
      }
    }
  }
  lua_pop(L, 1);
}

// Whether the table at `t` is the checking copies' own, whose keys stay the plain closures.
bool IsCheckingCopies(lua_State* L, int t) {
  lua_getfield(L, LUA_REGISTRYINDEX, kCheckingCopies);
  const bool is = lua_rawequal(L, -1, t) != 0;
  lua_pop(L, 1);
  return is;
}

// Every plain closure that a script can still reach or run, in any table, upvalue, running frame
// (from the caller of the C function that walks) or coroutine, becomes its checking copy, which
// behaves alike until a tag has an "lt" method. Not the walking C function's own arguments.
void UseCheckingCopies(lua_State* L) {
  const int top = lua_gettop(L);
  // Made before the walk, which sets no new key in a table it walks.
  PushRegistrySet(L, kCheckingCopies);
  lua_pop(L, 1);
  bool met = false;
  Walk walk{};
  walk.onFunction = NotePlainCopy;
  walk.data = &met;
  WalkAll(L, walk, 0);
  if (met) {
    lua_pushnil(L);
    while (lua_next(L, walk.seen) != 0) {
      lua_pop(L, 1);
      const int value = lua_gettop(L);
      switch (lua_type(L, value)) {
        case LUA_TTABLE:
          if (!IsCheckingCopies(L, value)) UseCheckingCopiesIn(L, value);
          break;
        case LUA_TFUNCTION:
          UseCheckingCopiesAsUpvalues(L, value);
          break;
        case LUA_TTHREAD:
          if (lua_tothread(L, value) != L) {
            // A coroutine left with plain copies would order plainly after the flag is up.
            if (!lua_checkstack(lua_tothread(L, value), 1))
              luaL_error(L, "no room on a coroutine's stack");
            EachThreadSlot(L, lua_tothread(L, value), UseCheckingCopyInSlot);
          }
          break;
        default:
          break;
      }
      lua_settop(L, value);
    }
    lua_Debug frame;
    for (int level = 1; lua_getstack(L, level, &frame) != 0; ++level) {
      for (int n = 1; lua_getlocal(L, &frame, n) != nullptr; ++n) {
        UseCheckingCopyInSlot(L, L, &frame, n);
      }
    }
  }
  lua_settop(L, top);
}

}  // namespace

int EndPlainOrder(lua_State* L) {
  if (FlagRaised(L, kOrderWatchers)) return 0;
  // The copies first: a memory error leaves the flag down, and a checking copy in a plain one's
  // place answers as it until the flag is up.
  UseCheckingCopies(L);
  RaiseFlag(L, kOrderWatchers);
  EndPlainAccess(L);
  return 0;
}

bool EndPlainOrderOutside(lua_State* L) {
  // Once raised, no plain copy is left anywhere, the caller's values included: each script the
  // debugger enters costs nothing more.
  if (FlagRaised(L, kOrderWatchers)) return true;
  // Room for the caller's values first: the flag up with a plain copy among them would not do.
  if (!lua_checkstack(L, 1)) return false;
  if (lua_cpcall(L, EndPlainOrder, nullptr) != 0) {
    lua_pop(L, 1);
    return false;
  }
  // The caller's own values, below every frame, which no walk reaches: a function it pushed to
  // call next.
  if (!lua_checkstack(L, 1)) return true;
  for (int slot = 1; slot <= lua_gettop(L); ++slot) {
    if (PushCheckingCopy(L, slot)) lua_replace(L, slot);
  }
  return true;
}

int WatchOrder(lua_State* L) { return WatchFlag(L, kOrderWatchers); }

int WatchTables(lua_State* L) { return WatchFlag(L, kTableWatchers); }

int WatchAccess(lua_State* L) { return WatchFlag(L, kAccessWatchers); }

void EndPlainAccess(lua_State* L) {
  if (!FlagRaised(L, kAccessWatchers)) RaiseFlag(L, kAccessWatchers);
}

int PlainTables(lua_State* L) {
  const int top = lua_gettop(L);
  for (int i = 1; i <= top; ++i) {
    if (!lua_istable(L, i)) {
      lua_pushboolean(L, 0);
      return 1;
    }
    if (lua_getmetatable(L, i) == 0) continue;
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);
    lua_pushliteral(L, "__newindex");
    lua_rawget(L, -3);
    const bool plain = lua_isnil(L, -1) && lua_isnil(L, -2);
    lua_settop(L, top);
    if (!plain) {
      lua_pushboolean(L, 0);
      return 1;
    }
  }
  if (lua_istable(L, lua_upvalueindex(1))) {
    for (int i = 1; i <= top; ++i) {
      lua_pushvalue(L, i);
      lua_pushboolean(L, 1);
      lua_rawset(L, lua_upvalueindex(1));
    }
  }
  lua_pushboolean(L, 1);
  return 1;
}

void OpenPlainTables(lua_State* L, int runtime) {
  runtime = Absolute(L, runtime);
  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_setfield(L, runtime, "plain");
  lua_pushcclosure(L, PlainTables, 1);
  lua_setfield(L, runtime, "plaintables");
}
