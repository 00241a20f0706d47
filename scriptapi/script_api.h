#pragma once
// The script API's registrations, in the order the package makes them (script_api.cpp); the
// engine's script host hands them to the script layer.
struct ScriptApiEntry;

const ScriptApiEntry* ScriptApiTableBegin();
const ScriptApiEntry* ScriptApiTableEnd();
