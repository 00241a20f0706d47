#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <thread>

#include "platform/files/bounded_wait.h"
#include "platform/files/count_rule.h"
#include "platform/files/data_path.h"

namespace platform {

namespace {

// A lock whose name was removed or replaced under it is opened again this many times.
constexpr int kLockAttempts = 64;

std::atomic<std::int64_t> g_LockWaitBound{kCeilingLockWaitMilliseconds};

using LockClock = WaitClock;

// The deadline every wait of this thread keeps while a SharedLockDeadline lives on it.
thread_local std::optional<LockClock::time_point> t_SharedDeadline;

// The longest pause between two tries of a lock held elsewhere: a waiter sees its turn, or the
// lock let go, this late at most.
constexpr std::chrono::milliseconds kLongestLockPause{4};

std::atomic<WholeFileLockCall> g_WholeFileLockCall{nullptr};

// The queue of waiters: each waiter holds a shared record lock on one byte of the lock file, at
// the time it came (the system's steady clock, the same in every process), and tries the lock
// itself only once no waiter that came before it is left. A writer that takes the lock again
// and again then queues behind those who waited, instead of catching it each time before they
// look. On a local file system record locks and flock(2) locks do not meet, so the bytes leave
// the lock itself alone. They meet on NFS, and on CIFS since Linux 5.5, where flock(2) is a
// record lock over the whole file: there the holder's lock keeps a newcomer from its byte, and a
// waiter's byte keeps the others from the lock, so the queue's order is lost and the waits end by
// the same bound. The system drops the bytes with the holder's file, however it ends.
off_t TicketOf(LockClock::time_point came) {
  // Byte 0 stays free: a time of 0 would leave no byte before it.
  return static_cast<off_t>(std::chrono::nanoseconds(came.time_since_epoch()).count()) + 1;
}

struct flock TicketRange(short type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  return range;
}

// Best effort: where record locks cannot be had the waiter goes without a place in the queue.
void TakeTicket(int descriptor, off_t ticket) {
  struct flock range = TicketRange(F_RDLCK, ticket, 1);
  ::fcntl(descriptor, F_OFD_SETLK, &range);
}

// A kept lock file's place would hold the waiters behind it back after its wait.
void DropTicket(int descriptor, off_t ticket) {
  struct flock range = TicketRange(F_UNLCK, ticket, 1);
  ::fcntl(descriptor, F_OFD_SETLK, &range);
}

// A live waiter gives its place up by the bound from its coming, so a place older than that is
// a waiter that does not move (a game stopped in a debugger while it waited): it is passed, and
// its place is not honoured again; once it moves its wait is over and it gives the place up. A
// stopped waiter so holds the others up for one bound from its coming in all, not at every wait.
bool WaiterBefore(int descriptor, off_t ticket) {
  const off_t honoured = std::max<off_t>(
      1, TicketOf(LockClock::now() - std::chrono::milliseconds(g_LockWaitBound.load())));
  if (honoured >= ticket) return false;
  struct flock range = TicketRange(F_WRLCK, honoured, ticket - honoured);
  return ::fcntl(descriptor, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

// Locks `descriptor` once its turn in the queue has come, trying again while another holder
// keeps the lock, until `deadline`. A waiter ahead that does not move (a game stopped in a
// debugger while it waited) is passed once half of this wait is spent.
bool LockInTurn(int descriptor, off_t ticket, LockClock::time_point deadline) {
  const WaitBounds bounds =
      HalfwayPass(LockClock::now(), deadline, std::chrono::milliseconds(1), kLongestLockPause);
  return WaitUntil(
      bounds,
      [&](bool passed) {
        if (!passed && WaiterBefore(descriptor, ticket)) return LockTry::kBusy;
        if (LockWholeFile(descriptor, LOCK_EX | LOCK_NB) == 0) return LockTry::kTaken;
        return errno == EWOULDBLOCK || errno == EINTR ? LockTry::kBusy : LockTry::kFailed;
      },
      [](LockClock::duration pause) { std::this_thread::sleep_for(pause); });
}

// A lock that is free, with no one waiting for it, is taken at once without a place in the
// queue; the place taken for a wait is given up when the wait ends.
bool LockBy(int descriptor, off_t ticket, LockClock::time_point deadline) {
  if (!WaiterBefore(descriptor, ticket)) {
    if (LockWholeFile(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
  }
  TakeTicket(descriptor, ticket);
  const bool locked = LockInTurn(descriptor, ticket, deadline);
  const int error = errno;
  DropTicket(descriptor, ticket);
  errno = error;
  return locked;
}

// The end of a wait that comes now: the bound from now, or the deadline a SharedLockDeadline
// set for this thread.
LockClock::time_point DeadlineOf(LockClock::time_point came) {
  return t_SharedDeadline ? *t_SharedDeadline
                          : came + std::chrono::milliseconds(g_LockWaitBound.load());
}

// The lock file at `path`, opened by `flags` (made with `permissions` when missing) and locked by
// `lock`, once its name still leads to the file locked; -1 when the file cannot be opened or
// locked (errno says why), or when the name leads to another file after every lock (errno
// EWOULDBLOCK: someone else is working on it). The holder locked after may have removed the name
// (a cleaner locks before it removes): the next writer makes a new file there, and that one is
// the lock, so the file is opened again.
template <class Lock>
int OpenLocked(const std::filesystem::path& path, int flags, unsigned permissions, Lock lock) {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    const int descriptor = OpenRegular(path, flags, permissions);
    if (descriptor < 0) return -1;
    if (!lock(descriptor)) {
      const int error = errno;
      ::close(descriptor);
      errno = error;
      return -1;
    }
    if (NamesOpenFile(path, descriptor)) return descriptor;
    ::close(descriptor);
  }
  errno = EWOULDBLOCK;
  return -1;
}

}  // namespace

int LockWholeFile(int descriptor, int operation) {
  const WholeFileLockCall call = g_WholeFileLockCall.load();
  return call != nullptr ? call(descriptor, operation) : ::flock(descriptor, operation);
}

void SetWholeFileLockCall(WholeFileLockCall call) { g_WholeFileLockCall = call; }

bool FileLock::Take(const std::filesystem::path& path, unsigned permissions) {
  // A lock belongs to its open file: one kept from before would clash with this one.
  Release();
  m_Descriptor = OpenLocked(path, O_WRONLY | O_CREAT, permissions, [](int descriptor) {
    return LockWholeFile(descriptor, LOCK_EX | LOCK_NB) == 0;
  });
  return m_Descriptor >= 0;
}

bool FileLock::Wait(const std::filesystem::path& path) {
  Release();
  const LockClock::time_point came = LockClock::now();
  const LockClock::time_point deadline = DeadlineOf(came);
  // Read for the queue's shared byte, written for the lock (see LockWholeFile).
  m_Descriptor = OpenLocked(path, O_RDWR | O_CREAT, 0666, [&](int descriptor) {
    return LockBy(descriptor, TicketOf(came), deadline);
  });
  return m_Descriptor >= 0;
}

void SetLockWaitBound(std::chrono::milliseconds bound) { g_LockWaitBound = bound.count(); }

std::chrono::milliseconds LockWaitBound() {
  return std::chrono::milliseconds(g_LockWaitBound.load());
}

SharedLockDeadline::SharedLockDeadline()
    : SharedLockDeadline(std::chrono::milliseconds(g_LockWaitBound.load())) {}

SharedLockDeadline::SharedLockDeadline(std::chrono::milliseconds bound)
    : m_Outermost(!t_SharedDeadline) {
  if (m_Outermost) t_SharedDeadline = LockClock::now() + bound;
}

SharedLockDeadline::~SharedLockDeadline() {
  if (m_Outermost) t_SharedDeadline.reset();
}

bool LockOpenFile(int descriptor) { return LockWholeFile(descriptor, LOCK_EX | LOCK_NB) == 0; }

bool WaitToLockOpenFile(int descriptor) {
  const LockClock::time_point came = LockClock::now();
  return LockBy(descriptor, TicketOf(came), DeadlineOf(came));
}

void FileLock::Release() {
  if (m_Descriptor >= 0) ::close(m_Descriptor);
  m_Descriptor = -1;
}

bool KeptFileLock::Open(const std::filesystem::path& path) {
  Close();
  // Read for the queue's shared byte, written for the lock (see LockWholeFile).
  m_Descriptor = OpenRegular(path, O_RDWR | O_CREAT, 0666);
  return m_Descriptor >= 0;
}

bool KeptFileLock::Take() {
  Release();
  if (m_Descriptor < 0) {
    errno = EBADF;
    return false;
  }
  m_Held = LockWholeFile(m_Descriptor, LOCK_EX | LOCK_NB) == 0;
  return m_Held;
}

bool KeptFileLock::Wait() {
  Release();
  if (m_Descriptor < 0) {
    errno = EBADF;
    return false;
  }
  m_Held = WaitToLockOpenFile(m_Descriptor);
  return m_Held;
}

void KeptFileLock::Release() {
  if (m_Held) LockWholeFile(m_Descriptor, LOCK_UN);
  m_Held = false;
}

void KeptFileLock::Close() {
  if (m_Descriptor >= 0) ::close(m_Descriptor);
  m_Descriptor = -1;
  m_Held = false;
}

}  // namespace platform
