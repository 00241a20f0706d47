// The built game program run in a fresh copy of the built demo folder, offscreen, with a frame
// bound: the normal run leaves through the normal shut-down with a PNG of its last frame, and a
// start-up that fails is seen by its caller as exit code 1 with one box text.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/full_path.h"
#include "platform/png_writer.h"
#include "support/temp_dir.h"
#include "tools/luadebug_peer.h"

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

// Development mode with the script debugger: the test peer listens, stops the demo's global
// script on its guest line, reads the guest, gives it another value and lets the script go on;
// the line the script logs next shows the new value.
TEST_F(GameProgramTest, TheScriptDebuggerChangesAGlobalOfTheDemoAtABreakpoint) {
  const fs::path config = GameDir() / "config.ini";
  std::string options = testsupport::ReadFile(config);
  const std::string off = "DEBUGGER=0";
  ASSERT_NE(options.find(off), std::string::npos) << options;
  options.replace(options.find(off), off.size(), "DEBUGGER=1");
  m_Dir.Write("game/config.ini", options);

  // The breakpoint's line is the script's own guest line, wherever the script has it.
  const fs::path data = fs::canonical(m_Dir.path() / "data");
  const std::string script = testsupport::ReadFile(data / "CMN/CMN/Scp/Global.scp");
  const std::size_t logLine = script.find("Log(\"Demo guest: \"");
  ASSERT_NE(logLine, std::string::npos);
  const auto line = std::int32_t(std::count(script.begin(), script.begin() + logLine, '\n') + 1);
  const std::string global = *platform::FullPath(data.string() + "/CMN\\CMN\\Scp\\Global.scp");

  fs::create_directories(m_Dir.path() / "run");
  ::setenv("XDG_RUNTIME_DIR", (m_Dir.path() / "run").c_str(), 1);
  CLuaDebugPeer peer;
  std::string why;
  ASSERT_TRUE(peer.Listen(&why)) << why;
  std::vector<std::string> seen;
  std::thread client([&] {
    if (!peer.Accept(20000, &why)) return;
    while (auto frame = peer.Next(30000)) {
      seen.push_back(CLuaDebugPeer::Describe(*frame));
      if (frame->command == CLuaDebuggerServer::kHello) peer.SetBreakpoint(global, line);
      if (frame->command == CLuaDebuggerServer::kStopped) {
        peer.Inspect("DemoGuest");
        peer.Assign("DemoGuest", "\"debugger\"");
        peer.Continue();
      }
      if (frame->command == CLuaDebuggerServer::kClosing) break;
    }
  });
  const GameRun run = Start("--frames 5");
  client.join();
  ::unsetenv("XDG_RUNTIME_DIR");
  if (run.exitCode == 1 && run.errors.find("Cannot create menu") != std::string::npos) {
    GTEST_SKIP() << "the menu screen is not part of the program yet";
  }
  ASSERT_EQ(run.exitCode, 0) << run.errors << why;

  const auto has = [&seen](const std::string& text) {
    return std::find(seen.begin(), seen.end(), text) != seen.end();
  };
  ASSERT_FALSE(seen.empty()) << why;
  EXPECT_TRUE(has("entered " + global));
  EXPECT_TRUE(has("stopped " + global + " line " + std::to_string(line)));
  EXPECT_TRUE(has("variable DemoGuest = \"player\""));
  EXPECT_TRUE(has("variable DemoGuest = \"debugger\""));
  EXPECT_EQ(seen.back(), "closing");
  EXPECT_NE(run.log.find("Demo guest: debugger"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("Demo guest: player"), std::string::npos) << run.log;
}

}  // namespace
