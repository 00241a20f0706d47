/*
 * Detects the processor through CPUID and measures its clock against the millisecond timer.
 * Detection reads a CCpuidSource and measurement a CClockProbe, whose system versions are
 * function-local statics, so tests can pass their own. ClassifyProcessor turns the vendor, feature
 * word and signature into the bits kept in ProcessorFeatures. MeasureCpuClock repeats timed passes
 * until three agree, and CProcessorClock keeps one such measurement.
 */
#include "framework/processor.h"

#include <string>

#include "framework/processor_clock.h"
#include "platform/display/directx_version.h"
#include "platform/system/byte_order.h"
#include "platform/system/monotonic_clock.h"
#include "platform/system/thread_priority.h"

using namespace ProcessorFeature;

std::uint32_t ProcessorFeatures = 1;
std::uint32_t DirectXVersion = GetDXVersion();

namespace {

class SystemCpu final : public CCpuidSource {
 public:
  bool HasCpuid() const override { return platform::HasCpuid(); }
  platform::CpuidRegisters Query(std::uint32_t leaf) const override { return platform::Cpuid(leaf); }
  bool SseInstructionRuns() const override { return platform::SseUsable(); }
};

class SystemProbe final : public CClockProbe {
 public:
  std::uint32_t TimeMs() override { return platform::TimeGetTime(); }
  std::uint64_t TimeStampCounter() override { return platform::ReadTimeStampCounter(); }
  std::optional<int> ThreadPriority() override { return platform::GetThreadPriorityLevel(); }
  void SetThreadPriority(int level) override { platform::SetThreadPriorityLevel(level); }
  int TimeCriticalPriority() override {
    return platform::PriorityLevel(platform::ThreadPriority::TimeCritical);
  }
};

// Fields of the CPUID signature: bits 8-11 are the family, 4-7 the model and 0-3 the stepping, so
// 0x672 gives family 6, model 7, stepping 2.
std::uint32_t Family(std::uint32_t signature) { return (signature >> 8) & 0xf; }
std::uint32_t Model(std::uint32_t signature) { return (signature >> 4) & 0xf; }
std::uint32_t Stepping(std::uint32_t signature) { return signature & 0xf; }

// One pass's cycles per microsecond, rounded to nearest (a remainder above half rounds up).
std::uint32_t RoundedQuotient(std::uint32_t cycles, std::uint32_t microseconds) {
  if (microseconds == 0) return 0;
  std::uint32_t quotient = cycles / microseconds;
  // Exact halves round down: 7 cycles over 2 µs gives 3 remainder 1, and 2 is not above 2, so the
  // result stays 3.
  if (2ull * (cycles % microseconds) > microseconds) ++quotient;
  return quotient;
}

void WaitUntil(CClockProbe& probe, std::uint32_t start, std::uint32_t elapsedMs, std::uint32_t& reading) {
  // The unsigned subtraction keeps the wait correct across a wrap of the millisecond timer.
  do reading = probe.TimeMs();
  while (reading - start < elapsedMs);
}

}  // namespace

const CCpuidSource& SystemCpuid() {
  static const SystemCpu cpu;
  return cpu;
}

CClockProbe& SystemClockProbe() {
  static SystemProbe probe;
  return probe;
}

bool HasCpuid(const CCpuidSource& cpu) { return cpu.HasCpuid(); }

int GetCpuVendor(const CCpuidSource& cpu) {
  if (!cpu.HasCpuid()) return kVendorUnknown;
  const platform::CpuidRegisters r = cpu.Query(0);
  // The vendor's twelve characters, each register's lowest byte first.
  std::string vendor;
  for (std::uint32_t part : {r.ebx, r.edx, r.ecx}) AppendLe32(vendor, part);
  if (vendor == "GenuineIntel") return kVendorIntel;
  if (vendor == "CyrixInstead") return kVendorCyrix;
  if (vendor == "AuthenticAMD") return kVendorAmd;
  return kVendorUnknown;
}

std::uint32_t GetCpuSignature(const CCpuidSource& cpu) { return cpu.Query(1).eax & 0xffff; }

std::uint32_t GetCpuFeatures(const CCpuidSource& cpu) {
  // AMD reports its features, 3DNow included, in extended leaf 0x80000001; for other vendors leaf
  // 1 is read with bit 31 cleared. SSE also sets the MMX extensions bit.
  std::uint32_t features = GetCpuVendor(cpu) == kVendorAmd ? cpu.Query(0x80000001u).edx
                                                           : cpu.Query(1).edx & ~k3DNow;
  if (features & kSse) features |= kMmxExtensions;
  return features;
}

