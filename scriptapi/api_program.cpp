#include "scriptapi/api_program.h"

#include <algorithm>
#include <string_view>

#include "core/file_manager.h"
#include "core/option_keys.h"
#include "core/save_manager.h"
#include "engine/core.h"
#include "framework/input_recorder.h"
#include "framework/log.h"
#include "platform/files/data_path.h"
#include "platform/system/crt_random.h"
#include "platform/system/format_text.h"
#include "platform/system/monotonic_clock.h"
#include "script/script_host.h"
#include "script/script_manager.h"
#include "ui/interface.h"

namespace {

constexpr char kMemoReadError[] =
    "\nErreur ( CScriptFunction \\ %s ) : Erreur lecture variable mémo !\n";

// Both reading option functions: the value, or nil with the key and the message in the log.
// The key is the script's text: it goes through "%s", never as the format.
std::optional<std::string> MemoValue(const char* function, const char* key, bool found,
                                     std::string& value) {
  if (found) return std::move(value);
  WriteLog("%s", key);
  WriteLog(kMemoReadError, function);
  return std::nullopt;
}

}  // namespace

bool ScriptTextGiven(const char* function, const char* text) {
  if (text != nullptr) return true;
  WriteLog("Erreur ( CScriptFunction \\ %s ) : Argument invalide !\n", function);
  return false;
}

void ScriptLog(const char* text) {
  if (ScriptTextGiven("Log", text)) WriteLog("%s", text);
}

void ScriptExitGame() { ExitGame(); }

const char* ScriptSendCommand(const char* command, const char* argument) {
  CCore* core = CCore::Installed();
  if (core == nullptr || !ScriptTextGiven("SendCommand", command)) return nullptr;
  // Commands that take no argument are sent with nil; the hook gets the empty text then.
  core->OnScriptCommand(command, argument != nullptr ? argument : "");
  return nullptr;
}

std::uint32_t ScriptRandom(std::int32_t n) { return static_cast<std::uint32_t>(EngineRandom(n)); }

std::int32_t ScriptSeedRandom(std::int32_t seed) {
  if (seed == -1) seed = static_cast<std::int32_t>(platform::TimeGetTime());
  platform::CrtSrand(static_cast<std::uint32_t>(seed));
  return seed;
}

std::uint32_t ScriptGetTime() {
  const CCore* core = CCore::Installed();
  return core != nullptr ? static_cast<std::uint32_t>(core->FrameTime()) : 0;
}

std::optional<std::string> ScriptGetMemoVar(ScriptText key) {
  const CCore* core = CCore::Installed();
  if (core == nullptr || !ScriptTextGiven("GetMemoVar", key.text)) return std::nullopt;
  std::string value;
  const bool found = core->GetOption(key.View(), value);
  return MemoValue("GetMemoVar", key.text, found, value);
}

std::int32_t ScriptSetMemoVar(ScriptText key, ScriptText value) {
  CCore* core = CCore::Installed();
  if (core == nullptr || !ScriptTextGiven("SetMemoVar", key.text) ||
      !ScriptTextGiven("SetMemoVar", value.text)) {
    return -1;
  }
  core->SetOption(key.View(), value.View());  // a failed write is the option store's to log
  return 0;
}

std::optional<std::string> ScriptGetSectionMemoVar(ScriptText section, ScriptText key) {
  const CCore* core = CCore::Installed();
  if (core == nullptr || !ScriptTextGiven("GetSectionMemoVar", section.text) ||
      !ScriptTextGiven("GetSectionMemoVar", key.text)) {
    return std::nullopt;
  }
  std::string value;
  const bool found = core->GetConfigString(section.View(), key.View(), value);
  return MemoValue("GetSectionMemoVar", key.text, found, value);
}

// Any section may be written, [INSTALL] included: the scripts own the whole configuration file.
std::int32_t ScriptSetSectionMemoVar(ScriptText section, ScriptText key, ScriptText value) {
  CCore* core = CCore::Installed();
  if (core == nullptr || !ScriptTextGiven("SetSectionMemoVar", section.text) ||
      !ScriptTextGiven("SetSectionMemoVar", key.text) ||
      !ScriptTextGiven("SetSectionMemoVar", value.text)) {
    return -1;
  }
  core->SetConfigString(section.View(), key.View(), value.View());
  return 0;
}

