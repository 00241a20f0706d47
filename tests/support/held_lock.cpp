/*
 * Forks helper processes that hold or queue for a mapped lock and then sit stopped, so a test can
 * see how the lock behaves while another process stalls in it.
 */
#include "support/held_lock.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <thread>

#include "platform/files/file_lock.h"

namespace testsupport {

pid_t HoldMappedLockStopped(const std::filesystem::path& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // stopped, it would outlive a failing parent
    platform::MappedLock held;
    if (!held.Open(path) || !held.Wait()) ::_exit(1);
    ::raise(SIGSTOP);
    held.Release();
    ::_exit(0);
  }
  int status = 0;
  // WUNTRACED makes waitpid return once the child stops; a child that exited because it could not
  // take the lock gives -1.
  if (child < 0 || ::waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) {
    return -1;
  }
  return child;
}

pid_t WaitForMappedLockStopped(const std::filesystem::path& path,
                               const platform::MappedLock& holder) {
  // The parent polls until this queue count rises, which shows the child has queued, and only then
  // stops it.
  const std::uint64_t before = holder.Queued();
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    platform::SetLockWaitBound(std::chrono::minutes(1));
    platform::MappedLock queued;
    ::_exit(queued.Open(path) && queued.Wait() ? 0 : 1);
  }
  if (child < 0) return -1;
  while (holder.Queued() <= before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(child, SIGSTOP);
  return child;
}

}  // namespace testsupport
