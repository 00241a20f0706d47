// The in-game interface from outside: the scripts' commands, the widget events (the pointer
// entering, presses, the drop table), the subtitles of dialogue lines and the skip key's sound
// manager, and an object deleted through the registry leaving its box at once.
#include <gtest/gtest.h>

#include <functional>
#include <lua.hpp>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine_core_services.h"
#include "framework/input.h"
#include "framework/key_press.h"
#include "framework/trace.h"
#include "game/game_options.h"
#include "game/intefaceqz/interface_qz.h"
#include "media/sound_manager_ex.h"
#include "script/lua_run.h"
#include "support/core_test_peer.h"
#include "tests/game/switch_texts.h"
#include "tools/text_bank_writer.h"
#include "ui/module.h"
#include "ui/sprite_fixture.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"
#include "world/decor.h"
#include "world/level.h"
#include "world/scene.h"

namespace {

using Calls = std::vector<std::string>;

class RecordingWorld : public CEngineCoreServices {
 public:
  void SetZonesEnabled(bool on) override { m_Calls.push_back(on ? "zones on" : "zones off"); }
  void SetSpritesEnabled(bool on) override { m_Calls.push_back(on ? "sprites on" : "sprites off"); }
  void SetCameraScreen(float xMin, float xMax, float yMin, float yMax) override {
    m_Calls.push_back("camera " + std::to_string(int(xMin)) + std::to_string(int(xMax)) +
                      std::to_string(int(yMin)) + std::to_string(int(yMax)));
  }
  Calls m_Calls;
};

// Pages the core is asked to open or close, by name.
class PageCore : public CCore {
 public:
  using CCore::CCore;
  CModule* StartPuzzle(const char* name) override {
    m_Pages.push_back(name);
    return nullptr;
  }
  // Closes the page on top: the one below, if any, comes back.
  void StopPuzzleIm() override {
    m_Pages.push_back("stop now");
    CCoreTestPeer::SetCurPage(*this, m_Below.empty() ? nullptr : m_Below.back());
    if (!m_Below.empty()) m_Below.pop_back();
  }
  Calls m_Pages;
  std::vector<CModule*> m_Below;
};

class PageStub : public CModule {
 public:
  explicit PageStub(std::int32_t script) { m_ScriptId = script; }
  bool Init() override { return true; }
  void Update(std::int32_t) override {}
  void Draw() override {}
  void RestoreDisplay() override {}
};

// A sound manager that only says what it was asked; `m_Refuse` makes creation fail.
class RecordingSounds : public CSoundManagerEx {
 public:
  RecordingSounds(Calls& calls, std::string name) : m_Calls(calls), m_Name(std::move(name)) {}
  bool CreateSound(const char* name, const char* file, std::int32_t, bool, bool) override {
    m_Calls.push_back(m_Name + " create " + name + " " + file);
    return !m_Refuse;
  }
  bool PlaySound(const char* name, std::int32_t, bool) override {
    m_Calls.push_back(m_Name + " play " + name);
    return true;
  }
  bool StopSound(const char* name) override {
    m_Calls.push_back(m_Name + " stop " + name);
    return true;
  }
  bool m_Refuse = false;

 private:
  Calls& m_Calls;
  std::string m_Name;
};

// The interface with its own sound manager swapped for a recording one while a test runs.
class TestInterface : public InterfaceQZ {
 public:
  void UseSounds(CSoundManagerEx* sounds) {
    if (m_Own == nullptr) m_Own = m_SoundManager;
    m_SoundManager = sounds != nullptr ? sounds : m_Own;
  }
  void SetScript(std::int32_t script) { m_ScriptId = script; }
  void PlayingLine(const char* sound) {
    m_DialogPlaying = true;
    m_DialogSound = sound;
  }

 private:
  CSoundManagerEx* m_Own = nullptr;
};

class ThrowingWidget : public CWidget {
 public:
  ThrowingWidget() : CWidget("Thrower", 0.0f, 0.0f, 0.1f, 0.1f, 0, -1, true, false) {}
  void OnNotify(std::int32_t, std::uintptr_t) override { throw std::runtime_error("notify"); }
};

class TestScene : public CScene {
 public:
  void UseSounds(CSoundManagerEx* sounds) { m_SoundManager = sounds; }
};
class OneSceneDecor : public CDecor {
 public:
  CScene* CurScene() override { return m_Scene; }
  CScene* m_Scene = nullptr;
};
class OneDecorLevel : public CLevel {
 public:
  CDecor* GetCurDecorPtr() override { return &m_Decor; }
  OneSceneDecor m_Decor;
};

constexpr std::int32_t kSpace = 57;

class InterfaceEventsTest : public uitest::SpriteTest {
 protected:
  CCore* MakeCore(const std::filesystem::path& config) override { return new PageCore(config); }
  void SetUp() override {
    SpriteTest::SetUp();
    MakeFonts();
    SetEngineCoreServices(&m_World);
    CTextBankWriter bank;
    bank.Add(7, "Who goes there?", "wav\\who.wav");
    WriteData("Txt\\bank.bin", bank.Build());
    ASSERT_TRUE(m_Core->Texts().Load("Txt\\bank.bin"));
    WriteSprite("vyx\\GZ_lamp.vyx", uitest::SpriteFile(1, 360, 360));
    WriteSprite("vyx\\GZ_wrench.VYX", uitest::SpriteFile(1, 180, 90));
    // The interface's script writes the widget events it receives into `seen`.
    WriteSprite("scp\\Iface.scp",
                "IFACE = {}\nseen = ''\nfunction IFACE.UnInitialize() end\n"
                "function IFACE.WidgetNotify(w, e, i, t) seen = seen .. w .. ' ' .. e .. ' ' .. i "
                ".. ' ' .. t .. ';' end\n");
    m_Interface = std::make_unique<TestInterface>();
    ASSERT_TRUE(m_Interface->Create("scp\\Iface.scp")) << Log();
    m_Core->SetCurInterface(m_Interface.get());
    CCoreTestPeer::SetRootInterface(*m_Core, m_Interface.get());
    m_World.m_Calls.clear();
    ClearLog();
  }
  void TearDown() override {
    SetTraceSwitch(false);
    CCoreTestPeer::SetCurPage(*m_Core, nullptr);
    m_Core->SetCurInterface(nullptr);
    CCoreTestPeer::SetRootInterface(*m_Core, nullptr);
    m_Interface.reset();
    KeyState[KeyIndexTable[kSpace] & 0xff] = 0;
    SetEngineCoreServices(nullptr);
    SpriteTest::TearDown();
  }
  PageCore& Core() { return static_cast<PageCore&>(*m_Core); }
  bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }
  CWidget* Widget(const char* name) { return m_Interface->GetRoot()->FindByName(name); }
  CVyxItem* Object(const char* name) {
    auto* item = new CVyxItem();
    item->Init(name, 0, 0, 0, 0);
    m_Core->RegisterItem(item);
    return item;
  }
  // Objects "o0", "o1" ... in the inventory.
  void AddObjects(int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(m_Interface->AddInventoryItem(Object(("o" + std::to_string(i)).c_str())));
    }
  }
  void Drop(CWidget* widget, CItem* item) {
    m_Interface->OnWidgetEvent(widget, CInterface::kDrop, reinterpret_cast<std::uintptr_t>(item));
  }
  void Press(CWidget* widget, std::int32_t button) {
    m_Interface->OnWidgetEvent(widget, CInterface::kClic, std::uintptr_t(button));
  }

  RecordingWorld m_World;
  std::unique_ptr<TestInterface> m_Interface;
};

