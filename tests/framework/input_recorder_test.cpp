#include "framework/input_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/input.h"
#include "framework/log.h"
#include "platform/files/partial_file.h"
#include "support/child_processes.h"
#include "support/debug_capture.h"
#include "support/planted_names.h"
#include "support/temp_dir.h"

namespace {

// Data files as loose files of one folder, opened by handle like the file manager's.
class Files {
 public:
  explicit Files(std::filesystem::path root) : m_Root(std::move(root)) {}
  ~Files() {
    for (auto& [handle, file] : m_Open) std::fclose(file);
  }
  bool Open(std::uint32_t& handle, const char* name, const char* mode) {
    handle = m_Next++;
    std::FILE* file = std::fopen((m_Root / name).c_str(), mode);
    if (file) m_Open[handle] = file;
    return file != nullptr;
  }
  std::uint32_t Read(std::uint32_t handle, void* buffer, std::uint32_t count) {
    const auto it = m_Open.find(handle);
    return it == m_Open.end() ? 0 : std::uint32_t(std::fread(buffer, 1, count, it->second));
  }
  void Close(std::uint32_t handle) {
    const auto it = m_Open.find(handle);
    if (it == m_Open.end()) return;
    std::fclose(it->second);
    m_Open.erase(it);
  }
  std::size_t OpenCount() const { return m_Open.size(); }

 private:
  std::filesystem::path m_Root;
  std::map<std::uint32_t, std::FILE*> m_Open;
  std::uint32_t m_Next = 1;
};

InputEvent Key(std::uint8_t index, std::int32_t pressed, std::uint32_t time) {
  return {InputEvent::kKey, index, 0, pressed, 0, time};
}
InputEvent Mouse(std::uint8_t buttons, std::int32_t dx, std::int32_t dy, std::uint32_t time) {
  return {InputEvent::kMouse, buttons, 0, dx, dy, time};
}

class InputRecorderTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetInputState();
    SetKeyMode(1);
    SetRecorderClock([this] { return m_Now; });
    SetDataFileAccess(CDataFileAccess::Of(m_Files));
  }
  void TearDown() override {
    SetRecorderClock({});
    SetDataFileAccess({});
    ResetInputState();
  }

  // Writes a sequence file of the events (and any extra bytes) and answers its name.
  std::string WriteSequence(const std::vector<InputEvent>& events, const std::string& extra = "") {
    std::string bytes;
    for (const InputEvent& event : events) {
      std::uint8_t record[InputEvent::kSize];
      event.Store(record);
      bytes.append(reinterpret_cast<const char*>(record), sizeof(record));
    }
    m_Dir.Write("seq.rec", bytes + extra);
    return "seq.rec";
  }

  void At(std::uint32_t now) {
    m_Now = now;
    m_Recorder.Update(0);
  }

  // From a fresh input state, replays the events and a closing record, all due by the first
  // frame at 1000 ms, and steps that frame.
  void PlayAllDueAtOnce(std::vector<InputEvent> events) {
    ResetInputState();
    SetKeyMode(1);
    m_Now = 0;
    events.push_back(InputEvent{});
    m_Recorder.PlaySequence(WriteSequence(events).c_str());
    At(1000);
  }

  testsupport::TempDir m_Dir;
  Files m_Files{m_Dir.path()};
  std::uint32_t m_Now = 0;
  CInputRecorder m_Recorder;
};

TEST_F(InputRecorderTest, ARecordingIsSavedAndReplayedWithItsTimes) {
  m_Now = 1000;
  m_Recorder.StartRecording(true);
  KeyState[200] = 1;  // up
  At(1100);
  KeyState[200] = 0;
  At(1250);
  MouseDelta = {5, -3};
  At(1300);
  MouseDelta = {};
  SetMouseButtons(1);
  At(1320);
  At(1400);  // nothing changed
  const std::vector<InputEvent> recorded = {Key(kKeyUp, 1, 100), Key(kKeyUp, 0, 250),
                                            Mouse(0, 5, -3, 300), Mouse(1, 0, 0, 320)};
  ASSERT_EQ(std::vector<InputEvent>(m_Recorder.Events().begin(), m_Recorder.Events().end()),
            recorded);

  const std::string path = (m_Dir / "saved.rec").string();
  m_Recorder.StopAndSave(path.c_str());
  EXPECT_FALSE(m_Recorder.IsRecording());
  const std::string bytes = testsupport::ReadFile(path);
  ASSERT_EQ(bytes.size(), 5 * InputEvent::kSize);
  const unsigned char first[16] = {1, 109, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes.data(), first, 16), 0);
  EXPECT_EQ(bytes.substr(64), std::string(16, '\0'));  // the closing record comes last

  ResetInputState();
  SetKeyMode(1);
  MousePosition = {10, 10};
  m_Now = 5000;
  m_Recorder.PlaySequence("saved.rec");
  ASSERT_TRUE(m_Recorder.IsPlaying());
  EXPECT_EQ(m_Files.OpenCount(), 0u);
  At(5099);
  EXPECT_EQ(KeyState[200], 0);
  At(5100);
  EXPECT_EQ(KeyState[200], 1);
  At(5250);
  EXPECT_EQ(KeyState[200], 0);
  At(5300);
  EXPECT_EQ(MousePosition.x, 15);
  EXPECT_EQ(MousePosition.y, 7);
  EXPECT_EQ(MouseDelta.x, 5);
  EXPECT_EQ(MouseDelta.y, -3);
  EXPECT_TRUE(m_Recorder.IsPlaying());
  At(5320);
  EXPECT_EQ(MouseButtons, 1u);
  EXPECT_FALSE(m_Recorder.IsPlaying());  // the closing record ended it
  EXPECT_EQ(m_Recorder.Events().size(), 5u);
}

