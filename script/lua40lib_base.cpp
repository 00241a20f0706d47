// The 4.0 base library over 5.1's: raw access, next, call, dostring and dofile through the
// translator, tostring and tonumber as 4.0 writes numbers, getglobal and setglobal, globals(t),
// the garbage collector's two functions, error, assert, _ALERT and the traceback of
// _ERRORMESSAGE; and the argument helpers the other libraries share.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lua.hpp>

#include "platform/system/format_text.h"
#include "script/lua40/number_text.h"
#include "script/lua40/translate.h"
#include "script/lua40lib.h"
#include "script/lua_globals_guard.h"
#include "script/lua_heap_walk.h"
#include "script/lua_run.h"
#include "script/lua_tags.h"
#include "script/lua_tail_calls.h"
#include "script/script_number.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

namespace lua40lib {
namespace {

// The answers of dostring and dofile: the chunk's results (success when there are none) or nil
// and the kind of error. A chunk that exit() ended answers as one that failed, and its caller
// goes on.
int PassResults(lua_State* L, int status, int oldTop) {
  if (status == 0) {
    const int results = lua_gettop(L) - oldTop;
    if (results > 0) return results;
    PushSuccess(L);
    return 1;
  }
  TakeExit(L);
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

// 4.0's functions read their globals through the state, 5.1's through their environment: every
// Lua function that can still run and whose environment is the table at `from` gets the table
// at `to` (both absolute).
struct Move {
  int from;
  int to;
};

void MoveEnvironment(lua_State* L, int function, void* data) {
  const Move& move = *static_cast<const Move*>(data);
  if (lua_iscfunction(L, function)) return;
  lua_getfenv(L, function);
  if (lua_rawequal(L, -1, move.from)) {
    lua_pushvalue(L, move.to);
    lua_setfenv(L, function);
  }
  lua_pop(L, 1);
}

}  // namespace

void MoveEnvironments(lua_State* L, int from, int to) {
  Move move{from, to};
  WalkReachable(L, from, MoveEnvironment, &move);
}

namespace {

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

// One line of the traceback, as 4.0 writes it, of a frame named as 4.0 names it.
void AddTracebackLine(luaL_Buffer* buffer, int number, lua_Debug* frame) {
  char line[300];
  char chunk[lua40::kShortSourceSize];
  // 4.0 names the C functions' chunk "C".
  lua40::DescribeChunk(std::strcmp(frame->what, "C") == 0 ? "=C" : frame->source, chunk);
  int length = FormatTextInto(line, sizeof line, "%4d:  ", number);
  bool withSource = true;
  const char* namewhat = frame->namewhat != nullptr ? frame->namewhat : "";
  if (std::strcmp(namewhat, "global") == 0 || std::strcmp(namewhat, "local") == 0) {
    length += FormatTextInto(line + length, sizeof line - length, "function `%.50s'", frame->name);
  } else if (std::strcmp(namewhat, "field") == 0) {
    length += FormatTextInto(line + length, sizeof line - length, "method `%.50s'", frame->name);
  } else if (std::strcmp(namewhat, "tag-method") == 0) {
    length +=
        FormatTextInto(line + length, sizeof line - length, "`%.50s' tag method", frame->name);
  } else {
    withSource = false;
    if (std::strcmp(frame->what, "main") == 0) {
      length += FormatTextInto(line + length, sizeof line - length, "main of %.70s", chunk);
    } else if (std::strcmp(frame->what, "C") == 0) {
      length += FormatTextInto(line + length, sizeof line - length, "%.70s", chunk);
    } else {
      length += FormatTextInto(line + length, sizeof line - length, "function <%d:%.70s>",
                               frame->linedefined, chunk);
    }
  }
  if (frame->currentline > 0) {
    length +=
        FormatTextInto(line + length, sizeof line - length, " at line %d", frame->currentline);
  }
  if (withSource) FormatTextInto(line + length, sizeof line - length, " [%.70s]", chunk);
  luaL_addstring(buffer, line);
  luaL_addchar(buffer, '\n');
}

}  // namespace

// Numbers become text as 4.0 writes them: 16 significant digits.
void PushNumberText(lua_State* L, lua_Number number) {
  char text[lua40::kNumberTextSize];
  lua_pushlstring(L, text, lua40::WriteNumberText(number, text));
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

// A table argument as raw access sees it: in place of a table that hides its contents (see
// script/lua_tags.h), the store that holds them.
void CheckContents(lua_State* L, int arg) {
  luaL_checktype(L, arg, LUA_TTABLE);
  PushTableContents(L, arg);
  lua_replace(L, arg);
}

bool IsNotANumber(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TNUMBER && std::isnan(lua_tonumber(L, index));
}

void PushSuccess(lua_State* L) { PushSuccessValue(L); }

// Runs a chunk of the library's own with the `nargs` values on top as its arguments.
void RunChunk(lua_State* L, const char* text, const char* name, int nargs) {
  if (const int status = luaL_loadbuffer(L, text, std::strlen(text), name); status != 0) {
    RaiseAgain(L, status);
  }
  // A library function stands for one of 4.0's C functions: its frame stays to its return, where
  // a hook and a traceback name it, whatever function of the chunk finishes its work.
  RewriteCompiledChunk(L, true);
  lua_insert(L, -1 - nargs);
  lua_call(L, nargs, 0);
}

// Makes the field `from` of 5.1's library table `library` the global `to`.
void Alias(lua_State* L, const char* library, const char* from, const char* to) {
  lua_getglobal(L, library);
  lua_getfield(L, -1, from);
  lua_setglobal(L, to);
  lua_pop(L, 1);
}

namespace {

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

// rawset(t, key, value): answers t. A value at NaN is taken and never found again in 4.0: here
// it is not kept.
int Rawset(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  luaL_checkany(L, 3);
  lua_settop(L, 3);
  if (IsNotANumber(L, 2)) {
    lua_settop(L, 1);
    return 1;
  }
  PushTableContents(L, 1);
  lua_insert(L, 2);
  lua_rawset(L, 2);
  lua_settop(L, 1);
  return 1;
}

// next(t [, key]): the pair after the key, or nil, as the table loops step (NextInWalk).
int Next(lua_State* L) {
  CheckContents(L, 1);
  lua_settop(L, 2);
  if (NextInWalk(L, 1)) return 2;
  lua_pushnil(L);
  return 1;
}

// call(f, args [, mode [, errorhandler]]): always run protected; mode "x" answers nil on an
// error, otherwise the error goes on without a second message. A given handler (nil too)
// stands in for _ERRORMESSAGE during the call.
int Call(lua_State* L) {
  const char* options = OptText(L, 3, "");  // 4.0 names a wrong mode before a wrong table
  CheckContents(L, 2);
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
    if (keepGoing) {
      TakeExit(L);  // the script goes on
      return 1;
    }
    return lua_error(L);  // a nil error object: reported already; an exit goes on ending
  }
  if (std::strchr(options, 'p') != nullptr) return luaL_error(L, "deprecated option `p' in `call'");
  return lua_gettop(L) - base;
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
// nothing is reported (a nil is refused).
int Error(lua_State* L) {
  if (lua_isnone(L, 1)) {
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
  FormatTextInto(message, sizeof message, "assertion failed!  %.90s", OptText(L, 2, ""));
  lua_pushstring(L, message);
  return lua_error(L);
}

// globals([t]): the table of globals; a table given replaces it for every function.
int SetGlobals(lua_State* L) {
  PushVisibleGlobals(L);
  if (lua_isnone(L, 1)) return 1;
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 1);
  PushVisibleGlobals(L);               // 2: the old table, answered
  lua_pushvalue(L, LUA_GLOBALSINDEX);  // 3: where the functions read it
  lua_pushvalue(L, 1);
  lua_replace(L, LUA_GLOBALSINDEX);
  MoveEnvironments(L, 3, 1);
  WatchNewGlobals(L);
  lua_settop(L, 2);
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
    if (!IsHiddenFrame(L, level, &frame)) ++frames;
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
    if (IsHiddenFrame(L, level, &frame)) continue;
    ++number;
    if (cut && number > kFirstFrames && number <= frames - kLastFrames) {
      if (number == kFirstFrames + 1) luaL_addstring(&buffer, "       ...\n");
      continue;
    }
    lua_getinfo(L, "Sl", &frame);
    ShowAsIn40(&frame);
    const int top = lua_gettop(L);
    NameAsIn40(L, &frame);
    AddTracebackLine(&buffer, number, &frame);
    lua_settop(L, top);
  }
  luaL_pushresult(&buffer);
  lua_call(L, 1, 0);
  return 0;
}

// 4.0's older names of functions that it no longer offered: each raises.
int Deprecated(lua_State* L) {
  return luaL_error(L, "function `%s' is deprecated", lua_tostring(L, lua_upvalueindex(1)));
}

void OpenBase(lua_State* L) {
  for (const char* name : {"foreachvar", "nextvar", "rawgetglobal", "rawsetglobal"}) {
    lua_pushstring(L, name);
    lua_pushcclosure(L, Deprecated, 1);
    lua_setglobal(L, name);
  }
  OpenLua40Tags(L);
}

// rawget and rawgettable are the tags' (script/lua_tags.h), which keep the tables' contents.
constexpr luaL_Reg kFunctions[] = {{"rawset", Rawset},
                                   {"rawsettable", Rawset},
                                   {"next", Next},
                                   {"call", Call},
                                   {"dostring", Dostring},
                                   {"dofile", Dofile},
                                   {"collectgarbage", Collectgarbage},
                                   {"gcinfo", Gcinfo},
                                   {"getglobal", Getglobal},
                                   {"setglobal", Setglobal},
                                   {"_ALERT", Alert},
                                   {"_ERRORMESSAGE", ErrorMessage},
                                   {"tostring", Tostring},
                                   {"tonumber", Tonumber},
                                   {"error", Error},
                                   {"assert", Assert},
                                   {"globals", SetGlobals},
                                   {nullptr, nullptr}};

}  // namespace

// The tags' functions are the base library's too, as in 4.0.
extern const Library kBaseLibrary = {kFunctions, OpenBase};

}  // namespace lua40lib
