#pragma once
// The system's monotonic clock: a nanosecond counter and its frequency, and the millisecond time
// that the periodic timers keep (defined with them, timer.cpp).
#include <cstdint>

namespace platform {

// A whole-number counter that only grows, and how many counts make one second.
std::uint64_t QueryCounter();
std::uint64_t QueryCounterFrequency();

// Milliseconds since an arbitrary origin; wraps after 49 days like any 32-bit millisecond timer.
// The periodic timers' time source (timer.h), which tests can replace with a manual clock.
std::uint32_t TimeGetTime();

}  // namespace platform
