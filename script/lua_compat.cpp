#include "script/lua_compat.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <lua.hpp>
#include <random>

#include "platform/system/crt_random.h"
#include "script/lua40/emitter.h"
#include "script/lua40/translate.h"
#include "script/lua_run.h"
#include "script/lua_tags.h"
#include "script/script_number.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Numbers become text as 4.0 writes them: 16 significant digits.
void PushNumberText(lua_State* L, lua_Number number) {
  char text[40];
  std::snprintf(text, sizeof text, "%.16g", number);
  lua_pushstring(L, text);
}

// A text argument; a number given there becomes its 4.0 text in place, so that 5.1's own
// conversion (14 digits) never runs on it.
const char* CheckText(lua_State* L, int arg, std::size_t* length) {
  if (lua_type(L, arg) == LUA_TNUMBER) {
    PushNumberText(L, lua_tonumber(L, arg));
    lua_replace(L, arg);
  }
  return luaL_checklstring(L, arg, length);
}

const char* OptText(lua_State* L, int arg, const char* fallback) {
  return lua_isnone(L, arg) ? fallback : CheckText(L, arg, nullptr);
}

// tonumber(v [, base]) as 4.0 has it; a base other than 10 reads a text of whole digits.
int Tonumber(lua_State* L) {
  const int base = OptScriptInteger<int>(L, 2, 10);
  if (base == 10) {
    luaL_checkany(L, 1);
    if (lua_isnumber(L, 1)) {
      lua_pushnumber(L, lua_tonumber(L, 1));
      return 1;
    }
  } else {
    const char* text = CheckText(L, 1, nullptr);
    luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
    char* end = nullptr;
    const unsigned long number = std::strtoul(text, &end, base);
    if (end != text) {
      while (std::isspace(static_cast<unsigned char>(*end))) ++end;
      if (*end == '\0') {
        lua_pushnumber(L, static_cast<lua_Number>(number));
        return 1;
      }
    }
  }
  lua_pushnil(L);
  return 1;
}

// A table argument as raw access sees it: in place of a table that hides its contents (see
// script/lua_tags.h), the store that holds them.
void CheckContents(lua_State* L, int arg) {
  luaL_checktype(L, arg, LUA_TTABLE);
  PushTableContents(L, arg);
  lua_replace(L, arg);
}

int Rawget(lua_State* L) {
  CheckContents(L, 1);
  luaL_checkany(L, 2);
  lua_settop(L, 2);
  lua_rawget(L, 1);
  return 1;
}

// rawset(t, key, value): answers t.
int Rawset(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  luaL_checkany(L, 3);
  lua_settop(L, 3);
  PushTableContents(L, 1);
  lua_insert(L, 2);
  lua_rawset(L, 2);
  lua_settop(L, 1);
  return 1;
}

// next(t, key) under a protected call: the pair after the key, or none.
int NextPair(lua_State* L) { return lua_next(L, 1) != 0 ? 2 : 0; }

// next(t [, key]): the pair after the key, or nil. A key the table does not hold is refused in
// 4.0's words; one whose value was just cleared still leads on, as a walk that clears the
// fields it passed needs.
int Next(lua_State* L) {
  CheckContents(L, 1);
  lua_settop(L, 2);
  lua_pushvalue(L, 2);
  lua_rawget(L, 1);
  const bool held = lua_isnil(L, 2) || !lua_isnil(L, 3);
  lua_settop(L, 2);
  if (held) {
    if (lua_next(L, 1) != 0) return 2;
    lua_pushnil(L);
    return 1;
  }
  lua_pushcfunction(L, NextPair);
  lua_insert(L, 1);
  const int status = lua_pcall(L, 2, 2, 0);
  if (status == LUA_ERRRUN) return luaL_error(L, "invalid key for `next'");
  if (status != 0) return lua_error(L);
  if (lua_isnil(L, 1)) lua_settop(L, 1);
  return lua_gettop(L);
}

int RawGetN(lua_State* L, int table) {
  if (table < 0) table = lua_gettop(L) + table + 1;
  lua_pushliteral(L, "n");
  lua_rawget(L, table);
  if (lua_type(L, -1) == LUA_TNUMBER) {
    const int n = ScriptInteger<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return n;
  }
  lua_pop(L, 1);
  lua_Number largest = 0;
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    lua_pop(L, 1);
    if (lua_type(L, -1) == LUA_TNUMBER) {
      const lua_Number key = lua_tonumber(L, -1);
      if (key > largest) largest = key;
    }
  }
  return ScriptInteger<int>(largest);
}

// 4.0's getn: the field n when it is a number (not a numeric text), else the largest numeric
// key, truncated. Kept
// below INT_MAX so that n + 1 stays an int.
int GetN(lua_State* L, int table) {
  const int n = RawGetN(L, table);
  return n < INT_MAX ? n : INT_MAX - 1;
}

void SetN(lua_State* L, int table, int n) {
  lua_pushliteral(L, "n");
  lua_pushnumber(L, n);
  lua_rawset(L, table);
}

int Getn(lua_State* L) {
  CheckContents(L, 1);
  lua_pushnumber(L, GetN(L, 1));
  return 1;
}

// The least and the greatest whole key from `first` to `last` (first <= last) at which the
// table at index 1 holds a value: a shift of the positions of that range moves nil onto nil
// outside them. A short range is taken whole; a long one (a position or a count far out, up to
// 2^32 positions) is narrowed by one walk of the table. False when no key of it holds a value.
bool UsedRange(lua_State* L, int first, int last, int* least, int* greatest) {
  constexpr long long kWholeRange = 64;
  *least = first;
  *greatest = last;
  if (static_cast<long long>(last) - first < kWholeRange) return true;
  bool found = false;
  lua_pushnil(L);
  while (lua_next(L, 1) != 0) {
    lua_pop(L, 1);
    if (lua_type(L, -1) != LUA_TNUMBER) continue;
    const lua_Number key = lua_tonumber(L, -1);
    if (!(key >= first && key <= last) || key != std::floor(key)) continue;
    const int index = ScriptInteger<int>(key);
    if (!found || index < *least) *least = index;
    if (!found || index > *greatest) *greatest = index;
    found = true;
  }
  return found;
}

// tinsert(t, [pos,] value): the value is the last argument. Every t[i] from n down to pos moves
// to t[i + 1]; only the moves between the keys that hold values change anything.
int Tinsert(lua_State* L) {
  CheckContents(L, 1);
  const int value = lua_gettop(L);
  const int n = GetN(L, 1);
  const int pos = value == 2 ? n + 1 : CheckScriptInteger<int>(L, 2);
  SetN(L, 1, n + 1);
  if (n >= pos) {
    lua_rawgeti(L, 1, n);
    lua_rawseti(L, 1, n + 1);
    int least = 0;
    int greatest = 0;
    if (n > pos && UsedRange(L, pos, n, &least, &greatest)) {
      // The nil before the least moves onto it.
      const int stop = std::max(pos, least - 1);
      for (int i = std::min(greatest, n - 1); i >= stop; --i) {
        lua_rawgeti(L, 1, i);
        lua_rawseti(L, 1, i + 1);
      }
    }
  }
  lua_pushvalue(L, value);
  lua_rawseti(L, 1, pos);
  return 0;
}