TEST_F(InterfaceEventsTest, CommandsActByNameWithoutRegardToCaseAndAnswerNothing) {
  InterfaceQZ& ui = *m_Interface;
  ui.m_CurrentPane = 2;
  EXPECT_EQ(ui.OnCommand("inventory", "down"), nullptr);
  EXPECT_FALSE(ui.m_PanelOpen);
  EXPECT_EQ(ui.OnCommand("inventory", "up"), nullptr);
  EXPECT_TRUE(ui.m_PanelOpen);
  EXPECT_EQ(ui.m_CurrentPane, 0);

  // The jetpack shows only while its object is held, and never later by itself.
  EXPECT_EQ(ui.OnCommand("ShowJetpack", "1"), nullptr);
  EXPECT_FALSE(ui.m_JetpackShown);
  ASSERT_TRUE(ui.AddInventoryItem(Object("JETP")));
  EXPECT_FALSE(ui.m_JetpackShown);
  ui.OnCommand("SHOWJETPACK", "1");
  EXPECT_TRUE(ui.m_JetpackShown);
  EXPECT_TRUE(ui.m_JetpackSprite->m_Loop);
  EXPECT_FALSE(ui.m_JetpackSprite->m_Animate);
  ui.OnCommand("ShowJetpack", "2");
  EXPECT_TRUE(ui.m_JetpackShown);
  ui.OnCommand("ShowJetpack", "0");
  EXPECT_FALSE(ui.m_JetpackShown);

  for (const char* nothing : {"Highlight", "Unknown", ""}) {
    EXPECT_EQ(ui.OnCommand(nothing, "x"), nullptr);
  }
  EXPECT_EQ(ui.OnCommand(nullptr, nullptr), nullptr);
  EXPECT_EQ(ui.OnCommand("Inventory", nullptr), nullptr);
  EXPECT_TRUE(Core().m_Pages.empty());
}

// Create makes the zoomer's object, the wrench, still and measured against 360 x 360; the
// zoomer shows nothing until a zoom re-makes that item for its object.
TEST_F(InterfaceEventsTest, CreateMakesTheZoomersWrenchThatAZoomRemakes) {
  InterfaceQZ& ui = *m_Interface;
  CVyxItem* const made = ui.m_ZoomSprite;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetName(), "ZoomerObject");
  EXPECT_EQ(made->GetFile(), "vyx\\GZ_wrench.VYX");
  ASSERT_NE(made->GetSprite(), nullptr);
  EXPECT_EQ(made->m_FrameDelay, 0);
  EXPECT_FLOAT_EQ(made->GetWidth(), 0.5f);
  EXPECT_FLOAT_EQ(made->GetHeight(), 0.25f);
  ui.Update(16);
  EXPECT_EQ(ui.m_ZoomerObject->m_Item, nullptr);
  EXPECT_FALSE(ui.m_Zoomer->m_Visible);

  ui.m_PanelOpen = true;
  ui.OnCommand("ZoomInventoryItem", "lamp");
  EXPECT_EQ(ui.m_ZoomSprite, made);
  EXPECT_EQ(made->GetName(), "lamp zoom");
  EXPECT_EQ(made->GetFile(), "vyx\\GZ_lamp.vyx");
  ui.Update(16);
  EXPECT_EQ(ui.m_ZoomerObject->m_Item, made);
}

