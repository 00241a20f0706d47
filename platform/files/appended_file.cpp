#include "platform/files/appended_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/files/data_path.h"

namespace platform {

namespace {

// What stands at a name, or is open: the file (its device and number) and its size.
struct Stat {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
};

std::optional<Stat> StatOf(const struct stat& whole) {
  if (whole.st_size < 0) return std::nullopt;
  return Stat{static_cast<std::uint64_t>(whole.st_dev), static_cast<std::uint64_t>(whole.st_ino),
              static_cast<std::uint64_t>(whole.st_size)};
}

// What stands at `path` itself, never through a link there. Asked for the file's number and size
// alone, in one call; a whole lstat where the system cannot tell those alone.
std::optional<Stat> AtName(const std::string& path) {
  constexpr unsigned kAsked = STATX_INO | STATX_SIZE;
  struct statx named {};
  const int asked = ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, kAsked, &named);
  if (asked == 0 && (named.stx_mask & kAsked) == kAsked) {
    if (named.stx_size > std::uint64_t{INT64_MAX}) return std::nullopt;
    return Stat{static_cast<std::uint64_t>(makedev(named.stx_dev_major, named.stx_dev_minor)),
                named.stx_ino, named.stx_size};
  }
  if (asked != 0 && errno != ENOSYS) return std::nullopt;  // nothing there, or no way to it
  struct stat whole {};
  if (::lstat(path.c_str(), &whole) != 0) return std::nullopt;
  return StatOf(whole);
}

// The mark of a kept file: a shared lock over the whole of it, which any number of holders keep
// at once and which no holder ever makes exclusive, so taking it never waits on another.
struct flock WholeFile(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;  // to the end, however long the file grows
  return range;
}

}  // namespace

void AppendedFile::Name(std::string path) {
  Close();
  m_Path = std::move(path);
}

std::optional<std::uint64_t> AppendedFile::KeptSize() const {
  if (m_Descriptor < 0) return std::nullopt;
  const std::optional<Stat> named = AtName(m_Path);
  if (!named || named->device != m_Device || named->inode != m_Inode) return std::nullopt;
  return named->size;
}

std::optional<std::uint64_t> AppendedFile::Size() {
  if (const std::optional<std::uint64_t> size = KeptSize()) return size;
  Close();
  // Read as well as written: a shared record lock needs a descriptor open for reading.
  m_Descriptor = OpenRegular(m_Path, O_RDWR | O_APPEND | O_CREAT);
  struct stat whole {};
  const std::optional<Stat> opened =
      m_Descriptor >= 0 && ::fstat(m_Descriptor, &whole) == 0 ? StatOf(whole) : std::nullopt;
  if (!opened) {
    Close();
    return std::nullopt;
  }
  m_Device = opened->device;
  m_Inode = opened->inode;
  // Best effort: where it cannot be had, another writer is not told of this one.
  struct flock mark = WholeFile(F_RDLCK);
  static_cast<void>(::fcntl(m_Descriptor, F_OFD_SETLK, &mark));
  return opened->size;
}

bool AppendedFile::KeptElsewhere() const {
  if (m_Descriptor < 0) return false;
  // Asked as for an exclusive lock, which any other holder's mark stands against; this file's
  // own mark does not.
  struct flock asked = WholeFile(F_WRLCK);
  return ::fcntl(m_Descriptor, F_OFD_GETLK, &asked) == 0 && asked.l_type != F_UNLCK;
}

void AppendedFile::Empty() {
  if (m_Descriptor >= 0) static_cast<void>(::ftruncate(m_Descriptor, 0));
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
