#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "platform/files/count_rule.h"
#include "support/child_processes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Take holds the lock or says why not, holding nothing: EWOULDBLOCK while another holder keeps
// it, the open's error for a name it cannot open (a holder that must not go on without the lock,
// such as the debugger's listener, refuses then). The file it makes has the permissions asked,
// and a lock passed on is kept by its new holder alone.
TEST(FileLockTake, HoldsTheLockOrSaysWhyNot) {
  testsupport::TempDir dir;
  const fs::path path = dir / "socket.lock";
  platform::FileLock first;
  ASSERT_TRUE(first.Take(path, 0600));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  platform::FileLock second;
  errno = 0;
  EXPECT_FALSE(second.Take(path));
  EXPECT_EQ(errno, EWOULDBLOCK);

  platform::FileLock kept(std::move(first));
  first.Release();
  EXPECT_FALSE(second.Take(path));
  kept.Release();
  ASSERT_TRUE(second.Take(path));

  fs::create_directory(dir / "folder.lock");
  errno = 0;
  EXPECT_FALSE(second.Take(dir / "folder.lock"));
  EXPECT_EQ(errno, EISDIR);
  platform::FileLock third;  // the refused Take let go of what it held before
  EXPECT_TRUE(third.Take(path));
}

// Another process that replaces the file at the lock's name after every lock (a cleaner, a second
// game): the lock this one took is on a file nobody else will ask for, so neither Take nor Wait
// holds anything, and both say the file is someone else's.
fs::path g_MovedName;
int LockThenMoveTheName(int descriptor, int operation) {
  const int locked = ::flock(descriptor, operation);
  fs::remove(g_MovedName);
  std::ofstream(g_MovedName) << "another file";
  return locked;
}

TEST(FileLockTake, ANameThatKeepsLeadingElsewhereIsNotTaken) {
  struct Case {
    const char* name;
    bool (*lock)(platform::FileLock& lock, const fs::path& path);
  };
  const Case cases[] = {
      {"Take", [](platform::FileLock& lock, const fs::path& path) { return lock.Take(path); }},
      {"Wait", [](platform::FileLock& lock, const fs::path& path) { return lock.Wait(path); }},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    g_MovedName = dir / "report.log";
    platform::SetWholeFileLockCall(&LockThenMoveTheName);
    platform::FileLock lock;
    errno = 0;
    const bool taken = c.lock(lock, g_MovedName);
    const int error = errno;
    platform::SetWholeFileLockCall(nullptr);
    EXPECT_FALSE(taken) << c.name;
    EXPECT_EQ(error, EWOULDBLOCK) << c.name;
    EXPECT_TRUE(c.lock(lock, g_MovedName)) << c.name;
  }
}

// A kept lock holds and lets go of its open file hold after hold, as any holder does: kept out
// while another holds the file, at once or past its bounded wait, and in once the other lets go
// during the wait. A wait it made in turn leaves no place in the queue behind it: a waiter after
// it, with a minute to wait, finds the lock free and no one before it.
TEST(KeptFileLock, HoldsHoldAfterHoldAndLeavesNoPlaceInTheQueue) {
  testsupport::TempDir dir;
  const fs::path path = dir / "report.log.lock";
  platform::KeptFileLock kept;
  errno = 0;
  EXPECT_FALSE(kept.Wait());
  EXPECT_EQ(errno, EBADF);
  ASSERT_TRUE(kept.Open(path));

  platform::FileLock other;
  for (int hold = 0; hold < 3; ++hold) {
    ASSERT_TRUE(kept.Take());
    EXPECT_FALSE(other.Take(path));
    kept.Release();
    ASSERT_TRUE(other.Take(path));
    errno = 0;
    EXPECT_FALSE(kept.Take());
    EXPECT_EQ(errno, EWOULDBLOCK);
    other.Release();
  }

  ASSERT_TRUE(other.Take(path));
  platform::SetLockWaitBound(std::chrono::milliseconds(100));
  errno = 0;
  EXPECT_FALSE(kept.Wait());
  EXPECT_EQ(errno, ETIMEDOUT);
  platform::SetLockWaitBound(std::chrono::minutes(1));
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    other.Release();
  });
  EXPECT_TRUE(kept.Wait());
  letGo.join();
  kept.Release();
  EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
    platform::FileLock after;
    return after.Wait(path);
  }));
  platform::SetLockWaitBound(std::chrono::milliseconds(kCeilingLockWaitMilliseconds));
}

// A waiter stopped while it waits its turn (a game stopped in a debugger, or by Ctrl+Z) keeps its
// place for one bound from its coming, not for as long as it stays stopped: the holds after it
// all come, in turn. Had each of them waited half a bound behind it, the last would come long
// after the child's bound.
TEST(KeptFileLock, AWaiterStoppedInTheQueueHoldsTheOthersUpForOneBoundInAll) {
  testsupport::TempDir dir;
  const fs::path path = dir / "report.log.lock";
  EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
    platform::SetLockWaitBound(std::chrono::milliseconds(500));
    platform::FileLock holder;
    if (!holder.Take(path)) return false;
    const pid_t waiter = ::fork();
    if (waiter == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // stopped, it would outlive a failing parent
      holder.Release();  // the parent's hold, which this copy of its descriptor would keep
      platform::SetLockWaitBound(std::chrono::minutes(1));
      platform::KeptFileLock queued;
      ::_exit(queued.Open(path) && queued.Wait() ? 0 : 1);
    }
    // Its place in the queue is a record lock on a byte of the lock file.
    const int look = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    for (;;) {
      struct flock range {};
      range.l_type = F_WRLCK;
      range.l_whence = SEEK_SET;
      range.l_start = 1;
      if (::fcntl(look, F_OFD_GETLK, &range) != 0 || range.l_type != F_UNLCK) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(look);
    ::kill(waiter, SIGSTOP);
    holder.Release();
    platform::KeptFileLock kept;
    bool all = kept.Open(path);
    for (int hold = 0; hold < 200 && all; ++hold) {
      all = kept.Wait();
      kept.Release();
    }
    ::kill(waiter, SIGKILL);
    ::waitpid(waiter, nullptr, 0);
    return all;
  }));
}

}  // namespace
