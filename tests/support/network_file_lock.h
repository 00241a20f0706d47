#pragma once
// A whole-file lock as a network file system's client takes it (NFS, and CIFS since Linux 5.5):
// a record lock over the whole file, whose exclusive form is refused (EBADF) on a descriptor not
// open for writing. Put in with platform::SetWholeFileLockCall while a scope lives.
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/files/file_lock.h"

namespace testsupport {

inline int NetworkFileSystemLock(int descriptor, int operation) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if ((operation & LOCK_EX) != 0 && flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  return ::flock(descriptor, operation);
}

class NetworkFileSystemLocks {
 public:
  NetworkFileSystemLocks() { platform::SetWholeFileLockCall(&NetworkFileSystemLock); }
  ~NetworkFileSystemLocks() { platform::SetWholeFileLockCall(nullptr); }
  NetworkFileSystemLocks(const NetworkFileSystemLocks&) = delete;
  NetworkFileSystemLocks& operator=(const NetworkFileSystemLocks&) = delete;
};

}  // namespace testsupport
