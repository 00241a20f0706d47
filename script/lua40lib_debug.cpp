// The 4.0 debug library: getinfo, and a chunk of Lua that its opening runs.
#include <cstring>
#include <lua.hpp>

#include "script/lua40/translate.h"
#include "script/lua40lib.h"
#include "script/lua_tags.h"
#include "script/script_number.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

namespace lua40lib {
namespace {

void SetText(lua_State* L, const char* key, const char* value) {
  lua_pushstring(L, key);
  lua_pushstring(L, value);  // nil for none
  lua_rawset(L, -3);
}

void SetNumber(lua_State* L, const char* key, int value) {
  lua_pushstring(L, key);
  lua_pushnumber(L, value);
  lua_rawset(L, -3);
}

// getinfo(level or function [, what]): 4.0's table of the frame or the function, which a script
// holds as it holds the tables it builds; nil for a level past the last frame.
int Getinfo(lua_State* L) {
  constexpr char kOptions[] = "Slunf";  // 4.0's; 5.1 has more
  const char* options = OptText(L, 2, "flnSu");
  const bool valid = options[std::strspn(options, kOptions)] == '\0';
  lua_Debug frame;
  char withFunction[16] = ">";
  int function = 0;
  if (lua_isnumber(L, 1)) {
    if (lua_getstack(L, ScriptInteger<int>(lua_tonumber(L, 1)), &frame) == 0) {
      lua_pushnil(L);
      return 1;
    }
  } else if (lua_isfunction(L, 1)) {
    lua_pushvalue(L, 1);
    std::strncat(withFunction, options, 10);
    options = withFunction;
  } else {
    luaL_argerror(L, 1, "function or level expected");
  }
  if (!valid || lua_getinfo(L, options, &frame) == 0) {
    luaL_argerror(L, 2, "invalid option");
  }
  if (std::strchr(options, 'f') != nullptr) function = lua_gettop(L);
  PushScriptTable(L);
  for (const char* option = options; *option != '\0'; ++option) {
    switch (*option) {
      case 'S': {
        const bool c = std::strcmp(frame.what, "C") == 0;
        const char* source = c ? "=C" : frame.source;  // 4.0 names the C functions' chunk "C"
        char chunk[lua40::kChunkIdSize];
        lua40::DescribeChunk(source, chunk);
        SetText(L, "source", source);
        SetText(L, "short_src", chunk);
        SetNumber(L, "linedefined", frame.linedefined);
        SetText(L, "what", frame.what);
        break;
      }
      case 'l':
        SetNumber(L, "currentline", frame.currentline);
        break;
      case 'u':
        SetNumber(L, "nups", frame.nups);
        break;
      case 'n':
        SetText(L, "name", frame.name);
        SetText(L, "namewhat", frame.namewhat);
        break;
      case 'f':
        lua_pushliteral(L, "func");
        lua_pushvalue(L, function);
        lua_rawset(L, -3);
        break;
      default:
        break;
    }
  }
  return 1;
}

// 4.0's debug functions over 5.1's: the levels count alike; the call and line hooks share
// 5.1's one hook, and get what 4.0 hands them (the event, the line).
constexpr char kDebugFunctions[] = R"(
local endplainorder = ...
local debug = debug
getlocal, setlocal = debug.getlocal, debug.setlocal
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
  if f then endplainorder() end
  callhook = f
  rehook()
  return old
end
function setlinehook(f)
  local old = linehook
  if f then endplainorder() end
  linehook = f
  rehook()
  return old
end
)";

constexpr luaL_Reg kFunctions[] = {{"getinfo", Getinfo}, {nullptr, nullptr}};

void OpenDebug(lua_State* L) {
  // A line hook runs a script inside loops and functions that run none of their own, a call hook
  // as such a function starts: setting one makes their orders ask the runtime from then on.
  lua_pushcfunction(L, EndPlainOrder);
  RunChunk(L, kDebugFunctions, "=lua40debug", 1);
}

}  // namespace

extern const Library kDebugLibrary = {kFunctions, OpenDebug};

}  // namespace lua40lib
