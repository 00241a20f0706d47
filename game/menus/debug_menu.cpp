/*
 * Builds the testers' page. The constructor copies the fixed level table, and Create puts a
 * background picture on the root, adds a back button, then one text button per level stacked down
 * the screen, then initializes the script. Update runs the base step and the script step, stopping
 * if either closes the interface, and only then sets the cursor override; Destroy clears it after
 * the base teardown.
 */
#include "game/menus/debug_menu.h"

#include <iterator>

#include "engine/core.h"
#include "framework/log.h"
#include "framework/script_calls.h"
#include "game/menus/menu_page.h"
#include "ui/button_item.h"
#include "ui/jpeg_item.h"
#include "ui/widget.h"

namespace {

struct LevelRow {
  const char* m_Name;
  std::int32_t m_TextId;
};
constexpr LevelRow kLevels[] = {
    {"LevelBar", 445},
    {"LevelCauseway", 449},
    {"LevelDesertHouseDry", 425},
    {"LevelDesertHouse", 426},
    {"LevelEvanyStreet", 428},
    {"LevelJakarIsland", 429},
    {"LevelJakarIslandInterior", 450},
    {"LevelKahleenasHouse", 430},
    {"LevelLaunchpad", 451},
    {"LevelMarket", 435},
    {"LevelMerariCave", 441},
    {"LevelMerariPalace", 440},
    {"LevelNehliBough", 436},
    {"LevelNehliCliff", 452},
    {"LevelNehliInterior", 438},
    {"LevelNehliTreeBase", 437},
    {"LevelOutpost", 431},
    {"LevelPod", 453},
    {"LevelPrison", 439},
    {"LevelPutak", 448},
    {"LevelRoysCrashSite", 432},
    {"LevelSpaceportInterior", 434},
    {"LevelSubwayCliff", 427},
};

// Level names are cut to this many characters when they are copied.
constexpr std::size_t kMaxLevelName = 255;
// Positions are fractions of the screen: 300/800 puts each level button at 0.375 of the width.
constexpr float kLevelX = 300.0f / 800.0f;
constexpr float kFirstLevelY = 1.0f / 60.0f;
// Rows are 1/24 apart, so the 23rd level (i = 22) sits at 1/60 + 22/24, about 0.933.
constexpr float kLevelStep = 1.0f / 24.0f;
constexpr std::int32_t kLevelAnchor = 2;
constexpr std::int32_t kLevelItemAlign = 1;
constexpr float kBackX = 0.04f;
constexpr float kBackY = 0.82f;

// The three text colours: normal, hover and disabled, in that order.
constexpr std::uint32_t kNormal = 0xFFF8F094;
constexpr std::uint32_t kHover = 0xFFF5F8D6;
constexpr std::uint32_t kDisabled = 0xFF8D8F7B;

}  // namespace

DebugMenuInterface::DebugMenuInterface() {
  for (const LevelRow& row : kLevels) {
    m_Levels.push_back({std::string(row.m_Name).substr(0, kMaxLevelName), row.m_TextId});
  }
}

DebugMenuInterface::~DebugMenuInterface() {
  // Destroy runs only if the interface has not already been retired.
  if (!IsRetired()) DebugMenuInterface::Destroy();
}

bool DebugMenuInterface::Create(const char* scriptFile) {
  if (!CInterface::Create(scriptFile)) return false;
  CCore& core = *CCore::GetInstance();
  auto* picture = new CJpegItem();
  picture->Create("MainMenuBG", "Jpg\\I_debug_bg.jpg", &core.Window(), 0.0f, 0.0f);
  picture->SetVisible(true);
  // The root widget owns the picture through its item.
  m_Root->m_Item.Own(picture);
  m_Root->m_ItemAlign = CWidget::kDefaultItemAlign;

  auto* back = new CButtonItem();
  // The back button has a sprite file and no caption.
  back->Create("BackGem", "Vyx\\I_backgem.VYX", nullptr, 0, 0.0f, 0.0f, 0.0f, 800, 600, 0.0f, 0);
  AddButton("BackGem", kBackX, kBackY, 0, back, CWidget::kDefaultItemAlign);

  for (std::size_t i = 0; i < m_Levels.size(); ++i) {
    const LevelRecord& level = m_Levels[i];
    WriteLog("%s", level.m_Name.c_str());
    auto* button = new CButtonItem();
    const std::string caption = core.Texts().GetText(level.m_TextId);
    // The button is named after the level and captioned from the text table; it has no sprite
    // file.
    button->Create(level.m_Name.c_str(), nullptr, caption.c_str(), 0, 0.0f, 0.0f, 0.0f, 800, 600,
                   0.0f, 0);
    button->SetTextColors(&kNormal, &kHover, &kDisabled);
    // Every level shares the widget name kLevelWidget; only the button names differ.
    AddButton(kLevelWidget, kLevelX, kFirstLevelY + float(i) * kLevelStep, kLevelAnchor, button,
              kLevelItemAlign);
  }
  // The script is initialized only after every button exists.
  core.Scripts().InitializeScript(m_ScriptId);
  return true;
}

// The button reports to this interface's script, with the interface's address as the notify value.
// A widget sized -1 by -1 holds it and owns it, and the root owns the widget.
void DebugMenuInterface::AddButton(const char* widget, float x, float y, std::int32_t anchor,
                                   CItem* button, std::int32_t itemAlign) {
  button->SetScriptId(m_ScriptId);
  button->SetNotify(true, reinterpret_cast<std::uintptr_t>(this));
  auto* holder = new CWidget(widget, x, y, -1.0f, -1.0f, anchor, -1, true, false);
  holder->m_Item.Own(button);
  holder->m_ItemAlign = itemAlign;
  m_Root->AddWidget(holder, false);
}

void DebugMenuInterface::Update(std::int32_t milliseconds) {
  // A widget's handler or the interface script's update may close the page, and this interface
  // with it.
  if (!LivesOn(*this, [&] { CInterface::Update(milliseconds); })) return;
  if (!LivesOn(*this, [&] {
        CCore::GetInstance()->Scripts().ScriptUpdate(m_ScriptId,
                                                     static_cast<std::uint32_t>(milliseconds));
      })) {
    return;
  }
  // Set only when both steps left the interface alive.
  SetMenuCursorOverride(true);
}

void DebugMenuInterface::Destroy() {
  CInterface::Destroy();
  SetMenuCursorOverride(false);
}
