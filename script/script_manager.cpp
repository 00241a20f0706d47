#include "script/script_manager.h"

#include <cstdlib>
#include <lua.hpp>
#include <new>
#include <utility>

#include "framework/log.h"
#include "script/lua40/translate.h"
#include "script/lua40lib.h"
#include "script/lua_compat.h"
#include "script/lua_debugger.h"
#include "script/lua_run.h"
#include "script/lua_state.h"
#include "script/script.h"
#include "script/script_binding.h"
#include "script/script_host.h"

namespace {

std::int32_t g_NextHandle = 0;

// Every host with an open state.
std::vector<CScriptManager*>& OpenHosts() {
  static std::vector<CScriptManager*> hosts;
  return hosts;
}

constexpr char kMainScriptLine[] =
    "\nErreur ( CScriptManager \\ Create ) : Création de table de script impossible !\n";
constexpr char kReInitLine[] = "CScriptManager::ReInit() : erreur lors de l'exécution de %s";

// Every entry into the state is protected, so this runs only on a fault of the host itself.
int Panic(lua_State* L) {
  WriteLog("\n/** LUA ERROR\n");
  WriteLog("%s", lua_isstring(L, -1) ? lua_tostring(L, -1) : "?");
  WriteLog("\nthrow ( LUA \\ luaD_breakrun \\ ldo ) : Unable to recover !");
  std::abort();
}

int OpenState(lua_State* L) {
  OpenErrorChain(L);
  OpenLua40Libraries(L);
  OpenScriptApi(L);  // after the libraries: its tonumber and tostring replace theirs
  return 0;
}

// Every write of the host's close is raw (script/lua_globals_guard.h SetGlobalRaw): no tag
// method runs while the state ends.
int CloseState(lua_State* L) { return CloseScriptApi(L); }

// Runs a main script: from disk in development mode, else read whole through the file manager.
// `logged` is what goes to the log when the run fails.
enum class MainRun { kRan, kNotRead, kFailed };

// exit() ends the main script as it ends any script: the run is no failure, and the start-up goes
// on. A mark left by an exit that ended some other run since (a script's chunk or handler, which
// the host ran) is dropped first.
MainRun RunMainScript(lua_State* L, const std::string& name, std::string& logged) {
  lua40lib::TakeExit(L);
  int status = 0;
  if (ScriptDevMode()) {
    logged = ScriptDevPath(name);
    DebuggerEnterScript(logged);
    status = LuaDoFile(L, logged.c_str());
    DebuggerLeaveScript();
  } else {
    logged = name;
    std::string bytes;
    if (!ReadScriptFile(name, bytes)) return MainRun::kNotRead;
    status = LuaDoBuffer(L, bytes.data(), bytes.size(), "?");
  }
  return status == 0 || lua40lib::TakeExit(L) ? MainRun::kRan : MainRun::kFailed;
}

}  // namespace

void CScriptManager::ForgetInOpenHosts(const CRetirable& object) {
  // The most derived object's address: the one a value of its user type holds.
  const void* address = dynamic_cast<const void*>(&object);
  for (CScriptManager* host : OpenHosts()) {
    ForgetRetiredValues(host->m_State, address);
    // The object's own scripts, by the index: every retirement passes here, and a walk of every
    // script made destroying a level of N scripted scenes cost N times N.
    const auto [first, last] = host->m_ByOwner.equal_range(&object);
    for (auto entry = first; entry != last; ++entry) {
      CScript* script = host->FindScript(entry->second);
      if (script != nullptr && script->GetOwner() == &object) script->ForgetOwner();
    }
    host->m_ByOwner.erase(first, last);
  }
}

void CScriptManager::Unfile(std::int32_t handle, const CScript& script) {
  const auto [first, last] = m_ByOwner.equal_range(script.GetOwner());
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second == handle) {
      m_ByOwner.erase(entry);
      return;
    }
  }
}

CScriptManager::CScriptManager() = default;

CScriptManager::~CScriptManager() { Destroy(); }

std::int32_t CScriptManager::NewHandle() { return g_NextHandle++; }

bool CScriptManager::Create(const char* mainScript) {
  Destroy();
  lua_State* L = NewLuaState();
  if (L == nullptr) return false;
  lua_atpanic(L, Panic);
  if (LuaRunGuarded(L, OpenState, nullptr) != 0) {
    lua_close(L);
    return false;
  }
  m_State = L;
  OpenHosts().push_back(this);
  SetRetireObserver(ForgetInOpenHosts);
  if (ScriptDebuggerWanted()) {
    // The link stays whether or not its client was found.
    g_pLuaDebuggerServer = new CLuaDebuggerServer(ScriptGameWindow());
    g_pLuaDebuggerServer->Attach(L);
  }
  if (const CScriptHost* host = ScriptHost()) host->RegisterDatabaseFunctions(L);
  if (mainScript == nullptr) return true;

  m_MainScript = mainScript;
  std::string logged;
  const MainRun run = RunMainScript(L, m_MainScript, logged);
  if (run != MainRun::kFailed) return run == MainRun::kRan;
  WriteLog("%s", logged.c_str());
  WriteLog(kMainScriptLine);
  return false;
}

