#pragma once
// Lua 4.0's tags and tag methods over 5.1's metatables: newtag, tag, settag, settagmethod,
// gettagmethod and copytagmethods. Every table of one tag shares the tag's metatable, which
// keeps the 4.0 methods under their event names and carries them to 5.1 through its
// metamethods. 5.1 asks __index and __newindex only for absent keys, where 4.0 calls "gettable"
// and "settable" on every read and write: a table whose tag has one of them keeps its contents
// in a hidden store and stays empty itself, and raw reads, raw writes and traversals reach the
// store through PushTableContents. Tables of other tags pay nothing for it. The nil, number,
// string and function tags keep their methods in the metatable 5.1 has for the whole type; the
// io library's files carry its first tag, which has a second metatable for them, 5.1's own.
// Tag 0's methods are kept apart: its values, the script API's, keep their own metatables.
struct lua_State;

// The runtime's watch(f), called by every translated chunk that orders values that may be
// tables: until a tag first gets an "lt" method, 4.0's order of any two values is 5.1's, and the
// chunk compares with 5.1's operators, reading a flag of its own that is f's first upvalue.
// Answers whether a tag has one; until one does, f is kept (weakly: the chunk's functions that
// compare hold it), and the flag of every f kept is set when a tag gets one.
int WatchOrder(lua_State* L);

// Sets every chunk's order flag, for good: a tag got its first "lt" method, or a hook that may run
// a script while a loop or a function runs none of its own (a line or call hook, the debugger
// link's) is set. A loop that runs no script of its own reads the flag once, when it starts; a
// function that runs none is made of its plain copy while the flag is down, and this first puts
// each such closure's checking copy in its place wherever a script can still reach it (every
// table, upvalue, running frame from the caller of the C function that calls this, coroutine):
// nothing else can set the flag while either runs. A C function of the state's, so that hooks
// push and protected calls run it as it is; answers 0.
int EndPlainOrder(lua_State* L);

// EndPlainOrder for the engine's C code outside the state's calls (the debugger link hooking the
// state), protected: false, with nothing changed, when there was no memory for it. The values the
// caller holds on its own part of the stack (a handler it is about to call), which no frame
// reaches, get their checking copies too.
bool EndPlainOrderOutside(lua_State* L);

// Registers the tag functions as globals and makes the metatable of the tables scripts build.
void OpenLua40Tags(lua_State* L);

// The runtime's watchtables(f), called by every translated chunk that builds tables: until the
// table tag's metatable first carries a method (the tag's own, or a fallback that every tag's
// metatable carries: tag 0's operators, nil's "unm"), a table needs no metatable, and the
// chunk's constructors make none, reading a flag of their own that is f's first upvalue (as
// WatchOrder). That first method gives the table tag's metatable to every table made before it
// that a script can hold, once.
int WatchTables(lua_State* L);

// The runtime's table(t): a table that a script built gets the table tag's methods.
int GiveTableTag(lua_State* L);
// Pushes GiveTableTag with the metatable it gives as its upvalue, which it would otherwise look
// up by name for every table.
void PushGiveTableTag(lua_State* L);

// The one way to make a table that a script may hold other than by a constructor (the vararg
// table, getinfo's answer): a new table of the table tag, pushed.
void PushScriptTable(lua_State* L);

// Notes every table the state holds, once, before the first script is loaded: those are the
// engine's own (the libraries', the runtime's, the script API's), which the table tag never
// reaches. A memory error leaves it to the next load.
void NoteEngineTablesOnce(lua_State* L);

// Walks everything that a script can still reach or run: from the registry, the table of
// globals (and the table at `extraRoot`, unless 0), the metatables of the basic types and the
// running frames (from the caller of the C function that walks), every table's contents and
// metatable, every function's upvalues and environment, every user value's metatable and table,
// every coroutine's frames.
// `onFunction` gets each function once, at an absolute index; it must run no script.
void WalkReachable(lua_State* L, int extraRoot,
                   void (*onFunction)(lua_State* L, int index, void* data), void* data);

// The one way the host writes a global: raw, where the globals keep their contents (their
// hidden store once a tag watches them), so that no "setglobal" method runs. Sets `name` to the
// value on top, which it pops.
void SetGlobalRaw(lua_State* L, const char* name);

// The name of the first event (in 4.0's order) for which some tag has the function running at
// stack `level` as its method, a text that lives as long as the program; null when none has, or
// when there is no such level.
const char* EventOfMethodAt(lua_State* L, int level);
// The same for the function at `function` (absolute).
const char* EventOfMethod(lua_State* L, int function);

// Pushes the name of a global that holds the value at `function` (absolute); false, with nothing
// pushed, when none holds it.
bool PushGlobalNameOf(lua_State* L, int function);

// The 4.0 tag of the value at `index`.
int TagOf(lua_State* L, int index);

// Pushes the table that raw reads, raw writes and traversals of the table at `index` go to: its
// hidden store, or the table itself. Raises for any other value: the one way to contents.
void PushTableContents(lua_State* L, int index);

// Calls the method 4.0 calls for `event` on the operands at the absolute indices `a` and `b`, of
// any type (the first operand's tag's, else the second's, else tag 0's), as 4.0 calls it: with
// the two operands and the event's name. Pushes its one result, the operands staying where they
// are; false, with nothing pushed and nothing called, when none of the tags has one.
bool CallOperatorMethod(lua_State* L, int a, int b, const char* event);

// The strings' __index, with the runtime's table as its upvalue: the key through which
// translated chunks reach their helpers answers it; any other key asks the string tag's
// "gettable" method, and without one fails as 4.0 fails.
int StringIndex(lua_State* L);

// Whether the function is one of those that carry tag methods to 5.1, which 4.0 calls from its
// machine without a frame of their own.
bool CarriesTagMethod(int (*function)(lua_State*));

// After the table of globals was replaced: the tags' "getglobal" and "setglobal" methods watch
// the new table too; a table that keeps a tag's metatable gets a table in front of it for that.
void WatchNewGlobals(lua_State* L);

// Pushes the table of globals as a script sees it (globals()): the table of globals, or the
// table that a table in front of it keeps.
void PushVisibleGlobals(lua_State* L);

// Pushes 5.1's methods of the files, which their metatable no longer offers to scripts (4.0's
// files have no fields): the io library's own functions call them.
void PushFileMethods(lua_State* L);
// Pushes the metatable that a file takes when a script closes it: it has the io library's
// second tag, as a closed file had in 4.0.
void PushClosedFileMetatable(lua_State* L);

// A translated chunk's answer for a nil key of t[k] (t, when it has a name, is argument 1): 4.0
// refuses it, but for a table whose tag has a "gettable" or "settable" method, which gets nil
// as the key; the answer is then a mark that the access turns back into nil. A value other than
// a table gets the mark too, and the access raises its own error.
int AnswerNilKey(lua_State* L);
