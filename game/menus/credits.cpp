/*
 * Runs the credits page. Init creates the module from its script, stops the root of the interface
 * underneath from drawing, makes the page's own sound manager, the scrolling text and the
 * background, and sets the counters. Update moves the text by the clock and swaps to the main menu
 * on a mouse button or once the text has left the screen. Draw paints the background, then the
 * text. Destroy gives back the cursor and the hidden root, then frees the items and the sound
 * manager before the module.
 */
#include "game/menus/credits.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "engine/core.h"
#include "framework/program_clock.h"
#include "media/sound_manager_ex.h"
#include "ui/interface.h"

namespace {

// Used only by RestoreDisplay, whatever the variant.
constexpr char kRestorePicture[] = "Jpg\\I_Fond_Credits.jpg";
// Variant 1 takes index 1; any other variant takes index 0.
constexpr const char* kPictures[] = {"Jpg\\I_credits_bg.jpg", "Jpg\\I_sunnyevany_bg.jpg"};
constexpr std::int32_t kTextFont = 1;
constexpr std::int32_t kLayout = 2;
constexpr float kTextBox = 0.9f;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kShadow = 0xFF102080;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The scrolled text

bool CCreditsScrollItem::Create(const char* name, const char* text, std::int32_t font,
                                CDirectDrawWindow*, float x, float y, float width, float height,
                                std::uint32_t colour) {
  // Reset first, so a second Create starts from an empty item.
  Reset();
  if (!Init(name, x, y, width, height)) return false;
  m_Font = font;
  m_Colour = colour;
  CCore& core = Core();
  core.ShowCursor(false);
  // The measuring width is 90% of the screen: 800 pixels give 720.
  const auto pixelWidth = static_cast<std::int32_t>(float(core.Display().m_ScreenWidth) * kTextBox);
  m_TextHeight =
      core.Fonts().GetTextHeight(pixelWidth, m_Target, text, font, kLayout, 0, false, nullptr);
  const float screenHeight =
      core.Display().m_ScreenHeight != 0 ? float(core.Display().m_ScreenHeight) : 1.0f;
  if (!m_Text.Create("Txt", text, static_cast<std::uint8_t>(font), &m_Colour, 0.0f, 0.0f, kLayout,
                     0, kTextBox, float(m_TextHeight) / screenHeight)) {
    return false;
  }
  m_Text.m_Shadow = true;
  m_Text.m_ShadowColour = kShadow;
  return true;
}

void CCreditsScrollItem::Update(std::int32_t milliseconds) {
  // The first call only records the clock and sets the offset to the start offset, so the text is
  // painted 1200 pixels down (600 + 600).
  if (m_LastTime == -1) {
    m_ElapsedTotal = 0;
    m_LastTime = milliseconds;
    m_ScrollOffset = float(m_StartOffset);
    return;
  }
  // Kept at the greatest span after 24.8 days of scrolling rather than overflowing.
  m_ElapsedTotal = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{m_ElapsedTotal} + ElapsedMs(milliseconds, m_LastTime),
                             std::numeric_limits<std::int32_t>::max()));
  m_LastTime = milliseconds;
  // Measured from the clock's start rather than accumulated per frame. Example: 10000 ms elapsed
  // gives -250 pixels, painted at 600 - 250 = 350 pixels plus m_Y.
  m_ScrollOffset = -kSpeed * float(m_ElapsedTotal);
}

float CCreditsScrollItem::TextTop() const {
  const float screenHeight = float(Core().Display().m_ScreenHeight);
  // Pixels from the top, made of the start offset, the scroll offset and m_Y scaled by the screen
  // height.
  return float(m_StartOffset) + m_ScrollOffset + m_Y * screenHeight;
}

void CCreditsScrollItem::OnPaint() {
  const float screenHeight =
      Core().Display().m_ScreenHeight != 0 ? float(Core().Display().m_ScreenHeight) : 1.0f;
  // Centres a box of width m_Width and then shifts it by m_X: a width of 0.9 starts at 0.05.
  m_Text.SetPosition((1.0f - m_Width) * 0.5f + m_X,
                     (float(m_StartOffset) + m_ScrollOffset) / screenHeight + m_Y);
  m_Text.OnPaint();
}