bool CScriptManager::ReInit() {
  if (m_State == nullptr || m_Closing) return false;
  std::string logged;
  const MainRun run = RunMainScript(m_State, m_MainScript, logged);
  if (run != MainRun::kFailed) return run == MainRun::kRan;
  WriteLog(kReInitLine, logged.c_str());
  return false;
}

void CScriptManager::Destroy() {
  if (m_Closing) return;  // a handler's own call while the host closes
  m_Closing = true;
  if (g_pLuaDebuggerServer != nullptr) {
    g_pLuaDebuggerServer->Send(CLuaDebuggerServer::kClosing, 0, nullptr);
    g_pLuaDebuggerServer->Close();
    delete g_pLuaDebuggerServer;
    g_pLuaDebuggerServer = nullptr;
  }
  // Each retirement runs the script's "UnInitialize", which may load or end scripts in turn:
  // the entry leaves the map before its script goes.
  while (!m_Scripts.empty()) {
    auto first = m_Scripts.begin();
    RetiredPtr<CScript> script = std::move(first->second);
    if (script != nullptr) Unfile(first->first, *script);
    m_Scripts.erase(first);
    script.reset();
  }
  if (m_State != nullptr) {
    std::erase(OpenHosts(), this);
    if (const CScriptHost* host = ScriptHost()) host->UnregisterDatabaseFunctions(m_State);
    LuaRunGuarded(m_State, CloseState, nullptr);
    lua_close(m_State);
    m_State = nullptr;
  }
  lua40::ReleaseSpareMemory();  // no script is read again before the next state opens
  m_ActionQueue.clear();
  m_Closing = false;
}

CScript* CScriptManager::FindScript(std::int32_t handle) const {
  const auto found = m_Scripts.find(handle);
  return found == m_Scripts.end() ? nullptr : found->second.get();
}

bool CScriptManager::CreateScript(CRetirable* owner, std::int32_t handle, const char* fileName) {
  if (m_State == nullptr || m_Closing) {
    WriteLog("Erreur ( CScriptManager \\ CreateScript ) : Erreur objet LUA non ouvert !\n");
    return false;
  }
  if (fileName == nullptr) {
    WriteLog("Erreur ( CScriptManager \\ CreateScript ) : Argument invalide !\n");
    return false;
  }
  // The script's run may change whatever the caller's name was read from (a page's file name that
  // its script changes): the host keeps its own copy.
  const std::string name = fileName;
  if (m_Scripts.count(handle) != 0) {
    WriteLog("Erreur ( CScriptManager \\ CreateScript ) : Handle de script déja utilisé !\n");
    return false;
  }
  RetiredPtr<CScript> script(new (std::nothrow) CScript(m_State));
  if (script == nullptr) {
    WriteLog("Erreur ( CScriptManager \\ CreateScript ) : Erreur d'allocation mémoire !\n");
    return false;
  }
  if (!script->Create(owner, name.c_str())) {
    WriteLog("Erreur ( CScriptManager \\ CreateScript ) : Erreur de chargement du script '%s' !\n",
             name.c_str());
    return false;  // the deletion runs its "UnInitialize"
  }
  // The script's own run may have loaded another one under this handle meanwhile.
  if (m_Scripts.count(handle) != 0) {
    WriteLog("Erreur ( CScriptManager \\ CreateScript ) : Handle de script déja utilisé !\n");
    return false;
  }
  if (owner != nullptr) m_ByOwner.emplace(owner, handle);
  m_Scripts.emplace(handle, std::move(script));
  return true;
}

bool CScriptManager::DestroyScript(std::int32_t handle) {
  const auto found = m_Scripts.find(handle);
  if (found == m_Scripts.end()) {
    WriteLog("Erreur ( CScriptManager \\ DestroyScript ) : Script introuvable !\n");
    return false;
  }
  // Out of the map first: its "UnInitialize" may call back into the host.
  RetiredPtr<CScript> script = std::move(found->second);
  if (script != nullptr) Unfile(handle, *script);
  m_Scripts.erase(found);
  script.reset();
  return true;
}

