#pragma once
// A core installed for the test in development mode, its file manager on a scratch data root,
// and the log captured.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/core.h"
#include "framework/log.h"
#include "support/core_test_peer.h"
#include "support/debug_capture.h"
#include "support/temp_dir.h"

namespace coretest {

class CoreTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    m_Dir.Write("config.ini", "[OPTION]\nDEVMODE=1\n");
    m_Core = MakeCore(m_Dir / "config.ini");
    CCore::SetInstance(m_Core);
    m_Core->SetLogSwitch(true);
    m_Core->Files().SetRoot((m_Dir.path().string() + "/").c_str());
    m_Core->Files().Init(nullptr);
  }
  void TearDown() override {
    CCore::SetInstance(nullptr);
    ResetLog();
  }

  // The game's subclass where a test needs its hooks.
  virtual CCore* MakeCore(const std::filesystem::path& config) { return new CCore(config); }

  // A data file named as the game names it ("Txt\qzr_new.bin"), where the development file
  // manager finds it: the common folder of the data root.
  void WriteData(const std::string& name, const std::string& bytes) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    m_Dir.Write("CMN/CMN/" + path, bytes);
  }

  std::string Log() const { return m_Debugger.text(); }
  void ClearLog() { m_Debugger.clear(); }

  testsupport::TempDir m_Dir;
  testsupport::DebugCapture m_Debugger;
  CCore* m_Core = nullptr;
};

}  // namespace coretest
