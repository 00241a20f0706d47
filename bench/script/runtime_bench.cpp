// What the 4.0 runtime adds to common operations of translated scripts, against the same loop
// written for plain 5.1 in the same run: a table constructor (every table a script builds gets
// the table tag's metatable), "return f()" (a call that keeps its caller's frame, as 4.0 has no
// tail calls, where 5.1 makes a tail call), comparisons, conditions, concatenations, reads and
// writes of table fields, a table loop, a mixed program and the string library's calls. And the
// script allocator alone against the C library's on the constructors, the mixed program and rounds
// of building and dropping tables in one long-lived state. Times are the thread's processor time,
// so that other work on the machine weighs little.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <lua.hpp>
#include <string>
#include <utility>
#include <vector>

#include "script/lua_compat.h"
#include "script/lua_run.h"
#include "script/lua_state.h"

namespace {

constexpr char kTables[] = "local i = 0\nwhile i < 100000 do local t = {i; x = i} i = i + 1 end";
constexpr char kReturns[] =
    "function g(x) return x end\nfunction f(x) return g(x) end\n"
    "local i = 0\nwhile i < 100000 do f(i) i = i + 1 end";
// Locals that only ever hold numbers, and parameters, which could hold anything.
constexpr char kLocalComparisons[] =
    "local i, n = 0, 0\nwhile i < 100000 do if i <= 50000 then n = n + 1 end i = i + 1 end";
constexpr char kParameterComparisons[] =
    "function less(a, b) return a < b end\nlocal i = 0\nwhile less(i, 100000) do i = i + 1 end";
// Two tests on parameters in a loop's body, both false: what an "if" pays for the flag.
constexpr char kParameterConditions[] =
    "function count(a, lo, hi)\n  local n, i = 0, 0\n  while i < 100000 do\n"
    "    if a < lo then n = n + 1 end\n    if a > hi then n = n - 1 end\n    i = i + 1\n"
    "  end\n  return n\nend\ncount(5, 1, 10)";
constexpr char kConcatenations[] =
    "local i, name = 0, 'lamp'\nwhile i < 100000 do local s = 'item ' .. i .. ': ' .. name "
    "i = i + 1 end";
// Numbers with fractions, which 4.0 writes with 16 digits and 5.1 with 14.
constexpr char kFractionConcatenations[] =
    "local i = 0\nwhile i < 100000 do local s = 'at ' .. i / 8 .. ', ' .. i * 0.01 i = i + 1 end";
constexpr char kFields[] =
    "local t = {x = 0}\nlocal i = 0\nwhile i < 100000 do t.x = t.x + i t[i] = t.x i = i + 1 end";
// A table loop: 4.0's "for k, v in t", 5.1's "for k, v in next, t".
constexpr char kTableLoop[] =
    "local t = {}\nlocal i = 0\nwhile i < 1000 do t[i] = i i = i + 1 end\nlocal n = 0\n"
    "i = 0\nwhile i < 100 do for k, v in t do n = n + v end i = i + 1 end";
constexpr char kTableLoop51[] =
    "local t = {}\nlocal i = 0\nwhile i < 1000 do t[i] = i i = i + 1 end\nlocal n = 0\n"
    "i = 0\nwhile i < 100 do for k, v in next, t do n = n + v end i = i + 1 end";

// A program of the game's kind: calls, methods, table constructors and numeric loops.
constexpr char kMixed[] =
    "Point = {}\nfunction Point:Length2() return self.x * self.x + self.y * self.y end\n"
    "function MakePoint(x, y) local p = {x = x, y = y, tags = {1, 2}} p.Length2 = Point.Length2 "
    "return p end\n"
    "local total = 0\nfor i = 1, 20000 do local p = MakePoint(i, i + 1)\n"
    "  for j = 1, 3 do total = total + p:Length2() + p.tags[2] end end";
// The string library's commonest calls; 5.1's own functions under 4.0's names.
constexpr char kStrings[] =
    "local s, n = 'the quick brown fox', 0\n"
    "for i = 1, 20000 do local a = strsub(s, 5, 9) local b = strfind(s, 'fox') "
    "local c = format('%d:%s', i, a) n = n + b end";
constexpr char kStrings51[] =
    "strsub, strfind, format = string.sub, string.find, string.format\n"
    "local s, n = 'the quick brown fox', 0\n"
    "for i = 1, 20000 do local a = strsub(s, 5, 9) local b = strfind(s, 'fox') "
    "local c = format('%d:%s', i, a) n = n + b end";

// The thread's own processor time: what the loop costs, whatever else the machine runs.
std::chrono::nanoseconds ThreadTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Runs the chunk at `ref` once; answers the processor time it took.
std::chrono::nanoseconds Run(lua_State* L, int ref) {
  const auto start = ThreadTime();
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_call(L, 0, 0);
  return ThreadTime() - start;
}

// Runs the chunk at `refA` in `a` and the one at `refB` in `b` in turn in every iteration; the
// counter `name` is the first's time over the second's.
void InTurn(benchmark::State& state, lua_State* a, int refA, lua_State* b, int refB,
            const char* name) {
  std::chrono::nanoseconds timeA{};
  std::chrono::nanoseconds timeB{};
  for (auto _ : state) {
    timeA += Run(a, refA);
    timeB += Run(b, refB);
  }
  state.counters[name] = static_cast<double>(timeA.count()) / static_cast<double>(timeB.count());
}

// A stock state (the auxiliary library's, over the C library's allocator) with 5.1's own
// libraries and `source` loaded as 5.1; `ref` is the chunk's.
lua_State* StockState(const char* source, int* ref) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, source) != 0) std::abort();
  *ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return L;
}

