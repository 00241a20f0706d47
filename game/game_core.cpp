#include "game/game_core.h"

#include <strings.h>

#include "engine/engine_core_services.h"
#include "framework/directdraw_window.h"
#include "framework/input.h"
#include "framework/input_recorder.h"
#include "framework/key_press.h"
#include "framework/log.h"
#include "game/intefaceqz/interface_qz.h"
#include "game/page_factory.h"
#include "media/sound_manager_ex.h"
#include "ui/interface.h"
#include "ui/msg_box.h"

namespace {

constexpr std::uint32_t kLightGrey = 0xFFC8C8C8;
constexpr std::int32_t kMenuKey = kKeyEscape;
constexpr std::int32_t kSkipKey = 57;  // the space bar

// One button's step: a press shows for one frame as current true and previous false; a press the
// frame consumed (current set to false) stays false while the button is held. Between edges the
// previous state is the current one, not the raw bit: a consumed press held down would otherwise
// read as a release in every frame (the page a zone opened heard "Release" each frame). The
// edge up shows as one release, consumed or not, which the message box's buttons act on.
void StepButton(bool raw, bool& last, bool& current, bool& previous) {
  previous = raw != last ? last : current;
  if (raw != last) current = raw;
  last = raw;
}

}  // namespace

const FontDesc CGameCore::kFonts[kFontCount] = {
    {"Arial", 16, 700, 0},           {"Arial", 20, 700, 0},           {"Arial", 30, 700, 0},
    {"Arial", 20, 500, 0},           {"Times New Roman", 14, 500, 0}, {"Arial", 16, 700, 0},
    {"Times New Roman", 37, 500, 0}, {"Arial", 16, 400, 0},
};

CGameCore::CGameCore() { SetMsgBoxLook(); }

CGameCore::CGameCore(std::filesystem::path configFile) : CCore(std::move(configFile)) {
  SetMsgBoxLook();
}

void CGameCore::SetMsgBoxLook() {
  CMsgBox::SetBackground("vyx\\I_BackBox.VYX");
  CMsgBox::SetTextColour(kLightGrey);
  for (std::int32_t i = 0; i < 2; ++i) {
    const bool first = i == 0;
    const char* sprite = first ? "vyx\\I_boxbuttonL.VYX" : "vyx\\I_boxbuttonR.VYX";
    const std::int32_t text = first ? 370 : 371;
    CMsgBox::SetButtonA(i, text, sprite);
    CMsgBox::SetButtonB(i, text, sprite);
  }
}

CGameCore::RunSwitches& CGameCore::Switches() {
  static RunSwitches switches;
  return switches;
}

void CGameCore::UpdateInput() {
  const bool left = (MouseButtons & 1u) != 0;
  const bool right = (MouseButtons & 2u) != 0;
  bool state = Input().LeftButton();
  bool previous = Input().PreviousLeftButton();
  StepButton(left, m_RawLeft, state, previous);
  SetLeftButtonStates(state, previous);
  state = Input().RightButton();
  previous = Input().PreviousRightButton();
  StepButton(right, m_RawRight, state, previous);
  SetRightButtonStates(state, previous);

  // While a dialogue line or a movie plays the key is not remembered, so a key held through
  // them acts in the first free frame. A press released before the frame looks still counts.
  const bool dialog = m_GameInterface != nullptr && m_GameInterface->IsDialogPlaying();
  if (!dialog && !IsVideoPlaying() && TakeKeyPress(kMenuKey, m_MenuKeyDown)) {
    StopPuzzle();
    StartPuzzle("mainmenu");
  }
  // A movie that never made the sound has none to stop.
  if (IsVideoPlaying() && TakeKeyPress(kSkipKey, m_SkipKeyDown)) {
    StopVideo();
    CSoundManagerEx* sounds = GetSoundManager();
    if (sounds != nullptr && sounds->HasSound("fmv_audio")) sounds->StopSound("fmv_audio");
  }
}

CModule* CGameCore::StartPuzzle(const char* name) {
  if (name == nullptr) return nullptr;
  // Replays made for the in-game interface start there, not in the intro's movies.
  if (Switches().m_NoIntro && strcasecmp(name, "gamestart") == 0) return nullptr;
  CModule* page = MakePage(name);
  if (page != nullptr) CCore::QueuePuzzle(page);
  return page;
}

std::int32_t CGameCore::UpdateCursor() {
  CCore::UpdateCursor();
  return 0;
}

void CGameCore::PresentFrame(bool completed) {
  CCore::PresentFrame(completed);
  RunSwitches& switches = Switches();
  if (switches.m_Step > 0) AdvanceSteppedClocks(switches.m_Step);
  if (!completed || switches.m_FrameBound < 0) return;
  if (GetInputRecorder() != nullptr && GetInputRecorder()->IsPlaying()) return;
  if (++m_FramesShown != switches.m_FrameBound) return;
  if (!switches.m_Snapshot.empty() && !WriteBackBufferPng(switches.m_Snapshot)) {
    SayRunProblem("The snapshot " + switches.m_Snapshot + " could not be written");
    EngineCoreServices().ExitApplication(1);
    return;
  }
  ExitGame();
}
