/*
 * Turns 4.0 source into tokens one call to Next at a time. Next dispatches on the current byte to
 * Name, Number, ShortString or LongString, and skips blanks and comments in its own loop. Decoded
 * string values are appended to the shared m_Strings buffer, and each string token keeps only a
 * 32-bit offset and length into it. Errors are thrown as SyntaxError with the line reached. Name
 * also records the most underscores seen after "_L40", so HiddenPrefix can give a prefix that no
 * name read so far starts with.
 */
#include "script/lua40/lexer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system/format_text.h"
#include "script/lua40/number_text.h"
#include "script/lua40/translate.h"

namespace lua40 {
namespace {

// Sorted alphabetically and in the same order as Tok from kAnd on; Reserved and TokenName both
// turn an index into a Tok by that order.
constexpr std::array<std::string_view, 18> kReservedWords = {
    "and",   "break", "do",  "else", "elseif", "end",    "for",  "function", "if",
    "local", "nil",   "not", "or",   "repeat", "return", "then", "until",    "while"};

// The C locale's classes, as 4.0 read names.
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsNameStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(int c) { return IsNameStart(c) || IsDigit(c); }

// The reserved word a name is, or kName.
Tok Reserved(std::string_view name) {
  // A cheap rejection: every reserved word has 2 to 8 letters and starts with a letter from 'a' to
  // 'w'.
  if (name.size() < 2 || name.size() > 8 || name[0] < 'a' || name[0] > 'w') return Tok::kName;
  // The words of the name's first letter, from the table's first of them: a name is read once
  // a token, and most names are no reserved word.
  static constexpr auto kFirst = [] {
    std::array<unsigned char, 26> first{};
    // Walks backwards so that each letter ends up holding the 1-based index of its first word, and
    // 0 stays for a letter that starts none; 'e' gets 4, for "else".
    for (std::size_t i = kReservedWords.size(); i-- > 0;) {
      first[static_cast<std::size_t>(kReservedWords[i][0] - 'a')] =
          static_cast<unsigned char>(i + 1);
    }
    return first;
  }();
  // Since the table is sorted, the words of one letter are consecutive: "end" starts at "else",
  // passes "elseif" and matches at index 5, giving kAnd + 5, which is kEnd.
  for (std::size_t i = kFirst[static_cast<std::size_t>(name[0] - 'a')];
       i > 0 && i <= kReservedWords.size() && kReservedWords[i - 1][0] == name[0]; ++i) {
    if (kReservedWords[i - 1] == name) {
      return static_cast<Tok>(static_cast<int>(Tok::kAnd) + static_cast<int>(i - 1));
    }
  }
  return Tok::kName;
}

// Whether strtod reads the whole text, as 4.0 asks of a number.
bool WholeNumber(std::string_view text) {
  double value = 0;
  // A text that ReadSmallInteger accepts counts as whole without calling strtod.
  if (ReadSmallInteger(text, &value)) return true;
  char small[64];
  std::string large;
  const char* bytes = small;
  // strtod needs a zero-terminated text, so it is copied: texts of up to 63 bytes into the stack
  // buffer, longer ones into a string.
  if (text.size() < sizeof small) {
    text.copy(small, text.size());
    small[text.size()] = '\0';
  } else {
    large.assign(text);
    bytes = large.c_str();
  }
  char* end = nullptr;
  std::strtod(bytes, &end);
  // Whole only if strtod stops at the text's end. "1e" is scanned by Number as one token, but
  // strtod stops after "1", so it is malformed.
  return end == bytes + text.size();
}

constexpr std::string_view kHiddenPrefix = "_L40";

}  // namespace

Lexer::Lexer(std::string_view source, std::string& strings) : m_Source(source), m_Strings(strings) {
  // Token offsets and string positions are held in 32 bits, so a longer source is refused.
  if (source.size() > UINT32_MAX) throw SyntaxError{"chunk too long", "", 1};
  // The '#' line is skipped up to its newline, which is left in place so that Next still counts
  // it.
  if (Current() == '#') {
    while (m_Pos < m_Source.size() && m_Source[m_Pos] != '\n') ++m_Pos;
  }
}

// True when the name is "_L40", then only underscores, then `suffix`; `prefix` gets everything
// before the suffix. "_L40__x" with suffix "x" gives "_L40__", while "_L40a_x" fails.
bool SplitHiddenName(std::string_view name, std::string_view suffix, std::string_view* prefix) {
  if (name.size() < kHiddenPrefix.size() + suffix.size() ||
      name.substr(0, kHiddenPrefix.size()) != kHiddenPrefix ||
      name.substr(name.size() - suffix.size()) != suffix) {
    return false;
  }
  *prefix = name.substr(0, name.size() - suffix.size());
  return prefix->find_first_not_of('_', kHiddenPrefix.size()) == std::string_view::npos;
}

// Writes `kind`, then '_', then each byte of `name` as two lowercase hex digits, high nibble
// first.
void AppendObjectName(char kind, std::string_view name, std::string* out) {
  constexpr char kDigits[] = "0123456789abcdef";
  out->push_back(kind);
  out->push_back('_');
  for (const char c : name) {
    out->push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
    out->push_back(kDigits[static_cast<unsigned char>(c) & 15]);
  }
}

bool ObjectNameOf(std::string_view name, std::string* kind, std::string* variable) {
  if (name.substr(0, kHiddenPrefix.size()) != kHiddenPrefix) return false;
  // Drops "_L40" and every underscore after it; the min covers a name with nothing past them.
  name.remove_prefix(std::min(name.find_first_not_of('_', kHiddenPrefix.size()), name.size()));
  // Expects 'b', a kind letter, '_', then pairs of digits, so the length is odd: "bg_6162" has 7
  // bytes.
  if (name.size() < 3 || name[0] != 'b' || name[2] != '_' || name.size() % 2 != 1) return false;
  const char* const kinds[] = {"global", "local", "field"};
  const std::size_t which = std::string_view("glf").find(name[1]);
  if (which == std::string_view::npos) return false;
  variable->clear();
  for (std::size_t i = 3; i + 1 < name.size(); i += 2) {
    // Each pair is read back as the high and low nibble of one byte, the reverse of
    // AppendObjectName's digits.
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    variable->push_back(static_cast<char>(digit(name[i]) * 16 + digit(name[i + 1])));
  }
  *kind = kinds[which];
  return true;
}

std::string Lexer::HiddenPrefix() const {
  // One more underscore than the most seen so far: with no such name (-1) this is "_L40", and
  // after "_L40_x" it is "_L40__". It covers only names lexed before the call.
  return std::string(kHiddenPrefix) + std::string(std::size_t(m_HiddenUnderscores + 1), '_');
}

int Lexer::Current() const {
  // Answers the byte as 0 to 255, or -1 past the end, so a 0xFF byte is never taken for the end.
  return m_Pos < m_Source.size() ? static_cast<unsigned char>(m_Source[m_Pos]) : -1;
}
int Lexer::At(std::size_t offset) const {
  return m_Pos + offset < m_Source.size() ? static_cast<unsigned char>(m_Source[m_Pos + offset])
                                          : -1;
}

void Lexer::Fail(const char* message, std::size_t begin) const {
  // The error's token text is the source from `begin` to the position reached.
  throw SyntaxError{message, std::string(m_Source.substr(begin, m_Pos - begin)), m_Line};
}

Token Lexer::Make(Tok kind, std::size_t begin, int line, char ch) const {
  Token token;
  token.kind = kind;
  token.ch = ch;
  token.line = line;
  token.text = m_Source.substr(begin, m_Pos - begin);
  return token;
}

Token Lexer::Next() {
  // Blanks, line breaks and comments continue the loop, so `begin` and `line` are taken afresh for
  // the token that follows.
  for (;;) {
    const std::size_t begin = m_Pos;
    const int line = m_Line;
    const int c = Current();
    switch (c) {
      case -1:
        return Make(Tok::kEof, begin, line);
      case ' ':
      case '\t':
      case '\r':
        ++m_Pos;
        continue;
      case '\n':
        ++m_Pos;
        ++m_Line;
        continue;
      case '-':
        ++m_Pos;
        // "--" runs to the line's end; the newline is left for the next round to count.
        if (Current() != '-') return Make(Tok::kChar, begin, line, '-');
        while (m_Pos < m_Source.size() && m_Source[m_Pos] != '\n') ++m_Pos;
        continue;
      case '[':
        ++m_Pos;
        if (Current() != '[') return Make(Tok::kChar, begin, line, '[');
        return LongString(begin, line);
      case '=':
      case '<':
      case '>':
      case '~': {
        ++m_Pos;
        if (Current() != '=') return Make(Tok::kChar, begin, line, static_cast<char>(c));
        ++m_Pos;
        // The byte before '=' picks the token: "==", "<=", ">=" or "~=".
        const Tok kind = c == '=' ? Tok::kEq : c == '<' ? Tok::kLe : c == '>' ? Tok::kGe : Tok::kNe;
        return Make(kind, begin, line);
      }
      case '"':
      case '\'':
        return ShortString(begin, line, static_cast<char>(c));
      case '.':
        ++m_Pos;
        if (Current() == '.') {
          ++m_Pos;
          if (Current() == '.') {
            ++m_Pos;
            return Make(Tok::kDots, begin, line);
          }
          return Make(Tok::kConcat, begin, line);
        }
        // ".5" is read as a number; a '.' followed by anything else is a single character.
        if (!IsDigit(Current())) return Make(Tok::kChar, begin, line, '.');
        return Number(begin, line);
      case '$':
        ++m_Pos;
        Fail("unexpected `$' (pragmas are no longer supported)", begin);
      default:
        if (IsDigit(c)) return Number(begin, line);
        if (IsNameStart(c)) return Name(begin, line);
        ++m_Pos;
        // A control byte is reported by its hex code; any other byte becomes a kChar token.
        if (std::iscntrl(c)) {
          char code[16];
          FormatTextInto(code, sizeof code, "0x%02X", static_cast<unsigned>(c));
          throw SyntaxError{"invalid control char", code, m_Line};
        }
        return Make(Tok::kChar, begin, line, static_cast<char>(c));
    }
  }
}

Token Lexer::Name(std::size_t begin, int line) {
  while (IsNameChar(Current())) ++m_Pos;
  Token token = Make(Tok::kName, begin, line);
  token.kind = Reserved(token.text);
  // Counts the underscores after "_L40": "_L40___y" raises m_HiddenUnderscores to at least 3, and
  // a name of exactly "_L40" to at least 0.
  if (token.text.substr(0, kHiddenPrefix.size()) == kHiddenPrefix) {
    int underscores = 0;
    while (kHiddenPrefix.size() + underscores < token.text.size() &&
           token.text[kHiddenPrefix.size() + underscores] == '_') {
      ++underscores;
    }
    m_HiddenUnderscores = std::max(m_HiddenUnderscores, underscores);
  }
  return token;
}

// Called at the first digit or after a leading '.'.
Token Lexer::Number(std::size_t begin, int line) {
  while (IsDigit(Current())) ++m_Pos;
  if (Current() == '.') {
    ++m_Pos;
    // "3..x" fails here instead of being read as "3." followed by ".x".
    if (Current() == '.') {
      ++m_Pos;
      Fail("ambiguous syntax (decimal point x string concatenation)", begin);
    }
  }
  while (IsDigit(Current())) ++m_Pos;
  // The exponent's digits may be missing; WholeNumber then rejects the token.
  if (Current() == 'e' || Current() == 'E') {
    ++m_Pos;
    if (Current() == '+' || Current() == '-') ++m_Pos;
    while (IsDigit(Current())) ++m_Pos;
  }
  Token token = Make(Tok::kNumber, begin, line);
  if (!WholeNumber(token.text)) Fail("malformed number", begin);
  return token;
}

Token Lexer::ShortString(std::size_t begin, int line, char delimiter) {
  ++m_Pos;
  // The decoded value is appended straight into m_Strings from `start`; `value` is only another
  // name for that buffer.
  const std::size_t start = m_Strings.size();
  std::string& value = m_Strings;
  // 4.0 names the string read so far, decoded, as the last token.
  const auto fail = [&](const char* message) {
    // The message's token is the opening delimiter followed by what has been decoded so far.
    throw SyntaxError{message, delimiter + value.substr(start), m_Line};
  };
  for (;;) {
    const int c = Current();
    if (c == delimiter) break;
    // A raw line break ends the string as unfinished, whereas a backslash before it keeps the line
    // break and counts the line.
    if (c == -1 || c == '\n') fail("unfinished string");
    ++m_Pos;
    if (c != '\\') {
      value += static_cast<char>(c);
      continue;
    }
    const int e = Current();
    switch (e) {
      case 'a':
        value += '\a';
        ++m_Pos;
        break;
      case 'b':
        value += '\b';
        ++m_Pos;
        break;
      case 'f':
        value += '\f';
        ++m_Pos;
        break;
      case 'n':
        value += '\n';
        ++m_Pos;
        break;
      case 'r':
        value += '\r';
        ++m_Pos;
        break;
      case 't':
        value += '\t';
        ++m_Pos;
        break;
      case 'v':
        value += '\v';
        ++m_Pos;
        break;
      case '\n':
        value += '\n';
        ++m_Pos;
        ++m_Line;
        break;
      case -1:
        fail("unfinished string");
        break;
      default:
        if (!IsDigit(e)) {
          // Any other escaped character stands for itself: "\q" gives "q".
          value += static_cast<char>(e);
          ++m_Pos;
        } else {
          int code = 0;
          int digits = 0;
          // At most three decimal digits: "\0123" gives byte 12 followed by '3', and "\300" fails
          // as too large.
          do {
            code = 10 * code + (Current() - '0');
            ++m_Pos;
          } while (++digits < 3 && IsDigit(Current()));
          if (code > 255) fail("escape sequence too large");
          value += static_cast<char>(code);
        }
    }
  }
  ++m_Pos;
  return StringToken(begin, line, start);
}

// "[[" has been read; 4.0 long strings nest and keep a first line break.
Token Lexer::LongString(std::size_t begin, int line) {
  // Skips the second '['; the value is copied raw from here, with no escapes decoded.
  ++m_Pos;
  const std::size_t start = m_Pos;
  int depth = 0;
  for (;;) {
    const int c = Current();
    if (c == -1) Fail("unfinished long string", begin);
    // A nested "[[" raises the depth; a "]]" at depth 0 closes the string, and any other "]]"
    // lowers it.
    if (c == '[' && At(1) == '[') {
      ++depth;
      m_Pos += 2;
    } else if (c == ']' && At(1) == ']') {
      if (depth == 0) break;
      --depth;
      m_Pos += 2;
    } else {
      if (c == '\n') ++m_Line;
      ++m_Pos;
    }
  }
  const std::size_t value = m_Strings.size();
  m_Strings.append(m_Source.substr(start, m_Pos - start));
  // Steps over the closing "]]", which is left out of the value.
  m_Pos += 2;
  return StringToken(begin, line, value);
}

// The decoded value is what `strings` holds from `start` on.
Token Lexer::StringToken(std::size_t begin, int line, std::size_t start) {
  Token token = Make(Tok::kString, begin, line);
  // The string's offset and length must fit in the 32-bit Text.
  if (m_Strings.size() > UINT32_MAX) throw SyntaxError{"chunk too long", "", line};
  token.string = {static_cast<std::uint32_t>(start),
                  static_cast<std::uint32_t>(m_Strings.size() - start)};
  return token;
}

std::string TokenName(Tok kind, char ch) {
  switch (kind) {
    case Tok::kEof:
      return "<eof>";
    case Tok::kName:
      return "<name>";
    case Tok::kNumber:
      return "<number>";
    case Tok::kString:
      return "<string>";
    case Tok::kConcat:
      return "..";
    case Tok::kDots:
      return "...";
    case Tok::kEq:
      return "==";
    case Tok::kGe:
      return ">=";
    case Tok::kLe:
      return "<=";
    case Tok::kNe:
      return "~=";
    case Tok::kChar:
      return std::string(1, ch);
    default:
      // Reserved words are turned back into their text by the same index that Reserved uses.
      return std::string(kReservedWords[static_cast<int>(kind) - static_cast<int>(Tok::kAnd)]);
  }
}

}  // namespace lua40