std::int32_t ScriptIsDevMode() {
  const CCore* core = CCore::Installed();
  return core != nullptr && core->DevMode() ? 1 : 0;
}

void ScriptSetGameVersion(std::int32_t major, std::int32_t minor, std::int32_t build) {
  if (CCore* core = CCore::Installed()) core->SetGameVersion(major, minor, build);
}

std::string ScriptGetGameVersion() {
  const CCore* core = CCore::Installed();
  if (core == nullptr) return "0.0.0";
  const CCore::CGameVersion version = core->GameVersion();
  return FormatText("%1d.%1d.%1d", version.m_Major, version.m_Minor, version.m_Build);
}

std::optional<std::string> ScriptBuildCmnPath(const char* name) {
  if (!ScriptTextGiven("BuildCmnPath", name)) return std::nullopt;
  return ScriptDevPath(name);
}

std::int32_t ScriptReInitGame() {
  CCore* core = CCore::Installed();
  if (core == nullptr) return -1;
  // Each step runs only when the one before it succeeded.
  if (core->GetRootInterface() == nullptr || !core->GetRootInterface()->ReloadInterface())
    return -1;
  if (core->GetSaveManager() != nullptr) core->GetSaveManager()->ReInit();
  if (!core->Scripts().ReInit()) return -1;
  core->OnGameReInit();
  return 0;
}

std::int32_t ScriptExecuteScript(const char* file) {
  CCore* core = CCore::Installed();
  if (core == nullptr) return -1;
  // The host refuses a nil name with its own log line.
  const std::int32_t handle = CScriptManager::NewHandle();
  if (!core->Scripts().CreateScript(nullptr, handle, file)) return -1;
  core->Scripts().InitializeScript(handle);
  return 0;
}

// The disk only: a file inside an archive does not count.
std::int32_t ScriptIsFileExist(const char* name) {
  const CCore* core = CCore::Installed();
  if (core == nullptr || !ScriptTextGiven("IsFileExist", name)) return -1;
  return platform::DataFileExists(core->Files().GetRoot() + name) ? 1 : 0;
}

std::int32_t ScriptGfxEngineUpdate(std::int32_t hardware, std::int32_t sprites32,
                                   std::int32_t screen32, std::int32_t resolution,
                                   std::int32_t /*unused*/) {
  CCore* core = CCore::Installed();
  if (core == nullptr) return 1;
  core->SetOption(kUseHardwareOption, std::to_string(hardware));
  core->SetOption(kUse32BitsSpritesOption, std::to_string(sprites32));
  core->SetOption(kUse32BitsScreenOption, std::to_string(screen32));
  core->SetOption(kScreenResolutionOption, std::to_string(resolution));
  // Deferred: the display is rebuilt at the start of the next frame, not under the script.
  core->RequestDisplayReset();
  return 1;
}

std::int32_t ScriptIsRenderHardware() {
  const CCore* core = CCore::Installed();
  return core != nullptr && core->Display().m_HardwareRendering ? 1 : 0;
}

// The frame counts down to 0 before it flips again, which a negative count never reaches: such a
// count (NaN and minus infinity among them) skips no flip.
void ScriptSkipFlips(std::int32_t count) {
  if (CCore* core = CCore::Installed()) core->SetFlipCountdown(std::max(count, 0));
}

void ScriptClearInputEvent() {
  if (CCore* core = CCore::Installed()) core->ConsumeLeftPress();
}

void ScriptResetFocus() {
  if (CCore* core = CCore::Installed()) core->SetFocusReset(true);
}

// A nil file reaches the recorder too: it ends a recording and starts no replay, silently.
void ScriptPlaySequence(const char* file) {
  CCore* core = CCore::Installed();
  CInputRecorder* recorder = core != nullptr ? core->GetInputRecorder() : nullptr;
  if (recorder != nullptr) recorder->PlaySequence(file);
}

std::int32_t ScriptIsSequenceRunning() {
  const CCore* core = CCore::Installed();
  const CInputRecorder* recorder = core != nullptr ? core->GetInputRecorder() : nullptr;
  return recorder != nullptr && recorder->IsPlaying() ? 1 : 0;
}
