#pragma once
// Events, counting semaphores and threads: the kernel objects the sound library and the movie
// player coordinate their threads with, over the C++ standard library. Waits take milliseconds
// with kInfinite for no limit and answer whether the object was signalled, the form the callers
// use throughout.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

inline constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

// A manual-reset event stays set until Reset; an auto-reset event lets one waiter through and
// clears itself.
class Event {
 public:
  enum class Reset { kManual, kAuto };
  explicit Event(Reset reset = Reset::kAuto, bool signalled = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Clear();  // ResetEvent
  bool IsSet() const;
  bool Wait(std::uint32_t milliseconds = kInfinite);

 private:
  const bool m_Manual;
  mutable std::mutex m_Mutex;
  std::condition_variable m_Changed;
  bool m_Signalled;
};

// A named event is one object per name in the process: every opener of "hRun" shares it. The
// object lives while anyone holds it; the first opener's reset kind and state hold.
std::shared_ptr<Event> OpenNamedEvent(const std::string& name, Event::Reset reset,
                                      bool signalled = false);

// A count between 0 and a maximum: Wait takes one, Release gives some back.
class Semaphore {
 public:
  Semaphore(std::int32_t initial, std::int32_t maximum);
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // False, the count unchanged, when the release would pass the maximum or count is not positive.
  bool Release(std::int32_t count = 1, std::int32_t* previous = nullptr);
  bool Wait(std::uint32_t milliseconds = kInfinite);
  std::int32_t Count() const;

 private:
  const std::int32_t m_Maximum;
  mutable std::mutex m_Mutex;
  std::condition_variable m_Released;
  std::int32_t m_Count;
};

// A thread whose body answers an exit code. Joined at destruction when still joinable, so an
// owner that forgets to join never leaves a thread running over freed state.
class Thread {
 public:
  using Body = std::function<std::uint32_t()>;
  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // False when a thread is already running here or the system cannot start one.
  bool Start(Body body);
  // Waits for the end (no-op from the thread itself or when nothing runs) and answers the exit
  // code, 0 when there was no thread.
  std::uint32_t Join();
  bool Joinable() const { return m_Thread.joinable(); }
  bool IsCurrent() const { return m_Thread.get_id() == std::this_thread::get_id(); }
  // Non-zero while started: the number the debugger output quotes.
  std::uint32_t Id() const { return m_Id; }
  // Set once the body has returned.
  const Event& Ended() const { return m_Ended; }

 private:
  std::thread m_Thread;
  // Held by Start until m_Thread is stored: the body waits for it, so a body that asks
  // IsCurrent never reads m_Thread while it is being written.
  std::mutex m_StartLock;
  std::uint32_t m_Id = 0;
  std::uint32_t m_ExitCode = 0;
  Event m_Ended{Event::Reset::kManual};
};

// Gives the processor to another ready thread (Sleep(0)).
void YieldThread();
void SleepMilliseconds(std::uint32_t milliseconds);

}  // namespace platform
