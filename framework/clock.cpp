/*
 * Picks a counter once, when the process-wide clock is first made. When the processor reports a
 * time-stamp counter, that counter is used at a rate of the measured megahertz times one million;
 * otherwise the system's monotonic counter and the frequency the system reports are used.
 */
#include "framework/clock.h"

#include "framework/exceptions.h"
#include "framework/processor.h"
#include "platform/system/clock.h"
#include "platform/system/cpu.h"

namespace {
constexpr std::uint32_t kTimeStampCounterBit = 1u << 4;
}

CWin32Clock::CWin32Clock() {
  if (HasCpuid() && (GetCpuFeatures() & kTimeStampCounterBit)) {
    m_UseTimeStampCounter = true;
    m_Frequency = static_cast<double>(
        static_cast<std::uint64_t>(ProcessorClock().Measure().mhzTruncated) * 1'000'000u);
  }
  // This also catches a measurement that truncates to 0 MHz, so a zero rate never reaches the
  // division in GetTime.
  if (!m_UseTimeStampCounter || m_Frequency <= 0.0) {
    m_UseTimeStampCounter = false;
    m_Frequency = static_cast<double>(platform::QueryCounterFrequency());
    if (m_Frequency <= 0.0) throw Morwen::CException("Win32 clock initialization failed.");
  }
}

double CWin32Clock::GetTime() const {
  const std::uint64_t count =
      m_UseTimeStampCounter ? platform::ReadTimeStampCounter() : platform::QueryCounter();
  return static_cast<double>(count) / m_Frequency;
}

CWin32Clock& ProcessClock() {
  static CWin32Clock clock;
  return clock;
}
