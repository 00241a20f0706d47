#include "platform/files/appended_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/files/data_path.h"

namespace platform {

std::optional<std::uint64_t> AppendedFile::KeptSizeAt(const std::filesystem::path& path) const {
  // lstat: a link put at the name is not the kept file, whatever it leads to.
  struct stat named {};
  if (m_Descriptor < 0 || ::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
      static_cast<std::uint64_t>(named.st_dev) != m_Device ||
      static_cast<std::uint64_t>(named.st_ino) != m_Inode || named.st_size < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(named.st_size);
}

std::optional<std::uint64_t> AppendedFile::SizeAt(const std::filesystem::path& path) {
  if (const std::optional<std::uint64_t> size = KeptSizeAt(path)) return size;
  Close();
  m_Descriptor = OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT);
  struct stat opened {};
  if (m_Descriptor < 0 || ::fstat(m_Descriptor, &opened) != 0 || opened.st_size < 0) {
    Close();
    return std::nullopt;
  }
  m_Device = static_cast<std::uint64_t>(opened.st_dev);
  m_Inode = static_cast<std::uint64_t>(opened.st_ino);
  return static_cast<std::uint64_t>(opened.st_size);
}

void AppendedFile::Append(std::string_view first, std::string_view second, std::string_view third) {
  if (m_Descriptor < 0) return;
  iovec parts[3];
  int count = 0;
  for (const std::string_view part : {first, second, third}) {
    if (part.empty()) continue;
    parts[count].iov_base = const_cast<char*>(part.data());
    parts[count].iov_len = part.size();
    ++count;
  }
  // A write cut short (a full disk) loses the rest, as a line the file cannot take.
  if (count > 0) static_cast<void>(::writev(m_Descriptor, parts, count));
}

void AppendedFile::Close() {
  if (m_Descriptor >= 0) ::close(m_Descriptor);
  m_Descriptor = -1;
}

}  // namespace platform
