#pragma once
// How many read system calls (read, pread and the like) this process has made so far, from the
// kernel's accounting; -1 where the system keeps none. For tests of what a reader costs in calls
// rather than in time.
#include <fstream>
#include <string>

namespace testsupport {

inline long ReadCallsSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") return value;
  }
  return -1;
}

}  // namespace testsupport
