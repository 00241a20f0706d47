#pragma once
// The script host of a core whose hooks, root interface and save store a test can look at, over
// a data root of its own (the players' folders sit beside it) and an install folder.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_script_fixture.h"
#include "scriptapi/script_save_manager.h"
#include "support/core_test_peer.h"
#include "ui/interface.h"

namespace scripttest {

class ApiCore : public CCore {
 public:
  using CCore::CCore;
  // Answers a value, as the game's hook may: it must not reach the script as a text.
  std::int32_t OnScriptCommand(const char* name, const char* value) override {
    m_Commands.push_back(std::string(name) + "|" + value);
    return 1;
  }
  void OnGameReInit() override { ++m_ReInits; }
  // The kinds of the screen transitions started, in order; none is made.
  CTransition* CreateTransition(std::int32_t kind) override {
    m_Transitions.push_back(kind);
    return nullptr;
  }
  // The page factory of the test, when it sets one; the page is queued as the game's is.
  CModule* StartPuzzle(const char* name) override {
    CModule* page = m_MakePage ? m_MakePage(name) : nullptr;
    if (page != nullptr) QueuePuzzle(page);
    return page;
  }

  std::function<CModule*(const char*)> m_MakePage;
  std::vector<std::string> m_Commands;
  std::vector<std::int32_t> m_Transitions;
  int m_ReInits = 0;
};

class ApiInterface : public CInterface {
 public:
  bool ReloadInterface() override {
    ++m_Reloads;
    return !m_ReloadFails;
  }
  const char* GetNextInventoryItemName(bool restart) override {
    if (restart) m_Next = 0;
    return m_Next < m_Items.size() ? m_Items[m_Next++].c_str() : nullptr;
  }

  int m_Reloads = 0;
  bool m_ReloadFails = false;
  std::vector<std::string> m_Items;

 private:
  std::size_t m_Next = 0;
};

class ApiTest : public CoreScriptTest {
 protected:
  void SetUp() override {
    CoreScriptTest::SetUp();
    CCore::SetInstance(nullptr);  // a new core forgets the installed one without deleting it
    m_Api = new ApiCore(m_Dir / "config.ini");
    m_Core = m_Api;
    CCore::SetInstance(m_Api);
    m_Core->SetLogSwitch(true);
    std::filesystem::create_directories(m_Dir / "game");
    std::filesystem::create_directories(m_Dir / "install");
    m_Core->Files().SetRoot((m_Dir / "game").string().c_str());
    CCoreTestPeer::SetInstallPath(*m_Core, (m_Dir / "install").string());
    m_Interface = new ApiInterface();
    CCoreTestPeer::SetRootInterface(*m_Core, m_Interface);  // the core deletes it
    CCoreTestPeer::SetSaveManager(*m_Core, std::make_unique<CScriptSaveManager>());
    ASSERT_TRUE(Host().Create(nullptr));
  }

  // A data file of the common folders under the data root, known to the file manager; `name`
  // is written with '\' as the game writes it.
  void WriteData(const std::string& name, const std::string& bytes) {
    std::string path = name;
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    m_Dir.Write("game/CMN/CMN/" + path, bytes);
    m_Core->Files().AddFile(name.c_str(), CFileManager::kLooseLocation, 0);
  }

  // Runs the chunk, which must not fail, and answers its global r as text.
  std::string Answer(const std::string& chunk) {
    EXPECT_EQ(Run(chunk), 0) << chunk << "\n" << Log();
    return Global("r");
  }

  void ClearLog() { m_Debugger.clear(); }

  ApiCore* m_Api = nullptr;
  ApiInterface* m_Interface = nullptr;
};

}  // namespace scripttest