TEST_F(InputRecorderTest, MouseMovementIsRecordedOnlyWhenAsked) {
  m_Recorder.StartRecording(false);
  MouseDelta = {4, 4};
  At(10);
  SetMouseButtons(2);
  At(20);
  ASSERT_EQ(m_Recorder.Events().size(), 1u);
  EXPECT_EQ(m_Recorder.Events()[0], Mouse(2, 4, 4, 20));
}

TEST_F(InputRecorderTest, NothingIsReplayedBeforeItsTime) {
  m_Now = 1000;
  m_Recorder.PlaySequence(WriteSequence({Key(kKeyEscape, 1, 500), InputEvent{}}).c_str());
  At(1499);
  EXPECT_EQ(KeyState[1], 0);
  At(1500);
  EXPECT_EQ(KeyState[1], 1);
}

// On a slow frame a press and its release of one key or button fall due together; the input step
// reads states, so the second change waits, with every record after it, for the next frame.
TEST_F(InputRecorderTest, ASecondChangeOfTheSameKeyOrButtonWaitsForTheNextFrame) {
  struct Case {
    const char* what;
    std::vector<InputEvent> events;  // all due by the first frame
    std::uint32_t buttons[2];        // after the first frame, after the second
    std::uint8_t space[2];
  };
  const Case cases[] = {
      {"a key pressed and released",
       {Key(kKeySpace, 1, 10), Key(kKeySpace, 0, 20)},
       {0, 0},
       {1, 0}},
      {"a button pressed and released", {Mouse(1, 0, 0, 10), Mouse(0, 0, 0, 20)}, {1, 0}, {0, 0}},
      {"one button released as another is pressed",
       {Mouse(1, 0, 0, 10), Mouse(2, 0, 0, 20)},
       {1, 2},
       {0, 0}},
      {"a release waiting with the press of another key after it",
       {Mouse(1, 0, 0, 10), Mouse(0, 0, 0, 20), Key(kKeySpace, 1, 30)},
       {1, 0},
       {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayAllDueAtOnce(c.events);
    EXPECT_EQ(MouseButtons, c.buttons[0]);
    EXPECT_EQ(KeyState[57], c.space[0]);
    EXPECT_TRUE(m_Recorder.IsPlaying());
    At(1001);
    EXPECT_EQ(MouseButtons, c.buttons[1]);
    EXPECT_EQ(KeyState[57], c.space[1]);
    EXPECT_FALSE(m_Recorder.IsPlaying());  // the closing record needs no frame of its own
  }
}

// Changes of different keys and buttons, and moves, that fall due together land in one frame.
TEST_F(InputRecorderTest, ChangesOfDifferentKeysAndButtonsDueTogetherLandInOneFrame) {
  struct Case {
    const char* what;
    std::vector<InputEvent> events;
    std::uint32_t buttons;
    std::uint8_t space;
    std::uint8_t escape;
    std::int32_t x;
  };
  const Case cases[] = {
      {"two keys", {Key(kKeySpace, 1, 10), Key(kKeyEscape, 1, 20)}, 0, 1, 1, 0},
      {"a key and a button", {Key(kKeySpace, 1, 10), Mouse(1, 0, 0, 20)}, 1, 1, 0, 0},
      {"a button and a key", {Mouse(1, 0, 0, 10), Key(kKeySpace, 1, 20)}, 1, 1, 0, 0},
      {"two buttons", {Mouse(1, 0, 0, 10), Mouse(3, 0, 0, 20)}, 3, 0, 0, 0},
      {"a key pressed twice", {Key(kKeySpace, 1, 10), Key(kKeySpace, 1, 20)}, 0, 1, 0, 0},
      {"a move after a key", {Key(kKeySpace, 1, 10), Mouse(0, 25, 15, 20)}, 0, 1, 0, 25},
      {"a move after a button", {Mouse(1, 0, 0, 10), Mouse(1, 25, 15, 20)}, 1, 0, 0, 25},
      {"a press, a move, another key's press",
       {Mouse(1, 0, 0, 10), Mouse(1, 25, 15, 20), Key(kKeyEscape, 1, 30)},
       1,
       0,
       1,
       25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayAllDueAtOnce(c.events);
    EXPECT_EQ(MouseButtons, c.buttons);
    EXPECT_EQ(KeyState[57], c.space);
    EXPECT_EQ(KeyState[1], c.escape);
    EXPECT_EQ(MousePosition.x, c.x);
    EXPECT_FALSE(m_Recorder.IsPlaying());
  }
}

TEST_F(InputRecorderTest, ReplayedPositionsStayInsideTheReplayAreaWhateverTheDisplay) {
  MouseBounds = {0, 1023, 0, 767};
  MousePosition = {700, 500};
  m_Recorder.PlaySequence(
      WriteSequence({Mouse(0, 150, 150, 0), Mouse(0, -1000, 0, 10), InputEvent{}}).c_str());
  At(0);
  EXPECT_EQ(MousePosition.x, 799);
  EXPECT_EQ(MousePosition.y, 599);
  At(10);
  EXPECT_EQ(MousePosition.x, 0);
  EXPECT_EQ(MousePosition.y, 599);
}

TEST_F(InputRecorderTest, ASequenceWithoutItsClosingRecordPlaysWhatItHasAndEnds) {
  const std::string name = WriteSequence({Key(kKeyEscape, 1, 0), Key(kKeySpace, 1, 20)}, "partial");
  m_Recorder.PlaySequence(name.c_str());
  ASSERT_TRUE(m_Recorder.IsPlaying());
  EXPECT_EQ(m_Recorder.Events().size(), 2u);  // the cut record is not read
  At(10);
  EXPECT_EQ(KeyState[1], 1);
  EXPECT_TRUE(m_Recorder.IsPlaying());
  At(20);
  EXPECT_EQ(KeyState[57], 1);
  EXPECT_FALSE(m_Recorder.IsPlaying());
}

TEST_F(InputRecorderTest, RecordsThatNameNoKeyOrNoKindArePassedOver) {
  const std::vector<InputEvent> events = {{7, 1, 0, 1, 1, 0},  // an unknown kind
                                          Key(200, 1, 0),      // beyond the key indexes
                                          Key(kKeyEscape, 1, 0),
                                          InputEvent{}};
  const std::uint8_t before[256] = {};
  m_Recorder.PlaySequence(WriteSequence(events).c_str());
  At(0);
  EXPECT_EQ(KeyState[1], 1);
  KeyState[1] = 0;
  EXPECT_EQ(std::memcmp(KeyState, before, sizeof(before)), 0);
  EXPECT_FALSE(m_Recorder.IsPlaying());
}

TEST_F(InputRecorderTest, AFileThatCannotBeOpenedLeavesTheRecorderIdle) {
  m_Recorder.StartRecording(true);
  m_Recorder.PlaySequence("missing.rec");
  EXPECT_FALSE(m_Recorder.IsRecording());
  EXPECT_FALSE(m_Recorder.IsPlaying());
  m_Recorder.PlaySequence(nullptr);
  EXPECT_FALSE(m_Recorder.IsPlaying());

  SetDataFileAccess({});  // nothing to read through
  m_Recorder.PlaySequence(WriteSequence({InputEvent{}}).c_str());
  EXPECT_FALSE(m_Recorder.IsPlaying());
}

TEST_F(InputRecorderTest, AFileThatCannotBeMadeKeepsTheRecordingOn) {
  m_Recorder.StartRecording(true);
  KeyState[1] = 1;
  At(5);
  m_Recorder.StopAndSave((m_Dir / "no/such/folder/x.rec").string().c_str());
  EXPECT_TRUE(m_Recorder.IsRecording());
  EXPECT_EQ(m_Recorder.Events().size(), 2u);  // the closing record is in already

  const std::string path = (m_Dir / "x.rec").string();
  m_Recorder.StopAndSave(path.c_str());
  EXPECT_FALSE(m_Recorder.IsRecording());
  EXPECT_EQ(testsupport::ReadFile(path).size(), 2 * InputEvent::kSize);  // up to the first one
}

// A replay is written whole beside its name and put there: a link at the name is replaced, not
// written through, and a FIFO not waited on. A replay that cannot be put in place (a folder of
// the name) or cannot be begun (no folder) is said once in the log.
TEST_F(InputRecorderTest, AReplayIsWrittenWholeWhateverStandsAtItsName) {
  SetLogSwitch(true);
  constexpr std::size_t kSaved = 2 * InputEvent::kSize;
  for (const testsupport::PlantedCase& c : testsupport::kPlantedCases) {
    SCOPED_TRACE(c.what);
    const auto victim = m_Dir.Write("victim.txt", "untouched");
    const std::filesystem::path replay = m_Dir / "x.rec";
    ASSERT_TRUE(testsupport::Plant(c.kind, replay, victim));
    const bool folder = c.kind == testsupport::Planted::kFolder;
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      testsupport::DebugCapture log;
      m_Recorder.StartRecording(true);
      KeyState[1] = 1;
      At(5);
      m_Recorder.StopAndSave(replay.c_str());
      return !m_Recorder.IsRecording() && log.lines().size() == (folder ? 1u : 0u);
    }));
    EXPECT_EQ(testsupport::ReadFile(victim), "untouched");
    if (!folder) {
      ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(replay)));
      EXPECT_EQ(testsupport::ReadFile(replay).size(), kSaved);
    }
    EXPECT_EQ(testsupport::FolderNames(m_Dir.path()),
              (std::vector<std::string>{"victim.txt", "x.rec"}));
    std::filesystem::remove_all(replay);
  }

  testsupport::DebugCapture log;
  m_Recorder.StartRecording(true);
  m_Recorder.StopAndSave((m_Dir / "no/such/folder/x.rec").c_str());
  EXPECT_TRUE(m_Recorder.IsRecording());
  EXPECT_EQ(log.lines().size(), 1u);
  SetLogSwitch(false);
}

