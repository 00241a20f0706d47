/*
 * Tests processor classification and CPU clock measurement against injected fakes instead of the
 * running machine. FakeCpu serves CPUID leaves 0, 1 and 0x80000001 built from a vendor string, a
 * signature and feature words, so vendor, stepping and operating-system quirks can be checked case
 * by case. FakeProbe models the millisecond timer, the time-stamp counter and thread priorities
 * deterministically, so MeasureCpuClock's pass count, rounding and priority changes are exact. The
 * last tests check that the program-wide measurement is made once and kept, while GetProcessorMHz
 * measures again on every call.
 */
#include "framework/processor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "framework/processor_clock.h"
#include "framework/program_clock.h"

namespace {

using namespace ProcessorFeature;

// A processor described by its vendor, signature and feature words.
class FakeCpu final : public CCpuidSource {
 public:
  // The 12 vendor characters go into ebx, edx and ecx in that order. By default there are no
  // extended features, SSE instructions run and CPUID exists.
  FakeCpu(const char* vendor, std::uint32_t signature, std::uint32_t leaf1Edx,
          std::uint32_t extendedEdx = 0, bool sseRuns = true, bool hasCpuid = true)
      : m_HasCpuid(hasCpuid), m_SseRuns(sseRuns) {
    platform::CpuidRegisters leaf0;
    std::memcpy(&leaf0.ebx, vendor + 0, 4);
    std::memcpy(&leaf0.edx, vendor + 4, 4);
    std::memcpy(&leaf0.ecx, vendor + 8, 4);
    m_Leaves[0] = leaf0;
    // Leaf 1 carries the signature in its first register and the feature word in its last.
    m_Leaves[1] = {signature, 0, 0, leaf1Edx};
    m_Leaves[0x80000001u] = {0, 0, 0, extendedEdx};
  }
  bool HasCpuid() const override { return m_HasCpuid; }
  // Any leaf not set up in the constructor reads as all-zero registers.
  platform::CpuidRegisters Query(std::uint32_t leaf) const override {
    auto it = m_Leaves.find(leaf);
    return it == m_Leaves.end() ? platform::CpuidRegisters{} : it->second;
  }
  bool SseInstructionRuns() const override { return m_SseRuns; }

