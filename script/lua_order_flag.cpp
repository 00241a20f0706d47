// The chunks' flags, which spare a translated chunk 4.0's checks until a script needs them: the
// order flag (a tag got an "lt" method), the tables' flag (the tables' metatable carries a
// method) and the access flag (a tag got an access method; see WatchAccess), with the set of
// tables found plain that loops over tables read. When the order flag goes up, each function
// written twice that a script can still reach or run trades its plain copy for its checking copy.
#include "script/lua_order_flag.h"

#include <cstring>
#include <initializer_list>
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

// The checking copies built: each under its plain closure, and each copy marked true under
// itself, so that a closure held in many places gets one copy, and a copy, which has its plain
// closure's upvalues, is never taken for one. Weak keys; made as the state opens.
constexpr char kCheckingCopies[] = "qzr.checkingcopies";

// EndPlainOrder as the state's own closure, made as the state opens: the engine's C code calls
// it, protected, from outside every call, with nothing to make first.
const char kEndPlainOrderKey = 0;

// A function that runs no script but its orders' "lt" methods is written twice (the emitter's
// FunctionTwice): its plain closure has the upvalue kCheckingCopy and not the order flag, which
// every function that makes one reads, and holds the body of its checking copy, never made,
// whose upvalues are among its own. Whether the value at `index` is such a plain closure.
bool IsPlainCopy(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TFUNCTION || lua_iscfunction(L, index)) return false;
  index = Absolute(L, index);
  bool marked = false;
  for (int n = 1;; ++n) {
    const char* name = lua_getupvalue(L, index, n);
    if (name == nullptr) break;
    lua_pop(L, 1);
    std::string_view prefix;
    if (lua40::SplitHiddenName(name, lua40::kOrderFlag, &prefix)) return false;
    marked = marked || lua40::SplitHiddenName(name, lua40::kCheckingCopy, &prefix);
  }
  if (!marked) return false;
  lua_getfield(L, LUA_REGISTRYINDEX, kCheckingCopies);
  bool copy = false;
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    copy = lua_isboolean(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return !copy;
}

// Pushes the checking copy of the plain closure at `index` (absolute): the body it holds made a
// closure with the values of its upvalues of the same names, once. Raises for want of memory.
void PushCheckingCopy(lua_State* L, int index) {
  lua_getfield(L, LUA_REGISTRYINDEX, kCheckingCopies);
  const int copies = lua_gettop(L);
  lua_pushvalue(L, index);
  lua_rawget(L, copies);
  if (lua_isfunction(L, -1)) {
    lua_remove(L, copies);
    return;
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
  lua_rawset(L, copies);
  lua_pushvalue(L, copy);
  lua_pushboolean(L, 1);
  lua_rawset(L, copies);
  lua_remove(L, copies);
}

// --- Trading the plain copies for their checking copies ----------------------------------------
//
// Every place that holds a plain closure is planned, and its checking copy built, before any is
// written: planning may fail for want of memory and changes nothing a script sees, and writing
// then allocates nothing, so the flag goes up with every copy in place or none. A place is
// planned once for the value it holds before any write, so one reached twice (an open upvalue and
// its frame's slot) gets the same copy twice. A table's key is the one write that may allocate:
// each copy goes in beside its plain key under a protected call, taken out again if one fails.

// A planned place: its kind, then its fields (the holder, where in it, the copy).
enum Place : int {
  kValue = 1,    // table, key, copy
  kKey,          // table, plain key, copy, the value the copy keys
  kUpvalue,      // function, n, copy
  kOwnSlot,      // n, copy: a slot of the C function that raises the flag
  kFrameSlot,    // level, n, copy: a running frame of the state's thread
  kThreadSlot,   // thread, level, n, copy: a coroutine's frame
  kThreadStack,  // thread, n, copy: a coroutine not yet started
};

// Each field of an entry, from 1: the kind, then as above.
int Field(lua_State* L, int entry, int field) {
  lua_rawgeti(L, entry, field);
  return lua_gettop(L);
}
int FieldNumber(lua_State* L, int entry, int field) {
  lua_rawgeti(L, entry, field);
  const int number = static_cast<int>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  return number;
}

// Plans the place of the value at `value` (absolute) when it is a plain closure: an entry of
// the plan at `plan`, its kind, then the holder at `holder` and the key at `key` (each 0 for
// none), the numbers that say where, and the copy, built now. Answers whether it was planned.
bool PlanPlace(lua_State* L, int plan, Place kind, int value, int holder, int key,
               std::initializer_list<int> numbers) {
  if (!IsPlainCopy(L, value)) return false;
  lua_createtable(L, 6, 0);
  int field = 0;
  lua_pushinteger(L, kind);
  lua_rawseti(L, -2, ++field);
  for (const int index : {holder, key}) {
    if (index == 0) continue;
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, ++field);
  }
  for (const int number : numbers) {
    lua_pushinteger(L, number);
    lua_rawseti(L, -2, ++field);
  }
  PushCheckingCopy(L, value);
  lua_rawseti(L, -2, ++field);
  lua_rawseti(L, plan, static_cast<int>(lua_objlen(L, plan)) + 1);
  return true;
}

