// The helper threads kept between panorama loads: every round reaches the same helpers, Run
// returns only when each helper that took the work is done with it (a throw from this thread's
// share included), and the helpers end with their owner.
#include "world/decode_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

constexpr std::uint32_t kHelpers = 3;

// One round in which every helper takes the work: this thread's share waits until all have
// started it, and lets them finish only as it returns; the work notes its threads and ends.
struct Round {
  std::atomic<std::uint32_t> started{0};
  std::atomic<std::uint32_t> finished{0};
  std::atomic<bool> released{false};
  std::mutex mutex;
  std::set<std::thread::id> threads;

  void Work() {
    {
      const std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    started.fetch_add(1);
    while (!released.load()) std::this_thread::yield();
    finished.fetch_add(1);
  }
  void WaitForAll(std::uint32_t count) {
    while (started.load() < count) std::this_thread::yield();
  }
};

TEST(DecodeHelpersTest, EveryRoundReachesTheSameHelpersAndWaitsForThem) {
  CDecodeHelpers helpers(kHelpers);
  ASSERT_EQ(helpers.Count(), kHelpers);
  std::set<std::thread::id> first;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Round r;
    helpers.Run([&r] { r.Work(); },
                [&r] {
                  r.WaitForAll(kHelpers);
                  r.released = true;
                });
    EXPECT_EQ(r.finished.load(), kHelpers);  // none still at work
    EXPECT_EQ(r.threads.size(), kHelpers);
    EXPECT_EQ(r.threads.count(std::this_thread::get_id()), 0u);
    if (round == 0) first = r.threads;
    EXPECT_EQ(r.threads, first);  // kept, not made again
  }
}

TEST(DecodeHelpersTest, AThrowFromThisThreadsShareStillWaitsForTheHelpers) {
  CDecodeHelpers helpers(kHelpers);
  Round r;
  EXPECT_THROW(helpers.Run([&r] { r.Work(); },
                           [&r] {
                             r.WaitForAll(kHelpers);
                             r.released = true;
                             throw std::runtime_error("share");
                           }),
               std::runtime_error);
  EXPECT_EQ(r.finished.load(), kHelpers);
  // The helpers serve the next round.
  std::atomic<std::uint32_t> calls{0};
  helpers.Run([&calls] { calls.fetch_add(1); }, [] {});
  EXPECT_LE(calls.load(), kHelpers);
}

TEST(DecodeHelpersTest, WithoutHelpersThisThreadDoesTheWork) {
  CDecodeHelpers helpers(0);
  EXPECT_EQ(helpers.Count(), 0u);
  int own = 0, work = 0;
  helpers.Run([&work] { ++work; }, [&own] { ++own; });
  EXPECT_EQ(own, 1);
  EXPECT_EQ(work, 0);
}

}  // namespace
