// The game's core: the window title, the error callback, the font table and the box look, the
// page table, and the per-frame input step over sequences of raw states.
#include "game/game_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/core_command.h"
#include "framework/input.h"
#include "framework/input_recorder.h"
#include "framework/key_press.h"
#include "framework/log.h"
#include "game/intefaceqz/interface_qz.h"
#include "game/page_factory.h"
#include "media/sound_manager_ex.h"
#include "support/core_test_peer.h"
#include "support/temp_dir.h"
#include "tools/input_sequence_writer.h"
#include "ui/msg_box.h"

namespace {

// The code pages given to TitleOf: 1252 for single-byte Western text and 932 for Japanese text
// with double-byte characters.
constexpr std::int32_t kWesternPage = 1252;
constexpr std::int32_t kJapanesePage = 932;

TEST(GameTitle, LineBreaksBecomeSeparatorsAndLongTextsAreCutOnWholeCharacters) {
  struct Case {
    std::string text;
    std::int32_t codePage;
    std::string title;
  };
  // CRLF becomes ": " while a lone LF becomes a space. Byte 0xE9 under code page 1252 comes out as
  // its two-byte UTF-8 form, and 300 single bytes are cut to 255.
  const std::vector<Case> cases = {
      {"QZR\r\nThe demo", kWesternPage, "QZR: The demo"},
      {"QZR\nThe demo", kWesternPage, "QZR The demo"},
      {"", kWesternPage, ""},
      {"Caf\xE9", kWesternPage, "Caf\xC3\xA9"},
      {std::string(300, 'a'), kWesternPage, std::string(255, 'a')},
      // 254 single bytes, then a double-byte character that would end at byte 256: left out.
      {std::string(254, 'a') + "\x82\xA0", kJapanesePage, std::string(254, 'a')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CGameCore::TitleOf(c.text, c.codePage), c.title) << c.text.substr(0, 20);
  }
}

TEST(GameErrorLog, TheMessageIsWrittenAsTextNeverAsAFormat) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "report.log").string();
  // Resetting the log before and after closes this test's log, so the file is complete when it is
  // read.
  ResetLog();
  SetLogSwitch(true);
  ASSERT_TRUE(OpenLog(dir.path().c_str(), true, false));
  // The message holds printf conversions and must appear in the log unchanged.
  GameErrorLog(std::runtime_error("100%s done %d"));
  ResetLog();
  EXPECT_NE(testsupport::ReadFile(path).find("100%s done %d"), std::string::npos);
}

TEST(GameFonts, TheEightFontsByIndex) {
  struct Font {
    const char* face;
    std::int32_t height;
    std::int32_t weight;
  };
  const Font expected[] = {{"Arial", 16, 700},           {"Arial", 20, 700},
                           {"Arial", 30, 700},           {"Arial", 20, 500},
                           {"Times New Roman", 14, 500}, {"Arial", 16, 700},
                           {"Times New Roman", 37, 500}, {"Arial", 16, 400}};
  ASSERT_EQ(CGameCore::kFontCount, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(CGameCore::kFonts[i].m_Face, expected[i].face) << i;
    EXPECT_EQ(CGameCore::kFonts[i].m_Height, expected[i].height) << i;
    EXPECT_EQ(CGameCore::kFonts[i].m_Weight, expected[i].weight) << i;
    EXPECT_EQ(CGameCore::kFonts[i].m_Italic, 0) << i;
  }
}

// A game core over an empty configuration, with the input and the box look reset around it.
class GameCoreTest : public testing::Test {
 protected:
  void SetUp() override {
    // A new core forgets the installed one without deleting it.
    CCore::SetInstance(nullptr);
    ResetInputState();
    // The constructor sets the box look globally, so it is cleared on both sides of each test.
    CMsgBox::GetLook() = {};
    m_Core = new CGameCore(m_Dir.path() / "config.ini");
    CCore::SetInstance(m_Core);
  }
  void TearDown() override {
    CCore::SetInstance(nullptr);
    CMsgBox::GetLook() = {};
    ResetInputState();
  }
  std::vector<std::int32_t> CommandTypes() const {
    std::vector<std::int32_t> types;
    for (const CoreCommand& command : CCoreTestPeer::Commands(*m_Core))
      types.push_back(command.m_Type);
    return types;
  }
  testsupport::TempDir m_Dir;
  CGameCore* m_Core = nullptr;
};