// The source translated from 4.0 in a game's state with the 4.0 library, and the plain source
// (the same one unless given) loaded as 5.1 in a stock state: translated_over_plain is the
// translated loop's time over the plain one's, what the game's states cost against Lua as shipped.
void CompareWithPlain(benchmark::State& state, const char* source, const char* plain51 = nullptr) {
  lua_State* L = NewLuaState();
  if (lua_cpcall(L, OpenLua40Libraries, nullptr) != 0) std::abort();
  if (LuaLoadBuffer(L, source, std::char_traits<char>::length(source), "=bench") != 0) {
    std::abort();
  }
  const int translated = luaL_ref(L, LUA_REGISTRYINDEX);
  int plain = 0;
  lua_State* plainL = StockState(plain51 != nullptr ? plain51 : source, &plain);
  InTurn(state, L, translated, plainL, plain, "translated_over_plain");
  lua_close(plainL);
  lua_close(L);
}

// The same, in a state made by NewLuaState, over the script allocator.
lua_State* PooledState(const char* source, int* ref) {
  lua_State* L = NewLuaState();
  luaL_openlibs(L);
  if (luaL_loadstring(L, source) != 0) std::abort();
  *ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return L;
}

// The same 5.1 chunk in a state over the script allocator and in a stock state:
// pool_over_clibrary is what the allocator alone gains or costs.
void CompareAllocators(benchmark::State& state, const char* source) {
  int pooled = 0;
  lua_State* L = PooledState(source, &pooled);
  int stock = 0;
  lua_State* stockL = StockState(source, &stock);
  InTurn(state, L, pooled, stockL, stock, "pool_over_clibrary");
  lua_close(stockL);
  lua_close(L);
}

void BM_TableConstructors(benchmark::State& state) { CompareWithPlain(state, kTables); }
BENCHMARK(BM_TableConstructors)->Unit(benchmark::kMillisecond);

void BM_ReturnOfACall(benchmark::State& state) { CompareWithPlain(state, kReturns); }
BENCHMARK(BM_ReturnOfACall)->Unit(benchmark::kMillisecond);

void BM_ComparisonsOfLocals(benchmark::State& state) { CompareWithPlain(state, kLocalComparisons); }
BENCHMARK(BM_ComparisonsOfLocals)->Unit(benchmark::kMillisecond);

void BM_ComparisonsOfParameters(benchmark::State& state) {
  CompareWithPlain(state, kParameterComparisons);
}
BENCHMARK(BM_ComparisonsOfParameters)->Unit(benchmark::kMillisecond);

