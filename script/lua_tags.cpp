// Lua 4.0's tags over 5.1's metatables: newtag, settag, the tag methods and the hidden stores of
// the tables whose tag takes every access. Its siblings keep the other concerns: the guard of the
// table of globals (lua_globals_guard.cpp), the chunks' flags with the order flag's plain and
// checking copies (lua_order_flag.cpp) and the walk over everything a script can reach
// (lua_heap_walk.cpp); lua_tags_internal.h holds what they share.
#include "script/lua_tags.h"

#include <cstring>
#include <initializer_list>
#include <lua.hpp>

#include "script/lua40/emitter.h"
#include "script/lua_order_flag.h"
#include "script/lua_tags_internal.h"
#include "script/script_number.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

using namespace lua_tags;

namespace {

// 4.0's io library made two tags of its own when it opened (its files, open and closed), so a
// script's first new tag is 8. 5.1's files share one metatable, which is the first one's.
constexpr int kLibraryTags = 2;
constexpr const char* kTagTypeNames[] = {"userdata", "nil",   "number",
                                         "string",   "table", "function"};

// A new tag's metatable holds its number and the weak set of the tables that have the tag.
constexpr char kTagField[] = "__tag40";
constexpr char kTablesField[] = "__tables40";
constexpr char kTagRegistry[] = "qzr.tags";
// The metatable of the tables that scripts build, which holds the table tag's methods. The
// methods of the nil, number, string and function tags live in the metatable 5.1 keeps for the
// whole type, made when the tag gets its first method.
constexpr char kTableTagMethods[] = "qzr.tabletag";
// Tag 0's methods: 4.0's tag of user values, and the tag whose operator methods any operands
// fall back to. The script API's values have it but keep their own metatables: this table is no
// value's metatable.
constexpr char kTagZeroMethods[] = "qzr.tag0";
// 5.1's methods of the files, which the files' metatable no longer offers: 4.0's files have no
// fields, and their tag's "gettable" and "settable" methods take every access.
constexpr char kFileMethods[] = "qzr.filemethods";
// A closed file's metatable: it names the io library's second tag alone, as 4.0 gave its closed
// files a tag of their own; 5.1's functions no longer know such a file.
constexpr char kClosedFile[] = "qzr.closedfile";

// The weak sets of the tables that existed before the first script was loaded (the engine's
// own: see NoteEngineTables) and of the hidden stores.
constexpr char kEngineTables[] = "qzr.enginetables";
constexpr char kStores[] = "qzr.stores";

// The key of a table's hidden store: a value that no script can build or reach.
const char kStoreKey = 0;

// Whether any table's contents may lie in a hidden store: down until the first store is made,
// then up for good. A block of the state's (its registry keeps it), the upvalue of rawget, which
// reads it at every call to skip the probe for a store while no tag has hidden any contents.
struct ContentsFlag {
  bool hidden;
};
constexpr char kContentsFlag[] = "qzr.contentsflag";

ContentsFlag* FindContentsFlag(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kContentsFlag);
  auto* flag = static_cast<ContentsFlag*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return flag;
}

// Made with the tags: raising it later makes nothing.
void OpenContentsFlag(lua_State* L) {
  auto* flag = static_cast<ContentsFlag*>(lua_newuserdata(L, sizeof(ContentsFlag)));
  flag->hidden = false;
  lua_setfield(L, LUA_REGISTRYINDEX, kContentsFlag);
}

void RaiseContentsFlag(lua_State* L) {
  // A state without the tags' opening has no flag and no fast rawget that reads one.
  if (ContentsFlag* flag = FindContentsFlag(L)) flag->hidden = true;
}

// rawget(t, k), and 4.0's older rawgettable: the value at k in t's contents, no method asked;
// 4.0 refuses a nil key. The probe for a store is skipped while the flag, its upvalue, is down.
int RawGet(lua_State* L) {
  if (lua_type(L, 1) != LUA_TTABLE) luaL_checktype(L, 1, LUA_TTABLE);
  if (lua_type(L, 2) <= LUA_TNIL) {
    luaL_checkany(L, 2);
    return luaL_error(L, "table index is nil");
  }
  lua_settop(L, 2);
  if (static_cast<const ContentsFlag*>(lua_touserdata(L, lua_upvalueindex(1)))->hidden) {
    PushTableContents(L, 1);
    lua_replace(L, 1);
  }
  lua_rawget(L, 1);
  return 1;
}

void CarryFallbacks(lua_State* L, int metatable);
void TagEveryTableOnce(lua_State* L);

// Pushes the table the registry keeps under `key`, made by `make` when there is none.
void PushRegistryTable(lua_State* L, const char* key, void (*make)(lua_State*)) {
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  make(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, key);
}

void PushTagRegistry(lua_State* L) {
  PushRegistryTable(L, kTagRegistry, [](lua_State* state) { lua_newtable(state); });
}