std::uint32_t ClassifyProcessor(const CCpuidSource& cpu) {
  // Without CPUID, or for an unknown vendor, only kFpu (1) is reported.
  if (!cpu.HasCpuid()) return 1;
  switch (GetCpuVendor(cpu)) {
    case kVendorIntel: {
      std::uint32_t features = GetCpuFeatures(cpu);
      if ((features & kMmx) && (features & kSse)) {
        const std::uint32_t signature = GetCpuSignature(cpu);
        if (Family(signature) == 6 && Model(signature) == 7 && Stepping(signature) < 2) {
          features &= ~(kSse | kMmxExtensions);  // early steppings: SSE not to be trusted
        } else if (!cpu.SseInstructionRuns()) {
          features &= ~(kSse | kSse2 | kMmxExtensions);
        }
      }
      return features;
    }
    case kVendorCyrix:
    case kVendorAmd:
      return GetCpuFeatures(cpu);
    default:
      return 1;
  }
}

void ClassifyProcessorOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  ProcessorFeatures = ClassifyProcessor(SystemCpuid());
}

CpuClockMeasure MeasureCpuClock(CClockProbe& probe) {
  constexpr int kMinPasses = 3;
  constexpr int kMaxPasses = 20;
  const std::optional<int> priority = probe.ThreadPriority();

  CpuClockMeasure measure;
  std::uint32_t results[kMaxPasses] = {};
  // Each pass waits 3 ms from t0, then counts cycles over 60 ms between two timer readings. It
  // runs at time-critical priority when the current priority can be read, and that priority is
  // restored afterwards.
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    std::uint32_t t1 = 0, t2 = 0;
    const std::uint32_t t0 = probe.TimeMs();
    if (priority) probe.SetThreadPriority(probe.TimeCriticalPriority());
    WaitUntil(probe, t0, 3, t1);
    const std::uint64_t counterStart = probe.TimeStampCounter();
    WaitUntil(probe, t1, 60, t2);
    const std::uint64_t counterEnd = probe.TimeStampCounter();
    if (priority) probe.SetThreadPriority(*priority);

    // A single pass's cycle count is truncated to 32 bits; only the totals are 64-bit.
    const auto cycles = static_cast<std::uint32_t>(counterEnd - counterStart);
    const std::uint32_t microseconds = (t2 - t1) * 1000;
    measure.cycles += cycles;
    measure.microseconds += microseconds;
    results[pass] = RoundedQuotient(cycles, microseconds);
    measure.passes = pass + 1;

    if (measure.passes >= kMinPasses) {
      const std::int64_t a = results[pass - 2], b = results[pass - 1], c = results[pass];
      const std::int64_t sum = a + b + c;
      // |3r - sum| <= 3 means r lies within 1 of the three passes' mean: 2000, 2001 and 2002 (sum
      // 6003) all pass, which ends the loop.
      auto close = [sum](std::int64_t r) { return (3 * r - sum) <= 3 && (sum - 3 * r) <= 3; };
      if (close(a) && close(b) && close(c)) break;
    }
  }

  if (measure.microseconds != 0) {
    // The MHz comes from the totals over all passes, not the per-pass quotients. 12.56 cycles per
    // microsecond gives hundredths 56 and tenths 5 + 1 = 6, so 13 MHz; 12.55 gives tenths 5, so 12
    // MHz.
    measure.mhzTruncated = static_cast<std::uint32_t>(measure.cycles / measure.microseconds);
    // The tenths round up from six hundredths, then the whole number from six tenths.
    const std::uint64_t hundredths =
        (100 * measure.cycles / measure.microseconds) % 100;
    const std::uint64_t tenths = hundredths / 10 + (hundredths % 10 >= 6 ? 1 : 0);
    measure.mhzRounded = measure.mhzTruncated + (tenths >= 6 ? 1 : 0);
  }
  return measure;
}

const CpuClockMeasure& CProcessorClock::Measure() {
  // call_once makes concurrent first callers wait for the single measurement; later calls return
  // the kept result.
  std::call_once(m_Once, [this] { m_Measure = MeasureCpuClock(m_Probe); });
  return m_Measure;
}

CProcessorClock& ProcessorClock() {
  static CProcessorClock clock(SystemClockProbe());
  return clock;
}

std::uint32_t GetProcessorMHz(CClockProbe& probe) {
  if (!HasCpuid() || !(GetCpuFeatures() & kTimeStampCounter)) return 0;
  return MeasureCpuClock(probe).mhzRounded;
}

std::uint32_t GetDXVersion() { return platform::kInstalledDirectXVersion; }
