// Aligned runs of pages from the system: each is aligned to its size, zeroed, writable to its
// last byte and apart from the others, many taken in turn. The page cache cut from such runs: a
// page given back is taken again before any new run is mapped, memory past the bound goes back a
// run of adjacent pages per call, a refused run changes nothing, and threads share one cache.
#include "platform/system/memory_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/allocation_counters.h"

namespace {

TEST(MemoryPages, RunsAreAlignedZeroedAndApart) {
  for (const std::size_t bytes : {std::size_t{4096}, std::size_t{32768}, std::size_t{1} << 21}) {
    SCOPED_TRACE(bytes);
    std::vector<unsigned char*> runs;
    for (int i = 0; i < 16; ++i) {
      auto* run = static_cast<unsigned char*>(platform::MapAlignedPages(bytes));
      ASSERT_NE(run, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(run) % bytes, 0u);
      EXPECT_EQ(run[0], 0);
      EXPECT_EQ(run[bytes - 1], 0);
      std::memset(run, i + 1, bytes);
      runs.push_back(run);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i][0], i + 1);
      EXPECT_EQ(runs[i][bytes - 1], i + 1);
      platform::UnmapPages(runs[i], bytes);
    }
  }
  EXPECT_EQ(platform::MapAlignedPages(0), nullptr);
}

// Pages released keep their addresses and read as zero; the pages beside them keep their bytes.
TEST(MemoryPages, ReleasedPagesReadZeroAndTheirNeighboursKeepTheirBytes) {
  constexpr std::size_t kPage = 4096;
  auto* run = static_cast<unsigned char*>(platform::MapAlignedPages(8 * kPage));
  ASSERT_NE(run, nullptr);
  std::memset(run, 0x5A, 8 * kPage);
  platform::ReleasePages(run + 2 * kPage, 3 * kPage);
  for (std::size_t page = 0; page < 8; ++page) {
    const unsigned char expected = page >= 2 && page < 5 ? 0 : 0x5A;
    EXPECT_EQ(run[page * kPage], expected) << page;
    EXPECT_EQ(run[page * kPage + kPage - 1], expected) << page;
  }
  run[3 * kPage] = 1;  // still writable
  platform::UnmapPages(run, 8 * kPage);
}

constexpr std::size_t kPageBytes = 4096;

// The system's calls as a cache makes them, counted: runs from the C library's heap, refused from
// the `refuseFrom`-th on (none when 0), released bytes overwritten so that a page released while
// it was out shows. The calls take nothing from the C++ heap, which a test may refuse.
struct CountedSystem {
  static inline std::size_t maps = 0;
  static inline std::size_t refuseFrom = 0;
  static inline std::size_t unmaps = 0;
  static inline std::size_t releases = 0;
  static inline std::vector<std::uintptr_t> released;  // pages, as often as released
  static inline std::size_t runsOut = 0;

  static void Reset() {
    maps = refuseFrom = unmaps = releases = runsOut = 0;
    released.clear();
    released.reserve(1 << 16);
  }
  static std::size_t PagesReleased() {
    std::vector<std::uintptr_t> pages = released;
    std::sort(pages.begin(), pages.end());
    return static_cast<std::size_t>(std::unique(pages.begin(), pages.end()) - pages.begin());
  }
  static platform::PageCache::System Calls() {
    return {[](std::size_t bytes) -> void* {
              if (refuseFrom != 0 && maps + 1 >= refuseFrom) return nullptr;
              ++maps;
              void* run = std::aligned_alloc(bytes, bytes);
              if (run != nullptr) ++runsOut;
              return run;
            },
            [](void* run, std::size_t) {
              ++unmaps;
              --runsOut;
              std::free(run);
            },
            [](void* pages, std::size_t bytes) {
              ++releases;
              for (std::size_t at = 0; at < bytes; at += kPageBytes) {
                released.push_back(reinterpret_cast<std::uintptr_t>(pages) + at);
              }
              std::memset(pages, 0xEE, bytes);
            }};
  }
};

constexpr std::size_t kPagesPerRun = platform::PageCache::kRunPages - 1;

void FillPage(void* page, std::uint8_t seed) { std::memset(page, seed, kPageBytes); }
bool PageHolds(const void* page, std::uint8_t seed) {
  const auto* bytes = static_cast<const std::uint8_t*>(page);
  return std::all_of(bytes, bytes + kPageBytes, [&](std::uint8_t byte) { return byte == seed; });
}

