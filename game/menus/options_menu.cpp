/*
 * Runs the options screen. The constructor reads the volume and subtitle options and keeps both as
 * the opened values. Create builds the root's widgets, then sets the full bar's clip and the check
 * box frame from those values. OnWidgetEvent turns clicks into the subtitle toggle, the start of a
 * drag or the jump back to the main menu. Update moves the clip and the mixer volume with the
 * mouse during a drag. The destructor, unless the interface is already retired, stores what
 * changed and destroys.
 */
#include "game/menus/options_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core.h"
#include "framework/config_number.h"
#include "framework/input.h"
#include "framework/script_calls.h"
#include "game/game_options.h"
#include "game/menus/menu_page.h"
#include "game/menus/menu_screen.h"
#include "media/sound_manager_ex.h"
#include "platform/files/file_lock.h"
#include "ui/button_item.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "ui/vyx_sprite.h"
#include "ui/widget.h"

namespace {

constexpr float kTextX = 0.375f;
constexpr float kBarX = 0.53125f;
constexpr float kVolumeY = 1.0f / 3.0f;
constexpr float kSubtitleY = 0.5f;
constexpr float kBackX = 0.04f;
constexpr float kBackY = 0.82f;
constexpr std::int32_t kVolumeTextId = 421;
constexpr std::int32_t kSubtitleTextId = 420;
constexpr std::uint32_t kTextShadow = 0xFF323232;

// A whole percentage as a volume of 0 to 1: a hand-edited value outside the range would place
// the clip off the slider.
float VolumeOf(std::int32_t percent) { return float(std::clamp(percent, 0, 100)) * 0.01f; }

CTxtItem* MakeLabel(const char* name, std::int32_t textId) {
  CTxtItem* text = menuscreen::MakeText(name, textId, 0, 0.0f, 0.0f, 0, 0, -1.0f, -1.0f);
  text->m_Shadow = true;
  text->m_ShadowColour = kTextShadow;
  return text;
}

}  // namespace

// Example: a number of 250 is clamped to 100 and gives 1.0; -5 gives 0.
float OptionsMenuInterface::VolumeFromOption(std::string_view text) {
  return VolumeOf(ConfigNumber(text));
}

// The members are initialized in declaration order, so m_OpenedPercent is taken from the clamped,
// rounded m_Volume, not from the raw option. A stored 150 opens as 100 and is written back only if
// the player moves away from 100.
OptionsMenuInterface::OptionsMenuInterface()
    : m_Volume(VolumeOf(NumberOption(kVolumeOption))),
      m_Subtitles(NumberOption(kSubtitlesOption)),
      m_OpenedPercent(VolumePercent()),
      m_OpenedSubtitles(m_Subtitles) {}

// Rounded rather than truncated, because a volume times 100 can land just under a whole number,
// such as 28.99 for 29.
std::int32_t OptionsMenuInterface::VolumePercent() const {
  return static_cast<std::int32_t>(std::lround(m_Volume * 100.0f));
}

// Called by qualified name so this class's version runs, and only when the interface is not
// already retired, so the settings are stored and the interface destroyed at most once.
OptionsMenuInterface::~OptionsMenuInterface() {
  if (!IsRetired()) OptionsMenuInterface::OnRetire();
}

void OptionsMenuInterface::OnRetire() {
  StoreSettings();
  OptionsMenuInterface::Destroy();
}

void OptionsMenuInterface::StoreSettings() {
  // Only what the player changed here: another game run from the same folder may have changed
  // the other setting since this page read it.
  CCore& core = *CCore::GetInstance();
  // The game stands still while the writes wait for the file's lock: together no longer than
  // one write would.
  const platform::SharedLockDeadline together;
  // Compared as whole percentages: a drag that ends within half a percent of the opened volume
  // writes nothing.
  if (VolumePercent() != m_OpenedPercent) {
    core.SetOption(kVolumeOption, std::to_string(VolumePercent()));
  }
  if (m_Subtitles != m_OpenedSubtitles) {
    core.SetOption(kSubtitlesOption, std::to_string(m_Subtitles));
  }
}