// tremove(t [, pos]): t[pos], with every t[i + 1] from pos to n - 1 moved to t[i].
int Tremove(lua_State* L) {
  CheckContents(L, 1);
  const int n = GetN(L, 1);
  const int pos = OptScriptInteger<int>(L, 2, n);
  if (n <= 0) return 0;
  lua_rawgeti(L, 1, pos);
  int least = 0;
  int greatest = 0;
  if (pos < n && UsedRange(L, pos, n, &least, &greatest)) {
    // The nil after the greatest moves onto it.
    const int stop = std::min(greatest, n - 1);
    for (int i = std::max(pos, least - 1); i <= stop; ++i) {
      lua_rawgeti(L, 1, i + 1);
      lua_rawseti(L, 1, i);
    }
  }
  lua_pushnil(L);
  lua_rawseti(L, 1, n);
  SetN(L, 1, n - 1);
  return 1;
}

// 4.0's a < b for the values at the absolute indices `a` and `b`: numbers and texts by value,
// any other pair through the "lt" method of the first operand's tag, else the second's.
bool LessThan(lua_State* L, int a, int b) {
  const int typeA = lua_type(L, a);
  const int typeB = lua_type(L, b);
  if (typeA == LUA_TNUMBER && typeB == LUA_TNUMBER) return lua_tonumber(L, a) < lua_tonumber(L, b);
  if (typeA == LUA_TSTRING && typeB == LUA_TSTRING) return lua_lessthan(L, a, b) != 0;
  if (!PushOperatorMethod(L, a, b, "lt")) {
    // The binding's own classes keep the order they define.
    if (typeA == LUA_TUSERDATA && typeB == LUA_TUSERDATA) return lua_lessthan(L, a, b) != 0;
    if (typeA == typeB) luaL_error(L, "attempt to compare two %s values", lua_typename(L, typeA));
    luaL_error(L, "attempt to compare %s with %s", lua_typename(L, typeA), lua_typename(L, typeB));
  }
  lua_pushvalue(L, a);
  lua_pushvalue(L, b);
  lua_pushliteral(L, "lt");
  lua_call(L, 3, 1);
  const bool less = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return less;
}

// Whether the value at `a` sorts before the one at `b` (negative indices: pushed values), by
// the order function at index 2 when there is one, else by 4.0's "<".
bool SortLess(lua_State* L, int a, int b) {
  if (lua_isnil(L, 2)) {
    const int top = lua_gettop(L);
    return LessThan(L, top + a + 1, top + b + 1);
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, a - 1);  // each push moves the pushed values one further down
  lua_pushvalue(L, b - 2);
  lua_call(L, 2, 1);
  const bool less = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return less;
}

// Stores the two values on top as t[i] and t[j] (the top one at j).
void SortSet2(lua_State* L, int i, int j) {
  lua_rawseti(L, 1, i);
  lua_rawseti(L, 1, j);
}

// A quicksort with the median of three as pivot, recursing on the smaller part. An order
// function that is not consistent is caught when a scan leaves its part.
void SortPart(lua_State* L, int l, int u) {
  while (l < u) {
    lua_rawgeti(L, 1, l);
    lua_rawgeti(L, 1, u);
    if (SortLess(L, -1, -2)) {
      SortSet2(L, l, u);
    } else {
      lua_pop(L, 2);
    }
    if (u - l == 1) return;
    int i = l + (u - l) / 2;
    lua_rawgeti(L, 1, i);
    lua_rawgeti(L, 1, l);
    if (SortLess(L, -2, -1)) {
      SortSet2(L, i, l);
    } else {
      lua_pop(L, 1);
      lua_rawgeti(L, 1, u);
      if (SortLess(L, -1, -2)) {
        SortSet2(L, i, u);
      } else {
        lua_pop(L, 2);
      }
    }
    if (u - l == 2) return;
    lua_rawgeti(L, 1, i);  // the pivot, kept below the scans
    lua_pushvalue(L, -1);
    lua_rawgeti(L, 1, u - 1);
    SortSet2(L, i, u - 1);
    i = l;
    int j = u - 1;
    for (;;) {
      while (lua_rawgeti(L, 1, ++i), SortLess(L, -1, -2)) {
        if (i > u) luaL_error(L, "invalid order function for sorting");
        lua_pop(L, 1);
      }
      while (lua_rawgeti(L, 1, --j), SortLess(L, -3, -1)) {
        if (j < l) luaL_error(L, "invalid order function for sorting");
        lua_pop(L, 1);
      }
      if (j < i) {
        lua_pop(L, 3);
        break;
      }
      SortSet2(L, i, j);
    }
    lua_rawgeti(L, 1, u - 1);
    lua_rawgeti(L, 1, i);
    SortSet2(L, u - 1, i);
    if (i - l < u - i) {
      j = l;
      i = i - 1;
      l = i + 2;
    } else {
      j = i + 1;
      i = u;
      u = j - 2;
    }
    SortPart(L, j, i);
  }
}

// sort(t [, f]) over getn(t) elements; f answers non-nil for "sorts before".
int Sort(lua_State* L) {
  CheckContents(L, 1);
  const int n = GetN(L, 1);
  if (!lua_isnone(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_settop(L, 2);
  SortPart(L, 1, n);
  return 0;
}

// foreach(t, f): f(key, value) for each pair until f answers non-nil, which is answered.
int Foreach(lua_State* L) {
  CheckContents(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_settop(L, 2);
  lua_pushnil(L);
  while (lua_next(L, 1) != 0) {
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -3);
    lua_pushvalue(L, -3);
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 2);
  }
  return 0;
}

int Foreachi(lua_State* L) {
  CheckContents(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_settop(L, 2);
  const int n = GetN(L, 1);
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, 2);
    lua_pushnumber(L, i);
    lua_rawgeti(L, 1, i);
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  }
  return 0;
}

// call(f, args [, mode [, errorhandler]]): always run protected; mode "x" answers nil on an
// error, otherwise the error goes on without a second message. A given handler (nil too)
// stands in for _ERRORMESSAGE during the call.
int Call(lua_State* L) {
  CheckContents(L, 2);
  const char* options = OptText(L, 3, "");
  const bool keepGoing = std::strchr(options, 'x') != nullptr;
  int savedHandler = 0;
  if (lua_gettop(L) >= 4) {
    lua_getglobal(L, "_ERRORMESSAGE");
    savedHandler = lua_gettop(L);
    lua_pushvalue(L, 4);
    lua_setglobal(L, "_ERRORMESSAGE");
  }
  const int base = lua_gettop(L);
  const int n = std::max(GetN(L, 2), 0);
  luaL_checkstack(L, n + 1, "too many arguments in `call'");
  lua_pushvalue(L, 1);
  for (int i = 1; i <= n; ++i) lua_rawgeti(L, 2, i);
  const int status = LuaCall(L, n, LUA_MULTRET);
  if (savedHandler != 0) {
    lua_pushvalue(L, savedHandler);
    lua_setglobal(L, "_ERRORMESSAGE");
  }
  if (status != 0) {
    lua_pushnil(L);
    if (keepGoing) return 1;
    return lua_error(L);  // a nil error object: reported already
  }
  if (std::strchr(options, 'p') != nullptr) return luaL_error(L, "obsolete option `p' in `call'");
  return lua_gettop(L) - base;
}

