#pragma once
// The Lua 4.0 parser: a recursive descent over the 4.0 grammar, with 4.0's priorities ("and"
// and "or" share one level), its constructors (a list part and a record part, one of each),
// its scoping (a function sees its own locals and the globals; "%name" copies a local of the
// enclosing function or a global) and its syntax errors.
#include "script/lua40/lexer.h"
#include "script/lua40/syntax.h"

namespace lua40 {

// Reads `source`, which must outlive the chunk: the tree marks its names there. Throws
// SyntaxError.
void Parse(std::string_view source, Chunk& chunk);

}  // namespace lua40