void BM_ConditionsOnParameters(benchmark::State& state) {
  CompareWithPlain(state, kParameterConditions);
}
BENCHMARK(BM_ConditionsOnParameters)->Unit(benchmark::kMillisecond);

void BM_Concatenations(benchmark::State& state) { CompareWithPlain(state, kConcatenations); }
BENCHMARK(BM_Concatenations)->Unit(benchmark::kMillisecond);

void BM_ConcatenationsOfFractions(benchmark::State& state) {
  CompareWithPlain(state, kFractionConcatenations);
}
BENCHMARK(BM_ConcatenationsOfFractions)->Unit(benchmark::kMillisecond);

void BM_TableFields(benchmark::State& state) { CompareWithPlain(state, kFields); }
BENCHMARK(BM_TableFields)->Unit(benchmark::kMillisecond);

void BM_TableLoop(benchmark::State& state) { CompareWithPlain(state, kTableLoop, kTableLoop51); }
BENCHMARK(BM_TableLoop)->Unit(benchmark::kMillisecond);

void BM_MixedProgram(benchmark::State& state) { CompareWithPlain(state, kMixed); }
BENCHMARK(BM_MixedProgram)->Unit(benchmark::kMillisecond);

void BM_PoolTableConstructors(benchmark::State& state) { CompareAllocators(state, kTables); }
BENCHMARK(BM_PoolTableConstructors)->Unit(benchmark::kMillisecond);

void BM_PoolMixedProgram(benchmark::State& state) { CompareAllocators(state, kMixed); }
BENCHMARK(BM_PoolMixedProgram)->Unit(benchmark::kMillisecond);

// One round of a long game's churn: batches of small tables built and dropped, the collector left
// to run as it does in the game.
constexpr char kRoundOfTables[] =
    "for b = 1, 66 do local batch = {} for i = 1, 30000 do batch[i] = {i} end end";
constexpr int kRounds = 20;

// A step of an allocator workload: a 5.1 chunk run in the child's state, or, without one, `run`
// (given whether the child is over the script allocator).
struct Step {
  const char* chunk;
  void (*run)(bool pooled);
};

// What a step cost: the thread's processor time, and the process's anonymous resident memory
// after it (its heap and mappings of no file), less what it held before its state was made. Pages
// of code and of the libraries' symbol tables are left out: each child maps those afresh as it
// first runs a call, the pool's calls binding there and the C library's in the parent already,
// and neither allocator holds them.
struct Measure {
  std::int64_t took;
  std::int64_t resident;
};

std::int64_t ResidentBytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) std::abort();
  char line[256];
  long kilobytes = -1;
  while (kilobytes < 0 && std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "RssAnon: %ld kB", &kilobytes) != 1) kilobytes = -1;
  }
  std::fclose(status);
  if (kilobytes < 0) std::abort();
  return static_cast<std::int64_t>(kilobytes) * 1024;
}

// A state in a child process of its own, over the script allocator or a stock one, that runs the
// step it is asked for and answers what it cost: two states in one process would share the C
// library's heap and the script pages' cache, and each would be measured with the other's blocks.
// The two children of a comparison run on one processor, `processor`, taking turns: left to move,
// one may spend rounds on a processor whose sibling is busy and show the other allocator faster.
class StepsInAChild {
 public:
  StepsInAChild(bool pooled, const std::vector<Step>& steps, int processor) {
    int ask[2];
    int answer[2];
    if (pipe(ask) != 0 || pipe(answer) != 0) std::abort();
    m_Child = fork();
    if (m_Child < 0) std::abort();
    if (m_Child == 0) {
      close(ask[1]);
      close(answer[0]);
      if (processor >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        sched_setaffinity(0, sizeof one, &one);
      }
      // The heap's free memory left by the parent goes back first, so that neither allocator
      // finds memory resident before its state is made.
      malloc_trim(0);
      const std::int64_t before = ResidentBytes();
      lua_State* L = pooled ? NewLuaState() : luaL_newstate();
      luaL_openlibs(L);
      std::vector<int> refs;
      for (const Step& step : steps) {
        if (step.chunk != nullptr && luaL_loadstring(L, step.chunk) != 0) std::abort();
        refs.push_back(step.chunk != nullptr ? luaL_ref(L, LUA_REGISTRYINDEX) : LUA_NOREF);
      }
      std::uint32_t index = 0;
      while (read(ask[0], &index, sizeof index) == sizeof index) {
        Measure measure{};
        if (steps[index].chunk != nullptr) {
          measure.took = Run(L, refs[index]).count();
        } else {
          const auto start = ThreadTime();
          steps[index].run(pooled);
          measure.took = (ThreadTime() - start).count();
        }
        measure.resident = ResidentBytes() - before;
        if (write(answer[1], &measure, sizeof measure) != sizeof measure) break;
      }
      _exit(0);
    }
    close(ask[0]);
    close(answer[1]);
    m_Ask = ask[1];
    m_Answer = answer[0];
  }
  ~StepsInAChild() {
    close(m_Ask);
    close(m_Answer);
    waitpid(m_Child, nullptr, 0);
  }
  StepsInAChild(const StepsInAChild&) = delete;
  StepsInAChild& operator=(const StepsInAChild&) = delete;

