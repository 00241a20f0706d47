// Input sequences from their text source: the records, the refused lines, and a replay through the
// recorder that lands on the absolute positions whatever the mouse's place before.
#include "tools/input_sequence_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/input.h"

namespace {

// Cuts the built file into fixed kSize records; a tail shorter than a record is left out, which is
// why the test first asserts the size is a multiple of kSize.
std::vector<InputEvent> Records(const std::string& file) {
  std::vector<InputEvent> events;
  for (std::size_t at = 0; at + InputEvent::kSize <= file.size(); at += InputEvent::kSize) {
    events.push_back(InputEvent::Load(reinterpret_cast<const std::uint8_t*>(file.data() + at)));
  }
  return events;
}

// m_Code carries the button state and m_X, m_Y a relative move, as the expected list below uses
// them.
InputEvent Mouse(std::uint8_t buttons, std::int32_t dx, std::int32_t dy, std::uint32_t time) {
  InputEvent event;
  event.m_Type = InputEvent::kMouse;
  event.m_Code = buttons;
  event.m_X = dx;
  event.m_Y = dy;
  event.m_Time = time;
  return event;
}

// A key record keeps the key code in m_Code and the press state in m_X, 1 for down.
InputEvent Key(std::uint8_t key, bool down, std::uint32_t time) {
  InputEvent event;
  event.m_Type = InputEvent::kKey;
  event.m_Code = key;
  event.m_X = down ? 1 : 0;
  event.m_Time = time;
  return event;
}

TEST(InputSequenceWriter, StepsBecomeTimedRecordsAfterTheMoveToTheCorner) {
  const std::string source =
      "# open the panel\n"
      "wait 500\n"
      "move 400 300   # the middle\n"
      "\n"
      "click right\n"
      "move 100 550\n"
      "press left\n"
      "wait 50\n"
      "release left\n"
      "key down space\n"
      "wait 20\n"
      "key up 57\n";
  std::string error;
  const auto file = BuildInputSequence(source, &error);
  ASSERT_TRUE(file) << error;
  ASSERT_EQ(file->size() % InputEvent::kSize, 0u);
  // The first record moves by -100000 on both axes at time 0 to put the pointer in the corner, so
  // the absolute move to 400 300 becomes a delta of 400, 300 at 500, the time the wait added. A
  // click is a press at 500 and a release at 600. move 100 550 becomes -300, 250 from 400, 300.
  // space and 57 name the same key. An empty record ends the file. Comment lines and blank lines
  // give no record.
  const std::vector<InputEvent> expected = {Mouse(0, -100000, -100000, 0), Mouse(0, 400, 300, 500),
                                            Mouse(2, 0, 0, 500),           Mouse(0, 0, 0, 600),
                                            Mouse(0, -300, 250, 600),      Mouse(1, 0, 0, 600),
                                            Mouse(0, 0, 0, 650),           Key(57, true, 650),
                                            Key(57, false, 670),           InputEvent{}};
  EXPECT_EQ(Records(*file), expected);
}

TEST(InputSequenceWriter, ALineItCannotReadIsNamed) {
  const char* const refused[] = {"jump 3",    "wait",           "wait -5",      "wait 5 6",
                                 "move 1",    "move a 2",       "press middle", "click",
                                 "key down",  "key held space", "key down 0",   "key down 124",
                                 "move 1 2 3"};
  for (const char* line : refused) {
    std::string error;
    EXPECT_FALSE(BuildInputSequence(std::string("wait 1\n") + line + "\n", &error)) << line;
    EXPECT_NE(error.find("line 2"), std::string::npos) << line << ": " << error;
  }
}

TEST(InputSequenceWriter, TheReplayLandsOnTheAbsolutePositions) {
  const auto file =
      BuildInputSequence("move 400 300\nwait 10\nmove 799 0\nwait 10\nmove 5 6\n", nullptr);
  ASSERT_TRUE(file);
  std::uint32_t now = 1000;
  // The recorder's clock and file access are replaced by lambdas: opening hands back handle 1, and
  // each read copies the next bytes of the built file from a running position until they run out.
  SetRecorderClock([&now] { return now; });
  SetDataFileAccess(
      {[](std::uint32_t& handle, const char*, const char*) {
         handle = 1;
         return true;
       },
       [&file, at = std::size_t(0)](std::uint32_t, void* buffer, std::uint32_t count) mutable {
         const std::size_t n = std::min<std::size_t>(count, file->size() - at);
         std::memcpy(buffer, file->data() + at, n);
         at += n;
         return std::uint32_t(n);
       },
       [](std::uint32_t) {}});
  // The start lies far from the first target, so landing on 400, 300 shows that the corner move
  // cancels wherever the mouse was.
  MousePosition = {640, 470};  // wherever the mouse was
  CInputRecorder recorder;
  recorder.PlaySequence("any.rec");
  ASSERT_TRUE(recorder.IsPlaying());
  const std::pair<std::int32_t, std::int32_t> expected[] = {{400, 300}, {799, 0}, {5, 6}};
  for (const auto& [x, y] : expected) {
    // One Update per step, with the clock then advancing by the 10 of each wait; a fourth Update,
    // past the last record, ends the playback.
    recorder.Update(10);
    EXPECT_EQ(MousePosition.x, x);
    EXPECT_EQ(MousePosition.y, y);
    now += 10;
  }
  recorder.Update(10);
  EXPECT_FALSE(recorder.IsPlaying());
  // The hooks are cleared with empty values so later tests do not read this file or clock.
  SetDataFileAccess({});
  SetRecorderClock({});
}

}  // namespace
