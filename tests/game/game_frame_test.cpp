// The game core's hooks inside the frame: the scene band on both display paths, the movie
// default, the transitions by kind with the cursor, and the script commands.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/core_command.h"
#include "core/core_fixture.h"
#include "engine/script_globals.h"
#include "game/game_core.h"
#include "support/core_test_peer.h"
#include "ui/transition.h"

namespace {

// Formats a rect as top, bottom, right, left, the order the expected call strings use; the band
// {37, 486, 799, 0} reads "37 486 799 0".
std::string Text(const CPixelRect& r) {
  return std::to_string(r.m_Top) + " " + std::to_string(r.m_Bottom) + " " +
         std::to_string(r.m_Right) + " " + std::to_string(r.m_Left);
}

// Stands in for the game services and keeps each clear and viewport call as a string, so a test
// can compare the whole ordered sequence.
class RecordingDisplay : public CGameServices {
 public:
  void ClearDisplay(CDirectDrawWindow&) override { m_Calls.push_back("clear"); }
  void SetDeviceViewport(const CPixelRect& rect) override {
    m_Calls.push_back("device " + Text(rect));
  }
  void SetRasterViewport(C3DRenderer*, const CPixelRect& rect) override {
    m_Calls.push_back("raster " + Text(rect));
  }
  std::vector<std::string> m_Calls;
};

class GameFrameTest : public coretest::CoreTest {
 protected:
  // The recording display is installed before the scripts are created; Create(nullptr) must
  // succeed because later tests read and write script globals.
  void SetUp() override {
    CoreTest::SetUp();
    SetGameServices(&m_Display);
    ASSERT_TRUE(m_Core->Scripts().Create(nullptr));
  }
  // Undoes SetUp in reverse: the scripts go first and the services are unhooked, then the base
  // teardown deletes the core.
  void TearDown() override {
    m_Core->Scripts().Destroy();
    SetGameServices(nullptr);
    CoreTest::TearDown();
  }
  // Makes the fixture's core a CGameCore and keeps a typed pointer to the same object in m_Game.
  CCore* MakeCore(const std::filesystem::path& config) override {
    m_Game = new CGameCore(config);
    return m_Game;
  }
  // -99 is only the starting value; the include test shows a nil global reads as 0.
  float Global(const char* name) {
    float value = -99.0f;
    GetScriptGlobalNumber(name, value);
    return value;
  }

