/*
 * Runs test bodies in forked processes and turns each child's exit status into a bool, where 0
 * means the body returned true. RunInChildren forks several children and waits for all of them.
 * RunInChildWithin limits one child's time with an alarm. SteppedChild drives one child through a
 * start and a series of steps, one byte at a time over two pipes. Every wait, read and write
 * retries when interrupted by a signal.
 */
#include "support/child_processes.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

namespace testsupport {

// Each child is given its index, from 0 to count - 1. If a fork fails, the loop stops, the
// children already started are still waited for, and the answer is false.
bool RunInChildren(int count, const std::function<bool(int)>& body) {
  std::vector<pid_t> children;
  bool started = true;
  for (int number = 0; number < count; ++number) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body(number) ? 0 : 1);  // no test teardown in the child
    if (child < 0) {
      started = false;
      break;
    }
    children.push_back(child);
  }
  bool passed = started;
  for (const pid_t child : children) {
    int status = 0;
    pid_t waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR) waited = ::waitpid(child, &status, 0);
    passed = passed && waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return passed;
}

// A child that outlives seconds is ended by SIGALRM. WIFEXITED is then false, so the answer is
// false.
bool RunInChildWithin(unsigned seconds, const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The alarm's default action ends the child, even inside a call that blocks.
    ::signal(SIGALRM, SIG_DFL);
    // The signal mask is inherited across fork, so SIGALRM is also unblocked.
    sigset_t alarm;
    ::sigemptyset(&alarm);
    ::sigaddset(&alarm, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
    ::alarm(seconds);
    ::_exit(body() ? 0 : 1);
  }
  if (child < 0) return false;
  int status = 0;
  pid_t waited = ::waitpid(child, &status, 0);
  while (waited < 0 && errno == EINTR) waited = ::waitpid(child, &status, 0);
  return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// The parent sends kStep or kEnd. The child answers kDone after start and after each step except
// the last.
constexpr char kStep = 's';
constexpr char kEnd = 'e';
constexpr char kDone = 'd';

bool ReadByte(int descriptor, char& byte) {
  ssize_t got = ::read(descriptor, &byte, 1);
  while (got < 0 && errno == EINTR) got = ::read(descriptor, &byte, 1);
  return got == 1;
}

bool WriteByte(int descriptor, char byte) {
  ssize_t put = ::write(descriptor, &byte, 1);
  while (put < 0 && errno == EINTR) put = ::write(descriptor, &byte, 1);
  return put == 1;
}

}  // namespace

// The destructor kills and reaps a child that End has not waited for, then closes whichever pipe
// ends were opened.
SteppedChild::~SteppedChild() {
  if (m_Child > 0) {
    ::kill(m_Child, SIGKILL);
    ::waitpid(m_Child, nullptr, 0);
  }
  if (m_ToChild >= 0) ::close(m_ToChild);
  if (m_FromChild >= 0) ::close(m_FromChild);
}

// Start forks one child that runs start and answers kDone, then runs step once per command it
// reads. On kEnd it exits 0 after that step, without answering. If a read finds the pipe closed,
// or a write fails, it exits 1. The parent keeps the write end of one pipe and the read end of the
// other. Start answers true only after the child reports that start has finished.
bool SteppedChild::Start(const std::function<void()>& start, const std::function<void()>& step) {
  int toChild[2];
  int fromChild[2];
  if (::pipe(toChild) != 0) return false;
  if (::pipe(fromChild) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    return false;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a failing parent leaves no child waiting on it
    ::close(toChild[1]);
    ::close(fromChild[0]);
    start();
    char command = 0;
    bool answered = WriteByte(fromChild[1], kDone);
    while (answered && ReadByte(toChild[0], command)) {
      step();
      if (command == kEnd) ::_exit(0);  // no test teardown in the child
      answered = WriteByte(fromChild[1], kDone);
    }
    ::_exit(1);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  m_ToChild = toChild[1];
  m_FromChild = fromChild[0];
  // The descriptors are stored before the fork result is checked, so the destructor closes them
  // even when fork fails.
  if (child < 0) return false;
  m_Child = child;
  char answer = 0;
  return ReadByte(m_FromChild, answer) && answer == kDone;
}

// Send fails before Start has a child and after End.
bool SteppedChild::Send(char command) { return m_Child > 0 && WriteByte(m_ToChild, command); }

bool SteppedChild::Step() {
  char answer = 0;
  return Send(kStep) && ReadByte(m_FromChild, answer) && answer == kDone;
}

// The child runs step for kEnd as well, before exiting. Resetting m_Child keeps the destructor
// from killing a child that has already been reaped.
bool SteppedChild::End() {
  if (!Send(kEnd)) return false;
  int status = 0;
  pid_t waited = ::waitpid(m_Child, &status, 0);
  while (waited < 0 && errno == EINTR) waited = ::waitpid(m_Child, &status, 0);
  m_Child = -1;
  return waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
