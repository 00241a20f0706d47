#pragma once
// The script-driven targets' input: a program whose bytes the target's loop and every handler
// it reaches read in turn, one step each, with the depth of handlers within handlers and the
// steps run so far bounded. A step is a chunk of script, run protected; FUZZ_TRACE=1 shows the
// chunks of a replayed input, indented by their depth.
#include <lua.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

struct CScriptProgram {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  int depth = 0;
  int calls = 0;
  int maxCalls = 0;

  bool Done() const { return at >= size || calls >= maxCalls; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }

  // Runs one chunk; a script error is the script's and is dropped.
  void Run(lua_State* L, const std::string& code) const {
    static const bool trace = std::getenv("FUZZ_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "%*s%s\n", depth * 2, "", code.c_str());
    if (luaL_dostring(L, code.c_str()) != 0) lua_pop(L, 1);
  }
};

}  // namespace fuzz
