#pragma once
// The Lua 4.0 library over Lua 5.1, one file a library as 4.0 has them (lua40lib_base.cpp,
// _table, _string, _math, _os, _io, _debug) and the translated chunks' runtime
// (lua40lib_runtime.cpp). Each library is a table of the globals it registers and what else its
// opening does, as Lua's own libraries are; script/lua_compat.cpp opens them in turn, with every
// global they register in one table. What one library uses of another is declared here.
#include <cstddef>
#include <lua.hpp>

namespace lua40lib {

struct Library {
  const luaL_Reg* functions;   // registered as globals, up to a null name; may be null
  void (*open)(lua_State* L);  // the rest of the opening, after them; may be null
};

extern const Library kBaseLibrary;
extern const Library kTableLibrary;
extern const Library kStringLibrary;
extern const Library kMathLibrary;
extern const Library kOsLibrary;
extern const Library kRuntimeLibrary;
extern const Library kIoLibrary;
extern const Library kDebugLibrary;

// --- base ----------------------------------------------------------------------------------------
void PushNumberText(lua_State* L, lua_Number number);
const char* CheckText(lua_State* L, int arg, std::size_t* length);
const char* OptText(lua_State* L, int arg, const char* fallback);
void CheckContents(lua_State* L, int arg);
void PushSuccess(lua_State* L);
bool IsNotANumber(lua_State* L, int index);
// Every Lua function that can still run and reads its globals from the table at `from` reads
// them from the table at `to`.
void MoveEnvironments(lua_State* L, int from, int to);
// An opening's steps: a chunk of Lua with the `nargs` values on top as its arguments, and a
// field of a 5.1 library table made a global.
void RunChunk(lua_State* L, const char* text, const char* name, int nargs);
void Alias(lua_State* L, const char* library, const char* from, const char* to);

// --- table ---------------------------------------------------------------------------------------
int GetN(lua_State* L, int table);
// 4.0's a < b; `swapped`: the script wrote them the other way round (b > a), and its error names
// them as written.
bool LessThan(lua_State* L, int a, int b, bool swapped = false);
// The same, whose error names the types of the values at `nameA` and `nameB`: the order that
// 4.0's library asked of its machine named the two values on top of the stack, whatever it
// compared.
bool OrderOf(lua_State* L, int a, int b, int nameA, int nameB);

// --- os ------------------------------------------------------------------------------------------
// exit() ends the running script as an error without a message, and marks that end as its own.
// Whether such an end is under way: each that catches an error where the script may have
// ended so asks it once the error is caught (a `call` that goes on, dostring, dofile, the host's
// run of the main script), which takes the mark, so that no later error passes for it. Takes no
// memory, for a caller outside every protected call.
bool TakeExit(lua_State* L);

// --- io ------------------------------------------------------------------------------------------
// debug(): 4.0's prompt read its commands from the standard input, which a script never waits
// on here (it reads as empty): it answers at once, as 4.0's at the end of its input. Opened as a
// global after 5.1's own names are put away, one of which it shares.
int DebugPrompt(lua_State* L);

// --- debug ---------------------------------------------------------------------------------------
// Whether the frame is a runtime helper, a carrier of tag methods or the error path's own.
bool IsMachineFrame(lua_State* L, lua_Debug* frame);
// Whether the frame at 5.1's `level` is one that 4.0 has not: a machine frame, or one that a
// library chunk called.
bool IsHiddenFrame(lua_State* L, int level, lua_Debug* frame);
// A frame of a library chunk shows as the C function it stands for (after lua_getinfo "Sl").
void ShowAsIn40(lua_Debug* frame);
// lua_getstack of 4.0's `level`: the frames 4.0 has not (see script/lua40lib_debug.cpp) count not.
bool GetStack40(lua_State* L, int level, lua_Debug* frame);
// Sets the frame's name and namewhat as 4.0 names the function it runs ("global", "local",
// "field", "tag-method" or ""); may push a value that keeps the name, left to the caller.
void NameAsIn40(lua_State* L, lua_Debug* frame);

// --- runtime -------------------------------------------------------------------------------------
bool IsRuntimeHelper(lua_CFunction function);
// The one step of a walk over a table's contents, next's and the table loops': the pair after the
// key on top of the stack in the table at `t` (absolute), as lua_next pushes it, the key popped;
// false, with nothing pushed, past the last. A key the table does not hold is refused in 4.0's
// words ("invalid key for `next'"); one whose value was cleared during the walk leads on.
bool NextInWalk(lua_State* L, int t);

}  // namespace lua40lib