TEST_F(InterfaceEventsTest, ZoomingOpensTheObjectsSpriteOrTheDiaryAndNothingUnderAPage) {
  InterfaceQZ& ui = *m_Interface;
  ui.m_PanelOpen = true;
  // The line names the command as the script spelled it.
  ui.OnCommand("zoomInventoryITEM", "lamp");
  EXPECT_TRUE(ui.m_ZoomOpen);
  ASSERT_NE(ui.m_ZoomSprite, nullptr);
  EXPECT_EQ(ui.m_ZoomSprite->GetName(), "lamp zoom");
  EXPECT_EQ(ui.m_ZoomSprite->m_FrameCount, 1);
  EXPECT_TRUE(Logged("Zoom Inventory Item: zoomInventoryITEM lamp \n"));
  EXPECT_TRUE(Logged("Object to zoom: lamp zoom \n"));
  EXPECT_TRUE(Logged("Zoom Image Name: vyx\\GZ_lamp.vyx \n"));
  ui.Update(16);
  EXPECT_EQ(ui.m_ZoomerObject->m_Item, ui.m_ZoomSprite);
  EXPECT_TRUE(ui.m_Zoomer->m_Visible);

  // A missing sprite still opens the zoomer, empty.
  ui.OnCommand("ZoomInventoryItem", "ghost");
  EXPECT_TRUE(ui.m_ZoomOpen);
  EXPECT_EQ(ui.m_ZoomSprite->GetSprite(), nullptr);

  // The close gem closes it while no page is open.
  m_World.m_Calls.clear();
  Press(Widget("ZoomerCloseGem"), 1);
  EXPECT_FALSE(ui.m_ZoomOpen);
  EXPECT_FALSE(ui.m_Zoomer->m_Visible);
  EXPECT_EQ(m_World.m_Calls, (Calls{"zones on", "camera 0101"}));
  // Closed with the pointer still on the interface (it last entered one of its widgets), the
  // zones stay off: the zone under the widget would claim the hover.
  ui.OnCommand("ZoomInventoryItem", "lamp");
  ui.m_PointerOverInterface = true;
  m_World.m_Calls.clear();
  Press(Widget("ZoomerCloseGem"), 1);
  EXPECT_FALSE(ui.m_ZoomOpen);
  EXPECT_EQ(m_World.m_Calls, (Calls{"zones off", "camera 0101"}));
  ui.m_PointerOverInterface = false;

  ui.OnCommand("zoominventoryitem", "Diary");
  EXPECT_FALSE(ui.m_ZoomOpen);
  EXPECT_FALSE(ui.m_PanelOpen);
  EXPECT_TRUE(Logged("Zoom Inventory Item: zoominventoryitem Diary \n"));
  EXPECT_TRUE(Logged("Start Diary Puzzle\n"));
  EXPECT_EQ(Core().m_Pages, (Calls{"p_ev_diary"}));

  PageStub page(-1);
  CCoreTestPeer::SetCurPage(*m_Core, &page);
  ClearLog();
  ui.OnCommand("ZoomInventoryItem", "lamp");
  EXPECT_FALSE(ui.m_ZoomOpen);
  EXPECT_EQ(Log(), "");
}

TEST_F(InterfaceEventsTest, StopPuzzleTellsTheOwnScriptARootClickThenClosesThePage) {
  m_Interface->OnCommand("SendStopPuzzle", "");
  EXPECT_EQ(Seen(), "Root Clic  1;");
  EXPECT_EQ(Core().m_Pages, (Calls{"stop now"}));
}

// With two pages stacked, one command closes one page: the upper one, whether the interface's
// script closed it itself on the root's click or the command closes it after.
TEST_F(InterfaceEventsTest, StopPuzzleClosesOnlyThePageOnTopWhenItCame) {
  lua_State* L = m_Core->Scripts().GetState();
  lua_register(L, "ClosePage", [](lua_State*) {
    CCore::Installed()->StopPuzzleIm();
    return 0;
  });
  const struct {
    const char* what;
    const char* handler;
    Calls pages;
  } cases[] = {
      {"the command closes it", "", Calls{"stop now"}},
      {"the script closes it", "ClosePage()", Calls{"stop now"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(
        luaL_dostring(
            L,
            (std::string("function IFACE.WidgetNotify(w, e, i, t) ") + c.handler + " end").c_str()),
        0);
    PageStub lower(-1);
    PageStub upper(-1);
    Core().m_Pages.clear();
    Core().m_Below = {&lower};
    CCoreTestPeer::SetCurPage(*m_Core, &upper);
    m_Interface->OnCommand("SendStopPuzzle", "");
    EXPECT_EQ(Core().m_Pages, c.pages);
    EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), &lower);
    CCoreTestPeer::SetCurPage(*m_Core, nullptr);
    Core().m_Below.clear();
  }
}

