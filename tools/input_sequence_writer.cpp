/*
 * Builds input sequence files from step lines or from direct calls. CInputSequenceWriter collects
 * InputEvent records stamped with a running time, which Wait alone advances. MoveTo turns an
 * absolute position into a relative mouse record, Press and Release change the button mask and
 * emit a zero move that carries it, and Key emits a key record. Build serializes the records and
 * then one default record as the end. BuildInputSequence feeds each line to Step and stops at the
 * first line Step refuses.
 */
#include "tools/input_sequence_writer.h"

#include <charconv>
#include <sstream>

#include "framework/input.h"

namespace {

// Far enough to reach the corner from anywhere in the replay area.
constexpr std::int32_t kToCorner = -100000;
// Milliseconds between a click's press and release records.
constexpr std::uint32_t kClickHold = 100;

struct KeyName {
  const char* m_Name;
  std::uint8_t m_Index;
};
constexpr KeyName kKeyNames[] = {{"space", 57}, {"escape", kKeyEscape}, {"enter", kKeyEnter}};

template <class Number>
bool ReadNumber(const std::string& word, Number& value) {
  const char* end = word.data() + word.size();
  const auto [at, fault] = std::from_chars(word.data(), end, value);
  return fault == std::errc() && at == end;
}

bool ReadButton(const std::string& word, std::uint8_t& button) {
  if (word == "left")
    button = CInputSequenceWriter::kLeft;
  else if (word == "right")
    button = CInputSequenceWriter::kRight;
  else
    return false;
  return true;
}

bool ReadKey(const std::string& word, std::uint8_t& key) {
  for (const KeyName& name : kKeyNames) {
    if (word == name.m_Name) {
      key = name.m_Index;
      return true;
    }
  }
  // A number must lie from 1 to kKeyIndexCount - 1; from_chars into a uint8_t fails above 255.
  return ReadNumber(word, key) && key > 0 && key < kKeyIndexCount;
}

// One line's step; false when the line says something else.
bool Step(CInputSequenceWriter& writer, std::istringstream& words) {
  std::string verb;
  // A line that was empty or held only a comment.
  if (!(words >> verb)) return true;  // a blank line
  std::string a;
  std::string b;
  // Reads at most two arguments; a missing one stays empty, and each verb's check refuses an empty
  // word it needs.
  words >> a >> b;
  std::string rest;
  if (words >> rest) return false;
  std::uint8_t button = 0;
  if (verb == "wait") {
    std::uint32_t milliseconds = 0;
    // "wait 10 20" fails, because b must be empty.
    if (!b.empty() || !ReadNumber(a, milliseconds)) return false;
    writer.Wait(milliseconds);
  } else if (verb == "move") {
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (!ReadNumber(a, x) || !ReadNumber(b, y)) return false;
    writer.MoveTo(x, y);
  } else if (verb == "press" || verb == "release" || verb == "click") {
    if (!b.empty() || !ReadButton(a, button)) return false;
    // click runs all three steps, press, 100 ms wait and release; press and release each run only
    // their own.
    if (verb != "release") writer.Press(button);
    if (verb == "click") writer.Wait(kClickHold);
    if (verb != "press") writer.Release(button);
  } else if (verb == "key") {
    std::uint8_t key = 0;
    if ((a != "down" && a != "up") || !ReadKey(b, key)) return false;
    writer.Key(key, a == "down");
  } else {
    return false;
  }
  return true;
}

}  // namespace

// The first record steps -100000 on both axes into the corner, where m_X and m_Y start at 0, so
// later steps are measured from the corner.
CInputSequenceWriter::CInputSequenceWriter() { Mouse(kToCorner, kToCorner); }

void CInputSequenceWriter::Mouse(std::int32_t dx, std::int32_t dy) {
  InputEvent event;
  event.m_Type = InputEvent::kMouse;
  event.m_Code = m_Buttons;
  event.m_X = dx;
  event.m_Y = dy;
  event.m_Time = m_Time;
  m_Events.push_back(event);
}

void CInputSequenceWriter::MoveTo(std::int32_t x, std::int32_t y) {
  // MoveTo(10, 5) then MoveTo(4, 5) records the steps (10, 5) and (-6, 0).
  Mouse(x - m_X, y - m_Y);
  m_X = x;
  m_Y = y;
}

void CInputSequenceWriter::Press(std::uint8_t button) {
  m_Buttons |= button;
  Mouse(0, 0);
}

void CInputSequenceWriter::Release(std::uint8_t button) {
  m_Buttons &= std::uint8_t(~button);
  Mouse(0, 0);
}

void CInputSequenceWriter::Key(std::uint8_t key, bool down) {
  InputEvent event;
  event.m_Type = InputEvent::kKey;
  event.m_Code = key;
  // The down flag travels in m_X: 1 for down, 0 for up.
  event.m_X = down ? 1 : 0;
  event.m_Time = m_Time;
  m_Events.push_back(event);
}

std::string CInputSequenceWriter::Build() const {
  // Room for one more record, the closing one.
  std::string file((m_Events.size() + 1) * InputEvent::kSize, '\0');
  auto* bytes = reinterpret_cast<std::uint8_t*>(file.data());
  for (const InputEvent& event : m_Events) {
    event.Store(bytes);
    bytes += InputEvent::kSize;
  }
  InputEvent end;
  end.Store(bytes);
  return file;
}

std::optional<std::string> BuildInputSequence(std::string_view source, std::string* error) {
  CInputSequenceWriter writer;
  std::istringstream lines{std::string(source)};
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    if (!Step(writer, words)) {
      if (error != nullptr)
        *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
      return std::nullopt;
    }
  }
  return writer.Build();
}
