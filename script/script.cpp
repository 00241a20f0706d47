#include "script/script.h"

#include <cctype>
#include <cstdint>
#include <exception>
#include <iterator>
#include <lua.hpp>
#include <set>
#include <tuple>
#include <type_traits>

#include "framework/log.h"
#include "framework/script_calls.h"
#include "script/lua_debugger.h"
#include "script/lua_run.h"
#include "script/lua_tags.h"
#include "script/script_binding.h"
#include "script/script_host.h"

namespace {

// The handlers the engine calls: Update, then those a table is examined for, in the order of
// CScript::Handler.
constexpr const char* kCallNames[] = {"Update",           "ZoneClicNotify", "SoundNotify",
                                      "SpriteAnimNotify", "SpriteNotify",   "ActionNotify",
                                      "WidgetNotify"};
constexpr int kUpdateCall = 0;
constexpr int CallOf(CScript::Handler handler) { return handler + 1; }
static_assert(std::size(kCallNames) == CScript::kHandlerCount + 1);

// What every handler call of a script looks up, made once and kept in a table under an integer
// key of the registry, whose integer keys are read without hashing: the message handler, the
// script's table name and the handlers' names.
enum KitSlot { kKitMessageHandler = 1, kKitTable, kKitCallNames };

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
    lua_getfield(L, -1, kCallNames[CallOf(CScript::Handler(i))]);
    lookup->m_Flags[i] = !lua_isnil(L, -1);
    lua_pop(L, 1);
  }
  return 0;
}

struct KitMaking {
  const char* m_Table;
  int m_Reference;
};

int MakeKit(lua_State* L) {
  auto* making = static_cast<KitMaking*>(lua_touserdata(L, 1));
  lua_createtable(L, kKitCallNames + int(std::size(kCallNames)), 0);
  PushLuaErrorHandler(L);
  lua_rawseti(L, -2, kKitMessageHandler);
  lua_pushstring(L, making->m_Table);
  lua_rawseti(L, -2, kKitTable);
  for (int i = 0; i < int(std::size(kCallNames)); ++i) {
    lua_pushstring(L, kCallNames[i]);
    lua_rawseti(L, -2, kKitCallNames + i);
  }
  making->m_Reference = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

int DropKit(lua_State* L) {
  luaL_unref(L, LUA_REGISTRYINDEX, int(reinterpret_cast<std::intptr_t>(lua_touserdata(L, 1))));
  return 0;
}

struct ThisAssignment {
  const char* m_Table;
  CScript* m_Script;
};

int SetThis(lua_State* L) {
  auto* assignment = static_cast<ThisAssignment*>(lua_touserdata(L, 1));
  // A getglobal method may end the script there: a value of it written now would be one that the
  // host never forgets, so none is.
  if (!LivesOn(*assignment->m_Script,
               [&] { lua_getfield(L, LUA_GLOBALSINDEX, assignment->m_Table); })) {
    return 0;
  }
  if (!lua_istable(L, -1)) {
    return luaL_error(L, "attempt to index global '%s' (a %s value)", assignment->m_Table,
                      luaL_typename(L, -1));
  }
  PushTableContents(L, -1);
  lua_pushliteral(L, "this");
  assignment->m_Script->MarkScriptValue();
  tolua_pushusertype(L, assignment->m_Script, ScriptUserType<CScript>::kName);
  lua_rawset(L, -3);
  return 0;
}

// A handler's arguments: numbers (flags as 1 and 0), texts (nil for null) and user values.
struct UserValueArgument {
  void* m_Pointer;
};

double Number(double number) { return number; }
double Flag(bool flag) { return flag ? 1 : 0; }
const char* Text(const char* text) { return text; }
UserValueArgument UserValue(std::uintptr_t value) { return {reinterpret_cast<void*>(value)}; }

template <class... Values>
std::tuple<Values...> Arguments(Values... values) {
  return {values...};
}

void Push(lua_State* L, double number) { lua_pushnumber(L, number); }
void Push(lua_State* L, const char* text) { lua_pushstring(L, text); }
void Push(lua_State* L, UserValueArgument value) { lua_pushlightuserdata(L, value.m_Pointer); }

template <class... Values>
void PushEach(lua_State* L, const std::tuple<Values...>& values) {
  std::apply([L](const Values&... value) { (Push(L, value), ...); }, values);
}

template <class... Values>
void PushTuple(lua_State* L, const void* values) {
  PushEach(L, *static_cast<const std::tuple<Values...>*>(values));
}

struct HandlerCall {
  int m_Kit;
  int m_Call;  // in kCallNames
  const char* m_Table;
  const std::string* m_Path;
  const char* m_Handler;
  // Pushes the m_ArgumentCount arguments held by m_Arguments.
  void (*m_Push)(lua_State*, const void*);
  const void* m_Arguments;
  int m_ArgumentCount;
  int m_Results;
  bool m_IsFunction = false;
  bool m_Called = false;  // by the direct call
  int m_Status = 0;
  bool m_HasNumber = false;
  double m_Number = 0;
};

void PushArguments(lua_State* L, const HandlerCall& call) { call.m_Push(L, call.m_Arguments); }

void ReadResult(lua_State* L, HandlerCall& call) {
  if (call.m_Results > 0) call.m_HasNumber = LuaReadNumber(L, -1, &call.m_Number);
}

// The values PushOwnHandler leaves: the script's kit, the message handler, the table and the
// function.
constexpr int kOwnHandlerValues = 4;

// Pushes the script's kit, the message handler, the table and the function that the table's own
// field holds: where the field is there, raw reads find what indexing finds, and by the kit's
// values they make nothing and cannot fail. Anything else, which CallHandler's indexing takes,
// leaves nothing pushed and answers false.
bool PushOwnHandler(lua_State* L, int kitReference, int callIndex) {
  if (kitReference == LUA_NOREF) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, kitReference);
  lua_rawgeti(L, -1, kKitMessageHandler);
  lua_rawgeti(L, -2, kKitTable);
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (lua_istable(L, -1)) {
    lua_rawgeti(L, -3, kKitCallNames + callIndex);
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) return true;
    lua_pop(L, 1);
  }
  lua_pop(L, kOwnHandlerValues - 1);
  return false;
}