// Pages taken across several runs, each aligned to its size and apart; all given back and as many
// taken again (as a state closed and another made would): no run is mapped again, and the pages
// out never lose a byte.
TEST(MemoryPages, PagesGivenBackAreTakenAgainBeforeANewRun) {
  CountedSystem::Reset();
  {
    platform::PageCache cache(kPageBytes, 4 * kPagesPerRun, CountedSystem::Calls());
    for (int state = 0; state < 5; ++state) {
      SCOPED_TRACE("state " + std::to_string(state));
      std::vector<void*> pages;
      std::set<std::uintptr_t> apart;
      for (std::size_t i = 0; i < 3 * kPagesPerRun + 5; ++i) {
        void* page = cache.Take();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(page) % kPageBytes, 0u);
        EXPECT_TRUE(apart.insert(reinterpret_cast<std::uintptr_t>(page)).second);
        FillPage(page, static_cast<std::uint8_t>(i));
        pages.push_back(page);
      }
      EXPECT_EQ(cache.PagesOut(), pages.size());
      for (std::size_t i = 0; i < pages.size(); ++i) {
        ASSERT_TRUE(PageHolds(pages[i], static_cast<std::uint8_t>(i))) << i;
      }
      for (void* page : pages) cache.Give(page);
      EXPECT_EQ(CountedSystem::maps, 4u) << "a run mapped while pages given back were kept";
      EXPECT_EQ(CountedSystem::releases + CountedSystem::unmaps, 0u);
      EXPECT_EQ(cache.PagesKept(), pages.size());
    }
  }
  EXPECT_EQ(CountedSystem::runsOut, 0u) << "runs the cache did not unmap when it ended";
}

// What the cache may keep before it gives memory back, with `out` pages out: twice its bound and
// a run.
std::size_t Trigger(std::size_t keptPages, std::size_t out) {
  const std::size_t bound = std::max(keptPages, out);
  return bound + std::max(platform::PageCache::kRunPages, bound);
}

// One page taken and given back again, as a state's later calls hand pages across, until the
// cache keeps no more than `most`; answers the pages handed.
std::size_t HandAcrossUntil(platform::PageCache& cache, std::size_t most) {
  std::size_t handed = 0;
  while (cache.PagesKept() > most && handed < 1000000) {
    void* page = cache.Take();
    if (page == nullptr) break;
    cache.Give(page);
    handed += 2;
  }
  return handed;
}

// Many pages given back past the bound, in address order and in a random one, as a collection's
// sweep gives them: for every kPace pages handed across the cache gives back up to three times as
// many, each call to the system a whole run or the longest span it can, so a large drop costs a
// few calls per megabyte, not one each few pages, and leaves no more than a pace's worth past the
// bound for later calls (an idle state makes none). It never touches a page out, and what it gave
// back is taken again before a new run is mapped.
TEST(MemoryPages, PagesPastTheBoundGoBackAtAPace) {
  constexpr std::size_t kKept = 8;
  constexpr std::size_t kRuns = 12;
  constexpr std::size_t kPace = platform::PageCache::kPace;
  for (const bool shuffled : {false, true}) {
    SCOPED_TRACE(shuffled ? "random order" : "address order");
    CountedSystem::Reset();
    {
      platform::PageCache cache(kPageBytes, kKept, CountedSystem::Calls());
      std::vector<void*> pages;
      for (std::size_t i = 0; i < kRuns * kPagesPerRun; ++i) pages.push_back(cache.Take());
      ASSERT_EQ(CountedSystem::maps, kRuns);
      // A few pages stay out: the last of every run.
      std::vector<void*> given;
      std::vector<void*> out;
      for (std::size_t i = 0; i < pages.size(); ++i) {
        (i % kPagesPerRun == kPagesPerRun - 1 ? out : given).push_back(pages[i]);
      }
      for (std::size_t i = 0; i < out.size(); ++i) FillPage(out[i], static_cast<std::uint8_t>(i));
      std::sort(given.begin(), given.end());
      if (shuffled) std::shuffle(given.begin(), given.end(), std::mt19937(3));
      for (void* page : given) cache.Give(page);
      const auto calls = [] { return CountedSystem::releases + CountedSystem::unmaps; };
      EXPECT_LE(calls() * kPace, 3 * given.size()) << "memory given back a few pages per call";
      EXPECT_GT(calls(), 0u);
      EXPECT_LE(cache.PagesKept(), Trigger(kKept, out.size()) + kPace)
          << "the drop left pages past the bound for later calls";
      HandAcrossUntil(cache, Trigger(kKept, out.size()));
      EXPECT_LE(cache.PagesKept(), Trigger(kKept, out.size())) << "kept past the bound for good";
      EXPECT_EQ(CountedSystem::PagesReleased() + cache.PagesKept(), given.size());
      for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_TRUE(PageHolds(out[i], static_cast<std::uint8_t>(i))) << "a page out was released";
      }
      for (std::size_t i = 0; i < given.size(); ++i) ASSERT_NE(cache.Take(), nullptr);
      EXPECT_EQ(CountedSystem::maps, kRuns) << "a run mapped while released pages were left";
    }
    EXPECT_EQ(CountedSystem::runsOut, 0u);
  }
}

