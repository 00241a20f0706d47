#pragma once
// The program's clock: the time-stamp counter at the measured processor clock where that
// counter is a steady clock on this machine, else the system's monotonic counter.
//
// The time it answers never goes back, whatever its counter does: a reading behind the last
// one answers the last, and the time goes on from there with the counter's steps forward. A
// scheduler whose tasks are due at its last time would otherwise wait, spinning, until the
// counter came back (hours on a virtual machine whose counter stepped back).
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>

class CWin32Clock {
 public:
  // Takes the processor clock's one measurement (ProcessorClock, about 0.2 s the first time)
  // when the processor has a time-stamp counter.
  // Throws Morwen::CException when no counter is available.
  CWin32Clock();

  // A clock over another source of seconds (tests, and a scheduler driven by a test's time).
  explicit CWin32Clock(std::function<double()> seconds);

  // Seconds since an arbitrary origin; never less than an earlier answer.
  double GetTime() const;

  bool UsesTimeStampCounter() const { return m_UseTimeStampCounter; }
  double Frequency() const { return m_Frequency; }

 private:
  double ReadSource() const;

  bool m_UseTimeStampCounter = false;
  double m_Frequency = 0.0;  // counts per second
  std::function<double()> m_Seconds;

  // The last time answered and how far the source has stepped back in all; readers on any
  // thread.
  mutable std::mutex m_Lock;
  mutable double m_LastTime = std::numeric_limits<double>::lowest();
  mutable double m_StepsBack = 0.0;
};

// The process-wide clock, made on first use.
CWin32Clock& ProcessClock();

// The milliseconds from `earlier` to `later` of the engine's 32-bit millisecond clock, which
// wraps after 24.8 days: every time span of that clock is taken here, modulo 2^32, so a wrap
// between the two times gives the time that passed, never an overflow.
constexpr std::int32_t ElapsedMs(std::int32_t later, std::int32_t earlier) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) -
                                   static_cast<std::uint32_t>(earlier));
}

// The time of that clock `span` milliseconds after `time`, modulo 2^32 as well.
constexpr std::int32_t AdvanceMs(std::int32_t time, std::uint32_t span) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(time) + span);
}
