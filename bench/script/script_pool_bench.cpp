// The script allocator against the C library's where memory comes and goes: rounds of a long
// game's churn in one state, a large drop and full collections, most of a heap dropped under a live
// set, objects freed in a random order after such a drop, a small state whose strings come and
// go, small states made and closed (a few alive), states of large blocks closed on worker threads
// (measured while the workers live, and once they have ended, alone and beside a live set), and a
// fill and drop of each size class. Each allocator's state lives in a
// process of its own started afresh from this program: a process forked from the benchmarks would
// find the C library's heap and the script pages' cache as the benchmarks run before it left them,
// and each allocator would be measured with memory it never took.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/script/script_time.h"
#include "script/lua_state.h"

namespace {

// One round of a long game's churn: batches of small tables built and dropped, the collector left
// to run as it does in the game.
constexpr char kRoundOfTables[] =
    "for b = 1, 66 do local batch = {} for i = 1, 30000 do batch[i] = {i} end end";
constexpr int kRounds = 20;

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

// 4 MB of distinct strings in each class from 32 to 256 bytes (a string's block is its length
// and 25 bytes; its digits repeated, so that the strings' hashes differ), each class dropped and
// collected before the next is made.
constexpr char kFillAndDrop[] =
    "for size = 32, 256, 16 do\n"
    "  local t, format, rep, sub, n = {}, string.format, string.rep, string.sub, size - 25\n"
    "  for i = 1, 4 * 1024 * 1024 / size do\n"
    "    t[i] = sub(rep(format('%07d', i), (n + 6) / 7), 1, n)\n"
    "  end\n"
    "  t = nil\n"
    "  collectgarbage()\n"
    "end";

// A live set made first, a heap of 64 MB of strings over it (250,000 of 231 bytes, each a block of
// the largest class), then most of the heap dropped with a full collection while the live set
// stays; and what comes after in a long game, rounds of small tables built and dropped.
constexpr char kMakeLiveSet[] =
    "kept = {}\n"
    "for i = 1, 3000 do kept[i] = {i, name = 'kept ' .. i} end";
constexpr char kMakeHeap[] =
    "heap = {}\n"
    "local format, rep = string.format, string.rep\n"
    "for i = 1, 250000 do heap[i] = rep(format('%07d', i), 33) end";
constexpr char kDropMost[] =
    "heap = nil\n"
    "collectgarbage()";
constexpr char kLaterRounds[] =
    "for b = 1, 20 do local batch = {} for i = 1, 20000 do batch[i] = {i} end end";

// A live set of 20,000 small tables and strings, about 4 MB, kept in the child's own state as the
// game's main state keeps its own: more pages out than the page cache keeps at least.
constexpr char kMainLiveSet[] =
    "mainSet = {}\n"
    "for i = 1, 20000 do mainSet[i] = {i, 'kept ' .. i} end";

// A small state whose strings come and go: 3,000 made of every length up to 200, one in eight
// kept, its heap about 165 KB with the standard libraries.
constexpr char kSmallStrings[] =
    "strings = {}\n"
    "for i = 1, 3000 do\n"
    "  local s = ('s'):rep(i % 200) .. i\n"
    "  if i % 8 == 0 then strings[#strings + 1] = s end\n"
    "end";

// The process's anonymous resident memory: its heap and mappings of no file.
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

// A step of an allocator workload: a 5.1 chunk run in the child's state, or, without one, `run`
// (given whether the child is over the script allocator), which answers what a pool it made
// still holds, 0 without one, or, where `atItsTime`, what the process's resident memory grew by
// from the step's start to a time it chose.
struct Step {
  const char* chunk;
  std::int64_t (*run)(bool pooled);
  bool atItsTime = false;
};

// 200 small states made, each running a little script, and closed, beside the child's own state.
std::int64_t MakeAndCloseStates(bool pooled) {
  for (int i = 0; i < 200; ++i) {
    lua_State* L = pooled ? NewLuaState() : luaL_newstate();
    if (L == nullptr) std::abort();
    luaL_openlibs(L);
    if (luaL_dostring(L, "local t = {} for i = 1, 200 do t[i] = {i, tostring(i)} end") != 0) {
      std::abort();
    }
    lua_close(L);
  }
  return 0;
}

// The script a state made on a worker thread runs: three peaks of blocks beyond the pool's
// classes (hash parts of sixteen nodes, arrays of a hundred slots, strings of 400 bytes and up),
// each dropped and collected before the next.
constexpr char kWorkerScript[] =
    "for peak = 1, 3 do\n"
    "  local t = {}\n"
    "  for i = 1, 5000 do\n"
    "    local r, a = {}, {}\n"
    "    for k = 1, 12 do r['f' .. k] = i end\n"
    "    for k = 1, 100 do a[k] = k end\n"
    "    t[i] = {r, a, ('x'):rep(400 + i % 1600) .. i}\n"
    "  end\n"
    "  t = nil\n"
    "  collectgarbage()\n"
    "end";

// A state made on the calling thread, run through the worker's script and closed.
void RunAWorkersState(bool pooled) {
  lua_State* L = pooled ? NewLuaState() : luaL_newstate();
  if (L == nullptr) std::abort();
  luaL_openlibs(L);
  if (luaL_dostring(L, kWorkerScript) != 0) std::abort();
  lua_close(L);
}

// `threads` threads at once, each making a state, running the worker's script in it and closing
// it; answers what the process's resident memory grew by once every state is closed, while the
// threads still live (a worker goes on with other work), then joins them.
std::int64_t StatesOnWorkerThreads(bool pooled, int threads) {
  const std::int64_t before = ResidentBytes();
  std::mutex mutex;
  std::condition_variable changed;
  int closed = 0;
  bool measured = false;
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&] {
      RunAWorkersState(pooled);
      std::unique_lock lock(mutex);
      ++closed;
      changed.notify_all();
      changed.wait(lock, [&] { return measured; });
    });
  }
  std::int64_t resident = 0;
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return closed == threads; });
    resident = ResidentBytes() - before;
    measured = true;
    changed.notify_all();
  }
  for (std::thread& worker : workers) worker.join();
  return resident;
}
std::int64_t StateOnAWorkerThread(bool pooled) { return StatesOnWorkerThreads(pooled, 1); }
std::int64_t StatesOnFourWorkerThreads(bool pooled) { return StatesOnWorkerThreads(pooled, 4); }

