// Translating 200 KB of Lua 4.0 script against compiling the translated text with
// luaL_loadbuffer, the work every script load does after the translation; and the step that
// keeps the frames of "return f()" (dump, rewrite, load back) against that compilation; and a
// long chain in a loop against the same chain outside one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <lua.hpp>
#include <string>

#include "script/lua40/translate.h"
#include "script/lua_state.h"
#include "script/lua_tail_calls.h"

namespace {

constexpr std::size_t kSize = 200 * 1024;

// Game-script-like 4.0 code: handlers with loops, upvalues, comparisons, concatenations,
// tables, strings and comments; with `returnCalls`, each handler returns a call's results.
std::string Generated40Code(bool returnCalls = false) {
  std::string out;
  out.reserve(kSize + 4096);
  for (int n = 0; out.size() < kSize; ++n) {
    const std::string i = std::to_string(n);
    out += "-- handler " + i + " of the generated scene\n";
    out += "SCENE" + i + " = {name = \"scene" + i + "\", items = {1, 2, 3, \"four\"; count = 4}}\n";
    out += "function SCENE" + i + ".Update(time)\n";
    out += "  local total, label = 0, \"t\" .. time\n";
    out += "  for k, v in SCENE" + i + ".items do\n";
    out += "    if v == 2 or k >= 3 and time > 100 then total = total + k * 2 ^ 2 end\n";
    out += "  end\n";
    out += "  for j = 1, 10, 2 do total = total - j / 3 end\n";
    out += "  local step = function(x) return x + %total end\n";
    out += "  while total > 1000 do total = step(-500) end\n";
    out += "  repeat total = total + 1 until not (total < 0)\n";
    out += "  SetSceneText(\"" + i + "\", label .. \": \" .. total, [[long\ntext]])\n";
    out += returnCalls ? "  return Finish(total ~= 0 and 1 or nil)\n"
                       : "  return total ~= 0 and 1 or nil\n";
    out += "end\n\n";
  }
  return out;
}

struct Fixture {
  std::string source = Generated40Code();
  std::string translated = lua40::Translate(source).text;
  std::string withTailCalls =
      lua40::Translate(Generated40Code(true), lua40::ReturnCalls::kTailCalls).text;
};

const Fixture& Data() {
  static const Fixture fixture;
  return fixture;
}

void Compile(lua_State* L, const std::string& text) {
  if (luaL_loadbuffer(L, text.data(), text.size(), "=bench") != 0) std::abort();
  lua_pop(L, 1);
}

void BM_Translate200KB(benchmark::State& state) {
  for (auto _ : state) {
    const lua40::Translation translation = lua40::Translate(Data().source);
    benchmark::DoNotOptimize(translation.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Data().source.size()));
}
BENCHMARK(BM_Translate200KB)->Unit(benchmark::kMillisecond);

void BM_LoadBufferOfTheTranslation(benchmark::State& state) {
  lua_State* L = NewLuaState();
  for (auto _ : state) Compile(L, Data().translated);
  lua_close(L);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Data().source.size()));
}
BENCHMARK(BM_LoadBufferOfTheTranslation)->Unit(benchmark::kMillisecond);

// Both in turn in every iteration: translate_vs_compile above 1 means translating costs less
// than compiling.
void BM_TranslateOverCompile(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  lua_State* L = NewLuaState();
  Clock::duration translate{};
  Clock::duration compile{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const lua40::Translation translation = lua40::Translate(Data().source);
    const auto t1 = Clock::now();
    Compile(L, translation.text);
    const auto t2 = Clock::now();
    translate += t1 - t0;
    compile += t2 - t1;
  }
  lua_close(L);
  state.counters["translate_vs_compile"] = std::chrono::duration<double>(compile).count() /
                                           std::chrono::duration<double>(translate).count();
}
BENCHMARK(BM_TranslateOverCompile)->Unit(benchmark::kMillisecond);

// A long arithmetic chain in a loop, whose statements are walked for whether they run a script,
// against the same chain outside any loop, in turn in every iteration: loop_chain_over_plain
// near 1 means the walk costs as the chain's length does, not as its square.
void BM_LoopChainOverPlainChain(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  std::string chain = "1";
  for (int i = 0; i < 20000; ++i) chain += " + 1";
  const std::string plain = "function f(a, b) local x = 0 x = " + chain + " end";
  const std::string loop =
      "function f(a, b) local x = 0 while x < 0 do if a < b then x = " + chain + " end end end";
  Clock::duration inLoop{};
  Clock::duration outside{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(lua40::Translate(loop).text.data());
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(lua40::Translate(plain).text.data());
    inLoop += t1 - t0;
    outside += Clock::now() - t1;
  }
  state.counters["loop_chain_over_plain"] = std::chrono::duration<double>(inLoop).count() /
                                            std::chrono::duration<double>(outside).count();
}
BENCHMARK(BM_LoopChainOverPlainChain)->Unit(benchmark::kMillisecond);

// The thread's own processor time, in seconds.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Both in turn in every iteration, on handlers that return calls' results, on the thread's
// processor time and with the garbage of the last iteration collected before:
// keep_frames_over_compile is what the loader adds to a load for them.
void BM_KeepFramesOverCompile(benchmark::State& state) {
  lua_State* L = NewLuaState();
  const std::string& text = Data().withTailCalls;
  double compile = 0;
  double keep = 0;
  for (auto _ : state) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    const double t0 = ThreadSeconds();
    if (luaL_loadbuffer(L, text.data(), text.size(), "=bench") != 0) std::abort();
    const double t1 = ThreadSeconds();
    if (!RewriteCompiledChunk(L, true)) std::abort();
    const double t2 = ThreadSeconds();
    lua_pop(L, 1);
    compile += t1 - t0;
    keep += t2 - t1;
  }
  lua_close(L);
  state.counters["keep_frames_over_compile"] = keep / compile;
}
BENCHMARK(BM_KeepFramesOverCompile)->Unit(benchmark::kMillisecond);

}  // namespace
