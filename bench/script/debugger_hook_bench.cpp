// The debugger link's hooks on every line of a script loop, against the same loop under an empty
// C line hook. Two cases: no breakpoint anywhere, and a breakpoint in another file (every line
// then looks up its file's capitalised full path and its breakpoints).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <lua.hpp>
#include <memory>
#include <string>

#include "platform/debugger/local_socket.h"
#include "script/lua_compat.h"
#include "script/lua_debugger.h"
#include "script/lua_run.h"
#include "script/lua_state.h"

namespace {

constexpr char kLoop[] =
    "x = 0\n"
    "for i = 1, 20000 do\n"
    "  x = x + i\n"
    "  y = x * 2\n"
    "end\n";
constexpr char kChunkName[] = "@/tmp/qzr-bench/Loop.scp";

void EmptyHook(lua_State*, lua_Debug*) {}

// The loop as the game runs a script: translated, over the 4.0 runtime, called protected.
struct Loop {
  lua_State* L = NewLuaState();
  std::string error;
  Loop() {
    luaL_openlibs(L);
    OpenLua40Libraries(L);
    if (LuaLoadBuffer(L, kLoop, sizeof kLoop - 1, kChunkName) != 0) {
      error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return;
    }
    lua_setglobal(L, "loop");
  }
  ~Loop() { lua_close(L); }
  // False with `error` set when the chunk failed: the benchmark then stops with that error.
  bool Run() {
    if (!error.empty()) return false;
    lua_getglobal(L, "loop");
    if (lua_pcall(L, 0, 0, 0) == 0) return true;
    error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
    lua_pop(L, 1);
    return false;
  }
};

using Clock = std::chrono::steady_clock;

// Both hooks in turn in every iteration: hooks_vs_empty is the link's time over the empty hook's.
void LinkAgainstEmptyHook(benchmark::State& state, std::int32_t breakpointElsewhere) {
  Loop loop;
  platform::CMemorySocketSystem sockets;  // the client stays silent
  platform::SetLocalSocketSystem(&sockets);
  CLuaDebuggerServer link(0);
  link.SetAcknowledgeTimeout(0);
  link.Attach(loop.L);
  if (breakpointElsewhere != 0) {
    const auto bytes = LuaStopRecord{"\\TMP\\QZR-BENCH\\OTHER.SCP", breakpointElsewhere}.Encode();
    link.OnCopyData(0, {CLuaDebuggerServer::kSetBreakpoint,
                        static_cast<std::uint32_t>(bytes.size()), bytes.data()});
  }
  // The link's hook as an entry installs it, put back on every round without the entry's report.
  link.EnterScript(kChunkName + 1);
  const lua_Hook linkHook = lua_gethook(loop.L);
  const int linkMask = lua_gethookmask(loop.L);
  link.LeaveScript();
  Clock::duration linked{};
  Clock::duration empty{};
  for (auto _ : state) {
    lua_sethook(loop.L, linkHook, linkMask, 0);
    const auto t0 = Clock::now();
    bool ran = loop.Run();
    const auto t1 = Clock::now();
    lua_sethook(loop.L, nullptr, 0, 0);
    lua_sethook(loop.L, EmptyHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE, 0);
    ran = loop.Run() && ran;
    const auto t2 = Clock::now();
    lua_sethook(loop.L, nullptr, 0, 0);
    if (!ran) {
      state.SkipWithError(loop.error.c_str());
      break;
    }
    linked += t1 - t0;
    empty += t2 - t1;
  }
  state.counters["hooks_vs_empty"] =
      std::chrono::duration<double>(linked).count() / std::chrono::duration<double>(empty).count();
  link.Close();
  platform::SetLocalSocketSystem(nullptr);
}

void BM_LinkNoBreakpoint(benchmark::State& state) { LinkAgainstEmptyHook(state, 0); }
BENCHMARK(BM_LinkNoBreakpoint)->Unit(benchmark::kMicrosecond);

// Another file's breakpoint on a line the loop never runs.
void BM_LinkBreakpointOtherLine(benchmark::State& state) { LinkAgainstEmptyHook(state, 40); }
BENCHMARK(BM_LinkBreakpointOtherLine)->Unit(benchmark::kMicrosecond);

// Another file's breakpoint on a line of the loop's body: that line looks up its file each time.
void BM_LinkBreakpointSameLine(benchmark::State& state) { LinkAgainstEmptyHook(state, 3); }
BENCHMARK(BM_LinkBreakpointSameLine)->Unit(benchmark::kMicrosecond);

// The loop without any hook, for scale.
void BM_LoopWithoutHooks(benchmark::State& state) {
  Loop loop;
  for (auto _ : state) {
    if (!loop.Run()) {
      state.SkipWithError(loop.error.c_str());
      break;
    }
  }
}
BENCHMARK(BM_LoopWithoutHooks)->Unit(benchmark::kMicrosecond);

}  // namespace