// The interface's own script is told by its handle as it is, -1 too, as every widget event is: the
// host answers a handle without a script with its line, and the page still closes. A page without
// a script is not told: the events go on without a line.
TEST_F(InterfaceEventsTest, TheOwnScriptIsToldByItsHandleAndAPageWithoutAScriptIsNot) {
  const std::string missing =
      "Erreur ( CScriptManager \\ WidgetNotifyScript ) : Script introuvable !\n";
  InterfaceQZ& ui = *m_Interface;
  CVyxItem* key = Object("key");
  const std::int32_t own = ui.GetScriptId();
  const struct {
    const char* what;
    std::function<void()> send;
    const char* goesOn;  // a line the event writes after its send
    bool said;           // the host's line
  } cases[] = {
      {"Enter", [&] { ui.OnWidgetEvent(Widget("InvZoomGem"), CInterface::kEnter, 0); },
       "Focusing Inventory\n", false},
      {"left press", [&] { Press(Widget("InvZoomGem"), 1); }, "CLICK DOWN WIDGET", false},
      {"Drop",
       [&] {
         ui.SetDraggedItem(key);
         Drop(ui.GetRoot(), key);
       },
       "Drop:  Root key\n", false},
      {"SendStopPuzzle from an interface without a script",
       [&] {
         m_Interface->SetScript(-1);
         ui.OnCommand("SendStopPuzzle", "");
         m_Interface->SetScript(own);
       },
       "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageStub page(-1);
    CCoreTestPeer::SetCurPage(*m_Core, &page);
    Core().m_Pages.clear();
    ClearLog();
    c.send();
    const std::string log = Log();
    const std::size_t said = log.find(missing);
    EXPECT_EQ(said != std::string::npos, c.said) << log;
    EXPECT_EQ(log.rfind(missing), said) << log;
    EXPECT_NE(log.find(c.goesOn), std::string::npos) << log;
    EXPECT_EQ(Seen(), "");
    CCoreTestPeer::SetCurPage(*m_Core, nullptr);
  }
  EXPECT_EQ(Core().m_Pages, (Calls{"stop now"}));
  ui.SetDraggedItem(nullptr);
}

// A page's script that ends the drag while it hears the drop ends the drop too: the object it
// would place may be gone, so the drop table is not consulted (the jetpack stays out).
TEST_F(InterfaceEventsTest, ADropWhoseDragThePagesScriptEndedGoesNoFurther) {
  lua_State* L = m_Core->Scripts().GetState();
  static InterfaceQZ* s_Ui = nullptr;
  s_Ui = m_Interface.get();
  lua_register(L, "EndDrag", [](lua_State*) {
    s_Ui->SetDraggedItem(nullptr);
    return 0;
  });
  ASSERT_EQ(luaL_dostring(L, "function IFACE.WidgetNotify(w, e, i, t) EndDrag() end"), 0);
  PageStub page(m_Interface->GetScriptId());
  CCoreTestPeer::SetCurPage(*m_Core, &page);
  CVyxItem* jetpack = Object("jetp");
  m_Interface->SetDraggedItem(jetpack);
  Drop(m_Interface->GetRoot(), jetpack);
  EXPECT_TRUE(Logged("DROP WIDGET intefaceqz: Root\n"));
  EXPECT_FALSE(Logged("Drop:  Root jetp\n"));
  EXPECT_EQ(m_Interface->FindInventoryItem("jetp"), nullptr);
  CCoreTestPeer::SetCurPage(*m_Core, nullptr);
  s_Ui = nullptr;
}

TEST_F(InterfaceEventsTest, EnteringAWidgetMovesTheSceneInputToTheInterfaceAndBack) {
  InterfaceQZ& ui = *m_Interface;
  ui.OnWidgetEvent(Widget("InvZoomGem"), CInterface::kEnter, 0);
  EXPECT_EQ(m_World.m_Calls, (Calls{"camera 0000", "sprites off", "zones off"}));
  EXPECT_TRUE(ui.m_PointerOverInterface);
  EXPECT_TRUE(Logged("ENTERING WIDGET intefaceqz: InvZoomGem\n"));
  EXPECT_TRUE(Logged("Focusing Inventory\n"));
  m_World.m_Calls.clear();
  ui.OnWidgetEvent(ui.GetRoot(), CInterface::kEnter, 0);
  EXPECT_EQ(m_World.m_Calls, (Calls{"camera 0101", "sprites on", "zones on"}));
  EXPECT_FALSE(ui.m_PointerOverInterface);
  EXPECT_TRUE(Logged("Focusing Out Inventory\n"));

  // While the zoomer is open nothing moves; an open page hears of it.
  ui.m_ZoomOpen = true;
  m_World.m_Calls.clear();
  PageStub page(m_Interface->GetScriptId());
  CCoreTestPeer::SetCurPage(*m_Core, &page);
  ui.OnWidgetEvent(Widget("InvZoomGem"), CInterface::kEnter, 0);
  EXPECT_TRUE(m_World.m_Calls.empty());
  EXPECT_FALSE(ui.m_PointerOverInterface);
  EXPECT_EQ(Seen(), "InvZoomGem Enter  0;");
}

// The interface's lines, of the widgets entered and pressed as of the inventory, are log lines
// like every other: in the log file and the debugger output whatever the trace switch.
TEST_F(InterfaceEventsTest, TheInterfacesLinesReachTheDebuggerOutputWhateverTheTraceSwitch) {
  InterfaceQZ& ui = *m_Interface;
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "switch on" : "switch off");
    SetTraceSwitch(on);
    ClearLog();
    for (int frame = 0; frame < 3; ++frame) {
      const std::string object = "t" + std::to_string(on) + std::to_string(frame);
      ui.OnWidgetEvent(Widget("InvZoomGem"), CInterface::kEnter, 0);
      Press(ui.GetRoot(), 2);
      ASSERT_TRUE(ui.AddInventoryItem(Object(object.c_str())));
      ui.Update(16);
    }
    EXPECT_TRUE(Logged("ENTERING WIDGET intefaceqz: InvZoomGem\n"));
    EXPECT_TRUE(Logged("Focusing Inventory\n"));
    EXPECT_TRUE(Logged("CLICK DOWN WIDGET intefaceqz: Root\n"));
    EXPECT_TRUE(Logged("Inventory panes before additem: "));
    EXPECT_TRUE(Logged("Inventory panes after additem: "));
    EXPECT_TRUE(Logged("--- Inventory after AddInventoryItem: --- \n"));
    const std::string last = "--> t" + std::to_string(on) + "2\n";
    EXPECT_TRUE(Logged(last));
  }
  SetTraceSwitch(false);
}

TEST_F(InterfaceEventsTest, PressesToggleThePanelOnTheSceneAndMoveThePanes) {
  InterfaceQZ& ui = *m_Interface;
  Press(ui.GetRoot(), 1);
  EXPECT_FALSE(ui.m_PanelOpen);
  Press(ui.GetRoot(), 2);
  EXPECT_TRUE(ui.m_PanelOpen);
  Press(ui.GetRoot(), 2);
  EXPECT_FALSE(ui.m_PanelOpen);
  EXPECT_TRUE(Logged("CLICK DOWN WIDGET intefaceqz: Root\n"));

  AddObjects(19);
  struct Step {
    const char* widget;
    std::int32_t button;
    std::int32_t pane;
  };
  for (const Step& step :
       {Step{"InvScrollLeft", 1, 0}, Step{"InvScrollRight", 2, 1}, Step{"InvScrollRight", 1, 2},
        Step{"InvScrollRight", 1, 2}, Step{"InvScrollLeft", 1, 1}}) {
    Press(Widget(step.widget), step.button);
    EXPECT_EQ(ui.m_CurrentPane, step.pane) << step.widget;
  }

  // Beneath a puzzle's page: the right button toggles the panel anywhere, the left one goes to
  // the page's script.
  PageStub page(m_Interface->GetScriptId());
  CCoreTestPeer::SetCurPage(*m_Core, &page);
  Press(Widget("InvZoomGem"), 2);
  EXPECT_TRUE(ui.m_PanelOpen);
  Seen();
  Press(Widget("InvZoomGem"), 1);
  EXPECT_TRUE(ui.m_PanelOpen);
  EXPECT_EQ(Seen(), "InvZoomGem Clic  1;");
}

