#pragma once
// An open script host of its own, with the log captured, for the script layer's tests. What the
// engine would serve the host (script files, the development mode, the debugger wish) comes from
// a fake that the test fills, so these tests link nothing above the script layer.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "framework/log.h"
#include "script/script_host.h"
#include "script_state_fixture.h"

namespace scripttest {

// Serves the scripts a test writes by their name, without regard to case or to the slashes'
// direction, as the game's file manager finds them; no script functions and no database.
class FakeScriptHost final : public CScriptHost {
 public:
  void AddFile(const std::string& name, const std::string& bytes) { m_Files[Key(name)] = bytes; }

  bool DevMode() const override { return m_DevMode; }
  std::string DevPath(std::string_view name) const override {
    return std::string(m_Root).append("CMN\\CMN\\").append(name);
  }
  bool ReadFile(const std::string& name, std::string& bytes) const override {
    const auto file = m_Files.find(Key(name));
    if (file == m_Files.end()) return false;
    bytes = file->second;
    return true;
  }
  void ItemEvent(std::int32_t, const char*, const char*, std::uintptr_t,
                 std::uint32_t) const override {}
  bool DebuggerWanted() const override { return m_DebuggerWanted; }
  std::uint32_t GameWindow() const override { return 0; }
  const ScriptApiEntry* ApiBegin() const override { return nullptr; }
  const ScriptApiEntry* ApiEnd() const override { return nullptr; }
  void RegisterDatabaseFunctions(lua_State*) const override {}
  void UnregisterDatabaseFunctions(lua_State*) const override {}

  std::string m_Root;  // the data root, ending in '/'
  bool m_DevMode = false;
  bool m_DebuggerWanted = false;

 private:
  static std::string Key(std::string name) {
    for (char& c : name) {
      c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
  }

  std::map<std::string, std::string> m_Files;
};

class ScriptTest : public ScriptStateTest {
 protected:
  void SetUp() override {
    ResetLog();
    SetLogSwitch(true);
    m_Outside.m_Root = m_Dir.path().string() + "/";
    SetScriptHost(&m_Outside);
    ASSERT_TRUE(Host().Create(nullptr));
  }
  void TearDown() override {
    m_Host.Destroy();
    SetScriptHost(nullptr);
    SetLogSwitch(false);
    ResetLog();
  }

  CScriptManager& Host() override { return m_Host; }

  // Writes a data file as a loose file of the common folders, known to the host; answers the
  // name the host loads it by.
  std::string WriteScript(const std::string& name, const std::string& text) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    m_Dir.Write("CMN/CMN/" + path, text);
    m_Outside.AddFile(name, text);
    return name;
  }

  FakeScriptHost m_Outside;
  CScriptManager m_Host;
};

}  // namespace scripttest
