// The script states' allocator: every block keeps its bytes when it moves between size classes,
// between the pool and the chunks, and no two live blocks share a byte; a state over a pool
// collects and closes with the pool ended (the address checker's leak report in that tree).
#include "script/lua_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <lua.hpp>
#include <utility>
#include <vector>

namespace {

using Pool = CScriptBlockPool;

void Fill(void* block, std::size_t size, std::uint8_t seed) {
  auto* bytes = static_cast<std::uint8_t*>(block);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
}

// The first `size` bytes are still those Fill wrote with `seed`.
bool Holds(const void* block, std::size_t size, std::uint8_t seed) {
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(seed + i * 7)) return false;
  }
  return true;
}

// One block resized along each path: within a class, across classes up and down, from the pool
// to a chunk and back, from chunk to chunk; each time the bytes both sizes cover are kept.
TEST(ScriptBlockPool, AResizedBlockKeepsItsBytes) {
  constexpr std::size_t kLargest = Pool::kLargestPooled;
  const std::vector<std::vector<std::size_t>> paths = {
      {1, 3, 8},                                  // one class
      {8, 9, 16, 17, 200, 24, 1},                 // across classes
      {kLargest - 1, kLargest, kLargest + 1, 40},  // the pool's edge
      {32, 5000, 70000, 9000, kLargest + 8, 12},  // chunks, then back into the pool
      {Pool::kPageBytes, 3, Pool::kPageBytes * 3},
  };
  for (const auto& path : paths) {
    Pool pool;
    void* block = pool.Allocate(nullptr, 0, path[0]);
    ASSERT_NE(block, nullptr);
    Fill(block, path[0], 11);
    for (std::size_t i = 1; i < path.size(); ++i) {
      const std::size_t kept = std::min(path[i - 1], path[i]);
      block = pool.Allocate(block, path[i - 1], path[i]);
      ASSERT_NE(block, nullptr) << path[i - 1] << " -> " << path[i];
      EXPECT_TRUE(Holds(block, kept, static_cast<std::uint8_t>(10 + i)))
          << path[i - 1] << " -> " << path[i];
      Fill(block, path[i], static_cast<std::uint8_t>(11 + i));
    }
    EXPECT_EQ(pool.Allocate(block, path.back(), 0), nullptr);
  }
}

// Blocks of every size class and beyond, some freed and made again in between, several pages'
// worth: each keeps what was written to it, so no block was handed out twice.
TEST(ScriptBlockPool, LiveBlocksNeverShareAByte) {
  Pool pool;
  struct Live {
    void* block;
    std::size_t size;
  };
  std::vector<Live> live;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size = 1; size <= Pool::kLargestPooled + 64; size += 5) {
      for (int copy = 0; copy < 20; ++copy) {
        void* block = pool.Allocate(nullptr, 0, size);
        ASSERT_NE(block, nullptr);
        Fill(block, size, static_cast<std::uint8_t>(live.size()));
        live.push_back({block, size});
      }
    }
    // Every other block goes back, to be made again by the next round.
    std::vector<Live> kept;
    for (std::size_t i = 0; i < live.size(); ++i) {
      ASSERT_TRUE(Holds(live[i].block, live[i].size, static_cast<std::uint8_t>(i)));
      if (i % 2 == 0) {
        EXPECT_EQ(pool.Allocate(live[i].block, live[i].size, 0), nullptr);
      } else {
        Fill(live[i].block, live[i].size, static_cast<std::uint8_t>(kept.size()));
        kept.push_back(live[i]);
      }
    }
    live = std::move(kept);
  }
  for (std::size_t i = 0; i < live.size(); ++i) {
    EXPECT_TRUE(Holds(live[i].block, live[i].size, static_cast<std::uint8_t>(i)));
  }
}

// A state over a pool builds and drops tables, strings and closures through several collections,
// then closes; its pool ends with the last block (the checking tree reports any page left).
TEST(ScriptBlockPool, AStateOverAPoolRunsAndEndsItsPool) {
  auto* pool = new Pool;
  lua_State* L = lua_newstate(Pool::LuaAllocate, pool);
  ASSERT_NE(L, nullptr);
  pool->EndWithLastBlock();
  luaL_openlibs(L);
  constexpr char kProgram[] =
      "local kept = {}\n"
      "for i = 1, 20000 do\n"
      "  local t = {i, x = i, name = 'n' .. i, f = function() return i end}\n"
      "  if i % 100 == 0 then kept[#kept + 1] = t end\n"
      "end\n"
      "collectgarbage()\n"
      "local sum = 0\n"
      "for _, t in ipairs(kept) do sum = sum + t.f() + #t.name end\n"
      "return sum, string.rep('ab', 5000)";
  ASSERT_EQ(luaL_dostring(L, kProgram), 0) << lua_tostring(L, -1);
  EXPECT_EQ(lua_tonumber(L, -2), 2010000.0 + 9 * 4 + 90 * 5 + 101 * 6);
  EXPECT_EQ(lua_objlen(L, -1), 10000u);
  lua_close(L);
}

}  // namespace
