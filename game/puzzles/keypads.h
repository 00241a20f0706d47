#pragma once
// The three keypads: a picture, one zone and ten button sprites over the interface below. They
// differ only in their files, so one class over the file prefix builds all three; which code
// opens what is the interface script's, which hears the buttons' SpriteNotify events.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "game/puzzles/sprite_panel.h"

struct KeypadFiles {
  const char* m_Class;   // the row of the class table: scripts, picture and its item name
  const char* m_Prefix;  // the buttons' files: "vyx\<prefix>b_<digit>.VYX"
};

inline constexpr std::size_t kKeypadButtons = 10;

// A keypad's ten button rows, their files made from its prefix.
class KeypadButtons {
 public:
  explicit KeypadButtons(const KeypadFiles& files);
  std::span<const puzzle::SpriteSpec> Rows() const { return m_Rows; }

 private:
  std::array<std::string, kKeypadButtons> m_Files;
  std::array<puzzle::SpriteSpec, kKeypadButtons> m_Rows;
};

class CKeypadInterface : public CSpritePanel {
 public:
  static constexpr std::int32_t kButtonCount = kKeypadButtons;
  // The keypad cursor forced every frame, so a script changes it for one frame at most; the
  // normal cursor back at the end, whatever a script set meanwhile.
  enum Step : std::uint8_t { kKeypadCursor };

  // The rows must outlive the interface.
  CKeypadInterface(const KeypadFiles& files, std::span<const puzzle::SpriteSpec> buttons,
                   CInterface* previous);

 protected:
  void ClassStep(puzzle::PanelOp op, std::uint8_t, std::int32_t) override;
};

class CKeypadPage : public CInterfacePage {
 public:
  CKeypadPage(const KeypadFiles& files, std::span<const puzzle::SpriteSpec> buttons);

 protected:
  CInterface* MakeInterface(CInterface* previous) override;

 private:
  const KeypadFiles& m_Files;
  std::span<const puzzle::SpriteSpec> m_Buttons;
};

template <const KeypadFiles& Files>
class TKeypad : public CKeypadPage {
 public:
  explicit TKeypad(std::int32_t = -1) : CKeypadPage(Files, Buttons()) {}

 private:
  static std::span<const puzzle::SpriteSpec> Buttons() {
    static const KeypadButtons buttons(Files);
    return buttons.Rows();
  }
};

namespace puzzle {
inline constexpr KeypadFiles kKeypad1{"CPuzzleJaKeypad1", "p_ja_keypad1_"};
inline constexpr KeypadFiles kKeypad2{"CPuzzleJaKeypad2", "p_ja_keypad2_"};
inline constexpr KeypadFiles kKeypad3{"CPuzzleJaKeypad3", "p_ja_keypad3_"};
}  // namespace puzzle

class CPuzzleJaKeypad1 : public TKeypad<puzzle::kKeypad1> {
  using TKeypad::TKeypad;
};
class CPuzzleJaKeypad2 : public TKeypad<puzzle::kKeypad2> {
  using TKeypad::TKeypad;
};
class CPuzzleJaKeypad3 : public TKeypad<puzzle::kKeypad3> {
  using TKeypad::TKeypad;
};
