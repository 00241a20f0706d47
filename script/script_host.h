#pragma once
// What the script host and the script objects take from the layers above them: the development
// mode, the development path of a script, script file bytes, the engine's item-event hook, for the
// debugger link the option that asks for it and the game window, and the script API with the
// database functions. The engine object installs its host when it is made; until then scripts
// find no file, no API and no debugger, and item events go nowhere.
#include <cstdint>
#include <string>
#include <string_view>

struct lua_State;
struct ScriptApiEntry;

class CScriptHost {
 public:
  virtual bool DevMode() const = 0;
  virtual std::string DevPath(std::string_view name) const = 0;
  virtual bool ReadFile(const std::string& name, std::string& bytes) const = 0;
  virtual void ItemEvent(std::int32_t handle, const char* name, const char* event,
                         std::uintptr_t value, std::uint32_t count) const = 0;
  virtual bool DebuggerWanted() const = 0;
  virtual std::uint32_t GameWindow() const = 0;
  // The script API's registrations, in order, built or not.
  virtual const ScriptApiEntry* ApiBegin() const = 0;
  virtual const ScriptApiEntry* ApiEnd() const = 0;
  // The database functions that answer several values: plain functions of the state, set at
  // its creation and cleared at its end.
  virtual void RegisterDatabaseFunctions(lua_State* L) const = 0;
  virtual void UnregisterDatabaseFunctions(lua_State* L) const = 0;

 protected:
  ~CScriptHost() = default;
};

// Installs the host (null: none). The caller keeps it alive while it is installed.
void SetScriptHost(const CScriptHost* host);
const CScriptHost* ScriptHost();

// The installed host's answers; without one, the neutral answer.
// The engine's development mode (option "DEVMODE"): scripts then run from loose files on disk.
bool ScriptDevMode();
// The development path of a script: the data root, "CMN\" twice, then the name.
std::string ScriptDevPath(std::string_view name);
// The whole file, read through the file manager; false when it cannot be opened or read.
bool ReadScriptFile(const std::string& name, std::string& bytes);
// The engine's hook that sees every action notification before its script does.
void NotifyCoreItemEvent(std::int32_t handle, const char* name, const char* event,
                         std::uintptr_t value, std::uint32_t count);
// The engine's option "DEBUGGER": the script host then links to the script debugger.
bool ScriptDebuggerWanted();
// The game's window (0 before the display exists).
std::uint32_t ScriptGameWindow();