// Pushes the metatable of a tag that newtag made; false, with nothing pushed, for any other
// number.
bool PushMadeTag(lua_State* L, int tag) {
  if (tag < kFirstNewTag) return false;
  PushTagRegistry(L);
  lua_rawgeti(L, -1, tag - kFirstNewTag + 1);
  lua_remove(L, -2);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

void PushNewTag(lua_State* L, int tag) {
  if (!PushMadeTag(L, tag)) luaL_error(L, "%d is not a valid tag", tag);
}

// Raises unless the tag is a basic one or one that newtag made.
void CheckTag(lua_State* L, int tag) {
  if (tag >= kTagUserdata && tag < kFirstNewTag) return;
  PushNewTag(L, tag);
  lua_pop(L, 1);
}

// A new table whose keys do not keep their values alive: a set of what lives elsewhere.
void PushWeakSet(lua_State* L) {
  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
}

// Whether the registry's weak set under `key` holds the value at `index` (absolute).
bool InRegistrySet(lua_State* L, const char* key, int index) {
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  const bool in = !lua_isnil(L, -1);
  lua_pop(L, 2);
  return in;
}

// Makes the table at the top of the stack the metatable of the next new tag, and pops it;
// answers the tag.
int EnterNewTag(lua_State* L) {
  CarryFallbacks(L, -1);
  PushTagRegistry(L);
  lua_insert(L, -2);
  const int tag = kFirstNewTag + static_cast<int>(lua_objlen(L, -2));
  lua_pushnumber(L, tag);
  lua_setfield(L, -2, kTagField);
  PushWeakSet(L);
  lua_setfield(L, -2, kTablesField);
  lua_rawseti(L, -2, tag - kFirstNewTag + 1);
  lua_pop(L, 1);
  return tag;
}

// Tags live on as metatables: newtag makes one, settag gives it to a table, tag reads it back.
int Newtag(lua_State* L) {
  lua_newtable(L);
  lua_pushnumber(L, EnterNewTag(L));
  return 1;
}

int Tag(lua_State* L) {
  luaL_checkany(L, 1);
  lua_pushnumber(L, TagOf(L, 1));
  return 1;
}

bool HasMethod(lua_State* L, int metatable, const char* event) {
  lua_pushstring(L, event);
  lua_rawget(L, metatable);
  const bool has = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return has;
}

// Whether the tables of the tag at `metatable` keep their contents in a hidden store.
bool HidesContents(lua_State* L, int metatable) {
  return HasMethod(L, metatable, "gettable") || HasMethod(L, metatable, "settable");
}

// Only a table has contents and a store: the store's entry points (PushTableContents and
// PlaceContents) refuse anything else here, once, before a raw read could take it for a table.
void CheckHasContents(lua_State* L, int index) {
  if (!lua_istable(L, index)) luaL_error(L, "attempt to index a %s value", luaL_typename(L, index));
}

// Enters the table at `t` in the set of the tag at `metatable`, or takes it out.
void SetMember(lua_State* L, int metatable, int t, bool member) {
  lua_pushstring(L, kTablesField);
  lua_rawget(L, metatable);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, t);
    if (member) {
      lua_pushboolean(L, 1);
    } else {
      lua_pushnil(L);
    }
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

// settag(t, tag): answers t. Its contents move to or from a hidden store as the new tag wants.
int Settag(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  // 4.0 pushes the table before it reads the tag: without one, the table stands in its place.
  if (lua_isnone(L, 2)) lua_pushvalue(L, 1);
  const int tag = CheckScriptInteger<int>(L, 2);
  lua_settop(L, 2);
  // Only a tag that newtag made: not even the table tag, which every table starts with.
  if (!PushMadeTag(L, tag)) return luaL_error(L, "tag %d was not created by `newtag'", tag);
  if (lua_getmetatable(L, 1) != 0) {
    SetMember(L, 4, 1, false);
    lua_pop(L, 1);
  }
  PlaceContents(L, 1, HidesContents(L, 3));
  lua_pushvalue(L, 3);
  lua_setmetatable(L, 1);
  SetMember(L, 3, 1, true);
  if (lua_rawequal(L, 1, LUA_GLOBALSINDEX)) GuardGlobals(L);
  lua_settop(L, 1);
  return 1;
}

// The key that stands for nil in an access of a table that hides its contents (AnswerNilKey).
const char kNilKeyMark = 0;

// Takes the mark at `key` back to nil; answers whether it was there.
bool TakeNilKey(lua_State* L, int key) {
  if (lua_touserdata(L, key) != &kNilKeyMark) return false;
  lua_pushnil(L);
  lua_replace(L, key);
  return true;
}

// __index and __newindex of a tag whose tables hide their contents: its "gettable" or
// "settable" method, else the store, and for a read that finds nothing the "index" method.
int HiddenGet(lua_State* L) {
  lua_settop(L, 2);
  const bool nilKey = TakeNilKey(L, 2);
  if (lua_getmetatable(L, 1) == 0) return 0;  // 3
  lua_pushliteral(L, "gettable");
  lua_rawget(L, 3);
  if (lua_isnil(L, 4)) {
    if (nilKey) return luaL_error(L, "table index is nil");
    PushTableContents(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, 5);
    if (!lua_isnil(L, 6)) return 1;
    lua_pushliteral(L, "index");
    lua_rawget(L, 3);
    if (lua_isnil(L, 7)) return 1;
  }
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_call(L, 2, 1);
  return 1;
}

int HiddenSet(lua_State* L) {
  lua_settop(L, 3);
  const bool nilKey = TakeNilKey(L, 2);
  if (lua_getmetatable(L, 1) == 0) return 0;  // 4
  lua_pushliteral(L, "settable");
  lua_rawget(L, 4);
  if (lua_isnil(L, 5)) {
    if (nilKey) return luaL_error(L, "table index is nil");
    PushTableContents(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, 6);
    return 0;
  }
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_call(L, 3, 0);
  return 0;
}

// Sets __index and __newindex of the tag at `metatable` from its "gettable", "settable" and
// "index" methods; when the tag starts or stops hiding contents, so do all its tables.
void RouteAccess(lua_State* L, int metatable) {
  const bool hide = HidesContents(L, metatable);
  lua_pushliteral(L, "__index");
  lua_rawget(L, metatable);
  const bool hidden = lua_tocfunction(L, -1) == HiddenGet;
  lua_pop(L, 1);
  lua_pushliteral(L, "__index");
  if (hide) {
    lua_pushcfunction(L, HiddenGet);
  } else {
    lua_pushliteral(L, "index");
    lua_rawget(L, metatable);
  }
  lua_rawset(L, metatable);
  lua_pushliteral(L, "__newindex");
  if (hide) {
    lua_pushcfunction(L, HiddenSet);
  } else {
    lua_pushnil(L);
  }
  lua_rawset(L, metatable);
  if (lua_getmetatable(L, LUA_GLOBALSINDEX) != 0) {
    const bool globals = lua_rawequal(L, -1, metatable) != 0;
    lua_pop(L, 1);
    if (globals) GuardGlobals(L);
  }
  if (hide == hidden) return;
  lua_pushstring(L, kTablesField);
  lua_rawget(L, metatable);
  if (lua_istable(L, -1)) {
    const int tables = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, tables) != 0) {
      lua_pop(L, 1);
      PlaceContents(L, -1, hide);
    }
  }
  lua_pop(L, 1);
}

