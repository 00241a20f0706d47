#include "engine/core.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "core/option_keys.h"
#include "core/save_manager.h"
#include "core/text_box.h"
#include "engine/engine_core_services.h"
#include "engine/engine_script_host.h"
#include "framework/config_number.h"
#include "framework/log.h"
#include "media/sound_manager_ex.h"
#include "platform/files/count_rule.h"
#include "platform/files/file_lock.h"
#include "platform/files/profile.h"
#include "platform/system/crt_random.h"
#include "platform/system/debug_output.h"
#include "platform/system/monotonic_clock.h"
#include "platform/system/program_dir.h"
#include "print/print_manager.h"
#include "render3d/renderer.h"
#include "script/script_host.h"
#include "ui/item.h"
#include "ui/menu.h"
#include "ui/tga_item.h"
#include "ui/video_item.h"
#include "world/level.h"

namespace {

// The renderer's view of the engine: display size, path, formats and the data files. A request
// under no core answers as without one: only the game's start-up makes and installs a core.
C3DRendererContext RendererContext() {
  C3DRendererContext context;
  context.textureFormat = CPixelFormat(kPixelFormatA8R8G8B8);
  context.displayFormat = CPixelFormat(kPixelFormatR5G6B5);
  if (CCore* core = CCore::Installed()) {
    context.width = core->Display().m_ScreenWidth;
    context.height = core->Display().m_ScreenHeight;
    context.hardware = core->Display().m_HardwareRendering;
    context.textureFormat = core->Display().m_SpriteTextureFormat;
    context.displayFormat = core->Display().m_ScreenFormat;
    context.open = [core](const std::string& name) {
      return core->Files().OpenStream(name.c_str(), std::ios::in | std::ios::binary);
    };
  }
  return context;
}

CFontManager::ScreenSize FontScreen() {
  const CCore* core = CCore::Installed();
  if (core == nullptr) return {};
  return {core->Display().m_ScreenWidth, core->Display().m_ScreenHeight};
}

}  // namespace

CCore::CCore() : CCore(platform::ProgramDirectory() / "config.ini") {}

CCore::CCore(std::string configFile)
    : CEngineInterface(CParts{this, &m_Input, &m_Window, &m_Renderer, &m_FileManager,
                              &m_StringManager, &m_DataBase, &m_FontManager, &m_ScriptManager}),
      m_ConfigPath(std::move(configFile)) {
  SFINIT0_StaticMembersInit();
  InstallDefaultCoreServices();
  SetScriptHost(&EngineScriptHost());
  C3DRenderer::SetContextSource(&RendererContext);
  CFontManager::SetScreenSource(&FontScreen);

  // Every option of a file that cannot be read takes its default; said on the debugger output,
  // since the log's own switch is one of those options.
  if (platform::ProfileRefused(m_ConfigPath)) {
    DebugStream << "Erreur( CCore \\ CCore ) : lecture de " << m_ConfigPath
                << " impossible, options par defaut !\n";
  } else if (const std::optional<std::uint64_t> size =
                 platform::ProfileSizeBeyondCeiling(m_ConfigPath)) {
    // The game starts with the options of its first bytes, and no change of them is kept: the
    // player is told what to mend.
    DebugStream << m_ConfigPath << " is " << *size << " bytes, more than the "
                << kCeilingProfileBytes << " a configuration file may have: only its first "
                << kCeilingProfileBytes
                << " bytes are read, as far as their last whole line, and nothing is written to "
                   "it; make it smaller, or put back the game's own config.ini\n";
  }
  using platform::GetProfileString;
  m_DevMode =
      ConfigSwitchIsOne(GetProfileString(kOptionSection, kDevModeOption, "0", m_ConfigPath));
  if (m_DevMode) {
    std::error_code error;
    m_InstallPath = std::filesystem::current_path(error).string();
  } else {
    GetConfigString(kInstallSection, kInstallPathKey, m_InstallPath);
  }
  m_ScriptDebugger =
      ConfigNumber(GetProfileString(kOptionSection, kDebuggerOption, "0", m_ConfigPath)) != 0;
  std::string fullScreen;
  GetOption(kFullScreenOption, fullScreen);
  m_FullScreen = ConfigNumber(fullScreen) != 0;

  platform::CrtSrand(platform::TimeGetTime());
}

CCore::~CCore() {
  // Torn down while still installed: the managers' own teardown may reach the core.
  Destroy();
  // Deleted other than through SetInstance: no dead core may stay installed.
  if (s_Instance == this) Install(nullptr);
}

void CCore::DrawTextSurface3D(CDirectDrawSurface* surface, const platform::Rect& rect,
                              std::uint32_t colour) {
  DrawTextBox(*this, m_Renderer.get(), surface, rect, colour);
}

