#include "game/puzzles/library_cases.h"

#include <numeric>

#include "core/core.h"
#include "framework/log.h"
#include "media/sound_manager_ex.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace libcase {

const Variant* FindVariant(std::int32_t index) {
  for (const Variant& row : kVariants) {
    if (row.m_Index == index) return &row;
  }
  return nullptr;
}

std::string FileOf(const char* pattern, const char* word) {
  std::string file = pattern;
  const std::size_t at = file.find("%s");
  if (at != std::string::npos) file.replace(at, 2, word);
  return file;
}

std::int32_t Counter::Sum(const std::array<std::int32_t, kButtonCount>& values) const {
  return std::accumulate(values.begin(), values.end(), 0);
}

Counter::Press Counter::PressButton(std::size_t button) {
  if (button >= kButtonCount || Matches() || Locked()) return Press::kIgnored;
  ++m_Counts[button];
  if (Matches()) return Press::kOpened;
  if (Sum(m_Counts) > Sum(m_Targets)) {
    m_Failure = kFailStart;
    return Press::kFailed;
  }
  return Press::kCounted;
}

bool Counter::CountDown() {
  if (!Locked()) return false;
  if (--m_Failure > kRearm) return false;
  m_Failure = 0;
  m_Counts = {};
  return true;
}

Counter::CaseFrame Counter::OnCaseFrame(std::int32_t frame) const {
  if (frame < kHoldFrame) return CaseFrame::kRuns;
  return m_Solved ? CaseFrame::kClose : CaseFrame::kHold;
}

}  // namespace libcase

namespace {

struct SoundFile {
  const char* m_Name;
  const char* m_File;
};
constexpr SoundFile kSounds[] = {
    {libcase::kButtonSound, "OGG\\s_me_display button.ogg"},
    {libcase::kTurntableSound, "OGG\\s_me_display turntable.ogg"},
    {libcase::kFailSound, "OGG\\I_negative beep.ogg"},
};

struct ButtonRow {
  const char* m_Widget;
  float m_X, m_Y, m_Width, m_Height;
  const char* m_Sprite;  // the right button keeps the centre's name: the scripts' contract
  const char* m_File;
};
constexpr ButtonRow kButtons[libcase::kButtonCount] = {
    {"ButtonLeft", 0.32f, 0.67f, 0.1f, 0.22f, "VYX_ButtonLeft", "vyx\\p_mp_lib%s_bl.vyx"},
    {"ButtonCenter", 0.46f, 0.68f, 0.08f, 0.25f, "VYX_ButtonCenter", "vyx\\p_mp_lib%s_bc.vyx"},
    {"ButtonRight", 0.58f, 0.67f, 0.1f, 0.22f, "VYX_ButtonCenter", "vyx\\p_mp_lib%s_br.vyx"},
};
constexpr char kBackground[] = "jpg\\p_mp_lib%s_bg.jpg";
constexpr char kCaseClosed[] = "vyx\\p_mp_lib%s_dc.vyx";
constexpr char kCaseFinal[] = "vyx\\p_mp_lib%s_dr.vyx";
constexpr char kCaseSprite[] = "VYX_DisplayCase";

constexpr std::int32_t kRootCursor = 11;
constexpr std::int32_t kZoneCursor = 0;
constexpr std::int32_t kButtonCursor = 12;

// A sprite shows a frame only when it has it.
void ShowFrame(CVyxItem* sprite, std::int32_t frame) {
  if (sprite != nullptr && sprite->m_FrameCount > frame) sprite->m_CurrentFrame = frame;
}

void SetCaseSprite(CVyxItem& sprite, const char* pattern, const char* word, bool loop) {
  const std::string file = libcase::FileOf(pattern, word);
  sprite.Create(kCaseSprite, file.c_str(), puzzle::kSpritePeriod, 0.0f, puzzle::kTop,
                puzzle::kReferenceWidth, puzzle::kReferenceHeight, false, false);
  sprite.SetVisible(true);
  sprite.m_PixelTest = true;
  sprite.m_Loop = loop;
}

}  // namespace