  RecordingDisplay m_Display;
  CGameCore* m_Game = nullptr;
};

// Each case runs one Before/After pair on one display path. The software path goes through raster
// viewports and the hardware path through device viewports. Both start with a clear, then set the
// scene band (top 37, bottom 486) and then the full screen (0 to 599).
TEST_F(GameFrameTest, TheSceneIsDrawnInTheBandAndTheWholeScreenComesBackAfterIt) {
  struct Case {
    bool hardware;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {false, {"clear", "raster 37 486 799 0", "raster 0 599 799 0"}},
      {true, {"clear", "device 37 486 799 0", "device 0 599 799 0"}},
  };
  for (const Case& c : cases) {
    m_Display.m_Calls.clear();
    // Copies the core's display facts, flips only the hardware flag and puts them back through the
    // peer, so every other fact stays as the core has it.
    CDisplayFacts facts = m_Game->Display();
    facts.m_HardwareRendering = c.hardware;
    CCoreTestPeer::SetDisplay(*m_Game, facts);
    m_Game->BeforeSceneDraw();
    m_Game->AfterSceneDraw();
    EXPECT_EQ(m_Display.m_Calls, c.calls) << c.hardware;
  }
}

TEST_F(GameFrameTest, OnlyTheDefaultPositionOfAMovieMovesUnderTheTopBand) {
  struct Case {
    std::int32_t x, y;
    const char* queuedX;
    const char* queuedY;
  };
  // Only the default (-1, -1) is moved, to x 0 and y 37 under the top band. A -1 on one axis
  // alone, or any real position, is queued unchanged.
  const Case cases[] = {
      {-1, -1, "0", "37"}, {-1, 0, "-1", "0"}, {0, -1, "0", "-1"}, {80, 60, "80", "60"}};
  for (const Case& c : cases) {
    // The queue is emptied each round, so the single queued command must be the one just made.
    CCoreTestPeer::EmptyCommandQueue(*m_Game);
    EXPECT_TRUE(m_Game->PlayVideo("vid\\a.hnm", c.x, c.y, -1, -1, "sub"));
    ASSERT_EQ(CCoreTestPeer::Commands(*m_Game).size(), 1u);
    const CoreCommand& command = CCoreTestPeer::Commands(*m_Game).front();
    EXPECT_EQ(command.m_Type, CoreCommand::kPlayVideo);
    EXPECT_EQ(command.Argument(1), c.queuedX) << c.x << " " << c.y;
    EXPECT_EQ(command.Argument(2), c.queuedY) << c.x << " " << c.y;
    EXPECT_EQ(command.Argument(3), "-1");
    EXPECT_EQ(command.Argument(5), "sub");
  }
}

TEST_F(GameFrameTest, TransitionsByKindAreMadeAfreshAfterEachEnd) {
  struct Case {
    std::int32_t kind;
    bool crossFade;
    bool blackFade;
  };
  // Kinds 1, 10 and 20 give a cross-fade, and 5, 15, 25 and 30 a fade to black. Every other kind
  // listed, 0 and -1 included, gives null.
  const Case cases[] = {{1, true, false},  {10, true, false},  {20, true, false},
                        {5, false, true},  {15, false, true},  {25, false, true},
                        {30, false, true}, {35, false, false}, {45, false, false},
                        {7, false, false}, {0, false, false},  {-1, false, false}};
  for (const Case& c : cases) {
    // The cursor is shown before each creation so the check below sees only what that creation did
    // to it.
    m_Game->ShowCursor(true);
    CTransition* made = m_Game->CreateTransition(c.kind);
    auto* cross = dynamic_cast<CCrossFadeTransition*>(made);
    auto* black = dynamic_cast<CBlackFadeTransition*>(made);
    EXPECT_EQ(cross != nullptr, c.crossFade) << c.kind;
    EXPECT_EQ(black != nullptr, c.blackFade) << c.kind;
    EXPECT_EQ(made == nullptr, !c.crossFade && !c.blackFade) << c.kind;
    // Only the cross-fade hides the cursor.
    EXPECT_EQ(m_Game->Input().CursorVisibility().m_Shown, !c.crossFade) << c.kind;
    if (cross != nullptr) {
      EXPECT_EQ(cross->GetDuration(), 700) << c.kind;
    }
    if (black != nullptr) {
      EXPECT_EQ(black->GetDuration(), 500) << c.kind;
    }
    // Asked again before the end, the same object serves.
    if (made != nullptr) {
      EXPECT_EQ(m_Game->CreateTransition(c.kind), made) << c.kind;
    }
    // Ending, even with null, brings the cursor back for every kind.
    m_Game->DestroyTransitions(made);
    EXPECT_TRUE(m_Game->Input().CursorVisibility().m_Shown) << c.kind;
  }
}

// Each ask for a cross-fade kind, its object new or not, reads the script global
// "bActivateFlares" into the game core's flag (set for 1 alone); the other kinds leave it.
TEST_F(GameFrameTest, CrossFadeKindsReadTheFlaresGlobalIntoTheCoresFlag) {
  // The flag is clear before any transition is asked for.
  EXPECT_FALSE(m_Game->FlaresActivated());
  struct Case {
    std::optional<float> global;  // none: nil
    std::int32_t kind;
    bool flag;
  };
  // The cases chain, since the flag carries over. For example, {nullopt, 5} stays true from the
  // kind 20 before it, and {nullopt, 20} reads nil as false. Likewise {1.0, 30} keeps false
  // because 30 is no cross-fade, and {2.0, 1} gives false because only 1 sets the flag.
  const Case cases[] = {
      {1.0f, 1, true},           {0.0f, 10, false},        {1.0f, 20, true},
      {std::nullopt, 5, true},   {std::nullopt, 35, true}, {std::nullopt, 7, true},
      {std::nullopt, 20, false}, {1.0f, 30, false},        {2.0f, 1, false},
      {1.0f, 10, true},
  };
  for (const Case& c : cases) {
    if (c.global) {
      ASSERT_TRUE(SetScriptGlobalNumber("bActivateFlares", *c.global));
    } else {
      // Setting the string to null leaves the global nil.
      ASSERT_TRUE(SetScriptGlobalString("bActivateFlares", nullptr));
    }
    m_Game->CreateTransition(c.kind);
    EXPECT_EQ(m_Game->FlaresActivated(), c.flag) << c.kind << " " << c.global.value_or(-1);
  }
  // The loop never ends the transitions it asked for, so this end runs before teardown.
  m_Game->DestroyTransitions(nullptr);
}

// Each start stores its object where the peer reads it. The end clears it and shows the cursor
// again. The fade to black leaves the cursor shown.
TEST_F(GameFrameTest, TheCoreRunsKindOneThenKindFiveEachOnItsOwnObject) {
  m_Game->StartTransition(1);
  CTransition* first = CCoreTestPeer::Transition(*m_Game);
  ASSERT_NE(dynamic_cast<CCrossFadeTransition*>(first), nullptr);
  EXPECT_FALSE(m_Game->Input().CursorVisibility().m_Shown);
  m_Game->EndTransition();
  EXPECT_EQ(CCoreTestPeer::Transition(*m_Game), nullptr);
  EXPECT_TRUE(m_Game->Input().CursorVisibility().m_Shown);
  m_Game->StartTransition(5);
  ASSERT_NE(dynamic_cast<CBlackFadeTransition*>(CCoreTestPeer::Transition(*m_Game)), nullptr);
  EXPECT_TRUE(m_Game->Input().CursorVisibility().m_Shown);
  // Kind 45 makes no transition, and the fade to black started before is no longer held.
  m_Game->StartTransition(45);
  EXPECT_EQ(CCoreTestPeer::Transition(*m_Game), nullptr);
  // A transition still running when the core goes is taken back from it first (the fixture's
  // teardown deletes the core with the fade to black alive).
  m_Game->StartTransition(30);
  EXPECT_NE(CCoreTestPeer::Transition(*m_Game), nullptr);
}

TEST_F(GameFrameTest, AmbientMusicCommandsAreCaseBlindAndLogTheirArgument) {
  struct Case {
    const char* command;
    const char* argument;
    std::int32_t active;
    bool stream1, stream2;
    std::vector<std::string> lines;
  };
  // Names match in any case, but the log spells them canonically. Argument "3" logs an error as
  // well and leaves stream 2 active rather than the 1 set before. "yes" is logged but does not
  // mark stream 2. An unknown command logs nothing.
  const Case cases[] = {
      {"SetAmbientMusicActiveStream", "2", 2, false, false, {"SetAmbientMusicActiveStream= 2"}},
      {"setambientmusicactivestream", "1", 1, false, false, {"SetAmbientMusicActiveStream= 1"}},
      {"SetAmbientMusicActiveStream",
       "3",
       2,
       false,
       false,
       {"SetAmbientMusicActiveStream= 3", "Error SetAmbientMusicActiveStream"}},
      {"SETAMBIENTMUSICSTREAM1INITIALIZED",
       "1",
       1,
       true,
       false,
       {"SetAmbientMusicStream1Initialized= 1"}},
      {"SetAmbientMusicStream2Initialized",
       "yes",
       1,
       false,
       false,
       {"SetAmbientMusicStream2Initialized= yes"}},
      {"SetAmbientMusicStream2Initialized",
       "1",
       1,
       false,
       true,
       {"SetAmbientMusicStream2Initialized= 1"}},
      {"NoSuchCommand", "1", 1, false, false, {}},
  };
  for (const Case& c : cases) {
    // Each case starts from the state a game starts with.
    m_Game->OnScriptCommand("SetAmbientMusicActiveStream", "1");
    m_Game->OnScriptCommand("SetAmbientMusicStream1Initialized", "0");
    m_Game->OnScriptCommand("SetAmbientMusicStream2Initialized", "0");
    ClearLog();
    // Every command answers 0, the unknown one too.
    EXPECT_EQ(m_Game->OnScriptCommand(c.command, c.argument), 0);
    const CGameCore::AmbientMusic& music = m_Game->GetAmbientMusic();
    EXPECT_EQ(music.m_ActiveStream, c.active) << c.command << " " << c.argument;
    EXPECT_EQ(music.m_Stream1Initialised, c.stream1) << c.command;
    EXPECT_EQ(music.m_Stream2Initialised, c.stream2) << c.command;
    std::string expected;
    // Each expected line ends with a newline; an empty list means nothing was logged.
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(Log(), expected) << c.command << " " << c.argument;
  }
}

TEST_F(GameFrameTest, SetupAmbientMusicHandsTheStoredStateToTheScripts) {
  m_Game->OnScriptCommand("SetAmbientMusicActiveStream", "2");
  m_Game->OnScriptCommand("SetAmbientMusicStream1Initialized", "1");
  // With a null argument, the stored state is copied into three script globals; stream 2 was never
  // marked here, so it reads 0.
  m_Game->OnScriptCommand("setupambientmusic", nullptr);
  EXPECT_EQ(Global("nAmbientMusicActiveStream"), 2.0f);
  EXPECT_EQ(Global("bAmbientMusicStream1Initialized"), 1.0f);
  EXPECT_EQ(Global("bAmbientMusicStream2Initialized"), 0.0f);
}

TEST_F(GameFrameTest, RestoreCamSetsTheCoresFlag) {
  // An empty argument is enough to set the flag.
  m_Game->OnScriptCommand("restorecam", "");
  EXPECT_TRUE(CCoreTestPeer::RestoreCamera(*m_Game));
}

TEST_F(GameFrameTest, IncludeRunsAScriptFileInBothModes) {
  // The script adds one on each run, so reaching 2 below proves the file ran a second time.
  WriteData("scp\\Extra.scp", "INCLUDED = (INCLUDED or 0) + 1\n");
  // Development mode: the file on disk under the data root.
  m_Game->OnScriptCommand("include", "scp\\Extra.scp");
  EXPECT_EQ(Global("INCLUDED"), 1.0f);
  // Packed mode: read whole through the file manager and run as a buffer.
  CCoreTestPeer::SetDevMode(*m_Game, false);
  // The command and path are spelled in other cases and still find the file.
  m_Game->OnScriptCommand("INCLUDE", "SCP\\extra.scp");
  EXPECT_EQ(Global("INCLUDED"), 2.0f);
}

TEST_F(GameFrameTest, IncludeOfAMissingFileOrATooLongPathRunsNothing) {
  ClearLog();
  m_Game->OnScriptCommand("include", "scp\\Missing.scp");
  // The missing file never ran, so INCLUDED is still nil.
  EXPECT_EQ(Global("INCLUDED"), 0.0f);  // nil reads as 0
  // A 300-character name is refused with a "trop long" log line.
  const std::string longName = "scp\\" + std::string(300, 'a') + ".scp";
  m_Game->OnScriptCommand("include", longName.c_str());
  EXPECT_NE(Log().find("trop long"), std::string::npos) << Log();
  CCoreTestPeer::SetDevMode(*m_Game, false);
  ClearLog();
  m_Game->OnScriptCommand("include", "scp\\Missing.scp");
  // In packed mode a missing file runs no buffer, so the script engine reports no error.
  EXPECT_EQ(Log().find("LUA ERROR"), std::string::npos) << Log();
}

}  // namespace