// What 4.0's library answers for a success that has no value to answer: a null userdata.
void PushSuccess(lua_State* L) { lua_pushlightuserdata(L, nullptr); }

// The answers of dostring and dofile: the chunk's results (success when there are none) or nil
// and the kind of error.
int PassResults(lua_State* L, int status, int oldTop) {
  if (status == 0) {
    const int results = lua_gettop(L) - oldTop;
    if (results > 0) return results;
    PushSuccess(L);
    return 1;
  }
  lua_pushnil(L);
  switch (status) {
    case LUA_ERRSYNTAX:
      lua_pushliteral(L, "syntax error");
      break;
    case LUA_ERRMEM:
      lua_pushliteral(L, "memory error");
      break;
    case LUA_ERRERR:
      lua_pushliteral(L, "error in error handling");
      break;
    case LUA_ERRFILE:
      lua_pushliteral(L, "file error");
      break;
    default:
      lua_pushliteral(L, "run-time error");
      break;
  }
  return 2;
}

int Dostring(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  const char* chunkName = OptText(L, 2, text);
  lua_settop(L, 2);
  return PassResults(L, LuaDoBuffer(L, text, length, chunkName, LUA_MULTRET), 2);
}

int Dofile(lua_State* L) {
  const char* path = luaL_checkstring(L, 1);
  lua_settop(L, 1);
  return PassResults(L, LuaDoFile(L, path, LUA_MULTRET), 1);
}

// tostring as 4.0 has it.
int Tostring(lua_State* L) {
  switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
      PushNumberText(L, lua_tonumber(L, 1));
      return 1;
    case LUA_TSTRING:
      lua_settop(L, 1);
      return 1;
    case LUA_TNIL:
      lua_pushliteral(L, "nil");
      return 1;
    case LUA_TNONE:
      return luaL_argerror(L, 1, "value expected");
    case LUA_TTABLE:
      lua_pushfstring(L, "table: %p", lua_topointer(L, 1));
      return 1;
    case LUA_TFUNCTION:
      lua_pushfstring(L, "function: %p", lua_topointer(L, 1));
      return 1;
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
      lua_pushfstring(L, "userdata(%d): %p", TagOf(L, 1), lua_touserdata(L, 1));
      return 1;
    default:
      lua_pushstring(L, lua_toboolean(L, 1) ? "true" : "false");
      return 1;
  }
}

// error(message): the message goes to _ERRORMESSAGE unchanged, with no position; without one
// nothing is reported.
int Error(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    lua_pushnil(L);
    return lua_error(L);
  }
  CheckText(L, 1, nullptr);
  lua_settop(L, 1);
  return lua_error(L);
}

// assert(v [, message]): only nil fails; nothing is answered.
int Assert(lua_State* L) {
  luaL_checkany(L, 1);
  if (!lua_isnil(L, 1)) return 0;
  char message[128];
  std::snprintf(message, sizeof message, "assertion failed!  %.90s", OptText(L, 2, ""));
  lua_pushstring(L, message);
  return lua_error(L);
}

// The runtime's text(): what ".." makes of a value.
int Text(lua_State* L) {
  if (lua_type(L, 1) == LUA_TNUMBER) {
    PushNumberText(L, lua_tonumber(L, 1));
    return 1;
  }
  lua_settop(L, 1);
  return 1;
}

// The value at `index` as ".." takes it: a number becomes its 4.0 text in place. Answers
// whether it is a text.
bool ToText(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TNUMBER) {
    PushNumberText(L, lua_tonumber(L, index));
    lua_replace(L, index);
  }
  return lua_type(L, index) == LUA_TSTRING;
}

// concat(a, b, ...): a .. b .. ... as 4.0 joins it, from the right. The left operand of a pair
// is made text first and the right one only when that succeeded; a run of texts is joined at
// once, and any other pair goes to the "concat" method of the left operand's tag, else the
// right one's, with the operands as they stand.
int Concat(lua_State* L) {
  int top = lua_gettop(L);
  if (top == 0) lua_pushliteral(L, "");
  while (top > 1) {
    if (!ToText(L, top - 1) || !ToText(L, top)) {
      if (!PushOperatorMethod(L, top - 1, top, "concat")) {
        const int culprit = lua_type(L, top - 1) == LUA_TSTRING ? top : top - 1;
        return luaL_error(L, "attempt to concat a %s value", luaL_typename(L, culprit));
      }
      lua_insert(L, top - 1);
      lua_pushliteral(L, "concat");
      lua_call(L, 3, 1);
      --top;
      continue;
    }
    int run = 2;
    while (run < top && ToText(L, top - run)) ++run;
    lua_concat(L, run);
    top -= run - 1;
  }
  return 1;
}

// The runtime's lt, le, gt and ge: a < b, a <= b, a > b and a >= b, 1 or nil. 4.0 orders by
// "<" alone: a <= b is not b < a, a > b is b < a, and a >= b is not a < b.
template <bool kSwap, bool kNot>
int Order(lua_State* L) {
  lua_settop(L, 2);
  if (LessThan(L, kSwap ? 2 : 1, kSwap ? 1 : 2) != kNot) {
    lua_pushnumber(L, 1);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

bool LoopEmpty(lua_Number index, lua_Number limit, lua_Number step) {
  return step > 0 ? index > limit : index < limit;
}

// forprep(initial, limit [, step]): the three as numbers, or nil when the loop does not run.
int ForPrep(lua_State* L) {
  const bool hasStep = lua_gettop(L) >= 3;
  if (hasStep && !lua_isnumber(L, 3)) return luaL_error(L, "`for' step must be a number");
  if (!lua_isnumber(L, 2)) return luaL_error(L, "`for' limit must be a number");
  if (!lua_isnumber(L, 1)) return luaL_error(L, "`for' initial value must be a number");
  const lua_Number index = lua_tonumber(L, 1);
  const lua_Number limit = lua_tonumber(L, 2);
  const lua_Number step = hasStep ? lua_tonumber(L, 3) : 1;
  if (LoopEmpty(index, limit, step)) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushnumber(L, index);
  lua_pushnumber(L, limit);
  lua_pushnumber(L, step);
  return 3;
}

// The 4.0 loop's steps for forrange's odd loops (upvalues: the index, the limit, the step, and
// whether the first index was given).
int StepLoop(lua_State* L) {
  lua_Number index = lua_tonumber(L, lua_upvalueindex(1));
  const lua_Number limit = lua_tonumber(L, lua_upvalueindex(2));
  const lua_Number step = lua_tonumber(L, lua_upvalueindex(3));
  if (lua_toboolean(L, lua_upvalueindex(4))) {
    index += step;
    if (LoopEmpty(index, limit, step)) return 0;
    lua_pushnumber(L, index);
    lua_replace(L, lua_upvalueindex(1));
  } else {
    lua_pushboolean(L, 1);
    lua_replace(L, lua_upvalueindex(4));
  }
  lua_pushnumber(L, index);
  return 1;
}

// forrange(initial, limit [, step]): the bounds of a 5.1 numeric loop that runs as 4.0's loop
// runs, for a body that never assigns its variable; checked and converted as forprep does, once.
// 5.1's loop starts from initial - step and adds step back, and stops at a nan that 4.0's goes
// on past: where either would show (a nan, an initial value that does not come back bit for
// bit) it answers a loop that runs until broken, and a stepper that gives 4.0's values.
int ForRange(lua_State* L) {
  const int count = ForPrep(L);
  if (count == 1) {  // empty
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 0);
    lua_pushnumber(L, 1);
    return 3;
  }
  const lua_Number index = lua_tonumber(L, -3);
  const lua_Number limit = lua_tonumber(L, -2);
  const lua_Number step = lua_tonumber(L, -1);
  const volatile lua_Number back = index - step;  // as 5.1 stores it, not kept wider
  const lua_Number first = back + step;
  if (!std::isnan(limit) && first == index && std::signbit(first) == std::signbit(index)) {
    return 3;
  }
  lua_pushboolean(L, 0);
  lua_pushcclosure(L, StepLoop, 4);
  lua_pushnumber(L, 0);
  lua_pushnumber(L, 0);
  lua_pushnumber(L, 0);
  lua_pushvalue(L, -4);
  return 4;
}

// fornext(index, limit, step): the next index, or nil at the end.
int ForNext(lua_State* L) {
  if (lua_type(L, 1) != LUA_TNUMBER) return luaL_error(L, "`for' index must be a number");
  const lua_Number step = lua_tonumber(L, 3);
  const lua_Number index = lua_tonumber(L, 1) + step;
  if (LoopEmpty(index, lua_tonumber(L, 2), step)) {
    lua_pushnil(L);
  } else {
    lua_pushnumber(L, index);
  }
  return 1;
}

// lforprep(t): the table that holds t's contents and its first pair (a nil key when it is
// empty).
int ListForPrep(lua_State* L) {
  if (!lua_istable(L, 1)) return luaL_error(L, "`for' table must be a table");
  lua_settop(L, 1);
  PushTableContents(L, 1);
  lua_replace(L, 1);
  lua_pushnil(L);
  if (lua_next(L, 1) == 0) lua_pushnil(L);
  return lua_gettop(L);
}

// lfornext(t, key): the pair after the key, or nil. The loop hands it the table of contents
// that lforprep answered.
int ListForNext(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);  // a script can reach the helpers through a string
  lua_settop(L, 2);
  if (lua_next(L, 1) != 0) return 2;
  lua_pushnil(L);
  return 1;
}

