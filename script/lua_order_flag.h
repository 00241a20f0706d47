#pragma once
// The chunks' flags, which spare a translated chunk 4.0's checks until a script needs them: the
// order flag, up once a tag has an "lt" method, the tables' flag, up once the tables' metatable
// carries a method, and the access flag (WatchAccess). Each chunk reads its own copy of each;
// these raise them all.
struct lua_State;

// The runtime's watch([f]), called by every translated chunk that orders values that may be
// tables: until a tag first gets an "lt" method, 4.0's order of any two values is 5.1's, and the
// chunk compares with 5.1's operators, reading a flag of its own, a local of its main function.
// Answers whether a tag has one. Where a function of the chunk reads the flag too, it is f's
// first upvalue: until a tag has one, f is kept (weakly: the chunk's functions that compare hold
// it), and the flag of every f kept is set when a tag gets one. Raising a flag sets it too
// where a running frame holds it, the main function's and a loop's copy of it (hidden locals
// holding a boolean, which no 4.0 value is), in the thread that raises it: no other runs a
// script (neither the engine nor a 4.0 script makes a coroutine).
int WatchOrder(lua_State* L);

// Sets every chunk's order flag, for good: a tag got its first "lt" method, or a hook that may run
// a script while a loop or a function runs none of its own (a line or call hook, the debugger
// link's) is set. A loop that runs no script of its own reads the flag once, when it starts; a
// function that runs none is made of its plain copy while the flag is down, and this first puts
// each such closure's checking copy in its place wherever a script can still reach it (every
// table, upvalue, running frame, coroutine, and the slots of the C function that calls this,
// its arguments among them): nothing else can set the flag while either runs. Every place is
// planned and every copy built before any is written, so a want of memory raises with nothing
// changed, and the flag never goes up with a plain copy left. A C function of the state's
// (called with arguments, it places their copies too); answers 0.
int EndPlainOrder(lua_State* L);

// EndPlainOrder for the engine's C code outside the state's calls (the debugger link hooking the
// state), protected: false, with nothing changed, when there was no memory for it. The values the
// caller holds on its own part of the stack (a handler it is about to call), which no frame
// reaches, get their checking copies too.
bool EndPlainOrderOutside(lua_State* L);

// The runtime's watchtables([f]), called by every translated chunk that builds tables: until the
// table tag's metatable first carries a method (the tag's own, or a fallback that every tag's
// metatable carries: tag 0's operators, nil's "unm"), a table needs no metatable, and the
// chunk's constructors make none, reading a flag of their own, held as WatchOrder's is. That first
// method gives the table tag's metatable to every table made before it that a script can hold,
// once.
int WatchTables(lua_State* L);

// The runtime's watchaccess([f]): as WatchOrder, for the flag of whether a tag has an access method
// ("gettable", "settable", "index") or a global one ("getglobal", "setglobal", with which a table
// made the globals gets a metatable that asks), raised too with the order flag (an "lt" method,
// a hook): f's second upvalue, f being the chunk's order watcher.
// While it is down, a field of a table whose metatable has no __index and no __newindex is read
// and written without a script, and no script can give such a table one (a tag's first access
// method raises it); a loop whose other operations cannot set the order flag without raising
// this one reads it once a round instead of the order flag at each order.
int WatchAccess(lua_State* L);

// Raises the access flag: a tag got an access or a global method, the order flag went up, or the
// debug library's setlocal gave a local another value.
void EndPlainAccess(lua_State* L);

// The runtime's plaintables(t1, ...): whether each t is a table whose fields 5.1 reads and writes
// without a metamethod (no metatable, or one without __index and __newindex). Each table found
// so goes into the runtime's weak set `plain`, which a loop reads first: none can get such a
// metamethod while the access flag is down, and the set is read only then.
int PlainTables(lua_State* L);
// Sets the runtime's `plain` and `plaintables` (above), in the runtime table at `runtime`, and
// makes what raising a flag sets, so that raising the order flag from outside (above) has
// nothing to make.
void OpenFlags(lua_State* L, int runtime);