TEST_F(InterfaceEventsTest, TheDropTable) {
  struct Case {
    const char* widget;  // null: the root
    const char* object;
    bool jetpackShown;
    std::int32_t startPane;
    std::int32_t pane;  // the pane after the drop
    bool returned;      // back in the inventory, the drag ended
    Calls pages;
  };
  const Case cases[] = {
      {nullptr, "jetp", false, 1, 1, true, {}},
      {nullptr, "jetp", true, 1, 1, true, {"p_sp_jetpackmap"}},
      {nullptr, "Jetp", true, 1, 1, false, {}},
      {nullptr, "key", false, 1, 1, false, {}},
      {"InvScrollLeft", "key", false, 1, 0, false, {}},
      {"InvScrollRight", "key", false, 0, 1, false, {}},
      {"InvScrollRight", "key", false, 1, 1, false, {}},  // already on the last pane
      {"PuzzleZone", "key", false, 1, 1, false, {}},
      {"MainPuzzleWidget", "key", false, 1, 1, false, {}},
      {"Inv2Box4", "key", false, 1, 1, true, {}},
      {"InvZoomGem", "key", false, 1, 1, true, {}},
      {"InventoryPanel", "key", false, 1, 1, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.widget != nullptr ? c.widget : "Root") + " " + c.object);
    TearDown();
    SetUp();
    InterfaceQZ& ui = *m_Interface;
    // Two full panes and the object: taking it out leaves two panes, the second one shown.
    AddObjects(18);
    CVyxItem* object = Object(c.object);
    ASSERT_TRUE(ui.AddInventoryItem(object));
    ui.m_CurrentPane = c.startPane;
    ui.m_JetpackShown = c.jetpackShown;
    ui.SetDraggedItem(object);
    ASSERT_FALSE(ui.IsInventoryItem(object));
    // Widgets of the puzzles' pages stand in the root for the names they are known by.
    CWidget* widget = c.widget != nullptr ? Widget(c.widget) : ui.GetRoot();
    if (widget == nullptr) {
      widget = new CWidget(c.widget, 0.0f, 0.0f, 0.1f, 0.1f, 0, -1, true, false);
      ui.GetRoot()->AddWidget(widget, false);
    }
    Drop(widget, object);
    EXPECT_EQ(ui.m_CurrentPane, c.pane);
    EXPECT_EQ(ui.IsInventoryItem(object), c.returned);
    EXPECT_EQ(ui.GetDraggedItem(), c.returned ? nullptr : object);
    EXPECT_EQ(Core().m_Pages, c.pages);
    EXPECT_TRUE(Logged("DROP WIDGET intefaceqz: " + widget->GetName() + "\n"));
  }
}

TEST_F(InterfaceEventsTest, AnOpenPageHearsTheDropFirst) {
  PageStub page(m_Interface->GetScriptId());
  CCoreTestPeer::SetCurPage(*m_Core, &page);
  CVyxItem* key = Object("key");
  m_Interface->SetDraggedItem(key);
  Drop(m_Interface->GetRoot(), key);
  EXPECT_EQ(Seen(), "Root Drop key ;");
  EXPECT_TRUE(Logged("Drop:  Root key\n"));
}

TEST_F(InterfaceEventsTest, AnExceptionOfTheWidgetsOwnHandlerIsLoggedAndSwallowed) {
  auto* thrower = new ThrowingWidget();
  m_Interface->GetRoot()->AddWidget(thrower, false);
  EXPECT_NO_THROW(m_Interface->OnWidgetEvent(thrower, CInterface::kRelease, 1));
  EXPECT_TRUE(Logged("InterfaceQZ: erreur de Widget Notify\n"));
}

TEST_F(InterfaceEventsTest, DialogueLinesShowTheirSubtitleInTheBoxesColour) {
  Calls calls;
  RecordingSounds sounds(calls, "scene");
  struct Case {
    std::int32_t box;
    const char* widget;
    std::uint32_t colour;
  };
  m_Core->SetOption("bSubtitles", "1");
  for (const Case& c : {Case{1, "DialogA", 0xFFF0F0F0}, Case{2, "DialogB", 0xFF75977B},
                        Case{3, "DialogC", 0xFF8C7597}, Case{0, "DialogC", 0xFF8C7597}}) {
    m_Interface->m_PanelOpen = true;
    m_World.m_Calls.clear();
    ASSERT_TRUE(m_Interface->PlayDialog("Anna", c.box, 7, 0xFF0000FF, &sounds)) << Log();
    // The scene stops hearing the mouse as the line starts.
    EXPECT_EQ(m_World.m_Calls, (Calls{"zones off", "sprites off"}));
    EXPECT_FALSE(m_Interface->m_PanelOpen);
    EXPECT_TRUE(m_Interface->IsDialogPlaying());
    CWidget* box = Widget(c.widget);
    EXPECT_TRUE(box->m_Visible) << c.box;
    auto* text = dynamic_cast<CTxtItem*>(box->m_Item.Get());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetText(), "Who goes there?");
    EXPECT_EQ(text->m_Colour, c.colour) << c.box;
    EXPECT_EQ(text->m_Font, 7);
    m_World.m_Calls.clear();
    m_Interface->StopDialog();
    EXPECT_FALSE(m_Interface->IsDialogPlaying());
    for (const char* name : {"DialogA", "DialogB", "DialogC"})
      EXPECT_FALSE(Widget(name)->m_Visible);
    EXPECT_EQ(m_World.m_Calls, (Calls{"sprites on", "zones on", "camera 0101"}));
  }
  EXPECT_EQ(calls.front(), "scene create 7 wav\\who.wav");
}

