#pragma once
// Advisory locks on files that tell a second process, or a second holder in this one, that a
// file is in use: taken at once or waited for in the order the waiters came, the wait bounded.
#include <chrono>
#include <filesystem>
#include <utility>

namespace platform {

// An advisory lock on one file at a time, kept until released or destroyed: tells a second
// process, or a second holder in this one, that the file is in use. The lock file is opened as
// every file is (OpenRegular), and it is held only while its name still leads to it: a lock on a
// file whose name was removed meanwhile (by a holder that cleared it) keeps no one else out.
// The one way a whole-file lock is taken or tried (flock(2) operations): the file lock's, the
// partial files' and their cleaner's, the debugger link's. A network file system's client (NFS,
// and CIFS since Linux 5.5) takes it as a record lock over the whole file, refused (EBADF) on a
// descriptor not open for writing: every descriptor locked so is open for writing.
int LockWholeFile(int descriptor, int operation);
// Replaces the call LockWholeFile makes (flock(2) when null): tests put in one that acts as a
// network file system's client does.
using WholeFileLockCall = int (*)(int descriptor, int operation);
void SetWholeFileLockCall(WholeFileLockCall call);

// The bound of FileLock::Wait: kCeilingLockWaitMilliseconds (count_rule.h) unless a test sets a
// shorter one, to hold a lock past it at little cost.
void SetLockWaitBound(std::chrono::milliseconds bound);
std::chrono::milliseconds LockWaitBound();

// While one lives on a thread, every FileLock::Wait of that thread ends by the deadline it set
// at its start (the bound from then): the writes a caller makes together wait no longer in all
// than one would. An inner one keeps the outer one's deadline.
class SharedLockDeadline {
 public:
  SharedLockDeadline();
  // The same with a deadline `bound` from now; 0 tries each lock once, for a step that must not
  // hold its caller up.
  explicit SharedLockDeadline(std::chrono::milliseconds bound);
  ~SharedLockDeadline();
  SharedLockDeadline(const SharedLockDeadline&) = delete;
  SharedLockDeadline& operator=(const SharedLockDeadline&) = delete;

 private:
  bool m_Outermost;
};

// Locks a file the caller opened itself, without waiting: false when another holder keeps it
// or the lock cannot be had. For a file that is its own lock (a writer's partial file, held while
// it is written, so that a cleaner leaves it alone); a lock file found by name is a FileLock.
bool LockOpenFile(int descriptor);
// The same, waiting as FileLock::Wait does (bounded, in turn); the descriptor must be open for
// reading and writing (the queue's shared byte and the lock). Let go with LockWholeFile(LOCK_UN).
bool WaitToLockOpenFile(int descriptor);

class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // The lock goes whole to its new holder (an object made once the lock is had).
  FileLock(FileLock&& other) noexcept : m_Descriptor(std::exchange(other.m_Descriptor, -1)) {}

  // Lets the file held before go, then locks this one (made with `permissions` when missing)
  // without waiting: false, holding nothing, when another holder keeps it (errno EWOULDBLOCK) or
  // when the file cannot be opened or locked (errno says why).
  bool Take(const std::filesystem::path& path, unsigned permissions = 0644);
  // The same, waiting while another holder keeps it (a process, or another open of the file in
  // this one); false when the file cannot be opened or locked, or when its name keeps leading
  // elsewhere once locked (errno EWOULDBLOCK, as for Take). The wait ends by the bound from its
  // start, whatever other processes do (a game stopped in a debugger, a tool that holds or touches
  // the file): false then, and the caller goes on without it. Waiters take the lock in the order
  // they came, so writers that pass it on to each other in a loop let every waiter through in its
  // turn; a waiter's place holds for the bound from its coming, so one that does not move (stopped
  // in a debugger while it waits) holds the others up for that long in all.
  bool Wait(const std::filesystem::path& path);
  void Release();

 private:
  int m_Descriptor = -1;
};

// A lock file kept open between holds, for a short step taken often (a log line): a hold locks
// and lets go of the open file, a few calls where opening the file by name costs many. Its name is
// followed once, when it is opened: a lock file removed while it is kept open keeps out only
// those that opened it before. A hold waits as FileLock::Wait does, bounded and in turn.
class KeptFileLock {
 public:
  KeptFileLock() = default;
  ~KeptFileLock() { Close(); }
  KeptFileLock(const KeptFileLock&) = delete;
  KeptFileLock& operator=(const KeptFileLock&) = delete;

  // Closes the file kept before and opens this one (made when missing) as every file is
  // (OpenRegular); false when it cannot be opened (errno says why).
  bool Open(const std::filesystem::path& path);
  bool IsOpen() const { return m_Descriptor >= 0; }
  // Locks the open file, without waiting or waiting as FileLock::Wait does; errno as for
  // FileLock's, EBADF when no file is open.
  bool Take();
  bool Wait();
  // Lets the lock go; the file stays open for the next hold.
  void Release();
  void Close();

 private:
  int m_Descriptor = -1;
  bool m_Held = false;
};

}  // namespace platform
