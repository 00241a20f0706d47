// The 4.0 debug library: a chunk of Lua that its opening runs.
#include "script/lua40lib.h"

namespace lua40lib {
namespace {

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

void OpenDebug(lua_State* L) { RunChunk(L, kDebugFunctions, "=lua40debug", 0); }

}  // namespace

extern const Library kDebugLibrary = {nullptr, OpenDebug};

}  // namespace lua40lib
