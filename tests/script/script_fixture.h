#pragma once
// A core with an open script host and the log captured, for the script tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <lua.hpp>
#include <string>

#include "core/core.h"
#include "framework/log.h"
#include "script/lua_run.h"
#include "script/script_manager.h"
#include "support/debug_capture.h"
#include "support/temp_dir.h"

namespace scripttest {

class ScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    m_Core = new CCore(m_Dir / "config.ini");
    CCore::SetInstance(m_Core);
    m_Core->SetLogSwitch(true);
    m_Core->m_FileManager.SetRoot((m_Dir.path().string() + "/").c_str());
    ASSERT_TRUE(Host().Create(nullptr));
  }
  void TearDown() override {
    CCore::SetInstance(nullptr);
    ResetLog();
  }

  CScriptManager& Host() { return m_Core->m_ScriptManager; }
  lua_State* L() { return Host().GetState(); }
  std::string Log() const { return m_Debugger.text(); }

  // Writes a data file as a loose file of the common folders, known to the file manager;
  // answers the name the host loads it by.
  std::string WriteScript(const std::string& name, const std::string& text) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    m_Dir.Write("CMN/CMN/" + path, text);
    std::string key = name;  // the install description writes '\'
    std::replace(key.begin(), key.end(), '/', '\\');
    m_Core->m_FileManager.AddFile(key.c_str(), CFileManager::kLooseLocation, 0);
    return name;
  }
  // Writes a file on disk; answers its full path.
  std::string WriteDiskFile(const std::string& name, const std::string& text) {
    return m_Dir.Write(name, text).string();
  }

  // Runs a chunk in the host's state; answers its status.
  int Run(const std::string& chunk) { return LuaDoString(L(), chunk.c_str()); }

  // The global as the script's tostring of 5.1 would show it ("nil" for nil).
  std::string Global(const char* name) {
    lua_getglobal(L(), name);
    std::string text;
    if (lua_isnil(L(), -1)) {
      text = "nil";
    } else if (lua_isboolean(L(), -1)) {
      text = lua_toboolean(L(), -1) ? "true" : "false";
    } else if (lua_isstring(L(), -1)) {
      text = lua_tostring(L(), -1);
    } else {
      text = luaL_typename(L(), -1);
    }
    lua_pop(L(), 1);
    return text;
  }

  testsupport::TempDir m_Dir;
  testsupport::DebugCapture m_Debugger;
  CCore* m_Core = nullptr;
};

}  // namespace scripttest
