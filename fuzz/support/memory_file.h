#pragma once
// The fuzzer's input as a file for readers whose entry point takes a path or a FILE*: an
// anonymous memory file, named through /proc, so no input touches the disk and none outlives
// the run.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz {

class CMemoryFile {
 public:
  CMemoryFile(const std::uint8_t* data, std::size_t size)
      : m_Fd(memfd_create("fuzz", MFD_CLOEXEC)) {
    std::size_t done = 0;
    while (m_Fd >= 0 && done < size) {
      const ssize_t n = write(m_Fd, data + done, size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (m_Fd >= 0) lseek(m_Fd, 0, SEEK_SET);
  }
  ~CMemoryFile() {
    if (m_Fd >= 0) close(m_Fd);
  }
  CMemoryFile(const CMemoryFile&) = delete;
  CMemoryFile& operator=(const CMemoryFile&) = delete;

  bool Ok() const { return m_Fd >= 0; }
  // A path that opens the same bytes from the start, as often as the reader likes.
  std::string Path() const { return "/proc/self/fd/" + std::to_string(m_Fd); }

 private:
  int m_Fd;
};

}  // namespace fuzz