// A run with no page out, past the bound, is unmapped whole, before any span is released.
TEST(MemoryPages, ARunWithNoPageOutIsUnmappedWhole) {
  CountedSystem::Reset();
  {
    platform::PageCache cache(kPageBytes, 0, CountedSystem::Calls());
    std::vector<void*> pages;
    for (std::size_t i = 0; i < 4 * kPagesPerRun; ++i) pages.push_back(cache.Take());
    for (void* page : pages) cache.Give(page);
    HandAcrossUntil(cache, platform::PageCache::kRunPages);
    EXPECT_GE(CountedSystem::unmaps, 2u);
    EXPECT_EQ(CountedSystem::releases, 0u) << "runs with nothing out given back page by page";
    EXPECT_LE(cache.PagesKept(), platform::PageCache::kRunPages);
    EXPECT_EQ(cache.Runs(), CountedSystem::runsOut);
  }
  EXPECT_EQ(CountedSystem::runsOut, 0u);
}

// Pages are given back inside a script state's free path (a collection's sweep, a state's close),
// where an exception ends the process: with a page out in every run and every allocation of the
// C++ heap refused, the cache gives spans back past its bound, at its pace and all at once.
TEST(MemoryPages, GivingBackTakesNoMemory) {
  CountedSystem::Reset();
  {
    platform::PageCache cache(kPageBytes, 0, CountedSystem::Calls());
    std::vector<void*> pages;
    for (std::size_t i = 0; i < 8 * kPagesPerRun; ++i) pages.push_back(cache.Take());
    std::vector<void*> given;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (i % kPagesPerRun != 0) given.push_back(pages[i]);
    }
    bool threw = false;
    std::size_t paced = 0;
    g_FailAllocations = 1 << 30;
    try {
      for (void* page : given) cache.Give(page);
      paced = CountedSystem::releases;
      cache.GiveBackKept();
    } catch (...) {
      threw = true;
    }
    g_FailAllocations = 0;
    EXPECT_FALSE(threw) << "giving back took memory";
    EXPECT_GT(paced, 0u);
    EXPECT_EQ(cache.PagesKept(), 0u);
    for (std::size_t i = 0; i < pages.size(); i += kPagesPerRun) cache.Give(pages[i]);
  }
  EXPECT_EQ(CountedSystem::runsOut, 0u);
}

