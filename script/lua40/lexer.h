#pragma once
// The Lua 4.0 lexer: source text to tokens, one at a time as the parser asks (as 4.0 reads them,
// so the first error in the text is the one reported), with the rules of 4.0 rather than 5.1 (no
// block comments, nesting "[[...]]", "in", "true" and "false" as plain names, a first line
// starting with '#' skipped). String tokens carry their decoded value so that the emitter can
// write them again in 5.1's syntax.
#include <cstdint>
#include <string>
#include <string_view>

#include "script/lua40/syntax.h"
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
  std::string_view text;  // the token as written
  Text string{};          // kString: the decoded value in the lexer's strings
};

class Lexer {
 public:
  // Decoded strings are added to `strings`. Throws SyntaxError for a source too long to mark.
  Lexer(std::string_view source, std::string& strings);

  // The next token; throws SyntaxError on a lexical error.
  Token Next();

  // A name that no identifier read so far starts with, for the names the translation adds.
  std::string HiddenPrefix() const;

 private:
  int Current() const;
  int At(std::size_t offset) const;
  [[noreturn]] void Fail(const char* message, std::size_t begin) const;
  Token Make(Tok kind, std::size_t begin, int line, char ch = 0) const;
  Token Name(std::size_t begin, int line);
  Token Number(std::size_t begin, int line);
  Token ShortString(std::size_t begin, int line, char delimiter);
  Token LongString(std::size_t begin, int line);
  Token StringToken(std::size_t begin, int line, std::size_t start);

  std::string_view m_Source;
  std::string& m_Strings;
  std::size_t m_Pos = 0;
  int m_Line = 1;
  int m_HiddenUnderscores = -1;  // the most '_' after "_L40" in a name read; -1 for no such name
};

// "<eof>", "`=' expected" style names of tokens in messages.
std::string TokenName(Tok kind, char ch);

}  // namespace lua40
