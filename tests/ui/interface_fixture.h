/*
 * Builds a test harness around a RecordingInterface. SetUp sets a 640 x 480 display, installs
 * CameraServices as the engine services, opens the script host, registers HookFunction as the Lua
 * global Hook, and clears Events. It then writes the UI and scene scripts from RecordingScript and
 * loads a text bank, all before the interface is created and made both root and current. Scripts
 * append to Events and call Hook, which forwards to the std::function the test stores in Hook().
 * Events() reads the record and clears it. Frame drives one Update with the mouse and buttons, and
 * AddScene and AddWidget supply a current scene and widgets.
 */
#pragma once
// An interface over a core with an open script host: its script and, when asked, a current
// scene's script record every "WidgetNotify" they get in the global Events, and call the test's
// hook, through which a handler acts on the engine in the middle of an update.
#include <gtest/gtest.h>

#include <functional>
#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "engine/core.h"
#include "engine/engine_core_services.h"
#include "framework/input.h"
#include "support/core_test_peer.h"
#include "tools/text_bank_writer.h"
#include "ui/interface.h"
#include "ui/item.h"
#include "ui/msg_box.h"
#include "ui/widget.h"
#include "world/decor.h"
#include "world/level.h"
#include "world/scene.h"

namespace uitest {

// The interface, recording the widget events it hands on.
class RecordingInterface : public CInterface {
 public:
  using CInterface::CInterface;
  // Recording comes before the base call, so an event is listed ahead of any event the base
  // handling itself leads to.
  void OnWidgetEvent(CWidget* widget, std::int32_t kind, std::uintptr_t value) override {
    kinds.push_back(widget->GetName() + ":" + std::to_string(kind));
    CInterface::OnWidgetEvent(widget, kind, value);
  }
  std::vector<std::string> kinds;
};

class NamedItem : public CItem {
 public:
  // Places the item at the origin with a size of 0.1 x 0.1.
  explicit NamedItem(const char* name, std::int32_t type = kItemTxt) : CItem(type) {
    Init(name, 0.0f, 0.0f, 0.1f, 0.1f);
  }
};

// The panorama's camera screen as the interface sets it.
class CameraServices : public CEngineCoreServices {
 public:
  // Each call is stored as {x0, x1, y0, y1}, in that argument order.
  void SetCameraScreen(float x0, float x1, float y0, float y1) override {
    screens.push_back({x0, x1, y0, y1});
  }
  // Sprite and zone switches share one list, so their relative order is kept.
  void SetSpritesEnabled(bool enabled) override { switches.push_back(enabled ? "S1" : "S0"); }
  void SetZonesEnabled(bool enabled) override { switches.push_back(enabled ? "Z1" : "Z0"); }
  std::vector<std::vector<float>> screens;
  std::vector<std::string> switches;
};

// Lets a test set m_ScriptId directly. With the stubs below, the level's current decor returns
// this scene, and the level owns the whole chain.
class SceneStub : public CScene {
 public:
  void SetScript(std::int32_t handle) { m_ScriptId = handle; }
};
class DecorStub : public CDecor {
 public:
  CScene* CurScene() override { return &scene; }
  SceneStub scene;
};
class LevelStub : public CLevel {
 public:
  CDecor* GetCurDecorPtr() override { return &decor; }
  DecorStub decor;
};

// A single static hook is shared by HookFunction and every test. TearDown resets it so a hook
// capturing one test's state never runs in the next.
inline std::function<void(const std::string&, const std::string&)>& Hook() {
  static std::function<void(const std::string&, const std::string&)> hook;
  return hook;
}

inline int HookFunction(lua_State* L) {
  const char* widget = lua_tostring(L, 1);
  const char* event = lua_tostring(L, 2);
  // Arguments that are not strings come back as null and are passed on as empty strings. The
  // function returns no Lua results.
  if (Hook()) Hook()(widget != nullptr ? widget : "", event != nullptr ? event : "");
  return 0;
}

// For example, RecordingScript("UI", "ui") makes a global table UI whose Initialize sets the
// global Initialized to 1. Its WidgetNotify("Ok", 2, 0, "") appends "ui:Ok/2/0/;" to Events.
inline std::string RecordingScript(const std::string& table, const std::string& prefix) {
  return table + " = {}\n" + "function " + table + ".Initialize() Initialized = 1 end\n" +
         "function " + table + ".UnInitialize() end\n" + "function " + table +
         ".WidgetNotify(widget, event, item, text)\n" + "  Events = Events .. \"" + prefix +
         ":\" .. widget .. \"/\" .. event .. \"/\" .. item .. \"/\" .. text .. \";\"\n" +
         "  Hook(widget, event)\nend\n";
}

class InterfaceTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = 640;
    facts.m_ScreenHeight = 480;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    SetEngineCoreServices(&m_Services);
    ASSERT_TRUE(m_Core->Scripts().Create(nullptr));
    lua_register(m_Core->Scripts().GetState(), "Hook", &HookFunction);
    // WidgetNotify concatenates onto Events, so Events must be a string before any script runs.
    SetGlobal("Events", "");
    WriteData("Scp\\UI.scp", RecordingScript("UI", "ui"));
    WriteData("Scp\\Scene.scp", RecordingScript("SCENE", "scene"));
    CTextBankWriter bank;
    bank.Add(5, "Open the door");
    bank.Add(7, "Hello", "Fichtest");
    bank.Add(8, "Bye", "wav\\bye.wav");
    bank.Add(370, "Yes");
    bank.Add(371, "No");
    WriteData("Txt\\bank.bin", bank.Build());
    ASSERT_TRUE(m_Core->Texts().Load("Txt\\bank.bin"));
    m_Interface = std::make_unique<RecordingInterface>(640, 480);
    // On failure, the core's log is printed with the assertion.
    ASSERT_TRUE(m_Interface->Create("Scp\\UI.scp")) << Log();
    CCoreTestPeer::SetRootInterface(*m_Core, m_Interface.get());
    m_Core->SetCurInterface(m_Interface.get());
    MousePosition = {};
  }
  // The hook is cleared first. The core's root and current interface are unset before the
  // interface is destroyed, so the core is left holding no pointer to it.
  void TearDown() override {
    Hook() = nullptr;
    CCoreTestPeer::SetRootInterface(*m_Core, nullptr);
    m_Core->SetCurInterface(nullptr);
    m_Interface.reset();
    CMsgBox::Destroy();
    CCoreTestPeer::SetLevels(*m_Core, {});
    m_Core->Scripts().Destroy();
    SetEngineCoreServices(nullptr);
    MousePosition = {};
    CoreTest::TearDown();
  }

  void SetGlobal(const char* name, const char* value) {
    lua_State* L = m_Core->Scripts().GetState();
    lua_pushstring(L, value);
    lua_setglobal(L, name);
  }
  // Clearing after each read makes each call return only the events since the previous call.
  std::string Events() {
    lua_State* L = m_Core->Scripts().GetState();
    lua_getglobal(L, "Events");
    std::string text = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    SetGlobal("Events", "");
    return text;
  }

  // A current scene whose script is "Scp\Scene.scp".
  void AddScene() {
    auto level = std::make_unique<LevelStub>();
    // m_Scene points into the level, which the core holds after AddLevel until TearDown clears the
    // levels.
    m_Scene = &level->decor.scene;
    const std::int32_t handle = CScriptManager::NewHandle();
    // The script is created under a fresh handle before the scene is given that handle.
    ASSERT_TRUE(m_Core->Scripts().CreateScript(nullptr, handle, "Scp\\Scene.scp"));
    m_Scene->SetScript(handle);
    CCoreTestPeer::AddLevel(*m_Core, "hall", std::move(level));
    CCoreTestPeer::SetCurLevel(*m_Core, "hall");
    CCoreTestPeer::SetLevelCurrent(*m_Core, true);
  }

  CWidget* AddWidget(const char* name, float x, float y, float w, float h, CItem* item = nullptr) {
    // The item is handed to the widget, and the widget to the root container.
    auto* widget = new CWidget(name, x, y, w, h, 0, -1, true, false);
    widget->m_Item.Own(item);
    m_Interface->GetRoot()->AddWidget(widget, false);
    return widget;
  }

  // One frame with the mouse at (x, y) pixels and the left and right buttons as given.
  void Frame(std::int32_t x, std::int32_t y, bool left = false, bool right = false,
             std::int32_t time = 100) {
    MousePosition = {x, y};
    // Each call passes the new button state together with the state from the previous frame.
    CCoreTestPeer::SetLeftButtonStates(*m_Core, left, m_Core->Input().LeftButton());
    CCoreTestPeer::SetRightButtonStates(*m_Core, right, m_Core->Input().RightButton());
    m_Interface->Update(time);
  }

  CameraServices m_Services;
  std::unique_ptr<RecordingInterface> m_Interface;
  SceneStub* m_Scene = nullptr;
};

}  // namespace uitest
