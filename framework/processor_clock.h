#pragma once
// The processor clock measured once and kept, apart from framework/processor.h so that the units
// that classify the processor do not take <mutex>.
#include <mutex>

#include "framework/processor.h"

// The processor clock measured once, when first asked, and kept: the program's clock reads
// that one measurement, which takes a fifth of a second.
class CProcessorClock {
 public:
  explicit CProcessorClock(CClockProbe& probe) : m_Probe(probe) {}
  const CpuClockMeasure& Measure();

 private:
  CClockProbe& m_Probe;
  std::once_flag m_Once;
  CpuClockMeasure m_Measure;
};

// This processor's, over the system probe.
CProcessorClock& ProcessorClock();
