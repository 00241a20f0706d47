// The installed engine object, and the two program-wide calls the layers below make of it.
#include "core/engine_interface.h"

#include <cstdint>

#include "platform/display/window_system.h"
#include "platform/system/crt_random.h"

namespace {
CEngineInterface* g_Engine = nullptr;
}

void CEngineInterface::InstallEngine(CEngineInterface* engine) { g_Engine = engine; }

CEngineInterface* InstalledEngine() { return g_Engine; }

std::int32_t EngineRandom(std::int32_t n) {
  // rand x 32769 / 2^30 x n, exactly: a float product could reach n for rand 32767.
  constexpr std::int64_t kFactor = 32769;
  constexpr std::int64_t kScale = std::int64_t{1} << 30;
  return static_cast<std::int32_t>(platform::CrtRand() * kFactor * n / kScale);
}

void ExitGame() { platform::PostQuitMessage(0); }
