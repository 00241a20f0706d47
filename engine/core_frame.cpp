// The core's frame, its queue of deferred commands, the game clock and the window procedure.
#include <string>
#include <utility>

#include "engine/core.h"
#include "engine/engine_core_services.h"
#include "framework/draw2d.h"
#include "framework/input.h"
#include "media/sound_manager_ex.h"
#include "platform/system/format_text.h"
#include "script/lua_debugger.h"
#include "ui/cursor_item.h"
#include "ui/interface.h"
#include "ui/menu.h"
#include "ui/module.h"
#include "ui/transition.h"
#include "world/decor.h"
#include "world/scene.h"

namespace {

// Playback opens this relative path as it stands, while a save in DevelopmentKeys joins the file
// manager's root to the longer path below.
constexpr char kSequenceFile[] = "scp/sequence.rec";
constexpr char kSequenceSavePath[] = "cmn/cmn/scp/sequence.rec";
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr std::int32_t kMenuClosingTransition = 15;

// A number written the way a queued command carries it, within the texts' 7 characters.
std::string CommandNumber(std::int32_t value) {
  // Clamped so the decimal text never passes seven characters: -999999 is seven with its sign and
  // 9999999 is seven digits, so 12345678 is queued as "9999999".
  constexpr std::int32_t kLowest = -999999;
  constexpr std::int32_t kHighest = 9999999;
  return std::to_string(value < kLowest ? kLowest : value > kHighest ? kHighest : value);
}

}  // namespace

// Does nothing and answers 0 until the installed core exists, is created, can draw to its window
// and the application is active.
std::int32_t CCore::ProcessFrame() {
  CCore* core = Installed();
  if (core == nullptr || !core->m_Created || !EngineCoreServices().CanDraw(core->m_Window) ||
      !core->m_ApplicationActive) {
    return 0;
  }
  core->RunFrame();
  core->RetryUnwrittenValues();
  // The frame's safe point: no handler runs, so what the frame retired goes now.
  FreeRetired();
  return 0;
}

// Steps run in a fixed order, and any step that answers 1 ends the frame at once with an
// incomplete present. While paused, the queue, input, video, main loop and zone transition are
// skipped, but the rest still runs.
void CCore::RunFrame() {
  if (!m_Paused) {
    RunCommandQueue();
    UpdateInput();
    if (m_ZoneTransition) {
      if (CDecor* decor = GetCurDecorPtr()) decor->UpdateSounds();
    }
    // Short-circuit order: when VideoStep answers 1, neither MainLoop nor ZoneTransitionStep runs
    // this frame.
    if (VideoStep() == 1 || MainLoop() == 1 || ZoneTransitionStep() == 1) {
      PresentFrame(false);
      return;
    }
  }
  DevelopmentKeys();
  m_Input.m_CursorVisibility.ClearChanged();
  // The recorder gets game time cut to whole seconds, unlike the millisecond FrameTimeOf, so 12.7
  // s is passed as 12.
  if (m_InputRecorder) m_InputRecorder->Update(static_cast<std::int32_t>(GameTime()));
  // The interface is not updated while a menu is shown.
  if (m_CurInterface != nullptr && !m_MenuShown) m_CurInterface->Update(UpdateFrameTime());
  if (FrameDispatch() == 1) {
    PresentFrame(false);
    return;
  }
  // Action notifications wait while a transition runs.
  if (!IsTransitionRunning()) m_ScriptManager.DispatchActionNotify();
  if (UpdateCursor() == 1) {
    PresentFrame(false);
    return;
  }
  if (m_CurInterface != nullptr) m_CurInterface->ShowHint();

  // The rate counts raw clock time, not game time.
  const double now = EngineCoreServices().Now();
  // Example: previous 10.00 s, now 10.02 s, nothing carried over, so elapsed is 0.02 and the shown
  // rate is 50.
  m_FrameRate.m_Elapsed = now - m_FrameRate.m_Previous + m_FrameRate.m_Elapsed;
  const double period = m_FrameRate.m_Extra + m_FrameRate.m_Elapsed;
  // A zero period, such as two equal clock reads, keeps the last shown rate instead of dividing by
  // zero.
  if (period > 0.0) m_ShownFrameRate = static_cast<float>(1.0 / period);
  if (ShowFps(m_FrameRate) == 1) {
    PresentFrame(false);
    return;
  }
  // Restarts the measure from now; an early return above skips this, so the fields carry into the
  // next frame.
  m_FrameRate = CFrameRate{now, 0.0, 0.0};

  if (TransitionStep() == 1) {
    PresentFrame(false);
    return;
  }
  // Only a frame that gets this far is presented as completed.
  PresentFrame(true);
  if (UpdateSound() != 1) EndFrame();
}

