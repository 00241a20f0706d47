// What a state keeps resident after a script fills and drops blocks of each size class in turn:
// one made by NewLuaState, over the script allocator, and a stock state (the auxiliary
// library's, over the C library's allocator), each in a child process of its own so that
// neither inherits the other's heap. pool_over_clibrary is the first's growth over the second's;
// pool_held_mb is what the pool itself still holds.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <lua.hpp>

#include "script/lua_state.h"

namespace {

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

double ResidentMegabytes() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

struct Figures {
  double grown = -1;  // the process's resident size over the script, negative when it failed
  double held = 0;    // what the pool holds at the end
};

// The fill-and-drop script in a child, in a state over a pool or a stock state.
Figures FillAndDrop(bool pool) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    // The child inherits the heap the rows run before it left; its growth is measured from the
    // heap given back to the system.
    malloc_trim(0);
    const double before = ResidentMegabytes();
    CScriptBlockPool* blocks = pool ? new CScriptBlockPool : nullptr;
    lua_State* L = pool ? lua_newstate(CScriptBlockPool::LuaAllocate, blocks) : luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kFillAndDrop) != 0) _exit(1);
    Figures figures;
    figures.grown = ResidentMegabytes() - before;
    figures.held = blocks != nullptr ? static_cast<double>(blocks->HeldBytes()) / 1048576.0 : 0;
    const bool sent = write(channel[1], &figures, sizeof figures) == sizeof figures;
    lua_close(L);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  Figures figures;
  if (child < 0 || read(channel[0], &figures, sizeof figures) != sizeof figures) {
    figures.grown = -1;
  }
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return figures;
}

void BM_ResidentAfterFillAndDrop(benchmark::State& state) {
  Figures pool;
  Figures system;
  for (auto _ : state) {
    pool = FillAndDrop(true);
    system = FillAndDrop(false);
  }
  state.counters["pool_mb"] = pool.grown;
  state.counters["pool_held_mb"] = pool.held;
  state.counters["clibrary_mb"] = system.grown;
  state.counters["pool_over_clibrary"] = pool.grown / system.grown;
}
BENCHMARK(BM_ResidentAfterFillAndDrop)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
