#include "platform/files/mapped_lock.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/files/bounded_wait.h"
#include "platform/files/data_path.h"
#include "platform/files/file_lock.h"

namespace platform {

// What the file holds, from its first byte. Every process maps the same bytes, so the layout is
// the file's format: a change to it changes kVersion.
struct MappedLockState {
  char magic[8];
  std::uint32_t version;
  std::uint32_t size;
  std::atomic<std::uint64_t> next;    // the last ticket a waiter took
  std::atomic<std::uint64_t> served;  // this ticket and those before it have had their turn
  std::atomic<std::uint32_t> turns;   // counts the changes of `served`, which waiters sleep on
  pthread_mutex_t mutex;              // process-shared, robust
};

namespace {

constexpr char kMagic[8] = {'Q', 'Z', 'R', 'L', 'O', 'C', 'K', '\n'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kPageSize = 4096;
static_assert(sizeof(MappedLockState) <= kPageSize);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

using Clock = WaitClock;

// The longest pause between two looks at the queue: a waiter sees its turn this late at most.
constexpr std::chrono::milliseconds kLongestPause{4};

// The mutex this lock keeps, as this process makes it: the file's must be of the same kind.
pthread_mutexattr_t* SharedRobustAttributes() {
  static pthread_mutexattr_t attributes = [] {
    pthread_mutexattr_t made;
    pthread_mutexattr_init(&made);
    pthread_mutexattr_setpshared(&made, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&made, PTHREAD_MUTEX_ROBUST);
    return made;
  }();
  return &attributes;
}

#ifdef __GLIBC__
int KindOf(const pthread_mutex_t& mutex) { return mutex.__data.__kind; }
#endif

bool IsThisLocksMutex(const pthread_mutex_t& mutex) {
#ifdef __GLIBC__
  static const int kind = [] {
    pthread_mutex_t made;
    pthread_mutex_init(&made, SharedRobustAttributes());
    const int madeKind = KindOf(made);
    pthread_mutex_destroy(&made);
    return madeKind;
  }();
  return KindOf(mutex) == kind;
#else
  static_cast<void>(mutex);
  return true;
#endif
}

// Whether the file's first bytes are this lock's state, read with read(2): a short file is
// never touched through the map.
bool HoldsState(int descriptor) {
  alignas(MappedLockState) unsigned char bytes[sizeof(MappedLockState)];
  if (::pread(descriptor, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    return false;
  }
  const auto* state = reinterpret_cast<const MappedLockState*>(bytes);
  return std::memcmp(state->magic, kMagic, sizeof kMagic) == 0 && state->version == kVersion &&
         state->size == sizeof(MappedLockState) && IsThisLocksMutex(state->mutex);
}

// Written with write(2), so that a full disk refuses it here rather than under the map.
bool WriteState(int descriptor) {
  alignas(MappedLockState) unsigned char bytes[sizeof(MappedLockState)] = {};
  auto* state = new (bytes) MappedLockState{};
  std::memcpy(state->magic, kMagic, sizeof kMagic);
  state->version = kVersion;
  state->size = sizeof(MappedLockState);
  if (pthread_mutex_init(&state->mutex, SharedRobustAttributes()) != 0) return false;
  return ::pwrite(descriptor, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes);
}

// The maps a bus error may come from: the file under one cut short by another program. The
// handler puts a private page in its place, so the access that faulted goes on, and marks the
// map lost.
struct GuardedMap {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<bool> lost{false};
};
constexpr int kGuardedMaps = 16;
GuardedMap g_Guarded[kGuardedMaps];
struct sigaction g_PreviousBusError {};

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (GuardedMap& map : g_Guarded) {
    const std::uintptr_t begin = map.begin.load();
    if (begin != 0 && address >= begin && address < begin + kPageSize && info->si_code > 0) {
      ::mmap(reinterpret_cast<void*>(begin), kPageSize, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      map.lost = true;
      return;
    }
  }
  // Not this lock's: the handler before takes it, as a fault is made again on return and a
  // signal sent is sent again.
  ::sigaction(SIGBUS, &g_PreviousBusError, nullptr);
  if (info->si_code <= 0) ::raise(signal);
  static_cast<void>(context);
}

void GuardBusErrors() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_PreviousBusError);
  });
}

int GuardMap(void* begin) {
  GuardBusErrors();
  for (int slot = 0; slot < kGuardedMaps; ++slot) {
    std::uintptr_t free = 0;
    if (g_Guarded[slot].begin.compare_exchange_strong(free,
                                                      reinterpret_cast<std::uintptr_t>(begin))) {
      g_Guarded[slot].lost = false;  // the map is not touched before this returns
      return slot;
    }
  }
  return -1;
}