 private:
  bool m_HasCpuid;
  bool m_SseRuns;
  std::map<std::uint32_t, platform::CpuidRegisters> m_Leaves;
};

constexpr std::uint32_t kPentium3Edx = kFpu | kTimeStampCounter | kConditionalMoves | kMmx | kSse;
// Family starts at bit 8, model at bit 4 and stepping at bit 0. For example, (6, 8, 3) gives
// 0x683.
constexpr std::uint32_t kSignature(std::uint32_t family, std::uint32_t model, std::uint32_t stepping) {
  return family << 8 | model << 4 | stepping;
}

struct ClassifyCase {
  const char* name;
  FakeCpu cpu;
  std::uint32_t expected;
};

// No CPUID and an unknown vendor both yield 1. Family 6 model 7 loses kSse at stepping 1 but keeps
// it at stepping 2. An operating system that refuses SSE also loses kSse2. Intel and Cyrix drop
// k3DNow from leaf 1, while AMD reads its features from the extended leaf.
TEST(ProcessorClassification, EveryProcessorClass) {
  const ClassifyCase cases[] = {
      {"no cpuid", FakeCpu("GenuineIntel", 0, kPentium3Edx, 0, true, false), 1},
      {"pentium iii", FakeCpu("GenuineIntel", kSignature(6, 8, 3), kPentium3Edx),
       kPentium3Edx | kMmxExtensions},
      {"katmai stepping 1 has no sse", FakeCpu("GenuineIntel", kSignature(6, 7, 1), kPentium3Edx),
       kPentium3Edx & ~kSse},
      {"katmai stepping 2 keeps sse", FakeCpu("GenuineIntel", kSignature(6, 7, 2), kPentium3Edx),
       kPentium3Edx | kMmxExtensions},
      {"system refuses sse", FakeCpu("GenuineIntel", kSignature(6, 8, 3), kPentium3Edx | kSse2, 0, false),
       kPentium3Edx & ~kSse},
      {"intel bit 31 cleared", FakeCpu("GenuineIntel", kSignature(5, 4, 0), kFpu | kMmx | k3DNow),
       kFpu | kMmx},
      {"pentium mmx", FakeCpu("GenuineIntel", kSignature(5, 4, 0), kFpu | kTimeStampCounter | kMmx),
       kFpu | kTimeStampCounter | kMmx},
      {"amd reads the extended leaf", FakeCpu("AuthenticAMD", kSignature(5, 8, 0), kFpu,
                                               kFpu | kTimeStampCounter | kMmx | k3DNow),
       kFpu | kTimeStampCounter | kMmx | k3DNow},
      {"cyrix", FakeCpu("CyrixInstead", kSignature(5, 2, 0), kFpu | kMmx | k3DNow), kFpu | kMmx},
      {"unknown vendor", FakeCpu("SomeOtherCPU", kSignature(6, 0, 0), kPentium3Edx), 1},
  };
  for (const ClassifyCase& c : cases) EXPECT_EQ(ClassifyProcessor(c.cpu), c.expected) << c.name;
}

// The vendor must match all 12 characters exactly, so a single changed letter gives
// kVendorUnknown.
TEST(ProcessorClassification, VendorAndSignature) {
  EXPECT_EQ(GetCpuVendor(FakeCpu("GenuineIntel", 0, 0)), kVendorIntel);
  EXPECT_EQ(GetCpuVendor(FakeCpu("CyrixInstead", 0, 0)), kVendorCyrix);
  EXPECT_EQ(GetCpuVendor(FakeCpu("AuthenticAMD", 0, 0)), kVendorAmd);
  EXPECT_EQ(GetCpuVendor(FakeCpu("GenuineIotel", 0, 0)), kVendorUnknown);
  // The bits 0x3f0000 above the low 16 of leaf 1's first register are dropped.
  EXPECT_EQ(GetCpuSignature(FakeCpu("GenuineIntel", 0x3f0672, 0)), 0x0672u);
}

// kSse found in AMD's extended leaf still brings kMmxExtensions with it.
TEST(ProcessorClassification, SseAlwaysBringsBit22) {
  EXPECT_EQ(GetCpuFeatures(FakeCpu("AuthenticAMD", 0, 0, kSse)), kSse | kMmxExtensions);
}

TEST(ProcessorClassification, TheRunningProcessorIsClassifiedAtStart) {
  // ProcessorFeatures must equal a fresh classification of the real processor.
  EXPECT_EQ(ProcessorFeatures, ClassifyProcessor(SystemCpuid()));
  EXPECT_EQ(DirectXVersion, 0x700u);
}

// A processor whose clock rate, in MHz, is taken from a list, one rate per pass. Every reading of
// the millisecond timer moves time on by 1 ms.
class FakeProbe final : public CClockProbe {
 public:
  explicit FakeProbe(std::vector<double> mhzPerPass) : m_Rates(std::move(mhzPerPass)) {}

  // Each read advances the time by 1 ms, starting from 1000. Any code path that reads the timer
  // more often therefore makes passes longer.
  std::uint32_t TimeMs() override { return ++m_Ms; }
  // Even-numbered reads start a pass and return the count unchanged. Odd-numbered reads add the
  // elapsed ms * 1000 * the pass's MHz. For example, 500 MHz over 60 ms adds 30,000,000 cycles.
  // Once the list runs out, its last rate repeats.
  std::uint64_t TimeStampCounter() override {
    if (m_CounterReads++ % 2 == 0) {
      m_PassStartMs = m_Ms;
      return m_Cycles;
    }
    const double mhz = m_Rates[std::min(m_Pass++, m_Rates.size() - 1)];
    m_Cycles += static_cast<std::uint64_t>((m_Ms - m_PassStartMs) * 1000.0 * mhz);
    return m_Cycles;
  }
  // The current priority is 0 and the time-critical level is 15. Every level set is recorded in
  // m_Levels.
  std::optional<int> ThreadPriority() override { return 0; }
  void SetThreadPriority(int level) override { m_Levels.push_back(level); }
  int TimeCriticalPriority() override { return 15; }

  std::vector<int> m_Levels;

