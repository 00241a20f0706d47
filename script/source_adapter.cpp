/*
 * Rewrites Lua 4.0 source for Lua 5.1 in one left-to-right pass: Run copies comments, strings and
 * numerals whole, blanks out '%', and hands names to Name. On "for", TableLoop looks ahead and
 * FindLoopDo locates the loop's "do". The positions of those "do"s wait in m_LoopDos until Name
 * reaches them, and only then is ", nil " written. No rewrite inserts a line break.
 */
#include "script/source_adapter.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <vector>

namespace {

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// The only characters TableLoop skips between the words of a loop header; a comment there ends the
// match, and the loop is then copied unchanged.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

class Adapter {
 public:
  explicit Adapter(std::string_view source) : m_Source(source) {
    m_Out.reserve(source.size() + 16);
  }

  // Each branch consumes at least one character. The output is moved out at the end, so each
  // Adapter serves a single call.
  std::string Run() {
    while (m_Pos < m_Source.size()) {
      const char c = m_Source[m_Pos];
      if (c == '-' && Peek(1) == '-') {
        Comment();
      } else if (c == '"' || c == '\'') {
        ShortString(c);
      } else if (c == '[' && Peek(1) == '[') {
        LongString();
      } else if (c == '%') {
        m_Out += ' ';
        ++m_Pos;
      } else if (IsNameStart(c)) {
        Name();
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        Number();
      } else {
        m_Out += c;
        ++m_Pos;
      }
    }
    return std::move(m_Out);
  }

 private:
  char Peek(std::size_t offset) const {
    return m_Pos + offset < m_Source.size() ? m_Source[m_Pos + offset] : '\0';
  }

  // To the end of the line; 5.1 would read "--[[" as the start of a block comment.
  void Comment() {
    m_Out += "--";
    m_Pos += 2;
    // Example: "--[==[ x" becomes "-- [==[ x"; a "--[" without a second '[' after its '=' signs is
    // left as written.
    if (Peek(0) == '[') {
      std::size_t i = 1;
      while (Peek(i) == '=') ++i;
      if (Peek(i) == '[') m_Out += ' ';
    }
    while (m_Pos < m_Source.size() && m_Source[m_Pos] != '\n') m_Out += m_Source[m_Pos++];
  }

  void ShortString(char quote) {
    m_Out += m_Source[m_Pos++];
    while (m_Pos < m_Source.size()) {
      const char c = m_Source[m_Pos];
      // An escaped quote or line break does not end the string; a backslash as the last byte is
      // copied alone below.
      if (c == '\\' && m_Pos + 1 < m_Source.size()) {
        m_Out += c;
        m_Out += m_Source[m_Pos + 1];
        m_Pos += 2;
        continue;
      }
      m_Out += c;
      ++m_Pos;
      if (c == quote || c == '\n') return;  // an unfinished string is the parser's to report
    }
  }

  // 4.0 long strings nest; 5.1 refuses "[[" inside "[[...]]" unless the delimiters have a level.
  void LongString() {
    const std::size_t start = m_Pos;
    std::size_t i = m_Pos + 2;
    int depth = 1;
    bool nested = false;
    // Counts "[[" and "]]" pairs: "[[a [[b]] c]]" reaches depth 2 and closes at the final "]]",
    // with i just past it.
    while (i < m_Source.size() && depth > 0) {
      if (m_Source[i] == '[' && i + 1 < m_Source.size() && m_Source[i + 1] == '[') {
        ++depth;
        nested = true;
        i += 2;
      } else if (m_Source[i] == ']' && i + 1 < m_Source.size() && m_Source[i + 1] == ']') {
        --depth;
        i += 2;
      } else {
        ++i;
      }
    }
    if (depth > 0 || !nested) {  // unfinished ones are the parser's to report
      m_Out.append(m_Source.substr(start, i - start));
      m_Pos = i;
      return;
    }
    // The content excludes both outer delimiters. The level grows until no closing delimiter of
    // that level occurs inside: "a [[b]] c" holds no "]=]", giving "[=[a [[b]] c]=]".
    const std::string_view content = m_Source.substr(start + 2, i - 2 - (start + 2));
    std::string equals = "=";
    while (content.find("]" + equals + "]") != std::string_view::npos) equals += '=';
    m_Out += '[' + equals + '[';
    m_Out.append(content);
    m_Out += ']' + equals + ']';
    m_Pos = i;
  }

  // Copies a numeral as one piece, exponent sign included ("1e-5"), so letters inside it never
  // start a Name.
  void Number() {
    while (m_Pos < m_Source.size()) {
      const char c = m_Source[m_Pos];
      const bool exponentSign = (c == '+' || c == '-') && m_Pos > 0 &&
                                (m_Source[m_Pos - 1] == 'e' || m_Source[m_Pos - 1] == 'E');
      if (!IsNameChar(c) && c != '.' && !exponentSign) return;
      m_Out += c;
      ++m_Pos;
    }
  }