// A handler with texts among its arguments, whose making may fail: the texts are made under the
// handler's own protected call.
int CallOwnHandler(lua_State* L) {
  auto* call = static_cast<HandlerCall*>(lua_touserdata(L, 1));
  if (!PushOwnHandler(L, call->m_Kit, call->m_Call)) return 0;
  PushArguments(L, *call);
  DebuggerEnterScript(*call->m_Path);
  call->m_Called = true;
  lua_call(L, call->m_ArgumentCount, call->m_Results);
  ReadResult(L, *call);
  return 0;
}

int CallHandler(lua_State* L) {
  auto* call = static_cast<HandlerCall*>(lua_touserdata(L, 1));
  lua_getfield(L, LUA_GLOBALSINDEX, call->m_Table);
  lua_getfield(L, -1, call->m_Handler);  // raises when the global cannot be indexed
  if (!lua_isfunction(L, -1)) return 0;
  call->m_IsFunction = true;
  PushArguments(L, *call);
  DebuggerEnterScript(*call->m_Path);
  call->m_Status = LuaCall(L, call->m_ArgumentCount, call->m_Results);
  DebuggerLeaveScript();
  if (call->m_Status == 0) ReadResult(L, *call);
  return 0;
}

// kFailed: an exception was caught around the call.
enum class Outcome { kNoFunction, kAnswered, kFailed };

struct HandlerResult {
  Outcome m_Outcome;
  bool m_HasNumber = false;
  double m_Number = 0;
};

// The handler through the other paths: texts made under its protected call, and the indexing
// path where the table holds no function of its own.
HandlerResult RunHandlerPaths(lua_State* L, HandlerCall& call, bool texts, const char* errorLine) {
  int status = 0;
  if (texts) {
    status = LuaCallFunction(L, CallOwnHandler, &call);
    if (call.m_Called) {
      DebuggerLeaveScript();
      // A run-time error has been reported; the handler then counts as having answered nothing.
      return {Outcome::kAnswered, status == 0 && call.m_HasNumber, call.m_Number};
    }
  }
  if (status == 0 && LuaRunGuarded(L, CallHandler, &call) == 0) {
    if (!call.m_IsFunction) return {Outcome::kNoFunction};
    return {Outcome::kAnswered, call.m_HasNumber, call.m_Number};
  }
  WriteLog(errorLine, call.m_Table);
  return {Outcome::kFailed};
}

