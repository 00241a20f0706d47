// 4.0's patterns, matched here rather than by 5.1's string library, whose items differ: "%f" is
// a plain "f", "()" captures an empty text, a capture left open at the pattern's end closes
// nothing, a ")" that closes nothing is refused, and the errors are 4.0's words. The pattern
// ends at its first zero byte, as 4.0 reads it; the subject may hold zeros.
#include "script/lua40/pattern.h"

#include <cstring>
#include <lua.hpp>

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

namespace lua40lib {
namespace {

constexpr char kEscape = '%';

// The classes of the C locale, one bit each, for every byte: 4.0 asked the C library, whose
// answers the engine keeps in the C locale (setlocale changes nothing here).
enum ClassBit : unsigned short {
  kAlpha = 1 << 0,
  kControl = 1 << 1,
  kDigit = 1 << 2,
  kLower = 1 << 3,
  kPunct = 1 << 4,
  kSpace = 1 << 5,
  kUpper = 1 << 6,
  kHex = 1 << 7,
  kZero = 1 << 8,
};

struct ClassTable {
  unsigned short bits[256] = {};
  constexpr ClassTable() {
    for (int c = 0; c < 256; ++c) {
      unsigned short b = 0;
      const bool lower = c >= 'a' && c <= 'z';
      const bool upper = c >= 'A' && c <= 'Z';
      const bool digit = c >= '0' && c <= '9';
      if (lower || upper) b |= kAlpha;
      if (c < 32 || c == 127) b |= kControl;
      if (digit) b |= kDigit;
      if (lower) b |= kLower;
      if (upper) b |= kUpper;
      if (c > 32 && c < 127 && !lower && !upper && !digit) b |= kPunct;
      if (c == ' ' || (c >= '\t' && c <= '\r')) b |= kSpace;
      if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) b |= kHex;
      if (c == 0) b |= kZero;
      bits[c] = b;
    }
  }
};
constexpr ClassTable kClasses;

// The bits of a class letter (lower case), or 0 when the letter names no class.
constexpr unsigned short ClassOf(unsigned char letter) {
  switch (letter | 0x20) {
    case 'a':
      return kAlpha;
    case 'c':
      return kControl;
    case 'd':
      return kDigit;
    case 'l':
      return kLower;
    case 'p':
      return kPunct;
    case 's':
      return kSpace;
    case 'u':
      return kUpper;
    case 'w':
      return kAlpha | kDigit;
    case 'x':
      return kHex;
    case 'z':
      return kZero;
    default:
      return 0;
  }
}

// Whether c is in the class "%letter": an upper-case letter is the complement, and a character
// that names no class stands for itself.
bool InClass(unsigned char c, unsigned char letter) {
  const unsigned short bits = ClassOf(letter);  // non-zero for letters alone
  if (bits == 0) return c == letter;
  const bool in = (kClasses.bits[c] & bits) != 0;
  return letter <= 'Z' ? !in : in;
}

// Whether c is in the set from '[' at `open` to its ']' at `close`.
bool InSet(unsigned char c, const char* open, const char* close) {
  const char* p = open + 1;
  const bool complement = *p == '^';
  if (complement) ++p;
  for (; p < close; ++p) {
    if (*p == kEscape) {
      ++p;
      if (InClass(c, static_cast<unsigned char>(*p))) return !complement;
    } else if (p[1] == '-' && p + 2 < close) {
      if (static_cast<unsigned char>(p[0]) <= c && c <= static_cast<unsigned char>(p[2])) {
        return !complement;
      }
      p += 2;
    } else if (static_cast<unsigned char>(*p) == c) {
      return !complement;
    }
  }
  return complement;
}

// Nesting past this many items raises instead of running the stack out (4.0 had no bound).
constexpr int kMaxDepth = 2500;

struct Matcher {
  lua_State* L;
  const char* end;  // the subject's
  PatternCaptures* captures;
  int depth;
};

// Where the single class starting at p ends.
const char* ClassEnd(Matcher* m, const char* p) {
  if (*p == kEscape) {
    if (p[1] == '\0') luaL_error(m->L, "malformed pattern (ends with `%%')");
    return p + 2;
  }
  if (*p != '[') return p + 1;
  ++p;
  if (*p == '^') ++p;
  // The first character of a set is itself, even a ']'.
  do {
    if (*p == '\0') luaL_error(m->L, "malformed pattern (missing `]')");
    if (*p++ == kEscape && *p != '\0') ++p;
  } while (*p != ']');
  return p + 1;
}

bool SingleMatch(unsigned char c, const char* p, const char* classEnd) {
  switch (*p) {
    case '.':
      return true;
    case kEscape:
      return InClass(c, static_cast<unsigned char>(p[1]));
    case '[':
      return InSet(c, p, classEnd - 1);
    default:
      return static_cast<unsigned char>(*p) == c;
  }
}

const char* Match(Matcher* m, const char* s, const char* p);

// "%bxy" at s: x, then text in which x and y balance, then the y that closes the first x.
const char* MatchBalance(Matcher* m, const char* s, const char* p) {
  if (p[0] == '\0' || p[1] == '\0') luaL_error(m->L, "unbalanced pattern");
  if (s >= m->end || *s != p[0]) return nullptr;
  int open = 1;
  for (++s; s < m->end; ++s) {
    if (*s == p[1]) {
      if (--open == 0) return s + 1;
    } else if (*s == p[0]) {
      ++open;
    }
  }
  return nullptr;
}

// "%1".."%9" at s: the same text as the capture.
const char* MatchBackReference(Matcher* m, const char* s, char digit) {
  const PatternCapture& capture =
      m->captures->capture[CheckCaptureIndex(m->L, *m->captures, digit)];
  const auto length = static_cast<std::size_t>(capture.length);
  if (static_cast<std::size_t>(m->end - s) >= length &&
      std::memcmp(capture.start, s, length) == 0) {
    return s + length;
  }
  return nullptr;
}

const char* StartCapture(Matcher* m, const char* s, const char* p) {
  PatternCaptures* captures = m->captures;
  if (captures->level >= kPatternCaptures) luaL_error(m->L, "too many captures");
  captures->capture[captures->level] = {s, kCaptureOpen};
  ++captures->level;
  const char* result = Match(m, s, p);
  if (result == nullptr) --captures->level;
  return result;
}

const char* EndCapture(Matcher* m, const char* s, const char* p) {
  PatternCaptures* captures = m->captures;
  int index = captures->level - 1;
  while (index >= 0 && captures->capture[index].length != kCaptureOpen) --index;
  if (index < 0) luaL_error(m->L, "invalid pattern capture");
  PatternCapture& capture = captures->capture[index];
  capture.length = s - capture.start;
  const char* result = Match(m, s, p);
  if (result == nullptr) capture.length = kCaptureOpen;
  return result;
}

// The longest run of the class that lets the rest match.
const char* MaxExpand(Matcher* m, const char* s, const char* p, const char* classEnd) {
  std::ptrdiff_t count = 0;
  while (s + count < m->end && SingleMatch(static_cast<unsigned char>(s[count]), p, classEnd)) {
    ++count;
  }
  for (; count >= 0; --count) {
    if (const char* result = Match(m, s + count, classEnd + 1)) return result;
  }
  return nullptr;
}

// The shortest run of the class that lets the rest match.
const char* MinExpand(Matcher* m, const char* s, const char* p, const char* classEnd) {
  for (;;) {
    if (const char* result = Match(m, s, classEnd + 1)) return result;
    if (s < m->end && SingleMatch(static_cast<unsigned char>(*s), p, classEnd)) {
      ++s;
    } else {
      return nullptr;
    }
  }
}

// The end of a match of p at s, or null. Plain items loop here; an item that may have to try
// again (a repetition, a capture) nests, so the depth counts those items alone.
const char* MatchItems(Matcher* m, const char* s, const char* p) {
  for (;;) {
    switch (*p) {
      case '\0':
        return s;
      case '(':
        return StartCapture(m, s, p + 1);
      case ')':
        return EndCapture(m, s, p + 1);
      case '$':
        if (p[1] == '\0') return s == m->end ? s : nullptr;
        break;
      case kEscape:
        if (p[1] >= '0' && p[1] <= '9') {
          s = MatchBackReference(m, s, p[1]);
          if (s == nullptr) return nullptr;
          p += 2;
          continue;
        }
        if (p[1] == 'b') {
          s = MatchBalance(m, s, p + 2);
          if (s == nullptr) return nullptr;
          p += 4;
          continue;
        }
        break;
      default:
        break;
    }
    const char* classEnd = ClassEnd(m, p);
    const bool single = s < m->end && SingleMatch(static_cast<unsigned char>(*s), p, classEnd);
    switch (*classEnd) {
      case '?':
        if (single) {
          if (const char* result = Match(m, s + 1, classEnd + 1)) return result;
        }
        p = classEnd + 1;
        continue;
      case '*':
        return MaxExpand(m, s, p, classEnd);
      case '+':
        return single ? MaxExpand(m, s + 1, p, classEnd) : nullptr;
      case '-':
        return MinExpand(m, s, p, classEnd);
      default:
        if (!single) return nullptr;
        ++s;
        p = classEnd;
        continue;
    }
  }
}

const char* Match(Matcher* m, const char* s, const char* p) {
  if (++m->depth > kMaxDepth) luaL_error(m->L, "pattern too complex");
  const char* result = MatchItems(m, s, p);
  --m->depth;
  return result;
}

}  // namespace

const char* MatchPattern(lua_State* L, const char* subject, std::size_t length, const char* at,
                         const char* pattern, PatternCaptures* captures) {
  Matcher m{L, subject + length, captures, 0};
  captures->level = 0;
  return Match(&m, at, pattern);
}

void PushCapture(lua_State* L, const PatternCaptures& captures, int index) {
  const PatternCapture& capture = captures.capture[index];
  if (capture.length == kCaptureOpen) luaL_error(L, "unfinished capture");
  lua_pushlstring(L, capture.start, static_cast<std::size_t>(capture.length));
}

int PushCaptures(lua_State* L, const PatternCaptures& captures) {
  luaL_checkstack(L, captures.level, "too many captures");
  for (int i = 0; i < captures.level; ++i) PushCapture(L, captures, i);
  return captures.level;
}

int CheckCaptureIndex(lua_State* L, const PatternCaptures& captures, char digit) {
  const int index = digit - '1';
  if (index < 0 || index >= captures.level || captures.capture[index].length == kCaptureOpen) {
    luaL_error(L, "invalid capture index");
  }
  return index;
}

}  // namespace lua40lib
