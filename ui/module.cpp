#include "ui/module.h"

#include <utility>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "framework/script_calls.h"
#include "script/script_manager.h"

// The base Destroy runs here, not a derived one: the derived parts are gone by now.
CModule::~CModule() {
  if (!IsRetired()) CModule::Destroy();
}

bool CModule::Init() { return false; }

bool CModule::Create(const char* name, const char* scriptFile, float value) {
  if (scriptFile != nullptr) m_ScriptFile = scriptFile;
  m_Name = name != nullptr ? name : "";
  m_Value = value;
  CEngineInterface* engine = InstalledEngine();
  m_ScreenWidth = engine->Display().m_ScreenWidth;
  m_ScreenHeight = engine->Display().m_ScreenHeight;
  m_ScriptManager = &engine->Scripts();
  if (m_ScriptFile.empty()) {
    m_ScriptId = -1;
    return true;
  }
  const std::int32_t handle = CScriptManager::NewHandle();
  m_ScriptId = handle;
  // The script's file runs as it loads, and a tag method may run at its first assignments: either
  // may end the module, whose maker must then stop, or release and make it again.
  bool created = false;
  if (LivesOn(
          *this,
          [&] { created = m_ScriptManager->CreateScript(this, handle, m_ScriptFile.c_str()); }) &&
      m_ScriptId == handle && m_ScriptManager != nullptr) {
    return created;
  }
  // The module's teardown ran before its script was filed: the script goes now.
  if (created) engine->Scripts().DestroyScript(handle);
  return false;
}

void CModule::Destroy() {
  // The fields are cleared before the script goes: a second Destroy, also one that its
  // "UnInitialize" asks for, finds nothing to release.
  if (m_ScriptManager != nullptr && m_ScriptId != -1) {
    std::exchange(m_ScriptManager, nullptr)->DestroyScript(m_ScriptId);
  }
  m_Finished = false;
}

void CModule::ReleaseDisplay() {}