// Tag methods. A tag's methods live in its metatable under their 4.0 event names, which
// gettagmethod answers, and each under the 5.1 metamethod that carries its event. For a new tag
// and the table tag "gettable", "settable" and "index" are carried together (RouteAccess); the
// values of the other basic types have no contents, and 5.1 asks their __index and __newindex
// on every access, as 4.0 asks "gettable" and "settable" (a string's __index stays the one that
// leads translated chunks to their helpers, and asks "gettable" itself: StringIndex). The files
// are such values too: their metatable is a second one of their tag, which keeps the same
// methods (Settagmethod). An operator's metamethod finds the method as 4.0 does, falling back to
// tag 0's (OperatorEvent). The "getglobal" and "setglobal" methods of every tag are asked by the
// metatable of the table of globals (WatchGlobals). Every "^" asks "pow" through the runtime,
// which reads the methods themselves, the numbers' too (CallOperatorMethod). A few are kept
// only: "index" of nil and of the files' tag (4.0 asks it of tables alone), "gc" of a new tag,
// and tag 0's access and call methods (its values, the script API's, keep their own
// metatables).
struct TagEvent {
  const char* event;
  const char* metamethod;  // null: no 5.1 counterpart of its own
  bool named;              // the method gets the event's name after its operands
  bool access;             // one of the three that RouteAccess carries
  unsigned basicTags;      // the basic tags (1 << tag) that take it
};
constexpr unsigned kUserdata = 1u << kTagUserdata;
constexpr unsigned kNil = 1u << kTagNil;
constexpr unsigned kNumber = 1u << kTagNumber;
constexpr unsigned kString = 1u << kTagString;
constexpr unsigned kTable = 1u << kTagTable;
constexpr unsigned kFunction = 1u << kTagFunction;
constexpr unsigned kOperands = kUserdata | kNil | kTable | kFunction;
constexpr TagEvent kTagEvents[] = {
    {"gettable", "__index", false, true, kUserdata | kNil | kNumber | kString | kFunction},
    {"settable", "__newindex", false, true, kUserdata | kNil | kNumber | kString | kFunction},
    {"index", nullptr, false, true, kNil | kTable},
    {"getglobal", nullptr, false, false, kNil},
    {"setglobal", nullptr, false, false, kNil | kFunction},
    {"add", "__add", true, false, kOperands},
    {"sub", "__sub", true, false, kOperands},
    {"mul", "__mul", true, false, kOperands},
    {"div", "__div", true, false, kOperands},
    {"pow", "__pow", true, false, kOperands | kNumber},
    {"unm", "__unm", true, false, kOperands},
    {"lt", "__lt", true, false, kOperands},
    {"concat", "__concat", true, false, kOperands},
    {"gc", nullptr, false, false, 0},
    {"function", "__call", false, false, kUserdata | kNil | kNumber | kString | kTable}};

const TagEvent* FindTagEvent(lua_State* L, const char* event) {
  for (const TagEvent& e : kTagEvents) {
    if (std::strcmp(e.event, event) == 0) return &e;
  }
  // 4.0 still knows the order events it no longer calls.
  for (const char* deprecated : {"le", "gt", "ge"}) {
    if (std::strcmp(deprecated, event) == 0) luaL_error(L, "event `%s' is deprecated", event);
  }
  luaL_error(L, "`%s' is not a valid event name", event);
  return nullptr;
}