void CCore::PresentFrame(bool completed) {
  if (m_CurInterface != nullptr) m_CurInterface->PresentFrame(completed);
}

void CCore::QueueCommand(CoreCommand command) {
  // No pass runs after the shut-down: a level, a movie or a page queued then would wait for the
  // next start-up.
  if (m_TearingDown) return;
  m_Commands.push_back(std::move(command));
}

void CCore::RunCommandQueue() {
  // The size is read again every round: commands queued by a command run in this pass, which a
  // snapshot would leave to the next frame. Commands are values, read by index, and copied by
  // what runs a script after reading them.
  std::size_t i = m_NextCommand;
  // Starts at m_NextCommand, so after a pass ends early the next frame resumes just after the
  // command that ended it.
  while (!m_Commands.empty() && i < m_Commands.size()) {
    const auto type = static_cast<std::uint32_t>(m_Commands[i].m_Type);
    // Types above kResetDisplay are stepped over without running. The index still moves past a
    // command that ends the pass, so it never runs twice.
    const bool endsPass =
        type <= CoreCommand::kResetDisplay && RunCommand(static_cast<std::int32_t>(type), i);
    ++m_NextCommand;
    ++i;
    if (endsPass) break;
  }
  // Emptied only once every record has run; the storage stays for the next commands.
  if (m_NextCommand == m_Commands.size()) {
    m_Commands.clear();
    m_NextCommand = 0;
  }
}

// Only kPlayVideo can end the pass, through PlayVideoCommand's answer; every other type, unknown
// ones included, answers false. Handlers get the index and read their arguments from the queue.
bool CCore::RunCommand(std::int32_t type, std::size_t index) {
  switch (type) {
    case CoreCommand::kOpenPage:
      OpenQueuedPuzzle(index);
      break;
    case CoreCommand::kClosePage:
      StopPuzzleIm();
      break;
    case CoreCommand::kPlayVideo:
      return PlayVideoCommand(index);
    case CoreCommand::kStopVideo:
      StopVideoCommand();
      break;
    case CoreCommand::kLoadLevel:
      LoadLevelCommand(index);
      break;
    case CoreCommand::kSetLevel:
      SetLevelCommand(index);
      break;
    case CoreCommand::kDestroyLevel:
      DestroyLevelCommand(index);
      break;
    case CoreCommand::kDestroyAllLevels:
      DestroyAllLevelCommand();
      break;
    case CoreCommand::kResetDisplay:
      ResetDisplay();
      break;
    default:
      break;
  }
  return false;
}

// The page is marked finished at once, but closing it waits for the next queue pass.
void CCore::StopPuzzle() {
  if (m_CurPage != nullptr) m_CurPage->SetFinished();
  QueueCommand(CoreCommand(CoreCommand::kClosePage, {}));
}

