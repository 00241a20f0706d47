/*
 * Checks that the process clock has a positive frequency, uses the time-stamp counter exactly when
 * the processor reports one, and measures a 50 ms sleep as 0.04 to 1 second.
 */
#include "framework/clock.h"

#include <gtest/gtest.h>

#include <thread>

#include "framework/processor.h"

namespace {

TEST(ProcessClockTest, MeasuresRealTime) {
  const CWin32Clock& clock = ProcessClock();
  EXPECT_GT(clock.Frequency(), 0.0);
  EXPECT_EQ(clock.UsesTimeStampCounter(),
            HasCpuid() && (GetCpuFeatures() & ProcessorFeature::kTimeStampCounter) != 0);
  const double t0 = clock.GetTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double elapsed = clock.GetTime() - t0;
  EXPECT_GT(elapsed, 0.04);
  EXPECT_LT(elapsed, 1.0);
}

}  // namespace
