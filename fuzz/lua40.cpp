// The Lua 4.0 translator: any text gives a translation or a syntax error, and a translation
// must compile under Lua 5.1. An input of the archive form is a script file read as the script
// host reads one; any other is the text itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <string>
#include <string_view>

#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"
#include "script/lua40/translate.h"
#include "script/script_source.h"

// The bounds, in bytes a byte of input and a floor: one allocation, the translation and Lua's
// compiled chunk; the heap held at once, the translation, the Lua state and its compiled chunk at
// once.
QZR_FUZZ_LIMITS(.maxLength = 1 << 17, .largest = {32, 4 << 20}, .live = {64, 8 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::InputEntry entry = fuzz::ReadInputEntry(data, size);
  if (entry.archived) fuzz::CGameFolder::Get().PutInput("SCP\\Test.scp", data, size);
  const fuzz::CBoundedRun run(kLimits, entry.size);
  std::string file;
  std::string_view source(reinterpret_cast<const char*>(entry.data), entry.size);
  if (entry.archived) {
    if (!ReadScriptFile("SCP\\Test.scp", file)) return 0;
    source = file;
  }
  const lua40::Translation translation = lua40::Translate(source);
  if (!translation.ok) return 0;
  lua_State* L = luaL_newstate();
  if (luaL_loadbuffer(L, translation.text.data(), translation.text.size(), "=fuzz") != 0) {
    const std::string_view message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    if (!lua40::IsLoadLimit(message)) {
      std::fprintf(stderr, "translation does not compile: %.*s\n", int(message.size()),
                   message.data());
      std::abort();
    }
  }
  lua_close(L);
  return 0;
}
