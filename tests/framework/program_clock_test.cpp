#include "framework/program_clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/processor.h"
#include "platform/system/cpu.h"

namespace {

TEST(ProcessClockTest, MeasuresRealTime) {
  const CWin32Clock& clock = ProcessClock();
  EXPECT_GT(clock.Frequency(), 0.0);
  EXPECT_EQ(clock.UsesTimeStampCounter(),
            HasCpuid() && (GetCpuFeatures() & ProcessorFeature::kTimeStampCounter) != 0 &&
                platform::TimeStampCounterIsSteady());
  const double t0 = clock.GetTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double elapsed = clock.GetTime() - t0;
  EXPECT_GT(elapsed, 0.04);
  EXPECT_LT(elapsed, 1.0);
}

// A source that steps back (a time-stamp counter on a virtual machine read 11,886 s less than
// before): the time holds at the last answer and goes on from there with the source's steps.
TEST(ProcessClockTest, TheTimeNeverGoesBackWhenItsSourceStepsBack) {
  const struct {
    double reading;
    double time;
  } steps[] = {
      {100.0, 100.0},      {101.5, 101.5},     {101.5 - 11886.0, 101.5}, {102.5 - 11886.0, 102.5},
      {102.0 - 11886.0, 102.5}, {103.0 - 11886.0, 103.5}, {0.0, 11886.5},           {0.25, 11886.75},
  };
  std::size_t next = 0;
  const CWin32Clock clock([&] { return steps[next].reading; });
  for (; next < std::size(steps); ++next) {
    EXPECT_EQ(clock.GetTime(), steps[next].time) << "reading " << next;
  }
}

}  // namespace
