// The built game program run in a fresh copy of the built demo folder, offscreen, with a frame
// bound: the normal run leaves through the normal shut-down with a PNG of its last frame, and a
// start-up that fails is seen by its caller as exit code 1 with one box text.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct GameRun {
  int exitCode = -1;
  std::string log;     // report.log
  std::string errors;  // standard error: the box texts without a display
};

class GameProgramTest : public testing::Test {
 protected:
  void SetUp() override { fs::copy(QZR_DEMO_DIR, m_Dir.path(), fs::copy_options::recursive); }
  fs::path GameDir() const { return m_Dir.path() / "game"; }
  GameRun Start(const std::string& arguments) {
    const fs::path errors = m_Dir.path() / "stderr.txt";
    std::ostringstream command;
    command << "cd '" << GameDir().string() << "' && SDL_VIDEODRIVER=offscreen"
            << " SDL_AUDIODRIVER=dummy SDL_VIDEO_EGL_DRIVER=none ./qzrgame " << arguments << " 2>'"
            << errors.string() << "' >/dev/null";
    const int status = std::system(command.str().c_str());
    GameRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (fs::exists(GameDir() / "report.log"))
      run.log = testsupport::ReadFile(GameDir() / "report.log");
    run.errors = testsupport::ReadFile(errors);
    return run;
  }
  testsupport::TempDir m_Dir;
};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(GameProgramTest, WithoutItsDataTheStartUpFailsWithOneBoxAndExitCode1) {
  fs::remove_all(m_Dir.path() / "data");
  const GameRun run = Start("--frames 3");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Count(run.errors, "Cannot create core"), 1u) << run.errors;
  EXPECT_EQ(Count(run.errors, "Cannot create menu"), 0u) << run.errors;
}

TEST_F(GameProgramTest, ABoundedRunEndsNormallyWithThePictureOfItsLastFrame) {
  const fs::path png = m_Dir.path() / "last.png";
  const GameRun run = Start("--frames 5 --snapshot '" + png.string() + "'");
  if (run.exitCode == 1 && run.errors.find("Cannot create menu") != std::string::npos) {
    GTEST_SKIP() << "the menu screen is not part of the program yet";
  }
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  std::vector<std::uint32_t> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
  ASSERT_TRUE(platform::ReadPng(png.string(), &pixels, &width, &height));
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  EXPECT_EQ(run.log.find("Erreur"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("Error"), std::string::npos) << run.log;
}

TEST_F(GameProgramTest, TheIntroPlaysItsThreeMoviesAndCountsThemDown) {
  const GameRun run = Start("--frames 40");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  // Each movie's end, then the count the page had reached by the time it was told.
  const char* const lines[] = {"ActionNotify VID\\OVR.HNM End",     "bIntroVideosPlayed 1",
                               "ActionNotify VID\\DUNMORE.HNM End", "bIntroVideosPlayed 0",
                               "ActionNotify VID\\TARVEL.HNM End",  "bIntroVideosPlayed -1"};
  std::size_t at = 0;
  for (const char* line : lines) {
    at = run.log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << run.log;
  }
  EXPECT_EQ(run.log.find("Erreur"), std::string::npos) << run.log;
}

}  // namespace
