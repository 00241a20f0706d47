#include "game/puzzles/keypads.h"

#include <string>

#include "game/menus/menu_page.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

constexpr GridRect kZone{40, 50, 720, 380};
constexpr const char* kDigits[CKeypadInterface::kButtonCount] = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

const PuzzleClass& RowOf(const KeypadFiles& files) { return *FindPuzzleClass(files.m_Class); }

CInterfacePage::Shape ShapeOf(const KeypadFiles& files) {
  const PuzzleClass& row = RowOf(files);
  return {row.m_ObjectName, row.m_PageScript, row.m_InterfaceScript};
}

}  // namespace

CKeypadInterface::CKeypadInterface(const KeypadFiles& files, CInterface* previous)
    : CPuzzleInterface({false, false}, previous, 0), m_Files(files) {}

CKeypadInterface::~CKeypadInterface() {
  puzzle::SetBackCursor(false);
  CKeypadInterface::Destroy();
}

void CKeypadInterface::BuildItems() {
  const PuzzlePicture& picture = RowOf(m_Files).m_Pictures[0];
  AddPicture(picture.m_Item, picture.m_File);
  const puzzle::ScreenRect zone = puzzle::ToFractions(kZone);
  AddZone(puzzle::kPuzzleZone, zone.m_X, zone.m_Y, zone.m_Width, zone.m_Height);
  for (std::int32_t digit = 0; digit < kButtonCount; ++digit) {
    const std::string name = "VYX_Button" + std::to_string(digit);
    const std::string file =
        std::string("vyx\\") + m_Files.m_Prefix + "b_" + kDigits[digit] + ".VYX";
    CVyxItem* button = AddSprite(name.c_str(), file.c_str());
    button->SetVisible(true);
    button->SetScriptId(m_ScriptId);
    button->SetNotify(true, 0);
    button->m_Loop = false;
    // The first frame stays until the script animates the button.
    button->AnimSprite(false);
  }
}

void CKeypadInterface::Destroy() {
  CPuzzleInterface::Destroy();
  // Whatever a script set meanwhile, the normal cursor comes back.
  SetMenuCursorOverride(false);
}

void CKeypadInterface::Update(std::int32_t milliseconds) {
  CPuzzleInterface::Update(milliseconds);
  SetMenuCursorOverride(true);
}

void CKeypadInterface::Draw() {
  CInterface::Draw();
  for (CItem* item : Items()) item->OnPaint();
  for (CWidget* zone : Zones()) zone->Draw();
  if (CInterface* previous = GetPrevious()) previous->Draw();
}

void CKeypadInterface::ReleaseDisplay() {
  CInterface::ReleaseDisplay();
  PassDisplay(&CItem::ReleaseDisplay, &CInterface::ReleaseDisplay, &CWidget::ReleaseDisplay);
}

void CKeypadInterface::RestoreDisplay() {
  CInterface::RestoreDisplay();
  PassDisplay(&CItem::RestoreDisplay, &CInterface::RestoreDisplay, &CWidget::RestoreDisplay);
}

void CKeypadInterface::PassDisplay(void (CItem::*item)(), void (CInterface::*below)(),
                                   void (CWidget::*zone)()) {
  // The picture, the interface below, the zone, then the buttons.
  const std::vector<CItem*>& items = Items();
  if (!items.empty()) (items.front()->*item)();
  if (CInterface* previous = GetPrevious()) (previous->*below)();
  for (CWidget* widget : Zones()) (widget->*zone)();
  for (std::size_t i = 1; i < items.size(); ++i) (items[i]->*item)();
}

CKeypadPage::CKeypadPage(const KeypadFiles& files)
    : CInterfacePage(ShapeOf(files), -1), m_Files(files) {}

CInterface* CKeypadPage::MakeInterface(CInterface* previous) {
  return new CKeypadInterface(m_Files, previous);
}