// Whether the table at `t` is the checking copies' own, whose keys stay the plain closures.
bool IsCheckingCopies(lua_State* L, int t) {
  lua_getfield(L, LUA_REGISTRYINDEX, kCheckingCopies);
  const bool is = lua_rawequal(L, -1, t) != 0;
  lua_pop(L, 1);
  return is;
}

void PlanTable(lua_State* L, int plan, int t) {
  lua_pushnil(L);
  while (lua_next(L, t) != 0) {
    const int key = lua_gettop(L) - 1;
    const int value = key + 1;
    PlanPlace(L, plan, kValue, value, t, key, {});
    if (PlanPlace(L, plan, kKey, key, t, key, {})) {
      // The value the copy keys: the value's own copy where it is a plain closure too.
      lua_rawgeti(L, plan, static_cast<int>(lua_objlen(L, plan)));
      if (IsPlainCopy(L, value)) {
        PushCheckingCopy(L, value);
      } else {
        lua_pushvalue(L, value);
      }
      lua_rawseti(L, -2, 5);
      lua_pop(L, 1);
    }
    lua_settop(L, key);
  }
}

void PlanUpvalues(lua_State* L, int plan, int f) {
  for (int n = 1; lua_getupvalue(L, f, n) != nullptr; ++n) {
    PlanPlace(L, plan, kUpvalue, lua_gettop(L), f, 0, {n});
    lua_pop(L, 1);
  }
}

void PlanCoroutine(lua_State* L, int plan, int thread) {
  lua_State* coroutine = lua_tothread(L, thread);
  // Room for a value to write on its stack, taken now.
  if (!lua_checkstack(coroutine, 1)) luaL_error(L, "no room on a coroutine's stack");
  EachThreadSlot(L, coroutine, [plan, thread](lua_State* L, lua_State*, int level, int n) {
    if (n > 0 && level < 0) {
      PlanPlace(L, plan, kThreadStack, lua_gettop(L), thread, 0, {n});
    } else if (n > 0) {
      PlanPlace(L, plan, kThreadSlot, lua_gettop(L), thread, 0, {level, n});
    }
    lua_pop(L, 1);
  });
}

// The running frames of the state's thread: the raising C function's slots up to `ownSlots`, and
// every frame below it (a running function itself cannot be replaced, nor need be: a plain copy
// runs no script, and no hook was set while one ran).
void PlanFrames(lua_State* L, int plan, int ownSlots) {
  for (int n = 1; n <= ownSlots; ++n) PlanPlace(L, plan, kOwnSlot, n, 0, 0, {n});
  lua_Debug frame;
  for (int level = 1; lua_getstack(L, level, &frame) != 0; ++level) {
    for (int n = 1; lua_getlocal(L, &frame, n) != nullptr; ++n) {
      PlanPlace(L, plan, kFrameSlot, lua_gettop(L), 0, 0, {level, n});
      lua_pop(L, 1);
    }
  }
}

