#pragma once
// The fake engine (fake_engine.h) as the file manager asks it: its development flag, and the game
// version an install description gives; and a fixture of that engine in development mode over a
// scratch data root with the log switched on and captured, for the tests below the engine that
// read data files and say what they refuse, with no engine object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/log.h"
#include "support/debug_capture.h"
#include "support/fake_engine.h"
#include "support/temp_dir.h"

namespace testsupport {

class CFolderEngine : public CFakeEngine {
 public:
  explicit CFolderEngine(bool devMode) : m_DevMode(devMode) {}
  bool DevMode() const override { return m_DevMode; }
  void SetGameVersion(std::int32_t major, std::int32_t minor, std::int32_t build) override {
    m_Version = {major, minor, build};
  }
  // What the last SetGameVersion gave.
  struct CGameVersion {
    std::int32_t m_Major = 0;
    std::int32_t m_Minor = 0;
    std::int32_t m_Build = 0;
  };
  CGameVersion GameVersion() const { return m_Version; }

 private:
  bool m_DevMode;
  CGameVersion m_Version;
};

class EngineFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    m_Engine.SetLogSwitch(true);
    m_Engine.m_Files.SetRoot((m_Dir.path().string() + "/").c_str());
    ASSERT_TRUE(m_Engine.m_Files.Init(nullptr));  // development mode: every loose file
  }
  void TearDown() override { ResetLog(); }

  // A data file named as the game names it ("Txt\qzr_new.bin"), where the development file
  // manager finds it: the common folder of the data root.
  void WriteData(const std::string& name, const std::string& bytes) const {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    m_Dir.Write("CMN/CMN/" + path, bytes);
  }
  CFileManager& Files() { return m_Engine.m_Files; }

  std::string Log() const { return m_Debugger.text(); }
  void ClearLog() { m_Debugger.clear(); }

  TempDir m_Dir;
  DebugCapture m_Debugger;
  CFolderEngine m_Engine{true};
};

}  // namespace testsupport