bool CCore::PlayVideo(const char* file, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, const char* subtitle) {
  // A null file or subtitle is queued as an empty text. Each number goes through CommandNumber, so
  // an x of 2000000000 is queued as 9999999.
  const std::string numbers[] = {CommandNumber(x), CommandNumber(y), CommandNumber(width),
                                 CommandNumber(height)};
  CoreCommand command(CoreCommand::kPlayVideo, {});
  command.m_Arguments = {
      file != nullptr ? file : "",        numbers[0], numbers[1], numbers[2], numbers[3],
      subtitle != nullptr ? subtitle : ""};
  QueueCommand(std::move(command));
  // Answers true once the command is handed to the queue, before the video is played or found,
  // even when the shut-down drops it.
  return true;
}

void CCore::StopVideo() { QueueCommand(CoreCommand(CoreCommand::kStopVideo, {})); }

bool CCore::LoadLevel(const char* file) {
  QueueCommand(CoreCommand(CoreCommand::kLoadLevel, {file}));
  return true;
}

void CCore::SetStateLevel(const char* level, const char* decor, const char* scene,
                          const char* view) {
  QueueCommand(CoreCommand(CoreCommand::kSetLevel, {level, decor, scene, view}));
}

bool CCore::DestroyLevel(const char* name) {
  QueueCommand(CoreCommand(CoreCommand::kDestroyLevel, {name}));
  return true;
}

bool CCore::DestroyAllLevel() {
  QueueCommand(CoreCommand(CoreCommand::kDestroyAllLevels, {}));
  return true;
}

void CCore::DevelopmentKeys() {
  // Development mode, a held Alt and a recorder are all required.
  if (!m_DevMode || !IsKeyDown(kKeyAlt) || !m_InputRecorder) return;
  // Held keys act in every frame they are held.
  if (IsKeyDown(kKeyF10)) m_InputRecorder->StartRecording(true);
  if (IsKeyDown(kKeyF12)) m_InputRecorder->PlaySequence(kSequenceFile);
  // The keys are checked as F10, F12, then F11, so holding all three in one frame starts, plays
  // and then saves.
  if (IsKeyDown(kKeyF11)) {
    m_InputRecorder->StopAndSave((m_FileManager.GetRoot() + kSequenceSavePath).c_str());
  }
}

// The message box is updated every frame, paused or not. An open, unpaused page takes precedence
// over a shown menu, and an answer of 1 returns before the message box is drawn.
std::int32_t CCore::FrameDispatch() {
  CEngineCoreServices& services = EngineCoreServices();
  services.UpdateMsgBox(UpdateFrameTime());
  if (!m_Paused) {
    std::int32_t answer = 0;
    if (m_PageOpen && m_CurPage != nullptr && !m_PagePaused) {
      answer = PageStep();
    } else if (m_MenuShown) {
      answer = MenuStep();
    } else {
      answer = SceneStep();
    }
    if (answer == 1) return 1;
  }
  services.DrawMsgBox();
  return 0;
}

