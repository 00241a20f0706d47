/*
 * Reads CLOCK_MONOTONIC as whole nanoseconds, so the counter's frequency is always one billion
 * counts per second.
 */
#include "platform/system/monotonic_clock.h"

#include <time.h>

namespace platform {

namespace {
constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;

std::uint64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // For example, 3 s and 250 ns gives 3'000'000'250.
  return static_cast<std::uint64_t>(ts.tv_sec) * kNanosecondsPerSecond +
         static_cast<std::uint64_t>(ts.tv_nsec);
}
}  // namespace

std::uint64_t QueryCounter() { return MonotonicNanoseconds(); }

std::uint64_t QueryCounterFrequency() { return kNanosecondsPerSecond; }

}  // namespace platform
