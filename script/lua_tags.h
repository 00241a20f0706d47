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

// Registers the tag functions as globals and makes the metatable of the tables scripts build;
// and rawget (rawgettable), which reads a table's contents at every call, and asks whether it
// has a store only once some tag has hidden a table's contents.
void OpenLua40Tags(lua_State* L);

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

// The name of the first event (in 4.0's order) for which some tag has the function running at
// stack `level` as its method, a text that lives as long as the program; null when none has, or
// when there is no such level.
const char* EventOfMethodAt(lua_State* L, int level);
// The same for the function at `function` (absolute).
const char* EventOfMethod(lua_State* L, int function);

// Pushes what 4.0's library answers for a success that has no value to answer: a new empty
// userdata of tag 0, at an address of its own, which takes tag 0's methods.
void PushSuccessValue(lua_State* L);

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
// Whether the C function is a step a library function of the layer calls to do its work, where
// 4.0 calls none (the debug library hides its frame).
bool IsLibraryStep(int (*function)(lua_State*));

// Whether the value at `index` is the state's flag of whether any table's contents may be hidden,
// the layer's own upvalue of rawget, which 4.0's has not.
bool IsContentsFlag(lua_State* L, int index);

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
