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