// The same states, measured once their threads have ended: what a worker's heap and the script
// pages keep for nobody.
std::int64_t StatesOnEndedWorkerThreads(bool pooled, int threads) {
  const std::int64_t before = ResidentBytes();
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) workers.emplace_back(RunAWorkersState, pooled);
  for (std::thread& worker : workers) worker.join();
  return ResidentBytes() - before;
}
std::int64_t StateOnAnEndedWorkerThread(bool pooled) {
  return StatesOnEndedWorkerThreads(pooled, 1);
}
std::int64_t StatesOnFourEndedWorkerThreads(bool pooled) {
  return StatesOnEndedWorkerThreads(pooled, 4);
}

// 2,000 states made over time, each running a little script, with the four made last alive: the
// oldest closed as each new one is made.
std::int64_t StatesMadeOverTime(bool pooled) {
  constexpr int kAlive = 4;
  lua_State* alive[kAlive] = {};
  for (int i = 0; i < 2000; ++i) {
    lua_State*& slot = alive[i % kAlive];
    if (slot != nullptr) lua_close(slot);
    slot = pooled ? NewLuaState() : luaL_newstate();
    if (slot == nullptr) std::abort();
    luaL_openlibs(slot);
    if (luaL_dostring(slot, "local t = {} for i = 1, 200 do t[i] = {i, tostring(i)} end") != 0) {
      std::abort();
    }
  }
  for (lua_State* L : alive) lua_close(L);
  return 0;
}

// The fill and drop in a state of its own, over a pool the step reads, left open: what is
// measured is what the state keeps.
std::int64_t FillAndDrop(bool pooled) {
  CScriptBlockPool* blocks = pooled ? new CScriptBlockPool : nullptr;
  lua_State* L = pooled ? lua_newstate(CScriptBlockPool::LuaAllocate, blocks) : luaL_newstate();
  if (L == nullptr) std::abort();
  luaL_openlibs(L);
  if (luaL_dostring(L, kFillAndDrop) != 0) std::abort();
  return blocks != nullptr ? static_cast<std::int64_t>(blocks->HeldBytes()) : 0;
}