// Pushes the plan of every place that holds a plain closure, in any table, upvalue, running
// frame or coroutine, each copy built. Raises for want of memory, having written nothing.
int PushPlan(lua_State* L, int ownSlots) {
  lua_newtable(L);
  const int plan = lua_gettop(L);
  Walk walk{};
  walk.ownSlots = ownSlots;
  WalkAll(L, walk, 0);
  lua_pushnil(L);
  while (lua_next(L, walk.seen) != 0) {
    lua_pop(L, 1);
    const int value = lua_gettop(L);
    switch (lua_type(L, value)) {
      case LUA_TTABLE:
        if (!IsCheckingCopies(L, value)) PlanTable(L, plan, value);
        break;
      case LUA_TFUNCTION:
        PlanUpvalues(L, plan, value);
        break;
      case LUA_TTHREAD:
        if (lua_tothread(L, value) != L) PlanCoroutine(L, plan, value);
        break;
      default:
        break;
    }
    lua_settop(L, value);
  }
  PlanFrames(L, plan, ownSlots);
  lua_settop(L, plan);
  return plan;
}

// Under a protected call (the plan, then a count of the entries done): each plain key's copy goes
// in beside it.
int InsertKeyCopies(lua_State* L) {
  int& done = *static_cast<int*>(lua_touserdata(L, 2));
  const int count = static_cast<int>(lua_objlen(L, 1));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, 1, i);
    const int entry = lua_gettop(L);
    if (FieldNumber(L, entry, 1) == kKey) {
      const int t = Field(L, entry, 2);
      Field(L, entry, 4);
      Field(L, entry, 5);
      lua_rawset(L, t);
    }
    done = i;
    lua_settop(L, 2);
  }
  return 0;
}

// Takes out the key copies that InsertKeyCopies put in, up to entry `done`; allocates nothing.
void RemoveKeyCopies(lua_State* L, int plan, int done) {
  for (int i = 1; i <= done; ++i) {
    lua_rawgeti(L, plan, i);
    const int entry = lua_gettop(L);
    if (FieldNumber(L, entry, 1) == kKey) {
      const int t = Field(L, entry, 2);
      Field(L, entry, 4);
      lua_pushnil(L);
      lua_rawset(L, t);
    }
    lua_settop(L, entry - 1);
  }
}

bool HasKeys(lua_State* L, int plan) {
  const int count = static_cast<int>(lua_objlen(L, plan));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, plan, i);
    const bool key = FieldNumber(L, lua_gettop(L), 1) == kKey;
    lua_pop(L, 1);
    if (key) return true;
  }
  return false;
}

// The copies of the plain keys in beside them; on an error none is left, and it is raised again.
void InsertKeyCopiesOrNone(lua_State* L, int plan) {
  if (!HasKeys(L, plan)) return;
  int done = 0;
  lua_pushcfunction(L, InsertKeyCopies);
  lua_pushvalue(L, plan);
  lua_pushlightuserdata(L, &done);
  if (lua_pcall(L, 2, 0, 0) != 0) {
    RemoveKeyCopies(L, plan, done);
    lua_error(L);
  }
}