// results(...): its arguments, so that "return f()" is no tail call.
int Results(lua_State* L) { return lua_gettop(L); }

// method(object, name, ...): object:name(...) for a name that 5.1 cannot write.
int Method(lua_State* L) {
  luaL_checkany(L, 2);
  const int count = lua_gettop(L);
  lua_pushvalue(L, 2);
  lua_gettable(L, 1);
  lua_replace(L, 2);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 1);
  lua_replace(L, 2);
  lua_replace(L, 1);
  lua_call(L, count - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// Strings have no methods in 4.0: indexing one fails, except with the key through which
// translated chunks reach their helpers (upvalue 1).
int StringIndex(lua_State* L) {
  if (lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), lua40::kRuntimeKey) == 0) {
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
  }
  return luaL_error(L, "attempt to index a string value");
}

int Globals(lua_State* L) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  return 1;
}

// The helpers of translated chunks, which stand in for the 4.0 machine's own operations.
constexpr luaL_Reg kRuntime[] = {{"text", Text},
                                 {"concat", Concat},
                                 {"lt", Order<false, false>},
                                 {"le", Order<true, true>},
                                 {"gt", Order<true, false>},
                                 {"ge", Order<false, true>},
                                 {"table", GiveTableTag},
                                 {"results", Results},
                                 {"forprep", ForPrep},
                                 {"forrange", ForRange},
                                 {"fornext", ForNext},
                                 {"lforprep", ListForPrep},
                                 {"lfornext", ListForNext},
                                 {"method", Method},
                                 {"globals", Globals}};

bool IsRuntimeHelper(lua_CFunction function) {
  for (const luaL_Reg& helper : kRuntime) {
    if (helper.func == function) return true;
  }
  return false;
}

// Adds the value on top to the walk below (popping it) unless it was seen or holds nothing.
void Reach(lua_State* L, int seen, int pending, int* count) {
  const int type = lua_type(L, -1);
  const bool holds = type == LUA_TTABLE || type == LUA_TFUNCTION || type == LUA_TUSERDATA;
  if (!holds) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, -1);
  lua_rawget(L, seen);
  const bool known = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (known) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, -1);
  lua_pushboolean(L, 1);
  lua_rawset(L, seen);
  lua_rawseti(L, pending, ++*count);
}

// 4.0's functions read their globals through the state, 5.1's through their environment: every
// Lua function that can still run and whose environment is the table at `from` gets the table
// at `to`. A function that can run is reachable from the registry, the globals, the stack, the
// metatables of the basic types, or from a table, function or user value reachable so.
void MoveEnvironments(lua_State* L, int from, int to) {
  luaL_checkstack(L, 16, "globals");
  lua_newtable(L);
  const int seen = lua_gettop(L);
  lua_newtable(L);
  const int pending = lua_gettop(L);
  int count = 0;
  lua_pushvalue(L, LUA_REGISTRYINDEX);
  Reach(L, seen, pending, &count);
  lua_pushvalue(L, from);
  Reach(L, seen, pending, &count);
  lua_pushvalue(L, to);
  Reach(L, seen, pending, &count);
  lua_pushliteral(L, "");
  if (lua_getmetatable(L, -1) != 0) Reach(L, seen, pending, &count);
  lua_pop(L, 1);
  lua_Debug frame;
  for (int level = 1; lua_getstack(L, level, &frame) != 0; ++level) {
    for (int n = 1; lua_getlocal(L, &frame, n) != nullptr; ++n) Reach(L, seen, pending, &count);
    if (lua_getinfo(L, "f", &frame) != 0) Reach(L, seen, pending, &count);
  }
  while (count > 0) {
    lua_rawgeti(L, pending, count);
    lua_pushnil(L);
    lua_rawseti(L, pending, count--);
    const int value = lua_gettop(L);
    if (lua_getmetatable(L, value) != 0) Reach(L, seen, pending, &count);
    switch (lua_type(L, value)) {
      case LUA_TTABLE:
        lua_pushnil(L);
        while (lua_next(L, value) != 0) {
          lua_pushvalue(L, -2);
          Reach(L, seen, pending, &count);
          Reach(L, seen, pending, &count);
        }
        break;
      case LUA_TFUNCTION:
        for (int n = 1; lua_getupvalue(L, value, n) != nullptr; ++n) {
          Reach(L, seen, pending, &count);
        }
        lua_getfenv(L, value);
        if (!lua_iscfunction(L, value) && lua_rawequal(L, -1, from)) {
          lua_pushvalue(L, to);
          lua_setfenv(L, value);
        }
        Reach(L, seen, pending, &count);
        break;
      default:
        lua_getfenv(L, value);
        Reach(L, seen, pending, &count);
        break;
    }
    lua_settop(L, value - 1);
  }
  lua_settop(L, seen - 1);
}

