// Pages, the menu screen and movies in the core: the page stack with its commands, the current
// interface, the building of the "Menu" screen, the movie commands and the frame steps of the
// page, the menu and the movie.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <new>
#include <string>

#include "engine/core.h"
#include "engine/engine_core_services.h"
#include "engine/warp_state.h"
#include "framework/log.h"
#include "framework/script_calls.h"
#include "ui/interface.h"
#include "ui/menu.h"
#include "ui/module.h"
#include "ui/video_item.h"
#include "world/decor.h"
#include "world/level.h"
#include "world/scene.h"

namespace {

constexpr char kMenuName[] = "Menu";
constexpr char kMenuScript[] = "scp\\BUILDMENU.scp";
constexpr float kMenuValue = 100.0f;
constexpr char kMenuMusic[] = "Music";
constexpr char kMovieEnd[] = "End";

constexpr std::int32_t kPageLeavingTransition = 10;
constexpr std::int32_t kMenuOpeningTransition = 25;

}  // namespace

bool CCore::BuildMenu() {
  StopAllSounds();
  StartTransition(kMenuOpeningTransition);
  if (!m_Menu) {
    try {
      m_Menu.reset(EngineCoreServices().NewMenu());
    } catch (const std::bad_alloc&) {
      m_Menu.reset();
    }
    if (!m_Menu) return false;
  }
  if (!m_Menu->Create(kMenuName, kMenuScript, "", kMenuValue)) {
    m_Menu.reset();
    return false;
  }
  m_ScriptManager.InitializeScript(m_Menu->GetScriptId());
  return true;
}

void CCore::QueuePuzzle(CModule* page) {
  // The page is the core's all the same, and no pass would open or delete it after the shut-down.
  if (m_TearingDown) {
    Retire(page);
    return;
  }
  const auto value = reinterpret_cast<std::uintptr_t>(page);
  // Only a page handed over here can be opened by the value its command carries.
  if (page != nullptr) m_CreatedPages[value] = page;
  const std::string text = std::to_string(value);
  QueueCommand(CoreCommand(CoreCommand::kOpenPage, {text.c_str()}));
}

CModule* CCore::FindCreatedPage(const std::string& pointerText) const {
  std::uintptr_t value = 0;
  const char* const end = pointerText.data() + pointerText.size();
  const auto [stop, error] = std::from_chars(pointerText.data(), end, value, 10);
  if (error != std::errc() || stop != end) return nullptr;
  const auto found = m_CreatedPages.find(value);
  return found != m_CreatedPages.end() ? found->second : nullptr;
}

void CCore::OpenQueuedPuzzle(std::size_t index) {
  // A command that names no page handed over, or a page already open, does nothing, as a null
  // page does, and says nothing.
  CModule* page = FindCreatedPage(m_Commands[index].Argument(0));
  if (page == nullptr) return;
  // Opened twice, a page would sit both on the stack and on top of it and be deleted twice.
  const bool open =
      page == m_CurPage || std::any_of(m_PageStack.begin(), m_PageStack.end(),
                                       [page](const auto& entry) { return entry.m_Page == page; });
  if (open) return;
  ReleaseCursor();
  m_MenuShown = false;
  SetCursorOverride(false);
  if (m_CurPage != nullptr) {
    m_PageStack.push_back({m_CurPage, m_CurInterface});
    m_CurPage = nullptr;
  }
  // Pushed alone, and taken off again at once by InitPuzzle.
  m_PageStack.push_back({page, nullptr});
  InitPuzzle();
}

void CCore::InitPuzzle() {
  if (m_PageStack.empty()) return;
  m_CurPage = m_PageStack.back().m_Page;
  m_PageStack.pop_back();
  CModule* page = m_CurPage;
  if (page == nullptr) return;
  bool opened = false;
  // A script of the opening may close the page at once: there is nothing more to open then.
  if (!LivesOn(*page, [&] { opened = page->Init(); })) return;
  if (opened) {
    ResumePuzzle();
    m_PageOpen = true;
  } else {
    StopPuzzle();  // closed by the command it queues, normally in this same pass
  }
  if (m_CurInterface != nullptr) m_CurInterface->ForgetHoveredWidget();
  m_SavedMouseCentring[page] = m_MouseCentring;
  CenterView(false);
}

