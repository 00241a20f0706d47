#pragma once
// The Lua 4.0 lexer: source text to a token array, with the rules of 4.0 rather than 5.1 (no
// block comments, nesting "[[...]]", "in", "true" and "false" as plain names, a first line
// starting with '#' skipped). String tokens carry their decoded value so that the emitter can
// write them again in 5.1's syntax.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/lua40/syntax_error.h"

namespace lua40 {

enum class Tok : std::uint8_t {
  kEof,
  kName,
  kNumber,
  kString,
  // Reserved words of 4.0, in the order of kReservedWords.
  kAnd,
  kBreak,
  kDo,
  kElse,
  kElseif,
  kEnd,
  kFor,
  kFunction,
  kIf,
  kLocal,
  kNil,
  kNot,
  kOr,
  kRepeat,
  kReturn,
  kThen,
  kUntil,
  kWhile,
  // Operators of more than one character.
  kConcat,
  kDots,
  kEq,
  kGe,
  kLe,
  kNe,
  kChar,  // any single character: `ch`
};

struct Token {
  Tok kind = Tok::kEof;
  char ch = 0;
  int line = 1;
  std::string_view text;     // the token as written
  std::uint32_t string = 0;  // kString: index of the decoded value
};

struct TokenList {
  std::vector<Token> tokens;  // ends with kEof
  std::vector<std::string> strings;
  bool hasUnderscoreNames = false;  // whether hidden names must avoid a prefix
};

// Throws SyntaxError on a lexical error.
TokenList Lex(std::string_view source);

// "<eof>", "`=' expected" style names of tokens in messages.
std::string TokenName(Tok kind, char ch);

}  // namespace lua40
