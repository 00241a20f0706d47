#pragma once
// 5.1 gives a state one hook, and two parties watch a script run: the script itself, through the
// 4.0 debug library's call and line hooks, and the debugger link. Each sets and ends its own hook
// here, for the events it asks for, so that neither replaces nor ends the other's. A party alone
// has its hook as the state's; while both have one, the state's hook is a dispatcher that runs
// each party's for its events, the link's first.
struct lua_State;
struct lua_Debug;

enum class HookParty { kScript, kDebugger };

// Sets the party's hook for the events of `mask` (LUA_MASKCALL, LUA_MASKRET, LUA_MASKLINE); a null
// hook or no event ends it. Takes no memory once the state's record of the hooks is made
// (OpenHooks), so the engine's C code may call it outside every protected call; before that,
// the party's hook is the state's own, alone.
using PartyHook = void (*)(lua_State* L, lua_Debug* event);
void SetPartyHook(lua_State* L, HookParty party, PartyHook hook, int mask);

// Makes the state's record of the hooks; the 4.0 library's opening calls it.
void OpenHooks(lua_State* L);