// globals([t]): the table of globals; a table given replaces it for every function.
int SetGlobals(lua_State* L) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  if (lua_isnone(L, 1)) return 1;
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 1);
  lua_pushvalue(L, LUA_GLOBALSINDEX);  // 2: the old table, answered
  lua_pushvalue(L, 1);
  lua_replace(L, LUA_GLOBALSINDEX);
  MoveEnvironments(L, 2, 1);
  WatchNewGlobals(L);
  return 1;
}

// A negative position counts from the end of the text. Positions are read as long long: none
// that a text can have is clamped, and no sum here can overflow.
long long Position(long long position, std::size_t length) {
  return position >= 0 ? position : static_cast<long long>(length) + position + 1;
}

int Strlen(lua_State* L) {
  std::size_t length = 0;
  CheckText(L, 1, &length);
  lua_pushnumber(L, static_cast<lua_Number>(length));
  return 1;
}

int Strsub(lua_State* L) {
  std::size_t length = 0;
  const char* text = CheckText(L, 1, &length);
  const long long size = static_cast<long long>(length);
  const long long start = std::max(Position(CheckScriptInteger<long long>(L, 2), length), 1LL);
  const long long end = std::min(Position(OptScriptInteger<long long>(L, 3, -1), length), size);
  if (start <= end) {
    lua_pushlstring(L, text + start - 1, static_cast<std::size_t>(end - start + 1));
  } else {
    lua_pushliteral(L, "");
  }
  return 1;
}

int Lower(int c) { return std::tolower(c); }
int Upper(int c) { return std::toupper(c); }

template <int (*Convert)(int)>
int ChangeCase(lua_State* L) {
  std::size_t length = 0;
  const char* text = CheckText(L, 1, &length);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (std::size_t i = 0; i < length; ++i) {
    luaL_addchar(&buffer, static_cast<char>(Convert(static_cast<unsigned char>(text[i]))));
  }
  luaL_pushresult(&buffer);
  return 1;
}

// Longer results are refused before they are built.
constexpr long long kMaxRepeatedText = 1LL << 26;

int Strrep(lua_State* L) {
  std::size_t length = 0;
  const char* text = CheckText(L, 1, &length);
  long long count = CheckScriptInteger<long long>(L, 2);
  if (length == 0 || count <= 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  if (count > kMaxRepeatedText / static_cast<long long>(length)) {
    return luaL_error(L, "not enough memory");
  }
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  while (count-- > 0) luaL_addlstring(&buffer, text, length);
  luaL_pushresult(&buffer);
  return 1;
}

// strbyte(s [, i]): one byte; a position outside the text is refused.
int Strbyte(lua_State* L) {
  std::size_t length = 0;
  const char* text = CheckText(L, 1, &length);
  const long long position = Position(OptScriptInteger<long long>(L, 2, 1), length);
  luaL_argcheck(L, position > 0 && static_cast<std::size_t>(position) <= length, 2, "out of range");
  lua_pushnumber(L, static_cast<unsigned char>(text[position - 1]));
  return 1;
}

// 4.0 has no position captures: "()" captures an empty text.
void PushCapture(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TNUMBER) {
    lua_pushliteral(L, "");
  } else {
    lua_pushvalue(L, index);
  }
}

// 5.1's errors of a malformed pattern in 4.0's words.
constexpr struct {
  const char* lua51;
  const char* lua40;
} kPatternErrors[] = {{"malformed pattern (ends with '%')", "malformed pattern (ends with `%')"},
                      {"malformed pattern (missing ']')", "malformed pattern (missing `]')"},
                      {"missing '[' after '%f' in pattern", "missing `[' after `%f' in pattern"}};

// Calls string.find, pushed with its `nargs` arguments, for all its results. Its errors are
// raised again, a pattern's in 4.0's words.
void CallFind(lua_State* L, int nargs) {
  const int status = lua_pcall(L, nargs, LUA_MULTRET, 0);
  if (status == 0) return;
  if (status == LUA_ERRRUN && lua_type(L, -1) == LUA_TSTRING) {
    const char* message = lua_tostring(L, -1);
    for (const auto& error : kPatternErrors) {
      if (std::strcmp(message, error.lua51) == 0) {
        lua_pushstring(L, error.lua40);
        break;
      }
    }
  }
  lua_error(L);
}

// strfind(s, pattern [, init [, plain]]): any fourth argument searches plainly, and a start
// past the end is refused. The search is string.find's (upvalue 1).
int Strfind(lua_State* L) {
  std::size_t length = 0;
  CheckText(L, 1, &length);
  CheckText(L, 2, nullptr);
  const long long init = Position(OptScriptInteger<long long>(L, 3, 1), length);
  luaL_argcheck(L, init >= 1 && static_cast<std::size_t>(init - 1) <= length, 3, "out of range");
  const bool plain = lua_gettop(L) > 3;
  lua_settop(L, 2);
  const int base = 3;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_pushinteger(L, static_cast<lua_Integer>(init));
  if (plain) lua_pushboolean(L, 1);
  CallFind(L, plain ? 4 : 3);
  const int top = lua_gettop(L);
  for (int i = base + 2; i <= top; ++i) {
    PushCapture(L, i);
    lua_replace(L, i);
  }
  return top - base + 1;
}

// Adds capture `index` (0-based) of the match whose find results start at `first`.
void AddCapture(lua_State* L, luaL_Buffer* buffer, int first, int captures, int index) {
  if (index < 0 || index >= captures) luaL_error(L, "invalid capture index");
  PushCapture(L, first + 2 + index);
  luaL_addvalue(buffer);
}