CWidget* OptionsMenuInterface::AddChild(const char* name, float x, float y, CItem* item,
                                        bool enabled) {
  auto* widget = new CWidget(name, x, y, -1.0f, -1.0f, 0, -1, true, false);
  widget->m_Item.Own(item);
  m_Root->AddWidget(widget, false);
  widget->SetEnabled(enabled);
  return widget;
}

bool OptionsMenuInterface::Create(const char* scriptFile) {
  // Nothing is built when the base Create fails.
  if (!CInterface::Create(scriptFile)) return false;
  menuscreen::SetBackground(*m_Root, "Jpg\\I_options_bg.jpg");

  auto* back = new CButtonItem();
  back->Create(kBackWidget, "Vyx\\I_backgem.VYX", nullptr, 0, 0.0f, 0.0f, 0.0f,
               menuscreen::kReferenceWidth, menuscreen::kReferenceHeight, 0.0f, 0);
  menuscreen::SendEventsTo(*back, *this);
  m_BackWidget = AddChild(kBackWidget, kBackX, kBackY, back, true);
  AddChild("VolumeText", kTextX, kVolumeY, MakeLabel("VolumeText_TXT", kVolumeTextId), false);
  // The empty bar and the full bar share one place. The empty bar's widget is disabled; the full
  // bar's widget, clipped at the volume, is the one that takes clicks.
  m_BarWidget = AddChild(kBarWidget, kBarX, kVolumeY,
                         menuscreen::MakeSprite("Volume50", "Vyx\\I_Volume_50.VYX"), false);
  CVyxItem* fullBar = menuscreen::MakeSprite("Volume100", "Vyx\\I_Volume_100.VYX");
  m_FullBar = fullBar;
  m_SliderWidget = AddChild(kSliderWidget, kBarX, kVolumeY, fullBar, true);
  AddChild("SubtitleText", kTextX, kSubtitleY, MakeLabel("SubtitleText_TXT", kSubtitleTextId),
           false);
  CVyxItem* checkBox = menuscreen::MakeSprite("Subcheckbox", "Vyx\\I_checkbox.VYX");
  checkBox->m_Loop = false;
  checkBox->m_Animate = false;
  m_CheckBox = checkBox;
  // The frame is set from m_Subtitles before the widget exists; ShowCheckBox only needs the weak
  // reference.
  ShowCheckBox();
  m_CheckWidget = AddChild(kBarWidget, kBarX, kSubtitleY, checkBox, true);

  // Runs after the slider's widget is added, because PlaceClip returns early without it.
  PlaceClip();
  CCore::GetInstance()->Scripts().InitializeScript(m_ScriptId);
  return true;
}

// Example: a slider at x 0.5 and width 0.2, volume 0.5 and a 1024-pixel screen give a right clip
// edge of (0.5 + 0.1) * 1024 = 614.
void OptionsMenuInterface::PlaceClip() {
  CVyxItem* fullBar = FullBar();
  CWidget* slider = SliderWidget();
  // Without the bar, the slider or a loaded sprite, the clip stays as it is.
  if (fullBar == nullptr || slider == nullptr || fullBar->GetSprite() == nullptr) return;
  const float edge = (slider->m_X + slider->m_Width * m_Volume) *
                     float(CCore::GetInstance()->Display().m_ScreenWidth);
  CVyxSprite::Clip clip = fullBar->GetSprite()->GetClip();
  clip.m_Right = static_cast<std::int32_t>(edge);
  fullBar->GetSprite()->SetClip(clip);
}

void OptionsMenuInterface::ShowCheckBox() {
  CVyxItem* checkBox = CheckBox();
  if (checkBox == nullptr) return;
  // Frame 1 only when subtitles are on and the sprite has at least two frames; otherwise frame 0.
  checkBox->m_CurrentFrame = m_Subtitles != 0 && checkBox->m_FrameCount >= 2 ? 1 : 0;
}