  Measure Ask(std::uint32_t index) {
    Measure measure{};
    if (write(m_Ask, &index, sizeof index) != sizeof index ||
        read(m_Answer, &measure, sizeof measure) != sizeof measure) {
      std::abort();
    }
    return measure;
  }

 private:
  pid_t m_Child = -1;
  int m_Ask = -1;
  int m_Answer = -1;
};

// Rounds in one state over the script allocator and in one stock state, in turn: an allocator
// whose blocks scatter as the state lives shows as later rounds slower than the first
// (last_over_first) and than the C library's same round (roundN_over_clibrary, the worst of all
// as worst_over_clibrary).
void BM_RoundsOfTables(benchmark::State& state) {
  std::vector<std::chrono::nanoseconds> pooled(kRounds);
  std::vector<std::chrono::nanoseconds> stock(kRounds);
  const std::vector<Step> round = {{kRoundOfTables, nullptr}};
  for (auto _ : state) {
    const int processor = sched_getcpu();
    StepsInAChild pooledChild(true, round, processor);
    StepsInAChild stockChild(false, round, processor);
    for (int i = 0; i < kRounds; ++i) {
      pooled[i] += std::chrono::nanoseconds(pooledChild.Ask(0).took);
      stock[i] += std::chrono::nanoseconds(stockChild.Ask(0).took);
    }
  }
  const auto over = [&](int i) {
    return static_cast<double>(pooled[i].count()) / static_cast<double>(stock[i].count());
  };
  double worst = 0;
  for (int i = 0; i < kRounds; ++i) worst = std::max(worst, over(i));
  for (const int i : {1, 7, 13, kRounds}) {
    state.counters["round" + std::to_string(i) + "_over_clibrary"] = over(i - 1);
  }
  state.counters["worst_over_clibrary"] = worst;
  state.counters["last_over_first"] =
      static_cast<double>(pooled.back().count()) / static_cast<double>(pooled.front().count());
}
BENCHMARK(BM_RoundsOfTables)->Unit(benchmark::kMillisecond)->Iterations(1);

// Steps run in a state over the script allocator and in a stock one, each in a process of its own,
// which of the two goes first alternating by iteration: for each named step, the median over the
// iterations of its time over the C library's (NAME_over_clibrary) and of the resident memory after
// it over the C library's (NAME_resident_over_clibrary).
void StepsSideBySide(benchmark::State& state, const std::vector<Step>& steps,
                     const std::vector<const char*>& names) {
  std::vector<std::vector<double>> time(steps.size());
  std::vector<std::vector<double>> resident(steps.size());
  bool pooledFirst = true;
  for (auto _ : state) {
    const int processor = sched_getcpu();
    StepsInAChild first(pooledFirst, steps, processor);
    StepsInAChild second(!pooledFirst, steps, processor);
    for (std::uint32_t i = 0; i < steps.size(); ++i) {
      Measure a = first.Ask(i);
      Measure b = second.Ask(i);
      if (!pooledFirst) std::swap(a, b);
      time[i].push_back(static_cast<double>(a.took) / static_cast<double>(b.took));
      resident[i].push_back(static_cast<double>(a.resident) / static_cast<double>(b.resident));
    }
    pooledFirst = !pooledFirst;
  }
  const auto median = [](std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (names[i] == nullptr) continue;
    state.counters[std::string(names[i]) + "_over_clibrary"] = median(time[i]);
    state.counters[std::string(names[i]) + "_resident_over_clibrary"] = median(resident[i]);
  }
}

