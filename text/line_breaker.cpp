#include "text/line_breaker.h"

#include <cstring>

#include "text/text_font.h"

namespace {

bool Matches(const TextStep& step, const char* p, std::span<const std::string_view> table) {
  const std::size_t bytes = std::size_t(step.Bytes(p));
  for (std::string_view entry : table) {
    if (entry.size() <= bytes && std::memcmp(p, entry.data(), entry.size()) == 0) return true;
  }
  return false;
}

}  // namespace

const char* CWesternLineBreaker::FindBreak(const char* paragraph, const char* line,
                                           const char* overflow, std::int32_t* skip) const {
  const TextStep step = m_Font->Step();
  const char blank = char(m_Font->m_Blank);
  const char tab = char(m_Font->m_Tab);
  auto isSpace = [&](const char* p) { return *p == blank || *p == tab; };
  *skip = 0;
  const char* r = step.Previous(line, overflow);
  if (!r) return line;
  // A mark that would start the next line stays with its word: the run before it is passed.
  const char* mark = r;
  while (*mark == blank && !step.AtEnd(mark)) mark = step.Next(mark);
  bool guarded = *mark == '?' || *mark == '!' || *mark == ':';
  for (;;) {
    if (r == line) return line;
    if (isSpace(r)) {
      std::int32_t passed = 0;
      while (r != line && isSpace(r)) {
        ++passed;
        r = step.Previous(line, r);
      }
      if (!guarded) {
        // A run that reaches a later line's start goes on before it: no break point on the line.
        if (r == line && isSpace(r) && line != paragraph) return line;
        // One that reaches the paragraph's start breaks after it: an indented first word that
        // overflows goes to the next line whole.
        *skip = passed;
        return step.Next(r);
      }
      guarded = false;
      continue;
    }
    r = step.Previous(line, r);
  }
}

const char* CEastAsianLineBreaker::FindBreak(const char* /*paragraph*/, const char* line,
                                             const char* overflow, std::int32_t* skip) const {
  const TextStep step = m_Font->Step();
  *skip = 0;
  const char* r = step.Previous(line, overflow);
  if (!r) return line;
  if (Matches(step, r, m_Tables.m_Hanging)) return step.Next(r);
  for (const char* before = step.Previous(line, r);
       before && Matches(step, before, m_Tables.m_NoEnd); before = step.Previous(line, r)) {
    r = before;
  }
  while (Matches(step, r, m_Tables.m_NoBegin)) {
    if (r == line) return line;
    r = step.Previous(line, r);
  }
  return r;
}
