#pragma once
// The one wait of the locks that processes share (FileLock's and MappedLock's): the loop, its
// deadline and its pass at half way are written here once, and each lock gives only how it tries
// and how it sleeps. So a wait ends by its bound whatever another process does, and a waiter
// ahead that does not move (a game stopped in a debugger) is passed once half the wait is spent,
// for every lock alike. The only retry loop around a lock outside the locks' own single tries.
#include <algorithm>
#include <cerrno>
#include <chrono>

namespace platform {

using WaitClock = std::chrono::steady_clock;

// What one try of a lock gave: held, held by another (tried again), or failed (errno says why).
enum class LockTry { kTaken, kBusy, kFailed };

struct WaitBounds {
  // No try starts after it: the wait ends there (errno ETIMEDOUT).
  WaitClock::time_point deadline;
  // From here on a try is told to pass the waiters ahead.
  WaitClock::time_point passAt;
  // The pause between two tries starts at the first and doubles up to the longest: a waiter
  // sees the lock let go this late at most.
  WaitClock::duration firstPause;
  WaitClock::duration longestPause;
};

// The bounds of a wait that came at `came` and ends at `deadline`: the pass at half of it.
inline WaitBounds HalfwayPass(WaitClock::time_point came, WaitClock::time_point deadline,
                              WaitClock::duration firstPause, WaitClock::duration longestPause) {
  return {deadline, came + (std::max(deadline, came) - came) / 2, firstPause, longestPause};
}

// Tries `tryTake(bool passed)` until it takes the lock, fails, or the deadline comes; between
// tries calls `sleepFor(duration)`, which sleeps that long or less (woken by a holder that lets
// go). A try always comes first, so a deadline already past tries once. A sleep never runs past
// the pass nor the deadline, so the pass and the last try come on time. `now` reads the clock.
template <class Now, class TryTake, class SleepFor>
bool WaitUntil(const WaitBounds& bounds, Now now, TryTake tryTake, SleepFor sleepFor) {
  WaitClock::duration pause = bounds.firstPause;
  for (;;) {
    const WaitClock::time_point at = now();
    const bool passed = at >= bounds.passAt;
    switch (tryTake(passed)) {
      case LockTry::kTaken:
        return true;
      case LockTry::kFailed:
        return false;
      case LockTry::kBusy:
        break;
    }
    if (at >= bounds.deadline) {
      errno = ETIMEDOUT;
      return false;
    }
    const WaitClock::time_point next =
        passed ? bounds.deadline : std::min(bounds.passAt, bounds.deadline);
    sleepFor(std::min<WaitClock::duration>(pause, next - at));
    pause = std::min<WaitClock::duration>(2 * pause, bounds.longestPause);
  }
}

template <class TryTake, class SleepFor>
bool WaitUntil(const WaitBounds& bounds, TryTake tryTake, SleepFor sleepFor) {
  return WaitUntil(
      bounds, [] { return WaitClock::now(); }, tryTake, sleepFor);
}

}  // namespace platform
