// 4.0's format: "%n$" picks the value, a width or precision has at most two digits, %c %d %i
// take an int and %o %u %x %X an unsigned one, %q quotes as 4.0 does, and %s keeps a text of 100
// bytes or more whole when it has no precision. Each directive, checked here, is written by the
// C library's printf: the one place a script's text becomes a printf format.
#include "script/lua40/format.h"

#include <charconv>
#include <cstring>
#include <lua.hpp>

#include "platform/system/format_text.h"
#include "script/lua40lib.h"
#include "script/script_number.h"

// Every function here may raise script errors, which unwind by longjmp: no local of a type
// with a destructor may live in them.

namespace lua40lib {
namespace {

// %q as 4.0 writes it: only '"', '\', line breaks and zeros are escaped.
void AddQuoted(lua_State* L, luaL_Buffer* buffer, int arg) {
  std::size_t length = 0;
  const char* text = CheckText(L, arg, &length);
  luaL_addchar(buffer, '"');
  for (std::size_t i = 0; i < length; ++i) {
    switch (text[i]) {
      case '"':
      case '\\':
      case '\n':
        luaL_addchar(buffer, '\\');
        luaL_addchar(buffer, text[i]);
        break;
      case '\0':
        luaL_addlstring(buffer, "\\000", 4);
        break;
      default:
        luaL_addchar(buffer, text[i]);
    }
  }
  luaL_addchar(buffer, '"');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int Format(lua_State* L) {
  constexpr std::ptrdiff_t kMaxDirective = 18;  // flags, width and precision
  // 4.0 reads the format as a C string: it ends at its first zero byte.
  const char* format = CheckText(L, 1, nullptr);
  const char* const end = format + std::strlen(format);
  int arg = 1;
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (const char* c = format; c < end;) {
    if (*c != '%') {
      const void* percent = std::memchr(c, '%', static_cast<std::size_t>(end - c));
      const char* const next = percent != nullptr ? static_cast<const char*>(percent) : end;
      luaL_addlstring(&buffer, c, static_cast<std::size_t>(next - c));
      c = next;
      continue;
    }
    if (++c < end && *c == '%') {
      luaL_addchar(&buffer, *c++);
      continue;
    }
    if (end - c >= 2 && IsDigit(c[0]) && c[1] == '$') {
      arg = c[0] - '0';
      c += 2;
    }
    ++arg;
    const char* const directive = c;
    while (c < end && std::strchr("-+ #0", *c) != nullptr) ++c;
    const char* digits = c;
    while (c < end && IsDigit(*c)) ++c;
    const bool longWidth = c - digits > 2;
    if (c < end && *c == '.') ++c;
    digits = c;
    while (c < end && IsDigit(*c)) ++c;
    const std::ptrdiff_t precision = c - digits;
    if (longWidth || precision > 2 || c - directive > kMaxDirective) {
      return luaL_error(L, "invalid format (width or precision too long)");
    }
    const char conversion = c < end ? *c : '\0';
    // The commonest directives, bare "%d" and "%s", written here as the C library writes them.
    if (c == directive && (conversion == 'd' || conversion == 's')) {
      ++c;
      if (conversion == 'd') {
        char digits[16];
        const auto written =
            std::to_chars(digits, digits + sizeof digits, CheckScriptInteger<int>(L, arg));
        luaL_addlstring(&buffer, digits, static_cast<std::size_t>(written.ptr - digits));
      } else {
        std::size_t length = 0;
        const char* text = CheckText(L, arg, &length);
        if (length >= 100) {
          lua_pushvalue(L, arg);
          luaL_addvalue(&buffer);
        } else {
          luaL_addstring(&buffer, text);  // up to a zero byte, as "%s" writes it
        }
      }
      continue;
    }
    char form[kMaxDirective + 4] = "%";
    std::memcpy(form + 1, directive, static_cast<std::size_t>(c - directive));
    form[c - directive + 1] = conversion;
    form[c - directive + 2] = '\0';
    if (c < end) ++c;
    char item[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    switch (conversion) {
      case 'c':
      case 'd':
      case 'i':
        FormatTextInto(item, sizeof item, form, CheckScriptInteger<int>(L, arg));
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        // Taken modulo 2^32, as 4.0 did: -1 is written ffffffff.
        FormatTextInto(item, sizeof item, form,
                       static_cast<unsigned>(CheckScriptInteger<long long>(L, arg)));
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        FormatTextInto(item, sizeof item, form, luaL_checknumber(L, arg));
        break;
      case 'q':
        AddQuoted(L, &buffer, arg);
        continue;
      case 's': {
        std::size_t length = 0;
        const char* text = CheckText(L, arg, &length);
        if (precision == 0 && length >= 100) {
          lua_pushvalue(L, arg);
          luaL_addvalue(&buffer);
          continue;
        }
        FormatTextInto(item, sizeof item, form, text);
        break;
      }
      default:
        return luaL_error(L, "invalid option in `format'");
    }
#pragma GCC diagnostic pop
    luaL_addstring(&buffer, item);
  }
  luaL_pushresult(&buffer);
  return 1;
}

}  // namespace lua40lib
