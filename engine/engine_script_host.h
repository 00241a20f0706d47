#pragma once
// The engine's script host: the installed core's files, options, window and item-event hook, and
// the script functions registered with it. Each core installs it when it is made. The script API
// stands above the engine: the game registers its functions (scriptapi/script_api.h), and until
// then the scripts find none.
struct lua_State;
struct ScriptApiEntry;
class CScriptHost;

const CScriptHost& EngineScriptHost();

// The script functions the host gives every script state it opens: the registrations in order,
// and the database functions that answer several values, set at the state's creation and cleared
// at its end.
struct CScriptFunctions {
  const ScriptApiEntry* m_Begin = nullptr;
  const ScriptApiEntry* m_End = nullptr;
  void (*m_RegisterDatabase)(lua_State* L) = nullptr;
  void (*m_UnregisterDatabase)(lua_State* L) = nullptr;
};
// Registers them for the rest of the process (null: none). The caller keeps them alive.
void SetScriptFunctions(const CScriptFunctions* functions);
