#pragma once
// A lock every process from a folder maps from one small file, for a short step taken often (a
// log line): a hold that no one else wants is taken and let go without a system call, where a
// lock the system keeps costs two or three. The file holds a process-shared robust mutex and a
// queue of tickets before it, so a holder that dies lets the next one in at once, waiters take
// the lock in the order they came, and a holder or waiter that stops (a game stopped in a
// debugger) holds the others up for one wait of the bound at most (SetLockWaitBound), as
// FileLock::Wait does. Another program may leave anything in the file or cut it short while it
// is mapped: what the file holds is checked before it is used, made again when it is not this
// lock's, and a file cut short under the map makes the lock lost (Lost) instead of stopping the
// process.
#include <cstdint>
#include <filesystem>

namespace platform {

struct MappedLockState;

class MappedLock {
 public:
  MappedLock() = default;
  ~MappedLock() { Close(); }
  MappedLock(const MappedLock&) = delete;
  MappedLock& operator=(const MappedLock&) = delete;

  // Closes the lock mapped before and maps the one in the file at `path` (a regular file, made
  // when missing), writing its state first where the file holds none of this lock's (empty,
  // short, or written by something else), under the file's whole-file lock (FileLock::Wait's
  // bounded wait). False, holding nothing, when the file cannot be opened, written or mapped,
  // or that wait ends without the lock (errno says why).
  bool Open(const std::filesystem::path& path);
  bool IsOpen() const { return m_State != nullptr; }
  // Holds the lock without waiting: false while another holder keeps it (errno EWOULDBLOCK).
  bool Take();
  // Holds the lock once the waiters before it have had their turn, waiting at most the bound
  // from now: false then (errno ETIMEDOUT). A waiter before it that does not move is passed once
  // half the bound is spent; a holder that died is passed at once.
  bool Wait();
  void Release();
  void Close();
  // The file was cut short under the map: the lock keeps no one out from then on, and its
  // holder closes it and goes on by another way.
  bool Lost() const;
  // How many hold or wait for the lock: what a test sees of the queue.
  std::uint64_t Queued() const;

 private:
  bool Lock(std::uint64_t ticket, bool wait);

  MappedLockState* m_State = nullptr;
  int m_Slot = -1;
  bool m_Held = false;
  std::uint64_t m_Ticket = 0;
};

}  // namespace platform