void CCore::StopPuzzleIm() {
  // Asked again by a script of the closing page's own teardown: it is closing already.
  if (m_CurPage != nullptr && m_CurPage->IsRetired()) return;
  if (m_CurPage != nullptr && !m_PageStack.empty()) {
    const CPageStackEntry below = m_PageStack.back();
    m_PageStack.pop_back();
    DeletePage(m_CurPage);
    m_CurPage = below.m_Page;
    SetCurInterface(below.m_Interface);
    return;
  }
  if (HasCurLevel()) m_RestoreLevelView = false;
  if (m_RestoreLevelView) {
    RestaureWarpState(*this);
    m_RestoreLevelView = false;
  }
  if (m_CurPage != nullptr) {
    DeletePage(m_CurPage);
    m_CurPage = nullptr;
  }
  m_PageOpen = false;
  m_PagePaused = false;
}

void CCore::DeletePage(CModule* page) {
  if (const auto saved = m_SavedMouseCentring.find(page); saved != m_SavedMouseCentring.end()) {
    CenterView(saved->second);
    m_SavedMouseCentring.erase(saved);
  }
  m_CreatedPages.erase(reinterpret_cast<std::uintptr_t>(page));
  Retire(page);
  // The click that closed the page must not reach what lies below it: both button states and
  // the flag stored beside them.
  m_Input.SetLeftButton(false);
  m_Input.SetRightButton(false);
  m_Input.SetPreviousLeftButton(false);
}

void CCore::DeleteLeftoverPages() {
  // Out of the table before any goes: a closing page's script cannot open another leftover page
  // by its value (a walk over a snapshot would leave them there until their turn).
  const std::map<std::uintptr_t, CModule*> leftover = std::move(m_CreatedPages);
  m_CreatedPages.clear();
  for (const auto& [value, page] : leftover) {
    if (page == m_CurPage) continue;
    m_SavedMouseCentring.erase(page);
    Retire(page);
  }
}