std::int32_t CCore::UpdateCursor() {
  CCursorItem* const slotCursor = CursorInSlot(m_CurrentCursor);
  CCursorItem* const cursor = GetCurCursor();
  if (m_Input.CursorOverride() && cursor != nullptr && cursor->m_FrameCount > 0) {
    cursor->m_CurrentFrame = 0;  // the override cursor keeps its first frame
  }
  const float width = m_ScreenWidth;
  const float height = m_ScreenHeight;
  // The mouse becomes a fraction of the screen, and a zero size gives 0 instead of a division; for
  // example, x 512 on a 1024 width gives 0.5.
  float x = width > 0.0f ? static_cast<float>(MousePosition.x) / width : 0.0f;
  float y = height > 0.0f ? static_cast<float>(MousePosition.y) / height : 0.0f;

  if (const CScene* scene = CurScene()) {
    // Centring needs the request, the option and an active scene. With no current scene, the
    // setting is left as it was.
    EngineCoreServices().SetPanoramaCentring(m_MouseCentring && m_CenterMouseOption &&
                                             scene->m_Active);
  }
  // A newly selected slot cursor caught mid-animation is restarted from frame 0. This is skipped
  // while an override cursor is in use.
  if (!m_Input.CursorOverride() && slotCursor != nullptr && slotCursor != m_LastDrawnCursor &&
      slotCursor->m_CurrentFrame != 0) {
    slotCursor->AnimSprite(false);
    slotCursor->m_TimeLeft = -1;
    slotCursor->AnimSprite(true);
    slotCursor->m_CurrentFrame = 0;
  }
  if (cursor != nullptr && width > 0.0f && height > 0.0f) {
    // Kept wholly on the screen.
    cursor->SetPosition(x, y);
    CFrameRect rect;
    cursor->GetFrameRect(rect);
    // Example at width 1024: left 1000 and width 64 give right 1064/1024, about 1.039, so x drops
    // by about 0.039. The cursor is placed first so the rect reflects x, then placed again.
    if (rect.m_Left < 0) {
      x -= static_cast<float>(rect.m_Left) / width;
    } else if (const float right = static_cast<float>(rect.m_Left + rect.m_Width) / width;
               right > 1.0f) {
      x -= right - 1.0f;
    }
    if (rect.m_Top < 0) {
      y -= static_cast<float>(rect.m_Top) / height;
    } else if (const float bottom = static_cast<float>(rect.m_Top + rect.m_Height) / height;
               bottom > 1.0f) {
      y -= bottom - 1.0f;
    }
    cursor->SetPosition(x, y);
    // While an override is in use, the cursor is neither updated nor painted until EndFrame clears
    // m_CursorJustShown.
    if (m_Input.CursorVisibility().m_Shown && !(m_Input.CursorOverride() && m_CursorJustShown)) {
      cursor->Update(UpdateFrameTime());
      cursor->OnPaint();
    }
  }
  // The follower uses x and y as left above, clamped only when a cursor was placed, and is drawn
  // only while the cursor is shown.
  if (m_FollowingObject != nullptr && m_Input.CursorVisibility().m_Shown) {
    m_FollowingObject->SetPosition(x + m_FollowingOffsetX, y + m_FollowingOffsetY);
    m_FollowingObject->OnPaint();
  }
  // Stored even during an override, so the restart check compares with the slot cursor, not the
  // one drawn.
  m_LastDrawnCursor = slotCursor;
  SetCursorOverActiveItem(false);
  return 0;
}

std::int32_t CCore::ShowFps(CFrameRate& record) {
  // Drawn only in development mode while S is held.
  if (!m_DevMode || !IsKeyDown(kKeyS)) return 0;
  BackBuffer.m_Flags |= PixelBufferFlag::kLockedDestination | PixelBufferFlag::kLockedLong;
  BackBuffer.Lock(0);
  const std::string text = FormatText("fps %6.2f", m_ShownFrameRate);
  const double width = m_ScreenWidth;
  const double height = m_ScreenHeight;
  // A two-pixel shadow at 1024 x 768.
  DrawText(
      BackBuffer,
      {static_cast<std::int32_t>(width * 10 / 1024), static_cast<std::int32_t>(height * 10 / 768)},
      text.c_str(), kOpaqueBlack);
  // At 1920 x 1080 the shadow lands at (18, 14) and the text at (15, 11), since integer casts drop
  // the fractions.
  DrawText(
      BackBuffer,
      {static_cast<std::int32_t>(width * 8 / 1024), static_cast<std::int32_t>(height * 8 / 768)},
      text.c_str(), kOpaqueWhite);
  BackBuffer.m_Flags &= PixelBufferFlag::kUnlockMask;
  BackBuffer.Unlock();
  return 0;
}

std::int32_t CCore::TransitionStep() {
  if (m_Transition != nullptr) {
    m_Transition->Update(UpdateFrameTime());
    // When Draw answers true, the transition ends in this same frame.
    if (m_Transition->Draw()) EndTransition();
  }
  return 0;
}