CPuzzleMpLibInterface::CPuzzleMpLibInterface(CInterface* previous, std::int32_t variant)
    : CPuzzleInterface({false, true}, previous, variant),
      m_Variant(libcase::FindVariant(variant)),
      m_Counter(m_Variant != nullptr ? m_Variant->m_Targets
                                     : std::array<std::int32_t, libcase::kButtonCount>{}) {
  if (CSoundManagerEx* sounds = Core().m_SoundManager.get()) {
    for (const SoundFile& sound : kSounds)
      sounds->CreateSound(sound.m_Name, sound.m_File, 0, false, true);
  }
}

CPuzzleMpLibInterface::~CPuzzleMpLibInterface() {
  CPuzzleMpLibInterface::Destroy();
  if (CSoundManagerEx* sounds = Core().m_SoundManager.get()) {
    for (const SoundFile& sound : kSounds) sounds->DestroySound(sound.m_Name);
  }
}

bool CPuzzleMpLibInterface::Create(const char* scriptFile) {
  if (m_Variant == nullptr) {
    WriteLog("CPuzzleMpLibInterface: no display case %d\n", GetVariant());
    return false;
  }
  return CPuzzleInterface::Create(scriptFile);
}

void CPuzzleMpLibInterface::BuildItems() {
  m_Zone = new CContainerWidget(puzzle::kPuzzleZone, 0.0f, 0.0f, 0.8f, 0.7f, 1, -1, true, false);
  m_Zone->SetEnabled(true);
  m_Root->AddWidget(m_Zone, false);
  for (std::size_t i = 0; i < libcase::kButtonCount; ++i) {
    const ButtonRow& row = kButtons[i];
    m_Buttons[i] =
        new CWidget(row.m_Widget, row.m_X, row.m_Y, row.m_Width, row.m_Height, 0, -1, true, false);
    m_Buttons[i]->SetEnabled(true);
    m_Zone->AddWidget(m_Buttons[i], false);
  }
  const char* word = m_Variant->m_Word;
  AddPicture("Background", libcase::FileOf(kBackground, word).c_str());
  m_Case = AddSprite(kCaseSprite, libcase::FileOf(kCaseClosed, word).c_str());
  m_Case->SetVisible(true);
  m_Case->m_PixelTest = true;
  m_Case->m_Loop = false;
  m_Case->AnimSprite(false);
  ShowFrame(m_Case, 0);
  for (std::size_t i = 0; i < libcase::kButtonCount; ++i) {
    CVyxItem* sprite =
        AddSprite(kButtons[i].m_Sprite, libcase::FileOf(kButtons[i].m_File, word).c_str());
    sprite->SetVisible(true);
    sprite->m_PixelTest = true;
    sprite->m_Loop = false;
    sprite->AnimSprite(false);
    sprite->SetNotify(false, 0);
    ShowFrame(sprite, 0);
    m_ButtonSprites[i] = sprite;
  }
}

void CPuzzleMpLibInterface::Destroy() {
  puzzle::DeleteWidget(m_Root, m_Zone);  // with its buttons
  m_Buttons = {};
  m_Pressed = nullptr;
  m_HoveredWidget = nullptr;
  // The registry deletes them through the base, by pointer: the right button shares a name.
  m_Case = nullptr;
  m_ButtonSprites = {};
  CPuzzleInterface::Destroy();
}

std::size_t CPuzzleMpLibInterface::ButtonOf(const CWidget* widget) const {
  for (std::size_t i = 0; i < libcase::kButtonCount; ++i) {
    if (widget != nullptr && m_Buttons[i] == widget) return i;
  }
  return libcase::kButtonCount;
}

void CPuzzleMpLibInterface::PlaySound(const char* name) {
  if (CSoundManagerEx* sounds = Core().m_SoundManager.get()) sounds->PlaySound(name, 1, false);
}

void CPuzzleMpLibInterface::OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t) {
  if (widget == nullptr) return;
  switch (kind) {
    case kEnter:
      m_HoveredWidget = widget;
      break;
    case kClic:
      Press(widget);
      break;
    case kRelease:
      Release(widget);
      break;
    default:
      break;
  }
}

