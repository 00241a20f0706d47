#pragma once
// An installed core in development mode over a scratch game folder, with the log captured; for
// the database, picture and save-store tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core.h"
#include "framework/log.h"
#include "support/core_test_peer.h"
#include "support/debug_capture.h"
#include "support/temp_dir.h"

namespace storetest {

class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    CCore::SetInstance(nullptr);
    m_Dir.Write("config.ini", "[OPTION]\r\nDEVMODE=1\r\n");
    m_Core = new CCore(m_Dir / "config.ini");
    CCore::SetInstance(m_Core);
    m_Core->SetLogSwitch(true);
    std::filesystem::create_directories(m_Dir / "game");
    m_Core->Files().SetRoot(Root().c_str());
    ASSERT_TRUE(m_Core->Files().Init(nullptr));  // development mode: loose files only
  }
  void TearDown() override {
    CCore::SetInstance(nullptr);
    ResetLog();
  }

  // The data root, as the game writes it (the file manager adds the final '\').
  std::string Root() const { return (m_Dir / "game").string(); }

  // A loose data file of the common folder; `name` is written with '\' as the game does.
  std::filesystem::path WriteData(std::string name, const std::string& bytes) const {
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    return m_Dir.Write("game/CMN/CMN/" + name, bytes);
  }

  std::string Log() const { return m_Log.text(); }
  void ClearLog() { m_Log.clear(); }

  testsupport::TempDir m_Dir;
  testsupport::DebugCapture m_Log;
  CCore* m_Core = nullptr;
};

}  // namespace storetest
