#pragma once
// Every entry of the engine into the script engine runs protected: a script error is written to
// the log under "\n/** LUA ERROR\n", handed to the script's _ERRORMESSAGE and answered as a
// status, never as an escape through the Lua library's C frames. An error raised inside
// _ERRORMESSAGE is reported the same way, nested, until the chain overflows the stack. A memory
// error (and 5.1's error in error handling) has no message: it is answered as a status alone.
#include <cstddef>
#include <cstdint>
#include <string>

struct lua_State;

// The error path: the heading, then the message as one log entry ('%' has no special meaning),
// then the global _ERRORMESSAGE with the message when it is a function. Nothing for null.
void ReportLuaError(lua_State* L, const char* message);

// Makes the state's mark of a chain of errors that overflowed, and keeps the functions that the
// error path and the loader call, so that neither marking nor calling them later takes memory or
// a protected call of its own (which fails at 5.1's bound on nested C calls); the opening of the
// 4.0 library calls it, under a protected call.
void OpenErrorChain(lua_State* L);

// The step that follows an error outside every protected call in the engine's error path: the
// global _ERRORMESSAGE gets the "Unable to recover" text.
void ReportUnrecoverable(lua_State* L);

// The message handler of every protected call: reports a text error object and hands it on;
// called again for an error raised inside _ERRORMESSAGE. The overflow that ends such a chain is
// written as "stack overflow", reaches no _ERRORMESSAGE and ends the run with a nil error object;
// from then on, until the chain has unwound, an error is written and reaches no _ERRORMESSAGE,
// whatever protected calls the chain made since.
int LuaErrorHandler(lua_State* L);
// Whether the function is one of those the engine's entries run that 4.0 has no frame for: the
// error path's, which call _ERRORMESSAGE where 4.0 calls it with no frame of its own, and the
// loader's, which compiles a chunk.
bool IsRunPathFunction(int (*function)(lua_State*));

// Raises again, from a library function, the error object on top that a protected call of its
// own answered with `status`: with it, but a memory error, or 5.1's error in error handling,
// without a message, as such errors are raised.
int RaiseAgain(lua_State* L, int status);

// Calls the function below the `nargs` arguments on top of the stack, protected. On an error the
// message has been reported, nothing is left of the call and the status is answered.
int LuaCall(lua_State* L, int nargs, int nresults);
// The same in two steps, for a caller that pushes the message handler before the function:
// PushLuaErrorHandler, then the function and its arguments, then LuaCallUnder with the handler's
// index (as lua_pcall takes it). The handler stays on the stack.
void PushLuaErrorHandler(lua_State* L);
int LuaCallUnder(lua_State* L, int handler, int nargs, int nresults);

// Loads a chunk written in Lua 4.0 (translated to 5.1; a syntax error is reported as 4.0 words
// it). On success the function is on the stack and 0
// is answered; otherwise the error has been reported and nothing is pushed.
int LuaLoadBuffer(lua_State* L, const char* bytes, std::size_t size, const char* chunkName);

// Load and run; results are kept (`nresults`, LUA_MULTRET for all) only on success.
int LuaDoBuffer(lua_State* L, const char* bytes, std::size_t size, const char* chunkName,
                int nresults = 0);
// The chunk is named after its text, as 4.0 did.
int LuaDoString(lua_State* L, const char* text, int nresults = 0);
// A file on disk (a data path: '\' separators and any case); the chunk is named "@" + path and
// a first line starting with '#' is skipped. An unreadable file answers LUA_ERRFILE unreported.
int LuaDoFile(lua_State* L, const char* path, int nresults = 0);

// Calls `function` (a lua_CFunction) with `data` as LuaCall calls a script's function: under one
// protected call whose errors are reported as the script's. The status is answered.
int LuaCallFunction(lua_State* L, int (*function)(lua_State*), void* data);

// Runs `function` (a lua_CFunction) with `data` under lua_cpcall. An error is reported as one
// raised outside every protected call (ReportLuaError for one with a message, then
// ReportUnrecoverable for every kind) and the status answered, so the caller writes its own line
// as for a caught exception.
using LuaGuardedFunction = int (*)(lua_State*);
int LuaRunGuarded(lua_State* L, LuaGuardedFunction function, void* data);

// A value as the engine reads a number from a script: a number or a numeric text. False (with 0)
// for anything else.
bool LuaReadNumber(lua_State* L, int index, double* value);