void CPuzzleMpLibInterface::Press(CWidget* widget) {
  if (widget == m_Root) {
    if (m_Counter.Matches()) {
      Core().ShowCursor(false);
      m_Counter.Solve();
      PlaySound(libcase::kTurntableSound);
      if (m_Case != nullptr) SetCaseSprite(*m_Case, kCaseFinal, m_Variant->m_Word, true);
    } else {
      Core().StopPuzzle();
    }
  } else if (const std::size_t button = ButtonOf(widget); button < libcase::kButtonCount) {
    if (CVyxItem* sprite = m_ButtonSprites[button]; sprite != nullptr && sprite->m_FrameCount > 1) {
      sprite->m_CurrentFrame = 1;
    }
    PlaySound(libcase::kButtonSound);
  }
  m_Pressed = widget;
}

void CPuzzleMpLibInterface::Release(CWidget* widget) {
  if (m_Pressed != nullptr && m_Pressed != widget) {
    // The press went down elsewhere: that button counts first.
    Release(m_Pressed);
    m_Pressed = nullptr;
  }
  const std::size_t button = ButtonOf(widget);
  if (button == libcase::kButtonCount) return;
  ShowFrame(m_ButtonSprites[button], 0);
  PressButton(button);
}

void CPuzzleMpLibInterface::PressButton(std::size_t button) {
  switch (m_Counter.PressButton(button)) {
    case libcase::Counter::Press::kOpened:
      Core().ShowCursor(false);
      if (m_Case != nullptr && !m_Case->m_Animate) {
        m_Case->m_TimeLeft = -1;
        m_Case->AnimSprite(true);
      }
      PlaySound(libcase::kTurntableSound);
      LockButtons(true);
      break;
    case libcase::Counter::Press::kFailed:
      LockButtons(true);
      PlaySound(libcase::kFailSound);
      break;
    default:
      break;
  }
}

void CPuzzleMpLibInterface::LockButtons(bool locked) {
  for (std::size_t i = 0; i < libcase::kButtonCount; ++i) {
    if (m_Buttons[i] != nullptr) m_Buttons[i]->SetEnabled(!locked);
    ShowFrame(m_ButtonSprites[i], locked ? 1 : 0);
  }
}

void CPuzzleMpLibInterface::SelectCursorByHover() {
  if (m_HoveredWidget == nullptr) return;
  std::int32_t slot = kButtonCursor;
  if (m_HoveredWidget == m_Root) {
    slot = kRootCursor;
  } else if (m_HoveredWidget == m_Zone) {
    slot = kZoneCursor;
  } else if (ButtonOf(m_HoveredWidget) == libcase::kButtonCount) {
    return;
  }
  Core().SelectCursor(slot);
}

void CPuzzleMpLibInterface::Update(std::int32_t milliseconds) {
  CInterface::Update(milliseconds);
  SelectCursorByHover();
  if (m_Counter.CountDown()) LockButtons(false);
  if (m_Case != nullptr) {
    switch (m_Counter.OnCaseFrame(m_Case->m_CurrentFrame)) {
      case libcase::Counter::CaseFrame::kClose:
        Core().ShowCursor(true);
        Core().StopPuzzle();
        break;
      case libcase::Counter::CaseFrame::kHold:
        Core().ShowCursor(true);
        m_Case->AnimSprite(false);
        m_Case->m_Loop = false;
        ShowFrame(m_Case, libcase::kHoldFrame);
        break;
      case libcase::Counter::CaseFrame::kRuns:
        break;
    }
  }
  for (CItem* item : Items()) item->Update(milliseconds);
}

// The background, then the zone, then the sprites; not the interface below.
void CPuzzleMpLibInterface::PassDisplay(bool restore) {
  const std::vector<CItem*>& items = Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    puzzle::PassDisplay(items[i], restore);
    if (i == 0) puzzle::PassDisplay(m_Zone, restore);
  }
}

void CPuzzleMpLibInterface::ReleaseDisplay() {
  CInterface::ReleaseDisplay();
  PassDisplay(false);
}

void CPuzzleMpLibInterface::RestoreDisplay() {
  CInterface::RestoreDisplay();
  PassDisplay(true);
}

CPuzzleMpLib::CPuzzleMpLib(std::int32_t variant)
    : CInterfacePage({"CPuzzleMpLib", nullptr, nullptr}, variant) {}

CInterface* CPuzzleMpLib::MakeInterface(CInterface* previous) {
  return new CPuzzleMpLibInterface(previous, GetVariant());
}
