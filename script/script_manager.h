#pragma once
// The script manager: the one Lua state, the scripts loaded under integer handles and the queue
// of action notifications delivered after the frame's updates.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/retire.h"

struct lua_State;
class CScript;

// One deferred action notification; the queue owns its texts.
struct ActionNotifyRecord {
  std::int32_t m_Handle = -1;  // -1: only the engine's hook sees it
  std::string m_Name;
  std::string m_Event;
  std::uintptr_t m_Value = 0;
  std::uint32_t m_Count = 0;
};

class CScriptManager {
 public:
  CScriptManager();
  virtual ~CScriptManager();
  CScriptManager(const CScriptManager&) = delete;
  CScriptManager& operator=(const CScriptManager&) = delete;

  // Opens the state, its libraries and the script API, then runs the main script (none for null).
  bool Create(const char* mainScript);
  // Runs the main script again in the open state.
  bool ReInit();
  // Closes everything; safe on a closed host. The main script name stays for ReInit. Once the
  // close has begun no script is filed and the main script does not run again (the scripts'
  // "UnInitialize" handlers still run, and may try); what the host itself then does to the state
  // runs no script.
  void Destroy();

  // Handles come from one process-wide counter and are never reused.
  static std::int32_t NewHandle();

  // The owner is the module the script's sprite functions reach (null: none).
  bool CreateScript(CRetirable* owner, std::int32_t handle, const char* fileName);
  bool DestroyScript(std::int32_t handle);
  bool InitializeScript(std::int32_t handle);
  bool UnInitializeScript(std::int32_t handle);
  bool ScriptUpdate(std::int32_t handle, std::uint32_t milliseconds);
  bool ZoneClicNotifyScript(std::int32_t handle, const char* zone, bool hovered, bool clicked);
  void SoundNotifyScript(std::int32_t handle, const char* sound, bool started, bool stopped,
                         std::uint32_t value);
  void SpriteAnimNotifyScript(std::int32_t handle, const char* sprite, const char* animation,
                              bool started, bool looped, bool ended);
  void SpriteNotifyScript(std::int32_t handle, const char* sprite, bool hovered, bool clicked);
  bool ActionNotifyScript(std::int32_t handle, const char* name, const char* event,
                          std::uintptr_t value, std::uint32_t count);
  // The widget's item travels as its name (empty without an item).
  void WidgetNotifyScript(std::int32_t handle, const char* widget, const char* event,
                          const char* itemName, const char* argument);

  void PostActionNotify(std::int32_t handle, const char* name, const char* event,
                        std::uintptr_t value, std::uint32_t count);
  // Delivers the queue, records posted meanwhile included, then empties it.
  void DispatchActionNotify();

  lua_State* GetState() const { return m_State; }
  bool IsOpen() const { return m_State != nullptr; }
  const std::string& GetMainScriptName() const { return m_MainScript; }
  // The loaded script under a handle, or null.
  CScript* FindScript(std::int32_t handle) const;

 private:
  // Told of every retirement after its teardown: each open host forgets the object's values in
  // its state and, as their owner, in its scripts.
  static void ForgetInOpenHosts(const CRetirable& object);
  // Takes a script leaving the host out of the index of owners.
  void Unfile(std::int32_t handle, const CScript& script);

  std::map<std::int32_t, RetiredPtr<CScript>> m_Scripts;
  // The handles of the filed scripts by their owner, while the owner is theirs.
  std::unordered_multimap<const CRetirable*, std::int32_t> m_ByOwner;
  lua_State* m_State = nullptr;
  std::vector<ActionNotifyRecord> m_ActionQueue;
  std::string m_MainScript;
  bool m_Closing = false;
};
