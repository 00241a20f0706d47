#pragma once
// 4.0 makes no tail call: a function that returns a call's results stays in tracebacks, in the
// debug library's levels and in the levels errors count. 5.1 compiles "return f()" as a tail
// call followed by the return of all the call's results; made a call that keeps all its results,
// the same code keeps the frame at the price of a call, where a wrapper function would cost two.
// The same rewrite gives back the script's lines where the translator wrote a loop twice.
#include <cstddef>
#include <string>
#include <vector>

#include "script/lua40/translate.h"

struct lua_State;

// Rewrites a compiled chunk as lua_dump writes it (Lua 5.1's layout on this machine: little-endian,
// 4-byte ints): with `tailCalls`, each tail call of every function in it becomes a call that keeps
// all its results; each line (the instructions', where each function begins and ends) becomes the
// script's through `lines`, the translator's map of a loop written twice, a line broken in two and
// the lines of its calls and loops' steps. The bytes are read as
// untrusted: true when all of them read as such a chunk and each tail call (when asked) is
// followed by the return of all its results; false leaves them untouched.
bool RewriteDump(char* bytes, std::size_t size, bool tailCalls, const lua40::LineMap& lines = {});

// Appends lua_dump's bytes of the Lua function on top of the stack to `out`; false when it is no
// Lua function or there is no memory for the bytes.
bool DumpFunction(lua_State* L, std::string* out);

// The same for the Lua function on top of the stack, which has no upvalues (a main chunk): it is
// dumped, rewritten and loaded back in its place. False, with the function left as it was, when
// the dump does not read as expected or there is no memory for the copy.
bool RewriteCompiledChunk(lua_State* L, bool tailCalls, const lua40::LineMap& lines = {});

// Pushes a closure of the last function defined in the Lua function on top of the stack (a body
// that it holds but never makes), with its parent's source and environment and upvalues of its
// own, all nil. False, with nothing pushed, when the function defines none, its dump does not
// read as expected or there is no memory for the copy.
bool PushLastNestedFunction(lua_State* L);
