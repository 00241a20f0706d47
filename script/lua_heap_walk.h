#pragma once
// The walk over everything a script can still reach or run, for the engine's C code that must
// find every function a script holds (the library, moving the functions' environments to new
// globals).
struct lua_State;

// Walks everything that a script can still reach or run: from the registry, the table of
// globals (and the table at `extraRoot`, unless 0), the metatables of the basic types and the
// running frames (from the caller of the C function that walks), every table's contents and
// metatable, every function's upvalues and environment, every user value's metatable and table,
// every coroutine's frames.
// `onFunction` gets each function once, at an absolute index; it must run no script.
void WalkReachable(lua_State* L, int extraRoot,
                   void (*onFunction)(lua_State* L, int index, void* data), void* data);