bool IsGlobalEvent(const TagEvent& event) {
  return std::strcmp(event.event, "getglobal") == 0 || std::strcmp(event.event, "setglobal") == 0;
}

// Whether a tag of this number can have a method for the event.
bool Allowed(int tag, const TagEvent& event) {
  if (tag >= kFirstNewTag) return true;
  return tag >= kTagUserdata && (event.basicTags & (1u << tag)) != 0;
}

// Pushes a value of the basic type whose tag is `tag` (nil, number, string or function; for tag
// 0 a light user value, as the library's success value).
void PushValueOfType(lua_State* L, int tag) {
  switch (tag) {
    case kTagUserdata:
      lua_pushlightuserdata(L, nullptr);
      return;
    case kTagNil:
      lua_pushnil(L);
      return;
    case kTagNumber:
      lua_pushnumber(L, 0);
      return;
    case kTagString:
      lua_pushliteral(L, "");
      return;
    default:
      lua_pushcfunction(L, Newtag);
      return;
  }
}

// Pushes the metatable that 5.1 keeps for a basic type (nil, number, string, function, or the
// light user values for tag 0), made when `make` and it has none; false, with nothing pushed,
// when there is none.
bool PushTypeMetatable(lua_State* L, int tag, bool make) {
  PushValueOfType(L, tag);
  if (lua_getmetatable(L, -1) != 0) {
    lua_remove(L, -2);
    return true;
  }
  if (!make) {
    lua_pop(L, 1);
    return false;
  }
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setmetatable(L, -3);
  lua_remove(L, -2);
  return true;
}

// Pushes the table that keeps the tag's methods, or raises for a tag that cannot have `event`.
void PushTagMethods(lua_State* L, int tag, const TagEvent& event) {
  if (!Allowed(tag, event)) {
    // luaL_error does not come back.
    if (tag < kTagUserdata || tag >= kFirstNewTag) {
      luaL_error(L, "%d is not a valid tag", tag);
    } else {
      luaL_error(L, "cannot change `%s' tag method for type `%s'%s", event.event,
                 kTagTypeNames[tag],
                 tag == kTagTable || tag == kTagUserdata ? " with default tag" : "");
    }
    return;
  }
  if (tag >= kFirstNewTag) {
    PushNewTag(L, tag);
  } else if (tag == kTagTable) {
    lua_getfield(L, LUA_REGISTRYINDEX, kTableTagMethods);
  } else if (tag == kTagUserdata) {
    lua_getfield(L, LUA_REGISTRYINDEX, kTagZeroMethods);
  } else {
    PushTypeMetatable(L, tag, true);
  }
}

