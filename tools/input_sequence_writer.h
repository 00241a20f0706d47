#pragma once
// Writes input sequence files (16-byte records, the recorder's own, ending with a record of type
// 0) from waits, absolute mouse positions, button and key presses: the recorded input of the
// program's replays. The replay moves the mouse by relative steps clamped to its area, so a
// sequence first moves to the top-left corner and every later position becomes a step from the
// last one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/input_recorder.h"

class CInputSequenceWriter {
 public:
  static constexpr std::uint8_t kLeft = 1;
  static constexpr std::uint8_t kRight = 2;

  CInputSequenceWriter();

  void Wait(std::uint32_t milliseconds) { m_Time += milliseconds; }
  void MoveTo(std::int32_t x, std::int32_t y);
  // `button` is kLeft or kRight.
  void Press(std::uint8_t button);
  void Release(std::uint8_t button);
  // `key` is a key index (framework/input.h).
  void Key(std::uint8_t key, bool down);

  // The records and the closing one.
  std::string Build() const;
  const std::vector<InputEvent>& Events() const { return m_Events; }

 private:
  void Mouse(std::int32_t dx, std::int32_t dy);

  std::vector<InputEvent> m_Events;
  std::uint32_t m_Time = 0;
  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;
  std::uint8_t m_Buttons = 0;
};

// Reads a sequence source, one step a line ('#' starts a comment):
//   wait MS | move X Y | press left|right | release left|right | click left|right
//   | key down|up KEY        (KEY: a key index, or space, escape, enter)
// "click" is a press, 100 ms and a release. Nothing, with `error` naming the line, on a line it
// does not read.
std::optional<std::string> BuildInputSequence(std::string_view source, std::string* error);
