#pragma once
// Runs one body in each of several child processes at once, as games started side by side:
// what a lock or a file name must keep apart across processes, not only across threads.
#include <sys/types.h>

#include <functional>

namespace testsupport {

// Forks `count` children, each running `body` with its number and ending with 0 when it answers
// true; true when every child ended so. Call it while this process runs no other thread.
bool RunInChildren(int count, const std::function<bool(int)>& body);

// Runs `body` in one child process, which the system ends when it has not ended by itself after
// `seconds`: a step that would wait for ever (an open of a FIFO, a lock no one lets go) fails
// there instead of hanging the tests. True when the child ended by itself and `body` answered
// true. The bound is only a failure's, never a measure: a passing step takes a small part of it.
bool RunInChildWithin(unsigned seconds, const std::function<bool()>& body);
inline constexpr unsigned kHangSeconds = 30;

// A child process led step by step, as a game started, played and ended at chosen moments
// between other games: Start forks it and runs `start` there; each Step runs `step` there and
// comes back once it has run; End lets it run `step` once more and end. A child still running
// when its object goes is ended (SIGKILL).
class SteppedChild {
 public:
  SteppedChild() = default;
  ~SteppedChild();
  SteppedChild(const SteppedChild&) = delete;
  SteppedChild& operator=(const SteppedChild&) = delete;

  bool Start(const std::function<void()>& start, const std::function<void()>& step);
  bool Step();
  // True when the child ended by itself, with 0.
  bool End();

 private:
  bool Send(char command);

  pid_t m_Child = -1;
  int m_ToChild = -1;
  int m_FromChild = -1;
};

}  // namespace testsupport