// A recorder killed while it wrote leaves its partial file beside the replay; the next save of
// that replay clears it, and keeps what another recorder still writes.
TEST_F(InputRecorderTest, ASaveClearsThePartialFilesOfKilledRecorders) {
  const std::filesystem::path replay = m_Dir / "x.rec";
  ASSERT_TRUE(testsupport::RunInChildren(1, [&](int) {
    auto* file = new platform::PartialFile;  // never ended: the process dies holding it
    return file->Create(replay, platform::kPartialSuffix) && std::fputs("cut", file->File()) >= 0 &&
           std::fflush(file->File()) == 0;
  }));
  ASSERT_EQ(testsupport::FolderNames(m_Dir.path()).size(), 1u);
  platform::PartialFile live;
  ASSERT_TRUE(live.Create(replay, platform::kPartialSuffix));

  m_Recorder.StartRecording(true);
  KeyState[1] = 1;
  At(5);
  m_Recorder.StopAndSave(replay.c_str());
  EXPECT_EQ(testsupport::ReadFile(replay).size(), 2 * InputEvent::kSize);
  EXPECT_EQ(testsupport::FolderNames(m_Dir.path()),
            (std::vector<std::string>{"x.rec", live.Path().filename().string()}));
}

TEST_F(InputRecorderTest, StoppingWritesNothing) {
  m_Recorder.StartRecording(true);
  m_Recorder.StopAndSave(nullptr);
  EXPECT_FALSE(m_Recorder.IsRecording());
  m_Recorder.StartDelay(true, 10);
  m_Recorder.Stop();
  EXPECT_FALSE(m_Recorder.IsRecording());
  EXPECT_FALSE(m_Recorder.IsPlaying());
  EXPECT_TRUE(std::filesystem::is_empty(m_Dir.path()));
}

