// The script states' allocator: every block keeps its bytes when it moves between size classes,
// between the pool and the chunks, and no two live blocks share a byte, also when pages are
// refused; blocks are made again in address order, page by page, however long a state lives;
// pages whose blocks are all free are kept up to a share of those in use and the rest go back; a
// state over a pool collects and closes with the pool ended (the address checker's leak report in
// that tree).
#include "script/lua_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <lua.hpp>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/system/memory_pages.h"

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

// A state over `pool` with the standard libraries, which ends the pool with its last block.
lua_State* NewStateOver(Pool* pool) {
  lua_State* L = lua_newstate(Pool::LuaAllocate, pool);
  if (L == nullptr) {
    delete pool;
    return nullptr;
  }
  pool->EndWithLastBlock();
  luaL_openlibs(L);
  return L;
}

// One block resized along each path: within a class, across classes up and down, from the pool
// to a chunk and back, from chunk to chunk; each time the bytes both sizes cover are kept.
TEST(ScriptBlockPool, AResizedBlockKeepsItsBytes) {
  constexpr std::size_t kLargest = Pool::kLargestPooled;
  const std::vector<std::vector<std::size_t>> paths = {
      {1, 3, 8},                                   // one class
      {8, 9, 16, 17, 200, 24, 1},                  // across classes
      {kLargest - 1, kLargest, kLargest + 1, 40},  // the pool's edge
      {32, 5000, 70000, 9000, kLargest + 8, 12},   // chunks, then back into the pool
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

// Blocks freed in a random order, some or all of a few pages' worth, then as many made again: a
// page hands out its free blocks in address order until it is used up, and then the next page with
// free blocks is begun (the page made from before the frees may come back once, for the blocks
// freed behind its search), so blocks made one after another lie side by side, in the pages the
// freed blocks left.
TEST(ScriptBlockPool, BlocksAreMadeAgainInAddressOrder) {
  struct Case {
    std::size_t size;
    std::size_t blocks;
    std::size_t keepEvery;  // every keepEvery-th block stays live; 0: all are freed
  };
  for (const Case& c : {Case{16, 5000, 2}, Case{64, 3000, 7}, Case{200, 700, 3}, Case{48, 2000, 0},
                        Case{256, 500, 0}}) {
    SCOPED_TRACE("blocks of " + std::to_string(c.size) + ", one in " + std::to_string(c.keepEvery) +
                 " kept");
    Pool pool;
    std::vector<void*> blocks(c.blocks);
    for (void*& block : blocks) block = pool.Allocate(nullptr, 0, c.size);
    const std::size_t filledPages = pool.HeldPages();
    std::vector<void*> freed;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (c.keepEvery == 0 || i % c.keepEvery != 0) freed.push_back(blocks[i]);
    }
    std::shuffle(freed.begin(), freed.end(), std::mt19937(5));
    for (void* block : freed) pool.Allocate(block, c.size, 0);
    std::set<std::uintptr_t> pages;
    std::size_t runs = 0;
    std::uintptr_t previous = 0;
    for (std::size_t i = 0; i < freed.size(); ++i) {
      void* block = pool.Allocate(nullptr, 0, c.size);
      ASSERT_NE(block, nullptr);
      const auto at = reinterpret_cast<std::uintptr_t>(block);
      if (i != 0 && at / Pool::kPageBytes == previous / Pool::kPageBytes) {
        ASSERT_GT(at, previous) << "block " << i << " made below the one before it";
      } else {
        ++runs;
        pages.insert(at / Pool::kPageBytes);
      }
      previous = at;
    }
    EXPECT_LE(runs, pages.size() + 1) << "pages left before they were used up";
    EXPECT_LE(pool.HeldPages(), filledPages) << "new pages while freed blocks were left unused";
  }
}

// Blocks made and freed in turn with a few live at once, as a small state's strings come and go:
// the class takes its lowest free block again, so its page is touched no further than the blocks
// live at once reach, within its first system page, where a search carried on to the page's end
// touched all of it.
TEST(ScriptBlockPool, AClassTakesItsLowestFreeBlockAgain) {
  for (const std::size_t size : {16, 48, 200, 256}) {
    SCOPED_TRACE("blocks of " + std::to_string(size));
    Pool pool;
    std::vector<void*> live;
    std::uintptr_t furthest = 0;
    for (int i = 0; i < 5000; ++i) {
      void* block = pool.Allocate(nullptr, 0, size);
      ASSERT_NE(block, nullptr);
      furthest = std::max(furthest, reinterpret_cast<std::uintptr_t>(block) % Pool::kPageBytes);
      live.push_back(block);
      if (live.size() > 8) {
        pool.Allocate(live.front(), size, 0);
        live.erase(live.begin());
      }
    }
    EXPECT_LT(furthest + size, 4096u) << "the page touched past the blocks live at once";
    EXPECT_EQ(pool.HeldPages(), 1u);
    for (void* block : live) pool.Allocate(block, size, 0);
  }
}

// A state over a pool builds and drops tables, strings and closures through several collections,
// then closes; its pool ends with the last block (the checking tree reports any page left).
TEST(ScriptBlockPool, AStateOverAPoolRunsAndEndsItsPool) {
  lua_State* L = NewStateOver(new Pool);
  ASSERT_NE(L, nullptr);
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

// Pages from the C library, every `every`-th asked for refused (none when 0); counts the pages
// out, which must all be back when the pool ends.
struct RefusingPages {
  std::size_t every = 0;
  std::size_t asked = 0;
  std::size_t refused = 0;
  std::size_t out = 0;

  Pool::PageSource Source() {
    return {[](void* context) -> void* {
              auto* self = static_cast<RefusingPages*>(context);
              ++self->asked;
              if (self->every != 0 && self->asked % self->every == 0) {
                ++self->refused;
                return nullptr;
              }
              void* page = std::aligned_alloc(Pool::kPageBytes, Pool::kPageBytes);
              if (page != nullptr) ++self->out;
              return page;
            },
            [](void* context, void* page) {
              --static_cast<RefusingPages*>(context)->out;
              std::free(page);
            },
            this};
  }
};

// Live blocks of a pool, each filled from its own offset into random bytes, so that a block
// handed out twice, or bytes lost in a move, show.
class LiveBlocks {
 public:
  static constexpr std::size_t kLargest = Pool::kPageBytes + 1000;

  LiveBlocks() : m_Pattern(kLargest + 4096) {
    std::mt19937 random(7);
    for (auto& byte : m_Pattern) byte = static_cast<std::uint8_t>(random());
  }

  // A block just answered: it shares no byte with a live one; it is filled and kept.
  ::testing::AssertionResult Add(void* block, std::size_t size) {
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    auto next = m_ByAddress.lower_bound(at);
    if (next != m_ByAddress.end() && next->first < at + size) {
      return ::testing::AssertionFailure() << "a block of " << size << " overlaps a live one";
    }
    if (next != m_ByAddress.begin() && std::prev(next)->first + std::prev(next)->second > at) {
      return ::testing::AssertionFailure() << "a block of " << size << " overlaps a live one";
    }
    m_ByAddress.emplace(at, size);
    const Block made{block, size, (m_Made++ * 97) % 4096};
    std::memcpy(block, &m_Pattern[made.offset], size);
    m_Blocks.push_back(made);
    return ::testing::AssertionSuccess();
  }

  // The `index`-th block: its first `size` bytes, at `now` if it moved there, are those it was
  // filled with; it is forgotten.
  ::testing::AssertionResult Remove(std::size_t index, std::size_t size,
                                    const void* now = nullptr) {
    const Block block = m_Blocks[index];
    m_Blocks[index] = m_Blocks.back();
    m_Blocks.pop_back();
    m_ByAddress.erase(reinterpret_cast<std::uintptr_t>(block.at));
    if (std::memcmp(now != nullptr ? now : block.at, &m_Pattern[block.offset], size) != 0) {
      return ::testing::AssertionFailure() << "a block of " << block.size << " lost its bytes";
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult AllHold() const {
    for (const Block& block : m_Blocks) {
      if (std::memcmp(block.at, &m_Pattern[block.offset], block.size) != 0) {
        return ::testing::AssertionFailure() << "a block of " << block.size << " lost its bytes";
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::size_t Count() const { return m_Blocks.size(); }
  void* At(std::size_t index) const { return m_Blocks[index].at; }
  std::size_t SizeAt(std::size_t index) const { return m_Blocks[index].size; }

 private:
  struct Block {
    void* at;
    std::size_t size;
    std::size_t offset;
  };
  std::vector<std::uint8_t> m_Pattern;
  std::vector<Block> m_Blocks;
  std::map<std::uintptr_t, std::size_t> m_ByAddress;
  std::size_t m_Made = 0;
};

// A size as a script asks for them: mostly small, some large, a few of a page or more.
std::size_t SomeSize(std::mt19937& random) {
  const unsigned kind = random() % 50;
  if (kind < 45) return 1 + random() % Pool::kLargestPooled;
  if (kind < 49) return Pool::kLargestPooled + 1 + random() % 2000;
  return 1 + random() % LiveBlocks::kLargest;
}

// Sizes of two classes only, so that pages are used up, wait with free blocks, empty and are cut
// again for the other class.
std::size_t TwoClasses(std::mt19937& random) { return random() % 3 == 0 ? 200 : 1 + random() % 16; }

// The pages of the live blocks the pool cut from its pages: those it must hold.
std::size_t PagesInUse(const LiveBlocks& live) {
  std::set<std::uintptr_t> pages;
  for (std::size_t i = 0; i < live.Count(); ++i) {
    if (live.SizeAt(i) <= Pool::kLargestPooled) {
      pages.insert(reinterpret_cast<std::uintptr_t>(live.At(i)) / Pool::kPageBytes);
    }
  }
  return pages.size();
}

// A page source's calls counted on their way to another: how often it was asked and refused.
struct CountedPages {
  Pool::PageSource inner;
  std::size_t asked = 0;
  std::size_t refused = 0;

  Pool::PageSource Source() {
    return {[](void* context) -> void* {
              auto* self = static_cast<CountedPages*>(context);
              ++self->asked;
              void* page = self->inner.take(self->inner.context);
              if (page == nullptr) ++self->refused;
              return page;
            },
            [](void* context, void* page) {
              auto* self = static_cast<CountedPages*>(context);
              self->inner.give(self->inner.context, page);
            },
            this};
  }
};

// A randomised model of a state's calls (blocks made, grown, shrunk and freed) in waves that
// fill and drain, `steps` calls with sizes from `pickSize`, over a pool of its own. A refused call
// answers null and leaves every live block as it was, a smaller size is always answered, no two
// live blocks share a byte, the pool keeps no more pages with nothing live than its share of those
// in use, and after the model frees everything only a few.
class PoolModel {
 public:
  PoolModel(Pool::PageSource pages, std::size_t (*pickSize)(std::mt19937&), int steps,
            unsigned seed)
      : m_Pages{pages},
        m_Pool(m_Pages.Source()),
        m_PickSize(pickSize),
        m_Steps(steps),
        m_Random(seed) {}

  // The model's `step`-th call, and its checks.
  void Step(int step) {
    // Filling, 6 calls in 10 make blocks and 1 frees some; draining, the other way round.
    const bool filling = step / (m_Steps / 4) % 2 == 0;
    const unsigned makes = filling ? 6 : 1;
    const std::size_t asked = m_Pages.asked;
    const unsigned op = m_Random() % 10;
    const std::size_t burst = 1 + m_Random() % 8;
    if (m_Live.Count() == 0 || op < makes) {
      for (std::size_t i = 0; i < burst; ++i) {
        const std::size_t held = m_Pool.HeldBytes();
        const std::size_t size = m_PickSize(m_Random);
        void* block = m_Pool.Allocate(nullptr, 0, size);
        if (block == nullptr) {
          ASSERT_GT(m_Pages.refused, 0u);
          ASSERT_EQ(m_Pool.HeldBytes(), held) << "a refused block changed the pool";
          break;
        }
        ASSERT_TRUE(m_Live.Add(block, size));
      }
    } else if (op < makes + 3) {
      // Grown or shrunk, across classes and between the pool and the chunks.
      const std::size_t index = m_Random() % m_Live.Count();
      void* block = m_Live.At(index);
      const std::size_t size = m_Live.SizeAt(index);
      const bool grow = (op < makes + 2 || size == 1) && size < LiveBlocks::kLargest;
      const std::size_t newSize =
          grow ? std::min(LiveBlocks::kLargest, size + 1 + m_Random() % (filling ? 600 : 60))
               : 1 + m_Random() % (size - 1);
      const std::size_t held = m_Pool.HeldBytes();
      void* moved = m_Pool.Allocate(block, size, newSize);
      if (moved == nullptr) {
        ASSERT_TRUE(grow) << "a smaller block was refused";
        ASSERT_GT(m_Pages.refused, 0u);
        ASSERT_EQ(m_Pool.HeldBytes(), held) << "a refused block changed the pool";
      } else {
        ASSERT_TRUE(m_Live.Remove(index, std::min(size, newSize), moved));
        ASSERT_TRUE(m_Live.Add(moved, newSize));
      }
    } else {
      for (std::size_t i = 0; i < burst && m_Live.Count() != 0; ++i) {
        const std::size_t index = m_Random() % m_Live.Count();
        void* block = m_Live.At(index);
        const std::size_t size = m_Live.SizeAt(index);
        ASSERT_TRUE(m_Live.Remove(index, size));
        ASSERT_EQ(m_Pool.Allocate(block, size, 0), nullptr);
      }
    }
    // Every block, whenever the page source was asked, and now and then.
    if (m_Pages.asked != asked || step % 500 == 0) {
      ASSERT_TRUE(m_Live.AllHold()) << step;
    }
    if (step % 500 == 0) {
      const std::size_t inUse = PagesInUse(m_Live);
      ASSERT_LE(m_Pool.HeldPages(),
                inUse + std::max(Pool::kSparePages, inUse * Pool::kSpareMultiple))
          << step << ": pages kept with no block live";
    }
  }

  // Every block still holds its bytes; then all are freed, and the pool keeps only a few pages.
  void Drain() {
    ASSERT_TRUE(m_Live.AllHold());
    while (m_Live.Count() != 0) {
      void* block = m_Live.At(0);
      const std::size_t size = m_Live.SizeAt(0);
      ASSERT_TRUE(m_Live.Remove(0, size));
      m_Pool.Allocate(block, size, 0);
    }
    EXPECT_LE(m_Pool.HeldPages(), 12u) << "pages kept with no block live";
  }

 private:
  CountedPages m_Pages;
  Pool m_Pool;
  LiveBlocks m_Live;
  std::size_t (*m_PickSize)(std::mt19937&);
  int m_Steps;
  std::mt19937 m_Random;
};

// The model over pages straight from the C library, every `every`-th refused.
void RunModel(std::size_t (*pickSize)(std::mt19937&), int steps, std::size_t every, unsigned seed) {
  RefusingPages pages;
  pages.every = every;
  {
    PoolModel model(pages.Source(), pickSize, steps, seed);
    for (int step = 0; step < steps; ++step) {
      model.Step(step);
      if (::testing::Test::HasFatalFailure()) return;
    }
    model.Drain();
  }
  EXPECT_EQ(pages.out, 0u) << "pages the pool did not give back";
}

TEST(ScriptBlockPool, RefusedPagesLeaveEveryLiveBlockItsBytes) {
  struct Sizes {
    const char* name;
    std::size_t (*pick)(std::mt19937&);
    int steps;
  };
  for (const Sizes sizes :
       {Sizes{"every size", SomeSize, 8000}, Sizes{"two classes", TwoClasses, 24000}}) {
    for (const std::size_t every : {0, 1, 2, 3, 5, 16}) {
      for (const unsigned seed : {1u, 2u}) {
        SCOPED_TRACE(std::string(sizes.name) + ", every " + std::to_string(every) + ", seed " +
                     std::to_string(seed));
        RunModel(sizes.pick, sizes.steps, every, seed);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Runs for a cache of script pages from the C library's heap: the `every`-th map refused and every
// one from the `refuseFrom`-th on (none when 0), released pages overwritten, as the system zeroes
// them, so that a page released while a pool held it shows.
struct HeapRuns {
  static inline std::size_t maps = 0;
  static inline std::size_t every = 0;
  static inline std::size_t refuseFrom = 0;
  static inline std::size_t runsOut = 0;

  static platform::PageCache::System Calls(std::size_t refuseEvery) {
    maps = runsOut = refuseFrom = 0;
    every = refuseEvery;
    return {[](std::size_t bytes) -> void* {
              ++maps;
              if ((every != 0 && maps % every == 0) || (refuseFrom != 0 && maps >= refuseFrom)) {
                return nullptr;
              }
              void* run = std::aligned_alloc(bytes, bytes);
              if (run != nullptr) ++runsOut;
              return run;
            },
            [](void* run, std::size_t) {
              --runsOut;
              std::free(run);
            },
            [](void* pages, std::size_t bytes) { std::memset(pages, 0xEE, bytes); }};
  }
};

// The model in several pools at once over one cache with a small bound, as states made and closed
// in one process: pages go from pool to pool through the cache, are released a run at a time and
// taken again, while the system refuses every `every`-th run; a pool whose model is done ends and
// a new one begins.
void RunModelsOverOneCache(std::size_t (*pickSize)(std::mt19937&), int steps, std::size_t every,
                           unsigned seed) {
  {
    platform::PageCache cache(Pool::kPageBytes, 4, HeapRuns::Calls(every));
    constexpr std::size_t kPools = 4;
    std::vector<std::unique_ptr<PoolModel>> models;
    std::vector<int> stepOf(kPools);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < kPools; ++i) {
      models.push_back(
          std::make_unique<PoolModel>(Pool::PagesOf(cache), pickSize, steps, seed + i));
    }
    for (int made = 0; made < 3 * steps; ++made) {
      const std::size_t m = random() % kPools;
      models[m]->Step(stepOf[m]++);
      if (::testing::Test::HasFatalFailure()) return;
      if (stepOf[m] == steps) {
        models[m]->Drain();
        models[m] = std::make_unique<PoolModel>(Pool::PagesOf(cache), pickSize, steps, random());
        stepOf[m] = 0;
      }
    }
    for (auto& model : models) model->Drain();
    models.clear();
    EXPECT_EQ(cache.PagesOut(), 0u) << "pages the pools did not give back";
  }
  EXPECT_EQ(HeapRuns::runsOut, 0u) << "runs the cache did not unmap";
}

TEST(ScriptBlockPool, PoolsSharingACacheKeepEveryLiveBlockItsBytes) {
  for (const std::size_t every : {0, 1, 2, 5}) {
    for (const unsigned seed : {1u, 2u}) {
      SCOPED_TRACE("every " + std::to_string(every) + ", seed " + std::to_string(seed));
      RunModelsOverOneCache(SomeSize, 4000, every, seed);
      if (HasFatalFailure()) return;
      RunModelsOverOneCache(TwoClasses, 8000, every, seed);
      if (HasFatalFailure()) return;
    }
  }
}

// Small states made, run and closed one after another over one cache: the first maps the runs
// the others all take again.
TEST(ScriptBlockPool, StatesClosedAndMadeTakeTheSamePagesAgain) {
  {
    platform::PageCache cache(Pool::kPageBytes, Pool::kCachedPages, HeapRuns::Calls(0));
    std::size_t mapped = 0;
    for (int i = 0; i < 20; ++i) {
      lua_State* L = NewStateOver(new Pool(Pool::PagesOf(cache)));
      ASSERT_NE(L, nullptr);
      ASSERT_EQ(luaL_dostring(L, "local t = {} for i = 1, 2000 do t[i] = {i, tostring(i)} end"), 0);
      lua_close(L);
      EXPECT_EQ(cache.PagesOut(), 0u);
      if (i == 0) mapped = HeapRuns::maps;
      EXPECT_EQ(HeapRuns::maps, mapped) << "state " << i << " mapped runs of its own";
    }
  }
  EXPECT_EQ(HeapRuns::runsOut, 0u);
}

// A state made, run and closed on a worker thread over the process's cache: once the worker has
// ended, the cache keeps none of the pages its state used.
TEST(ScriptBlockPool, AWorkersStateLeavesNoPagesBehindTheWorker) {
  std::thread([] {
    lua_State* L = NewStateOver(new Pool);
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(luaL_dostring(L, "local t = {} for i = 1, 20000 do t[i] = {i, 'w' .. i} end"), 0);
    lua_close(L);
  }).join();
  EXPECT_EQ(Pool::SystemCache().PagesKept(), 0u);
}

// A pool whose large blocks (made by the C library) once held a megabyte or more, at once, gives
// the C library's free heap back as it ends: a worker thread's heap keeps what its state freed for
// as long as the worker lives. A pool whose large blocks never held as much leaves the heap be, as
// a pool of small blocks: small states are made and closed often.
TEST(ScriptBlockPool, APoolWhoseLargeBlocksHeldAMegabyteTrimsTheHeapAsItEnds) {
  constexpr std::size_t kMost = Pool::kTrimAfterLarge;
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;  // blocks made in turn
    bool freedAsMade;                // else all freed once all are made
    std::size_t growLastTo;          // the last block resized to this, when not 0
    int trims;
  };
  const Case cases[] = {
      {"small blocks only", {16, 256, 200}, false, 0, 0},
      {"large blocks short of a megabyte", {kMost / 2, kMost / 2 - 1}, false, 0, 0},
      {"large blocks of a megabyte at once", {kMost / 2, kMost / 2}, false, 0, 1},
      {"one large block grown to a megabyte", {257}, false, kMost, 1},
      {"a small block grown to a megabyte", {16}, false, kMost, 1},
      {"megabytes in turn, never one at once", {kMost / 2, kMost / 2, kMost / 2}, true, 0, 0},
  };
  static int trims = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trims = 0;
    RefusingPages pages;
    Pool::PageSource source = pages.Source();
    source.trimHeap = [] { ++trims; };
    {
      Pool pool(source);
      std::vector<std::pair<void*, std::size_t>> blocks;
      for (const std::size_t size : c.sizes) {
        void* block = pool.Allocate(nullptr, 0, size);
        ASSERT_NE(block, nullptr);
        if (c.freedAsMade) {
          pool.Allocate(block, size, 0);
        } else {
          blocks.emplace_back(block, size);
        }
      }
      if (c.growLastTo != 0) {
        auto& [block, size] = blocks.back();
        block = pool.Allocate(block, size, c.growLastTo);
        ASSERT_NE(block, nullptr);
        size = c.growLastTo;
      }
      for (auto [block, size] : blocks) pool.Allocate(block, size, 0);
      EXPECT_EQ(trims, 0) << "the heap trimmed before the pool ended";
    }
    EXPECT_EQ(trims, c.trims);
  }
}

// A run refused while a script builds its data: the script fails with a memory error as on any
// other, and the state runs, collects and closes as before, every page back in the cache.
TEST(ScriptBlockPool, ARefusedRunLeavesTheStateAsAfterAMemoryError) {
  {
    platform::PageCache cache(Pool::kPageBytes, 4, HeapRuns::Calls(0));
    lua_State* L = NewStateOver(new Pool(Pool::PagesOf(cache)));
    ASSERT_NE(L, nullptr);
    ASSERT_EQ(luaL_dostring(L, "kept = {} for i = 1, 1000 do kept[i] = 'kept ' .. i end"), 0);
    HeapRuns::refuseFrom = HeapRuns::maps + 3;
    ASSERT_EQ(luaL_loadstring(L, "local big = {} for i = 1, 1000000 do big[i] = {i} end"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRMEM);
    EXPECT_STREQ(lua_tostring(L, -1), "not enough memory");
    lua_pop(L, 1);
    // What a host does after any memory error: the failed script's data collected.
    lua_gc(L, LUA_GCCOLLECT, 0);
    constexpr char kAfter[] =
        "local t = {} for i = 1, 20000 do t[i] = {i} end\n"
        "return #t, kept[1000]";
    ASSERT_EQ(luaL_dostring(L, kAfter), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tonumber(L, -2), 20000);
    EXPECT_STREQ(lua_tostring(L, -1), "kept 1000");
    lua_close(L);
    EXPECT_EQ(cache.PagesOut(), 0u);
  }
  EXPECT_EQ(HeapRuns::runsOut, 0u);
}

// Pages' worth of blocks made, all but one freed, then made again: the pages emptied are kept, up
// to their share of the pages in use, so that data built again after a collection takes no new
// page from the system within that share; beyond it pages go back, and once nothing is live only a
// few are kept.
TEST(ScriptBlockPool, EmptiedPagesAreKeptForTheNextFill) {
  for (const std::size_t filled : {Pool::kSpareMultiple + 1, std::size_t{40}}) {
    SCOPED_TRACE(std::to_string(filled) + " pages");
    RefusingPages pages;
    {
      Pool pool(pages.Source());
      std::vector<void*> blocks{pool.Allocate(nullptr, 0, 16)};
      while (pages.asked == 1) blocks.push_back(pool.Allocate(nullptr, 0, 16));
      const std::size_t perPage = blocks.size() - 1;
      while (blocks.size() < perPage * filled) blocks.push_back(pool.Allocate(nullptr, 0, 16));
      ASSERT_EQ(pages.out, filled);
      for (std::size_t i = 1; i < blocks.size(); ++i) pool.Allocate(blocks[i], 16, 0);
      EXPECT_EQ(pages.out, 1 + std::min(filled - 1, Pool::kSpareMultiple))
          << "pages kept with one in use";
      blocks.resize(1);
      // The kept pages are cut for any class.
      const std::size_t asked = pages.asked;
      for (int i = 0; i < 1000; ++i) blocks.push_back(pool.Allocate(nullptr, 0, 256));
      EXPECT_EQ(pages.asked, asked) << "a new page while pages were kept";
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        pool.Allocate(blocks[i], i == 0 ? 16 : 256, 0);
      }
      EXPECT_LE(pages.out, Pool::kSparePages) << "pages kept with nothing live";
    }
    EXPECT_EQ(pages.out, 0u);
  }
}

// Blocks of each size class in turn, many pages' worth, all dropped before the next class is
// filled: the pool holds little more than the blocks of one class at any time, and little once
// all are dropped.
TEST(ScriptBlockPool, DroppedClassesGiveTheirPagesBack) {
  Pool pool;
  std::mt19937 random(3);
  constexpr std::size_t kLiveBytes = 2 * 1024 * 1024;
  std::size_t mostHeld = 0;
  for (std::size_t size = Pool::kGrain; size <= Pool::kLargestPooled; size += Pool::kGrain) {
    std::vector<void*> blocks(kLiveBytes / size);
    for (void*& block : blocks) {
      block = pool.Allocate(nullptr, 0, size);
      ASSERT_NE(block, nullptr);
    }
    mostHeld = std::max(mostHeld, pool.HeldBytes());
    std::shuffle(blocks.begin(), blocks.end(), random);
    for (void* block : blocks) pool.Allocate(block, size, 0);
  }
  // The blocks, their stack, the pages kept for any class.
  EXPECT_LE(mostHeld, kLiveBytes * 2) << "the pool kept the pages of dropped classes";
  EXPECT_LE(pool.HeldBytes(), kLiveBytes / 4) << "the pool kept pages with no block live";
}

// A script that fills and drops strings of each size class in turn: once its data is collected,
// its pool holds less than the collector counted at the script's peak (one class's strings).
TEST(ScriptBlockPool, AStateThatDropsItsDataGivesItsPagesBack) {
  auto* pool = new Pool;
  lua_State* L = NewStateOver(pool);
  ASSERT_NE(L, nullptr);
  constexpr char kProgram[] =
      "local most = 0\n"
      "for size = 32, 256, 16 do\n"
      "  local t, n = {}, size - 25\n"
      "  for i = 1, 1024 * 1024 / size do\n"
      "    t[i] = string.sub(string.rep(string.format('%07d', i), (n + 6) / 7), 1, n)\n"
      "  end\n"
      "  most = math.max(most, collectgarbage('count'))\n"
      "  t = nil\n"
      "  collectgarbage()\n"
      "end\n"
      "return most * 1024";
  ASSERT_EQ(luaL_dostring(L, kProgram), 0) << lua_tostring(L, -1);
  const double most = lua_tonumber(L, -1);
  EXPECT_GT(most, 1024 * 1024);
  EXPECT_LE(static_cast<double>(pool->HeldBytes()), most)
      << "the pool kept the pages of collected strings";
  lua_close(L);
}

// Rounds of tables built in batches and dropped, the collector left to run, in a state over a
// pool: tables made one after another afterwards still lie side by side, as in a new state.
TEST(ScriptBlockPool, TablesMadeInARowStaySideBySideAsAStateLives) {
  lua_State* L = NewStateOver(new Pool);
  ASSERT_NE(L, nullptr);
  constexpr char kProgram[] =
      "for round = 1, 8 do\n"
      "  for b = 1, 10 do local batch = {} for i = 1, 5000 do batch[i] = {i} end end\n"
      "end\n"
      "local made, near = {}, 0\n"
      "for i = 1, 2000 do made[i] = tonumber(string.match(tostring({i}), '0x%x+')) end\n"
      "for i = 2, 2000 do if math.abs(made[i] - made[i - 1]) <= 256 then near = near + 1 end end\n"
      "return near / 1999";
  ASSERT_EQ(luaL_dostring(L, kProgram), 0) << lua_tostring(L, -1);
  EXPECT_GE(lua_tonumber(L, -1), 0.9) << "tables made in a row lie far apart";
  lua_close(L);
}

}  // namespace