// gsub(s, pattern, replacement [, n]) as 4.0 has it: a function gets the captures only (none
// when the pattern has none) and a result that is neither text nor number removes the match;
// "%1".."%9" in a text name captures; a table is refused. The matching is string.find's
// (upvalue 1), anchored through its start position.
int Gsub(lua_State* L) {
  std::size_t length = 0;
  const char* source = CheckText(L, 1, &length);
  const char* pattern = CheckText(L, 2, nullptr);
  const long long limit = OptScriptInteger<long long>(L, 4, static_cast<long long>(length) + 1);
  luaL_argcheck(L, lua_gettop(L) >= 3 && (lua_isstring(L, 3) || lua_isfunction(L, 3)), 3,
                "string or function expected");
  if (!lua_isfunction(L, 3)) CheckText(L, 3, nullptr);
  const bool anchor = *pattern == '^';
  lua_settop(L, 3);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  // The buffer may hold stack slots: every value used below is pushed and popped above it.
  std::size_t position = 0;  // 0-based
  long long count = 0;
  while (count < limit) {
    const int base = lua_gettop(L) + 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushinteger(L, static_cast<lua_Integer>(position) + 1);
    CallFind(L, 3);
    const int results = lua_gettop(L) - base + 1;
    if (lua_isnil(L, base)) {
      lua_settop(L, base - 1);
      break;
    }
    const std::size_t start = ScriptInteger<std::size_t>(lua_tonumber(L, base)) - 1;
    const std::size_t end = ScriptInteger<std::size_t>(lua_tonumber(L, base + 1));
    if (anchor && start != position) {
      lua_settop(L, base - 1);
      break;
    }
    const int captures = results - 2;
    // Everything before the match is kept; the buffer takes it before the values above it.
    lua_pushlstring(L, source + position, start - position);
    lua_insert(L, base);
    const int first = base + 1;
    ++count;
    if (lua_isfunction(L, 3)) {
      lua_pushvalue(L, 3);
      for (int i = 0; i < captures; ++i) PushCapture(L, first + 2 + i);
      lua_call(L, captures, 1);
      if (lua_type(L, -1) == LUA_TNUMBER) {
        const lua_Number number = lua_tonumber(L, -1);
        lua_pop(L, 1);
        PushNumberText(L, number);
      } else if (!lua_isstring(L, -1)) {
        lua_pop(L, 1);
        lua_pushliteral(L, "");
      }
    } else {
      std::size_t textLength = 0;
      const char* text = lua_tolstring(L, 3, &textLength);
      luaL_Buffer piece;
      luaL_buffinit(L, &piece);
      for (std::size_t i = 0; i < textLength; ++i) {
        if (text[i] != '%') {
          luaL_addchar(&piece, text[i]);
        } else if (i + 1 == textLength) {
          luaL_addchar(&piece, '%');  // 4.0 read past the end here; a lone '%' stays itself
        } else if (++i, text[i] >= '0' && text[i] <= '9') {
          AddCapture(L, &piece, first, captures, text[i] - '1');
        } else {
          luaL_addchar(&piece, text[i]);
        }
      }
      luaL_pushresult(&piece);
    }
    // [before][start end captures...][replacement]: keep the two texts, in order.
    lua_replace(L, first);
    lua_settop(L, first);
    lua_concat(L, 2);
    luaL_addvalue(&buffer);
    if (end > start) {
      position = end;
    } else if (start < length) {
      luaL_addchar(&buffer, source[start]);
      position = start + 1;
    } else {
      position = start;
      break;
    }
    if (anchor) break;
  }
  if (position < length) luaL_addlstring(&buffer, source + position, length - position);
  luaL_pushresult(&buffer);
  lua_pushnumber(L, static_cast<lua_Number>(count));
  return 2;
}