// 400,000 objects of mixed kinds and sizes (tables of two sizes, strings, closures), all but
// 2,000 dropped and a full collection (drop), then a live set of other sizes made (refill).
constexpr char kMakeMixed[] =
    "function MakeMixed()\n"
    "  live = {}\n"
    "  for i = 1, 400000 do\n"
    "    local k = i % 4\n"
    "    if k == 0 then live[i] = {i} elseif k == 1 then live[i] = 'object ' .. i\n"
    "    elseif k == 2 then live[i] = function() return i end\n"
    "    else live[i] = {x = i, y = i, z = i} end\n"
    "  end\n"
    "end\n"
    "MakeMixed()";
constexpr char kDropAllBut2000[] =
    "local kept = {}\n"
    "for i = 1, 2000 do kept[i] = live[i * 200] end\n"
    "live = kept\n"
    "collectgarbage()";
constexpr char kRefillOtherSizes[] =
    "refill = {}\n"
    "for i = 1, 150000 do\n"
    "  if i % 2 == 0 then refill[i] = {i, i, i, i, i, i} else refill[i] = ('ab'):rep(20) .. i end\n"
    "end";
// The same kinds made again and dropped in a random order: a random half and a full collection
// (pages left with holes), then the rest and another (pages emptied late and in no order).
constexpr char kMakeMixedAgain[] =
    "refill = nil\n"
    "order = {}\n"
    "for i = 1, 400000 do order[i] = i end\n"
    "math.randomseed(7)\n"
    "for i = 400000, 2, -1 do local j = math.random(i) order[i], order[j] = order[j], order[i] "
    "end\n"
    "MakeMixed()";
constexpr char kDropHalfInRandomOrder[] =
    "for n = 1, 200000 do live[order[n]] = nil end\n"
    "collectgarbage()";
constexpr char kDropTheRest[] =
    "for n = 200001, 400000 do live[order[n]] = nil end\n"
    "order = nil\n"
    "collectgarbage()";

void BM_DropAndFullCollection(benchmark::State& state) {
  StepsSideBySide(state,
                  {{kMakeMixed, nullptr},
                   {kDropAllBut2000, nullptr},
                   {kRefillOtherSizes, nullptr},
                   {kMakeMixedAgain, nullptr},
                   {kDropHalfInRandomOrder, nullptr},
                   {kDropTheRest, nullptr}},
                  {"make", "drop", "refill", "make_again", "random_half_drop", "rest_drop"});
}
BENCHMARK(BM_DropAndFullCollection)->Unit(benchmark::kMillisecond)->Iterations(5);

// 200 small states made, each running a little script, and closed, beside the child's own state.
void MakeAndCloseStates(bool pooled) {
  for (int i = 0; i < 200; ++i) {
    lua_State* L = pooled ? NewLuaState() : luaL_newstate();
    if (L == nullptr) std::abort();
    luaL_openlibs(L);
    if (luaL_dostring(L, "local t = {} for i = 1, 200 do t[i] = {i, tostring(i)} end") != 0) {
      std::abort();
    }
    lua_close(L);
  }
}

void BM_StatesMadeAndClosed(benchmark::State& state) {
  StepsSideBySide(state, {{nullptr, MakeAndCloseStates}}, {"states"});
}
BENCHMARK(BM_StatesMadeAndClosed)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_StringLibraryCalls(benchmark::State& state) {
  CompareWithPlain(state, kStrings, kStrings51);
}
BENCHMARK(BM_StringLibraryCalls)->Unit(benchmark::kMillisecond);

}  // namespace
