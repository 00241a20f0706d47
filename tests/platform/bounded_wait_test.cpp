/*
 * Tests HalfwayPass and WaitUntil with a clock that advances only when the wait sleeps, so every
 * try and sleep is checked exactly. HalfwayPass puts the pass at half the bound. WaitUntil calls
 * the try function, passing it whether the pass has been reached, and sleeps between tries with a
 * pause that doubles up to its longest, shortened so that no sleep runs past the pass or the
 * deadline. The wait ends when a try takes the lock, a try fails, or the deadline's try comes up
 * busy.
 */
#include "platform/files/bounded_wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace {

using platform::LockTry;
using platform::WaitBounds;
using platform::WaitClock;
using std::chrono::milliseconds;

// One wait scenario and the tries, sleeps and result it must produce.
struct WaitCase {
  const char* name;
  milliseconds bound;  // the deadline, from the start; the pass at half of it
  milliseconds firstPause;
  milliseconds longestPause;
  int takenOnTry;  // 0: never
  int failsOnTry;  // 0: never; fails with EACCES
  bool taken;
  int error;  // errno when not taken
  int tries;
  std::vector<milliseconds> sleeps;  // in order
};

// A clock that moves only by the sleeps: what each try and sleep saw is recorded, not timed.
TEST(LockWait, EndsByItsBoundPassesAtHalfAndNeverSleepsPastEither) {
  // In the never-taken case: a try at 0, a sleep of 4 to 4, a sleep cut to 1 to reach the pass at
  // 5, a sleep of 4 to 9, a sleep cut to 1 to reach the deadline at 10, then the fifth and last
  // try. The taken-after-waits case sleeps 1, 2, 4 and 4, the doubling held at the longest pause.
  const WaitCase cases[] = {
      {"taken at once", milliseconds(100), milliseconds(1), milliseconds(4), 1, 0, true, 0, 1, {}},
      {"taken after waits, the pause doubling to its longest",
       milliseconds(100),
       milliseconds(1),
       milliseconds(4),
       5,
       0,
       true,
       0,
       5,
       {milliseconds(1), milliseconds(2), milliseconds(4), milliseconds(4)}},
      {"never taken: the last sleeps shortened to the pass and to the deadline",
       milliseconds(10),
       milliseconds(4),
       milliseconds(4),
       0,
       0,
       false,
       ETIMEDOUT,
       5,
       {milliseconds(4), milliseconds(1), milliseconds(4), milliseconds(1)}},
      {"a try that fails ends the wait with its error",
       milliseconds(100),
       milliseconds(1),
       milliseconds(4),
       0,
       2,
       false,
       EACCES,
       2,
       {milliseconds(1)}},
      {"a deadline already come tries once",
       milliseconds(0),
       milliseconds(1),
       milliseconds(4),
       0,
       0,
       false,
       ETIMEDOUT,
       1,
       {}},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock starts at its epoch and moves only through the sleep callback below.
    const WaitClock::time_point start{};
    WaitClock::time_point now = start;
    const WaitBounds bounds =
        platform::HalfwayPass(start, start + c.bound, c.firstPause, c.longestPause);
    ASSERT_EQ(bounds.passAt, start + c.bound / 2);
    std::string order;
    std::vector<milliseconds> sleeps;
    int tries = 0;
    int passes = 0;
    bool passedBefore = false;
    errno = 0;
    const bool taken = platform::WaitUntil(
        bounds, [&] { return now; },
        [&](bool passed) {
          order += 't';
          ++tries;
          // The passed flag must agree with the fake clock and, once true, stay true.
          EXPECT_EQ(passed, now >= bounds.passAt);
          EXPECT_LE(now, bounds.deadline) << "a try after the deadline";
          if (passed && !passedBefore) ++passes;
          EXPECT_TRUE(passed || !passedBefore) << "a pass taken back";
          passedBefore = passed;
          // A failing try sets errno itself; the wait must end and keep that error.
          if (tries == c.failsOnTry) {
            errno = EACCES;
            return LockTry::kFailed;
          }
          return tries == c.takenOnTry ? LockTry::kTaken : LockTry::kBusy;
        },
        [&](WaitClock::duration pause) {
          order += 's';
          EXPECT_GT(pause, WaitClock::duration(0));
          // A sleep may reach the pass while the pass is still ahead, and the deadline after it,
          // but never beyond either.
          const WaitClock::time_point next = now < bounds.passAt ? bounds.passAt : bounds.deadline;
          EXPECT_LE(now + pause, next) << "a sleep past the pass or the deadline";
          sleeps.push_back(std::chrono::duration_cast<milliseconds>(pause));
          now += pause;
        });
    EXPECT_EQ(taken, c.taken);
    // errno is checked only for waits that end without the lock.
    if (!c.taken) {
      EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(tries, c.tries);
    EXPECT_EQ(sleeps, c.sleeps);
    // A try first, and a sleep only between two tries.
    std::string alternating;
    for (int i = 0; i < tries; ++i) alternating += i == 0 ? "t" : "st";
    EXPECT_EQ(order, alternating);
    // Every wait that reaches half its bound is passed there, once.
    EXPECT_EQ(passes, now >= bounds.passAt ? 1 : 0);
    // A timed-out wait must make its last try exactly at the deadline.
    if (c.error == ETIMEDOUT) {
      EXPECT_EQ(now, bounds.deadline) << "the last try not at the deadline";
    }
  }
}

}  // namespace
