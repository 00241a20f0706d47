// The Lua 4.0 translator: any text gives a translation or a syntax error, and a translation
// must compile under Lua 5.1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <string_view>

#include "fuzz/support/limits.h"
#include "script/lua40/translate.h"

namespace {
// Inputs up to the first number; no one allocation beyond the second times the input's size and the
// third: the translation and Lua's compiled chunk.
constexpr fuzz::Limits kLimits{1 << 17, 32, 4 << 20};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::UseLimits(kLimits, argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::CBoundedRun run(kLimits, size);
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const lua40::Translation translation = lua40::Translate(source);
  if (!translation.ok) return 0;
  lua_State* L = luaL_newstate();
  if (luaL_loadbuffer(L, translation.text.data(), translation.text.size(), "=fuzz") != 0) {
    const std::string_view message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    // 5.1's own limits (too many locals, upvalues, syntax levels, a jump or a table too long)
    // are refusals it makes by itself, as 4.0 has its own; anything else means the
    // translation is not a 5.1 chunk.
    static constexpr std::string_view kLimits[] = {"too many", "has more than", "overflow",
                                                   "too long", "not enough memory"};
    bool limit = false;
    for (std::string_view words : kLimits) limit = limit || message.find(words) != message.npos;
    if (!limit) {
      std::fprintf(stderr, "translation does not compile: %.*s\n", int(message.size()),
                   message.data());
      std::abort();
    }
  }
  lua_close(L);
  return 0;
}