TEST_F(InterfaceEventsTest, WithoutSubtitlesOrWhenTheLineFailsNoBoxShows) {
  Calls calls;
  RecordingSounds sounds(calls, "scene");
  for (const char* option : {"", "0"}) {
    if (*option != '\0') m_Core->SetOption("bSubtitles", option);
    m_Interface->m_PanelOpen = true;
    EXPECT_TRUE(m_Interface->PlayDialog("Anna", 1, 7, 0, &sounds));
    EXPECT_FALSE(m_Interface->m_PanelOpen);
    EXPECT_FALSE(Widget("DialogA")->m_Visible) << option;
    EXPECT_EQ(calls.back(), "scene play 7");
    m_Interface->StopDialog();
  }
  m_Core->SetOption("bSubtitles", "1");
  sounds.m_Refuse = true;
  m_Interface->m_PanelOpen = true;
  EXPECT_FALSE(m_Interface->PlayDialog("Anna", 1, 7, 0, &sounds));
  EXPECT_FALSE(m_Interface->m_PanelOpen);
  EXPECT_FALSE(m_Interface->IsDialogPlaying());
  EXPECT_FALSE(Widget("DialogA")->m_Visible);
}

TEST_F(InterfaceEventsTest, TheSubtitlesSwitchIsReadAsTheOptionsPageReadsIt) {
  Calls calls;
  RecordingSounds sounds(calls, "scene");
  for (const SwitchText& text : kSwitchTexts) {
    m_Core->SetOption(kSubtitlesOption, text.stored);
    ASSERT_TRUE(m_Interface->PlayDialog("Anna", 1, 7, 0, &sounds)) << Log();
    EXPECT_EQ(Widget("DialogA")->m_Visible, text.on) << '"' << text.stored << '"';
    m_Interface->StopDialog();
  }
}

TEST_F(InterfaceEventsTest, TheSkipKeyStopsTheLineWhereItPlays) {
  Calls calls;
  RecordingSounds sceneSounds(calls, "scene");
  RecordingSounds ownSounds(calls, "interface");
  TestScene scene;
  scene.UseSounds(&sceneSounds);
  auto level = std::make_unique<OneDecorLevel>();
  level->m_Decor.m_Scene = &scene;
  CCoreTestPeer::AddLevel(*m_Core, "hall", std::move(level));
  CCoreTestPeer::SetCurLevel(*m_Core, "hall");
  CCoreTestPeer::SetLevelCurrent(*m_Core, true);
  m_Interface->UseSounds(&ownSounds);

  struct Case {
    bool active;
    bool page;
    const char* stopped;
  };
  PageStub page(-1);
  const std::int32_t space = KeyIndexTable[kSpace] & 0xff;
  for (const Case& c : {Case{true, false, "scene stop 7"}, Case{false, false, "interface stop 7"},
                        Case{true, true, "interface stop 7"}}) {
    // Held down, or tapped between two steps: the key is up again when the step looks, and
    // only the read before it saw the press.
    for (const bool tapped : {false, true}) {
      scene.m_Active = c.active;
      CCoreTestPeer::SetCurPage(*m_Core, c.page ? &page : nullptr);
      calls.clear();
      m_Interface->PlayingLine("7");
      KeyState[space] = 0;
      m_Interface->Update(16);
      if (tapped) {
        NoteKeyPress(space);
      } else {
        KeyState[space] = 1;
      }
      m_Interface->Update(16);
      ForgetKeyPresses();
      m_Interface->Update(16);  // held, or the next read: once only
      EXPECT_EQ(calls, (Calls{c.stopped})) << c.active << c.page << tapped;
      EXPECT_TRUE(Logged("7\n"));
    }
  }
  CCoreTestPeer::SetCurPage(*m_Core, nullptr);
  m_Interface->UseSounds(nullptr);
  CCoreTestPeer::SetLevelCurrent(*m_Core, false);
  CCoreTestPeer::SetLevels(*m_Core, {});
}

TEST_F(InterfaceEventsTest, AnObjectDeletedThroughTheRegistryLeavesItsBoxAtOnce) {
  InterfaceQZ& ui = *m_Interface;
  for (const char* name : {"key", "lamp"}) ASSERT_TRUE(ui.AddInventoryItem(Object(name)));
  AddObjects(8);
  ui.m_PanelOpen = true;
  ui.m_CurrentPane = 1;
  ui.Update(16);
  ASSERT_NE(ui.m_Boxes[0]->m_Item, nullptr);
  ui.m_CurrentPane = 0;
  ui.Update(16);
  ASSERT_EQ(ui.m_Boxes[1]->m_Item->GetName(), "lamp");
  ui.m_CurrentPane = 1;  // the pane of "o7", about to go
  ASSERT_TRUE(m_Core->DestroyRegisteredItem("o7"));
  EXPECT_EQ(ui.m_PaneCount, 1);
  EXPECT_EQ(ui.m_CurrentPane, 0);
  ASSERT_TRUE(m_Core->DestroyRegisteredItem("lamp"));
  // No update ran: the box must not show the deleted object meanwhile.
  EXPECT_EQ(ui.m_Boxes[1]->m_Item, nullptr);
  EXPECT_EQ(ui.m_Boxes[1]->GetTextId(), -1);
  EXPECT_EQ(ui.Inventory().size(), 8u);
  ui.Draw();
}

