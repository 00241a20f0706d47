/*
 * Builds the three keypads through one interface class. KeypadButtons makes a keypad's ten sprite
 * rows from its file prefix. CKeypadPage takes names and scripts from the class table's row and
 * creates a CKeypadInterface over those rows. The interface's one class step forces the keypad
 * cursor on each update and turns it off on destroy.
 */
#include "game/puzzles/keypads.h"

#include "game/menus/menu_page.h"

namespace {

using namespace puzzle::steps;
using puzzle::PanelStep;

// One zone, at grid x 40, y 50, 720 by 380 pixels.
constexpr puzzle::ZoneSpec kZones[] = {{puzzle::kPuzzleZone, {40, 50, 720, 380}}};
// Index d gives button d's sprite name here and its digit word in kDigits; the two tables must
// stay in the same order.
constexpr const char* kNames[kKeypadButtons] = {
    "VYX_Button0", "VYX_Button1", "VYX_Button2", "VYX_Button3", "VYX_Button4",
    "VYX_Button5", "VYX_Button6", "VYX_Button7", "VYX_Button8", "VYX_Button9"};
constexpr const char* kDigits[kKeypadButtons] = {"zero", "one", "two",   "three", "four",
                                                 "five", "six", "seven", "eight", "nine"};

// The same step appears in the update and destroy lists; ClassStep tells the two apart by the
// operation.
constexpr PanelStep kCursor = Class(CKeypadInterface::kKeypadCursor);
constexpr PanelStep kCreate[] = {kBase, kAllPictures, kAllZones, kAllSprites, kScript};
// The interface below is drawn over the keypad but not updated by it, nor is the picture.
constexpr PanelStep kUpdate[] = {kBase, kScript, kAllZones, kAllSprites, kCursor};
constexpr PanelStep kDraw[] = {kBase, kAllPictures, kAllSprites, kAllZones, kPrevious};
constexpr PanelStep kDisplay[] = {kBase, kAllPictures, kPrevious, kAllZones, kAllSprites};
constexpr PanelStep kDestroy[] = {kAllZones, kAllPictures, kAllSprites, kScript,
                                  kPrevious, kBase,        kCursor};

// The page takes its object name, page script and interface script from the class's row.
CInterfacePage::Shape ShapeOf(const KeypadFiles& files) {
  const PuzzleClass& row = *FindPuzzleClass(files.m_Class);
  return {row.m_ObjectName, row.m_PageScript, row.m_InterfaceScript};
}

}  // namespace

// The rows keep c_str pointers into m_Files, so they stay valid only while this object lives;
// TKeypad holds it in a function-local static.
KeypadButtons::KeypadButtons(const KeypadFiles& files) {
  for (std::size_t digit = 0; digit < kKeypadButtons; ++digit) {
    // For prefix "p_ja_keypad1_" and digit 3, this gives "vyx\p_ja_keypad1_b_three.VYX".
    m_Files[digit] = std::string("vyx\\") + files.m_Prefix + "b_" + kDigits[digit] + ".VYX";
    // Shown, answering anywhere in the frame, played once; the first frame stays until the
    // script animates the button.
    m_Rows[digit] = {
        kNames[digit], m_Files[digit].c_str(), puzzle::kReferenceHeight, true, true, false, false,
        true};
  }
}

CKeypadInterface::CKeypadInterface(const KeypadFiles& files,
                                   std::span<const puzzle::SpriteSpec> buttons,
                                   CInterface* previous)
    : CSpritePanel({puzzle::ClassPictures(files.m_Class),
                    kZones,
                    buttons,
                    {kCreate, kUpdate, kDraw, kDisplay, kDisplay, kDestroy},
                    false},
                   previous, 0) {}

// The index is ignored. Every update sets the override again, and Destroy clears it.
void CKeypadInterface::ClassStep(puzzle::PanelOp op, std::uint8_t, std::int32_t) {
  if (op == puzzle::PanelOp::kUpdate) SetMenuCursorOverride(true);
  if (op == puzzle::PanelOp::kDestroy) SetMenuCursorOverride(false);
}

// The page's variant is always -1; the interface is given variant 0.
CKeypadPage::CKeypadPage(const KeypadFiles& files, std::span<const puzzle::SpriteSpec> buttons)
    : CInterfacePage(ShapeOf(files), -1), m_Files(files), m_Buttons(buttons) {}

CInterface* CKeypadPage::MakeInterface(CInterface* previous) {
  return new CKeypadInterface(m_Files, m_Buttons, previous);
}
