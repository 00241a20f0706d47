/*
 * Chooses the counter and its frequency once at construction, then converts each reading to
 * seconds and keeps the answers monotonic under a lock.
 */
#include "framework/program_clock.h"

#include "framework/exceptions.h"
#include "framework/processor_clock.h"
#include "platform/system/cpu.h"
#include "platform/system/monotonic_clock.h"

namespace {
constexpr std::uint32_t kTimeStampCounterBit = 1u << 4;
}

CWin32Clock::CWin32Clock() {
  if (HasCpuid() && (GetCpuFeatures() & kTimeStampCounterBit)) {
    // A truncated 2993 MHz gives 2.993e9 counts per second; a measurement of 0 falls through to
    // the system counter below.
    m_Frequency = static_cast<double>(
        static_cast<std::uint64_t>(ProcessorClock().Measure().mhzTruncated) * 1'000'000u);
    m_UseTimeStampCounter = platform::TimeStampCounterIsSteady();
  }
  if (!m_UseTimeStampCounter || m_Frequency <= 0.0) {
    m_UseTimeStampCounter = false;
    m_Frequency = static_cast<double>(platform::QueryCounterFrequency());
    if (m_Frequency <= 0.0) throw Morwen::CException("Win32 clock initialization failed.");
  }
}

CWin32Clock::CWin32Clock(std::function<double()> seconds) : m_Seconds(std::move(seconds)) {}

double CWin32Clock::ReadSource() const {
  if (m_Seconds) return m_Seconds();
  const std::uint64_t count =
      m_UseTimeStampCounter ? platform::ReadTimeStampCounter() : platform::QueryCounter();
  return static_cast<double>(count) / m_Frequency;
}

double CWin32Clock::GetTime() const {
  // Read under the lock: a reading taken before another thread's, and counted after it, would
  // count its step twice.
  const std::lock_guard<std::mutex> lock(m_Lock);
  double time = ReadSource() + m_StepsBack;
  // A source reading of 9.5 s after an answer of 10.0 s adds 0.5 to m_StepsBack and answers 10.0;
  // a next reading of 9.6 then answers 10.1.
  if (time < m_LastTime) {
    m_StepsBack += m_LastTime - time;
    time = m_LastTime;
  }
  m_LastTime = time;
  return time;
}

CWin32Clock& ProcessClock() {
  static CWin32Clock clock;
  return clock;
}
