// The game's start-up and shut-down: the runner's three callbacks and CGameCore::Startup. The
// waits and the boxes go through the game's services so that tests see them without waiting.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/engine_core_services.h"
#include "framework/application.h"
#include "framework/input_recorder.h"
#include "framework/log.h"
#include "framework/trace.h"
#include "game/game_core.h"
#include "game/intefaceqz/interface_qz.h"
#include "platform/display/display_output.h"
#include "platform/display/message_box.h"
#include "platform/display/video_start.h"
#include "platform/system/program_dir.h"
#include "platform/system/sync.h"
#include "platform/text/code_page.h"
#include "scriptapi/script_api.h"
#include "scriptapi/script_save_manager.h"
#include "text/language.h"

namespace {

constexpr std::size_t kDataPathBytes = 260;
constexpr std::size_t kTitleBytes = 255;
constexpr std::uint32_t kTitleText = 511;
constexpr std::uint32_t kComWait = 1000;

CGameServices g_DefaultServices;
CGameServices* g_Services = &g_DefaultServices;

// A stepped run's time in milliseconds; it starts past 0, which no real clock reads.
std::uint32_t g_SteppedTime = 1000;

class CSteppedCoreServices : public CEngineCoreServices {
 public:
  double Now() override { return g_SteppedTime / 1000.0; }
};
CSteppedCoreServices g_SteppedServices;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

void CGameServices::Sleep(std::uint32_t milliseconds) { platform::SleepMilliseconds(milliseconds); }

void CGameServices::ShowMessageBox(const char* caption, const char* text) {
  platform::ShowMessageBox(caption, text);
}

CGameServices& GameServices() { return *g_Services; }
void SetGameServices(CGameServices* services) {
  g_Services = services != nullptr ? services : &g_DefaultServices;
}

std::string CGameCore::TitleOf(const std::string& text, std::int32_t codePage) {
  const platform::CodePage& page = platform::CodePage::Get(codePage);
  const char* p = text.data();
  const char* end = p + text.size();
  std::string title;
  std::size_t bytes = 0;
  while (p < end) {
    const std::size_t size = page.CharBytes(p, end);
    // Cut whole characters only: a lead byte never stays without its trail.
    if (bytes + size > kTitleBytes) break;
    bytes += size;
    if (size == 1 && *p == '\r') {
      title += ':';
    } else if (size == 1 && *p == '\n') {
      title += ' ';
    } else {
      AppendUtf8(title, page.ToUnicode(page.CodeAt(p, size)));
    }
    p += size;
  }
  return title;
}

bool CGameCore::Startup() { return Startup(platform::ProgramDirectory() / "config.ini"); }

bool CGameCore::Startup(const std::filesystem::path& configFile) {
  // The game gives its scripts the script functions before its core opens the first state.
  RegisterScriptFunctions();
  auto* game = new (std::nothrow) CGameCore(configFile);
  if (game == nullptr) return false;
  CCore::SetInstance(game);

  auto* interface = new (std::nothrow) InterfaceQZ();
  if (interface == nullptr) return false;
  game->SetGameInterface(interface);

  char dataPath[kDataPathBytes] = {};
  std::strcat(dataPath, "..\\data");
  CCreateParams params;
  params.m_DataPath = dataPath;
  params.m_Interface = interface;
  // The store is the core's once Create takes it; a start-up refused before that leaves it ours.
  auto store = std::make_unique<CScriptSaveManager>();
  params.m_SaveManager = store.get();
  params.m_TextBank = "Txt\\qzr_new.bin";
  params.m_FontCount = kFontCount;
  params.m_Fonts = kFonts;
  const bool created = game->Create(params);
  if (game->GetSaveManager() == store.get()) store.release();
  if (!created) {
    // What the player can mend goes on lines of its own below the box's text.
    std::string text = "Cannot create core";
    if (!game->StartProblems().empty()) text += "\n" + game->StartProblems();
    // Without a display no box can show: the console gets the one line that says why.
    const bool noDisplay = !platform::VideoStartProblem().empty();
    if (noDisplay) text = game->StartProblems();
    GameServices().ShowMessageBox(noDisplay ? "" : "Error", text.c_str());
    return false;
  }
  // What the start-up met without stopping (statements the install description loses) is the
  // player's to mend all the same: said the same way, before the game goes on.
  if (!game->StartProblems().empty()) {
    GameServices().ShowMessageBox("Warning", game->StartProblems().c_str());
  }

  game->SetWindowTitle(TitleOf(game->Texts().GetText(kTitleText), CurrentCodePage()));

  if (!game->BuildMenu()) {
    GameServices().ShowMessageBox("Error", "Cannot create menu");
    return false;
  }
  game->Files().SetDataSetIndex(CFileManager::kDataSetMed);
  return true;
}

void UseSteppedClocks() {
  SetEngineCoreServices(&g_SteppedServices);
  SetRecorderClock([] { return g_SteppedTime; });
}

void AdvanceSteppedClocks(std::int32_t milliseconds) {
  g_SteppedTime += std::uint32_t(milliseconds);
}

void GameStartup(CApplication* application) {
  GameServices().Sleep(kComWait);
  // Before the core reads its first time.
  // A stepped run owns its clock: its frames go out flat out, never held to the display.
  if (CGameCore::Switches().m_Step > 0) {
    UseSteppedClocks();
    platform::SetPresentWaits(false);
  }
  if (!CGameCore::Startup()) {
    // A failed start-up must be seen by whoever ran the program: exit code 1, not 0.
    EngineCoreServices().ExitApplication(1);
    return;
  }
  // A replay that cannot be played would leave a run that shows something else.
  const std::string problem = CGameCore::StartReplay();
  if (!problem.empty()) {
    CGameCore::SayRunProblem(problem);
    EngineCoreServices().ExitApplication(1);
  }
}

void CGameCore::SayRunProblem(const std::string& problem) {
  // A trace: the log's own copy on the console would say it a second time.
  WriteTrace("%s\n", problem.c_str());
  std::fprintf(stderr, "qzrgame: %s\n", problem.c_str());
}

std::string CGameCore::StartReplay() {
  const RunSwitches& switches = Switches();
  CCore* core = CCore::GetInstance();
  if (switches.m_Replay.empty() || core == nullptr || core->GetInputRecorder() == nullptr)
    return {};
  CInputRecorder& recorder = *core->GetInputRecorder();
  recorder.PlaySequence(switches.m_Replay.c_str());
  const char* problem = !recorder.IsPlaying()       ? "cannot be read from the data files"
                        : recorder.Events().empty() ? "is empty"
                                                    : nullptr;
  if (problem == nullptr) return {};
  return "The replay " + switches.m_Replay + " " + problem + " (" + core->DataFolder() + ")";
}

void GameShutdown(CApplication* application) {
  if (CCore* core = CCore::GetInstance()) core->Destroy();
  GameServices().Sleep(kComWait);
}

void GameErrorLog(const std::exception& error) {
  // The message is text, never a format: a '%' in it must not read arguments.
  WriteLog("%s", error.what());
}
