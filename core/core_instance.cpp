// The installed core and the core's members that need nothing of the layers above it: the
// layers below the engine reach the installed core without linking the engine.
#include <cstdint>

#include "core/core.h"
#include "framework/log.h"
#include "platform/system/crt_random.h"
#include "platform/display/window_system.h"

CCore* CCore::s_Instance = nullptr;
double CCore::s_SavedGameTime = 0.0;

void CCore::SetInstance(CCore* core) {
  if (core == s_Instance) return;  // deleting it would install a dead core
  delete s_Instance;
  s_Instance = core;
  SyncLogGate();
}

void CCore::SFINIT0_StaticMembersInit() {
  s_Instance = nullptr;
  s_SavedGameTime = 0.0;
  SyncLogGate();
}

void CCore::SyncLogGate() { ::SetLogSwitch(s_Instance != nullptr && s_Instance->m_LogSwitch); }

std::int32_t CCore::Random(std::int32_t n) {
  // rand x 32769 / 2^30 x n, exactly: a float product could reach n for rand 32767.
  constexpr std::int64_t kFactor = 32769;
  constexpr std::int64_t kScale = std::int64_t{1} << 30;
  return static_cast<std::int32_t>(platform::CrtRand() * kFactor * n / kScale);
}

void CCore::ExitGame() { platform::PostQuitMessage(0); }
