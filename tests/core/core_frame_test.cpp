// The core's frame: its order of steps, the queue of deferred commands, pause, the game clock,
// the development keys, the flip countdown, the window procedure and the cursor step.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "framework/input_recorder.h"
#include "media/sound_manager_ex.h"
#include "platform/debugger/local_socket.h"
#include "print/print_manager.h"
#include "script/lua_debugger.h"
#include "startup_fixture.h"
#include "support/core_test_peer.h"
#include "support/count_allocations.h"
#include "ui/menu.h"
#include "ui/tga_item.h"
#include "world/level.h"

namespace startuptest {
namespace {

using Entries = std::vector<std::string>;

const Entries kFullFrame = {"UpdateInput",        "VideoStep",      "MainLoop",
                            "ZoneTransitionStep", "Root.Update",    "MsgBox.Update",
                            "SceneStep",          "MsgBox.Draw",    "UpdateCursor",
                            "Root.ShowHint",      "TransitionStep", "Root.PresentFrame complete",
                            "CoreSound.Update",   "Flip",           "EndFrame"};

// Adds to the fixture the helpers that clear the shared call log, run one CCore::ProcessFrame and
// read back what that frame recorded; tests that call CCore::ProcessFrame directly skip the
// clearing and read the log as it grew.
class FrameTest : public CoreTest {
 public:
  // One frame; answers what it did.
  Entries Frame() {
    // Cleared first so that the answer holds only this frame's entries and not those left by
    // start-up or by an earlier frame.
    m_Log.Clear();
    CCore::ProcessFrame();
    return m_Log.Entries();
  }
  // Each deferred command that runs logs "Command", its type number and its arguments, so this
  // list is the commands in the order the pass ran them.
  Entries Commands() const { return m_Log.Starting("Command"); }
};

TEST_F(FrameTest, AFrameRunsItsStepsInOrder) {
  CreatedCore();
  // The whole list is compared, so adding, dropping or reordering a step of the frame changes this
  // answer.
  EXPECT_EQ(Frame(), kFullFrame);
}

// Each named step is told to answer one in turn; the frame must stop right after it and only
// present early, skipping the later steps, the sound update, the flip and EndFrame. For
// "SceneStep" the entries after it are just "Root.PresentFrame early".
TEST_F(FrameTest, AStepAnsweringOneEndsTheFrameEarly) {
  TestCore& core = CreatedCore();
  for (const char* step : {"VideoStep", "MainLoop", "ZoneTransitionStep", "SceneStep",
                           "UpdateCursor", "TransitionStep"}) {
    SCOPED_TRACE(step);
    core.m_Answers = {step};
    const Entries frame = Frame();
    const auto at = std::find(frame.begin(), frame.end(), step);
    ASSERT_NE(at, frame.end());
    EXPECT_EQ(Entries(at + 1, frame.end()), (Entries{"Root.PresentFrame early"}));
  }
}

// Each case breaks one of the three conditions, checks that the frame logs nothing, then restores
// all three so the next case starts from a frame that would run.
TEST_F(FrameTest, NothingRunsUntilCreatedDrawableAndActive) {
  TestCore& core = CreatedCore();
  core.QueueCommand(CoreCommand(CoreCommand::kLoadLevel, {"a.lvl"}));
  struct Case {
    const char* what;
    std::function<void()> arrange;
  } const cases[] = {
      {"display lost", [this] { m_Services.m_CanDraw = false; }},
      {"in the background", [&core] { CCoreTestPeer::SetApplicationActive(core, false); }},
      {"not created", [&core] { CCoreTestPeer::SetCreated(core, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    EXPECT_TRUE(Frame().empty());
    m_Services.m_CanDraw = true;
    CCoreTestPeer::SetApplicationActive(core, true);
    CCoreTestPeer::SetCreated(core, true);
  }
  // The load queued before the cases is neither run nor dropped by the three empty frames, and
  // runs on the first frame where all conditions hold.
  EXPECT_EQ(CCoreTestPeer::Commands(core).size(), 1u);  // still waiting
  Frame();
  EXPECT_EQ(Commands(), (Entries{"Command 4 a.lvl"}));
}

// Each core method only queues a record: load 4, set state 5, destroy 6, destroy all 7, play video
// 2. With m_MovieCreated false the whole queue is run and emptied and the index goes back to zero;
// the expected record shows the arguments 20000000 and -2000000 logged as 9999999 and -999999.
TEST_F(FrameTest, QueuedCommandsRunInOrderBeforeAnyView) {
  TestCore& core = CreatedCore();
  core.LoadLevel("hall.lvl");
  core.SetStateLevel("hall", "entry", "Warp_1", nullptr);
  core.DestroyLevel("old");
  core.DestroyAllLevel();
  core.PlayVideo("vid\\a.hnm", -1, 37, 20000000, -2000000, nullptr);
  core.m_MovieCreated = false;
  const Entries frame = Frame();
  EXPECT_EQ(Commands(),
            (Entries{"Command 4 hall.lvl", "Command 5 hall entry Warp_1", "Command 6 old",
                     "Command 7", "Command 2 vid\\a.hnm -1 37 9999999 -999999 "}));
  // The commands run before UpdateInput, the first step of the frame.
  EXPECT_LT(std::find(frame.begin(), frame.end(), "Command 2 vid\\a.hnm -1 37 9999999 -999999 "),
            std::find(frame.begin(), frame.end(), "UpdateInput"));
  EXPECT_TRUE(CCoreTestPeer::Commands(core).empty());
  EXPECT_EQ(CCoreTestPeer::NextCommand(core), 0u);
}

// m_Chained makes the test core queue a close page when it runs an open page; that record lands
// after b.lvl and still runs in this pass, giving 0, 4, then 1.
TEST_F(FrameTest, ACommandQueuedDuringThePassRunsInIt) {
  TestCore& core = CreatedCore();
  core.m_Chained.emplace(CoreCommand::kOpenPage, CoreCommand(CoreCommand::kClosePage, {}));
  core.QueueCommand(CoreCommand(CoreCommand::kOpenPage, {"1234"}));
  core.QueueCommand(CoreCommand(CoreCommand::kLoadLevel, {"b.lvl"}));
  Frame();
  EXPECT_EQ(Commands(), (Entries{"Command 0 1234", "Command 4 b.lvl", "Command 1"}));
  EXPECT_TRUE(CCoreTestPeer::Commands(core).empty());
}

// The video record ends the pass: the load stays queued with the index at 1, the record after the
// video.
TEST_F(FrameTest, AMovieEndsThePassAndTheRestWaitsForTheNextFrame) {
  TestCore& core = CreatedCore();
  core.PlayVideo("vid\\a.hnm", 0, 0, 640, 480, "sub\\a.txt");
  core.LoadLevel("hall.lvl");
  Frame();
  EXPECT_EQ(Commands(), (Entries{"Command 2 vid\\a.hnm 0 0 640 480 sub\\a.txt"}));
  EXPECT_EQ(CCoreTestPeer::Commands(core).size(), 2u);  // kept until every record has run
  EXPECT_EQ(CCoreTestPeer::NextCommand(core), 1u);

  // Queued behind the load, so the next pass runs 4 then 3, and only when every record has run is
  // the storage cleared and the index reset to 0.
  core.StopVideo();  // queued behind: runs in the same next pass
  Frame();
  EXPECT_EQ(Commands(), (Entries{"Command 4 hall.lvl", "Command 3"}));
  EXPECT_TRUE(CCoreTestPeer::Commands(core).empty());
  EXPECT_EQ(CCoreTestPeer::NextCommand(core), 0u);
}

// Types 9 and -1 log nothing, yet the pass moves past them, so the queue still ends empty with its
// index at 0.
TEST_F(FrameTest, CommandsOfUnknownTypesAreSkippedAndCountAsRun) {
  TestCore& core = CreatedCore();
  core.QueueCommand(CoreCommand(9, {"x"}));
  core.QueueCommand(CoreCommand(CoreCommand::kLoadLevel, {"c.lvl"}));
  core.QueueCommand(CoreCommand(-1, {}));
  Frame();
  EXPECT_EQ(Commands(), (Entries{"Command 4 c.lvl"}));
  EXPECT_TRUE(CCoreTestPeer::Commands(core).empty());
  EXPECT_EQ(CCoreTestPeer::NextCommand(core), 0u);
}

// The first core is left with its index at 1. If the index were shared, the second core's pass
// would start at 1 and skip b.lvl, its only record.
TEST_F(FrameTest, TheNextCommandIndexBelongsToEachCore) {
  TestCore& first = CreatedCore();
  first.PlayVideo("vid\\a.hnm", 0, 0, 1, 1, "");
  first.LoadLevel("a.lvl");
  Frame();
  ASSERT_EQ(CCoreTestPeer::NextCommand(first), 1u);
  // A new core starts its own queue from its first record.
  TestCore& second = CreatedCore();
  second.LoadLevel("b.lvl");
  Frame();
  EXPECT_EQ(Commands(), (Entries{"Command 4 b.lvl"}));
}

// While paused, UpdateInput, VideoStep, MainLoop, ZoneTransitionStep and SceneStep are left out of
// the frame, and the queued load waits until the pause ends.
TEST_F(FrameTest, WhilePausedCommandsWaitAndNoViewIsUpdated) {
  TestCore& core = CreatedCore();
  CCoreTestPeer::SetPaused(core, true);
  core.LoadLevel("hall.lvl");
  EXPECT_EQ(Frame(), (Entries{"Root.Update", "MsgBox.Update", "MsgBox.Draw", "UpdateCursor",
                              "Root.ShowHint", "TransitionStep", "Root.PresentFrame complete",
                              "CoreSound.Update", "Flip", "EndFrame"}));
  EXPECT_EQ(CCoreTestPeer::Commands(core).size(), 1u);
  CCoreTestPeer::SetPaused(core, false);
  Frame();
  EXPECT_EQ(Commands(), (Entries{"Command 4 hall.lvl"}));
}

// An open page that is not paused takes the frame whether or not the menu is shown. Otherwise a
// shown menu gives MenuStep, and anything else gives SceneStep. Root.Update follows only the menu
// flag, so an open page under a shown menu still runs without it.
TEST_F(FrameTest, TheViewIsThePageTheMenuOrTheLevel) {
  TestCore& core = CreatedCore();
  RecordingPage page(m_Log, "Page");
  struct Case {
    bool pageOpen;
    bool pagePaused;
    bool menuShown;
    const char* step;
  } const cases[] = {{true, false, false, "PageStep"}, {true, false, true, "PageStep"},
                     {true, true, true, "MenuStep"},   {false, false, true, "MenuStep"},
                     {true, true, false, "SceneStep"}, {false, false, false, "SceneStep"}};
  for (const Case& c : cases) {
    CCoreTestPeer::SetCurPage(core, &page);
    CCoreTestPeer::SetPageOpen(core, c.pageOpen);
    if (c.pagePaused) {
      core.PausePuzzle();
    } else {
      core.ResumePuzzle();
    }
    core.SetMenuShown(c.menuShown);
    Frame();
    EXPECT_EQ(m_Log.Only({"PageStep", "MenuStep", "SceneStep"}), (Entries{c.step}));
    // The interface is not updated under the menu screen.
    EXPECT_EQ(m_Log.Has("Root.Update"), !c.menuShown);
  }
  // The page is a local of this test, so the core's pointer to it is cleared before it goes away.
  CCoreTestPeer::SetCurPage(core, nullptr);
}

// A countdown of 3 leaves out the flip on three frames and lets the fourth flip.
TEST_F(FrameTest, TheFlipCountdownSkipsThatManyFlips) {
  TestCore& core = CreatedCore();
  core.SetFlipCountdown(3);
  for (int frame = 0; frame < 3; ++frame) {
    Frame();
    EXPECT_FALSE(m_Log.Has("Flip")) << frame;
  }
  Frame();
  EXPECT_TRUE(m_Log.Has("Flip"));

  // Starting at -2, three frames step it down to -5; it never reaches zero, so no flip comes.
  core.SetFlipCountdown(-2);  // keeps decreasing; no flip while it is not zero
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_FALSE(m_Log.Has("Flip"));
  EXPECT_EQ(CCoreTestPeer::FlipCountdown(core), -5);
}

// Builds the activation message the way WindowProc reads it: wParam 1 for coming to the front and
// 0 for going to the back.
platform::Message Activation(bool active) {
  platform::Message message;
  message.message = platform::WM_ACTIVATEAPP;
  message.wParam = active ? 1 : 0;
  return message;
}

// m_Now counts seconds and the frame time counts milliseconds. Activated at 50.0, the game clock
// reads 2500 at 52.5. Deactivated there, reactivated at 90.0 and read at 91.0, it gives 2500 +
// 1000 = 3500, and that same value reaches the sound manager's update.
TEST_F(FrameTest, TheGameClockStandsStillInTheBackground) {
  TestCore& core = CreatedCore();
  m_Services.m_Now = 50.0;
  CCore::WindowProc(Activation(true));
  EXPECT_EQ(core.GameTime(), 0.0);
  m_Services.m_Now = 52.5;
  EXPECT_EQ(core.UpdateFrameTime(), 2500);

  CCore::WindowProc(Activation(false));
  EXPECT_FALSE(CCoreTestPeer::ApplicationActive(core));
  m_Services.m_Now = 90.0;  // time in the background does not count
  EXPECT_TRUE(Frame().empty());
  CCore::WindowProc(Activation(true));
  m_Services.m_Now = 91.0;
  EXPECT_EQ(core.UpdateFrameTime(), 3500);
  Frame();
  auto* sound = static_cast<RecordingSoundManager*>(core.GetSoundManager());
  EXPECT_EQ(sound->m_LastUpdate, 3500);
}

// 4294968.75 s is 4294968750 ms, which is 2^32 + 1454, so the wrapped value is 1454. 2147484000 ms
// read as a signed 32-bit count is 2147484000 - 4294967296 = -2147483296.
TEST_F(FrameTest, FrameTimesWrapLikeAMillisecondCounter) {
  TestCore& core = CreatedCore();
  CCoreTestPeer::SetActivationTime(core, 0.0);
  CCoreTestPeer::SetElapsedBeforeActivation(core, 0.0);
  m_Services.m_Now = 4294968.75;  // 2^32 ms and 1454 ms
  EXPECT_EQ(core.UpdateFrameTime(), 1454);
  m_Services.m_Now = 2147484.0;  // past 2^31 ms
  EXPECT_EQ(core.UpdateFrameTime(), -2147483296);
}

// In full screen, WM_SETCURSOR and the key-menu system command are answered with 0 and never reach
// the previous procedure, even with low bits set in wParam. Minimise, copy data and activation are
// passed on, and the previous procedure's 7 is returned.
TEST_F(FrameTest, TheWindowProcedureTakesItsMessagesAndPassesTheRest) {
  TestCore& core = CreatedCore({{"bFullScreen", "1"}});
  std::vector<std::uint32_t> passed;
  CCoreTestPeer::SetPreviousWindowProc(core, [&passed](const platform::Message& message) {
    passed.push_back(message.message);
    return platform::LResult{7};
  });
  platform::Message message;
  message.message = platform::WM_SETCURSOR;
  EXPECT_EQ(CCore::WindowProc(message), 0);  // no system cursor over a full-screen game
  message.message = platform::WM_SYSCOMMAND;
  message.wParam = platform::SC_KEYMENU | 0x3;
  EXPECT_EQ(CCore::WindowProc(message), 0);  // no system menu on Alt or F10
  EXPECT_TRUE(passed.empty());
  message.wParam = platform::SC_MINIMIZE;
  EXPECT_EQ(CCore::WindowProc(message), 7);
  message.message = platform::WM_COPYDATA;
  EXPECT_EQ(CCore::WindowProc(message), 7);
  CCore::WindowProc(Activation(false));
  EXPECT_EQ(passed, (std::vector<std::uint32_t>{platform::WM_SYSCOMMAND, platform::WM_COPYDATA,
                                                platform::WM_ACTIVATEAPP}));
  // Only the full-screen flag changes; once windowed, WM_SETCURSOR is passed on as well.
  CDisplayFacts facts = core.Display();
  facts.m_FullScreen = false;
  CCoreTestPeer::SetDisplay(core, facts);
  message.message = platform::WM_SETCURSOR;
  EXPECT_EQ(CCore::WindowProc(message), 7);
}

TEST_F(FrameTest, TheWindowProcedureHandsCopiedDataToTheDebuggerLink) {
  TestCore& core = CreatedCore();
  std::vector<std::uint32_t> passed;
  CCoreTestPeer::SetPreviousWindowProc(core, [&passed](const platform::Message& message) {
    passed.push_back(message.message);
    return platform::LResult{7};
  });
  platform::CMemorySocketSystem sockets;
  platform::SetLocalSocketSystem(&sockets);
  {
    CLuaDebuggerServer link(0);
    link.SetAcknowledgeTimeout(0);
    link.Attach(nullptr);
    ASSERT_TRUE(link.IsConnected());
    g_pLuaDebuggerServer = &link;
    const auto bytes = LuaStopRecord{"\\A.LUA", 4}.Encode();
    const platform::CopyDataRecord record{CLuaDebuggerServer::kSetBreakpoint,
                                          static_cast<std::uint32_t>(bytes.size()), bytes.data()};
    platform::Message message;
    message.message = platform::WM_COPYDATA;
    message.lParam = reinterpret_cast<std::intptr_t>(&record);
    EXPECT_EQ(CCore::WindowProc(message), 7);  // then the previous procedure
    EXPECT_EQ(link.BreakpointCount("\\A.LUA", 4), 1);
    // Cleared before the link leaves its scope; the next message then reaches only the previous
    // procedure, and the count stays at 1.
    g_pLuaDebuggerServer = nullptr;
    EXPECT_EQ(CCore::WindowProc(message), 7);  // without a link: only the previous procedure
    EXPECT_EQ(link.BreakpointCount("\\A.LUA", 4), 1);
  }
  platform::SetLocalSocketSystem(nullptr);
  EXPECT_EQ(passed, (std::vector<std::uint32_t>{platform::WM_COPYDATA, platform::WM_COPYDATA}));
}

// Recording starts only with DEVMODE 1, left Alt held and F10 down; F9 with the same holds does
// nothing. Each case builds a new core and resets the input state before the next.
TEST_F(FrameTest, DevelopmentKeysActOnlyInDevelopmentModeWithLeftAlt) {
  struct Case {
    const char* devMode;
    bool alt;
    std::int32_t key;
    bool recording;
  } const cases[] = {{"1", true, kKeyF10, true},
                     {"1", false, kKeyF10, false},
                     {"0", true, kKeyF10, false},
                     {"1", true, kKeyF9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.devMode << " " << c.alt << " " << c.key);
    WriteConfig({{"DEVMODE", c.devMode}});
    // With DEVMODE 0 the start-up is given an install description that lists the text bank and the
    // two scripts.
    if (std::string(c.devMode) == "0") {
      WriteData("CMN/CMN/INS/Install.ins",
                "AddFile(\"TXT\\QZR_NEW.BIN\",255,0)\n"
                "AddFile(\"SCP\\GLOBAL.SCP\",255,0)\n"
                "AddFile(\"SCP\\INTERFACE.SCP\",255,0)\n");
    }
    TestCore& core = NewCore();
    ASSERT_TRUE(core.Create(Params())) << Log();
    SetKeyMode(1);
    KeyState[KeyScanCode(kKeyAlt)] = c.alt;
    KeyState[KeyScanCode(c.key)] = 1;
    CCore::ProcessFrame();
    EXPECT_EQ(CCoreTestPeer::InputRecorder(core)->IsRecording(), c.recording);
    ResetInputState();
    CCore::SetInstance(nullptr);
  }
}

// The recorder clock is injected. Alt+F10 at 1000 ms starts recording; at 1500 the F10 release and
// the A press are recorded; F11 stops and saves a file of exactly three events.
TEST_F(FrameTest, DevelopmentKeysSaveAndReplayTheSequence) {
  TestCore& core = CreatedCore();
  std::uint32_t clock = 1000;
  SetRecorderClock([&clock] { return clock; });
  SetKeyMode(1);
  auto hold = [](std::int32_t key, bool down) { KeyState[KeyScanCode(key)] = down ? 1 : 0; };
  hold(kKeyAlt, true);
  hold(kKeyF10, true);
  CCore::ProcessFrame();
  ASSERT_TRUE(CCoreTestPeer::InputRecorder(core)->IsRecording());
  clock = 1500;
  hold(kKeyF10, false);
  hold(kKeyA, true);
  CCore::ProcessFrame();  // records the release of f10 and the press of a
  hold(kKeyF11, true);
  CCore::ProcessFrame();
  EXPECT_FALSE(CCoreTestPeer::InputRecorder(core)->IsRecording());
  const auto saved = m_Dir / "data/CMN/CMN/Scp/sequence.rec";
  ASSERT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(std::filesystem::file_size(saved), 3 * InputEvent::kSize);

  // F12 reads the saved sequence back through the data files and starts playing it; its first
  // event lies 500 ms after the start, at 1500 against 1000. The clock hook is removed after.
  hold(kKeyF11, false);
  hold(kKeyF12, true);
  CCore::ProcessFrame();  // read back through the data files; its first event is 500 ms away
  EXPECT_TRUE(CCoreTestPeer::InputRecorder(core)->IsPlaying());
  SetRecorderClock({});
}

// The script asks for cursor 3. While a transition runs the request is held back and the cursor
// stays at 8; the first frame without the transition applies it.
TEST_F(FrameTest, ActionNotificationsReachTheCoreUnlessATransitionRuns) {
  TestCore& core = CreatedCore();
  ASSERT_TRUE(core.Cursor(3, "vyx\\hand.vyx"));
  core.Scripts().PostActionNotify(-1, "zone", "SetCursor", 0, 3);
  RecordingTransition transition(m_Log);
  CCoreTestPeer::SetTransition(core, &transition);
  Frame();
  EXPECT_EQ(CCoreTestPeer::CurrentCursor(core), 8);  // held back while the transition runs
  CCoreTestPeer::SetTransition(core, nullptr);
  Frame();
  EXPECT_EQ(CCoreTestPeer::CurrentCursor(core), 3);
}

// Each frame updates the transition with the frame's own time and draws it. The frame that finds
// it done also finishes it, destroys the transitions and clears the core's pointer.
TEST_F(FrameTest, ATransitionIsSteppedWithTheRunningTimeDrawnAndWhenDoneFinishedAndHandedBack) {
  TestCore& core = CreatedCore();
  RecordingTransition transition(m_Log);
  CCoreTestPeer::SetTransition(core, &transition);
  const auto transitionSteps = [this] {
    Entries steps;
    for (const std::string& entry : m_Log.Entries()) {
      if (entry.starts_with("Transition.") || entry == "DestroyTransitions") steps.push_back(entry);
    }
    return steps;
  };
  Frame();
  EXPECT_EQ(transitionSteps(),
            (Entries{"Transition.Update " + std::to_string(CCoreTestPeer::FrameTime(core)),
                     "Transition.Draw"}));
  EXPECT_EQ(CCoreTestPeer::Transition(core), &transition);
  m_Log.Clear();
  transition.m_Done = true;
  Frame();
  EXPECT_EQ(transitionSteps(),
            (Entries{"Transition.Update " + std::to_string(CCoreTestPeer::FrameTime(core)),
                     "Transition.Draw", "Transition.Finish", "DestroyTransitions"}));
  EXPECT_EQ(CCoreTestPeer::Transition(core), nullptr);
}

// Both calls are passed to the running transition as Off then On and answer true; it is still
// counted as running.
TEST_F(FrameTest, SetStateTransitionSwitchesTheRunningTransition) {
  TestCore& core = CreatedCore();
  RecordingTransition transition(m_Log);
  CCoreTestPeer::SetTransition(core, &transition);
  EXPECT_TRUE(core.SetStateTransition(false));
  EXPECT_TRUE(core.SetStateTransition(true));
  EXPECT_EQ(m_Log.Starting("Transition."), (Entries{"Transition.Off", "Transition.On"}));
  EXPECT_TRUE(core.IsTransitionRunning());
  CCoreTestPeer::SetTransition(core, nullptr);
}

// Destroy only logs, so the menu stays alive. OnRetire logs the delete and runs the base Destroy,
// and the destructor logs the delete only when the menu was never retired, so "Menu.Delete" is
// logged once on either path.
class FinishingMenu : public CMenu {
 public:
  explicit FinishingMenu(CallLog& log) : m_Log(log) {}
  ~FinishingMenu() override {
    if (!IsRetired()) m_Log.Add("Menu.Delete");
  }
  void OnRetire() override {
    m_Log.Add("Menu.Delete");
    CMenu::Destroy();
  }
  void Destroy() override { m_Log.Add("Menu.Destroy"); }

 private:
  CallLog& m_Log;
};

// A menu not yet finished survives the frame. Once finished, the end of the frame creates
// transition 15, destroys the menu and deletes it, in that order, and the core holds no menu
// after.
TEST_F(FrameTest, TheEndOfAFrameDeletesAFinishedMenuAndReenablesTheScene) {
  TestCore& core = CreatedCore();
  CCoreTestPeer::SetMenu(core, RetiredPtr<CMenu>(new FinishingMenu(m_Log)));
  Frame();
  EXPECT_FALSE(m_Log.Has("Menu.Destroy"));
  core.GetMenu()->SetFinished();
  Frame();
  EXPECT_EQ(m_Log.Only({"CreateTransition 15", "Menu.Destroy", "Menu.Delete"}),
            (Entries{"CreateTransition 15", "Menu.Destroy", "Menu.Delete"}));
  EXPECT_EQ(core.GetMenu(), nullptr);

  // The cursor shown again re-enables the scene's items when no interface is current.
  core.ShowCursor(true);
  Frame();
  EXPECT_FALSE(m_Log.Has("SpritesEnabled"));  // the interface handles it
  EXPECT_FALSE(CCoreTestPeer::CursorJustShown(core));
  // With no current interface, showing the cursor makes the frame enable the scene's sprites and
  // zones; the interface is put back afterwards for the rest of the fixture.
  CInterface* interface = core.GetCurInterface();
  core.SetCurInterface(nullptr);
  core.ShowCursor(true);
  Frame();
  EXPECT_EQ(m_Log.Only({"SpritesEnabled", "ZonesEnabled"}),
            (Entries{"SpritesEnabled", "ZonesEnabled"}));
  core.SetCurInterface(interface);
}

// Positions are stored as fractions of the 800 x 600 screen. The rect reaching 820 and 620 is
// moved back 20 each way, to 760/800 and 570/600; the rect at -6, -3 is moved to 6/800 and 3/600.
TEST_F(FrameTest, TheCursorIsKeptOnScreenAndDrawnOnlyWhenShown) {
  TestCore& core = CreatedCore({{"bScreenResolution", "1"}});  // 800 x 600
  ASSERT_TRUE(core.Cursor(8, "vyx\\arrow.vyx"));
  RecordingCursor& cursor = *m_Services.m_Cursors.back();
  cursor.m_Rect = {780, 590, 40, 30};  // 20 pixels past the right edge, 20 past the bottom
  MousePosition = {780, 590};
  Frame();
  EXPECT_NEAR(cursor.m_X, 760.0 / 800, 1e-6);
  EXPECT_NEAR(cursor.m_Y, 570.0 / 600, 1e-6);
  EXPECT_TRUE(m_Log.Has("vyx\\arrow.vyx.Draw"));

  cursor.m_Rect = {-6, -3, 32, 32};  // the hot spot left of and above the corner
  MousePosition = {0, 0};
  Frame();
  EXPECT_NEAR(cursor.m_X, 6.0 / 800, 1e-6);
  EXPECT_NEAR(cursor.m_Y, 3.0 / 600, 1e-6);

  // The following object is placed at the cursor's x plus its offset in the same fractional units,
  // 6/800 + 0.25, and neither it nor the cursor is drawn while the cursor is hidden.
  Recording<PlainItem> following(m_Log, "Following");
  CCoreTestPeer::SetFollowingObject(core, &following);
  CCoreTestPeer::SetFollowingOffsetX(core, 0.25f);
  core.ShowCursor(false);
  Frame();
  EXPECT_FALSE(m_Log.Has("vyx\\arrow.vyx.Draw"));
  EXPECT_FALSE(m_Log.Has("Following.Draw"));
  core.ShowCursor(true);
  Frame();
  EXPECT_EQ(m_Log.Only({"vyx\\arrow.vyx.Draw", "Following.Draw"}),
            (Entries{"vyx\\arrow.vyx.Draw", "Following.Draw"}));
  EXPECT_NEAR(following.m_X, 6.0 / 800 + 0.25, 1e-6);
  CCoreTestPeer::SetFollowingObject(core, nullptr);
}

// A newly selected cursor has its animation turned off and on again, its frame set to 0 and its
// time left set to -1. Keeping the same cursor leaves the animation running on.
TEST_F(FrameTest, ANewCursorRestartsItsAnimationAndTheOverrideKeepsItsFirstFrame) {
  TestCore& core = CreatedCore();
  ASSERT_TRUE(core.Cursor(8, "vyx\\arrow.vyx"));
  ASSERT_TRUE(core.Cursor(9, "vyx\\hand.vyx"));
  ASSERT_TRUE(core.Cursor(14, "vyx\\wait.vyx"));
  RecordingCursor& hand = *m_Services.m_Cursors[1];
  RecordingCursor& wait = *m_Services.m_Cursors[2];
  Frame();
  hand.m_CurrentFrame = 4;
  ASSERT_TRUE(core.SelectCursor(9));
  Frame();
  EXPECT_EQ(m_Log.Only({"vyx\\hand.vyx.AnimOff", "vyx\\hand.vyx.AnimOn"}),
            (Entries{"vyx\\hand.vyx.AnimOff", "vyx\\hand.vyx.AnimOn"}));
  EXPECT_EQ(hand.m_CurrentFrame, 0);
  EXPECT_EQ(hand.m_TimeLeft, -1);
  hand.m_CurrentFrame = 2;
  Frame();  // the same cursor as before: its animation runs on
  EXPECT_FALSE(m_Log.Has("vyx\\hand.vyx.AnimOff"));

  // With the override set, the wait cursor is drawn in place of the hand and held at frame 0 of
  // its 5 frames.
  core.SetCursorOverride(true);
  wait.m_FrameCount = 5;
  wait.m_CurrentFrame = 3;
  Frame();
  EXPECT_EQ(wait.m_CurrentFrame, 0);
  EXPECT_TRUE(m_Log.Has("vyx\\wait.vyx.Draw"));
  EXPECT_FALSE(m_Log.Has("vyx\\hand.vyx.Draw"));
}

// Centring is on only while bCenterMouse is set, CenterView has not turned it off and the current
// level's scene is active; each of the later frames breaks one of these.
TEST_F(FrameTest, TheCursorStepSetsThePanoramaCentring) {
  TestCore& core = CreatedCore({{"bCenterMouse", "1"}});
  AddCurrentLevel("hall");
  m_Scene.m_Active = true;
  Frame();
  EXPECT_TRUE(m_Services.m_Centring);
  core.CenterView(false);
  Frame();
  EXPECT_FALSE(m_Services.m_Centring);
  core.CenterView(true);
  m_Scene.m_Active = false;
  Frame();
  EXPECT_FALSE(m_Services.m_Centring);
}

// Three warm-up frames and an already used queue give every lazily built buffer its storage, and
// the quiet log records nothing. The 100 frames after, each 16 ms apart, must make no allocation
// through the counting hook.
TEST_F(FrameTest, ASteadyFrameAllocatesNothing) {
  TestCore& core = CreatedCore();
  ASSERT_TRUE(core.Cursor(8, "vyx\\arrow.vyx"));
  AddCurrentLevel("hall");
  core.LoadLevel("hall.lvl");  // the queue's storage is kept once it has been used
  m_Log.SetQuiet(true);
  for (int frame = 0; frame < 3; ++frame) CCore::ProcessFrame();
  g_Allocations = 0;
  g_CountAllocations = true;
  for (int frame = 0; frame < 100; ++frame) {
    m_Services.m_Now += 0.016;
    CCore::ProcessFrame();
  }
  g_CountAllocations = false;
  m_Log.SetQuiet(false);
  EXPECT_EQ(g_Allocations.load(), 0);
}

}  // namespace
}  // namespace startuptest
