#pragma once
// Periodic timers in place of the multimedia timers (timeSetEvent, timeKillEvent), and the one
// millisecond time source they and TimeGetTime share. Ticks run on one service thread from
// steady-clock deadlines; a late tick does not bring a burst of catch-up ticks. Tests install a
// manual clock: time then moves only when the test steps it, and the due ticks run on the test's
// thread, so cue handlers and frame timers are tested without waiting. Timer resolution requests
// (timeBeginPeriod, timeEndPeriod) have no counterpart: deadlines are kept to the millisecond.
#include <cstdint>
#include <functional>

namespace platform {

using TimerCallback = std::function<void()>;

// Starts a periodic timer of the period in milliseconds; answers its id, 0 when none can be made
// (a period of 0, no callback, no service thread).
std::uint32_t TimeSetEvent(std::uint32_t periodMs, TimerCallback callback);

// Stops a timer: no tick starts afterwards, and a tick in progress has ended when this returns,
// unless the call comes from inside that tick. False for an unknown id.
bool TimeKillEvent(std::uint32_t id);

// Replaces the steady clock while it lives (one at a time).
class ManualClock {
 public:
  explicit ManualClock(std::uint64_t startMs = 0);
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // Moves time on; each tick due meanwhile runs here at its own deadline, earliest first.
  void Advance(std::uint32_t milliseconds);
  std::uint64_t Now() const;
};

}  // namespace platform
