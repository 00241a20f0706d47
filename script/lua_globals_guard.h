#pragma once
// The table of globals under 4.0's tags: its guard, which keeps the "getglobal" and "setglobal"
// methods asked when the globals are replaced, and the host's raw ways to the globals as a script
// sees them.
struct lua_State;

// The one way the host writes a global: raw, where the globals keep their contents (their
// hidden store once a tag watches them), so that no "setglobal" method runs. Sets `name` to the
// value on top, which it pops.
void SetGlobalRaw(lua_State* L, const char* name);

// Pushes the name of a global that holds the value at `function` (absolute); false, with nothing
// pushed, when none holds it.
bool PushGlobalNameOf(lua_State* L, int function);

// After the table of globals was replaced: the tags' "getglobal" and "setglobal" methods watch
// the new table too; a table that keeps a tag's metatable gets a table in front of it for that.
void WatchNewGlobals(lua_State* L);

// Pushes the table of globals as a script sees it (globals()): the table of globals, or the
// table that a table in front of it keeps.
void PushVisibleGlobals(lua_State* L);