// ---------------------------------------------------------------------------------------------
// The page

CPuzzleCredits::CPuzzleCredits(std::int32_t variant) : m_Variant(variant) {}

CPuzzleCredits::~CPuzzleCredits() { CPuzzleCredits::Destroy(); }

bool CPuzzleCredits::Init() {
  // On failure nothing else is set up.
  if (!CModule::Create("Credits", "scp\\credits.scp", 100.0f)) return false;
  CCore& core = Core();
  // The cursor state is saved for Destroy, and m_Created marks that it must be restored.
  m_CursorShown = core.Input().CursorVisibility().m_Shown;
  m_Created = true;
  // Drawn after the page, the interface under it would cover the text with its inventory bar. Its
  // root alone stops drawing: every widget keeps what its owner set (an ended subtitle box stays
  // hidden after the credits), and the rest of the interface draws as ever.
  CInterface* under = core.GetCurInterface();
  CContainerWidget* root = under != nullptr ? under->GetRoot() : nullptr;
  // Only a visible root is hidden and remembered, so Destroy never shows a root that was hidden
  // already; a later failure in Init leaves it hidden until Destroy.
  if (root != nullptr && root->m_Visible) {
    root->m_Visible = false;
    m_HiddenRoot = root;
  }
  const std::string text = core.Texts().GetText(kCreditsText);
  // An allocation failure returns false instead of throwing.
  m_SoundManager = new (std::nothrow) CSoundManagerEx();
  if (m_SoundManager == nullptr) return false;
  core.RegisterSoundManager(m_SoundManager);
  if (!m_Scroll.Create("Scrolling", text.c_str(), kTextFont, &core.Window(), 0.0f, 0.0f, kTextBox,
                       kTextBox, kWhite)) {
    return false;
  }
  const char* picture = kPictures[m_Variant == 1 ? 1 : 0];
  if (!m_Background.Create("FondCredits", picture, &core.Window(), 0.0f, 0.0f)) return false;
  SFLB_CreditsInit();
  // No "Initialize" handler runs here: a credits script acts as its file loads.
  return true;
}

void CPuzzleCredits::SFLB_CreditsInit() {
  m_Counter1 = 5;
  m_Counter2 = 0;
  m_Counter3 = -1;
}

void CPuzzleCredits::Update(std::int32_t milliseconds) {
  m_Scroll.Update(milliseconds);
  CCore& core = Core();
  // Escape is left to the game's menu key, which does the same: answered here too, one press
  // would open the main menu twice.
  const bool over = core.Input().LeftButton() || core.Input().RightButton() ||
                    m_Scroll.GetScrollOffset() <=
                        float(-CCreditsScrollItem::kStartOffset - m_Scroll.GetTextHeight());
  if (!over) return;
  // The page is stopped before the main menu is started.
  core.StopPuzzle();
  core.StartPuzzle("mainmenu");
}

void CPuzzleCredits::Draw() {
  m_Background.OnPaint();
  m_Scroll.OnPaint();
}

// The picture is dropped; RestoreDisplay recreates it from kRestorePicture and ignores the result.
void CPuzzleCredits::ReleaseDisplay() { m_Background.Reset(); }

void CPuzzleCredits::RestoreDisplay() {
  m_Background.Create("FondCredits", kRestorePicture, &Core().Window(), 0.0f, 0.0f);
}

// Each step checks its own flag or pointer, so the destructor's call after an earlier Destroy
// restores neither the cursor nor the root a second time.
void CPuzzleCredits::Destroy() {
  CCore& core = Core();
  if (m_Created) {
    core.ShowCursor(m_CursorShown);
    m_Created = false;
  }
  // The weak reference gives null if the root has gone, and then nothing is shown.
  if (CContainerWidget* root = m_HiddenRoot.Get()) root->m_Visible = true;
  m_HiddenRoot = {};
  m_Scroll.Reset();
  m_Background.Reset();
  if (m_SoundManager != nullptr) {
    // Sounds are destroyed before the manager is unregistered and retired.
    m_SoundManager->DestroyAllSounds();
    core.UnRegisterSoundManager(m_SoundManager);
    Retire(m_SoundManager);
    m_SoundManager = nullptr;
  }
  CModule::Destroy();
}
