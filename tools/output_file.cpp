/*
 * Writes a file in one piece: WriteOutputFile fills a mkstemp file beside the target through
 * WriteAll, syncs it, gives it the creation mode, closes it and renames it over the target. The
 * first failing step's errno is kept and later steps are skipped. On failure the temporary file is
 * unlinked and Fail turns the code into the message.
 */
#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool Fail(std::string* error, const std::filesystem::path& file, int code) {
  if (error != nullptr) *error = "cannot write " + file.string() + ": " + std::strerror(code);
  return false;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked, so the loop drops what was written and sends the
    // rest; a call interrupted by a signal is simply retried.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool WriteOutputFile(const std::filesystem::path& file, std::string_view bytes,
                     std::string* error) {
  // The temporary name shares the target's folder so the rename never crosses file systems.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  // For out/a.txt the pattern is out/.a.txt.XXXXXX, and a bare a.txt gives ./.a.txt.XXXXXX.
  std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp rewrites the X's in place, which is why it gets the writable copy in `name` rather
  // than the string.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return Fail(error, file, errno);
  int code = 0;
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) code = errno;
  // The new file gets the usual mode for a created file, not mkstemp's private one.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // umask can only be read by setting it, hence the swap above; with a mask of 022 the file ends
  // up 0644.
  if (code == 0 && ::fchmod(fd, 0666 & ~mask) != 0) code = errno;
  // close is tried even after an earlier failure, so the descriptor is never leaked.
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && std::rename(name.data(), file.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(name.data());
    return Fail(error, file, code);
  }
  return true;
}
