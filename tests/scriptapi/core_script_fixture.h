#pragma once
// A core with an open script host and the log captured, for the tests of the script functions:
// the host's files, options and script functions are the engine's.
#include "engine/core.h"
#include "framework/log.h"
#include "script/script_state_fixture.h"
#include "support/core_test_peer.h"

namespace scripttest {

class CoreScriptTest : public ScriptStateTest {
 protected:
  void SetUp() override {
    ResetLog();
    m_Core = new CCore(m_Dir / "config.ini");
    CCore::SetInstance(m_Core);
    m_Core->SetLogSwitch(true);
    m_Core->Files().SetRoot((m_Dir.path().string() + "/").c_str());
    ASSERT_TRUE(Host().Create(nullptr));
  }
  void TearDown() override {
    CCore::SetInstance(nullptr);
    ResetLog();
  }

  CScriptManager& Host() override { return m_Core->Scripts(); }

  CCore* m_Core = nullptr;
};

}  // namespace scripttest
