#pragma once
// What every script test shares whichever host serves its scripts: a scratch folder, the log
// captured, chunks run in the host's state and its globals read back as text.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "script/lua_run.h"
#include "script/script_manager.h"
#include "support/debug_capture.h"
#include "support/temp_dir.h"

namespace scripttest {

class ScriptStateTest : public testing::Test {
 protected:
  virtual CScriptManager& Host() = 0;
  lua_State* L() { return Host().GetState(); }
  std::string Log() const { return m_Debugger.text(); }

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
};

}  // namespace scripttest