// `ticket` and those before it have had their turn (0 for a hold without one); a later holder's
// or waiter's mark stays. The waiters are woken, a system call made only when there are some.
void Serve(MappedLockState& state, std::uint64_t ticket) {
  std::uint64_t now = state.served.load();
  while (now < ticket && !state.served.compare_exchange_weak(now, ticket)) {
  }
  state.turns.fetch_add(1);
  if (state.next.load() > std::max(ticket, now)) {
    ::syscall(SYS_futex, &state.turns, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
  }
}

// Sleeps until the turns change from `seen` or `pause` has passed (shared between processes).
void SleepOnTurns(std::atomic<std::uint32_t>& turns, std::uint32_t seen, Clock::duration pause) {
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(pause).count();
  timespec relative{};
  relative.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
  relative.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  ::syscall(SYS_futex, &turns, FUTEX_WAIT, seen, &relative, nullptr, 0);
}

// The system marks the mutex of a holder that died: its turn will never end, so it is not
// waited for.
bool HolderDied(const pthread_mutex_t& mutex) {
#ifdef __GLIBC__
  return (__atomic_load_n(&mutex.__data.__lock, __ATOMIC_RELAXED) & FUTEX_OWNER_DIED) != 0;
#else
  static_cast<void>(mutex);
  return false;
#endif
}

}  // namespace

bool MappedLock::Open(const std::filesystem::path& path) {
  Close();
  const int descriptor = OpenRegular(path, O_RDWR | O_CREAT, 0666);
  if (descriptor < 0) return false;
  bool ready = HoldsState(descriptor);
  // Written under the file's whole-file lock, so that one process writes it.
  if (!ready && WaitToLockOpenFile(descriptor)) {
    // Checked again under the lock: another process may have written it meanwhile.
    ready = HoldsState(descriptor) || WriteState(descriptor);
    // Let go by hand: the map keeps the open file, and the lock with it, past the close.
    LockWholeFile(descriptor, LOCK_UN);
  }
  void* map = ready ? ::mmap(nullptr, kPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0)
                    : MAP_FAILED;
  const int error = errno;
  ::close(descriptor);
  if (map == MAP_FAILED) {
    errno = error;
    return false;
  }
  m_Slot = GuardMap(map);
  if (m_Slot < 0) {
    ::munmap(map, kPageSize);
    errno = EMFILE;
    return false;
  }
  m_State = static_cast<MappedLockState*>(map);
  return true;
}

bool MappedLock::Lock(std::uint64_t ticket, bool wait) {
  const Clock::time_point came = Clock::now();
  int result = 0;
  // The turns seen before a try: a sleep after it ends as soon as they change.
  std::uint32_t seen = 0;
  // Once its turn has come, or the holder before it died, it stays come.
  bool inTurn = !wait;
  const auto tryTake = [&](bool passed) {
    seen = m_State->turns.load();
    inTurn = inTurn || passed || m_State->served.load() >= ticket - 1 || HolderDied(m_State->mutex);
    if (!inTurn) return LockTry::kBusy;
    result = pthread_mutex_trylock(&m_State->mutex);
    if (result == EBUSY) return LockTry::kBusy;
    return result == 0 || result == EOWNERDEAD ? LockTry::kTaken : LockTry::kFailed;
  };
  // Woken when a turn or a hold ends; in short sleeps, as a wake-up may go to a waiter that
  // stopped, and a holder that dies wakes no one.
  const auto sleepFor = [&](Clock::duration pause) { SleepOnTurns(m_State->turns, seen, pause); };
  // A hold without waiting tries once: its deadline has come already.
  const Clock::time_point deadline = wait ? came + LockWaitBound() : came;
  const bool taken =
      WaitUntil(HalfwayPass(came, deadline, kLongestPause, kLongestPause), tryTake, sleepFor);
  // The deadline came with the lock still held by another.
  if (!taken && wait && result == EBUSY) result = ETIMEDOUT;
  if (result == EOWNERDEAD) {
    // The holder died holding it: what it guarded is as whole as a write of one call left it.
    pthread_mutex_consistent(&m_State->mutex);
    result = 0;
  }
  if (result == 0) {
    m_Held = true;
    m_Ticket = ticket;
    return true;
  }
  // Its turn given up, so that the waiters after it are not held up by it.
  if (wait) Serve(*m_State, ticket);
  errno = result == EBUSY ? EWOULDBLOCK : result;
  return false;
}

bool MappedLock::Take() {
  Release();
  if (m_State == nullptr) {
    errno = EBADF;
    return false;
  }
  // A hold taken without waiting has no place in the queue.
  return Lock(0, false);
}

bool MappedLock::Wait() {
  Release();
  if (m_State == nullptr) {
    errno = EBADF;
    return false;
  }
  return Lock(m_State->next.fetch_add(1) + 1, true);
}

void MappedLock::Release() {
  if (!m_Held) return;
  pthread_mutex_unlock(&m_State->mutex);
  Serve(*m_State, m_Ticket);
  m_Held = false;
  m_Ticket = 0;
}

void MappedLock::Close() {
  if (m_State == nullptr) return;
  Release();
  g_Guarded[m_Slot].begin = 0;
  ::munmap(m_State, kPageSize);
  m_State = nullptr;
  m_Slot = -1;
}

bool MappedLock::Lost() const { return m_State != nullptr && g_Guarded[m_Slot].lost.load(); }

std::uint64_t MappedLock::Queued() const {
  if (m_State == nullptr) return 0;
  const std::uint64_t next = m_State->next.load();
  const std::uint64_t served = m_State->served.load();
  return next > served ? next - served : 0;
}

}  // namespace platform