enum class Program : unsigned {
  kRounds,
  kDropAndCollect,
  kStates,
  kFillAndDrop,
  kDropMost,
  kSmallStrings,
  kWorkerThreads,
  kStatesOverTime,
  kRandomFreesAfterAHeap,
  kEndedWorkerThread,
  kEndedWorkerThreads,
  kEndedWorkerThreadBesideALiveSet
};

const std::vector<Step>& StepsOf(Program program) {
  static const std::vector<Step> programs[] = {
      {{kRoundOfTables, nullptr}},
      {{kMakeMixed, nullptr},
       {kDropAllBut2000, nullptr},
       {kRefillOtherSizes, nullptr},
       {kMakeMixedAgain, nullptr},
       {kDropHalfInRandomOrder, nullptr},
       {kDropTheRest, nullptr}},
      {{nullptr, MakeAndCloseStates}},
      {{nullptr, FillAndDrop}},
      {{kMakeLiveSet, nullptr},
       {kMakeHeap, nullptr},
       {kDropMost, nullptr},
       {kLaterRounds, nullptr}},
      {{kSmallStrings, nullptr}},
      {{nullptr, StateOnAWorkerThread, true}, {nullptr, StatesOnFourWorkerThreads, true}},
      {{nullptr, StatesMadeOverTime}},
      {{kMakeHeap, nullptr},
       {kDropMost, nullptr},
       {kMakeMixed, nullptr},
       {kMakeMixedAgain, nullptr},
       {kDropHalfInRandomOrder, nullptr},
       {kDropTheRest, nullptr}},
      {{nullptr, StateOnAnEndedWorkerThread, true}},
      {{nullptr, StatesOnFourEndedWorkerThreads, true}},
      {{kMainLiveSet, nullptr}, {nullptr, StateOnAnEndedWorkerThread, true}},
  };
  return programs[static_cast<unsigned>(program)];
}
constexpr unsigned kPrograms = 12;

std::chrono::nanoseconds ProcessTime() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// What a step cost: the processor time of the thread (of the process for a step that is a
// function), and the process's anonymous resident memory after it (its heap and mappings of no
// file), less what it held before its state was made; and what a pool the step made holds. Pages of
// code and of the libraries' symbol tables are left out: each allocator's calls map their own as
// they first run, and neither allocator holds them.
struct Measure {
  std::int64_t took;
  std::int64_t resident;
  std::int64_t held;
};

// Names the program, the allocator and the two descriptors of a child this program was started
// as; the child serves its steps before the benchmarks' own start.
constexpr char kChildVariable[] = "QZR_ALLOCATOR_CHILD";

// The child: a state over the script allocator or a stock one (the auxiliary library's, over the
// C library's allocator) that runs each step it is asked for and answers what it cost.
[[noreturn]] void ServeSteps(Program program, bool pooled, int ask, int answer) {
  const std::vector<Step>& steps = StepsOf(program);
  const std::int64_t before = ResidentBytes();
  lua_State* L = pooled ? NewLuaState() : luaL_newstate();
  if (L == nullptr) std::abort();
  luaL_openlibs(L);
  std::vector<int> refs;
  for (const Step& step : steps) {
    if (step.chunk != nullptr && luaL_loadstring(L, step.chunk) != 0) std::abort();
    refs.push_back(step.chunk != nullptr ? luaL_ref(L, LUA_REGISTRYINDEX) : LUA_NOREF);
  }
  std::uint32_t index = 0;
  while (read(ask, &index, sizeof index) == sizeof index && index < steps.size()) {
    Measure measure{};
    if (steps[index].chunk != nullptr) {
      measure.took = Run(L, refs[index]).count();
    } else {
      // The process's time: a step may run its states on threads of its own.
      const auto start = ProcessTime();
      measure.held = steps[index].run(pooled);
      measure.took = (ProcessTime() - start).count();
    }
    measure.resident = steps[index].atItsTime ? measure.held : ResidentBytes() - before;
    if (steps[index].atItsTime) measure.held = 0;
    if (write(answer, &measure, sizeof measure) != sizeof measure) break;
  }
  _exit(0);
}

[[maybe_unused]] const bool kStartedAsChild = [] {
  const char* asked = std::getenv(kChildVariable);
  if (asked == nullptr) return false;
  unsigned program = 0;
  int pooled = 0;
  int ask = -1;
  int answer = -1;
  if (std::sscanf(asked, "%u %d %d %d", &program, &pooled, &ask, &answer) != 4 ||
      program >= kPrograms) {
    _exit(127);
  }
  ServeSteps(static_cast<Program>(program), pooled != 0, ask, answer);
}();

