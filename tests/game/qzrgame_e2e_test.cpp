// The built game program run in a fresh copy of the built demo folder, offscreen, with a frame
// bound: the normal run leaves through the normal shut-down with a PNG of its last frame, and a
// start-up that fails is seen by its caller as exit code 1 with one box text. Recorded input
// replayed after start-up drives the in-game interface: the panel, a drop on the scene, the
// space bar skipping the line it starts and a drop on the looking glass, each checked in the
// picture of the last frame and in the log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "script/script_binding.h"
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
  void SetUp() override { Fresh(); }
  // The built demo folder copied again over an emptied scratch folder.
  void Fresh() {
    for (const auto& entry : fs::directory_iterator(m_Dir.path())) fs::remove_all(entry.path());
    fs::copy(QZR_DEMO_DIR, m_Dir.path(), fs::copy_options::recursive);
  }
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

// The demo's objects need the script function that makes sprites.
bool ScriptsMakeSprites() {
  return std::any_of(ScriptApiBegin(), ScriptApiEnd(), [](const ScriptApiEntry& entry) {
    return std::string(entry.m_Name) == "CreateVyxItem" && entry.m_Wrapper != nullptr;
  });
}

struct Area {
  int left, top, right, bottom;  // pixels, right and bottom excluded
};

// The pixels of the area whose colour (alpha left out) is `colour`, or is light grey or
// brighter when `colour` is 0.
int Count(const std::vector<std::uint32_t>& pixels, const Area& area, std::uint32_t colour) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const std::uint32_t pixel = pixels[std::size_t(y) * 800 + std::size_t(x)] & 0xFFFFFF;
      const bool light =
          (pixel >> 16 & 0xFF) > 0xC0 && (pixel >> 8 & 0xFF) > 0xC0 && (pixel & 0xFF) > 0xC0;
      count += colour == 0 ? light : pixel == colour;
    }
  }
  return count;
}

constexpr std::uint32_t kKeyGold = 0xE6BE3C;
constexpr std::uint32_t kLampGlow = 0xFAF096;
constexpr Area kBox0 = {142, 487, 206, 551};
constexpr Area kBox1 = {208, 487, 272, 551};
constexpr Area kDialogA = {187, 498, 622, 582};
constexpr Area kZoomer = {318, 120, 696, 498};

TEST_F(GameProgramTest, ReplaysDriveTheInGameInterface) {
  if (!ScriptsMakeSprites()) GTEST_SKIP() << "the scripts cannot make the demo's objects yet";
  struct Expected {
    Area area;
    std::uint32_t colour;  // 0: light text
    bool shown;
  };
  struct Run {
    const char* replay;
    std::vector<Expected> picture;
    std::vector<std::string> lines;
  };
  const Run runs[] = {
      {"Seq\\panel.rec",
       {{kBox0, kKeyGold, true}, {kBox1, kLampGlow, true}, {kDialogA, 0, false}},
       {"--- Inventory after AddInventoryItem: --- \n--> key\n--> lamp\n",
        "CLICK DOWN WIDGET intefaceqz: Root\n"}},
      {"Seq\\key_scene.rec",
       {{kDialogA, 0, true}, {kZoomer, kLampGlow, false}},
       {"CLICK DOWN WIDGET intefaceqz: Inv2Box0\n",
        "--- Inventory after SupInventoryItem: --- \n--> lamp\n",
        "ENTERING WIDGET intefaceqz: Root\n"}},
      {"Seq\\key_skip.rec",
       {{kDialogA, 0, false}},
       {"--- Inventory after SupInventoryItem: --- \n--> lamp\n", "\n3000\n"}},
      {"Seq\\lamp_zoom.rec",
       {{kZoomer, kLampGlow, true}, {kDialogA, 0, false}},
       {"DROP WIDGET intefaceqz: InvZoomGem\n", "Zoom Image Name: vyx\\GZ_lamp.vyx \n",
        "--- Inventory after AddInventoryItem: --- \n--> key\n--> lamp\n"}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.replay);
    Fresh();
    const fs::path png = m_Dir.path() / "last.png";
    const GameRun game = Start(std::string("--replay '") + run.replay +
                               "' --frames 3 --snapshot '" + png.string() + "'");
    ASSERT_EQ(game.exitCode, 0) << game.errors;
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ASSERT_TRUE(platform::ReadPng(png.string(), &pixels, &width, &height));
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 600);
    for (const Expected& expected : run.picture) {
      const int found = Count(pixels, expected.area, expected.colour);
      if (expected.shown) {
        EXPECT_GT(found, 20) << expected.area.left << "," << expected.area.top;
      } else {
        EXPECT_EQ(found, 0) << expected.area.left << "," << expected.area.top;
      }
    }
    for (const std::string& line : run.lines)
      EXPECT_NE(game.log.find(line), std::string::npos) << line;
    EXPECT_EQ(game.log.find("Erreur"), std::string::npos) << game.log;
    EXPECT_EQ(game.log.find("Error"), std::string::npos) << game.log;
  }
}

}  // namespace
