#pragma once
// 4.0's pattern matcher, the one the 4.0 library's strfind and gsub share: 4.0's items, classes,
// captures and errors over 5.1's stack (script/lua40/pattern.cpp). No other file matches a 4.0
// pattern (scripts/check-one-way).
#include <cstddef>
#include <lua.hpp>

namespace lua40lib {

constexpr int kPatternCaptures = 32;
constexpr std::ptrdiff_t kCaptureOpen = -1;  // a capture's length while it is open
struct PatternCapture {
  const char* start;
  std::ptrdiff_t length;
};
struct PatternCaptures {
  int level;
  PatternCapture capture[kPatternCaptures];
};
// The end of a match of 4.0's `pattern` (read up to its first zero byte, without the anchor)
// starting at `at` in the subject, or null; its errors are raised.
const char* MatchPattern(lua_State* L, const char* subject, std::size_t length, const char* at,
                         const char* pattern, PatternCaptures* captures);
// A capture of the match, and all of them (answers their count); an open one is refused.
void PushCapture(lua_State* L, const PatternCaptures& captures, int index);
int PushCaptures(lua_State* L, const PatternCaptures& captures);
// The capture that "%digit" names in a pattern or a replacement (0-based); others are refused.
int CheckCaptureIndex(lua_State* L, const PatternCaptures& captures, char digit);

}  // namespace lua40lib