 private:
  std::vector<double> m_Rates;
  std::uint32_t m_Ms = 1000;
  std::uint32_t m_PassStartMs = 0;
  std::uint64_t m_Cycles = 0;
  std::uint64_t m_CounterReads = 0;
  std::size_t m_Pass = 0;
};

TEST(MeasureCpuClock, StopsWhenThreePassesAgree) {
  // Three successive readings of 500, 501 and 500 count as agreeing.
  FakeProbe probe({500, 501, 500});
  const CpuClockMeasure m = MeasureCpuClock(probe);
  EXPECT_EQ(m.passes, 3);
  EXPECT_EQ(m.microseconds, 3u * 60'000u);
  EXPECT_EQ(m.mhzTruncated, 500u);
  EXPECT_EQ(m.mhzRounded, 500u);
  // Raised and restored around each pass.
  EXPECT_EQ(probe.m_Levels, (std::vector<int>{15, 0, 15, 0, 15, 0}));
}

TEST(MeasureCpuClock, GoesOnWhileThePassesDisagree) {
  // A rate of 503 breaks agreement, so the search runs until passes 3 to 5 all read 500.
  FakeProbe probe({500, 503, 500, 500, 500});
  EXPECT_EQ(MeasureCpuClock(probe).passes, 5);
}

TEST(MeasureCpuClock, GivesUpAfterTwentyPasses) {
  std::vector<double> rates;
  // Alternating 600 and 400 never agree, so the pass limit decides the count.
  for (int i = 0; i < 30; ++i) rates.push_back(i % 2 ? 400 : 600);
  FakeProbe probe(rates);
  EXPECT_EQ(MeasureCpuClock(probe).passes, 20);
}

TEST(MeasureCpuClock, RoundsFromFiftySixHundredths) {
  struct Case { double mhz; std::uint32_t truncated, rounded; };
  // Rounding goes up only from .56: 733.55 stays at 733 and 733.56 becomes 734. Truncation is
  // always 733.
  for (const Case c : {Case{733.55, 733, 733}, Case{733.56, 733, 734}, Case{733.95, 733, 734},
                       Case{733.50, 733, 733}}) {
    FakeProbe probe({c.mhz});
    const CpuClockMeasure m = MeasureCpuClock(probe);
    EXPECT_EQ(m.mhzTruncated, c.truncated) << c.mhz;
    EXPECT_EQ(m.mhzRounded, c.rounded) << c.mhz;
  }
}

TEST(ProcessorClock, IsMeasuredOnceAndKept) {
  FakeProbe probe({500, 501, 500});
  // The probe is used for the first Measure, and the later call returns a reference to the same
  // stored result.
  CProcessorClock clock(probe);
  const CpuClockMeasure& first = clock.Measure();
  EXPECT_EQ(first.mhzRounded, 500u);
  EXPECT_EQ(&clock.Measure(), &first);
  EXPECT_EQ(probe.m_Levels.size(), 6u);  // three passes, once
}

// The program's clock reads the kept measurement.
TEST(ProcessorClock, TheClockReadsTheKeptMeasurement) {
  const CpuClockMeasure& measure = ProcessorClock().Measure();
  const CWin32Clock& clock = ProcessClock();
  if (clock.UsesTimeStampCounter()) {
    // When the clock runs on the time-stamp counter, its frequency comes from the truncated MHz.
    EXPECT_EQ(clock.Frequency(), double(measure.mhzTruncated) * 1e6);
  }
  EXPECT_EQ(&ProcessorClock().Measure(), &measure);
}

// The megahertz the core records come from a measurement of their own, made on each call.
TEST(ProcessorClock, TheMegahertzAreMeasuredAgainOnEachCall) {
  // The first call uses rates 500, 501 and 500 and yields 500. The second uses 733.6 three times
  // and rounds to 734. Without CPUID and a time-stamp counter, the probe is never read and the
  // result is 0.
  FakeProbe probe({500, 501, 500, 733.6, 733.6, 733.6});
  const bool counter = HasCpuid() && (GetCpuFeatures() & kTimeStampCounter);
  EXPECT_EQ(GetProcessorMHz(probe), counter ? 500u : 0u);
  EXPECT_EQ(GetProcessorMHz(probe), counter ? 734u : 0u);
  EXPECT_EQ(probe.m_Levels.size(), counter ? 12u : 0u);  // three passes, twice
}

TEST(MeasureCpuClock, FastProcessorTotalsDoNotOverflow) {
  std::vector<double> rates;
  // Twenty passes at GHz rates must total without overflow. (10 * 3000 + 10 * 3100) / 20 = 3050.
  for (int i = 0; i < 30; ++i) rates.push_back(i % 2 ? 3000 : 3100);
  FakeProbe probe(rates);
  const CpuClockMeasure m = MeasureCpuClock(probe);
  EXPECT_EQ(m.passes, 20);
  EXPECT_EQ(m.mhzTruncated, 3050u);
}

}  // namespace