// Pushes the files' metatable when `tag` is theirs; false, with nothing pushed, otherwise.
bool PushFilesMetatable(lua_State* L, int tag) {
  if (tag != kFirstNewTag) return false;
  luaL_getmetatable(L, LUA_FILEHANDLE);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// Pushes the table of the methods of the value at `index`'s tag; false, with nothing pushed,
// for a value whose tag has none. A user value's metatable is a tag's only where it says so: the
// binding's classes have their own, and their values have tag 0, as the library's success value.
bool PushValueMethods(lua_State* L, int index) {
  const int type = lua_type(L, index);
  const bool user = type == LUA_TUSERDATA || type == LUA_TLIGHTUSERDATA;
  if (lua_getmetatable(L, index) != 0) {
    if (!user) return true;
    lua_pushstring(L, kTagField);
    lua_rawget(L, -2);
    const bool tagged = !lua_isnil(L, -1);
    lua_pop(L, tagged ? 1 : 2);
    if (tagged) return true;
  }
  if (!user) return false;
  lua_getfield(L, LUA_REGISTRYINDEX, kTagZeroMethods);
  return true;
}

// Pushes the method for `event` of the table of methods on top, which it pops; false, with
// nothing pushed, when it has none.
bool PushMethodOf(lua_State* L, const char* event) {
  lua_pushstring(L, event);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (lua_isfunction(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

bool IsUnm(const TagEvent& event) { return std::strcmp(event.event, "unm") == 0; }

// Pushes tag 0's method for `event`; false, with nothing pushed, when it has none.
bool PushTagZeroMethod(lua_State* L, const char* event) {
  lua_getfield(L, LUA_REGISTRYINDEX, kTagZeroMethods);
  if (lua_istable(L, -1)) return PushMethodOf(L, event);
  lua_pop(L, 1);
  return false;
}

// Whether 4.0 makes a number of an operator's numeric text before it asks the method: the
// arithmetic of two operands but "^", which the runtime asks for with the texts as they are.
bool ConvertsFirstOperand(const char* event) {
  for (const char* arithmetic : {"add", "sub", "mul", "div"}) {
    if (std::strcmp(event, arithmetic) == 0) return true;
  }
  return false;
}

// An operator's metamethod, the event's name its upvalue: the method 4.0 calls, of the first
// operand's tag, else the second's (nil for "unm", whose operand 5.1 gives twice), else tag 0's,
// with the two operands and the event's name. It is a tag's metamethod only while one of them
// has a method (CarryOperator).
int OperatorEvent(lua_State* L) {
  const char* event = lua_tostring(L, lua_upvalueindex(1));
  lua_settop(L, 2);
  if (std::strcmp(event, "unm") == 0) {
    lua_pushnil(L);
    lua_replace(L, 2);
  }
  const char* first = luaL_typename(L, 1);
  // 4.0 tries to make numbers of the operands of "+", "-", "*" and "/" in turn before it asks
  // the method: a numeric text first reaches the method as its number, and the second operand
  // is tried only when the first was a number already. 5.1 hands both over as they are.
  if (ConvertsFirstOperand(event) && lua_type(L, 1) == LUA_TSTRING && lua_isnumber(L, 1)) {
    lua_pushnumber(L, lua_tonumber(L, 1));
    lua_replace(L, 1);
  }
  if (!CallOperatorMethod(L, 1, 2, event)) {
    return luaL_error(L, "attempt to perform arithmetic on a %s value", first);
  }
  return 1;
}

// Whether an operator finds a method when neither operand's tag has one: tag 0's, and for "unm"
// nil's, the tag of its missing second operand.
bool HasFallback(lua_State* L, const TagEvent& event) {
  if (PushTagZeroMethod(L, event.event)) {
    lua_pop(L, 1);
    return true;
  }
  if (!IsUnm(event) || !PushTypeMetatable(L, kTagNil, false)) return false;
  const bool has = PushMethodOf(L, event.event);
  if (has) lua_pop(L, 1);
  return has;
}

// Sets the operator's metamethod in the tag's metatable at `metatable`: OperatorEvent while the
// tag or a fallback has a method for it, else none, so that 5.1 raises its own error.
void CarryOperator(lua_State* L, int metatable, const TagEvent& event, bool fallback) {
  if (fallback || HasMethod(L, metatable, event.event)) {
    lua_pushstring(L, event.event);
    lua_pushcclosure(L, OperatorEvent, 1);
  } else {
    lua_pushnil(L);
  }
  lua_setfield(L, metatable, event.metamethod);
}

void CarryFallbacks(lua_State* L, int metatable) {
  metatable = Absolute(L, metatable);
  for (const TagEvent& event : kTagEvents) {
    if (event.named && HasFallback(L, event)) CarryOperator(L, metatable, event, true);
  }
}

// A fallback's method changed: every tag's metatable carries the operator, or stops carrying it.
// The basic types that have no metatable get one only for a fallback to carry.
void CarryEverywhere(lua_State* L, const TagEvent& event) {
  const bool fallback = HasFallback(L, event);
  if (fallback) TagEveryTableOnce(L);  // the tables' metatable carries it too
  for (const int tag : {kTagUserdata, kTagNil, kTagNumber, kTagString, kTagFunction}) {
    if (!PushTypeMetatable(L, tag, fallback)) continue;
    CarryOperator(L, lua_gettop(L), event, fallback);
    lua_pop(L, 1);
  }
  lua_getfield(L, LUA_REGISTRYINDEX, kTableTagMethods);
  CarryOperator(L, lua_gettop(L), event, fallback);
  lua_pop(L, 1);
  if (PushFilesMetatable(L, kFirstNewTag)) {
    CarryOperator(L, lua_gettop(L), event, fallback);
    lua_pop(L, 1);
  }
  PushTagRegistry(L);
  const int tags = lua_gettop(L);
  const int count = static_cast<int>(lua_objlen(L, tags));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, tags, i);
    CarryOperator(L, tags + 1, event, fallback);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

// The table tag's metatable got its first method: every table made before it without a
// metatable (the constructors make none until then) gets the tag's, if a script can hold it.
// Not the engine's own: the tables that existed before the first script was loaded (the
// libraries', the runtime's, the script API's), the registry's own values (the script objects'
// tables, a hook's table), the hidden stores, the user values' own tables (tolua's, which it
// reads through metamethods) and the table of globals, which asks "getglobal" and "setglobal"
// of the values' tags instead.
void GiveTheTableTagToEveryTable(lua_State* L) {
  const int top = lua_gettop(L);
  Walk walk{};
  WalkAll(L, walk, 0);
  lua_getfield(L, LUA_REGISTRYINDEX, kTableTagMethods);
  const int methods = lua_gettop(L);
  // The registry's own values: the engine's (the script objects' own tables, a hook's table).
  lua_newtable(L);
  const int registryValues = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
    if (lua_istable(L, -1)) {
      lua_pushboolean(L, 1);
      lua_rawset(L, registryValues);
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pushnil(L);
  while (lua_next(L, walk.held) != 0) {
    lua_pop(L, 1);
    const int t = lua_gettop(L);
    if (lua_getmetatable(L, t) != 0) {
      lua_pop(L, 1);
      continue;
    }
    lua_pushvalue(L, t);
    lua_rawget(L, registryValues);
    const bool registered = !lua_isnil(L, -1);
    lua_pushvalue(L, t);
    lua_rawget(L, walk.seen);
    const bool engines = lua_tonumber(L, -1) == kScriptContentsOnly;
    lua_pop(L, 2);
    if (registered || engines || InRegistrySet(L, kEngineTables, t) ||
        InRegistrySet(L, kStores, t)) {
      continue;
    }
    lua_pushvalue(L, methods);
    lua_setmetatable(L, t);
  }
  lua_settop(L, top);
}

// The table tag's metatable is to carry a method, its own or a fallback's, for the first time:
// every table gets it, and the constructors give it from then on.
void TagEveryTableOnce(lua_State* L) {
  if (FlagRaised(L, kTableWatchers)) return;
  GiveTheTableTagToEveryTable(L);
  RaiseFlag(L, kTableWatchers);
}

// Tag 0's access and call methods reach the user values that have no metatable of their own,
// the light ones (the library's success value), through the metatable 5.1 keeps for them all,
// made for the first. The script API's values keep their classes' metatables.
void CarryToLightValues(lua_State* L, const TagEvent& event) {
  if (event.metamethod == nullptr) return;
  lua_getfield(L, LUA_REGISTRYINDEX, kTagZeroMethods);
  lua_getfield(L, -1, event.event);
  if (PushTypeMetatable(L, kTagUserdata, !lua_isnil(L, -1))) {
    lua_insert(L, -2);
    lua_setfield(L, -2, event.metamethod);
  }
  lua_settop(L, lua_gettop(L) - 2);
}

// Carries the tag's method for `event`, kept in the metatable at `metatable`, into its
// metamethods; `tables` for a metatable of tables, which hide their contents for access methods.
void CarryMethod(lua_State* L, int metatable, int tag, const TagEvent& event, bool tables) {
  if (event.named) {
    if (tag == kTagUserdata || (tag == kTagNil && IsUnm(event))) {
      CarryEverywhere(L, event);
    } else {
      CarryOperator(L, metatable, event, HasFallback(L, event));
    }
    return;
  }
  if (tag == kTagUserdata) {
    CarryToLightValues(L, event);
    return;
  }
  if (event.access && tables) {
    RouteAccess(L, metatable);
    return;
  }
  const bool stringIndex = tag == kTagString && std::strcmp(event.event, "gettable") == 0;
  if (event.metamethod == nullptr || stringIndex) return;
  lua_getfield(L, metatable, event.event);
  lua_setfield(L, metatable, event.metamethod);
}

// settagmethod(tag, event, f): answers the method it replaces.
int Settagmethod(lua_State* L) {
  const int tag = CheckScriptInteger<int>(L, 1);
  const char* name = luaL_checkstring(L, 2);
  // A nil given, not none: 4.0 asks for the method.
  luaL_argcheck(L, lua_isnil(L, 3) || lua_isfunction(L, 3), 3, "function or nil expected");
  if (std::strcmp(name, "gc") == 0) {
    return luaL_error(L, "deprecated use: cannot set the `gc' tag method from Lua");
  }
  const TagEvent* event = FindTagEvent(L, name);
  lua_settop(L, 3);
  PushTagMethods(L, tag, *event);  // 4
  // Before the method is kept, which gets its checking copy with the others: no memory for the
  // copies leaves both as they were.
  if (!lua_isnil(L, 3) && std::strcmp(event->event, "lt") == 0) (void)EndPlainOrder(L);
  lua_getfield(L, 4, event->event);  // 5: the old method
  lua_pushvalue(L, 3);
  lua_setfield(L, 4, event->event);
  CarryMethod(L, 4, tag, *event, tag == kTagTable || tag >= kFirstNewTag);
  if (PushFilesMetatable(L, tag)) {  // 6
    lua_pushvalue(L, 3);
    lua_setfield(L, 6, event->event);
    CarryMethod(L, 6, tag, *event, false);
  }
  if (IsGlobalEvent(*event)) WatchGlobals(L, tag);
  // A global method raises it too: with one, a table made the globals gets a metatable that asks.
  if (!lua_isnil(L, 3) && (event->access || IsGlobalEvent(*event))) EndPlainAccess(L);
  if (!lua_isnil(L, 3) && tag == kTagTable) TagEveryTableOnce(L);
  lua_settop(L, 5);
  return 1;
}

// gettagmethod(tag, event): nil for an event the tag cannot have.
int Gettagmethod(lua_State* L) {
  const int tag = CheckScriptInteger<int>(L, 1);
  const char* name = luaL_checkstring(L, 2);
  if (std::strcmp(name, "gc") == 0) {
    return luaL_error(L, "deprecated use: cannot get the `gc' tag method from Lua");
  }
  const TagEvent* event = FindTagEvent(L, name);
  CheckTag(L, tag);
  if (!Allowed(tag, *event)) {
    lua_pushnil(L);
    return 1;
  }
  PushTagMethods(L, tag, *event);
  lua_getfield(L, -1, event->event);
  return 1;
}

// copytagmethods' own steps: the library's work, which 4.0 does with no call that a hook sees.
int CopyGet(lua_State* L) { return Gettagmethod(L); }
int CopySet(lua_State* L) { return Settagmethod(L); }

// copytagmethods(to, from): every method of `from` that `to` can have given to `to`, "gc" left
// where it is as no script sets it; answers `to`. Both must be tags.
int Copytagmethods(lua_State* L) {
  const int from = CheckScriptInteger<int>(L, 2);  // 4.0 names a wrong second tag first
  const int to = CheckScriptInteger<int>(L, 1);
  CheckTag(L, to);
  CheckTag(L, from);
  for (const TagEvent& event : kTagEvents) {
    if (!Allowed(to, event) || !Allowed(from, event) || event.basicTags == 0) continue;
    lua_pushcfunction(L, CopySet);
    lua_pushnumber(L, to);
    lua_pushstring(L, event.event);
    lua_pushcfunction(L, CopyGet);
    lua_pushnumber(L, from);
    lua_pushstring(L, event.event);
    lua_call(L, 2, 1);
    lua_call(L, 3, 0);
  }
  lua_pushnumber(L, to);
  return 1;
}

}  // namespace

// What the sibling files share (script/lua_tags_internal.h).
namespace lua_tags {

void PushStoreKey(lua_State* L) { lua_pushlightuserdata(L, const_cast<char*>(&kStoreKey)); }

bool IsStoreKey(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == &kStoreKey;
}

int Absolute(lua_State* L, int index) {
  return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// Pushes the weak set the registry keeps under `key`, made when there is none.
void PushRegistrySet(lua_State* L, const char* key) { PushRegistryTable(L, key, PushWeakSet); }

// Moves the contents of the table at `t` into a new hidden store (hide) or back out of the one
// it has; nothing when they are where they should be.
void PlaceContents(lua_State* L, int t, bool hide) {
  t = Absolute(L, t);
  CheckHasContents(L, t);
  PushStoreKey(L);
  lua_rawget(L, t);
  if (lua_istable(L, -1) == hide) {
    lua_pop(L, 1);
    return;
  }
  if (hide) {
    lua_pop(L, 1);
    lua_newtable(L);
    PushRegistrySet(L, kStores);
    lua_pushvalue(L, -2);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  const int store = lua_gettop(L);
  const int from = hide ? t : store;
  const int to = hide ? store : t;
  lua_pushnil(L);
  while (lua_next(L, from) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, to);
    if (hide) {  // a traversal may clear the fields it passed
      lua_pushvalue(L, -1);
      lua_pushnil(L);
      lua_rawset(L, from);
    }
  }
  SetStore(L, t, hide ? store : 0);
  lua_pop(L, 1);
}

void SetStore(lua_State* L, int t, int store) {
  t = Absolute(L, t);
  if (store != 0) RaiseContentsFlag(L);
  PushStoreKey(L);
  if (store != 0) {
    lua_pushvalue(L, store);
  } else {
    lua_pushnil(L);
  }
  lua_rawset(L, t);
}

// Pushes the method of the value at `index`'s tag for `event`; false, with nothing pushed, when
// it has none.
bool PushValueMethod(lua_State* L, int index, const char* event) {
  return PushValueMethods(L, index) && PushMethodOf(L, event);
}

}  // namespace lua_tags

void OpenLua40Tags(lua_State* L) {
  OpenContentsFlag(L);
  for (const char* name : {"rawget", "rawgettable"}) {
    lua_getfield(L, LUA_REGISTRYINDEX, kContentsFlag);
    lua_pushcclosure(L, RawGet, 1);
    lua_setglobal(L, name);
  }
  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, kTableTagMethods);
  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, kTagZeroMethods);
  static const luaL_Reg functions[] = {{"newtag", Newtag},
                                       {"tag", Tag},
                                       {"settag", Settag},
                                       {"settagmethod", Settagmethod},
                                       {"gettagmethod", Gettagmethod},
                                       {"copytagmethods", Copytagmethods},
                                       {nullptr, nullptr}};
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  luaL_register(L, nullptr, functions);
  lua_pop(L, 1);
  // The io library's tags. The files keep 5.1's metatable, by which its functions know a file;
  // it becomes a second metatable of the first tag, for them alone.
  for (int i = 0; i < kLibraryTags; ++i) {
    lua_newtable(L);
    EnterNewTag(L);
  }
  if (PushFilesMetatable(L, kFirstNewTag)) {
    lua_getfield(L, -1, "__index");
    lua_setfield(L, LUA_REGISTRYINDEX, kFileMethods);
    lua_pushnil(L);
    lua_setfield(L, -2, "__index");
    lua_pushnumber(L, kFirstNewTag);
    lua_setfield(L, -2, kTagField);
    lua_pop(L, 1);
  }
  lua_newtable(L);
  lua_pushnumber(L, kFirstNewTag + 1);
  lua_setfield(L, -2, kTagField);
  lua_setfield(L, LUA_REGISTRYINDEX, kClosedFile);
}

bool IsContentsFlag(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TUSERDATA && lua_touserdata(L, index) == FindContentsFlag(L);
}

void PushFileMethods(lua_State* L) { lua_getfield(L, LUA_REGISTRYINDEX, kFileMethods); }

void PushClosedFileMetatable(lua_State* L) { lua_getfield(L, LUA_REGISTRYINDEX, kClosedFile); }

int AnswerNilKey(lua_State* L) {
  const int type = lua_type(L, 1);
  bool mark = type != LUA_TTABLE && type != LUA_TNONE;
  if (type == LUA_TTABLE && lua_getmetatable(L, 1) != 0) {
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);
    mark = lua_tocfunction(L, -1) == HiddenGet;
  }
  if (!mark) return luaL_error(L, "table index is nil");
  lua_pushlightuserdata(L, const_cast<char*>(&kNilKeyMark));
  return 1;
}

int GiveTableTag(lua_State* L) {
  // A script can reach the helpers through a string: a metatable given to a value of another
  // type would go to every value of that type.
  if (lua_gettop(L) != 1 || lua_type(L, 1) != LUA_TTABLE) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_setmetatable(L, 1);
  return 1;
}

void PushGiveTableTag(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kTableTagMethods);
  lua_pushcclosure(L, GiveTableTag, 1);
}

void PushSuccessValue(lua_State* L) {
  lua_newuserdata(L, 0);
  PushTypeMetatable(L, kTagUserdata, true);  // tag 0's methods reach it as a light user value's
  lua_setmetatable(L, -2);
}

int TagOf(lua_State* L, int index) {
  int tag = kTagNil;
  switch (lua_type(L, index)) {
    case LUA_TNUMBER:
      tag = kTagNumber;
      break;
    case LUA_TSTRING:
      tag = kTagString;
      break;
    case LUA_TTABLE:
      tag = kTagTable;
      break;
    case LUA_TFUNCTION:
      tag = kTagFunction;
      break;
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
      tag = kTagUserdata;
      break;
    default:
      break;
  }
  if (lua_getmetatable(L, index) != 0) {
    lua_pushstring(L, kTagField);
    lua_rawget(L, -2);
    if (lua_isnumber(L, -1)) tag = ScriptInteger<int>(lua_tonumber(L, -1));
    lua_pop(L, 2);
  }
  return tag;
}

void PushTableContents(lua_State* L, int index) {
  CheckHasContents(L, index);
  lua_pushvalue(L, index);
  // A proxy's store is the table of globals, which may hide its contents in a store of its own.
  for (;;) {
    PushStoreKey(L);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) break;
    lua_remove(L, -2);
  }
  lua_pop(L, 1);
}

