#pragma once
// The fuzzer's input as a file, for readers whose entry point takes a path: a regular file of the
// process's own, in the temporary folder (TMPDIR, which scripts/fuzz keeps in memory), written
// again for each input and removed at the process's normal end; after any other end, scripts/fuzz
// removes it with the run's own TMPDIR. The game opens nothing but a
// regular file, and never through a link, so a name under /proc for a descriptor does not open.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

class CInputFile {
 public:
  static CInputFile& Get() {
    static CInputFile file;
    return file;
  }
  CInputFile(const CInputFile&) = delete;
  CInputFile& operator=(const CInputFile&) = delete;

  // The file holds `data` and nothing after it; false when it could not be written whole.
  bool Write(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(m_Fd, 0) != 0) return false;
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(m_Fd, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  const std::string& Path() const { return m_Path; }

 private:
  CInputFile() {
    m_Path = (std::filesystem::temp_directory_path() / "qzr-fuzz-input-XXXXXX").string();
    m_Fd = mkostemp(m_Path.data(), O_CLOEXEC);
    if (m_Fd < 0) std::abort();
  }
  ~CInputFile() {
    close(m_Fd);
    unlink(m_Path.c_str());
  }

  std::string m_Path;
  int m_Fd = -1;
};

}  // namespace fuzz