// The box look is global and set by the core's constructor. Both button sets get the same left and
// right sprites and text ids.
TEST_F(GameCoreTest, TheConstructorSetsTheBoxLookForEveryBox) {
  const MsgBoxLook& look = CMsgBox::GetLook();
  EXPECT_EQ(look.m_Background, "vyx\\I_BackBox.VYX");
  EXPECT_EQ(look.m_TextColour, 0xFFC8C8C8u);
  for (const auto* set : {&look.m_SetA, &look.m_SetB}) {
    EXPECT_EQ((*set)[0].m_Sprite, "vyx\\I_boxbuttonL.VYX");
    EXPECT_EQ((*set)[0].m_TextId, 370);
    EXPECT_EQ((*set)[1].m_Sprite, "vyx\\I_boxbuttonR.VYX");
    EXPECT_EQ((*set)[1].m_TextId, 371);
  }
  // A new core's ambient music starts on stream 1 with neither stream initialised. ShowFps over a
  // fresh frame rate returns 0.
  EXPECT_EQ(m_Core->GetAmbientMusic().m_ActiveStream, 1);
  EXPECT_FALSE(m_Core->GetAmbientMusic().m_Stream1Initialised);
  EXPECT_FALSE(m_Core->GetAmbientMusic().m_Stream2Initialised);
  EXPECT_EQ(m_Core->ShowFps(*std::make_unique<CCore::CFrameRate>()), 0);
}

// Uppercases the letters at even positions when upperFirst is set, and at odd positions otherwise.
// For example, "p_dh" becomes "P_Dh" or "p_dH".
std::string MixCase(const std::string& key, bool upperFirst) {
  std::string mixed = key;
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    if ((i % 2 == 0) == upperFirst && mixed[i] >= 'a' && mixed[i] <= 'z') mixed[i] -= 'a' - 'A';
  }
  return mixed;
}

TEST(PageTable, EveryKeyInAnyCaseFindsItsOwnRow) {
  const auto& table = PageTable();
  // The table has 50 rows, and every key, in any mix of case, must find its own row, so no two
  // keys differ only by case.
  ASSERT_EQ(table.size(), 50u);
  for (const PageRow& row : table) {
    for (const std::string& name :
         {std::string(row.m_Key), MixCase(row.m_Key, true), MixCase(row.m_Key, false)}) {
      EXPECT_EQ(FindPage(name), &row) << name;
    }
  }
  struct Named {
    const char* name;
    const char* className;
    std::int32_t argument;
  };
  // Some rows share a class and differ only by argument, for example p_dh_hatch with 0 and
  // p_dh_hatcho with 1.
  const Named named[] = {{"creditsmenu", "CPuzzleCredits", 0},
                         {"FINALE_CREDITS", "CPuzzleCredits", 1},
                         {"p_dh_hatch", "PuzzleDhHatch", 0},
                         {"p_dh_hatcho", "PuzzleDhHatch", 1},
                         {"p_mp_libstringed", "CPuzzleMpLib", 5},
                         {"p_sp_medbot", "CPuzzleSpMedbot", 0},
                         {"MainMenu", "MainMenu", -1}};
  for (const Named& n : named) {
    const PageRow* row = FindPage(n.name);
    ASSERT_NE(row, nullptr) << n.name;
    EXPECT_STREQ(row->m_Class, n.className) << n.name;
    EXPECT_EQ(row->m_Argument, n.argument) << n.name;
  }
  // The table starts with gamestart and ends with p_sp_medbot.
  EXPECT_EQ(FindPage("gamestart"), &table.front());
  EXPECT_EQ(FindPage("p_sp_medbot"), &table.back());
}

TEST_F(GameCoreTest, NamesThatAreNotWholeKeysOpenNothing) {
  // Leading or trailing spaces, a longer name, an empty name or an inner space all miss.
  // StartPuzzle then returns nullptr and queues no command.
  for (const char* name : {" mainmenu", "mainmenu ", "p_dh_hatchox", "", "main menu"}) {
    EXPECT_EQ(FindPage(name), nullptr) << name;
    EXPECT_EQ(m_Core->StartPuzzle(name), nullptr) << name;
  }
  EXPECT_EQ(m_Core->StartPuzzle(nullptr), nullptr);
  EXPECT_TRUE(CCoreTestPeer::Commands(*m_Core).empty());
}

