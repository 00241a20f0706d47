/*
 * Checks the platform's rand and srand pair: CrtSrand sets a state that CrtRand advances, and a
 * CrtRandom object started from the same seed must give the same values. The tests fix the exact
 * first outputs and require that reseeding replays a sequence. They also require that each thread
 * keeps its own state, which starts as if seeded with 1.
 */
#include "platform/system/crt_random.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Collects count successive CrtRand results from the calling thread's current state.
std::vector<int> Draw(int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(platform::CrtRand());
  return values;
}

TEST(CrtRandom, SeedOneGivesTheRuntimeSequence) {
  platform::CrtSrand(1);
  EXPECT_EQ(Draw(5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST(CrtRandom, KnownFirstValues) {
  struct Case {
    std::uint32_t seed;
    int first;
  };
  const Case cases[] = {
      {0, 38},            // zero is an ordinary seed, not replaced by another one
      {0xffffffffu, 35},  // the state wraps at 32 bits
  };
  for (const Case& c : cases) {
    platform::CrtSrand(c.seed);
    EXPECT_EQ(platform::CrtRand(), c.first) << "seed " << c.seed;
  }
}

TEST(CrtRandom, SameSeedRepeatsTheSequence) {
  for (std::uint32_t seed : {7u, 123456789u, 0x80000000u}) {
    platform::CrtSrand(seed);
    const std::vector<int> first = Draw(100);
    platform::CrtSrand(seed);
    EXPECT_EQ(Draw(100), first) << "seed " << seed;

    platform::CrtRandom own(seed);
    std::vector<int> fromObject;
    for (int i = 0; i < 100; ++i) fromObject.push_back(own.Next());
    EXPECT_EQ(fromObject, first) << "seed " << seed;
  }
}

TEST(CrtRandom, EachThreadStartsFromSeedOne) {
  platform::CrtSrand(99);
  std::vector<int> other;
  // The new thread never calls CrtSrand, so its three values must match those of seed one,
  // whatever the 99 set on this thread.
  std::thread([&] { other = Draw(3); }).join();
  EXPECT_EQ(other, (std::vector<int>{41, 18467, 6334}));

  platform::CrtRandom reference(99);
  EXPECT_EQ(platform::CrtRand(), reference.Next());  // the other thread left this one's state
}

}  // namespace
