#include "platform/system/cpu.h"

#include <fstream>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#define PLATFORM_X86 1
#endif

namespace platform {

#if PLATFORM_X86

bool HasCpuid() { return __get_cpuid_max(0, nullptr) != 0; }

CpuidRegisters Cpuid(std::uint32_t leaf) {
  CpuidRegisters r;
  const unsigned highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
  if (highest == 0 || leaf > highest) return r;
  __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

bool SseUsable() {
  // Every x86-64 system saves the packed registers; on 32-bit the OS announces it with FXSR.
  const CpuidRegisters r = Cpuid(1);
  return (r.edx & (1u << 25)) != 0 && (r.edx & (1u << 24)) != 0;
}

std::uint64_t ReadTimeStampCounter() { return __rdtsc(); }

#else

bool HasCpuid() { return false; }
CpuidRegisters Cpuid(std::uint32_t) { return {}; }
bool SseUsable() { return false; }
std::uint64_t ReadTimeStampCounter() { return 0; }

#endif

bool TimeStampCounterIsSteady(const char* clockSourceFile) {
  std::ifstream file(clockSourceFile);
  std::string source;
  return HasCpuid() && std::getline(file, source) && source == "tsc";
}

}  // namespace platform
