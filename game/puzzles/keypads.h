#pragma once
// The three keypads: a picture, one zone and ten button sprites over the interface below. They
// differ only in their files, so one template over the file prefix builds all three; which code
// opens what is the interface script's, which hears the buttons' SpriteNotify events.
#include <cstdint>

#include "game/puzzles/puzzle_frame.h"

struct KeypadFiles {
  const char* m_Class;   // the row of the class table: scripts, picture and its item name
  const char* m_Prefix;  // the buttons' files: "vyx\<prefix>b_<digit>.VYX"
};

class CKeypadInterface : public CPuzzleInterface {
 public:
  static constexpr std::int32_t kButtonCount = 10;

  CKeypadInterface(const KeypadFiles& files, CInterface* previous);
  ~CKeypadInterface() override;

  void Destroy() override;
  // The keypad cursor is forced again every frame, so a script changes it for one frame at most.
  void Update(std::int32_t milliseconds) override;
  void Draw() override;
  void ReleaseDisplay() override;
  void RestoreDisplay() override;

 protected:
  void BuildItems() override;

 private:
  void PassDisplay(void (CItem::*item)(), void (CInterface::*below)(), void (CWidget::*zone)());

  const KeypadFiles& m_Files;
};

class CKeypadPage : public CInterfacePage {
 public:
  explicit CKeypadPage(const KeypadFiles& files);

 protected:
  CInterface* MakeInterface(CInterface* previous) override;

 private:
  const KeypadFiles& m_Files;
};

template <const KeypadFiles& Files>
class TKeypad : public CKeypadPage {
 public:
  explicit TKeypad(std::int32_t = -1) : CKeypadPage(Files) {}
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