bool CallOperatorMethod(lua_State* L, int a, int b, const char* event) {
  if (!PushValueMethod(L, a, event) && !PushValueMethod(L, b, event) &&
      !PushTagZeroMethod(L, event)) {
    return false;
  }
  lua_pushvalue(L, a);
  lua_pushvalue(L, b);
  lua_pushstring(L, event);
  lua_call(L, 3, 1);
  return true;
}

int StringIndex(lua_State* L) {
  if (lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), lua40::kRuntimeKey) == 0) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
  }
  lua_settop(L, 2);
  if (!PushValueMethod(L, 1, "gettable")) return luaL_error(L, "attempt to index a string value");
  lua_insert(L, 1);
  lua_call(L, 2, 1);
  return 1;
}

bool IsLibraryStep(lua_CFunction function) { return function == CopyGet || function == CopySet; }

bool CarriesTagMethod(lua_CFunction function) {
  for (const lua_CFunction carrier :
       {HiddenGet, HiddenSet, OperatorEvent, UndefinedGlobal, SetUndefinedGlobal, StringIndex}) {
    if (function == carrier) return true;
  }
  return false;
}

namespace {

// Under lua_cpcall: the set is entered in the registry whole, or not at all.
int NoteEngineTables(lua_State* L) {
  Walk walk{};
  WalkAll(L, walk, 0);
  PushWeakSet(L);
  const int engine = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, walk.seen) != 0) {
    lua_pop(L, 1);
    if (lua_istable(L, -1)) {
      lua_pushvalue(L, -1);
      lua_pushboolean(L, 1);
      lua_rawset(L, engine);
    }
  }
  lua_setfield(L, LUA_REGISTRYINDEX, kEngineTables);
  return 0;
}

}  // namespace

