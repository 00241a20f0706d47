#include "platform/files/file_lock.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <utility>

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

}  // namespace