// %q as 4.0 writes it: only '"', '\', line breaks and zeros are escaped.
void AddQuoted(lua_State* L, luaL_Buffer* buffer, int arg) {
  std::size_t length = 0;
  const char* text = CheckText(L, arg, &length);
  luaL_addchar(buffer, '"');
  for (std::size_t i = 0; i < length; ++i) {
    switch (text[i]) {
      case '"':
      case '\\':
      case '\n':
        luaL_addchar(buffer, '\\');
        luaL_addchar(buffer, text[i]);
        break;
      case '\0':
        luaL_addlstring(buffer, "\\000", 4);
        break;
      default:
        luaL_addchar(buffer, text[i]);
    }
  }
  luaL_addchar(buffer, '"');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// format as 4.0 has it: "%n$" picks the value, a width or precision has at most two digits,
// %c %d %i take an int and %o %u %x %X an unsigned one, and %s keeps a text of 100 bytes or
// more whole when it has no precision.
int Format(lua_State* L) {
  constexpr std::ptrdiff_t kMaxDirective = 18;  // flags, width and precision
  std::size_t formatLength = 0;
  const char* format = CheckText(L, 1, &formatLength);
  const char* const end = format + formatLength;
  int arg = 1;
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (const char* c = format; c < end;) {
    if (*c != '%') {
      luaL_addchar(&buffer, *c++);
      continue;
    }
    if (++c < end && *c == '%') {
      luaL_addchar(&buffer, *c++);
      continue;
    }
    if (end - c >= 2 && IsDigit(c[0]) && c[1] == '$') {
      arg = c[0] - '0';
      c += 2;
    }
    ++arg;
    const char* const directive = c;
    while (c < end && std::strchr("-+ #0", *c) != nullptr) ++c;
    const char* digits = c;
    while (c < end && IsDigit(*c)) ++c;
    const bool longWidth = c - digits > 2;
    if (c < end && *c == '.') ++c;
    digits = c;
    while (c < end && IsDigit(*c)) ++c;
    const std::ptrdiff_t precision = c - digits;
    if (longWidth || precision > 2 || c - directive > kMaxDirective) {
      return luaL_error(L, "invalid format (width or precision too long)");
    }
    const char conversion = c < end ? *c : '\0';
    char form[kMaxDirective + 4] = "%";
    std::memcpy(form + 1, directive, static_cast<std::size_t>(c - directive));
    form[c - directive + 1] = conversion;
    form[c - directive + 2] = '\0';
    if (c < end) ++c;
    char item[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    switch (conversion) {
      case 'c':
      case 'd':
      case 'i':
        std::snprintf(item, sizeof item, form, CheckScriptInteger<int>(L, arg));
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        // Taken modulo 2^32, as 4.0 did: -1 is written ffffffff.
        std::snprintf(item, sizeof item, form,
                      static_cast<unsigned>(CheckScriptInteger<long long>(L, arg)));
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        std::snprintf(item, sizeof item, form, luaL_checknumber(L, arg));
        break;
      case 'q':
        AddQuoted(L, &buffer, arg);
        continue;
      case 's': {
        std::size_t length = 0;
        const char* text = CheckText(L, arg, &length);
        if (precision == 0 && length >= 100) {
          lua_pushvalue(L, arg);
          luaL_addvalue(&buffer);
          continue;
        }
        std::snprintf(item, sizeof item, form, text);
        break;
      }
      default:
        return luaL_error(L, "invalid option in `format'");
    }
#pragma GCC diagnostic pop
    luaL_addstring(&buffer, item);
  }
  luaL_pushresult(&buffer);
  return 1;
}

int Mod(lua_State* L) {
  lua_pushnumber(L, std::fmod(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
  return 1;
}

int Sin(lua_State* L) {
  lua_pushnumber(L, std::sin(luaL_checknumber(L, 1) * kRadiansPerDegree));
  return 1;
}
int Cos(lua_State* L) {
  lua_pushnumber(L, std::cos(luaL_checknumber(L, 1) * kRadiansPerDegree));
  return 1;
}
int Tan(lua_State* L) {
  lua_pushnumber(L, std::tan(luaL_checknumber(L, 1) * kRadiansPerDegree));
  return 1;
}
int Asin(lua_State* L) {
  lua_pushnumber(L, std::asin(luaL_checknumber(L, 1)) / kRadiansPerDegree);
  return 1;
}
int Acos(lua_State* L) {
  lua_pushnumber(L, std::acos(luaL_checknumber(L, 1)) / kRadiansPerDegree);
  return 1;
}
int Atan(lua_State* L) {
  lua_pushnumber(L, std::atan(luaL_checknumber(L, 1)) / kRadiansPerDegree);
  return 1;
}
int Atan2(lua_State* L) {
  lua_pushnumber(L, std::atan2(luaL_checknumber(L, 1), luaL_checknumber(L, 2)) / kRadiansPerDegree);
  return 1;
}
int Deg(lua_State* L) {
  lua_pushnumber(L, luaL_checknumber(L, 1) / kRadiansPerDegree);
  return 1;
}
int Rad(lua_State* L) {
  lua_pushnumber(L, luaL_checknumber(L, 1) * kRadiansPerDegree);
  return 1;
}

// The C runtime's generator, shared with the engine's own random numbers.
int Random(lua_State* L) {
  const lua_Number r =
      static_cast<lua_Number>(platform::CrtRand() % platform::kCrtRandMax) / platform::kCrtRandMax;
  switch (lua_gettop(L)) {
    case 0:
      lua_pushnumber(L, r);
      return 1;
    case 1: {
      const int upper = CheckScriptInteger<int>(L, 1);
      luaL_argcheck(L, 1 <= upper, 1, "interval is empty");
      lua_pushnumber(L, std::floor(r * upper) + 1);
      return 1;
    }
    case 2: {
      const int lower = CheckScriptInteger<int>(L, 1);
      const int upper = CheckScriptInteger<int>(L, 2);
      luaL_argcheck(L, lower <= upper, 2, "interval is empty");
      lua_pushnumber(L, std::floor(r * (static_cast<lua_Number>(upper) - lower + 1)) + lower);
      return 1;
    }
    default:
      return luaL_error(L, "wrong number of arguments in `random'");
  }
}

int Randomseed(lua_State* L) {
  // A negative seed is taken modulo 2^32, as 4.0's did.
  platform::CrtSrand(static_cast<std::uint32_t>(CheckScriptInteger<int>(L, 1)));
  return 0;
}

int Date(lua_State* L) {
  const char* format = OptText(L, 1, "%c");
  const std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char text[512];
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  lua_pushlstring(L, text, length);
  return 1;
}

int Clock(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(std::clock()) / CLOCKS_PER_SEC);
  return 1;
}

// collectgarbage([limit]): 4.0 sets the collector's threshold in kilobytes; a limit under the
// memory in use collects at once, as the default 0 does. 5.1 takes option names instead.
int Collectgarbage(lua_State* L) {
  const int limit = OptScriptInteger<int>(L, 1, 0);
  if (limit <= lua_gc(L, LUA_GCCOUNT, 0)) lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

// gcinfo(): kilobytes in use and the threshold of the next collection (5.1 collects again
// once the use has doubled).
int Gcinfo(lua_State* L) {
  const int count = lua_gc(L, LUA_GCCOUNT, 0);
  lua_pushnumber(L, count);
  lua_pushnumber(L, 2.0 * count);
  return 2;
}

int Getglobal(lua_State* L) {
  lua_getglobal(L, luaL_checkstring(L, 1));
  return 1;
}

// 4.0 checks the value before the name.
int Setglobal(lua_State* L) {
  luaL_checkany(L, 2);
  const char* name = luaL_checkstring(L, 1);
  lua_settop(L, 2);
  lua_setglobal(L, name);
  return 0;
}

int Alert(lua_State* L) {
  std::fputs(luaL_checkstring(L, 1), stderr);
  return 0;
}

// The level of the frame where the script stood: above the host's error handler when the
// error path called this from a protected call, above the host's own C frame when it called it
// for a load error, else the caller's.
int FirstScriptLevel(lua_State* L) {
  lua_Debug frame;
  bool hostFrame = false;
  for (int level = 1; level <= 3 && lua_getstack(L, level, &frame) != 0; ++level) {
    lua_getinfo(L, "Sf", &frame);
    const bool handler = lua_tocfunction(L, -1) == LuaErrorHandler;
    lua_pop(L, 1);
    if (handler) return level + 1;
    if (level == 1) hostFrame = std::strcmp(frame.what, "C") == 0;
  }
  return hostFrame ? 2 : 1;
}

// One line of the traceback, as 4.0 writes it.
void AddTracebackLine(luaL_Buffer* buffer, int number, lua_Debug* frame) {
  char line[300];
  char chunk[lua40::kChunkIdSize];
  // 4.0 names the C functions' chunk "C".
  lua40::DescribeChunk(std::strcmp(frame->what, "C") == 0 ? "=C" : frame->source, chunk);
  int length = std::snprintf(line, sizeof line, "%4d:  ", number);
  bool withSource = true;
  const char* namewhat = frame->namewhat != nullptr ? frame->namewhat : "";
  if (std::strcmp(namewhat, "global") == 0 || std::strcmp(namewhat, "local") == 0) {
    length += std::snprintf(line + length, sizeof line - length, "function `%.50s'", frame->name);
  } else if (std::strcmp(namewhat, "field") == 0 || std::strcmp(namewhat, "method") == 0) {
    length += std::snprintf(line + length, sizeof line - length, "method `%.50s'", frame->name);
  } else {
    withSource = false;
    if (std::strcmp(frame->what, "main") == 0) {
      length += std::snprintf(line + length, sizeof line - length, "main of %.70s", chunk);
    } else if (std::strcmp(frame->what, "C") == 0) {
      length += std::snprintf(line + length, sizeof line - length, "%.70s", chunk);
    } else {
      length += std::snprintf(line + length, sizeof line - length, "function <%d:%.70s>",
                              frame->linedefined, chunk);
    }
  }
  if (frame->currentline > 0) {
    length += std::snprintf(line + length, sizeof line - length, " at line %d", frame->currentline);
  }
  if (withSource) std::snprintf(line + length, sizeof line - length, " [%.70s]", chunk);
  luaL_addstring(buffer, line);
  luaL_addchar(buffer, '\n');
}

// Whether the frame is one that 4.0 has not: the runtime's helpers and the carriers of tag
// methods stand in for operations of its machine.
bool IsMachineFrame(lua_State* L, lua_Debug* frame) {
  if (lua_getinfo(L, "f", frame) == 0) return false;
  const lua_CFunction function = lua_tocfunction(L, -1);
  lua_pop(L, 1);
  return function != nullptr && (IsRuntimeHelper(function) || CarriesTagMethod(function));
}

// The default _ERRORMESSAGE: the message and the frames of the script, handed to _ALERT; long
// tracebacks keep their first 11 and last 10 frames.
int ErrorMessage(lua_State* L) {
  constexpr int kFirstFrames = 11;
  constexpr int kLastFrames = 10;
  const char* message = luaL_checkstring(L, 1);
  const int base = FirstScriptLevel(L) - 1;
  lua_getglobal(L, "_ALERT");
  if (!lua_isfunction(L, -1)) return 0;
  lua_Debug frame;
  int frames = 0;
  for (int level = base + 1; lua_getstack(L, level, &frame) != 0; ++level) {
    if (!IsMachineFrame(L, &frame)) ++frames;
  }
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  luaL_addstring(&buffer, "error: ");
  luaL_addstring(&buffer, message);
  luaL_addchar(&buffer, '\n');
  if (frames > 0) luaL_addstring(&buffer, "stack traceback:\n");
  const bool cut = frames > kFirstFrames + kLastFrames + 1;
  int number = 0;
  for (int level = base + 1; lua_getstack(L, level, &frame) != 0; ++level) {
    if (IsMachineFrame(L, &frame)) continue;
    ++number;
    if (cut && number > kFirstFrames && number <= frames - kLastFrames) {
      if (number == kFirstFrames + 1) luaL_addstring(&buffer, "       ...\n");
      continue;
    }
    lua_getinfo(L, "Snl", &frame);
    AddTracebackLine(&buffer, number, &frame);
  }
  luaL_pushresult(&buffer);
  lua_call(L, 1, 0);
  return 0;
}

// The results of 4.0's file system functions: success, or nil and the reason.
int FileResult(lua_State* L, bool ok) {
  if (ok) {
    PushSuccess(L);
    return 1;
  }
  const int error = errno;
  lua_pushnil(L);
  lua_pushstring(L, std::strerror(error));
  lua_pushnumber(L, error);
  return 3;
}

int Remove(lua_State* L) { return FileResult(L, std::remove(luaL_checkstring(L, 1)) == 0); }

int Rename(lua_State* L) {
  return FileResult(L, std::rename(luaL_checkstring(L, 1), luaL_checkstring(L, 2)) == 0);
}

// tmpname(): a fresh file's name; the file is made here so that no other can take the name.
int Tmpname(lua_State* L) {
  char name[4096];
  bool made = false;
  try {
    static std::mt19937 random(std::random_device{}());
    const std::string folder = std::filesystem::temp_directory_path().string();
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
      std::snprintf(name, sizeof name, "%s/lua40_%08x", folder.c_str(),
                    static_cast<unsigned>(random()));
      std::FILE* file = std::fopen(name, "wx");  // fails when the name is taken
      if (file != nullptr) {
        std::fclose(file);
        made = true;
      }
    }
  } catch (const std::exception&) {
    made = false;
  }
  if (!made) return luaL_error(L, "unable to generate a unique filename");
  lua_pushstring(L, name);
  return 1;
}

int Getenv(lua_State* L) {
  const char* value = std::getenv(luaL_checkstring(L, 1));
  if (value == nullptr) {
    lua_pushnil(L);
  } else {
    lua_pushstring(L, value);
  }
  return 1;
}

// The 4.0 file functions over 5.1's io library: _INPUT and _OUTPUT are the current files. The
// chunk gets the value that answers a success.
constexpr char kIoFunctions[] = R"(
local success = ...
local io, select, unpack = io, select, unpack
local text = ("")["lua40 runtime"].text
local function isfile(value) return io.type(value) == "file" end
-- Numbers are written as 4.0 writes them.
local function texts(...)
  local n = select("#", ...)
  local values = {...}
  for i = 1, n do values[i] = text(values[i]) end
  return unpack(values, 1, n)
end
_STDIN, _STDOUT, _STDERR = io.stdin, io.stdout, io.stderr
_INPUT, _OUTPUT = io.stdin, io.stdout
local function redirect(name, mode, current, standard)
  if name == nil then
    if isfile(current) and current ~= standard then current:close() end
    return standard
  end
  local file, message = io.open(name, mode)
  if not file then return nil, message end
  return file
end
function readfrom(name)
  local file, message = redirect(name, "r", _INPUT, io.stdin)
  if file then _INPUT = file end
  return file, message
end
function writeto(name)
  local file, message = redirect(name, "w", _OUTPUT, io.stdout)
  if file then _OUTPUT = file end
  return file, message
end
function appendto(name)
  local file, message = redirect(name, "a", _OUTPUT, io.stdout)
  if file then _OUTPUT = file end
  return file, message
end
-- 4.0 reads the mode before the name: a call without arguments misses its second.
function openfile(...)
  if select("#", ...) == 0 then
    error([[bad argument #2 to `openfile' (string expected, got no value)]], 0)
  end
  local name, mode = ...
  return io.open(name, mode)
end
-- 5.1 answers true where 4.0 answered success.
local function truth(ok, ...)
  if ok == true then return success end
  return ok, ...
end
function closefile(file)
  if file == _INPUT then _INPUT = io.stdin elseif file == _OUTPUT then _OUTPUT = io.stdout end
  return truth(file:close())
end
function seek(file, whence, offset) return file:seek(whence, offset) end
function flush(file) return truth((file or _OUTPUT):flush()) end
-- "*w" reads a word: blanks are skipped, and the blank after the word is left unread.
local find = string.find
local function readword(file)
  local c = file:read(1)
  while c and find(c, "^%s") do c = file:read(1) end
  if not c then return nil end
  local word = c
  c = file:read(1)
  while c and not find(c, "^%s") do
    word = word .. c
    c = file:read(1)
  end
  if c then file:seek("cur", -1) end
  return word
end
local function readfile(file, ...)
  local n = select("#", ...)
  if n == 0 then return file:read() end
  local values = {}
  for i = 1, n do
    local format = select(i, ...)
    if format == "*w" then values[i] = readword(file) else values[i] = file:read(format) end
    if values[i] == nil then return unpack(values, 1, i) end
  end
  return unpack(values, 1, n)
end
function read(...)
  if isfile((...)) then return readfile(...) end
  return readfile(_INPUT, ...)
end
-- write answers the file it wrote to.
local function written(file, ok, ...)
  if ok then return file end
  return ok, ...
end
function write(...)
  if isfile((...)) then
    local file = ...
    return written(file, file:write(texts(select(2, ...))))
  end
  return written(_OUTPUT, _OUTPUT:write(texts(...)))
end
)";

// 4.0's debug functions over 5.1's: the levels count alike; the call and line hooks share
// 5.1's one hook, and get what 4.0 hands them (the event, the line).
constexpr char kDebugFunctions[] = R"(
local debug = debug
getinfo, getlocal, setlocal = debug.getinfo, debug.getlocal, debug.setlocal
local callhook, linehook
local function dispatch(event, line)
  if event == "line" then
    -- Lines of the scripts only, not of this chunk.
    if linehook and debug.getinfo(2, "S").source ~= "=lua40debug" then linehook(line) end
  elseif callhook then
    callhook(event == "tail return" and "return" or event)
  end
end
local function rehook()
  local mask = (callhook and "cr" or "") .. (linehook and "l" or "")
  if mask == "" then debug.sethook() else debug.sethook(dispatch, mask) end
end
function setcallhook(f)
  local old = callhook
  callhook = f
  rehook()
  return old
end
function setlinehook(f)
  local old = linehook
  linehook = f
  rehook()
  return old
end
)";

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
                                       {"strlower", ChangeCase<Lower>},
                                       {"strupper", ChangeCase<Upper>},
                                       {"strrep", Strrep},
                                       {"strbyte", Strbyte},
                                       {"ascii", Strbyte},
                                       {"format", Format},
                                       {"error", Error},
                                       {"assert", Assert},
                                       {"globals", SetGlobals},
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
  // The helpers of translated chunks, where no script name reaches them.
  lua_newtable(L);
  for (const luaL_Reg& helper : kRuntime) {
    lua_pushcfunction(L, helper.func);
    lua_setfield(L, -2, helper.name);
  }
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kRuntimeRegistryKey);
  lua_pushliteral(L, "");
  lua_getmetatable(L, -1);
  lua_pushvalue(L, -3);
  lua_pushcclosure(L, StringIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 4);

  static const char* const mathNames[] = {"abs", "floor", "ceil", "sqrt",  "min",  "max",
                                          "log", "log10", "exp",  "frexp", "ldexp"};
  for (const char* name : mathNames) Alias(L, LUA_MATHLIBNAME, name, name);
  lua_getglobal(L, LUA_MATHLIBNAME);
  lua_getfield(L, -1, "pi");
  lua_setglobal(L, "PI");
  lua_pop(L, 1);

  PushSuccess(L);
  RunChunk(L, kIoFunctions, sizeof kIoFunctions - 1, "=lua40io", 1);
  RunChunk(L, kDebugFunctions, sizeof kDebugFunctions - 1, "=lua40debug");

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
