/*
 * Runs every periodic timer from one service thread, started with the first timer, that sleeps
 * until the earliest deadline and calls that timer's callback with the lock dropped. Times are
 * milliseconds from the service's own steady-clock origin, or a test's manual time while a
 * ManualClock lives; in manual mode the service thread idles and Advance runs due ticks on the
 * caller's thread. Timers are held by shared pointer, so a tick keeps its timer alive when Kill
 * erases it mid-call, and Kill waits on the same condition variable until that tick ends.
 */
#include "platform/system/timer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/system/monotonic_clock.h"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A timer's period and its next deadline, both in the service's milliseconds.
struct Timer {
  std::uint32_t period = 0;
  std::uint64_t due = 0;
  TimerCallback callback;
};

class TimerService {
 public:
  ~TimerService() {
    {
      std::lock_guard lock(m_Mutex);
      m_Stop = true;
    }
    m_Changed.notify_all();
    if (m_Thread.joinable()) m_Thread.join();
  }

  std::uint64_t Now() {
    std::lock_guard lock(m_Mutex);
    return NowLocked();
  }

  std::uint32_t Add(std::uint32_t period, TimerCallback callback) {
    if (period == 0 || !callback) return 0;
    std::lock_guard lock(m_Mutex);
    // A program that never sets a timer never starts the service thread.
    if (!m_Thread.joinable()) {
      try {
        m_Thread = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        return 0;
      }
    }
    // Ids wrap from the largest value back to 1, skipping 0, which callers read as failure.
    const std::uint32_t id = m_NextId++;
    if (m_NextId == 0) m_NextId = 1;
    m_Timers[id] =
        std::make_shared<Timer>(Timer{period, NowLocked() + period, std::move(callback)});
    // Wakes the service thread, which may be waiting for a deadline later than this new one.
    m_Changed.notify_all();
    return id;
  }

  bool Kill(std::uint32_t id) {
    std::unique_lock lock(m_Mutex);
    if (m_Timers.erase(id) == 0) return false;
    // A kill from inside the tick's own callback skips the wait, which would otherwise wait on
    // itself forever.
    if (m_RunningThread != std::this_thread::get_id()) {
      m_Changed.wait(lock, [&] { return m_Running != id; });
    }
    m_Changed.notify_all();
    return true;
  }

  void SetManual(bool manual, std::uint64_t now) {
    std::lock_guard lock(m_Mutex);
    m_Manual = manual;
    m_ManualNow = now;
    m_Changed.notify_all();
  }

  void Advance(std::uint32_t milliseconds) {
    std::unique_lock lock(m_Mutex);
    const std::uint64_t target = m_ManualNow + milliseconds;
    for (;;) {
      auto next = Earliest();
      if (!next || next->second->due > target) break;
      // Manual time jumps to each deadline before its tick, so a callback sees its own due moment:
      // from 0, a 10 ms timer under Advance(25) runs at 10 and 20, its next deadline becomes 30,
      // and time settles at 25.
      if (next->second->due > m_ManualNow) m_ManualNow = next->second->due;
      RunTick(next->first, next->second, lock);
    }
    m_ManualNow = target;
  }

  std::uint64_t ManualNow() {
    std::lock_guard lock(m_Mutex);
    return m_ManualNow;
  }

 private:
  using Entry = std::pair<const std::uint32_t, std::shared_ptr<Timer>>;

  std::uint64_t NowLocked() const {
    if (m_Manual) return m_ManualNow;
    // Truncated to whole milliseconds since m_Origin.
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - m_Origin)
        .count();
  }

  // A copy of the entry due first; ties go to the older timer.
  std::optional<Entry> Earliest() const {
    const Entry* best = nullptr;
    for (const Entry& entry : m_Timers) {
      if (!best || entry.second->due < best->second->due) best = &entry;
    }
    if (!best) return std::nullopt;
    // The entry is copied so its shared pointer keeps the timer alive if Kill erases it while the
    // lock is down.
    return *best;
  }

  void RunTick(std::uint32_t id, const std::shared_ptr<Timer>& timer,
               std::unique_lock<std::mutex>& lock) {
    m_Running = id;
    m_RunningThread = std::this_thread::get_id();
    // The lock is dropped so the callback can set or kill timers and read the time without
    // deadlock.
    lock.unlock();
    timer->callback();
    lock.lock();
    m_Running = 0;
    m_RunningThread = {};
    // A stalled tick resumes the rhythm from now rather than catching up.
    const std::uint64_t now = NowLocked();
    timer->due += timer->period;
    // For example, period 10, due 100, a callback ending at 135: due 110 has passed, so the next
    // deadline is 145, not 110 and 120.
    if (timer->due <= now) timer->due = now + timer->period;
    // Wakes Kill callers waiting for m_Running to change, and the service thread to choose again.
    m_Changed.notify_all();
  }

  void Run() {
    std::unique_lock lock(m_Mutex);
    while (!m_Stop) {
      // In manual mode the thread has no deadline to wait for; each notify makes it look again and
      // wait again.
      auto next = m_Manual ? std::nullopt : Earliest();
      if (!next) {
        m_Changed.wait(lock);
        continue;
      }
      if (next->second->due > NowLocked()) {
        // The deadline is turned back into a steady-clock time; an Add, Kill or stop wakes it
        // sooner to choose again.
        m_Changed.wait_until(lock, m_Origin + std::chrono::milliseconds(next->second->due));
        continue;
      }
      RunTick(next->first, next->second, lock);
    }
  }

  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::map<std::uint32_t, std::shared_ptr<Timer>> m_Timers;
  std::uint32_t m_NextId = 1;
  std::uint32_t m_Running = 0;
  std::thread::id m_RunningThread;
  bool m_Manual = false;
  std::uint64_t m_ManualNow = 0;
  bool m_Stop = false;
  const SteadyClock::time_point m_Origin = SteadyClock::now();
  std::thread m_Thread;  // last: it starts after every member it reads
};

TimerService& Service() {
  // Made on first use; its destructor stops and joins the service thread at program exit.
  static TimerService service;
  return service;
}

}  // namespace

std::uint32_t TimeSetEvent(std::uint32_t periodMs, TimerCallback callback) {
  return Service().Add(periodMs, std::move(callback));
}

bool TimeKillEvent(std::uint32_t id) { return Service().Kill(id); }

std::uint32_t TimeGetTime() { return static_cast<std::uint32_t>(Service().Now()); }

ManualClock::ManualClock(std::uint64_t startMs) { Service().SetManual(true, startMs); }

ManualClock::~ManualClock() { Service().SetManual(false, 0); }

void ManualClock::Advance(std::uint32_t milliseconds) { Service().Advance(milliseconds); }

std::uint64_t ManualClock::Now() const { return Service().ManualNow(); }

}  // namespace platform
