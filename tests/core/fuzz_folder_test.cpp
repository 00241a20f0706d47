// The fuzz targets' game folder: each process makes one in TMPDIR and leaves none behind when it
// ends normally, so that a run of the targets leaves TMPDIR as it found it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "fuzz/support/game_folder.h"
#include "support/temp_dir.h"

namespace {

constexpr char kChildSwitch[] = "QZR_GAME_FOLDER_CHILD";

// Run by the test below as a program of its own, which then ends as a fuzz target ends: through
// the end of main, its static objects destroyed.
TEST(FuzzGameFolder, MadeByAProcessOfItsOwn) {
  if (std::getenv(kChildSwitch) == nullptr) GTEST_SKIP() << "run by the test below";
  EXPECT_TRUE(std::filesystem::is_directory(fuzz::CGameFolder::Get().Root() / "game"));
}

TEST(FuzzGameFolder, AProcessThatEndsNormallyRemovesItsFolder) {
  const testsupport::TempDir temporary;
  const pid_t child = ::fork();
  if (child == 0) {
    // A new program, not this one forked: no thread of this process is expected at its end.
    ::setenv("TMPDIR", temporary.path().c_str(), 1);
    ::setenv(kChildSwitch, "1", 1);
    ::execl("/proc/self/exe", "test_core", "--gtest_filter=FuzzGameFolder.MadeByAProcessOfItsOwn",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  pid_t waited = ::waitpid(child, &status, 0);
  while (waited < 0 && errno == EINTR) waited = ::waitpid(child, &status, 0);
  ASSERT_EQ(waited, child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

}  // namespace