  void Name() {
    const std::size_t start = m_Pos;
    while (m_Pos < m_Source.size() && IsNameChar(m_Source[m_Pos])) ++m_Pos;
    const std::string_view name = m_Source.substr(start, m_Pos - start);
    const auto loopDo = std::find(m_LoopDos.begin(), m_LoopDos.end(), start);
    // Only the "do" that FindLoopDo located matches, and its position is dropped once used; other
    // "do"s, including those of loops written inside the expression, are copied plain.
    if (name == "do" && loopDo != m_LoopDos.end()) {
      m_LoopDos.erase(loopDo);
      m_Out += ", nil ";
    }
    m_Out.append(name);
    if (name == "for") TableLoop();
  }

  // The end of the string, long string or comment that starts at `i` (`i` when none does).
  std::size_t SkipText(std::size_t i) const {
    // A short string ends just past its closing quote or line break, and a comment ends just
    // before its newline. Long strings count nesting as LongString does. The min caps an index
    // that a trailing backslash pushed past the end.
    const std::size_t size = m_Source.size();
    const char c = m_Source[i];
    const char next = i + 1 < size ? m_Source[i + 1] : '\0';
    if (c == '-' && next == '-') {
      while (i < size && m_Source[i] != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      for (++i; i < size && m_Source[i] != c && m_Source[i] != '\n'; ++i) {
        if (m_Source[i] == '\\') ++i;
      }
      if (i < size) ++i;
    } else if (c == '[' && next == '[') {
      int depth = 0;
      while (i < size) {
        if (m_Source.compare(i, 2, "[[") == 0) {
          ++depth;
          i += 2;
        } else if (m_Source.compare(i, 2, "]]") == 0) {
          i += 2;
          if (--depth == 0) break;
        } else {
          ++i;
        }
      }
    }
    return std::min(i, size);
  }

  // The "do" that ends a loop header whose expression starts at `i`: the first one outside
  // texts and outside the blocks of functions written in the expression.
  std::size_t FindLoopDo(std::size_t i) const {
    // depth counts blocks opened in the expression: "function", "if", "repeat" and any "do" (which
    // covers "while" and "for"), each closed by "end" or "until". An unmatched "end" or "until",
    // or the end of the source, gives npos, and then no ", nil" is added. E.g. "f(function() if a
    // then end end) do" returns the last "do".
    int depth = 0;
    while (i < m_Source.size()) {
      const std::size_t skipped = SkipText(i);
      if (skipped != i) {
        i = skipped;
        continue;
      }
      if (!IsNameChar(m_Source[i])) {
        ++i;
        continue;
      }
      const std::size_t begin = i;
      while (i < m_Source.size() && IsNameChar(m_Source[i])) ++i;
      const std::string_view word = m_Source.substr(begin, i - begin);
      if (word == "do") {
        if (depth == 0) return begin;
        ++depth;
      } else if (word == "function" || word == "if" || word == "repeat") {
        ++depth;
      } else if (word == "end" || word == "until") {
        if (depth == 0) break;
        --depth;
      }
    }
    return std::string_view::npos;
  }

  // After "for": NAME "," NAME "in" gets "next," after the "in".
  void TableLoop() {
    // i scans ahead without writing, and nothing changes until the whole pattern has matched. So
    // "for i = 1, n do" and "for k in t do" are copied unchanged.
    std::size_t i = m_Pos;
    auto skipBlanks = [&] {
      while (i < m_Source.size() && IsBlank(m_Source[i])) ++i;
    };
    auto readName = [&]() -> std::string_view {
      const std::size_t begin = i;
      if (i < m_Source.size() && IsNameStart(m_Source[i])) {
        while (i < m_Source.size() && IsNameChar(m_Source[i])) ++i;
      }
      return m_Source.substr(begin, i - begin);
    };
    skipBlanks();
    if (readName().empty()) return;
    skipBlanks();
    if (i >= m_Source.size() || m_Source[i] != ',') return;
    ++i;
    skipBlanks();
    if (readName().empty()) return;
    skipBlanks();
    if (readName() != "in") return;
    m_Out.append(m_Source.substr(m_Pos, i - m_Pos));
    m_Out += " next,";
    m_Pos = i;
    // 4.0 takes one value, the table: ", nil" before the "do" keeps a call's other results
    // from becoming the loop's first key.
    const std::size_t loopDo = FindLoopDo(i);
    if (loopDo != std::string_view::npos) m_LoopDos.push_back(loopDo);
  }

  std::string_view m_Source;
  std::size_t m_Pos = 0;
  std::string m_Out;
  std::vector<std::size_t> m_LoopDos;  // "do"s of table loops still ahead
};

}  // namespace

std::string AdaptLua40Source(std::string_view source) { return Adapter(source).Run(); }