TEST_F(GameCoreTest, ButtonStatesFollowTheRawBitsFrameByFrame) {
  // Each step: raw bits, then an optional consumption of the left press by the frame.
  struct Step {
    // In the raw mouse bits, 1 is the left button and 2 the right, so 3 means both.
    std::uint32_t raw;
    bool consume;
    bool left;
    bool previousLeft;
    bool right;
    bool previousRight;
  };
  struct Sequence {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Sequence> sequences = {
      {"press and hold",
       {{1, false, true, false, false, false},
        {1, false, true, true, false, false},
        {0, false, false, true, false, false},
        {0, false, false, false, false, false}}},
      {"a consumed press stays off while held and is released once, when the button comes up",
       {{1, true, false, false, false, false},
        {1, false, false, false, false, false},
        {1, false, false, false, false, false},
        {0, false, false, true, false, false},
        {0, false, false, false, false, false}}},
      {"right button",
       {{2, false, false, false, true, false},
        {2, false, false, false, true, true},
        {3, false, true, false, true, true}}},
  };
  for (const Sequence& sequence : sequences) {
    // Each sequence runs on a fresh core with reset input.
    SetUp();
    int frame = 0;
    for (const Step& step : sequence.steps) {
      SetMouseButtons(step.raw);
      m_Core->UpdateInput();
      const std::string where = std::string(sequence.name) + " frame " + std::to_string(frame++);
      // The frame consumes the press by clearing both left states. After that, left stays off
      // while the button is held, and previousLeft is true only in the first frame after release.
      if (step.consume) {
        CCoreTestPeer::SetLeftButtonStates(*m_Core, false, false);
      } else {
        EXPECT_EQ(m_Core->Input().LeftButton(), step.left) << where;
        EXPECT_EQ(m_Core->Input().PreviousLeftButton(), step.previousLeft) << where;
      }
      EXPECT_EQ(m_Core->Input().RightButton(), step.right) << where;
      EXPECT_EQ(m_Core->Input().PreviousRightButton(), step.previousRight) << where;
    }
  }
}

TEST_F(GameCoreTest, AReplayedClickReachesTheInputStep) {
  // The sequence waits, clicks left, waits again, then clicks right.
  const auto sequence = BuildInputSequence("wait 10\nclick left\nwait 10\nclick right\n", nullptr);
  ASSERT_TRUE(sequence);
  std::uint32_t now = 0;
  // The recorder's clock follows `now`, which each frame advances by 5.
  SetRecorderClock([&now] { return now; });
  // Opening any file gives handle 1, and each read copies the next bytes of the built sequence
  // from a running offset. PlaySequence therefore plays these bytes whatever file name it is
  // given.
  SetDataFileAccess(
      {[](std::uint32_t& handle, const char*, const char*) {
         handle = 1;
         return true;
       },
       [&sequence, at = std::size_t(0)](std::uint32_t, void* buffer, std::uint32_t count) mutable {
         const std::size_t n = std::min<std::size_t>(count, sequence->size() - at);
         std::memcpy(buffer, sequence->data() + at, n);
         at += n;
         return std::uint32_t(n);
       },
       [](std::uint32_t) {}});
  CCoreTestPeer::SetInputRecorder(*m_Core, std::make_unique<CInputRecorder>());
  CCoreTestPeer::InputRecorder(*m_Core)->PlaySequence("click.rec");
  // Each frame: the input step, then the recorder. The device read between them changes no
  // button while the device's own stay up.
  std::string seen;
  // Counts only the frames where a button goes down, so each click must give exactly one edge over
  // the 60 frames.
  for (int frame = 0; frame < 60; ++frame, now += 5) {
    m_Core->UpdateInput();
    if (m_Core->Input().LeftButton() && !m_Core->Input().PreviousLeftButton()) seen += "L";
    if (m_Core->Input().RightButton() && !m_Core->Input().PreviousRightButton()) seen += "R";
    CCoreTestPeer::InputRecorder(*m_Core)->Update(5);
  }
  EXPECT_EQ(seen, "LR");
  // The whole sequence has played and no button is left held.
  EXPECT_FALSE(CCoreTestPeer::InputRecorder(*m_Core)->IsPlaying());
  EXPECT_FALSE(m_Core->Input().LeftButton() || m_Core->Input().RightButton());
  // Clears the global file and clock hooks so that later tests use the defaults again.
  SetDataFileAccess({});
  SetRecorderClock({});
}

// An interface whose dialogue line plays while the test says so.
class DialogInterface : public InterfaceQZ {
 public:
  bool IsDialogPlaying() override { return m_Playing; }
  bool m_Playing = false;
};

// Sets a key's state through KeyIndexTable, which maps the key constant to its slot in KeyState.
void SetKey(std::int32_t index, bool down) { KeyState[KeyIndexTable[index]] = down ? 1 : 0; }

TEST_F(GameCoreTest, EscapeHeldThroughADialogueLineActsInTheFirstFreeFrame) {
  DialogInterface interface;
  m_Core->SetGameInterface(&interface);
  interface.m_Playing = true;
  SetKey(kKeyEscape, true);
  // While a dialogue line plays, Escape held over two input steps queues nothing.
  m_Core->UpdateInput();
  m_Core->UpdateInput();
  EXPECT_TRUE(CCoreTestPeer::Commands(*m_Core).empty());
  interface.m_Playing = false;
  // The first input step after the line ends acts on the Escape that is still held.
  m_Core->UpdateInput();
  // The page closes and the main menu opens.
  EXPECT_EQ(CommandTypes(),
            (std::vector<std::int32_t>{CoreCommand::kClosePage, CoreCommand::kOpenPage}));
  m_Core->UpdateInput();
  // Escape must be released before it acts again, and pressing it again queues another close and
  // open.
  EXPECT_EQ(CommandTypes().size(), 2u);  // held: no second action
  SetKey(kKeyEscape, false);
  m_Core->UpdateInput();
  SetKey(kKeyEscape, true);
  m_Core->UpdateInput();
  EXPECT_EQ(CommandTypes().size(), 4u);
  m_Core->SetGameInterface(nullptr);
}

// Reports a sound named "fmv_audio" only while m_HasMovieSound is set, and records each name it is
// asked to stop.
class CoreRecordingSounds : public CSoundManagerEx {
 public:
  bool HasSound(const char* name) const override {
    return m_HasMovieSound && std::string(name) == "fmv_audio";
  }
  bool StopSound(const char* name) override {
    m_Stopped.push_back(name);
    return true;
  }
  bool m_HasMovieSound = true;
  std::vector<std::string> m_Stopped;
};

TEST_F(GameCoreTest, SpaceStopsAPlayingMovieAndItsSoundOncePerPress) {
  auto* sounds = new CoreRecordingSounds();
  CCoreTestPeer::SetSoundManager(*m_Core, RetiredPtr<CSoundManagerEx>(sounds));
  SetKey(57, true);
  m_Core->UpdateInput();  // no movie: the key is not remembered
  EXPECT_TRUE(CCoreTestPeer::Commands(*m_Core).empty());
  CCoreTestPeer::SetVideoPlaying(*m_Core, true);
  // Two input steps with the key held queue one stop and stop the movie's sound once.
  m_Core->UpdateInput();
  m_Core->UpdateInput();
  EXPECT_EQ(CommandTypes(), std::vector<std::int32_t>{CoreCommand::kStopVideo});
  EXPECT_EQ(sounds->m_Stopped, std::vector<std::string>{"fmv_audio"});
  // Escape does nothing while the movie plays.
  SetKey(kKeyEscape, true);
  // Escape queues nothing while the movie plays.
  m_Core->UpdateInput();
  EXPECT_EQ(CommandTypes().size(), 1u);
  CCoreTestPeer::SetVideoPlaying(*m_Core, false);
  CCoreTestPeer::SetSoundManager(*m_Core, nullptr);
}

// A key pressed and released between two keyboard reads leaves the state up; its press, kept by
// the read, still acts once: the menu key opens the main menu, the skip key stops the movie. A
// silent movie made no sound of its own, and none is stopped.
TEST_F(GameCoreTest, APressReleasedBeforeTheInputStepActsOnce) {
  auto* sounds = new CoreRecordingSounds();
  // A silent movie: HasSound is false, so no sound may be stopped.
  sounds->m_HasMovieSound = false;
  CCoreTestPeer::SetSoundManager(*m_Core, RetiredPtr<CSoundManagerEx>(sounds));
  struct Case {
    const char* name;
    std::int32_t key;
    bool movie;
    std::vector<std::int32_t> commands;
  } const cases[] = {
      {"menu key", kKeyEscape, false, {CoreCommand::kClosePage, CoreCommand::kOpenPage}},
      {"skip key", kKeySpace, true, {CoreCommand::kStopVideo}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty queue and the movie state it needs.
    CCoreTestPeer::EmptyCommandQueue(*m_Core);
    CCoreTestPeer::SetVideoPlaying(*m_Core, c.movie);
    ForgetKeyPresses();
    // Records a press without setting the key's state. The first input step acts on it, and after
    // the presses are forgotten the second step must add nothing.
    NoteKeyPress(KeyIndexTable[c.key]);
    m_Core->UpdateInput();
    ForgetKeyPresses();
    m_Core->UpdateInput();
    EXPECT_EQ(CommandTypes(), c.commands);
  }
  // Neither case stopped a sound, since the movie reported none.
  EXPECT_TRUE(sounds->m_Stopped.empty());
  CCoreTestPeer::SetVideoPlaying(*m_Core, false);
  CCoreTestPeer::SetSoundManager(*m_Core, nullptr);
}

}  // namespace
