#pragma once
// The script API's registrations, in the order the package makes them (script_api.cpp), and the
// one call that gives them to the engine's script host: the script API stands above the engine,
// so the game registers them before any script state opens.
struct ScriptApiEntry;

const ScriptApiEntry* ScriptApiTableBegin();
const ScriptApiEntry* ScriptApiTableEnd();

// Registers the script functions, with the database functions, for every script state the engine
// opens from now on. Calling it again changes nothing.
void RegisterScriptFunctions();
