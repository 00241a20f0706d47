#pragma once
// Processor identification and the time-stamp counter; portable answers off x86.
#include <cstdint>

namespace platform {

struct CpuidRegisters {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};

// True when the processor answers the identification instruction.
bool HasCpuid();

// The registers of one identification leaf (sub-leaf 0); all zero without the instruction or
// beyond the highest leaf the processor knows.
CpuidRegisters Cpuid(std::uint32_t leaf);

// Whether packed-single instructions run (the processor has them and the system saves their state).
bool SseUsable();

// The time-stamp counter; 0 where the processor has none.
std::uint64_t ReadTimeStampCounter();

// The file in which the system names the clock it keeps time with.
inline constexpr const char* kClockSourceFile =
    "/sys/devices/system/clocksource/clocksource0/current_clocksource";

// Whether the time-stamp counter is a steady clock on this machine: the system keeps its own
// time with it. The system leaves the counter when it finds it unstable (it drifts or steps
// back between processors, as on many virtual machines); an unreadable file answers false.
bool TimeStampCounterIsSteady(const char* clockSourceFile = kClockSourceFile);

}  // namespace platform