bool CCore::PlayVideoCommand(std::size_t index) {
  OnVideoStarting();
  if (m_VideoPlaying) {
    WriteLog("Erreur( CCore \\ PlayVideo ) : Erreur une video est déja en lecture. !\n");
    return false;
  }
  const CoreCommand& command = m_Commands[index];
  std::string file = command.Argument(0);
  const std::string subtitle = command.Argument(5);
  const auto x = static_cast<float>(ConfigNumber(command.Argument(1)));
  const auto y = static_cast<float>(ConfigNumber(command.Argument(2)));
  std::int32_t width = ConfigNumber(command.Argument(3));
  std::int32_t height = ConfigNumber(command.Argument(4));

  if (m_CurInterface != nullptr) m_CurInterface->StopDialog();
  if (HasCurLevel() && m_CurPage == nullptr) {
    // The level view is taken away while the movie plays.
    m_CurLevel->second->SaveWarpState();
    if (m_SaveManager) EngineCoreServices().UpdateGame(*m_SaveManager);
    m_LevelToDestroy.clear();
    m_RestoreLevelView = true;
  }
  m_VideoPlaying = true;
  m_StopVideoRequested = false;
  if (width == -1) width = m_ScreenWidth;
  if (height == -1) height = m_ScreenHeight;

  try {
    m_Video.reset(EngineCoreServices().NewVideoItem());
  } catch (const std::bad_alloc&) {
    m_Video.reset();
  }
  if (!m_Video) {
    WriteLog("Erreur( CCore \\ PlayVideo ) : Erreur allocation objet video. !\n");
    m_VideoPlaying = false;
    return false;
  }
  std::int32_t script = -1;
  if (m_RestoreLevelView) {
    if (const CScene* scene = CurScene()) script = scene->GetScriptId();
  } else if (m_CurInterface != nullptr) {
    script = m_CurInterface->GetScriptId();
  }
  m_Video->SetScriptId(script);

  std::transform(file.begin(), file.end(), file.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  EndTransition();
  if (!m_Video->Create(file.c_str(), m_WindowHandle, file.c_str(), x, y, static_cast<float>(width),
                       static_cast<float>(height), 1, 1)) {
    WriteLog("Erreur( CCore \\ PlayVideo ) : Erreur creation objet video. !\n");
    m_VideoPlaying = false;
    m_Video.reset();
    return false;
  }
  if (m_RootInterface != nullptr && m_RootInterface->SubtitlesOn() && !subtitle.empty()) {
    m_Video->SetSubTitles(subtitle.c_str(), 1, 0);
  }
  m_MenuMusicPausedForVideo = m_Menu != nullptr;
  if (m_Menu) m_Menu->PauseSound(kMenuMusic);
  m_VideoPlaying = m_Video->Play();
  return true;  // the commands behind this one wait for the next frame
}

void CCore::StopVideoCommand() {
  if (!m_VideoPlaying) return;
  m_VideoPlaying = false;
  if (m_Video) {
    m_Video->Stop();
    m_ScriptManager.PostActionNotify(m_Video->GetScriptId(), m_Video->GetName().c_str(), kMovieEnd,
                                     0, 0);
    m_Video.reset();
    CenterMouse(*this);
  }
  m_RestoreLevelView = false;
  if (m_MenuMusicPausedForVideo) {
    if (m_Menu) m_Menu->ResumeSound(kMenuMusic);
    m_MenuMusicPausedForVideo = false;
  }
  OnVideoStopped();
}

std::int32_t CCore::VideoStep() {
  if (m_Video) {
    const std::int32_t status = m_Video->GetState();
    if (status == CVideoItem::kPlaying) m_VideoPlaying = true;
    if (status == CVideoItem::kFinished) m_StopVideoRequested = true;
  }
  if (!m_VideoPlaying) return 0;
  // The game may end a movie early (a skip rule of its own).
  if (m_Video && ShouldStopVideo(m_Video->GetName().c_str(), 1)) m_StopVideoRequested = true;
  if (m_StopVideoRequested) {
    StopVideo();
    return 1;
  }
  if (!m_Video) {
    m_VideoPlaying = false;
    return 1;
  }
  const std::int32_t frameTime = UpdateFrameTime();
  if (m_AmbientDuringVideo) {
    if (CDecor* decor = GetCurDecorPtr()) decor->UpdateSounds();
  }
  m_Video->Update(frameTime);
  m_Video->OnPaint();
  UpdateSound();
  return 1;
}

bool CCore::PlaceChangeAhead() const {
  return m_PlaceChangePending || m_CameraPending || m_VideoPlaying;
}

std::int32_t CCore::PageStep() {
  const std::int32_t frameTime = UpdateFrameTime();
  if (m_CurPage != nullptr) m_CurPage->Update(frameTime);
  // The update's script may have closed the page: what is drawn is the current one, if any.
  if (m_CurPage != nullptr) m_CurPage->Draw();
  if (PlaceChangeAhead()) {
    StartTransition(kPageLeavingTransition);
    return 1;
  }
  DrawInterface();
  return 0;
}

std::int32_t CCore::MenuStep() {
  const std::int32_t frameTime = UpdateFrameTime();
  // Under a message box the menu screen stands still.
  if (m_Menu && !(m_CurInterface != nullptr && m_CurInterface->IsMsgBoxShown())) {
    m_Menu->Update(frameTime);
  }
  if (m_Menu && !m_VideoPlaying) {
    m_Menu->Draw();
    return PlaceChangeAhead() ? 1 : 0;
  }
  return 1;
}

void CCore::SetCurInterface(CInterface* interface) {
  m_CurInterface = interface;
  if (interface != nullptr) interface->ShowDraggedItem(m_Input.CursorVisibility().m_Shown);
}