bool CScriptManager::InitializeScript(std::int32_t handle) {
  CScript* script = FindScript(handle);
  if (script == nullptr) {
    WriteLog("Erreur ( CScriptManager \\ InitializeScript ) : Script introuvable !\n");
    return false;
  }
  return script->Initialize();
}

bool CScriptManager::UnInitializeScript(std::int32_t handle) {
  CScript* script = FindScript(handle);
  if (script == nullptr) {
    WriteLog("Erreur ( CScriptManager \\ UnInitializeScript ) : Script introuvable !\n");
    return false;
  }
  return script->Destroy();
}

bool CScriptManager::ScriptUpdate(std::int32_t handle, std::uint32_t milliseconds) {
  CScript* script = FindScript(handle);
  if (script == nullptr) {
    WriteLog("Erreur ( CScriptManager \\ ScriptUpdate ) : Script introuvable !\n");
    return false;
  }
  return script->Update(milliseconds);
}

bool CScriptManager::ZoneClicNotifyScript(std::int32_t handle, const char* zone, bool hovered,
                                          bool clicked) {
  CScript* script = FindScript(handle);
  if (script == nullptr) {
    WriteLog("Erreur ( CScriptManager \\ ZoneClicNotifyScript ) : Script introuvable !\n");
    return false;
  }
  return script->ZoneClicNotify(zone, hovered, clicked);
}

void CScriptManager::SoundNotifyScript(std::int32_t handle, const char* sound, bool started,
                                       bool stopped, std::uint32_t value) {
  CScript* script = FindScript(handle);
  if (script == nullptr) {
    WriteLog("Erreur ( CScriptManager \\ SoundNotifyScript ) : Script introuvable !\n");
    return;
  }
  script->SoundNotify(sound, started, stopped, static_cast<std::uint8_t>(value));
}

void CScriptManager::SpriteAnimNotifyScript(std::int32_t handle, const char* sprite,
                                            const char* animation, bool started, bool looped,
                                            bool ended) {
  CScript* script = FindScript(handle);
  if (script == nullptr) {
    WriteLog("Erreur ( CScriptManager \\ SpriteAnimNotifyScript ) : Script introuvable !\n");
    return;
  }
  script->SpriteAnimNotify(sprite, animation, started, looped, ended);
}

void CScriptManager::SpriteNotifyScript(std::int32_t handle, const char* sprite, bool hovered,
                                        bool clicked) {
  CScript* script = FindScript(handle);
  if (script == nullptr) {
    WriteLog("Erreur ( CScriptManager \\ SpriteNotifyScript ) : Script introuvable !\n");
    return;
  }
  script->SpriteNotify(sprite, hovered, clicked);
}

bool CScriptManager::ActionNotifyScript(std::int32_t handle, const char* name, const char* event,
                                        std::uintptr_t value, std::uint32_t count) {
  CScript* script = FindScript(handle);
  if (script == nullptr) {
    WriteLog("Erreur ( CScriptManager \\ ActionNotifyScript ) : Script introuvable !\n");
    return false;
  }
  return script->ActionNotify(name, event, value, count);
}

void CScriptManager::WidgetNotifyScript(std::int32_t handle, const char* widget, const char* event,
                                        const char* itemName, const char* argument) {
  CScript* script = FindScript(handle);
  if (script == nullptr) {
    WriteLog("Erreur ( CScriptManager \\ WidgetNotifyScript ) : Script introuvable !\n");
    return;
  }
  script->WidgetNotify(widget, event, itemName, argument);
}

void CScriptManager::PostActionNotify(std::int32_t handle, const char* name, const char* event,
                                      std::uintptr_t value, std::uint32_t count) {
  ActionNotifyRecord record;
  record.m_Handle = handle;
  record.m_Name = name != nullptr ? name : "";
  record.m_Event = event != nullptr ? event : "";
  record.m_Value = value;
  record.m_Count = count;
  m_ActionQueue.push_back(std::move(record));
}

void CScriptManager::DispatchActionNotify() {
  // The length is read again for every record: actions posted by a handler are delivered in
  // this pass, after the earlier ones. Each record is copied, as posting may move the queue.
  for (std::size_t i = 0; i < m_ActionQueue.size(); ++i) {
    const ActionNotifyRecord record = m_ActionQueue[i];
    NotifyCoreItemEvent(record.m_Handle, record.m_Name.c_str(), record.m_Event.c_str(),
                        record.m_Value, record.m_Count);
    if (record.m_Handle != -1) {
      ActionNotifyScript(record.m_Handle, record.m_Name.c_str(), record.m_Event.c_str(),
                         record.m_Value, record.m_Count);
    }
  }
  m_ActionQueue.clear();
}
