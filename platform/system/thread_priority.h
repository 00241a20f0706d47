#pragma once
// Priority of the calling thread, for short time-critical measurements.
#include <optional>

namespace platform {

enum class ThreadPriority { Normal, TimeCritical };

// The calling thread's current priority as an opaque level; empty when it cannot be read.
std::optional<int> GetThreadPriorityLevel();

// Sets the calling thread's level (a value from GetThreadPriorityLevel or PriorityLevel);
// false when the system refuses (raising priority needs privileges).
bool SetThreadPriorityLevel(int level);

int PriorityLevel(ThreadPriority priority);

}  // namespace platform
