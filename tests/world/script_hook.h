#pragma once
// The script function Hook(kind) for handlers written by the tests: it runs the test's own code
// inside a script handler, for instance to delete the object whose update called the script.
#include <functional>
#include <lua.hpp>
#include <string>

namespace worldtest {

using HookHandler = std::function<void(const std::string& kind)>;

// `handler` is read at each call; an empty one does nothing.
inline void InstallHook(lua_State* L, HookHandler* handler) {
  lua_pushlightuserdata(L, handler);
  lua_pushcclosure(
      L,
      [](lua_State* state) {
        auto* run = static_cast<HookHandler*>(lua_touserdata(state, lua_upvalueindex(1)));
        const char* kind = lua_tostring(state, 1);
        if (*run && kind != nullptr) (*run)(kind);
        return 0;
      },
      1);
  lua_setglobal(L, "Hook");
}

}  // namespace worldtest
