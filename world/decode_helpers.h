#pragma once
// Helper threads kept for the game: made by the first panorama load that shares its faces out,
// ended with the panorama statics (at the game's exit, or a test's fresh statics). Starting and
// joining threads for every load cost more processor time than the decodes they shared; helpers
// that wait between loads cost a wake-up each.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CDecodeHelpers {
 public:
  // Starts up to `count` helpers; fewer when the system refuses a thread (the caller of Run then
  // does their share).
  explicit CDecodeHelpers(std::uint32_t count);
  // Every helper ends; none is running work then, since Run waits for its own.
  ~CDecodeHelpers();
  CDecodeHelpers(const CDecodeHelpers&) = delete;
  CDecodeHelpers& operator=(const CDecodeHelpers&) = delete;

  std::uint32_t Count() const { return std::uint32_t(m_Threads.size()); }

  // Hands `work` to every waiting helper, runs `own` on this thread, then waits until each helper
  // that took `work` is done with it, on every path out (a throw from `own` included). A helper
  // that wakes after `own` has returned takes nothing. `work` is called on several threads at
  // once and shares its jobs out itself.
  template <class Work, class Own>
  void Run(const Work& work, Own&& own) {
    const struct Closer {
      CDecodeHelpers& helpers;
      ~Closer() { helpers.Close(); }
    } closer{*this};
    Open([](const void* context) { (*static_cast<const Work*>(context))(); }, &work);
    own();
  }

 private:
  void Open(void (*call)(const void*), const void* context);
  void Close() noexcept;
  void Serve();

  std::mutex m_Mutex;
  std::condition_variable m_Wake;         // a new round, or the end
  std::condition_variable m_Idle;         // the last helper at work is done
  void (*m_Call)(const void*) = nullptr;  // null: no work to take
  const void* m_Context = nullptr;
  std::uint64_t m_Round = 0;
  std::uint32_t m_Working = 0;
  bool m_Stop = false;
  std::vector<std::thread> m_Threads;  // last: the helpers start after every member they read
};
