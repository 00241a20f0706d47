#include "platform/files/appended_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "platform/files/data_path.h"

namespace platform {

namespace {

// The size of the open file while a name still leads to it. Asked for the link count and the
// size alone, which costs about half of a whole fstat on a file being written; a whole fstat
// where the system cannot tell those alone.
std::optional<std::uint64_t> NamedSize(int descriptor) {
  if (descriptor < 0) return std::nullopt;
  constexpr unsigned kAsked = STATX_NLINK | STATX_SIZE;
  struct statx opened {};
  std::uint64_t links = 0;
  std::uint64_t size = 0;
  if (::statx(descriptor, "", AT_EMPTY_PATH, kAsked, &opened) == 0 &&
      (opened.stx_mask & kAsked) == kAsked) {
    links = opened.stx_nlink;
    size = opened.stx_size;
  } else {
    struct stat whole {};
    if (::fstat(descriptor, &whole) != 0 || whole.st_size < 0) return std::nullopt;
    links = whole.st_nlink;
    size = static_cast<std::uint64_t>(whole.st_size);
  }
  if (links == 0 || size > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return size;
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

std::optional<std::uint64_t> AppendedFile::KeptSize() const { return NamedSize(m_Descriptor); }

std::optional<std::uint64_t> AppendedFile::Size() {
  if (const std::optional<std::uint64_t> size = NamedSize(m_Descriptor)) return size;
  Close();
  // Read as well as written: a shared record lock needs a descriptor open for reading.
  m_Descriptor = OpenRegular(m_Path, O_RDWR | O_APPEND | O_CREAT);
  const std::optional<std::uint64_t> size = NamedSize(m_Descriptor);
  if (!size) {
    Close();
    return size;
  }
  // Best effort: where it cannot be had, another writer is not told of this one.
  struct flock mark = WholeFile(F_RDLCK);
  static_cast<void>(::fcntl(m_Descriptor, F_OFD_SETLK, &mark));
  return size;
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