void NoteEngineTablesOnce(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kEngineTables);
  const bool noted = lua_istable(L, -1);
  lua_pop(L, 1);
  // Without memory for it the next load tries again.
  if (!noted && lua_cpcall(L, NoteEngineTables, nullptr) != 0) lua_pop(L, 1);
}

void PushScriptTable(lua_State* L) {
  lua_newtable(L);
  lua_getfield(L, LUA_REGISTRYINDEX, kTableTagMethods);
  lua_setmetatable(L, -2);
}

namespace {

// Pushes the table of the methods of `tag` (a basic tag or one newtag made); false, with
// nothing pushed, for a tag that has none.
bool PushMethodsOfTag(lua_State* L, int tag) {
  if (tag == kTagTable || tag == kTagUserdata) {
    lua_getfield(L, LUA_REGISTRYINDEX, tag == kTagTable ? kTableTagMethods : kTagZeroMethods);
    return true;
  }
  if (tag < kFirstNewTag) return PushTypeMetatable(L, tag, false);
  return PushMadeTag(L, tag);
}

}  // namespace

const char* EventOfMethod(lua_State* L, int function) {
  for (const TagEvent& event : kTagEvents) {
    for (int tag = kTagUserdata;; ++tag) {
      if (!PushMethodsOfTag(L, tag)) {
        if (tag >= kFirstNewTag) break;  // past the last tag that newtag made
        continue;
      }
      lua_pushstring(L, event.event);
      lua_rawget(L, -2);
      const bool found = lua_rawequal(L, -1, function) != 0;
      lua_pop(L, 2);
      if (found) return event.event;
    }
  }
  return nullptr;
}

const char* EventOfMethodAt(lua_State* L, int level) {
  lua_Debug frame;
  if (lua_getstack(L, level, &frame) == 0 || lua_getinfo(L, "f", &frame) == 0) return nullptr;
  const char* event = EventOfMethod(L, lua_gettop(L));
  lua_pop(L, 1);
  return event;
}