// A child process running `program`'s steps over one allocator, and the pipes that ask it for a
// step and bring back what it cost. The two children of a comparison run on one processor,
// `processor`, taking turns: left to move, one may spend rounds on a processor whose sibling is
// busy and show the other allocator faster.
class StepsInAChild {
 public:
  StepsInAChild(Program program, bool pooled, int processor) {
    int ask[2];
    int answer[2];
    if (pipe2(ask, O_CLOEXEC) != 0 || pipe2(answer, O_CLOEXEC) != 0) std::abort();
    char asked[64];
    std::snprintf(asked, sizeof asked, "%u %d %d %d", static_cast<unsigned>(program),
                  pooled ? 1 : 0, ask[0], answer[1]);
    m_Child = fork();
    if (m_Child < 0) std::abort();
    if (m_Child == 0) {
      // Its own two ends stay open in the program started; every other descriptor closes.
      if (fcntl(ask[0], F_SETFD, 0) != 0 || fcntl(answer[1], F_SETFD, 0) != 0) _exit(127);
      if (processor >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        sched_setaffinity(0, sizeof one, &one);
      }
      if (setenv(kChildVariable, asked, 1) != 0) _exit(127);
      execl("/proc/self/exe", "bench_script", static_cast<char*>(nullptr));
      _exit(127);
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
      std::fprintf(stderr, "the allocator's child process ended before answering\n");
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
  for (auto _ : state) {
    const int processor = sched_getcpu();
    StepsInAChild pooledChild(Program::kRounds, true, processor);
    StepsInAChild stockChild(Program::kRounds, false, processor);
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

// A program's steps run over the script allocator and over the C library's, each in a process of
// its own, which of the two goes first alternating by iteration: for each named step, the median
// over the iterations of its time over the C library's (NAME_over_clibrary) and of the resident
// memory after it over the C library's (NAME_resident_over_clibrary), and for a step measured at
// its own time each allocator's growth (NAME_resident_kb, NAME_clibrary_resident_kb).
void StepsSideBySide(benchmark::State& state, Program program,
                     const std::vector<const char*>& names) {
  const std::size_t steps = StepsOf(program).size();
  std::vector<std::vector<double>> time(steps);
  std::vector<std::vector<double>> resident(steps);
  // The growth itself, in KB, of each allocator's child, for the steps measured at their own time:
  // a growth near nothing or below it (memory the step gave back that was resident before) makes
  // the ratio say little.
  std::vector<std::vector<double>> pooledKb(steps);
  std::vector<std::vector<double>> stockKb(steps);
  bool pooledFirst = true;
  for (auto _ : state) {
    const int processor = sched_getcpu();
    StepsInAChild first(program, pooledFirst, processor);
    StepsInAChild second(program, !pooledFirst, processor);
    for (std::uint32_t i = 0; i < steps; ++i) {
      Measure a = first.Ask(i);
      Measure b = second.Ask(i);
      if (!pooledFirst) std::swap(a, b);
      time[i].push_back(static_cast<double>(a.took) / static_cast<double>(b.took));
      resident[i].push_back(static_cast<double>(a.resident) / static_cast<double>(b.resident));
      pooledKb[i].push_back(static_cast<double>(a.resident) / 1024);
      stockKb[i].push_back(static_cast<double>(b.resident) / 1024);
    }
    pooledFirst = !pooledFirst;
  }
  const auto median = [](std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
  };
  for (std::size_t i = 0; i < steps; ++i) {
    state.counters[std::string(names[i]) + "_over_clibrary"] = median(time[i]);
    state.counters[std::string(names[i]) + "_resident_over_clibrary"] = median(resident[i]);
    if (StepsOf(program)[i].atItsTime) {
      state.counters[std::string(names[i]) + "_resident_kb"] = median(pooledKb[i]);
      state.counters[std::string(names[i]) + "_clibrary_resident_kb"] = median(stockKb[i]);
    }
  }
}

void BM_DropAndFullCollection(benchmark::State& state) {
  StepsSideBySide(state, Program::kDropAndCollect,
                  {"make", "drop", "refill", "make_again", "random_half_drop", "rest_drop"});
}
BENCHMARK(BM_DropAndFullCollection)->Unit(benchmark::kMillisecond)->Iterations(5);

// Objects freed in a random order in a state whose pages a large heap, dropped, left cached:
// what stays after the last collection, with nothing allocated after it.
void BM_RandomFreesAfterAHeap(benchmark::State& state) {
  StepsSideBySide(state, Program::kRandomFreesAfterAHeap,
                  {"heap", "drop", "make", "make_again", "random_half_drop", "rest_drop"});
}
BENCHMARK(BM_RandomFreesAfterAHeap)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StatesMadeAndClosed(benchmark::State& state) {
  StepsSideBySide(state, Program::kStates, {"states"});
}
BENCHMARK(BM_StatesMadeAndClosed)->Unit(benchmark::kMillisecond)->Iterations(7);

// Most of a heap dropped while a live set stays, and the game going on after it.
void BM_DropMostOfAHeap(benchmark::State& state) {
  StepsSideBySide(state, Program::kDropMost, {"live_set", "heap", "drop_most", "later_rounds"});
}
BENCHMARK(BM_DropMostOfAHeap)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SmallStringState(benchmark::State& state) {
  StepsSideBySide(state, Program::kSmallStrings, {"small_strings"});
}
BENCHMARK(BM_SmallStringState)->Unit(benchmark::kMillisecond)->Iterations(5);

// What stays once states made, run through peaks of large blocks and closed on threads of their
// own are closed, the threads still alive: one, then four at once.
void BM_StatesOnWorkerThreads(benchmark::State& state) {
  StepsSideBySide(state, Program::kWorkerThreads, {"one_thread", "four_threads"});
}
BENCHMARK(BM_StatesOnWorkerThreads)->Unit(benchmark::kMillisecond)->Iterations(5);

// What stays once the threads that made, ran and closed those states have ended, each count of
// threads in a process of its own: a worker's heap outlives it, to be taken by the next thread
// that needs one, and what it keeps is resident for nobody until then.
void BM_StatesOnEndedWorkerThreads(benchmark::State& state) {
  StepsSideBySide(state, Program::kEndedWorkerThread, {"one_thread_ended"});
}
BENCHMARK(BM_StatesOnEndedWorkerThreads)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StatesOnFourEndedWorkerThreads(benchmark::State& state) {
  StepsSideBySide(state, Program::kEndedWorkerThreads, {"four_threads_ended"});
}
BENCHMARK(BM_StatesOnFourEndedWorkerThreads)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same beside a live set in the child's own state that holds more pages than the page cache
// keeps at least: the worker's pages given back beside that state's stay kept for it.
void BM_StateOnAnEndedWorkerThreadBesideALiveSet(benchmark::State& state) {
  StepsSideBySide(state, Program::kEndedWorkerThreadBesideALiveSet,
                  {"main_live_set", "one_thread_ended"});
}
BENCHMARK(BM_StateOnAnEndedWorkerThreadBesideALiveSet)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_StatesMadeOverTime(benchmark::State& state) {
  StepsSideBySide(state, Program::kStatesOverTime, {"states_over_time"});
}
BENCHMARK(BM_StatesMadeOverTime)->Unit(benchmark::kMillisecond)->Iterations(7);

// What a state keeps resident after a script fills and drops blocks of each size class in turn,
// over a pool of its own and over the C library's: pool_over_clibrary is the first's growth over
// the second's, pool_held_mb what the pool itself still holds.
void BM_ResidentAfterFillAndDrop(benchmark::State& state) {
  Measure pool{};
  Measure system{};
  for (auto _ : state) {
    const int processor = sched_getcpu();
    pool = StepsInAChild(Program::kFillAndDrop, true, processor).Ask(0);
    system = StepsInAChild(Program::kFillAndDrop, false, processor).Ask(0);
  }
  constexpr double kMegabyte = 1048576.0;
  state.counters["pool_mb"] = static_cast<double>(pool.resident) / kMegabyte;
  state.counters["pool_held_mb"] = static_cast<double>(pool.held) / kMegabyte;
  state.counters["clibrary_mb"] = static_cast<double>(system.resident) / kMegabyte;
  state.counters["pool_over_clibrary"] =
      static_cast<double>(pool.resident) / static_cast<double>(system.resident);
}
BENCHMARK(BM_ResidentAfterFillAndDrop)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
