#pragma once
// What a chunk costs: the thread's own processor time, whatever else the machine runs.
#include <chrono>
#include <ctime>
#include <lua.hpp>

inline std::chrono::nanoseconds ThreadTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Runs the chunk at `ref` once; answers the processor time it took.
inline std::chrono::nanoseconds Run(lua_State* L, int ref) {
  const auto start = ThreadTime();
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_call(L, 0, 0);
  return ThreadTime() - start;
}
