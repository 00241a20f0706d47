// The 4.0 string functions: strlen, strsub, strlower, strupper, strrep, strbyte, strfind and
// gsub over 4.0's patterns (script/lua40/pattern.h), and format (script/lua40/format.h).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <lua.hpp>
#include <string_view>

#include "platform/files/count_rule.h"
#include "script/lua40/format.h"
#include "script/lua40/pattern.h"
#include "script/lua40lib.h"
#include "script/lua_run.h"
#include "script/script_number.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

namespace lua40lib {
namespace {

// A negative position counts from the end of the text. Positions are read as long long: none
// that a text can have is clamped, and no sum here can overflow.
long long Position(long long position, std::size_t length) {
  return position >= 0 ? position : static_cast<long long>(length) + position + 1;
}

int Lower(int c) { return std::tolower(c); }
int Upper(int c) { return std::toupper(c); }

template <int (*Convert)(int)>
int ChangeCase(lua_State* L) {
  std::size_t length = 0;
  const char* text = CheckText(L, 1, &length);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (std::size_t i = 0; i < length; ++i) {
    luaL_addchar(&buffer, static_cast<char>(Convert(static_cast<unsigned char>(text[i]))));
  }
  luaL_pushresult(&buffer);
  return 1;
}

int Strlen(lua_State* L) {
  std::size_t length = 0;
  CheckText(L, 1, &length);
  lua_pushnumber(L, static_cast<lua_Number>(length));
  return 1;
}

int Strsub(lua_State* L) {
  std::size_t length = 0;
  const char* text = CheckText(L, 1, &length);
  const long long size = static_cast<long long>(length);
  const long long start = std::max(Position(CheckScriptInteger<long long>(L, 2), length), 1LL);
  const long long end = std::min(Position(OptScriptInteger<long long>(L, 3, -1), length), size);
  if (start <= end) {
    lua_pushlstring(L, text + start - 1, static_cast<std::size_t>(end - start + 1));
  } else {
    lua_pushliteral(L, "");
  }
  return 1;
}

int Strrep(lua_State* L) {
  std::size_t length = 0;
  const char* text = CheckText(L, 1, &length);
  long long count = CheckScriptInteger<long long>(L, 2);
  if (length == 0 || count <= 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  if (count > kCeilingScriptRepeatedText / static_cast<long long>(length)) {
    return luaL_error(L, "not enough memory");
  }
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  while (count-- > 0) luaL_addlstring(&buffer, text, length);
  luaL_pushresult(&buffer);
  return 1;
}

// strbyte(s [, i]): one byte; a position outside the text is refused.
int Strbyte(lua_State* L) {
  std::size_t length = 0;
  const char* text = CheckText(L, 1, &length);
  const long long position = Position(OptScriptInteger<long long>(L, 2, 1), length);
  luaL_argcheck(L, position > 0 && static_cast<std::size_t>(position) <= length, 2, "out of range");
  lua_pushnumber(L, static_cast<unsigned char>(text[position - 1]));
  return 1;
}

// Whether a pattern, read up to its first zero byte, has none of 4.0's special characters: then
// strfind searches for it as plain text.
bool IsPlain(const char* pattern) { return std::strpbrk(pattern, "^$*+?.([%-") == nullptr; }

// strfind(s, pattern [, init [, plain]]): any fourth argument searches plainly, and a start
// past the end is refused.
int Strfind(lua_State* L) {
  std::size_t length = 0;
  const char* text = CheckText(L, 1, &length);
  std::size_t patternLength = 0;
  const char* pattern = CheckText(L, 2, &patternLength);
  const long long init = Position(OptScriptInteger<long long>(L, 3, 1), length);
  luaL_argcheck(L, init >= 1 && static_cast<std::size_t>(init - 1) <= length, 3, "out of range");
  const char* const from = text + init - 1;
  if (lua_gettop(L) > 3 || IsPlain(pattern)) {
    const std::string_view rest(from, length - static_cast<std::size_t>(init - 1));
    const std::size_t found = rest.find(std::string_view(pattern, patternLength));
    if (found == std::string_view::npos) {
      lua_pushnil(L);
      return 1;
    }
    const long long first = init + static_cast<long long>(found);
    lua_pushnumber(L, static_cast<lua_Number>(first));
    lua_pushnumber(L, static_cast<lua_Number>(first + static_cast<long long>(patternLength) - 1));
    return 2;
  }
  const bool anchor = *pattern == '^';
  if (anchor) ++pattern;
  PatternCaptures captures;
  const char* const end = text + length;
  for (const char* s = from;; ++s) {
    if (const char* matched = MatchPattern(L, text, length, s, pattern, &captures)) {
      lua_pushnumber(L, static_cast<lua_Number>(s - text + 1));
      lua_pushnumber(L, static_cast<lua_Number>(matched - text));
      return PushCaptures(L, captures) + 2;
    }
    if (anchor || s == end) break;
  }
  lua_pushnil(L);
  return 1;
}

// Adds gsub's replacement text for one match: "%1".."%9" name captures, "%" and any other
// character is that character, and a "%" that ends the text adds the zero byte that 4.0 read
// after it.
void AddReplacement(lua_State* L, luaL_Buffer* buffer, const char* text, std::size_t length,
                    const PatternCaptures& captures) {
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != '%') {
      luaL_addchar(buffer, text[i]);
    } else if (++i == length) {
      luaL_addchar(buffer, '\0');
    } else if (text[i] >= '0' && text[i] <= '9') {
      const PatternCapture& capture = captures.capture[CheckCaptureIndex(L, captures, text[i])];
      luaL_addlstring(buffer, capture.start, static_cast<std::size_t>(capture.length));
    } else {
      luaL_addchar(buffer, text[i]);
    }
  }
}

// gsub(s, pattern, replacement [, n]) as 4.0 has it: a function gets the captures only (none
// when the pattern has none) and a result that is neither text nor number removes the match;
// "%1".."%9" in a text name captures; a table is refused.
int Gsub(lua_State* L) {
  std::size_t length = 0;
  const char* source = CheckText(L, 1, &length);
  const char* pattern = CheckText(L, 2, nullptr);
  const long long limit = OptScriptInteger<long long>(L, 4, static_cast<long long>(length) + 1);
  luaL_argcheck(L, lua_gettop(L) >= 3 && (lua_isstring(L, 3) || lua_isfunction(L, 3)), 3,
                "string or function expected");
  const bool byFunction = lua_isfunction(L, 3);
  std::size_t replacementLength = 0;
  const char* replacement = byFunction ? nullptr : CheckText(L, 3, &replacementLength);
  const bool anchor = *pattern == '^';
  if (anchor) ++pattern;
  lua_settop(L, 3);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  // The buffer may hold stack slots: every value used below is pushed and popped above it.
  PatternCaptures captures;
  const char* s = source;
  const char* const end = source + length;
  long long count = 0;
  while (count < limit) {
    const char* matched = MatchPattern(L, source, length, s, pattern, &captures);
    if (matched != nullptr) {
      ++count;
      if (byFunction) {
        lua_pushvalue(L, 3);
        lua_call(L, PushCaptures(L, captures), 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
          const lua_Number number = lua_tonumber(L, -1);
          lua_pop(L, 1);
          PushNumberText(L, number);
        }
        if (lua_isstring(L, -1)) {
          luaL_addvalue(&buffer);
        } else {
          lua_pop(L, 1);
        }
      } else {
        AddReplacement(L, &buffer, replacement, replacementLength, captures);
      }
    }
    if (matched != nullptr && matched > s) {
      s = matched;
    } else if (s < end) {
      luaL_addchar(&buffer, *s++);
    } else {
      break;
    }
    if (anchor) break;
  }
  luaL_addlstring(&buffer, s, static_cast<std::size_t>(end - s));
  luaL_pushresult(&buffer);
  lua_pushnumber(L, static_cast<lua_Number>(count));
  return 2;
}

// strchar(i1, i2, ...): 5.1's string.char reads its codes with an unchecked cast; a code out of
// an int's range is refused here as any code past 255 is.
int Strchar(lua_State* L) {
  const int count = lua_gettop(L);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (int i = 1; i <= count; ++i) {
    const int code = CheckScriptInteger<int>(L, i);
    luaL_argcheck(L, code >= 0 && code <= 255, i, "invalid value");
    luaL_addchar(&buffer, static_cast<char>(code));
  }
  luaL_pushresult(&buffer);
  return 1;
}

int Strlower(lua_State* L) { return ChangeCase<Lower>(L); }
int Strupper(lua_State* L) { return ChangeCase<Upper>(L); }

constexpr luaL_Reg kFunctions[] = {
    {"strlen", Strlen},   {"strsub", Strsub},   {"strlower", Strlower}, {"strupper", Strupper},
    {"strrep", Strrep},   {"strbyte", Strbyte}, {"ascii", Strbyte},     {"format", Format},
    {"strfind", Strfind}, {"gsub", Gsub},       {"strchar", Strchar},   {nullptr, nullptr}};

}  // namespace

extern const Library kStringLibrary = {kFunctions, nullptr};

}  // namespace lua40lib
