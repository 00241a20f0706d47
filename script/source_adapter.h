#pragma once
// Turns a chunk written for Lua 4.0 into one that Lua 5.1 runs the same way. No line break is
// added or removed, so error messages keep the script's own line numbers.
#include <string>
#include <string_view>

// - "%name" (a 4.0 upvalue) becomes " name"; '%' is no operator in 4.0.
// - "for k, v in t do" (the 4.0 table loop) becomes "for k, v in next, t , nil do": the loop
//   takes the one table, not every result of a call.
// - A comment "--[[" or "--[==[" stays a one-line comment ("-- [["), as in 4.0.
// - A long string "[[...]]" that nests "[[" gets level delimiters ("[=[...]=]").
// Strings and comments are otherwise copied unchanged.
std::string AdaptLua40Source(std::string_view source);
