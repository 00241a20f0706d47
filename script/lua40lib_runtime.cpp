// The runtime of translated chunks (script/lua40/emitter.h): the helpers that stand in for the
// 4.0 machine's own operations (concatenation, order, "^", loops, tables, "return f()"), reached
// through strings as ("")[key], where no script name reaches them.
#include <cctype>
#include <cstddef>
#include <lua.hpp>

#include "script/lua40/emitter.h"
#include "script/lua40/number_text.h"
#include "script/lua40lib.h"
#include "script/lua_order_flag.h"
#include "script/lua_run.h"
#include "script/lua_tags.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

namespace lua40lib {
namespace {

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

// The operands at 1..top joined at once when every one is a text or a number, the case where
// no method is asked; false, with nothing pushed, for any other. A number's text goes straight
// into the join, with no string of its own.
bool JoinTexts(lua_State* L, int top) {
  for (int i = 1; i <= top; ++i) {
    const int type = lua_type(L, i);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
  }
  luaL_Buffer joined;
  luaL_buffinit(L, &joined);
  for (int i = 1; i <= top; ++i) {
    if (lua_type(L, i) == LUA_TNUMBER) {
      char text[lua40::kNumberTextSize];
      luaL_addlstring(&joined, text, lua40::WriteNumberText(lua_tonumber(L, i), text));
    } else {
      std::size_t length = 0;
      const char* text = lua_tolstring(L, i, &length);
      luaL_addlstring(&joined, text, length);
    }
  }
  luaL_pushresult(&joined);
  return true;
}

// concat(a, b, ...): a .. b .. ... as 4.0 joins it, from the right. The left operand of a pair
// is made text first and the right one only when that succeeded; a run of texts is joined at
// once, and any other pair goes to the "concat" method of the left operand's tag, else the
// right one's, with the operands as they stand.
int Concat(lua_State* L) {
  int top = lua_gettop(L);
  if (top == 0) lua_pushliteral(L, "");
  if (top > 1 && JoinTexts(L, top)) return 1;
  while (top > 1) {
    if (!ToText(L, top - 1) || !ToText(L, top)) {
      if (!CallOperatorMethod(L, top - 1, top, "concat")) {
        const int culprit = lua_type(L, top - 1) == LUA_TSTRING ? top : top - 1;
        return luaL_error(L, "attempt to concat a %s value", luaL_typename(L, culprit));
      }
      lua_replace(L, top - 1);  // the result in place of the pair
      lua_settop(L, --top);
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
  if (LessThan(L, kSwap ? 2 : 1, kSwap ? 1 : 2, kSwap) != kNot) {
    lua_pushnumber(L, 1);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// pow(a, b): a ^ b as 4.0 has it, every time the "pow" event: the method of the first operand's
// tag, else the second's, else tag 0's (the math library gives the numbers theirs).
int PowEvent(lua_State* L) {
  lua_settop(L, 2);  // a last operand that is a call may hand on more values, or none
  if (!CallOperatorMethod(L, 1, 2, "pow")) return luaL_error(L, "undefined operation");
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
// Where 5.1's loop would count otherwise (lua40::CountsAs40) it answers a loop that runs until
// broken, and a stepper that gives 4.0's values.
int ForRange(lua_State* L) {
  const int count = ForPrep(L);
  if (count == 1) {  // empty
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 0);
    lua_pushnumber(L, 1);
    return 3;
  }
  if (lua40::CountsAs40(lua_tonumber(L, -3), lua_tonumber(L, -2), lua_tonumber(L, -1))) return 3;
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

// 5.1's step of a walk, under a protected call: the pair after the key, or none.
int NextPair(lua_State* L) { return lua_next(L, 1) != 0 ? 2 : 0; }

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
// that lforprep answered and the loop's key, which its body may have changed: 4.0's step.
int ListForNext(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);  // a script can reach the helpers through a string
  lua_settop(L, 2);
  if (NextInWalk(L, 1)) return 2;
  lua_pushnil(L);
  return 1;
}

// The step of 5.1's own loop (lforin's), which hands it back the key it answered last, one the
// table holds or held whatever the body does with its own: 5.1's step as it is. One cleared and
// then lost as the table grew is refused in 5.1's words, which the error handler rewords.
int ListForStep(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 2);
  if (lua_next(L, 1) != 0) return 2;
  lua_pushnil(L);
  return 1;
}

// lforin(t): the step of 5.1's own loop over t's contents (ListForStep, its one upvalue), the
// table that holds them and the key to start from.
int ListForIn(lua_State* L) {
  if (!lua_istable(L, 1)) return luaL_error(L, "`for' table must be a table");
  lua_settop(L, 1);
  PushTableContents(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_replace(L, 1);
  lua_pushnil(L);
  return 3;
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
                                 {"pow", PowEvent},
                                 {"watch", WatchOrder},
                                 {"watchtables", WatchTables},
                                 {"watchaccess", WatchAccess},
                                 {"plaintables", PlainTables},
                                 {"results", Results},
                                 {"forprep", ForPrep},
                                 {"forrange", ForRange},
                                 {"fornext", ForNext},
                                 {"lforprep", ListForPrep},
                                 {"lfornext", ListForNext},
                                 {"lforin", ListForIn},
                                 {"method", Method},
                                 {"globals", Globals},
                                 {"nilkey", AnswerNilKey}};

}  // namespace

bool NextInWalk(lua_State* L, int t) {
  // A key held (or nil, which starts) goes to 5.1's step straight; 5.1 refuses any other in its
  // own words, so it is stepped from under a protected call, as a cleared one must lead on.
  if (!lua_isnil(L, -1)) {
    lua_pushvalue(L, -1);
    lua_rawget(L, t);
    const bool held = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!held) {
      lua_pushcfunction(L, NextPair);
      lua_pushvalue(L, t);
      lua_pushvalue(L, -3);
      const int status = lua_pcall(L, 2, 2, 0);
      if (status == LUA_ERRRUN) luaL_error(L, "invalid key for `next'");
      if (status != 0) RaiseAgain(L, status);
      lua_remove(L, -3);
      if (!lua_isnil(L, -2)) return true;
      lua_pop(L, 2);
      return false;
    }
  }
  return lua_next(L, t) != 0;
}

bool IsRuntimeHelper(lua_CFunction function) {
  if (function == GiveTableTag || function == ListForStep) return true;
  for (const luaL_Reg& helper : kRuntime) {
    if (helper.func == function) return true;
  }
  return false;
}

namespace {

// Makes the runtime table of translated chunks and the string metatable's index that reaches it.
void OpenRuntime(lua_State* L) {
  lua_newtable(L);
  for (const luaL_Reg& helper : kRuntime) {
    if (helper.func == ListForIn) {
      lua_pushcfunction(L, ListForStep);  // one step function for every walk, made once
      lua_pushcclosure(L, ListForIn, 1);
    } else {
      lua_pushcfunction(L, helper.func);
    }
    lua_setfield(L, -2, helper.name);
  }
  OpenFlags(L, -1);
  PushGiveTableTag(L);  // with the metatable as its upvalue, not looked up each time
  lua_setfield(L, -2, "table");
  lua_pushliteral(L, "");
  lua_getmetatable(L, -1);
  lua_pushvalue(L, -3);
  lua_pushcclosure(L, StringIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 3);
}

}  // namespace

extern const Library kRuntimeLibrary = {nullptr, OpenRuntime};

}  // namespace lua40lib