void OptionsMenuInterface::OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t) {
  switch (kind) {
    case kEnter:
      // Entering any other widget clears the flag, so it holds only while the slider was the last
      // widget entered.
      m_OverSlider = widget != nullptr && m_SliderWidget == widget;
      break;
    case kLeave:
      if (widget != nullptr && m_SliderWidget == widget) m_OverSlider = false;
      break;
    case kClic:
      if (widget == nullptr) break;
      if (m_BackWidget == widget) {
        CCore& core = *CCore::GetInstance();
        // The main menu is started by its key in the page table after this page is stopped.
        core.StopPuzzle();
        core.StartPuzzle("mainmenu");
      } else if (m_CheckWidget == widget) {
        // Any nonzero value counts as on and becomes 0; 0 becomes 1.
        m_Subtitles = m_Subtitles != 0 ? 0 : 1;
        ShowCheckBox();
      } else if (m_SliderWidget == widget) {
        // A click starts a drag only while the last enter event left the mouse over the slider.
        m_Dragging = m_OverSlider;
      }
      break;
    case kRelease:
      // Any release ends the drag, wherever it happens.
      m_Dragging = false;
      break;
    default:
      break;
  }
}

void OptionsMenuInterface::Update(std::int32_t milliseconds) {
  // Each step that may run a script may close the page, and this interface with it: the
  // widgets' handlers, their items' handlers and the interface script's update.
  if (!LivesOn(*this, [&] { CInterface::Update(milliseconds); })) return;
  CCore& core = *CCore::GetInstance();
  CVyxItem* fullBar = FullBar();
  CWidget* slider = SliderWidget();
  if (m_Dragging && fullBar != nullptr && slider != nullptr) {
    const std::int32_t mouseX = MousePosition.x;
    if (CVyxSprite* sprite = fullBar->GetSprite()) {
      CVyxSprite::Clip clip = sprite->GetClip();
      clip.m_Right = mouseX;  // the bar follows the raw mouse; only the volume is kept in range
      sprite->SetClip(clip);
    }
    // Example: on an 800-pixel screen a mouse at 500 gives a ratio of 0.625; with the slider's
    // left at 0.53125 and a width of 0.25, the volume is 0.09375 / 0.25 = 0.375. Left of the
    // slider, or with no width, it is 0; past the right end it is 1.
    const float ratio = float(mouseX) / float(core.Display().m_ScreenWidth);
    const float left = slider->m_X;
    const float width = fullBar->GetWidth();
    m_Volume = ratio < left || width <= 0.0f ? 0.0f : std::min((ratio - left) / width, 1.0f);
    // The mixer follows the drag at once; the option store gets the value only when the interface
    // is deleted.
    TheSystemMixer().SetWaveOutVolume(m_Volume);
  }
  for (const CWeak<CWidget>& widget : {m_BarWidget, m_SliderWidget}) {
    if (widget && !LivesOn(*this, [&] { widget->Update(milliseconds); })) return;
  }
  if (!LivesOn(*this, [&] {
        core.Scripts().ScriptUpdate(m_ScriptId, static_cast<std::uint32_t>(milliseconds));
      })) {
    return;
  }
  // Reached only in a frame the interface survived, and it sets the menu cursor again each time.
  SetMenuCursorOverride(true);
}

void OptionsMenuInterface::Draw() {
  CInterface::Draw();
  // Drawn after the base, the empty bar first and then the clipped full bar over it.
  if (CWidget* bar = m_BarWidget.Get()) bar->Draw();
  if (CWidget* slider = SliderWidget()) slider->Draw();
}

void OptionsMenuInterface::RestoreDisplay() {
  CInterface::RestoreDisplay();
  // The clip edge is in screen pixels, so it is computed again from the restored display's width.
  PlaceClip();
}

void OptionsMenuInterface::Destroy() {
  // The widgets and their items go with the root.
  m_BackWidget = m_BarWidget = m_SliderWidget = m_CheckWidget = {};
  m_FullBar = m_CheckBox = {};
  // A drag or hover cannot outlive the widgets it refers to.
  m_Dragging = m_OverSlider = false;
  CInterface::Destroy();
  // The normal cursor returns only after the root is gone.
  SetMenuCursorOverride(false);
}