// The registry owns the inventory's objects; a box only shows one. A new game started from a
// handler while an object is dragged out of its box gives the object back to the box, whose end
// with the old tree must leave the object to the registry.
TEST_F(InterfaceEventsTest, ANewGameWhileAnObjectIsDraggedOutOfItsBoxLeavesItToTheRegistry) {
  WriteSprite("scp\\Iface.scp",
              "IFACE = {}\nfunction IFACE.UnInitialize() end\n"
              "function IFACE.WidgetNotify(w, e, i, t)\n"
              "  if w == 'InvZoomGem' and e == 'Enter' then ReInitGame() end\nend\n");
  InterfaceQZ& ui = *m_Interface;
  ASSERT_TRUE(ui.ReloadInterface());
  ASSERT_TRUE(ui.AddInventoryItem(Object("Key")));
  ui.m_PanelOpen = true;
  const auto frame = [&](std::int32_t x, std::int32_t y, bool left) {
    MousePosition = {x, y};
    CCoreTestPeer::SetLeftButtonStates(*m_Core, left, m_Core->Input().LeftButton());
    ui.Update(16);
  };
  // The first box and the looking glass, in the panel along the bottom.
  constexpr std::int32_t kBoxX = 139;
  constexpr std::int32_t kGlassX = 25;
  constexpr std::int32_t kPanelY = 415;
  frame(kBoxX, kPanelY, false);
  ASSERT_EQ(ui.GetHoveredWidget(), ui.m_Boxes[0]);
  frame(kBoxX, kPanelY, true);
  ASSERT_NE(ui.GetDraggedItem(), nullptr);
  ASSERT_EQ(ui.GetDragSource(), ui.m_Boxes[0]);
  frame(kGlassX, kPanelY, true);  // the glass's handler starts a new game
  EXPECT_EQ(ui.GetDraggedItem(), nullptr);
  FreeRetired();
  ASSERT_NE(m_Core->GetRegisteredItem("Key"), nullptr);
  EXPECT_TRUE(ui.AddInventoryItemByName("Key"));
  CCoreTestPeer::SetLeftButtonStates(*m_Core, false, false);
}

// The open panel's boxes show the row as it is when drawn: an object given back after the update
// filled them (a handler later in the frame, or while a page draws the interface over itself
// without updating it) is in its box, and one taken away has left it.
TEST_F(InterfaceEventsTest, TheOpenPanelDrawsTheRowAsItIsThen) {
  InterfaceQZ& ui = *m_Interface;
  AddObjects(2);
  ui.m_PanelOpen = true;
  ui.Update(16);
  CVyxItem* given = Object("given");
  ASSERT_TRUE(ui.AddInventoryItem(given));
  ui.Draw();
  EXPECT_EQ(ui.m_Boxes[2]->GetItem(), given);
  ASSERT_TRUE(ui.RemoveInventoryItem("o0"));
  ui.Draw();
  EXPECT_EQ(ui.m_Boxes[1]->GetItem(), given);
  EXPECT_EQ(ui.m_Boxes[2]->GetItem(), nullptr);
}

