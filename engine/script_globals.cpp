/*
 * Reads and writes single globals of the installed engine's script state, each inside one guarded
 * call. Every public function fills a GlobalAccess with the name, the direction, what to push or
 * read and where the answer goes. Run passes it as the guarded call's data to AccessGlobal, so a
 * raising metamethod on the globals table becomes a false answer instead of escaping. The answer
 * comes back through the same struct, which lives on the caller's stack for the whole call.
 */
#include "engine/script_globals.h"

#include <lua.hpp>
#include <utility>

#include "core/engine_interface.h"
#include "script/lua_run.h"
#include "script/script_binding.h"
#include "script/script_manager.h"

namespace {

// Request and answer of one access: m_Kind picks what is pushed or read, and m_Write picks the
// direction.
struct GlobalAccess {
  const char* m_Name;
  // kKind is only ever read; writes use kNumber or kText.
  enum Kind { kNumber, kText, kKind } m_Kind;
  bool m_Write;
  double m_Number = 0;
  const char* m_Text = nullptr;
  std::string* m_TextOut = nullptr;
  bool m_Failed = false;
  ScriptValueKind m_ValueKind = ScriptValueKind::kNil;
};

ScriptValueKind KindOf(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      return ScriptValueKind::kNil;
    case LUA_TNUMBER:
      return ScriptValueKind::kNumber;
    case LUA_TSTRING:
      return ScriptValueKind::kText;
    default:
      return ScriptValueKind::kOther;
  }
}

// Under lua_cpcall: a global table with an __index or __newindex of its own may raise.
int AccessGlobal(lua_State* L) {
  // Index 1 holds the GlobalAccess that Run passed as the guarded call's data.
  auto* access = static_cast<GlobalAccess*>(lua_touserdata(L, 1));
  if (access->m_Write) {
    if (access->m_Kind == GlobalAccess::kNumber) {
      lua_pushnumber(L, access->m_Number);
    } else {
      // lua_pushstring pushes nil for a null text, which is how a null text clears the global.
      lua_pushstring(L, access->m_Text);
    }
    // Assigning through the globals index honours a __newindex of the globals table, one reason
    // this runs guarded.
    lua_setfield(L, LUA_GLOBALSINDEX, access->m_Name);
    return 0;
  }
  lua_getfield(L, LUA_GLOBALSINDEX, access->m_Name);
  if (access->m_Kind == GlobalAccess::kKind) {
    access->m_ValueKind = KindOf(L, -1);
  } else if (access->m_Kind == GlobalAccess::kNumber) {
    LuaReadNumber(L, -1, &access->m_Number);
  } else {
    script_binding::NumberToText40(L, -1);  // a number as the 4.0 state writes it
    std::size_t length = 0;
    // Once the number is converted, a value that is still no string (nil, a table) reads as ""
    // with length 0.
    const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &length) : "";
    // Copied while the value is on the stack; the copy calls nothing of the script engine.
    try {
      access->m_TextOut->assign(text, length);
    } catch (...) {
      // A failed copy is recorded instead of thrown out through the script engine's frames;
      // GetScriptGlobalString then answers false.
      access->m_Failed = true;
    }
  }
  return 0;
}

lua_State* HostState() {
  CEngineInterface* core = InstalledEngine();
  return core != nullptr ? core->Scripts().GetState() : nullptr;
}

bool Run(GlobalAccess& access) {
  lua_State* L = HostState();
  // No open state or no name: nothing is touched and the answer is false.
  if (L == nullptr || access.m_Name == nullptr) return false;
  return LuaRunGuarded(L, AccessGlobal, &access) == 0;
}

}  // namespace

bool GetScriptGlobalBool(const char* name, bool& flag) {
  GlobalAccess access{name, GlobalAccess::kNumber, false};
  if (!Run(access)) return false;
  // Only exactly 1 reads true: 2, 0.5 and 0 all read false.
  flag = access.m_Number == 1;
  return true;
}

bool GetScriptGlobalNumber(const char* name, float& value) {
  GlobalAccess access{name, GlobalAccess::kNumber, false};
  if (!Run(access)) return false;
  value = ScriptFloat(access.m_Number);
  return true;
}

bool GetScriptGlobalString(const char* name, std::string& text) {
  // Read into a local so that the caller's text stays untouched when the read fails.
  std::string value;
  GlobalAccess access{name, GlobalAccess::kText, false};
  access.m_TextOut = &value;
  if (!Run(access) || access.m_Failed) return false;
  text = std::move(value);
  return true;
}

bool SetScriptGlobalBool(const char* name, bool flag) {
  // Fields by position: name, kind, write, then the number 1.0 or 0.0.
  GlobalAccess access{name, GlobalAccess::kNumber, true, flag ? 1.0 : 0.0};
  return Run(access);
}

bool SetScriptGlobalNumber(const char* name, float value) {
  GlobalAccess access{name, GlobalAccess::kNumber, true, value};
  return Run(access);
}

bool SetScriptGlobalString(const char* name, const char* text) {
  // Fields by position: name, kind, write, an unused number, then the text.
  GlobalAccess access{name, GlobalAccess::kText, true, 0, text};
  return Run(access);
}

bool GetScriptGlobalKind(const char* name, ScriptValueKind& kind) {
  GlobalAccess access{name, GlobalAccess::kKind, false};
  if (!Run(access)) return false;
  kind = access.m_ValueKind;
  return true;
}