namespace {

// Why the file kept its old value, in the log line's own language.
std::string RefusalText(platform::ProfileRefusal refusal) {
  switch (refusal) {
    case platform::ProfileRefusal::kWouldNotReadBack:
      return "la valeur ne se relirait pas telle qu'ecrite";
    case platform::ProfileRefusal::kPastCeiling:
      return "le fichier depasse son plafond de " + std::to_string(kCeilingProfileBytes) +
             " octets, ou l'ecriture le lui ferait depasser";
    case platform::ProfileRefusal::kLockHeld:
      return "un autre jeu a tenu le fichier au-dela de l'attente";
    case platform::ProfileRefusal::kNone:
    case platform::ProfileRefusal::kUnwritable:
      break;
  }
  return "le fichier ne peut etre ni lu ni remplace";
}

}  // namespace

std::size_t CCore::UnwrittenIndex(std::string_view section, std::string_view key) const {
  for (std::size_t i = 0; i < m_Unwritten.size(); ++i) {
    if (platform::SameProfileName(m_Unwritten[i].section, section) &&
        platform::SameProfileName(m_Unwritten[i].key, key)) {
      return i;
    }
  }
  return m_Unwritten.size();
}

bool CCore::GetConfigString(std::string_view section, std::string_view key,
                            std::string& text) const {
  const std::size_t unwritten = UnwrittenIndex(section, key);
  // A value the file refused is answered as the game set it, in the callers' buffer: the file's
  // reading rules would change what it refused for reading back changed.
  text = unwritten < m_Unwritten.size()
             ? m_Unwritten[unwritten].value.substr(0, platform::kProfileBufferSize - 1)
             : platform::GetProfileString(section, key, "", m_ConfigPath);
  return !text.empty();
}

bool CCore::SetConfigString(std::string_view section, std::string_view key,
                            std::string_view value) {
  const std::size_t unwritten = UnwrittenIndex(section, key);
  platform::ProfileRefusal refusal = platform::ProfileRefusal::kNone;
  // A value the file holds already is not written: a read-only install stays untouched.
  const bool held =
      !value.empty() && platform::GetProfileString(section, key, "", m_ConfigPath) == value;
  if (held || platform::WriteProfileString(section, key, value, m_ConfigPath, &refusal)) {
    if (unwritten < m_Unwritten.size()) m_Unwritten.erase(m_Unwritten.begin() + unwritten);
    if (!held) WriteUnwrittenValues();
    return true;
  }
  // The game goes on with the new value (the mixer already has the volume): what reads the
  // option back, a page reopened or the subtitles, must see it too, though the file kept the
  // old one. Each key is said once, when it first goes unwritten.
  if (unwritten < m_Unwritten.size()) {
    m_Unwritten[unwritten].value = value;
    return false;
  }
  m_Unwritten.push_back({std::string(section), std::string(key), std::string(value)});
  WriteLog(
      "Erreur( CCore \\ SetConfigString ) : Erreur ecriture [%s] %s dans %s : %s; le jeu garde la "
      "nouvelle valeur jusqu'a sa fin !\n",
      std::string(section).c_str(), std::string(key).c_str(), m_ConfigPath.c_str(),
      RefusalText(refusal).c_str());
  return false;
}

void CCore::WriteUnwrittenValues() {
  for (std::size_t i = 0; i < m_Unwritten.size();) {
    const UnwrittenValue& entry = m_Unwritten[i];
    platform::ProfileRefusal refusal = platform::ProfileRefusal::kNone;
    if (platform::WriteProfileString(entry.section, entry.key, entry.value, m_ConfigPath,
                                     &refusal)) {
      m_Unwritten.erase(m_Unwritten.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // A value no file can hold stays the run's alone; any other refusal is the file's again.
    if (refusal != platform::ProfileRefusal::kWouldNotReadBack) return;
    ++i;
  }
}

void CCore::RetryUnwrittenValues() {
  if (m_Unwritten.empty()) return;
  // A look costs a few calls, and a file past its ceiling is read to its ceiling.
  constexpr double kSecondsBetweenLooks = 1.0;
  const double now = EngineCoreServices().Now();
  if (m_UnwrittenLookedAt && now >= *m_UnwrittenLookedAt &&
      now - *m_UnwrittenLookedAt < kSecondsBetweenLooks) {
    return;
  }
  m_UnwrittenLookedAt = now;
  const platform::SharedLockDeadline once(std::chrono::milliseconds(0));
  WriteUnwrittenValues();
}

bool CCore::GetOption(std::string_view key, std::string& text) const {
  return GetConfigString(kOptionSection, key, text);
}

bool CCore::SetOption(std::string_view key, std::string_view value) {
  return SetConfigString(kOptionSection, key, value);
}

void CCore::SetLogSwitch(bool on) {
  m_LogSwitch = on;
  if (s_Instance == this) SyncLogGate();
}

void CCore::ApplyLogOption() {
  std::string value;
  GetOption(kLogOption, value);
  SetLogSwitch(ConfigSwitchIsOne(value));
  // The log's lines reach the terminal only where a debugger would hear them: a player's
  // terminal keeps the start-up's own messages.
  if (s_Instance == this) platform::SetDebuggerListens(m_DevMode || m_ScriptDebugger);
}

void CCore::OnGameReInit() { EngineCoreServices().ClearSpriteAnimations(); }
