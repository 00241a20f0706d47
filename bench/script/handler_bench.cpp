// The engine's call of a script handler (CScript::Update on a handler that does nothing), against
// a plain protected call of the same function from C in the same state: handler_over_pcall is
// the handler call's time over the plain call's, both timed in turn in every iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <lua.hpp>

#include "bench/scratch_folder.h"
#include "engine/core.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "tests/support/core_test_peer.h"

namespace {

constexpr int kCalls = 1000;

// A core over a scratch data root with its script host open and a script whose Update answers
// nothing.
struct Host {
  Host() {
    root = NewScratchFolder("handler-bench");
    std::filesystem::create_directories(root / "CMN/CMN/scp");
    std::ofstream(root / "config.ini") << "[OPTION]\nDEVMODE=1\n";
    std::ofstream(root / "CMN/CMN/scp/Bench.scp")
        << "BENCH = {}\nfunction BENCH.Update(ms) end\nfunction BENCH.UnInitialize() end\n";
    core = new CCore(root / "config.ini");
    CCore::SetInstance(core);
    core->Files().SetRoot((root.string() + "/").c_str());
    core->Files().AddFile("scp\\Bench.scp", CFileManager::kLooseLocation, 0);
    ready = core->Scripts().Create(nullptr);
  }
  ~Host() {
    CCore::SetInstance(nullptr);  // deletes the core and closes the state
    std::filesystem::remove_all(root);
  }
  lua_State* L() const { return core->Scripts().GetState(); }

  std::filesystem::path root;
  CCore* core = nullptr;
  bool ready = false;
};

void BM_HandlerCall(benchmark::State& state) {
  Host host;
  if (!host.ready) {
    state.SkipWithError("no script");
    return;
  }
  CScript script(host.L());
  if (!script.Create(nullptr, "scp\\Bench.scp")) {
    state.SkipWithError("no script");
    return;
  }
  lua_State* L = host.L();
  using Clock = std::chrono::steady_clock;
  Clock::duration handlerTime{}, plainTime{};
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(script.Update(40));
    handlerTime += Clock::now() - start;
    start = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      lua_getglobal(L, "BENCH");
      lua_getfield(L, -1, "Update");
      lua_pushnumber(L, 40);
      benchmark::DoNotOptimize(lua_pcall(L, 1, 1, 0));
      lua_pop(L, 2);
    }
    plainTime += Clock::now() - start;
  }
  state.counters["handler_over_pcall"] = double(handlerTime.count()) / double(plainTime.count());
  state.counters["handler_ns"] =
      double(std::chrono::duration_cast<std::chrono::nanoseconds>(handlerTime).count()) /
      double(state.iterations() * kCalls);
}
BENCHMARK(BM_HandlerCall)->Unit(benchmark::kMillisecond);

}  // namespace
