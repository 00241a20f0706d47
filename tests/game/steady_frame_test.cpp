// The demo as the game program runs it, here in the test's process on SDL's offscreen display,
// with the program's stepped clocks: a replay brings it to the menu screen's main page, or
// through New game to the first place, and once it has settled a run of further frames
// allocates nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "core/offscreen_fixture.h"
#include "engine/engine_core_services.h"
#include "framework/input_recorder.h"
#include "framework/task.h"
#include "game/game_core.h"
#include "platform/display/display_output.h"
#include "support/core_test_peer.h"
#include "support/count_allocations.h"
#include "support/demo_frames.h"
#include "support/temp_dir.h"
#include "tests/game/demo_copy.h"
#include "tools/input_sequence_writer.h"
#include "ui/menu.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kStep = 40;  // milliseconds a frame

class SteadyFrameTest : public offscreen::OffscreenTest {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    OffscreenTest::SetUp();
    testsupport::CopyDemo(QZR_DEMO_DIR, m_Dir.path());
    m_Folder = fs::current_path();
    // The data lies at "..\data" from the folder the game runs in, as PATH of [INSTALL] says.
    fs::current_path(m_Dir.path() / "game");
    // Every tick finds every task due: a tick is a frame.
    SetSchedulerClock([this] { return m_Ticks += 1.0; });
  }
  void TearDown() override {
    if (CCore* core = CCore::GetInstance()) core->Destroy();
    CGameCore::Switches() = {};
    SetSchedulerClock(nullptr);
    SetEngineCoreServices(nullptr);
    SetRecorderClock(nullptr);
    platform::SetPresentWaits(true);
    fs::current_path(m_Folder);
    OffscreenTest::TearDown();
  }

  // Starts the game on the demo as the program does, with the replay and a frame step.
  void Start(const char* replay, bool noIntro) {
    CGameCore::RunSwitches& switches = CGameCore::Switches();
    switches.m_Replay = replay;
    switches.m_Step = kStep;
    switches.m_NoIntro = noIntro;
    UseSteppedClocks();
    platform::SetPresentWaits(false);
    ASSERT_TRUE(CGameCore::Startup(m_Dir.path() / "game/config.ini"));
    ASSERT_EQ(CGameCore::StartReplay(), "");
  }
  // Runs frames until the replay has ended and `settle` frames more.
  void RunReplay(int settle) {
    CInputRecorder& recorder = *CCoreTestPeer::InputRecorder(*CCore::GetInstance());
    for (int tick = 0; tick < 5000 && recorder.IsPlaying(); ++tick) TickTasks();
    ASSERT_FALSE(recorder.IsPlaying());
    RunFrames(settle);
  }
  void RunFrames(int frames) {
    const double until = EngineCoreServices().Now() + frames * kStep / 1000.0;
    for (int tick = 0; tick < 50 * frames && EngineCoreServices().Now() < until; ++tick)
      TickTasks();
  }
  // Allocations of the program over a run of frames.
  long AllocationsOver(int frames) {
    g_Allocations = 0;
    g_CountAllocations = true;
    RunFrames(frames);
    g_CountAllocations = false;
    return g_Allocations.load();
  }

  double m_Ticks = 0;
  fs::path m_Folder;
};

// Where each run is brought: by one of the demo's replays, or by a sequence of its own written
// beside them (the intro's movies run on their own clock, which a stepped run outpaces, so the
// menu key opens the main menu, as the demo's Seq\place_still.rec finds it after the intro).
struct SteadyCase {
  const char* name;
  const char* replay;
  const char* sequence;  // null: the replay is the demo's
  bool (*there)(CCore& core);
};
void PrintTo(const SteadyCase& c, std::ostream* out) { *out << c.name; }

const SteadyCase kSteadyCases[] = {
    {"MenuScreensMainPage", "Seq\\main_page.rec", nullptr,
     [](CCore& core) {
       return CCoreTestPeer::MenuShown(core) && core.GetMenu()->FindPagePtr("Main") != nullptr;
     }},
    {"MainMenu", "Seq\\menu.rec",
     "wait 500\nkey down escape\nwait 200\nkey up escape\nwait 1000\nmove 400 260\nwait 300\n",
     [](CCore& core) { return CCoreTestPeer::CurPage(core) != nullptr; }},
    {"FirstPlace", "Seq\\still.rec",
     "wait 500\nkey down escape\nwait 200\nkey up escape\nwait 1000\n"
     "move 400 195\nclick left\nwait 1500\nmove 790 590\nwait 300\n",
     [](CCore& core) {
       return CCoreTestPeer::CurPage(core) == nullptr && core.GetCurSceneName() != nullptr;
     }},
};

class SteadyFrames : public SteadyFrameTest, public testing::WithParamInterface<SteadyCase> {};

TEST_P(SteadyFrames, AllocateNothingFrameAfterFrame) {
  const SteadyCase& c = GetParam();
  if (c.sequence != nullptr) {
    std::string error;
    const std::optional<std::string> sequence = BuildInputSequence(c.sequence, &error);
    ASSERT_TRUE(sequence.has_value()) << error;
    std::string file = c.replay;
    file.replace(file.find('\\'), 1, "/");
    ASSERT_NO_FATAL_FAILURE(gametest::WriteDemoData(m_Dir, file, *sequence));
  }
  ASSERT_NO_FATAL_FAILURE(Start(c.replay, true));
  ASSERT_NO_FATAL_FAILURE(RunReplay(30));
  ASSERT_TRUE(c.there(*CCore::GetInstance()));
  EXPECT_EQ(AllocationsOver(100), 0);
}

INSTANTIATE_TEST_SUITE_P(Demo, SteadyFrames, testing::ValuesIn(kSteadyCases),
                         [](const testing::TestParamInfo<SteadyCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
