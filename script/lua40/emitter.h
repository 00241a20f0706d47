#pragma once
// Writes a parsed 4.0 chunk as Lua 5.1 source with the 4.0 meaning: every token on the line it
// had, comparisons and "not" as 1 or nil where their value is used, "and"/"or" grouped as 4.0
// groups them, "%name" as a copy taken when the closure is made, loops whose control variables
// the body may change, numbers in concatenations written as 4.0 writes them. The helpers it
// calls live in the runtime table that the 4.0 library installs (kRuntimeKey).
#include <string>
#include <vector>

#include "script/lua40/syntax.h"
#include "script/lua40/translate.h"

namespace lua40 {

// The key of the runtime table in the string library's table, which every chunk reaches as
// ("")[key]: no script name can hide it.
inline constexpr char kRuntimeKey[] = "lua40 runtime";

// The hidden names (after the chunk's hidden prefix) of a chunk's flag of whether a tag has an
// "lt" method, a local of its main function, of its watcher (a function whose one upvalue is the
// flag, made where a function of the chunk reads it, through which the runtime sets it), and of a
// loop's copy of the flag, a local too (the runtime sets these locals in the running frames).
inline constexpr char kOrderFlag[] = "o";
inline constexpr char kOrderWatcher[] = "w";
inline constexpr char kLoopFlagCopy[] = "x";
// The same for a function written twice: the upvalue of its plain copy that holds its checking
// copy, which the runtime puts in the plain one's place once a tag has an "lt" method.
inline constexpr char kCheckingCopy[] = "q";
// The same for the chunk's flag of whether the table tag's metatable carries a method (its own,
// or tag 0's or nil's that every tag falls back to).
inline constexpr char kTableFlag[] = "y";
inline constexpr char kTableWatcher[] = "v";
// The chunk's flag of whether a tag has an access or a global method or an "lt" method, or a hook
// was set, the second upvalue of the order flag's watcher.
inline constexpr char kAccessFlag[] = "m";
inline constexpr char kPlainTables[] = "P";  // the runtime's set of tables found plain
// A `%` upvalue's copy, taken as its closure is made: this letter and a number (the debug
// library counts it among a function's upvalues, as 4.0 counts `%name`).
inline constexpr char kUpvalueCopy = 'u';
// The first parameter (always nil) of a function the translation calls where 4.0 makes no call
// (a closure's maker, a constructor set as 4.0 sets it): the debug library hides such a frame.
inline constexpr char kOwnCall[] = "z";

// `lines` gets where the translation's lines leave the script's (none when `returns` is kWrapped).
std::string Emit(const Chunk& chunk, ReturnCalls returns, LineMap* lines);

// Whether 5.1's numeric loop from these bounds, already checked as 4.0 checks them, gives the
// values and the end that 4.0's loop gives: 5.1 starts from initial - step and adds step back,
// and stops at a nan limit that 4.0's loop runs past. The runtime's forrange asks it of bounds
// it gets; the emitter of bounds that are constants.
bool CountsAs40(double initial, double limit, double step);

}  // namespace lua40