// One handler call. A handler may delete this very script, so nothing here or in the callers
// reads the object once the call has started: the table's name is one of the names kept for the
// run, and the path is read before the handler runs.
template <class... Values>
HandlerResult RunHandler(lua_State* L, int kit, const std::string& table, const std::string& path,
                         int callIndex, const std::tuple<Values...>& arguments, int results,
                         const char* errorLine) {
  const char* handler = kCallNames[callIndex];
  constexpr bool texts = (std::is_same_v<Values, const char*> || ...);
  if constexpr (!texts) {
    // Numbers and user values make nothing: the handler's call is the only protected one.
    if (PushOwnHandler(L, kit, callIndex)) {
      constexpr int count = int(sizeof...(Values));
      PushEach(L, arguments);
      DebuggerEnterScript(path);
      // The message handler lies under the table, the function and the arguments.
      const int status = LuaCallUnder(L, -(count + 3), count, results);
      HandlerResult result{Outcome::kAnswered};
      // A run-time error has been reported; the handler then counts as having answered nothing.
      if (status == 0 && results > 0) result.m_HasNumber = LuaReadNumber(L, -1, &result.m_Number);
      lua_pop(L, kOwnHandlerValues - 1 + (status == 0 ? results : 0));
      DebuggerLeaveScript();
      return result;
    }
  }
  HandlerCall call{kit,           callIndex,
                   table.c_str(), &path,
                   handler,       PushTuple<Values...>,
                   &arguments,    int(sizeof...(Values)),
                   results};
  return RunHandlerPaths(L, call, texts, errorLine);
}

// "Update" and "ZoneClicNotify": true without a function and after a caught exception,
// otherwise whether the first result reads as a number other than 0 (nothing, nil and a
// run-time error read as 0).
bool AnsweredTrue(const HandlerResult& result) {
  if (result.m_Outcome != Outcome::kAnswered) return true;
  return result.m_HasNumber && result.m_Number != 0;
}

// Table names are kept for the whole run: the name of a call in progress must outlive a script
// that its handler deletes.
const std::string& KeptName(std::string name) {
  static auto& names = *new std::set<std::string, std::less<>>;
  return *names.insert(std::move(name)).first;
}