// Writes every planned place; allocates nothing (room on every stack was taken when planning).
void WritePlan(lua_State* L, int plan) {
  const int count = static_cast<int>(lua_objlen(L, plan));
  // The values first, then the plain keys out: a value under a plain key is written before its
  // key goes.
  for (const bool keys : {false, true}) {
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(L, plan, i);
      const int entry = lua_gettop(L);
      const int kind = FieldNumber(L, entry, 1);
      if ((kind == kKey) != keys) {
        lua_settop(L, entry - 1);
        continue;
      }
      lua_Debug frame;
      switch (kind) {
        case kValue: {
          const int t = Field(L, entry, 2);
          Field(L, entry, 3);
          Field(L, entry, 4);
          lua_rawset(L, t);
          break;
        }
        case kKey: {
          const int t = Field(L, entry, 2);
          Field(L, entry, 3);
          lua_pushnil(L);
          lua_rawset(L, t);
          break;
        }
        case kUpvalue: {
          const int f = Field(L, entry, 2);
          Field(L, entry, 4);
          lua_setupvalue(L, f, FieldNumber(L, entry, 3));
          break;
        }
        case kOwnSlot:
          Field(L, entry, 3);
          lua_replace(L, FieldNumber(L, entry, 2));
          break;
        case kFrameSlot:
          if (lua_getstack(L, FieldNumber(L, entry, 2), &frame) != 0) {
            Field(L, entry, 4);
            lua_setlocal(L, &frame, FieldNumber(L, entry, 3));
          }
          break;
        case kThreadSlot:
        case kThreadStack: {
          lua_State* thread = lua_tothread(L, Field(L, entry, 2));
          const bool stack = kind == kThreadStack;
          const int n = FieldNumber(L, entry, stack ? 3 : 4);
          Field(L, entry, stack ? 4 : 5);
          lua_xmove(L, thread, 1);
          if (stack) {
            lua_replace(thread, n);
          } else if (lua_getstack(thread, FieldNumber(L, entry, 3), &frame) != 0) {
            lua_setlocal(thread, &frame, n);
          } else {
            lua_pop(thread, 1);
          }
          break;
        }
        default:
          break;
      }
      lua_settop(L, entry - 1);
    }
  }
}

}  // namespace

int EndPlainOrder(lua_State* L) {
  if (FlagRaised(L, kOrderWatchers)) return 0;
  const int own = lua_gettop(L);
  // What raising the flags needs beyond the plan: room for its steps (a frame's local, a
  // watcher's upvalue, a few values), and the registry's entries it sets, there already.
  luaL_checkstack(L, 16, "flag");
  if (!FlagRaised(L, kAccessWatchers)) {
    PushRegistrySet(L, kAccessWatchers);
    lua_pop(L, 1);
  }
  const int plan = PushPlan(L, own);
  InsertKeyCopiesOrNone(L, plan);
  // Nothing allocates from here on: the flag goes up with every copy in its place.
  WritePlan(L, plan);
  RaiseFlag(L, kOrderWatchers);
  EndPlainAccess(L);
  lua_settop(L, own);
  return 0;
}

bool EndPlainOrderOutside(lua_State* L) {
  // Once raised, no plain copy is left anywhere, the caller's values included: each script the
  // debugger enters costs nothing more.
  if (FlagRaised(L, kOrderWatchers)) return true;
  // The caller's own values, below every frame, which no walk reaches (a function it pushed to
  // call next), go to EndPlainOrder as its arguments, whose copies it builds and places.
  const int top = lua_gettop(L);
  if (!lua_checkstack(L, top + 2)) return false;
  lua_pushlightuserdata(L, const_cast<char*>(&kEndPlainOrderKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  for (int slot = 1; slot <= top; ++slot) lua_pushvalue(L, slot);
  if (lua_pcall(L, top, 0, 0) != 0) {
    lua_pop(L, 1);
    return false;
  }
  // Each copy was built with the flag: looking it up allocates nothing.
  lua_getfield(L, LUA_REGISTRYINDEX, kCheckingCopies);
  for (int slot = 1; slot <= top; ++slot) {
    if (!IsPlainCopy(L, slot)) continue;
    lua_pushvalue(L, slot);
    lua_rawget(L, top + 1);
    lua_replace(L, slot);
  }
  lua_pop(L, 1);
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

void OpenFlags(lua_State* L, int runtime) {
  runtime = Absolute(L, runtime);
  // The registry's entries that raising a flag sets or reads, made now: the engine's C code
  // raises the order flag with nothing to make first (EndPlainOrderOutside).
  for (const char* watchers : {kOrderWatchers, kAccessWatchers, kTableWatchers, kCheckingCopies}) {
    PushRegistrySet(L, watchers);
    lua_pop(L, 1);
  }
  lua_pushlightuserdata(L, const_cast<char*>(&kEndPlainOrderKey));
  lua_pushcfunction(L, EndPlainOrder);
  lua_rawset(L, LUA_REGISTRYINDEX);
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