// One press acts once: a left press the in-game interface takes is consumed in its update, before
// the scene's zones and sprites or a page's sprites see it. It takes a press on its own widgets,
// one that ends or starts a drag (the jetpack dropped on the scene comes back), and any press
// while the zoomer shows; a press on the bare scene, on a page's zone in the root, that drops an
// object the scene may take (still in hand), or made while a line plays is left to what comes
// after.
TEST_F(InterfaceEventsTest, APressTheInterfaceTakesIsConsumedBeforeTheSceneAndThePages) {
  TestInterface& ui = *m_Interface;
  CVyxItem* lamp = Object("lamp");
  CVyxItem* jetpack = Object("jetp");
  ASSERT_TRUE(ui.AddInventoryItem(Object("key")));
  // The first box in the panel along the bottom of the 640 x 480 screen, and the scene above.
  constexpr std::int32_t kBoxX = 139;
  constexpr std::int32_t kPanelY = 415;
  constexpr std::int32_t kSceneX = 320;
  constexpr std::int32_t kSceneY = 100;
  const auto frame = [&](std::int32_t x, std::int32_t y, bool left) {
    MousePosition = {x, y};
    CCoreTestPeer::SetLeftButtonStates(*m_Core, left, m_Core->Input().LeftButton());
    ui.Update(16);
  };
  struct Case {
    const char* name;
    bool panelOpen;
    bool zoomOpen;
    bool pageZone;
    CItem* inHand;
    std::int32_t x, y;
    bool taken;
    bool line = false;  // its cursor hidden: no widget hears the press
  };
  const Case cases[] = {
      {"the bare scene", false, false, false, nullptr, kSceneX, kSceneY, false},
      {"a box of the open panel", true, false, false, nullptr, kBoxX, kPanelY, true},
      {"a page's zone in the root", false, false, true, nullptr, kSceneX, kSceneY, false},
      {"an object dropped on the scene, still in hand", false, false, false, lamp, kSceneX, kSceneY,
       false},
      {"the jetpack dropped on the scene, back in the row", false, false, false, jetpack, kSceneX,
       kSceneY, true},
      {"the scene while the zoomer shows", true, true, false, nullptr, kSceneX, kSceneY, true},
      {"the scene while a line plays", false, false, false, nullptr, kSceneX, kSceneY, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* zone = c.pageZone ? new CWidget("PuzzleZone", 0.1f, 0.1f, 0.8f, 0.5f, 0, -1, true, false)
                            : nullptr;
    if (zone != nullptr) ui.GetRoot()->AddWidget(zone, false);
    ui.m_PanelOpen = c.panelOpen;
    ui.m_ZoomOpen = c.zoomOpen;
    ui.SetDraggedItem(c.inHand);
    frame(c.x, c.y, false);
    if (c.line) {
      ui.PlayingLine("7");
      m_Core->ShowCursor(false);
    }
    frame(c.x, c.y, true);
    EXPECT_EQ(m_Core->Input().LeftButton(), !c.taken);
    // Held on, a consumed press stays consumed and a free one is no fresh press again.
    frame(c.x, c.y, m_Core->Input().LeftButton());
    frame(c.x, c.y, false);
    if (c.line) {
      ui.StopDialog();
      frame(c.x, c.y, false);
    }
    ui.SetDraggedItem(nullptr);
    if (ui.FindInventoryItem("jetp") != nullptr) ui.RemoveInventoryItem("jetp");
    if (ui.FindInventoryItem("key") == nullptr) {
      ASSERT_TRUE(ui.AddInventoryItemByName("key"));
    }
    if (zone != nullptr) {
      ui.GetRoot()->RemoveWidget(zone);
      Retire(zone);
    }
  }
  ui.m_PanelOpen = ui.m_ZoomOpen = false;
  CCoreTestPeer::SetLeftButtonStates(*m_Core, false, false);
}

// A press on the interface's own widget is consumed whatever its handler does, a new game too,
// which remakes the tree under the press and so forgets the widget hovered.
TEST_F(InterfaceEventsTest, APressOnAnOwnWidgetIsConsumedWhateverItsHandlerDoes) {
  InterfaceQZ& ui = *m_Interface;
  constexpr std::int32_t kBoxX = 139;
  constexpr std::int32_t kPanelY = 415;
  const auto frame = [&](bool left) {
    MousePosition = {kBoxX, kPanelY};
    CCoreTestPeer::SetLeftButtonStates(*m_Core, left, m_Core->Input().LeftButton());
    ui.Update(16);
  };
  for (const std::string action : {"", "StopPuzzleIm()", "ReInitGame()"}) {
    SCOPED_TRACE(action);
    WriteSprite(
        "scp\\Iface.scp",
        "IFACE = {}\nfunction IFACE.UnInitialize() end\n"
        "function IFACE.WidgetNotify(w, e, i, t)\n  if e == 'Clic' then Clics = Clics + 1 " +
            action + " end\nend\n");
    ASSERT_TRUE(ui.ReloadInterface());
    ASSERT_EQ(LuaDoString(m_Core->Scripts().GetState(), "Clics = 0"), 0);
    ui.m_PanelOpen = true;
    frame(false);
    frame(true);
    EXPECT_FALSE(m_Core->Input().LeftButton());
    frame(false);
    lua_State* L = m_Core->Scripts().GetState();
    lua_getglobal(L, "Clics");
    EXPECT_EQ(lua_tonumber(L, -1), 1);
    lua_pop(L, 1);
  }
  ui.m_PanelOpen = false;
  CCoreTestPeer::SetLeftButtonStates(*m_Core, false, false);
}

// A page-only puzzle's script hears from the in-game interface beneath it only the pointer
// entering a widget, a left press and a drop: never a leave, a release or the right button, which
// opens or closes the panel instead.
TEST_F(InterfaceEventsTest, APageOnlyScriptHearsEnterLeftClicAndDropAlone) {
  WriteSprite("scp\\Page.scp",
              "PAGE = {}\nfunction PAGE.UnInitialize() end\n"
              "function PAGE.WidgetNotify(w, e, i, t) seen = seen .. 'page ' .. w .. ' ' .. e .. "
              "' ' .. i .. ' ' .. t .. ';' end\n");
  const std::int32_t script = CScriptManager::NewHandle();
  ASSERT_TRUE(m_Core->Scripts().CreateScript(nullptr, script, "scp\\Page.scp"));
  PageStub page(script);
  CCoreTestPeer::SetCurPage(*m_Core, &page);
  InterfaceQZ& ui = *m_Interface;
  CVyxItem* key = Object("key");
  struct Case {
    CInterface::WidgetEvent kind;
    const char* widget;    // null: the root
    std::uintptr_t value;  // the button; a drop's is the key
    const char* heard;     // by the page's script
    bool panelToggles;
  };
  const Case cases[] = {
      {CInterface::kEnter, "InvZoomGem", 0, "page InvZoomGem Enter  0;", false},
      {CInterface::kEnter, nullptr, 0, "page Root Enter  0;", false},
      {CInterface::kLeave, "InvZoomGem", 0, "", false},
      {CInterface::kLeave, nullptr, 0, "", false},
      {CInterface::kClic, "InvZoomGem", 1, "page InvZoomGem Clic  1;", false},
      {CInterface::kClic, nullptr, 1, "page Root Clic  1;", false},
      {CInterface::kClic, "InvZoomGem", 2, "", true},
      {CInterface::kClic, nullptr, 2, "", true},
      {CInterface::kRelease, "InvZoomGem", 1, "", false},
      {CInterface::kRelease, nullptr, 2, "", false},
      {CInterface::kDrop, nullptr, 0, "page Root Drop key ;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.widget != nullptr ? c.widget : "Root") + " " +
                 std::to_string(c.kind) + " " + std::to_string(c.value));
    std::uintptr_t value = c.value;
    if (c.kind == CInterface::kDrop) {
      ui.SetDraggedItem(key);
      value = reinterpret_cast<std::uintptr_t>(key);
    }
    const bool panel = ui.m_PanelOpen;
    Seen();
    ui.OnWidgetEvent(c.widget != nullptr ? Widget(c.widget) : ui.GetRoot(), c.kind, value);
    EXPECT_EQ(Seen(), c.heard);
    EXPECT_EQ(ui.m_PanelOpen != panel, c.panelToggles);
  }
  ui.SetDraggedItem(nullptr);
  m_Core->Scripts().DestroyScript(script);
}

}  // namespace
