// The installed engine object, and the two program-wide calls the layers below make of it.
#include "core/engine_interface.h"

#include <cstdint>
#include <string>
#include <utility>

#include "core/frame_input.h"
#include "platform/display/window_system.h"
#include "platform/system/crt_random.h"

namespace {
// Null until an engine object installs itself; InstalledEngine returns it as it stands.
CEngineInterface* g_Engine = nullptr;
}

void CEngineInterface::InstallEngine(CEngineInterface* engine) { g_Engine = engine; }

// Each frame-input write forwards to the input object fixed in m_Parts when the engine object was
// made.
void CEngineInterface::ConsumeLeftPress() { m_Parts.m_Input->ConsumeLeftPress(); }
void CEngineInterface::SetHoverClaim(std::string claim) {
  m_Parts.m_Input->SetHoverClaim(std::move(claim));
}
void CEngineInterface::CarryHoverClaim() { m_Parts.m_Input->CarryHoverClaim(); }
void CEngineInterface::SetPreviousHover(std::string hover) {
  m_Parts.m_Input->SetPreviousHover(std::move(hover));
}
void CEngineInterface::SetFocusReset(bool requested) { m_Parts.m_Input->SetFocusReset(requested); }
void CEngineInterface::SetCursorOverActiveItem(bool over) {
  m_Parts.m_Input->SetCursorOverActiveItem(over);
}
void CEngineInterface::SetCursorOverride(bool on) { m_Parts.m_Input->SetCursorOverride(on); }
void CEngineInterface::SetCursorOverrideSlot(std::int32_t slot) {
  m_Parts.m_Input->SetCursorOverrideSlot(slot);
}
void CEngineInterface::ClearCursorHiddenOutsideDialogue() {
  m_Parts.m_Input->ClearCursorHiddenOutsideDialogue();
}

CEngineInterface* InstalledEngine() { return g_Engine; }

std::int32_t EngineRandom(std::int32_t n) {
  // rand x 32769 / 2^30 x n, exactly: a float product could reach n for rand 32767.
  constexpr std::int64_t kFactor = 32769;
  constexpr std::int64_t kScale = std::int64_t{1} << 30;
  // The 64-bit product cannot overflow, and the division truncates. For n = 10 and rand 32767:
  // 32767 × 32769 = 2^30 − 1, times 10, over 2^30, gives 9, one below n.
  return static_cast<std::int32_t>(platform::CrtRand() * kFactor * n / kScale);
}

// Posts quit code 0 and returns at once; nothing here waits for the program to end.
void ExitGame() { platform::PostQuitMessage(0); }
