/*
 * Checks the platform layer's system services on the machine they run on: the counter and
 * millisecond clocks, CPU identification and whether the time-stamp counter is steady, where debug
 * text goes, the program folder and thread priority. The debugger-listens flag is left set to true
 * by the last pass of its loop.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/system/cpu.h"
#include "platform/system/debug_output.h"
#include "platform/system/monotonic_clock.h"
#include "platform/system/program_dir.h"
#include "platform/system/thread_priority.h"
#include "support/debug_capture.h"
#include "support/temp_dir.h"

namespace {

TEST(PlatformClock, CounterAndMillisecondsMoveTogether) {
  const std::uint64_t c0 = platform::QueryCounter();
  const std::uint32_t m0 = platform::TimeGetTime();
  // The checks allow 19 ms for a 20 ms sleep, so a clock that ticks slightly coarser still passes;
  // the bound of 1000 catches a millisecond count on the wrong scale.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double seconds = double(platform::QueryCounter() - c0) / double(platform::QueryCounterFrequency());
  // Unsigned subtraction keeps the difference right even if the 32-bit millisecond count wraps
  // between the two reads.
  const std::uint32_t ms = platform::TimeGetTime() - m0;
  EXPECT_GE(seconds, 0.019);
  EXPECT_GE(ms, 19u);
  EXPECT_LT(ms, 1000u);
}

TEST(PlatformCpu, IdentificationIsConsistent) {
  // Without the instruction, Cpuid reports zeros, shown here for leaf 0.
  if (!platform::HasCpuid()) {
    EXPECT_EQ(platform::Cpuid(0).eax, 0u);
    return;
  }
  EXPECT_GE(platform::Cpuid(0).eax, 1u);  // highest standard leaf
  EXPECT_EQ(platform::Cpuid(0x7fffffffu).eax, 0u);  // beyond it: zeros
  // Two reads in order must not go backwards.
  const std::uint64_t a = platform::ReadTimeStampCounter();
  EXPECT_GE(platform::ReadTimeStampCounter(), a);
}

// The counter is trusted as a clock only where the system keeps its own time with it.
TEST(PlatformCpu, TheTimeStampCounterIsSteadyOnlyWhereTheSystemKeepsTimeWithIt) {
  const testsupport::TempDir dir;
  const struct {
    const char* source;
    bool steady;
  } cases[] = {{"tsc\n", true},       {"tsc", true},         {"kvm-clock\n", false},
               {"hpet\n", false},     {"acpi_pm\n", false}, {"tsc-early\n", false},
               {"", false}};
  // Only a source reading exactly "tsc", with or without its newline, counts; "tsc-early" and an
  // empty file do not, and on a machine without CPUID the answer is false whatever the file says.
  for (const auto& c : cases) {
    const std::string file = dir.Write("clocksource", c.source).string();
    EXPECT_EQ(platform::TimeStampCounterIsSteady(file.c_str()), c.steady && platform::HasCpuid())
        << c.source;
  }
  // A file that cannot be read answers false.
  EXPECT_FALSE(platform::TimeStampCounterIsSteady((dir / "missing").string().c_str()));
}

TEST(PlatformDebugOutput, SinkReceivesTextAndCanBeRestored) {
  {
    // While the capture is in scope, text goes to it in call order; once it is gone, text reaches
    // the standard error again.
    testsupport::DebugCapture capture;
    platform::OutputDebugText("one ");
    platform::OutputDebugText("two");
    EXPECT_EQ(capture.text(), "one two");
  }
  testing::internal::CaptureStderr();
  platform::OutputDebugText("to stderr");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr");
}

// The standard error stands in for the debugger output only while a debugger listens; a sink
// put in hears every text all the same.
TEST(PlatformDebugOutput, TheStandardErrorGetsTextOnlyWhileADebuggerListens) {
  for (const bool listens : {false, true}) {
    SCOPED_TRACE(listens);
    // Each pass sets the flag before capturing, so the standard-error check sees this pass's
    // setting; the sink check then shows a sink hears text whether or not a debugger listens.
    platform::SetDebuggerListens(listens);
    testing::internal::CaptureStderr();
    platform::OutputDebugText("to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), listens ? "to stderr" : "");
    testsupport::DebugCapture capture;
    platform::OutputDebugText("to the sink");
    EXPECT_EQ(capture.text(), "to the sink");
  }
}

TEST(PlatformProgramDir, IsTheFolderOfThisTestProgram) {
  const auto dir = platform::ProgramDirectory();
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  // The check passes only when the test binary is named test_platform.
  EXPECT_TRUE(std::filesystem::exists(dir / "test_platform"));
}

TEST(PlatformThreadPriority, ReadsAndRestoresTheLevel) {
  const std::optional<int> level = platform::GetThreadPriorityLevel();
  ASSERT_TRUE(level.has_value());
  // The raise to the time-critical level is not checked; only the restore to the saved level must
  // succeed and read back equal.
  platform::SetThreadPriorityLevel(platform::PriorityLevel(platform::ThreadPriority::TimeCritical));
  EXPECT_TRUE(platform::SetThreadPriorityLevel(*level));
  EXPECT_EQ(platform::GetThreadPriorityLevel(), level);
}

}  // namespace