TEST_F(InputRecorderTest, ADelayShowsTheLiveInputThatLate) {
  // Each frame starts with the input task's live movement, as in the program.
  const auto frame = [this](std::uint32_t now, std::int32_t dx = 0) {
    MouseDelta = {dx, 0};
    At(now);
  };
  MousePosition = {100, 100};
  m_Recorder.StartDelay(true, 300);
  m_Recorder.StartDelay(true, 5000);  // a delay runs already: ignored

  frame(50, 10);  // live movement: recorded, not shown yet
  EXPECT_EQ(MousePosition.x, 100);
  EXPECT_EQ(MouseDelta.x, 0);
  KeyState[200] = 1;
  frame(60);
  KeyState[200] = 0;  // live release
  frame(70);

  frame(349);
  EXPECT_EQ(MousePosition.x, 100);
  frame(350);
  EXPECT_EQ(MousePosition.x, 110);
  EXPECT_EQ(MouseDelta.x, 10);
  frame(355);
  EXPECT_EQ(MousePosition.x, 110);  // between events the delayed position stays
  EXPECT_EQ(MouseDelta.x, 0);
  frame(360);
  EXPECT_EQ(KeyState[200], 1);
  frame(365);  // the replayed press is not recorded again
  EXPECT_EQ(m_Recorder.Events().size(), 1u);
  frame(370);
  EXPECT_EQ(KeyState[200], 0);
  EXPECT_TRUE(m_Recorder.Events().empty());
  EXPECT_TRUE(m_Recorder.IsPlaying());
}

}  // namespace
