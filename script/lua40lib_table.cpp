// The 4.0 table functions: getn and its "n" field, tinsert, tremove, sort by 4.0's order (and
// that order itself, which the runtime's comparisons share), foreach and foreachi.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <lua.hpp>

#include "script/lua40lib.h"
#include "script/lua_tags.h"
#include "script/script_number.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

namespace lua40lib {
namespace {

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

void SetN(lua_State* L, int table, int n) {
  lua_pushliteral(L, "n");
  lua_pushnumber(L, n);
  lua_rawset(L, table);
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

// 4.0's quicksort, written once over a small stack machine that holds the values it moves: a
// sort reads the table's positions onto that stack, orders two of its values and writes the
// top two back. The median of three is the pivot, and the recursion takes the smaller part. An
// order that is not consistent is caught when a scan leaves its part. The machines: the Lua
// stack over the table at index 1, by an order function or by 4.0's "<" (whose error names the
// two values on top, as 4.0's machine did); and an array of numbers, for a table whose every
// position holds a number, where "<" asks nothing of the script and the table is written once.
template <class Machine>
void SortPart(Machine& m, int l, int u) {
  while (l < u) {
    m.Get(l);
    m.Get(u);
    if (m.Less(-1, -2)) {
      m.Set2(l, u);
    } else {
      m.Pop(2);
    }
    if (u - l == 1) return;
    int i = l + (u - l) / 2;
    m.Get(i);
    m.Get(l);
    if (m.Less(-2, -1)) {
      m.Set2(i, l);
    } else {
      m.Pop(1);
      m.Get(u);
      if (m.Less(-1, -2)) {
        m.Set2(i, u);
      } else {
        m.Pop(2);
      }
    }
    if (u - l == 2) return;
    m.Get(i);  // the pivot, kept below the scans
    m.Dup();
    m.Get(u - 1);
    m.Set2(i, u - 1);
    i = l;
    int j = u - 1;
    for (;;) {
      while (m.Get(++i), m.Less(-1, -2)) {
        if (i > u) m.Invalid();
        m.Pop(1);
      }
      while (m.Get(--j), m.Less(-3, -1)) {
        if (j < l) m.Invalid();
        m.Pop(1);
      }
      if (j < i) {
        m.Pop(3);
        break;
      }
      m.Set2(i, j);
    }
    m.Get(u - 1);
    m.Get(i);
    m.Set2(u - 1, i);
    if (i - l < u - i) {
      j = l;
      i = i - 1;
      l = i + 2;
    } else {
      j = i + 1;
      i = u;
      u = j - 2;
    }
    SortPart(m, j, i);
  }
}

// The Lua stack over the table at index 1; the order function, when `byFunction`, at index 2.
template <bool byFunction>
struct StackSort {
  lua_State* L;
  void Get(int i) { lua_rawgeti(L, 1, i); }
  void Dup() { lua_pushvalue(L, -1); }
  void Pop(int n) { lua_pop(L, n); }
  // Stores the two values on top as t[i] and t[j] (the top one at j).
  void Set2(int i, int j) {
    lua_rawseti(L, 1, i);
    lua_rawseti(L, 1, j);
  }
  // Whether the value at `a` sorts before the one at `b` (pushed values, counted from the top).
  bool Less(int a, int b) {
    if constexpr (!byFunction) {
      const int top = lua_gettop(L);
      return OrderOf(L, top + a + 1, top + b + 1, top - 1, top);
    } else {
      lua_pushvalue(L, 2);
      lua_pushvalue(L, a - 1);  // each push moves the pushed values one further down
      lua_pushvalue(L, b - 2);
      lua_call(L, 2, 1);
      const bool less = lua_toboolean(L, -1) != 0;
      lua_pop(L, 1);
      return less;
    }
  }
  [[noreturn]] void Invalid() {
    luaL_error(L, "invalid order function for sorting");
    __builtin_unreachable();
  }
};

// The numbers of a table's positions 1 to n at values[1] to values[n]; values[0] and
// values[n + 1] stand for the positions beside them, which "<" never reaches (no number sorts
// before itself) but an inconsistent order would. The table at index 1 is written back whole.
struct NumberSort {
  lua_State* L;
  lua_Number* values;
  int n;
  lua_Number stack[4];
  int top = 0;
  void Get(int i) { stack[top++] = values[i]; }
  void Dup() {
    stack[top] = stack[top - 1];
    ++top;
  }
  void Pop(int count) { top -= count; }
  void Set2(int i, int j) {
    values[i] = stack[--top];
    values[j] = stack[--top];
  }
  bool Less(int a, int b) const { return stack[top + a] < stack[top + b]; }
  void WriteBack() {
    for (int i = 1; i <= n; ++i) {
      lua_pushnumber(L, values[i]);
      lua_rawseti(L, 1, i);
    }
  }
  [[noreturn]] void Invalid() {
    WriteBack();
    luaL_error(L, "invalid order function for sorting");
    __builtin_unreachable();
  }
};

// Whether every position of the table at index 1 from 1 to n holds a number.
bool AllNumbers(lua_State* L, int n) {
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(L, 1, i);
    const bool number = lua_type(L, -1) == LUA_TNUMBER;
    lua_pop(L, 1);
    if (!number) return false;
  }
  return true;
}

// Sorts the table at index 1 over its n positions by "<" when each holds a number: the numbers
// are sorted apart and written back once. False, with nothing done, for any other table.
bool SortNumbers(lua_State* L, int n) {
  constexpr int kOnStack = 64;
  if (!AllNumbers(L, n)) return false;
  lua_Number small[kOnStack + 2];
  // Every position holds a value: the table is as large as what is made here.
  lua_Number* values = n <= kOnStack
                           ? small
                           : static_cast<lua_Number*>(lua_newuserdata(
                                 L, (static_cast<std::size_t>(n) + 2) * sizeof(lua_Number)));
  const lua_Number sentinel = std::nan("");
  values[0] = sentinel;
  values[n + 1] = sentinel;
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(L, 1, i);
    values[i] = lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  NumberSort machine{L, values, n, {}};
  SortPart(machine, 1, n);
  machine.WriteBack();
  return true;
}

}  // namespace

// 4.0's getn: the field n when it is a number (not a numeric text), else the largest numeric
// key, truncated. Kept
// below INT_MAX so that n + 1 stays an int.
int GetN(lua_State* L, int table) {
  const int n = RawGetN(L, table);
  return n < INT_MAX ? n : INT_MAX - 1;
}

// 4.0's a < b for the values at the absolute indices `a` and `b`: numbers and texts by value,
// any other pair through the "lt" method of the first operand's tag, else the second's. An
// error names the types of the values at `nameA` and `nameB`.
bool OrderOf(lua_State* L, int a, int b, int nameA, int nameB) {
  const int typeA = lua_type(L, a);
  const int typeB = lua_type(L, b);
  if (typeA == LUA_TNUMBER && typeB == LUA_TNUMBER) return lua_tonumber(L, a) < lua_tonumber(L, b);
  if (typeA == LUA_TSTRING && typeB == LUA_TSTRING) return lua_lessthan(L, a, b) != 0;
  // The binding's own classes keep the order they define, before tag 0's.
  if (typeA == LUA_TUSERDATA && typeB == LUA_TUSERDATA && TagOf(L, a) == 0 && TagOf(L, b) == 0) {
    return lua_lessthan(L, a, b) != 0;
  }
  if (!CallOperatorMethod(L, a, b, "lt")) {
    // Light and full user values are both "userdata".
    const char* first = luaL_typename(L, nameA);
    const char* second = luaL_typename(L, nameB);
    if (std::strcmp(first, second) == 0) luaL_error(L, "attempt to compare two %s values", first);
    luaL_error(L, "attempt to compare %s with %s", first, second);
  }
  const bool less = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return less;
}

bool LessThan(lua_State* L, int a, int b, bool swapped) {
  return swapped ? OrderOf(L, a, b, b, a) : OrderOf(L, a, b, a, b);
}

namespace {

int Getn(lua_State* L) {
  CheckContents(L, 1);
  lua_pushnumber(L, GetN(L, 1));
  return 1;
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

// sort(t [, f]) over getn(t) elements; f answers non-nil for "sorts before".
int Sort(lua_State* L) {
  CheckContents(L, 1);
  const int n = GetN(L, 1);
  if (!lua_isnone(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_settop(L, 2);
  if (n < 2) return 0;
  if (!lua_isnil(L, 2)) {
    StackSort<true> machine{L};
    SortPart(machine, 1, n);
  } else if (!SortNumbers(L, n)) {
    StackSort<false> machine{L};
    SortPart(machine, 1, n);
  }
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

constexpr luaL_Reg kFunctions[] = {{"getn", Getn},    {"tinsert", Tinsert}, {"tremove", Tremove},
                                   {"sort", Sort},    {"foreach", Foreach}, {"foreachi", Foreachi},
                                   {nullptr, nullptr}};

}  // namespace

extern const Library kTableLibrary = {kFunctions, nullptr};

}  // namespace lua40lib