// A thread that took pages, once the cache is told, gives back as it ends every run with no page
// out and, once few pages are out (no more than the cache keeps at least), every page it keeps: a
// worker's state leaves nothing resident behind the worker; while many pages are out, each span of
// kLongSpan kept pages or more beside them goes back in a call, and the shorter spans among them
// stay for the busy states, given back without a call for each few pages. Untold, the cache keeps
// its bound.
TEST(MemoryPages, AThreadsEndGivesBackWhatTheCacheKeeps) {
  constexpr std::size_t kKept = 64;
  struct Case {
    bool told;
    std::size_t stayOut;    // pages taken before the thread's and kept out
    std::size_t holeEvery;  // of those, every this many'th given back before the thread (0: none)
    std::size_t kept;       // after the thread's end
    std::size_t runs;
    std::size_t releases;  // calls for spans beside pages out
  };
  // The thread takes two runs' worth after those staying out and gives them back: one page out
  // fills the first run with 30 of the thread's, a second whole and one page of a third; 70 out
  // fill two runs and 8 pages of a third, which the thread's 23 fill, a fourth whole and 8 pages
  // of a fifth; 93 out with every fourth given back leave 23 holes of a page, 70 out, which the
  // thread fills first, then a fourth run whole and 8 pages of a fifth.
  static_assert(kPagesPerRun - 8 >= platform::PageCache::kLongSpan);
  for (const Case c : {Case{false, 1, 0, 2 * kPagesPerRun, 3, 0}, Case{true, 1, 0, 0, 1, 1},
                       Case{true, 70, 0, 0, 3, 1}, Case{true, 3 * kPagesPerRun, 4, 23, 3, 0}}) {
    SCOPED_TRACE(std::string(c.told ? "told, " : "untold, ") + std::to_string(c.stayOut) +
                 " out, holes every " + std::to_string(c.holeEvery));
    CountedSystem::Reset();
    {
      platform::PageCache cache(kPageBytes, kKept, CountedSystem::Calls());
      if (c.told) cache.GiveBackAsThreadsEnd();
      std::vector<void*> stay;
      for (std::size_t i = 0; i < c.stayOut; ++i) stay.push_back(cache.Take());
      for (std::size_t i = 0; c.holeEvery != 0 && i < stay.size(); ++i) {
        if (i % c.holeEvery == c.holeEvery - 1) cache.Give(std::exchange(stay[i], nullptr));
      }
      std::thread([&cache] {
        std::vector<void*> pages;
        for (std::size_t i = 0; i < 2 * kPagesPerRun; ++i) pages.push_back(cache.Take());
        for (void* page : pages) cache.Give(page);
      }).join();
      EXPECT_EQ(cache.PagesKept(), c.kept);
      EXPECT_EQ(CountedSystem::runsOut, c.runs) << "a run with nothing out left mapped";
      EXPECT_EQ(CountedSystem::releases, c.releases);
      for (void* page : stay) {
        if (page != nullptr) cache.Give(page);
      }
    }
    EXPECT_EQ(CountedSystem::runsOut, 0u);
  }
}

// A run the system refuses answers null and changes nothing: the pages out keep their bytes, and
// once the system maps again the cache goes on.
TEST(MemoryPages, ARefusedRunLeavesTheCacheAsItWas) {
  CountedSystem::Reset();
  {
    platform::PageCache cache(kPageBytes, 4, CountedSystem::Calls());
    std::vector<void*> pages;
    for (std::size_t i = 0; i < kPagesPerRun; ++i) {
      pages.push_back(cache.Take());
      FillPage(pages.back(), static_cast<std::uint8_t>(i + 1));
    }
    CountedSystem::refuseFrom = 2;
    EXPECT_EQ(cache.Take(), nullptr);
    EXPECT_EQ(cache.Take(), nullptr);
    EXPECT_EQ(cache.PagesOut(), kPagesPerRun);
    EXPECT_EQ(cache.Runs(), 1u);
    // A page given back is there to take while the system refuses.
    cache.Give(pages.back());
    pages.pop_back();
    void* again = cache.Take();
    ASSERT_NE(again, nullptr);
    pages.push_back(again);
    FillPage(again, static_cast<std::uint8_t>(kPagesPerRun));
    EXPECT_EQ(cache.Take(), nullptr);
    CountedSystem::refuseFrom = 0;
    pages.push_back(cache.Take());
    ASSERT_NE(pages.back(), nullptr);
    for (std::size_t i = 0; i < kPagesPerRun; ++i) {
      EXPECT_TRUE(PageHolds(pages[i], static_cast<std::uint8_t>(i + 1))) << i;
    }
    for (void* page : pages) cache.Give(page);
    EXPECT_EQ(cache.PagesOut(), 0u);
  }
  EXPECT_EQ(CountedSystem::runsOut, 0u);
}

// Threads, as states on several threads would, take and give pages of one cache at once, past
// its bound: no page is handed to two, and none loses its bytes while out.
TEST(MemoryPages, ThreadsShareOneCache) {
  platform::PageCache cache(kPageBytes, 4);
  std::vector<std::thread> threads;
  std::vector<int> faults(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&cache, &faults, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      std::vector<std::pair<void*, std::uint8_t>> held;
      for (int step = 0; step < 4000; ++step) {
        if (held.size() < 10 || (random() % 2 == 0 && held.size() < 100)) {
          void* page = cache.Take();
          if (page == nullptr) continue;
          const auto seed = static_cast<std::uint8_t>(t * 64 + step % 64);
          FillPage(page, seed);
          held.emplace_back(page, seed);
        } else {
          const std::size_t index = random() % held.size();
          if (!PageHolds(held[index].first, held[index].second)) ++faults[t];
          cache.Give(held[index].first);
          held[index] = held.back();
          held.pop_back();
        }
      }
      for (const auto& [page, seed] : held) {
        if (!PageHolds(page, seed)) ++faults[t];
        cache.Give(page);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
  EXPECT_EQ(cache.PagesOut(), 0u);
}

}  // namespace
