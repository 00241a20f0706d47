#include "support/child_processes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

namespace testsupport {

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

bool RunInChildWithin(unsigned seconds, const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The alarm's default action ends the child, even inside a call that blocks.
    ::signal(SIGALRM, SIG_DFL);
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

}  // namespace testsupport
