#include "script/script.h"

#include <cctype>
#include <exception>
#include <initializer_list>
#include <lua.hpp>

#include "framework/log.h"
#include "script/lua_debugger.h"
#include "script/lua_run.h"
#include "script/lua_tags.h"
#include "script/script_binding.h"
#include "script/script_source.h"

namespace {

constexpr const char* kHandlerNames[CScript::kHandlerCount] = {"ZoneClicNotify",   "SoundNotify",
                                                               "SpriteAnimNotify", "SpriteNotify",
                                                               "ActionNotify",     "WidgetNotify"};

constexpr char kCreateLine[] =
    "Erreur ( CScript \\ Create ) : L'execution du script %s a rencontrée une erreur !\n";
// Initialize writes it too.
constexpr char kDestroyLine[] =
    "Erreur ( CScript \\ Destroy ) : L'execution d'une fonction du script %s a rencontrée une "
    "erreur !\n";

// The functions below run under lua_cpcall and unwind by longjmp on a script error: they keep
// nothing with a destructor.

struct FlagLookup {
  const char* m_Table;
  bool m_Flags[CScript::kHandlerCount];
};

// A file that defines no table of its name leaves every flag false.
int LookUpFlags(lua_State* L) {
  auto* lookup = static_cast<FlagLookup*>(lua_touserdata(L, 1));
  lua_getfield(L, LUA_GLOBALSINDEX, lookup->m_Table);
  if (lua_isnil(L, -1)) return 0;
  for (int i = 0; i < CScript::kHandlerCount; ++i) {
    lua_getfield(L, -1, kHandlerNames[i]);
    lookup->m_Flags[i] = !lua_isnil(L, -1);
    lua_pop(L, 1);
  }
  return 0;
}

struct ThisAssignment {
  const char* m_Table;
  CScript* m_Script;
};

int SetThis(lua_State* L) {
  auto* assignment = static_cast<ThisAssignment*>(lua_touserdata(L, 1));
  lua_getfield(L, LUA_GLOBALSINDEX, assignment->m_Table);
  if (!lua_istable(L, -1)) {
    return luaL_error(L, "attempt to index global '%s' (a %s value)", assignment->m_Table,
                      luaL_typename(L, -1));
  }
  PushTableContents(L, -1);
  lua_pushliteral(L, "this");
  tolua_pushusertype(L, assignment->m_Script, ScriptUserType<CScript>::kName);
  lua_rawset(L, -3);
  return 0;
}

struct HandlerArgument {
  enum Kind { kText, kNumber, kUserValue } m_Kind;
  const char* m_Text = nullptr;
  double m_Number = 0;
  void* m_Pointer = nullptr;
};

HandlerArgument Text(const char* text) { return {HandlerArgument::kText, text}; }
HandlerArgument Number(double number) { return {HandlerArgument::kNumber, nullptr, number}; }
HandlerArgument Flag(bool flag) { return Number(flag ? 1 : 0); }
HandlerArgument UserValue(std::uintptr_t value) {
  return {HandlerArgument::kUserValue, nullptr, 0, reinterpret_cast<void*>(value)};
}

struct HandlerCall {
  const char* m_Table;
  const std::string* m_Path;
  const char* m_Handler;
  const HandlerArgument* m_Arguments;
  int m_ArgumentCount;
  int m_Results;
  bool m_IsFunction = false;
  int m_Status = 0;
  bool m_HasNumber = false;
  double m_Number = 0;
};

int CallHandler(lua_State* L) {
  auto* call = static_cast<HandlerCall*>(lua_touserdata(L, 1));
  lua_getfield(L, LUA_GLOBALSINDEX, call->m_Table);
  lua_getfield(L, -1, call->m_Handler);  // raises when the global cannot be indexed
  if (!lua_isfunction(L, -1)) return 0;
  call->m_IsFunction = true;
  for (int i = 0; i < call->m_ArgumentCount; ++i) {
    const HandlerArgument& argument = call->m_Arguments[i];
    switch (argument.m_Kind) {
      case HandlerArgument::kText:
        lua_pushstring(L, argument.m_Text);  // nil for null
        break;
      case HandlerArgument::kNumber:
        lua_pushnumber(L, argument.m_Number);
        break;
      case HandlerArgument::kUserValue:
        lua_pushlightuserdata(L, argument.m_Pointer);
        break;
    }
  }
  DebuggerEnterScript(*call->m_Path);
  call->m_Status = LuaCall(L, call->m_ArgumentCount, call->m_Results);
  DebuggerLeaveScript();
  if (call->m_Status == 0 && call->m_Results > 0) {
    call->m_HasNumber = LuaReadNumber(L, -1, &call->m_Number);
  }
  return 0;
}

// kFailed: an exception was caught around the call.
enum class Outcome { kNoFunction, kAnswered, kFailed };

struct HandlerResult {
  Outcome m_Outcome;
  bool m_HasNumber = false;
  double m_Number = 0;
};

// One handler call. A handler may delete this very script, so nothing here or in the callers
// reads the object once the call has started.
HandlerResult RunHandler(lua_State* L, std::string table, std::string path, const char* handler,
                         std::initializer_list<HandlerArgument> arguments, int results,
                         const char* errorLine) {
  HandlerCall call{
      table.c_str(), &path, handler, arguments.begin(), static_cast<int>(arguments.size()),
      results};
  const LuaErrorSource source(table + "." + handler);
  if (LuaRunGuarded(L, CallHandler, &call) != 0) {
    WriteLog(errorLine, table.c_str());
    return {Outcome::kFailed};
  }
  if (!call.m_IsFunction) return {Outcome::kNoFunction};
  // A run-time error has been reported; the handler then counts as having answered nothing.
  return {Outcome::kAnswered, call.m_HasNumber, call.m_Number};
}

// "Update" and "ZoneClicNotify": true without a function and after a caught exception,
// otherwise whether the first result reads as a number other than 0 (nothing, nil and a
// run-time error read as 0).
bool AnsweredTrue(const HandlerResult& result) {
  if (result.m_Outcome != Outcome::kAnswered) return true;
  return result.m_HasNumber && result.m_Number != 0;
}

std::string Capitalised(const char* text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

CScript::CScript(lua_State* state) : m_State(state) {}

CScript::~CScript() {
  if (!IsRetired()) CScript::OnRetire();
}

void CScript::OnRetire() {
  Destroy();
  for (bool& flag : m_Flags) flag = false;
  m_Name.clear();
}

std::string CScript::TableName(const std::string& capitalisedPath) {
  const std::size_t separator = capitalisedPath.find_last_of("\\/");
  std::string name =
      separator == std::string::npos ? capitalisedPath : capitalisedPath.substr(separator + 1);
  if (name.size() > 4) name.resize(name.size() - 4);
  return name;
}

bool CScript::Create(void* owner, const char* path) {
  if (path == nullptr || *path == '\0' || !m_Name.empty()) return false;
  const std::string capitalised = Capitalised(path);
  m_Owner = owner;
  m_Name = TableName(capitalised);

  int status = 0;
  try {
    if (ScriptDevMode()) {
      m_Path = ScriptDevPath(capitalised);
      DebuggerEnterScript(m_Path);
      status = LuaDoFile(m_State, m_Path.c_str());
      DebuggerLeaveScript();
    } else {
      std::string bytes;
      if (!ReadScriptFile(capitalised, bytes)) return false;
      m_Path = capitalised;
      status = LuaDoBuffer(m_State, bytes.data(), bytes.size(), "?");
    }
  } catch (const std::exception&) {
    WriteLog(kCreateLine, m_Path.c_str());
    return false;
  }
  if (status != 0) return false;

  FlagLookup lookup{m_Name.c_str(), {}};
  if (LuaRunGuarded(m_State, LookUpFlags, &lookup) != 0) {
    WriteLog(kCreateLine, m_Path.c_str());
    return false;
  }
  for (int i = 0; i < kHandlerCount; ++i) m_Flags[i] = lookup.m_Flags[i];
  return true;
}

bool CScript::Initialize() {
  const std::string name = m_Name;
  lua_State* L = m_State;
  ThisAssignment assignment{name.c_str(), this};
  if (LuaRunGuarded(L, SetThis, &assignment) != 0) {
    WriteLog(kDestroyLine, name.c_str());
    return false;
  }
  DebuggerEnterScript(m_Path);
  const int status = LuaDoString(L, (name + ".Initialize()").c_str());
  DebuggerLeaveScript();
  return status == 0;
}

bool CScript::Destroy() {
  if (m_Name.empty()) return false;  // never loaded: no table to address
  const std::string chunk = m_Name + ".UnInitialize()";
  DebuggerEnterScript(m_Path);
  const int status = LuaDoString(m_State, chunk.c_str());
  DebuggerLeaveScript();
  return status == 0;
}

bool CScript::Update(std::uint32_t milliseconds) {
  const HandlerResult result = RunHandler(
      m_State, m_Name, m_Path, "Update", {Number(milliseconds)}, 1,
      "Erreur dans CScript::Update() : l'exécution d'une fonction du script %s a rencontré une "
      "erreur !");
  return AnsweredTrue(result);
}

bool CScript::ZoneClicNotify(const char* zone, bool flag1, bool flag2) {
  if (!m_Flags[kZoneClicNotify]) return true;
  const HandlerResult result = RunHandler(
      m_State, m_Name, m_Path, "ZoneClicNotify", {Text(zone), Flag(flag1), Flag(flag2)}, 1,
      "Erreur dans CScript::ZoneClicNotify() : l'exécution d'une fonction du script %s a "
      "rencontré une erreur !");
  return AnsweredTrue(result);
}

void CScript::SoundNotify(const char* sound, bool flag1, bool flag2, std::uint8_t value) {
  if (!m_Flags[kSoundNotify]) return;
  RunHandler(m_State, m_Name, m_Path, "SoundNotify",
             {Text(sound), Flag(flag1), Flag(flag2), Number(value)}, 0,
             "Erreur dans CScript::SoundNotify() : l'exécution d'une fonction du script %s a "
             "rencontré une erreur !");
}

void CScript::SpriteAnimNotify(const char* sprite, const char* animation, bool flag1, bool flag2,
                               bool flag3) {
  if (!m_Flags[kSpriteAnimNotify]) return;
  RunHandler(m_State, m_Name, m_Path, "SpriteAnimNotify",
             {Text(sprite), Text(animation), Flag(flag1), Flag(flag2), Flag(flag3)}, 0,
             "Erreur dans CScript::SpriteAnimNotify() : l'exécution d'une fonction du script %s a "
             "rencontré une erreur !");
}

void CScript::SpriteNotify(const char* sprite, bool flag1, bool flag2) {
  if (!m_Flags[kSpriteNotify]) return;
  RunHandler(m_State, m_Name, m_Path, "SpriteNotify", {Text(sprite), Flag(flag1), Flag(flag2)}, 0,
             "Erreur dans CScript::SpriteNotify() : l'exécution d'une fonction du script %s a "
             "rencontré une erreur !");
}

bool CScript::ActionNotify(const char* name, const char* event, std::uintptr_t value,
                           std::uint32_t count) {
  if (!m_Flags[kActionNotify]) return true;
  const HandlerResult result = RunHandler(
      m_State, m_Name, m_Path, "ActionNotify",
      {Text(name), Text(event), UserValue(value), Number(count)}, 1,
      "Erreur dans CScript::ActionNotify() : l'exécution d'une fonction du script %s a rencontré "
      "une erreur !");
  switch (result.m_Outcome) {
    case Outcome::kNoFunction:
    case Outcome::kFailed:
      return false;
    case Outcome::kAnswered:
      break;
  }
  return !(result.m_HasNumber && result.m_Number == 0);
}

void CScript::WidgetNotify(const char* widget, const char* event, const char* itemName,
                           const char* argument) {
  if (!m_Flags[kWidgetNotify]) return;
  const std::string name = m_Name;
  const HandlerResult result = RunHandler(
      m_State, name, m_Path, "WidgetNotify",
      {Text(widget), Text(event), Text(itemName != nullptr ? itemName : ""), Text(argument)}, 0,
      "Erreur dans CScript::WidgetNotify() : l'exécution d'une fonction du script %s a rencontré "
      "une erreur !");
  if (result.m_Outcome == Outcome::kNoFunction) {
    WriteLog("Erreur dans CScript::WidgetNotify() : script %s, fonction introuvable !",
             name.c_str());
  }
}
