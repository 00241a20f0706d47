#include "platform/files/mapped_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/files/count_rule.h"
#include "platform/files/file_lock.h"
#include "support/child_processes.h"
#include "support/held_lock.h"
#include "support/planted_names.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A count kept in a file of its own, read and written back with a pause between: two processes
// that did it at once would lose a step.
bool StepCount(const fs::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (descriptor < 0) return false;
  std::uint64_t count = 0;
  const bool read = ::pread(descriptor, &count, sizeof count, 0) >= 0;
  std::this_thread::yield();
  ++count;
  const bool written = ::pwrite(descriptor, &count, sizeof count, 0) == sizeof count;
  ::close(descriptor);
  return read && written;
}

std::uint64_t CountIn(const fs::path& path) {
  std::uint64_t count = 0;
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(&count), sizeof count);
  return count;
}

class MappedLockTest : public testing::Test {
 protected:
  void TearDown() override {
    platform::SetLockWaitBound(std::chrono::milliseconds(kCeilingLockWaitMilliseconds));
  }

  testsupport::TempDir m_Dir;
  fs::path m_Path = m_Dir / "report.log.lock";
};

// Processes that step one count in turn under the lock, each many times: none of their steps is
// lost, so no two held it at once, and each waited its turn (none gave up).
TEST_F(MappedLockTest, KeepsProcessesApart) {
  const fs::path count = m_Dir / "count";
  constexpr int kSteps = 300;
  for (const int processes : {2, 8}) {
    SCOPED_TRACE(std::to_string(processes) + " processes");
    fs::remove(count);
    ASSERT_TRUE(testsupport::RunInChildren(processes, [&](int) {
      platform::MappedLock lock;
      if (!lock.Open(m_Path)) return false;
      for (int step = 0; step < kSteps; ++step) {
        if (!lock.Wait() || !StepCount(count)) return false;
        lock.Release();
      }
      return true;
    }));
    EXPECT_EQ(CountIn(count), std::uint64_t{kSteps} * processes);
  }
}

// A holder that stops keeps the lock: a wait ends by the bound without it and a try fails at
// once, both saying another keeps it. A holder that dies lets the next in at once, however long
// the bound, whether it died before the wait or during it.
TEST_F(MappedLockTest, AStoppedHolderKeepsItForTheBoundAndADeadOneNotAtAll) {
  EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
    platform::SetLockWaitBound(std::chrono::milliseconds(200));
    platform::MappedLock lock;
    const pid_t holder = testsupport::HoldMappedLockStopped(m_Path);
    if (holder < 0 || !lock.Open(m_Path)) return false;
    errno = 0;
    const bool waited = lock.Wait();
    const int waitError = errno;
    const bool tried = lock.Take();
    const int tryError = errno;
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    platform::SetLockWaitBound(std::chrono::minutes(5));
    const bool afterDeath = lock.Wait();
    lock.Release();
    return !waited && waitError == ETIMEDOUT && !tried && tryError == EWOULDBLOCK && afterDeath;
  }));

  EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
    platform::SetLockWaitBound(std::chrono::minutes(5));
    const pid_t holder = testsupport::HoldMappedLockStopped(m_Path);
    platform::MappedLock lock;
    if (holder < 0 || !lock.Open(m_Path)) return false;
    // A process, not a thread: this child may come from a process that runs threads, and a
    // thread started after such a fork is not sound.
    const pid_t killer = ::fork();
    if (killer == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::kill(holder, SIGKILL);
      ::_exit(0);
    }
    const bool waited = killer > 0 && lock.Wait();
    if (killer < 0) ::kill(holder, SIGKILL);
    ::waitpid(killer, nullptr, 0);
    ::waitpid(holder, nullptr, 0);
    return waited;
  }));
}

// A waiter that stops while it waits its turn is passed once, half a bound after this process
// came, and not waited for again: the holds after it come at once. Had each waited half a bound
// behind it, the last would come long after the child's bound.
TEST_F(MappedLockTest, AStoppedWaiterHoldsTheOthersUpOnce) {
  EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
    platform::SetLockWaitBound(std::chrono::milliseconds(500));
    platform::MappedLock holder;
    if (!holder.Open(m_Path) || !holder.Wait()) return false;
    const pid_t waiter = testsupport::WaitForMappedLockStopped(m_Path, holder);
    if (waiter < 0) return false;
    holder.Release();
    bool all = true;
    for (int hold = 0; hold < 200 && all; ++hold) {
      all = holder.Wait();
      holder.Release();
    }
    ::kill(waiter, SIGKILL);
    ::waitpid(waiter, nullptr, 0);
    return all;
  }));
}

// Whatever another program left in the file, the lock that opens it keeps processes apart: what
// is not this lock's state is written again, and the file's own lock it was written under is let
// go. What is no regular file is not opened.
TEST_F(MappedLockTest, WhatTheFileHoldsIsCheckedBeforeItIsUsed) {
  const auto header = [](std::uint32_t version) {
    std::string bytes = "QZRLOCK\n";
    bytes.append(reinterpret_cast<const char*>(&version), sizeof version);
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"an empty file", ""},
      {"a file cut short inside the header", header(1).substr(0, 10)},
      {"the header alone", header(1)},
      {"another version's header", header(2) + std::string(200, '\0')},
      {"a page of text", std::string(4096, 'x')},
      {"the header over bytes of all ones", header(1) + std::string(4096, '\xff')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(m_Path);
    std::ofstream(m_Path, std::ios::binary) << c.bytes;
    platform::MappedLock first;
    platform::MappedLock second;
    ASSERT_TRUE(first.Open(m_Path));
    ASSERT_TRUE(second.Open(m_Path));
    EXPECT_TRUE(first.Take());
    EXPECT_FALSE(second.Take());
    first.Release();
    EXPECT_TRUE(second.Wait());
    EXPECT_FALSE(first.Take());
    // The file's own lock, under which the state was written, is not kept with the map.
    platform::FileLock whole;
    EXPECT_TRUE(whole.Take(m_Path));
  }

  for (const testsupport::PlantedCase& c : testsupport::kPlantedCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_Path);
    const fs::path victim = m_Dir / "victim";
    std::ofstream(victim) << "kept";
    ASSERT_TRUE(testsupport::Plant(c.kind, m_Path, victim));
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      platform::MappedLock lock;
      return !lock.Open(m_Path);
    }));
    std::ifstream read(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(read), {}), "kept");
  }
}

// Another program cuts the file short while it is mapped: the process goes on, and the lock says
// it is lost, held or not, whatever other locks are mapped after.
TEST_F(MappedLockTest, AFileCutShortUnderTheMapLosesTheLockWithoutStoppingTheProcess) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "while held" : "between holds");
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      platform::MappedLock lock;
      if (!lock.Open(m_Path) || (held && !lock.Take())) return false;
      fs::resize_file(m_Path, 0);
      if (!lock.Take()) return false;
      lock.Release();
      // Another lock mapped after it is not lost, and leaves it lost.
      platform::MappedLock other;
      return other.Open(m_Dir / "other.lock") && other.Take() && !other.Lost() && lock.Lost();
    }));
  }
}

}  // namespace
