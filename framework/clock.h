#pragma once
// The program's clock: the time-stamp counter at the measured processor clock, or the
// system's monotonic counter.
#include <cstdint>

class CWin32Clock {
 public:
  // Takes the processor clock's one measurement (ProcessorClock, about 0.2 s the first time)
  // when the time-stamp counter is usable.
  // Throws Morwen::CException when no counter is available.
  CWin32Clock();

  // Seconds since an arbitrary origin.
  double GetTime() const;

  bool UsesTimeStampCounter() const { return m_UseTimeStampCounter; }
  double Frequency() const { return m_Frequency; }

 private:
  bool m_UseTimeStampCounter = false;
  double m_Frequency = 0.0;  // counts per second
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
