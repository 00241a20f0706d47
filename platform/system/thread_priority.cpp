#include "platform/system/thread_priority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

// Linux gives each thread its own nice value; a lower value is a higher priority.
namespace {
id_t CurrentThreadId() { return static_cast<id_t>(syscall(SYS_gettid)); }
}  // namespace

std::optional<int> GetThreadPriorityLevel() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, CurrentThreadId());
  if (nice == -1 && errno != 0) return std::nullopt;
  return nice;
}

bool SetThreadPriorityLevel(int level) {
  return setpriority(PRIO_PROCESS, CurrentThreadId(), level) == 0;
}

int PriorityLevel(ThreadPriority priority) {
  return priority == ThreadPriority::TimeCritical ? -20 : 0;
}

}  // namespace platform
