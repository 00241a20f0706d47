/*
 * Builds events, semaphores and threads from one mutex and condition variable each, sharing a wait
 * helper that turns kInfinite into an unbounded wait and any other value into a timed one.
 * Notifications go out after the lock is dropped, so a woken waiter does not block on it at once.
 * Named events sit in a process-wide map of weak references, and a Thread's body waits on the
 * start lock before it runs.
 */
#include "platform/system/sync.h"

#include <atomic>
#include <chrono>
#include <map>
#include <system_error>

namespace platform {

namespace {

// Waits on a condition with the system's millisecond convention; answers the predicate's state.
template <typename Predicate>
bool WaitFor(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
             std::uint32_t milliseconds, Predicate ready) {
  // kInfinite is tested first so it is never treated as a real limit of about 49.7 days.
  if (milliseconds == kInfinite) {
    changed.wait(lock, ready);
    return true;
  }
  // With a predicate, wait_for answers the predicate's last value, so a signal landing at the
  // timeout still counts.
  return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
}

}  // namespace

Event::Event(Reset reset, bool signalled)
    : m_Manual(reset == Reset::kManual), m_Signalled(signalled) {}

void Event::Set() {
  {
    std::lock_guard lock(m_Mutex);
    m_Signalled = true;
  }
  // A manual event lets every waiter through, so all are woken; an auto event lets only one
  // through.
  if (m_Manual) {
    m_Changed.notify_all();
  } else {
    m_Changed.notify_one();
  }
}

void Event::Clear() {
  std::lock_guard lock(m_Mutex);
  m_Signalled = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(m_Mutex);
  return m_Signalled;
}

bool Event::Wait(std::uint32_t milliseconds) {
  std::unique_lock lock(m_Mutex);
  if (!WaitFor(m_Changed, lock, milliseconds, [this] { return m_Signalled; })) return false;
  // The flag is cleared under the lock the waiter passed with, so of two waiters on an auto event
  // only one returns true.
  if (!m_Manual) m_Signalled = false;
  return true;
}

std::shared_ptr<Event> OpenNamedEvent(const std::string& name, Event::Reset reset, bool signalled) {
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<Event>> named;
  std::lock_guard lock(mutex);
  // named[name] adds an empty weak entry for a new name; lock() is null then and after the last
  // holder let go, and either way a fresh event with this caller's kind and state replaces it.
  if (auto existing = named[name].lock()) return existing;
  auto event = std::make_shared<Event>(reset, signalled);
  named[name] = event;
  return event;
}

// The initial count is clamped into 0..maximum: Semaphore(5, 3) starts at 3, Semaphore(-1, 3) at
// 0.
Semaphore::Semaphore(std::int32_t initial, std::int32_t maximum)
    : m_Maximum(maximum), m_Count(initial < 0 ? 0 : (initial > maximum ? maximum : initial)) {}

bool Semaphore::Release(std::int32_t count, std::int32_t* previous) {
  {
    std::lock_guard lock(m_Mutex);
    // Written as a subtraction, so no sum can overflow: with maximum 3 and count 2, a release of 1
    // passes and a release of 2 fails.
    if (count <= 0 || count > m_Maximum - m_Count) return false;
    if (previous) *previous = m_Count;
    m_Count += count;
  }
  // A release of several counts can satisfy several waiters, so all are woken.
  m_Released.notify_all();
  return true;
}

bool Semaphore::Wait(std::uint32_t milliseconds) {
  std::unique_lock lock(m_Mutex);
  if (!WaitFor(m_Released, lock, milliseconds, [this] { return m_Count > 0; })) return false;
  --m_Count;
  return true;
}

std::int32_t Semaphore::Count() const {
  std::lock_guard lock(m_Mutex);
  return m_Count;
}

Thread::~Thread() {
  if (!m_Thread.joinable()) return;
  if (IsCurrent()) {
    m_Thread.detach();  // a body that destroys its own owner cannot wait for itself
  } else {
    m_Thread.join();
  }
}

bool Thread::Start(Body body) {
  if (m_Thread.joinable()) return false;
  static std::atomic<std::uint32_t> nextId{1};
  // Cleared before the new body can run, so Ended reports only this run's end.
  m_Ended.Clear();
  m_ExitCode = 0;
  m_Id = nextId++;
  std::lock_guard start(m_StartLock);
  try {
    m_Thread = std::thread([this, body = std::move(body)] {
      { std::lock_guard started(m_StartLock); }
      m_ExitCode = body();
      m_Ended.Set();
    });
  } catch (const std::system_error&) {
    // Id returns to 0 when no thread could be made, keeping it non-zero only while started.
    m_Id = 0;
    return false;
  }
  return true;
}

std::uint32_t Thread::Join() {
  if (!m_Thread.joinable() || IsCurrent()) return 0;
  m_Thread.join();
  m_Id = 0;
  return m_ExitCode;
}

void YieldThread() { std::this_thread::yield(); }

void SleepMilliseconds(std::uint32_t milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

}  // namespace platform