std::int32_t CCore::UpdateSound() {
  if (m_SoundManager) m_SoundManager->Update(FrameTimeOf(GameTime()));
  // While the countdown is above zero, the flip is skipped and the count drops by one; from 2, two
  // calls pass without a flip, and after that every call flips.
  if (m_FlipCountdown == 0) {
    EngineCoreServices().Flip(m_Window);
  } else {
    --m_FlipCountdown;
  }
  return 0;
}

bool CCore::UpdateSoundNow() {
  // Outside the frame this still flips the window or spends one count of the countdown.
  UpdateSound();
  return true;
}

std::int32_t CCore::EndFrame() {
  // A finished menu starts the closing transition before it is destroyed and dropped.
  if (m_Menu && m_Menu->IsFinished()) {
    StartTransition(kMenuClosingTransition);
    m_Menu->Destroy();
    m_Menu.reset();
  }
  // Sprites and zones are turned back on only when no interface is current, but the flag is
  // cleared either way.
  if (m_CursorJustShown) {
    if (m_CurInterface == nullptr) {
      EngineCoreServices().SetSpritesEnabled(true);
      EngineCoreServices().SetZonesEnabled(true);
    }
    m_CursorJustShown = false;
  }
  return 0;
}

void CCore::OnActivateApp(bool active) {
  // Game time stops while inactive. Deactivated at 40 s and reactivated when the clock reads 100
  // s, game time at clock 103 s is 103 - 100 + 40 = 43.
  if (active) {
    m_ElapsedBeforeActivation = s_SavedGameTime;
    m_ActivationTime = EngineCoreServices().Now();
    m_ApplicationActive = true;
  } else {
    s_SavedGameTime = GameTime();
    m_ApplicationActive = false;
  }
}

double CCore::GameTime() const {
  return EngineCoreServices().Now() - m_ActivationTime + m_ElapsedBeforeActivation;
}

std::int32_t CCore::FrameTimeOf(double gameTime) {
  // Milliseconds wrap like a 32-bit millisecond timer rather than leave the range.
  const double milliseconds = gameTime * 1000.0;
  // NaN or out-of-range values give 0, since the 64-bit cast would be undefined. Otherwise the low
  // 32 bits are kept, so 2,147,483,648 ms comes out as -2,147,483,648.
  if (!(milliseconds > -9.0e18 && milliseconds < 9.0e18)) return 0;
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::int64_t>(milliseconds)));
}

std::int32_t CCore::EngineTime() const { return FrameTimeOf(GameTime()); }

std::int32_t CCore::UpdateFrameTime() {
  // The value is also kept in m_FrameTime.
  m_FrameTime = FrameTimeOf(GameTime());
  return m_FrameTime;
}

platform::LResult CCore::WindowProc(const platform::Message& message) {
  CCore* core = Installed();
  // With no installed core, every message goes straight to the default handler.
  if (core == nullptr) return platform::DefWindowProc(message);
  switch (message.message) {
    case platform::WM_ACTIVATEAPP:
      core->OnActivateApp(message.wParam != 0);
      break;
    case platform::WM_SETCURSOR:
      if (core->m_FullScreen) return 0;  // never a system cursor over the game
      break;
    case platform::WM_COPYDATA:
      // The debugger server gets the record only when it exists and the message carries a record
      // pointer.
      if (g_pLuaDebuggerServer != nullptr && message.lParam != 0) {
        g_pLuaDebuggerServer->OnCopyData(
            static_cast<platform::WindowHandle>(message.wParam),
            *reinterpret_cast<const platform::CopyDataRecord*>(message.lParam));
      }
      break;
    case platform::WM_SYSCOMMAND:
      // Alt and F10 never open the system menu; the low four bits are the system's.
      if ((message.wParam & ~std::uintptr_t{0xF}) == platform::SC_KEYMENU) return 0;
      break;
    default:
      break;
  }
  // Messages not answered above go to the window procedure that was there before, or to the
  // default handler when there is none.
  if (core->m_PreviousWindowProc) return core->m_PreviousWindowProc(message);
  return platform::DefWindowProc(message);
}