std::string Capitalised(const char* text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

CScript::CScript(lua_State* state) : m_State(state), m_Name(&KeptName({})), m_Kit(LUA_NOREF) {}

CScript::~CScript() {
  if (!IsRetired()) CScript::OnRetire();
}

void CScript::OnRetire() {
  Destroy();
  for (bool& flag : m_Flags) flag = false;
  m_Name = &KeptName({});
  // The state may close before the memory goes: the kit leaves the registry now.
  if (m_Kit != LUA_NOREF) {
    LuaRunGuarded(m_State, DropKit, reinterpret_cast<void*>(std::intptr_t(m_Kit)));
    m_Kit = LUA_NOREF;
  }
}

std::string CScript::TableName(const std::string& capitalisedPath) {
  const std::size_t separator = capitalisedPath.find_last_of("\\/");
  std::string name =
      separator == std::string::npos ? capitalisedPath : capitalisedPath.substr(separator + 1);
  if (name.size() > 4) name.resize(name.size() - 4);
  return name;
}

bool CScript::Create(CRetirable* owner, const char* path) {
  if (path == nullptr || *path == '\0' || !m_Name->empty()) return false;
  const std::string capitalised = Capitalised(path);
  m_Owner = owner;
  m_Name = &KeptName(TableName(capitalised));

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

  FlagLookup lookup{m_Name->c_str(), {}};
  if (LuaRunGuarded(m_State, LookUpFlags, &lookup) != 0) {
    WriteLog(kCreateLine, m_Path.c_str());
    return false;
  }
  for (int i = 0; i < kHandlerCount; ++i) m_Flags[i] = lookup.m_Flags[i];
  // Without a kit (no memory for it) every call takes the indexing path.
  KitMaking kit{m_Name->c_str(), LUA_NOREF};
  if (LuaRunGuarded(m_State, MakeKit, &kit) == 0) m_Kit = kit.m_Reference;
  return true;
}

bool CScript::Initialize() {
  const std::string& name = *m_Name;
  lua_State* L = m_State;
  ThisAssignment assignment{name.c_str(), this};
  int status = 0;
  // Ended while its table was read: no "Initialize" runs.
  if (!LivesOn(*this, [&] { status = LuaRunGuarded(L, SetThis, &assignment); })) return false;
  if (status != 0) {
    WriteLog(kDestroyLine, name.c_str());
    return false;
  }
  DebuggerEnterScript(m_Path);
  status = LuaDoString(L, (name + ".Initialize()").c_str());
  DebuggerLeaveScript();
  return status == 0;
}

bool CScript::Destroy() {
  const std::string chunk = *m_Name + ".UnInitialize()";
  DebuggerEnterScript(m_Path);
  const int status = LuaDoString(m_State, chunk.c_str());
  DebuggerLeaveScript();
  return status == 0;
}

bool CScript::Update(std::uint32_t milliseconds) {
  const HandlerResult result = RunHandler(
      m_State, m_Kit, *m_Name, m_Path, kUpdateCall, Arguments(Number(milliseconds)), 1,
      "Erreur dans CScript::Update() : l'exécution d'une fonction du script %s a rencontré une "
      "erreur !");
  return AnsweredTrue(result);
}

bool CScript::ZoneClicNotify(const char* zone, bool hovered, bool clicked) {
  if (!m_Flags[kZoneClicNotify]) return true;
  const HandlerResult result = RunHandler(
      m_State, m_Kit, *m_Name, m_Path, CallOf(kZoneClicNotify),
      Arguments(Text(zone), Flag(hovered), Flag(clicked)), 1,
      "Erreur dans CScript::ZoneClicNotify() : l'exécution d'une fonction du script %s a "
      "rencontré une erreur !");
  return AnsweredTrue(result);
}

void CScript::SoundNotify(const char* sound, bool started, bool stopped, std::uint8_t value) {
  if (!m_Flags[kSoundNotify]) return;
  RunHandler(m_State, m_Kit, *m_Name, m_Path, CallOf(kSoundNotify),
             Arguments(Text(sound), Flag(started), Flag(stopped), Number(value)), 0,
             "Erreur dans CScript::SoundNotify() : l'exécution d'une fonction du script %s a "
             "rencontré une erreur !");
}

void CScript::SpriteAnimNotify(const char* sprite, const char* animation, bool started, bool looped,
                               bool ended) {
  if (!m_Flags[kSpriteAnimNotify]) return;
  RunHandler(m_State, m_Kit, *m_Name, m_Path, CallOf(kSpriteAnimNotify),
             Arguments(Text(sprite), Text(animation), Flag(started), Flag(looped), Flag(ended)), 0,
             "Erreur dans CScript::SpriteAnimNotify() : l'exécution d'une fonction du script %s a "
             "rencontré une erreur !");
}

void CScript::SpriteNotify(const char* sprite, bool hovered, bool clicked) {
  if (!m_Flags[kSpriteNotify]) return;
  RunHandler(m_State, m_Kit, *m_Name, m_Path, CallOf(kSpriteNotify),
             Arguments(Text(sprite), Flag(hovered), Flag(clicked)), 0,
             "Erreur dans CScript::SpriteNotify() : l'exécution d'une fonction du script %s a "
             "rencontré une erreur !");
}

bool CScript::ActionNotify(const char* name, const char* event, std::uintptr_t value,
                           std::uint32_t count) {
  if (!m_Flags[kActionNotify]) return true;
  const HandlerResult result = RunHandler(
      m_State, m_Kit, *m_Name, m_Path, CallOf(kActionNotify),
      Arguments(Text(name), Text(event), UserValue(value), Number(count)), 1,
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
  const std::string& name = *m_Name;
  const HandlerResult result = RunHandler(
      m_State, m_Kit, name, m_Path, CallOf(kWidgetNotify),
      Arguments(Text(widget), Text(event), Text(itemName != nullptr ? itemName : ""),
                Text(argument)),
      0,
      "Erreur dans CScript::WidgetNotify() : l'exécution d'une fonction du script %s a rencontré "
      "une erreur !");
  if (result.m_Outcome == Outcome::kNoFunction) {
    WriteLog("Erreur dans CScript::WidgetNotify() : script %s, fonction introuvable !",
             name.c_str());
  }
}
