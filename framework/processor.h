#pragma once
// Processor classification, processor-clock measurement and the DirectX version.
#include <cstdint>
#include <optional>

#include "platform/system/cpu.h"

// Feature bits that the renderers read from ProcessorFeatures.
namespace ProcessorFeature {
inline constexpr std::uint32_t kFpu = 1u << 0;
inline constexpr std::uint32_t kTimeStampCounter = 1u << 4;
inline constexpr std::uint32_t kConditionalMoves = 1u << 15;
inline constexpr std::uint32_t kMmxExtensions = 1u << 22;
inline constexpr std::uint32_t kMmx = 1u << 23;
inline constexpr std::uint32_t kSse = 1u << 25;
inline constexpr std::uint32_t kSse2 = 1u << 26;
inline constexpr std::uint32_t k3DNow = 1u << 31;
}  // namespace ProcessorFeature

enum CpuVendor : int { kVendorIntel = 0, kVendorCyrix = 1, kVendorAmd = 2, kVendorUnknown = -1 };

// What the detection asks of the processor; tests stand in their own words.
class CCpuidSource {
 public:
  virtual ~CCpuidSource() = default;
  virtual bool HasCpuid() const = 0;
  virtual platform::CpuidRegisters Query(std::uint32_t leaf) const = 0;
  // Runs one packed-single instruction: false when the system refuses it.
  virtual bool SseInstructionRuns() const = 0;
};

// The processor this program runs on.
const CCpuidSource& SystemCpuid();

bool HasCpuid(const CCpuidSource& cpu = SystemCpuid());
int GetCpuVendor(const CCpuidSource& cpu = SystemCpuid());
std::uint32_t GetCpuSignature(const CCpuidSource& cpu = SystemCpuid());
std::uint32_t GetCpuFeatures(const CCpuidSource& cpu = SystemCpuid());

// The feature word for a processor (what ProcessorFeatures is set to at start).
std::uint32_t ClassifyProcessor(const CCpuidSource& cpu);

// 1 until classified; classified once, when the first file that includes this header initialises.
extern std::uint32_t ProcessorFeatures;
void ClassifyProcessorOnce();

struct CpuClockMeasure {
  // Totals over all passes; 64-bit because 20 passes of a fast processor overflow 32 bits.
  std::uint64_t cycles = 0;
  std::uint64_t microseconds = 0;
  std::uint32_t mhzTruncated = 0;
  std::uint32_t mhzRounded = 0;
  int passes = 0;
};

// What the clock measurement reads; tests stand in a simulated processor.
class CClockProbe {
 public:
  virtual ~CClockProbe() = default;
  virtual std::uint32_t TimeMs() = 0;             // the millisecond timer
  virtual std::uint64_t TimeStampCounter() = 0;
  virtual std::optional<int> ThreadPriority() = 0;
  virtual void SetThreadPriority(int level) = 0;
  virtual int TimeCriticalPriority() = 0;
};

CClockProbe& SystemClockProbe();

// Measures the processor clock against the millisecond timer in passes of about 63 ms, until
// three passes agree within 1 MHz (at least 3, at most 20 passes).
CpuClockMeasure MeasureCpuClock(CClockProbe& probe = SystemClockProbe());

// The rounded processor clock in MHz of a new measurement on each call, or 0 without a
// time-stamp counter.
std::uint32_t GetProcessorMHz(CClockProbe& probe = SystemClockProbe());

// The DirectX version the display layer provides (0x700).
extern std::uint32_t DirectXVersion;
std::uint32_t GetDXVersion();

// Classifies the processor before anything in a file that includes this header runs.
struct CProcessorInfo {
  CProcessorInfo() { ClassifyProcessorOnce(); }
};
static CProcessorInfo s_ProcessorInfo;
