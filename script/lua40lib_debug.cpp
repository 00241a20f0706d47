// The 4.0 debug library: getinfo, getlocal, setlocal and the two hooks, over 5.1's debug
// interface. The layer's own frames (the runtime's helpers, the carriers of tag methods, what
// the library's Lua chunks call) are not 4.0's: levels, hooks and names pass them by, and a
// frame of a library chunk shows as the C function it stands for.
#include <cstring>
#include <lua.hpp>

#include "script/lua40/emitter.h"
#include "script/lua40/translate.h"
#include "script/lua40lib.h"
#include "script/lua_globals_guard.h"
#include "script/lua_hooks.h"
#include "script/lua_order_flag.h"
#include "script/lua_run.h"
#include "script/lua_tags.h"
#include "script/script_number.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

namespace lua40lib {
namespace {

// The registry keys of the hooks, and of the frames that started before each hook was set (see
// Hook): 4.0 reads whether a hook is set as a function starts.
const char kCallHookKey = 0;
const char kLineHookKey = 0;
const char kCallMarkKey = 0;
const char kLineMarkKey = 0;
// The frame that a call hook's event is for, while the hook runs.
const char kHookedKey = 0;

constexpr char kLibraryChunk[] = "=lua40";  // the start of the library chunks' names

void PushKey(lua_State* L, const char* key) { lua_pushlightuserdata(L, const_cast<char*>(key)); }

int GetMark(lua_State* L, const char* key) {
  PushKey(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  const int mark = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : -1;
  lua_pop(L, 1);
  return mark;
}

void SetMark(lua_State* L, const char* key, int mark) {
  PushKey(L, key);
  lua_pushinteger(L, mark);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

bool IsLibraryChunk(const char* source) {
  return source != nullptr && std::strncmp(source, kLibraryChunk, sizeof kLibraryChunk - 1) == 0;
}

// Whether the frame runs a function of a library chunk, which stands for one of 4.0's C
// functions.
bool IsLibraryFrame(lua_State* L, lua_Debug* frame) {
  return lua_getinfo(L, "S", frame) != 0 && IsLibraryChunk(frame->source);
}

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

// Names the function at `function` (absolute) as 4.0 names one that no caller names: by a
// global that holds it, else by the event it is a method of; namewhat "" and no name else.
// A global's name is pushed (its text lives while it is on the stack).
void NameByValue(lua_State* L, int function, lua_Debug* frame) {
  if (lua_isfunction(L, function) && PushGlobalNameOf(L, function)) {
    frame->name = lua_tostring(L, -1);
    frame->namewhat = "global";
    return;
  }
  lua_pushnil(L);  // the same height either way
  frame->name = lua_isfunction(L, function) ? EventOfMethod(L, function) : nullptr;
  frame->namewhat = frame->name != nullptr ? "tag-method" : "";
}

// 4.0's io functions kept their state in an upvalue; the layer's, a library chunk's, stand for
// them.
constexpr int kLibraryUpvalues = 1;

// Whether an upvalue's name is one of 4.0's: a `%` upvalue, which is the script's local itself
// (one nothing assigns after its declaration) or its hidden copy; not one of the translation's
// own (the runtime's helpers, the flags).
bool IsUpvalue40(const char* name) {
  if (std::strncmp(name, "_L40", 4) != 0) return true;
  const char* after = name + 4;
  while (*after == '_') ++after;
  if (*after++ != lua40::kUpvalueCopy || *after == '\0') return false;
  return std::strspn(after, "0123456789") == std::strlen(after);
}

// 4.0's count of the upvalues of the function at `function` (absolute): a C function's but the
// layer's own (rawget's flag), a script's its `%` upvalues.
int UpvaluesOf(lua_State* L, int function) {
  const bool c = lua_iscfunction(L, function);
  int count = 0;
  for (int n = 1;; ++n) {
    const char* name = lua_getupvalue(L, function, n);
    if (name == nullptr) return count;
    if (c ? !IsContentsFlag(L, -1) : IsUpvalue40(name)) ++count;
    lua_pop(L, 1);
  }
}

bool IsHookFunction(lua_State* L, int function) {
  for (const char* key : {&kCallHookKey, &kLineHookKey}) {
    PushKey(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool same = lua_rawequal(L, -1, function) != 0;
    lua_pop(L, 1);
    if (same) return true;
  }
  return false;
}

// A function the translation calls where 4.0 makes no call (a closure's maker, a constructor set
// as 4.0 sets it), known by its first parameter: neither a hook nor a level sees it. A script's
// own function whose first parameter bears that hidden name is taken for one.
bool IsOwnCall(lua_State* L, lua_Debug* frame) {
  const char* first = lua_getlocal(L, frame, 1);
  if (first == nullptr) return false;
  lua_pop(L, 1);
  std::string_view prefix;
  return lua40::SplitHiddenName(first, lua40::kOwnCall, &prefix);
}

}  // namespace

bool IsMachineFrame(lua_State* L, lua_Debug* frame) {
  if (lua_getinfo(L, "f", frame) == 0) return false;
  const lua_CFunction function = lua_tocfunction(L, -1);
  lua_pop(L, 1);
  return function != nullptr && (IsRuntimeHelper(function) || CarriesTagMethod(function) ||
                                 IsRunPathFunction(function) || IsLibraryStep(function));
}

bool IsHiddenFrame(lua_State* L, int level, lua_Debug* frame) {
  if (IsMachineFrame(L, frame) || IsOwnCall(L, frame)) return true;
  // 4.0 makes no tail call: 5.1 leaves one's mark only where a library chunk made it.
  if (lua_getinfo(L, "S", frame) != 0 && std::strcmp(frame->what, "tail") == 0) return true;
  lua_Debug caller;
  if (lua_getstack(L, level + 1, &caller) == 0 || !IsLibraryFrame(L, &caller)) return false;
  // A script's hook that the library's frame set off is the script's.
  lua_getinfo(L, "f", frame);
  const bool hook = IsHookFunction(L, lua_gettop(L));
  lua_pop(L, 1);
  return !hook;
}

void ShowAsIn40(lua_Debug* frame) {
  if (!IsLibraryChunk(frame->source)) return;
  frame->what = "C";
  frame->source = "=C";
  frame->currentline = -1;
  frame->linedefined = -1;
}

bool GetStack40(lua_State* L, int level, lua_Debug* frame) {
  if (level < 0) return false;
  for (int at = 0; lua_getstack(L, at, frame) != 0; ++at) {
    if (IsHiddenFrame(L, at, frame)) continue;
    if (level-- == 0) return true;
  }
  return false;
}

void NameAsIn40(lua_State* L, lua_Debug* frame) {
  lua_getinfo(L, "f", frame);
  const int function = lua_gettop(L);
  // 5.1 reads a hook's caller's instruction before it runs one: the hook has no caller's name.
  if (!IsHookFunction(L, function)) {
    lua_getinfo(L, "n", frame);
    const char* what = frame->namewhat != nullptr ? frame->namewhat : "";
    const bool hidden = frame->name != nullptr && std::strncmp(frame->name, "_L40", 4) == 0;
    if ((std::strcmp(what, "global") == 0 || std::strcmp(what, "local") == 0) && !hidden) {
      lua_pushnil(L);
      lua_remove(L, function);
      return;
    }
    // 4.0 names a field read with a constant name, and a method, as "field".
    if ((std::strcmp(what, "field") == 0 || std::strcmp(what, "method") == 0) &&
        std::strcmp(frame->name, "?") != 0) {
      frame->namewhat = "field";
      lua_pushnil(L);
      lua_remove(L, function);
      return;
    }
  }
  NameByValue(L, function, frame);
  lua_remove(L, function);
}

namespace {

// getinfo(level or function [, what]): 4.0's table of the frame or the function, which a script
// holds as it holds the tables it builds; nil for a level past the last frame.
int Getinfo(lua_State* L) {
  const char* options = OptText(L, 2, "flnSu");
  lua_settop(L, 2);
  std::size_t count = std::strlen(options);
  lua_Debug frame;
  const bool active = lua_isnumber(L, 1) != 0;
  if (active) {
    if (!GetStack40(L, ScriptInteger<int>(lua_tonumber(L, 1)), &frame)) {
      lua_pushnil(L);
      return 1;
    }
  } else if (lua_isfunction(L, 1)) {
    if (count > 10) count = 10;  // 4.0 reads a function's first 10 options only
  } else {
    luaL_argerror(L, 1, "function or level expected");
  }
  if (std::strspn(options, "Slunf") < count) luaL_argerror(L, 2, "invalid option");
  // What a library chunk runs stands for a C function.
  if (active) {
    lua_getinfo(L, "S", &frame);
  } else {
    lua_pushvalue(L, 1);
    lua_getinfo(L, ">S", &frame);
  }
  const bool library = IsLibraryChunk(frame.source);
  const bool c = library || std::strcmp(frame.what, "C") == 0;
  PushScriptTable(L);
  const int table = lua_gettop(L);
  for (std::size_t i = 0; i < count; ++i) {
    switch (options[i]) {
      case 'S': {
        const char* source = c ? "=C" : frame.source;  // 4.0 names the C functions' chunk "C"
        char chunk[lua40::kShortSourceSize];
        lua40::DescribeChunk(source, chunk);
        SetText(L, "source", source);
        SetText(L, "short_src", chunk);
        SetNumber(L, "linedefined", c ? -1 : frame.linedefined);
        SetText(L, "what", c ? "C" : frame.what);
        break;
      }
      case 'l':
        // A frame that a call hook's event is for has not started or has ended: no line.
        if (active && !c && frame.i_ci != GetMark(L, &kHookedKey)) {
          lua_getinfo(L, "l", &frame);
        } else {
          frame.currentline = -1;
        }
        SetNumber(L, "currentline", frame.currentline);
        break;
      case 'u': {
        if (active) {
          lua_getinfo(L, "f", &frame);
        } else {
          lua_pushvalue(L, 1);
        }
        const int upvalues = library ? kLibraryUpvalues : UpvaluesOf(L, lua_gettop(L));
        lua_settop(L, table);
        SetNumber(L, "nups", upvalues);
        break;
      }
      case 'n':
        if (active) {
          NameAsIn40(L, &frame);
        } else {
          NameByValue(L, 1, &frame);
        }
        lua_pushliteral(L, "name");
        lua_pushstring(L, frame.name);
        lua_rawset(L, table);
        lua_pushliteral(L, "namewhat");
        lua_pushstring(L, frame.namewhat);
        lua_rawset(L, table);
        lua_settop(L, table);
        break;
      case 'f':
        lua_pushliteral(L, "func");
        if (active) {
          lua_getinfo(L, "f", &frame);
        } else {
          lua_pushvalue(L, 1);
        }
        lua_rawset(L, table);
        break;
      default:
        break;
    }
  }
  return 1;
}

// The frame of 4.0's `level` for getlocal and setlocal; false where it has no locals to give: a
// C function's, and the one a call hook's event is for, which has not started or has ended.
// Raises for a level past the last.
bool GetLocalFrame(lua_State* L, lua_Debug* frame) {
  const int level = CheckScriptInteger<int>(L, 1);
  if (!GetStack40(L, level, frame)) luaL_argerror(L, 1, "level out of range");
  return lua_getinfo(L, "S", frame) != 0 && std::strcmp(frame->what, "C") != 0 &&
         !IsLibraryChunk(frame->source) && frame->i_ci != GetMark(L, &kHookedKey);
}

// 5.1's index of the script's `n`th local at the frame (0 for none), and the name 4.0 gives
// it: the translation's hidden locals and 5.1's unnamed slots are not the script's, and a
// loop's own locals are 4.0's: the variable first, then "(limit)" and "(step)"; "(table)" before
// the key and the value.
int LocalIndex(lua_State* L, lua_Debug* frame, int n, const char** name) {
  if (n <= 0) return 0;
  int pending = 0;  // 5.1's index of a loop's variable, which 4.0 names before its own locals
  for (int index = 1;; ++index) {
    const char* local = lua_getlocal(L, frame, index);
    if (local == nullptr) return 0;
    lua_pop(L, 1);
    if (std::strcmp(local, "(*temporary)") == 0) return 0;
    if (std::strncmp(local, "_L40", 4) == 0) continue;
    int at = index;
    if (std::strcmp(local, "(for index)") == 0) {
      pending = index + 3;
      at = pending;
      local = lua_getlocal(L, frame, at);
      if (local == nullptr) return 0;
      lua_pop(L, 1);
    } else if (std::strcmp(local, "(for limit)") == 0) {
      local = "(limit)";
    } else if (std::strcmp(local, "(for step)") == 0) {
      local = "(step)";
    } else if (std::strcmp(local, "(for state)") == 0) {
      local = "(table)";
    } else if (index == pending || std::strncmp(local, "(for ", 5) == 0) {
      continue;
    }
    if (--n == 0) {
      *name = local;
      return at;
    }
  }
}

// getlocal(level, n): the name and the value of the frame's `n`th local, or nil.
int Getlocal(lua_State* L) {
  lua_Debug frame;
  const bool lua = GetLocalFrame(L, &frame);
  const int n = CheckScriptInteger<int>(L, 2);
  const char* name = nullptr;
  const int index = lua ? LocalIndex(L, &frame, n, &name) : 0;
  if (index == 0) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushstring(L, name);
  lua_getlocal(L, &frame, index);
  return 2;
}

// setlocal(level, n, value): the local's name, or nil (4.0 keeps its private locals, named
// from "(", out of reach).
int Setlocal(lua_State* L) {
  lua_Debug frame;
  const bool lua = GetLocalFrame(L, &frame);
  luaL_checkany(L, 3);
  const int n = CheckScriptInteger<int>(L, 2);
  const char* name = nullptr;
  const int index = lua ? LocalIndex(L, &frame, n, &name) : 0;
  if (index == 0 || name[0] == '(') {
    lua_pushnil(L);
    return 1;
  }
  lua_pushstring(L, name);
  lua_pushvalue(L, 3);
  lua_setlocal(L, &frame, index);
  // The local may be one whose fields a loop over tables reads without asking (lua_order_flag.h).
  EndPlainAccess(L);
  return 1;
}

bool HookSet(lua_State* L, const char* key) {
  PushKey(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool set = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return set;
}

// 5.1's one hook, which hands the script's hooks what 4.0 hands them: the call and return
// events of 4.0's frames, and the lines of the scripts. A frame that started before a hook was
// set gets none of its lines or its return, as in 4.0: the frames at or below a hook's mark
// started before it, and a call lowers the mark below the new frame.
void Hook(lua_State* L, lua_Debug* event) {
  lua_Debug frame;
  if (lua_getstack(L, 0, &frame) == 0) return;
  const char* key = &kCallHookKey;
  if (event->event == LUA_HOOKLINE) {
    if (frame.i_ci <= GetMark(L, &kLineMarkKey) || IsLibraryFrame(L, &frame) ||
        IsOwnCall(L, &frame)) {
      return;
    }
    key = &kLineHookKey;
  } else if (event->event == LUA_HOOKCALL) {
    for (const char* mark : {&kCallMarkKey, &kLineMarkKey}) {
      if (frame.i_ci <= GetMark(L, mark)) SetMark(L, mark, frame.i_ci - 1);
    }
    if (!HookSet(L, &kCallHookKey) || IsHiddenFrame(L, 0, &frame)) return;
  } else if (event->event == LUA_HOOKTAILRET || frame.i_ci <= GetMark(L, &kCallMarkKey) ||
             IsHiddenFrame(L, 0, &frame)) {
    return;
  }
  if (!lua_checkstack(L, 3)) return;
  PushKey(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  if (event->event == LUA_HOOKLINE) {
    lua_pushnumber(L, event->currentline);
  } else {
    SetMark(L, &kHookedKey, frame.i_ci);
    if (event->event == LUA_HOOKCALL) {
      lua_pushliteral(L, "call");
    } else {
      lua_pushliteral(L, "return");
    }
  }
  lua_call(L, 1, 0);
  SetMark(L, &kHookedKey, -1);
}

// setcallhook and setlinehook: `f` a function, or nil or none to end the hook; answers the
// hook before.
int SetHook(lua_State* L, const char* key, const char* markKey) {
  lua_settop(L, 1);
  if (!lua_isnil(L, 1) && !lua_isfunction(L, 1)) luaL_argerror(L, 1, "function expected");
  // A line or call hook runs a script inside loops and functions that run none of their own:
  // their orders ask the runtime from then on.
  if (lua_isfunction(L, 1)) EndPlainOrder(L);
  PushKey(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isnil(L, -1) && lua_isfunction(L, 1)) {
    lua_Debug self;
    SetMark(L, markKey, lua_getstack(L, 0, &self) != 0 ? self.i_ci : 0);
  }
  PushKey(L, key);
  lua_pushvalue(L, 1);
  lua_rawset(L, LUA_REGISTRYINDEX);
  SetMark(L, &kHookedKey, -1);  // a hook that raised left its frame's mark
  const bool line = HookSet(L, &kLineHookKey);
  const int mask = (HookSet(L, &kCallHookKey) ? LUA_MASKCALL | LUA_MASKRET : 0) |
                   (line ? LUA_MASKLINE | LUA_MASKCALL : 0);
  SetPartyHook(L, HookParty::kScript, Hook, mask);
  return 1;
}

int Setcallhook(lua_State* L) { return SetHook(L, &kCallHookKey, &kCallMarkKey); }

int Setlinehook(lua_State* L) { return SetHook(L, &kLineHookKey, &kLineMarkKey); }

constexpr luaL_Reg kFunctions[] = {{"getinfo", Getinfo},         {"getlocal", Getlocal},
                                   {"setlocal", Setlocal},       {"setcallhook", Setcallhook},
                                   {"setlinehook", Setlinehook}, {nullptr, nullptr}};

}  // namespace

extern const Library kDebugLibrary = {kFunctions, OpenHooks};

}  // namespace lua40lib
