// The installed engine object: installing it also installs it as the engine the layers below
// reach, and the log follows its switch.
#include <cstdint>
#include <new>

#include "engine/core.h"
#include "framework/log.h"

CCore* CCore::s_Instance = nullptr;
double CCore::s_SavedGameTime = 0.0;

// The one place the core is installed: the engine the layers below reach is always the same
// object, and the log follows its switch.
void CCore::Install(CCore* core) { Install(core, core); }

void CCore::Install(CCore* core, CEngineInterface* engine) {
  s_Instance = core;
  InstallEngine(core != nullptr ? core : engine);
  SyncLogGate();
}

CCore* CCore::GetInstance() {
  if (s_Instance == nullptr) {
    CCore* core = new (std::nothrow) CCore();
    if (core == nullptr) return nullptr;
    Install(core);
  }
  return s_Instance;
}

void CCore::SetInstance(CCore* core) {
  if (core == s_Instance) return;  // deleting it would install a dead core
  delete s_Instance;
  Install(core);
}

void CCore::SFINIT0_StaticMembersInit() {
  Install(nullptr);
  s_SavedGameTime = 0.0;
}

void CCore::SyncLogGate() { ::SetLogSwitch(s_Instance != nullptr && s_Instance->m_LogSwitch); }
