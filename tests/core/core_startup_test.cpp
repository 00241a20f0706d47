// The core's start-up, shut-down and display rebuild, seen through recording stand-ins.
#include <clocale>
#include <cstdio>
#include <functional>
#include <lua.hpp>
#include <sstream>

#include "engine/engine_core_services.h"
#include "framework/directx_layer.h"
#include "media/sound_manager_ex.h"
#include "platform/display/directx_system.h"
#include "print/print_manager.h"
#include "script/lua_run.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "scriptapi/api_program.h"
#include "startup_fixture.h"
#include "support/core_test_peer.h"
#include "support/fake_display.h"
#include "ui/tga_item.h"
#include "world/level.h"

namespace startuptest {
namespace {

using Entries = std::vector<std::string>;

constexpr char kInterfaceScript[] = "Scp\\Interface.scp";

// What the display rebuild does around the re-opened window of a 640 x 480 windowed software
// display with nothing loaded.
const Entries kRebuildRelease = {"Renderer.Release", "SaveStore.Release", "Root.Release",
                                 "MsgBox.Release", "ReleaseVyxLib"};
const Entries kOpenDisplay = {"SelectDisplayDriver display", "OpenWindow 640x480 flags 0", "Clear"};
const Entries kRebuildRestore = {"InitializeVyxLib", "MsgBox.Restore", "Root.Restore",
                                 "SaveStore.Restore", "Renderer.Restore"};

Entries Join(std::initializer_list<Entries> parts) {
  Entries all;
  for (const Entries& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class StartupTest : public CoreTest {
 protected:
  // Create, and the store and the interface back to the test when the core did not take them. A
  // refusal deletes nothing of the caller's: the store is the core's only from its own step on.
  bool CreateWith(CCore::CCreateParams params) {
    const std::size_t deleted = StoresDeleted();
    const bool created = m_Core->Create(params);
    const bool storeDeleted = StoresDeleted() != deleted;
    EXPECT_FALSE(storeDeleted) << "Create deleted the caller's store";
    if (!storeDeleted && m_Core->GetSaveManager() != params.m_SaveManager) {
      delete params.m_SaveManager;
    }
    if (CCoreTestPeer::RootInterface(*m_Core) != params.m_Interface) delete params.m_Interface;
    return created;
  }
  std::size_t StoresDeleted() const { return m_Log.Only({"SaveStore.Delete"}).size(); }
};

TEST_F(StartupTest, CreateBuildsEverythingInOrder) {
  WriteConfig();
  TestCore& core = NewCore();
  ASSERT_TRUE(core.Create(Params())) << Log();

  const Entries expected = Join({
      {"Register FixedView", "Register Warp", "Register Spw", "Register Zone", "Register View",
       "PreCreateWindow"},
      kOpenDisplay,
      {"InitializeVyxLib", "CreateFonts", "InitSoundSystem", "NewSoundManager",
       "CreateSaveStore 20", "SetCameraScreen", "SetCameraDeadScreen",
       "Root.PreCreate Scp\\Interface.scp", "Root.Create Scp\\Interface.scp",
       "Root.Initialize Scp\\Interface.scp", "NewRenderer", "Renderer.InitDevice", "ProcessorMHz"},
      kRebuildRelease,  // the closing display rebuild opens the display a second time
      kOpenDisplay,
      kRebuildRestore,
  });
  EXPECT_EQ(m_Log.Entries(), expected);

  EXPECT_TRUE(CCoreTestPeer::Created(core));
  EXPECT_TRUE(CCoreTestPeer::ApplicationActive(core));
  EXPECT_EQ(core.GetCurInterface(), m_Interface);
  EXPECT_EQ(CCoreTestPeer::RootInterface(core), m_Interface);
  EXPECT_EQ(core.Texts().GetText(511), "QZR demo");
  lua_getglobal(core.Scripts().GetState(), "MainRan");
  EXPECT_EQ(lua_tonumber(core.Scripts().GetState(), -1), 1.0);
  EXPECT_EQ(CCoreTestPeer::CursorCount(core), 16);
  EXPECT_TRUE(CCoreTestPeer::FrameTask(core).IsScheduled());
  EXPECT_TRUE(KeyReleaseCallback.IsSet());
  EXPECT_TRUE(DisplayRestoreCallback.IsSet());
  EXPECT_EQ(CCoreTestPeer::SoundManagers(core).count(core.GetSoundManager()), 1u);
  EXPECT_EQ(CCoreTestPeer::ProcessorMHz(core), 1000u);
  EXPECT_EQ(core.Files().GetDataFolder(), "datas\\");
  // Both cameras on the 640 x 480 screen (the interface takes the screen's size).
  for (const C3DCamera* camera :
       {&core.Display().m_ScreenCamera, &core.Display().m_InterfaceCamera}) {
    EXPECT_EQ(camera->m_CenterX, 320.0f);
    EXPECT_EQ(camera->m_Clip.m_Bottom, 479);
    EXPECT_EQ(camera->m_Clip.m_Right, 639);
    EXPECT_NEAR(camera->m_Fov, 1.3264502f, 1e-6f);  // 76 degrees
    EXPECT_EQ(camera->m_Near, 1.5f);
    EXPECT_EQ(camera->m_Far, 100000.0f);
  }
  const std::string report = testsupport::ReadFile(m_Dir / "report.log");
  EXPECT_EQ(report.rfind("//=====", 0), 0u) << report;
}

// The core services the layers below ask, recorded apart from the engine's own services.
class LayersServices : public CEngineCoreServices {
 public:
  CSoundManagerEx* NewSoundManager() override {
    m_Asked.push_back("NewSoundManager");
    return CEngineCoreServices::NewSoundManager();
  }
  void SetCameraScreen(float, float, float, float) override {
    m_Asked.push_back("SetCameraScreen");
  }
  void SetSpritesEnabled(bool) override { m_Asked.push_back("SpritesEnabled"); }
  void SetZonesEnabled(bool) override { m_Asked.push_back("ZonesEnabled"); }
  Entries m_Asked;
};

// The engine asks its own services for its steps (its sound manager and the camera screen at
// start-up, the switches of the sprites and zones at the end of a frame), never the slot the
// layers below reach it through.
TEST_F(StartupTest, TheEngineAsksItsOwnServicesNeverTheLayersSlot) {
  WriteConfig();
  TestCore& core = NewCore();
  LayersServices layers;
  SetCoreServices(&layers);
  ASSERT_TRUE(core.Create(Params())) << Log();
  core.SetCurInterface(nullptr);  // with no interface, a cursor shown again frees the switches
  core.ShowCursor(true);
  core.EndFrame();
  core.SetCurInterface(core.GetRootInterface());
  EXPECT_EQ(m_Log.Only({"NewSoundManager", "SetCameraScreen", "SpritesEnabled", "ZonesEnabled"}),
            (Entries{"NewSoundManager", "SetCameraScreen", "SpritesEnabled", "ZonesEnabled"}));
  EXPECT_EQ(layers.m_Asked, Entries{});
}

TEST_F(StartupTest, ATextBankEndingInsideItsHeaderStartsWithNoTexts) {
  WriteConfig();
  WriteData("CMN/CMN/Txt/qzr_new.bin", "STRv02");
  TestCore& core = NewCore();
  ASSERT_TRUE(CreateWith(Params())) << Log();
  EXPECT_EQ(core.Texts().GetText(511), "");
  EXPECT_TRUE(Logged("tronque dans son en-tete")) << Log();
}

struct FailureCase {
  const char* what;
  std::function<void(StartupTest&)> arrange;
  const char* line;        // logged by the failing step
  const char* notReached;  // the next step's call, absent
  bool storeTaken;         // the step that makes the store the core's was reached
  bool answer = false;
  bool alone = false;  // no other error line comes with it
};

TEST_F(StartupTest, EachFailingStepLogsItsLineAndStops) {
  const FailureCase cases[] = {
      {"item loader (start-up goes on)",
       [](StartupTest& t) { t.m_Services.m_Failing = {"Register Spw"}; },
       "Erreur( CCore \\ InitialisalizeLoader ) : Erreur initialisation loader CSpwItem. !\n",
       "Register Zone", true, true},
      {"install description",
       [](StartupTest& t) {
         t.WriteConfig({{"DEVMODE", "0"}});
       },
       "Erreur( CCore \\ Create ) : Erreur création file manager !\n", "PreCreateWindow", false,
       false, true},
      {"installed data folder",
       [](StartupTest& t) {
         t.WriteConfig({{"DEVMODE", "0"}});
         std::filesystem::rename(t.m_Dir / "data", t.m_Dir / "data.away");
       },
       "Erreur( CCore \\ Create ) : Erreur création file manager !\n", "PreCreateWindow", false,
       false, true},
      {"development data folder",
       [](StartupTest& t) { std::filesystem::rename(t.m_Dir / "data", t.m_Dir / "data.away"); },
       "Erreur( CCore \\ Create ) : Erreur creation gestionnaire de string !\n", "PreCreateWindow",
       false, false, true},
      {"text bank",
       [](StartupTest& t) { std::filesystem::remove(t.m_Dir / "data/CMN/CMN/Txt/qzr_new.bin"); },
       "Erreur( CCore \\ Create ) : Erreur creation gestionnaire de string !\n", "PreCreateWindow",
       false, false, true},
      {"display driver",
       [](StartupTest& t) { t.m_Services.m_Failing = {"SelectDisplayDriver display"}; },
       "Erreur( CCore \\ CreateWindow ) : Erreur initialisation Direct Draw.\n", "InitializeVyxLib",
       false},
      {"fonts", [](StartupTest& t) { t.m_Services.m_Failing = {"CreateFonts"}; },
       "Erreur( CCore \\ Create ) : Erreur creation gestionnaire de font. !\n", "InitSoundSystem",
       false},
      {"sound output", [](StartupTest& t) { t.m_Services.m_Failing = {"InitSoundSystem"}; },
       "Erreur( CCore \\ Create ) : Erreur initialisation SoundManager( static ) !\n",
       "NewSoundManager", false},
      {"save store", [](StartupTest& t) { t.m_Services.m_Failing = {"CreateSaveStore 20"}; },
       "Erreur( CCore \\ Create ) : Erreur creation sauvegarde !\n", "SetCameraScreen", true},
      {"main script",
       [](StartupTest& t) { std::filesystem::remove(t.m_Dir / "data/CMN/CMN/Scp/Global.scp"); },
       "Erreur( CCore \\ Create ) : Erreur creation script manager. !\n", "SetCameraScreen", true},
      {"interface pre-create", [](StartupTest& t) { t.m_FailingStep = "PreCreate"; },
       "Erreur( CCore \\ Create ) : Erreur precreate interface !\n",
       "Root.Create Scp\\Interface.scp", true},
      {"interface create", [](StartupTest& t) { t.m_FailingStep = "Create"; },
       "Erreur( CCore \\ Create ) : Erreur allocation interface !\n",
       "Root.Initialize Scp\\Interface.scp", true},
      {"interface post-create", [](StartupTest& t) { t.m_FailingStep = "Initialize"; },
       "Erreur( CCore \\ Create ) : Erreur postcreate interface !\n", "NewRenderer", true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteConfig();
    m_Services.m_Failing.clear();
    m_FailingStep.clear();
    c.arrange(*this);
    TestCore& core = NewCore();
    m_Log.Clear();
    m_Debugger.clear();
    CCore::CCreateParams params = Params();
    m_Interface->m_Failing = m_FailingStep;
    EXPECT_EQ(CreateWith(params), c.answer);
    EXPECT_TRUE(Logged(c.line)) << Log();
    // The game data's steps are reported by their messages alone.
    std::istringstream lines(Log());
    for (std::string line; c.alone && std::getline(lines, line);) {
      if (line.find("Erreur") != std::string::npos) {
        EXPECT_EQ(line + "\n", c.line);
      }
    }
    EXPECT_FALSE(m_Log.Has(c.notReached));
    EXPECT_EQ(CCoreTestPeer::Created(core), c.answer);
    EXPECT_EQ(core.GetSaveManager() == params.m_SaveManager, c.storeTaken);
    // What was built stays until the shut-down takes it down; a store not taken went back to
    // the test, which deleted it.
    CCore::SetInstance(nullptr);
    EXPECT_TRUE(m_Log.Has("Root.Delete"));
    EXPECT_TRUE(m_Log.Has("SaveStore.Delete"));
    if (std::filesystem::exists(m_Dir / "data.away"))
      std::filesystem::rename(m_Dir / "data.away", m_Dir / "data");
    WriteData("CMN/CMN/Scp/Global.scp", "MainRan = 1\n");
    WriteBank();
  }
}

// What the installed game's description loses or refuses is a problem of the start-up, said to
// the player whatever LOG says (the game shows the start-up's problems), where the start-up would
// blame a file the description does not list, or call the description unreadable; with LOG=1
// report.log keeps it. A start that goes on keeps it among its problems too.
TEST_F(StartupTest, WhatTheInstallDescriptionLosesIsAProblemOfTheStartUp) {
  const std::string scripts =
      "AddFile(\"Scp\\Global.scp\",255,0)\nAddFile(\"Scp\\Interface.scp\",255,0)\n";
  const std::string bank = "AddFile(\"Txt\\qzr_new.bin\",255,0)\n";
  const struct {
    const char* what;
    std::string description;
    bool created;
    std::vector<std::string> problems;  // one line each, in order
  } cases[] = {
      {"a stop before the text bank's statement",
       scripts + "\n" + bank,
       false,
       {"stops at line 3 (an empty line)",
        "The text bank Txt\\qzr_new.bin cannot be read from the game data"}},
      {"a refused statement",
       scripts + "AddFile(\"Txt\\qzr_new.bin\",7,0)\n",
       false,
       {"line 3: \"AddFile(\"Txt\\qzr_new.bin\",7,0)\" is refused (location 7"}},
      {"an empty description",
       "",
       false,
       {"lists no data file.", "The text bank Txt\\qzr_new.bin cannot be read"}},
      {"a cut statement the game does without",
       scripts + bank + "AddFile(\"Snd\\A.W",
       true,
       {"ends inside the statement of line 4: \"AddFile(\"Snd\\A.W\"; it is not read."}},
  };
  for (const auto& c : cases) {
    for (const char* log : {"0", "1"}) {
      SCOPED_TRACE(std::string(c.what) + ", LOG=" + log);
      WriteConfig({{"DEVMODE", "0"}, {"LOG", log}});
      WriteData("CMN/CMN/INS/Install.ins", c.description);
      std::filesystem::remove(m_Dir / "report.log");
      TestCore& core = NewCore();
      EXPECT_EQ(CreateWith(Params()), c.created);
      std::vector<std::string> problems;
      std::istringstream lines(core.StartProblems());
      for (std::string line; std::getline(lines, line);) problems.push_back(line);
      ASSERT_EQ(problems.size(), c.problems.size()) << core.StartProblems();
      for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << problems[i];
      }
      EXPECT_EQ(problems[0].find("The install description " + DataRoot() + "CMN/CMN/INS/"), 0u)
          << problems[0];
      const std::string report = std::filesystem::exists(m_Dir / "report.log")
                                     ? testsupport::ReadFile(m_Dir / "report.log")
                                     : std::string();
      EXPECT_EQ(report.find(problems[0] + "\n") != std::string::npos, log == std::string("1"))
          << report;
      CCore::SetInstance(nullptr);
    }
  }
}

TEST_F(StartupTest, RefusesASecondCreateAndAMissingInterfaceOrStore) {
  TestCore& core = CreatedCore();
  EXPECT_FALSE(CreateWith(Params()));
  EXPECT_TRUE(Logged(
      "Erreur( CCore \\ Create ) : Erreur l'objet Core ne peut être instancié qu'une fois !\n"));
  // Nothing touched: only the test's own interface and store went.
  EXPECT_EQ(m_Log.Entries(), (Entries{"SaveStore.Delete", "Root.Delete"}));
  EXPECT_TRUE(CCoreTestPeer::Created(core));

  // Without an interface the core stops before its log file is opened.
  CCore::SetInstance(nullptr);
  std::filesystem::remove(m_Dir / "report.log");
  ResetLog();
  NewCore();
  m_Debugger.clear();
  CCore::CCreateParams params = Params();
  delete params.m_Interface;
  params.m_Interface = nullptr;
  EXPECT_FALSE(CreateWith(params));
  EXPECT_TRUE(Logged("Erreur( CCore \\ Create ) : le pointeur sur interface est nul !\n"));
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "report.log"));

  // The game's hook may refuse the window: no message then.
  TestCore& refusing = NewCore();
  refusing.m_Answers = {"PreCreateWindow"};
  m_Debugger.clear();
  m_Log.Clear();
  EXPECT_FALSE(CreateWith(Params()));
  EXPECT_EQ(Log().find("Erreur"), std::string::npos) << Log();
  EXPECT_FALSE(m_Log.Has("SelectDisplayDriver display"));

  // A missing save store is refused like one that cannot be made.
  NewCore();
  params = Params();
  delete params.m_SaveManager;
  params.m_SaveManager = nullptr;
  EXPECT_FALSE(CreateWith(params));
  EXPECT_TRUE(Logged("Erreur( CCore \\ Create ) : Erreur creation sauvegarde !\n"));
}

TEST_F(StartupTest, ASecondCreateWithTheSameBlockLeavesTheCoresStore) {
  WriteConfig();
  TestCore& core = NewCore();
  const CCore::CCreateParams params = Params();
  ASSERT_TRUE(core.Create(params)) << Log();
  m_Log.Clear();
  EXPECT_FALSE(core.Create(params));
  EXPECT_TRUE(Logged(
      "Erreur( CCore \\ Create ) : Erreur l'objet Core ne peut être instancié qu'une fois !\n"));
  // The refusal deletes nothing: the store is still the core's, and goes once, at shut-down.
  ASSERT_FALSE(m_Log.Has("SaveStore.Delete"));
  EXPECT_EQ(core.GetSaveManager(), params.m_SaveManager);
  core.Destroy();
  EXPECT_EQ(m_Log.Only({"SaveStore.Delete"}).size(), 1u);
}

TEST_F(StartupTest, LanguageSelectsIndexCodePageAndCharsetButNotNumbers) {
  struct Case {
    const char* code;
    std::int32_t index;
    std::int32_t codePage;
    std::int32_t charset;
  } const cases[] = {
      {"jp", 4, 932, 128}, {"RU", 3, 1251, 204}, {"Hu", 8, 1250, 238}, {"GE", 5, 1252, 0},
      {"XX", 0, 1252, 0},  {"", 0, 1252, 0},     {"FRA", 0, 1252, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ResetLanguage();
    TestCore& core = CreatedCore({{"LOC", c.code}});
    EXPECT_EQ(core.Files().GetLanguageIndex(), c.index);
    EXPECT_EQ(CurrentCodePage(), c.codePage);
    EXPECT_EQ(FontCharset(), c.charset);
    CCore::SetInstance(nullptr);
  }
  // A language never changes how numbers are written or read.
  ApplyLanguage("FR");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  EXPECT_STREQ(text, "1.5");
  // A code outside the table leaves what the previous one set.
  EXPECT_EQ(ApplyLanguage("XX"), 0);
  EXPECT_EQ(CurrentCodePage(), 1252);
  ApplyLanguage("JP");
  EXPECT_EQ(ApplyLanguage("zz"), 0);
  EXPECT_EQ(CurrentCodePage(), 932);
}

TEST_F(StartupTest, DataSetMapsToTheFileManagersSetsAndFallsBackToLow) {
  struct Case {
    const char* option;
    std::int32_t index;
    bool known;
  } const cases[] = {{"", 1, true},   {"0", 1, true},  {"1", 2, true},   {"2", 3, true},
                     {" 2", 3, true}, {"3", 1, false}, {"-1", 1, false}, {"99", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    std::int32_t index = -5;
    EXPECT_EQ(DataSetIndex(c.option, index), c.known);
    EXPECT_EQ(index, c.index);
  }
  WriteConfig({{"dataset", "3"}});
  TestCore& core = NewCore();
  ASSERT_TRUE(core.Create(Params()));
  EXPECT_EQ(core.Files().GetDataSetIndex(), 1);
  EXPECT_TRUE(Logged("Erreur( CCore \\ Create ) : dataset 3 inconnu, LOW par defaut !\n"));
}

TEST_F(StartupTest, CreateWindowFollowsTheDisplayOptions) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> options;
    bool hal;              // the 3D device is there
    CPixelFormat display;  // what the display gives; empty: what was asked for
    const char* open;
    std::uint32_t screenId;
    std::uint32_t textureId;
    const char* written32;  // bUse32BitsScreen afterwards
    bool highResolution;
  } const cases[] = {
      // clang-format off
      {"defaults", {}, false, {}, "OpenWindow 640x480 flags 0",
       kPixelFormatR5G6B5, kPixelFormatR5G6B5, "0", false},
      {"desktop in 32 bits", {{"bUse32BitsScreen", "0"}}, false,
       CPixelFormat(kPixelFormatX8R8G8B8), "OpenWindow 640x480 flags 0",
       kPixelFormatX8R8G8B8, kPixelFormatX8R8G8B8, "1", false},
      {"hardware", {{"bUseHardware", "1"}, {"bScreenResolution", "2"}}, true, {},
       "OpenWindow 1024x768 flags 2", kPixelFormatR5G6B5, kPixelFormatA8R8G8B8, "0", true},
      {"hardware without its device", {{"bUseHardware", "1"}}, false, {},
       "OpenWindow 640x480 flags 0", kPixelFormatR5G6B5, kPixelFormatR5G6B5, "0", false},
      {"full screen", {{"bFullScreen", "1"}, {"bScreenResolution", "3"}}, false, {},
       "OpenWindow 1280x1024 flags 33", kPixelFormatR5G6B5, kPixelFormatR5G6B5, "", true},
      {"unknown resolution", {{"bScreenResolution", "4"}}, false, {},
       "OpenWindow 640x480 flags 0", kPixelFormatR5G6B5, kPixelFormatR5G6B5, "0", false},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteConfig(c.options);
    TestCore& core = NewCore();
    m_Services.m_Failing.clear();
    if (!c.hal) m_Services.m_Failing.insert("SelectDisplayDevice Direct3D HAL");
    m_Services.m_DisplayFormat = c.display;
    m_Log.Clear();
    ASSERT_TRUE(core.CreateWindow());
    EXPECT_TRUE(m_Log.Has(c.open)) << testing::PrintToString(m_Log.Entries());
    EXPECT_EQ(core.Display().m_HardwareRendering, c.hal);
    EXPECT_EQ(core.Display().m_ScreenFormat.GetId(), c.screenId);
    EXPECT_EQ(core.Display().m_SpriteTextureFormat.GetId(), c.textureId);
    EXPECT_EQ(core.Display().m_PanoramaTextureFormat.GetId(), c.textureId);
    EXPECT_EQ(core.Display().m_HighResolution, c.highResolution);
    EXPECT_TRUE(CCoreTestPeer::ApplicationActive(core));
    std::string written;
    core.GetOption("bUse32BitsScreen", written);
    EXPECT_EQ(written, c.written32);
    CCore::SetInstance(nullptr);
  }
}

// The states the window's 3D device gets once the hardware display is open, in order.
TEST_F(StartupTest, TheHardwareWindowSetsItsDeviceStates) {
  class StateLog final : public platform::IDirect3DDevice {
   public:
    platform::HResult SetRenderState(platform::D3DRenderState state, std::uint32_t value) override {
      calls.push_back("R" + std::to_string(std::uint32_t(state)) + "=" + std::to_string(value));
      return platform::DD_OK;
    }
    platform::HResult SetTextureStageState(std::uint32_t stage, platform::D3DStageState state,
                                           std::uint32_t value) override {
      calls.push_back("S" + std::to_string(stage) + "." + std::to_string(std::uint32_t(state)) +
                      "=" + std::to_string(value));
      return platform::DD_OK;
    }
    std::vector<std::string> calls;
  };
  auto device = std::make_shared<StateLog>();
  for (const bool hardware : {false, true}) {
    WriteConfig({{"bUseHardware", hardware ? "1" : "0"}});
    TestCore& core = NewCore();
    CDirect3DDevice::Set(device);  // a core's window releases the layer when it goes
    ASSERT_TRUE(core.CreateWindow());
    const std::vector<std::string> expected = {"R4=1",    "R22=1",   "S0.1=2",  "S0.2=2", "S0.3=0",
                                               "S0.16=2", "S0.17=2", "S0.13=2", "S0.14=2"};
    EXPECT_EQ(device->calls, hardware ? expected : std::vector<std::string>{});
    CCore::SetInstance(nullptr);
  }
  CDirect3DDevice::Set(nullptr);
}

TEST_F(StartupTest, DestroyTakesEverythingDownInOrderAndAllowsANewCreate) {
  TestCore& core = CreatedCore();
  AddCurrentLevel("hall");
  core.RegisterItem(new Recording<PlainItem>(m_Log, "First"));
  core.RegisterItem(new Recording<PlainItem>(m_Log, "Second"));
  CCoreTestPeer::SetFollowingObject(core, core.GetRegisteredItem("Second"));
  ASSERT_TRUE(core.CreateMask("pic\\mask.tga"));
  ASSERT_TRUE(core.BuildPrintManager());
  m_Log.Clear();

  core.Destroy();
  EXPECT_EQ(m_Log.Only({"FreePanorama", "hall.Deactivate", "hall.Delete", "First.Delete",
                        "Second.Delete", "SaveStore.Delete", "Mask.Delete", "DeleteFonts",
                        "Root.Delete", "CoreSound.Delete", "Renderer.Delete", "ReleaseVyxLib"}),
            (Entries{"FreePanorama", "hall.Deactivate", "hall.Delete", "First.Delete",
                     "Second.Delete", "SaveStore.Delete", "Mask.Delete", "DeleteFonts",
                     "Root.Delete", "CoreSound.Delete", "Renderer.Delete", "ReleaseVyxLib"}));
  EXPECT_FALSE(CCoreTestPeer::Created(core));
  EXPECT_TRUE(CCoreTestPeer::Levels(core).empty());
  EXPECT_FALSE(CCoreTestPeer::LevelCurrent(core));
  EXPECT_TRUE(CCoreTestPeer::RegisteredItems(core).empty());
  EXPECT_EQ(CCoreTestPeer::FollowingObject(core), nullptr);  // a new start-up must not draw it
  EXPECT_EQ(core.GetCurInterface(), nullptr);
  EXPECT_EQ(CCoreTestPeer::RootInterface(core), nullptr);
  EXPECT_TRUE(
      CCoreTestPeer::SoundManagers(core).empty());  // no dangling manager for the volume setters
  EXPECT_FALSE(core.Scripts().IsOpen());
  EXPECT_EQ(core.Texts().GetText(511), "");
  EXPECT_EQ(CCoreTestPeer::CursorTable(core), nullptr);
  EXPECT_FALSE(core.Cursor(0, "vyx\\arrow.vyx"));  // a freed table takes no cursor
  core.SetSfxVolume(50.0f);

  m_Log.Clear();
  ASSERT_TRUE(core.Create(Params())) << Log();
  EXPECT_TRUE(CCoreTestPeer::Created(core));
}

// A page open when the core shuts down, whose closing runs `calls` in the script host.
class ClosingPage : public PageStub {
 public:
  ClosingPage(CCore& core, std::string calls) : m_Core(core), m_Calls(std::move(calls)) {}
  void OnRetire() override {
    EXPECT_EQ(LuaDoString(m_Core.Scripts().GetState(), m_Calls.c_str()), 0) << m_Calls;
  }

 private:
  CCore& m_Core;
  std::string m_Calls;
};

// What the scripts that run in the shut-down ask to make, from a page closing, from the
// interface's "UnInitialize" or from that of a script the host still holds, is refused: none of
// it outlives Destroy or waits for the next start-up. What they are answered says so too: an
// item or a cursor made there answers nil or failure (a script would hold an ended object), and
// the UnInitialize handlers find the database empty, as the game's database is gone before them.
TEST_F(StartupTest, NothingAScriptMakesInTheShutDownOutlivesIt) {
  enum class From { kClosingPage, kInterface, kHost };
  const struct {
    const char* what;
    const char* calls;  // Answered(x, what) logs what the shut-down should not have answered
    bool pageToo;       // a page closes before the database is emptied: it reads the game's
  } kinds[] = {
      // clang-format off
      {"a registered item", "Answered(CreateTgaItem('Made', 'pic\\\\made.tga', 0, 0, 0, 0, 0), 'CreateTgaItem')", true},
      {"a sprite item", "Answered(CreateVyxItem('Made', 'vyx\\\\made.vyx', 0, 0, 0, 0), 'CreateVyxItem')", true},
      {"a picture item", "Answered(CreateJpegItem('Made', 'jpg\\\\made.jpg', 0, 0, 0, 0), 'CreateJpegItem')", true},
      {"a list box", "Answered(CreateLstBoxItem('Made', 'vyx\\\\made.vyx', 0, 0, 0, 0.5, 0.5), 'CreateLstBoxItem')", true},
      {"a button", "Answered(CreateButtonItem('Made', 'vyx\\\\made.vyx', -1, 0, 0, 0, 0, 0, 640, 480), 'CreateButtonItem')", true},
      {"a text", "Answered(CreateTextItem('Made', 511, 0, 0, 0, 0.5, 0.1, 255, 255, 255, 'HA_LEFT', 'VA_TOP'), 'CreateTextItem')", true},
      {"a slider", "Answered(CreateVerticalSliderItem('Made', 'vyx\\\\made.vyx', 0, 0, 0.1, 0.5), 'CreateVerticalSliderItem')", true},
      {"a save item", "Answered(CreateSaveItem('Made', 0, 0), 'CreateSaveItem')", true},
      {"a link text", "Answered(CreateLinkTextItem('Made', 'a link', 0, 0, 0, 0.5, 0.1), 'CreateLinkTextItem')", true},
      {"a cursor", "Answered(SetCursor(0, 'vyx\\\\made.vyx') == 0, 'SetCursor')", true},
      {"a mask", "CreateMask('pic\\\\mask.tga')", true},
      {"a page", "StartPuzzle('Made')", true},
      {"a level", "LoadLevel('Lvl\\\\made.lvl')", true},
      {"a movie", "StartVideo('made.hnm', '')", true},
      {"a transition", "StartTransition(1)", true},
      {"the database", "AddChapter(1, 2)", true},
      {"the database read", "Answered(SetCurChapter(0) ~= -1, 'the game database')", false},
      {"the menu", "DisplayMenu(1)", true},
      // clang-format on
  };
  const std::string sprite = testsupport::ReadFile(QZR_DEMO_DIR "/data/CMN/CMN/Vyx/C_Arrow.VYX");
  const std::string picture = testsupport::ReadFile(QZR_DEMO_DIR "/data/CMN/CMN/Jpg/desk.jpg");
  // The items are made for real, their surfaces in memory.
  m_Services.m_RealItems = true;
  testsupport::FakeDisplay display;
  for (const auto& kind : kinds) {
    for (const From from : {From::kClosingPage, From::kInterface, From::kHost}) {
      if (from == From::kClosingPage && !kind.pageToo) continue;
      const char* const by[] = {" by a closing page", " by the interface", " by the host"};
      SCOPED_TRACE(std::string(kind.what) + by[int(from)]);
      WriteData("CMN/CMN/Scp/Global.scp",
                "function Answered(made, what)\n"
                "  if made then Log('The shut-down answered ' .. what .. '\\n') end\n"
                "end\n");
      WriteData("CMN/CMN/Vyx/made.vyx", sprite);
      WriteData("CMN/CMN/Jpg/made.jpg", picture);
      const std::string uninitialize = std::string("UnInitialize() ") + kind.calls + " end\n";
      WriteData("CMN/CMN/Scp/Interface.scp",
                "INTERFACE = {}\n" +
                    (from == From::kInterface ? "function INTERFACE." + uninitialize : ""));
      WriteData("CMN/CMN/Scp/Late.scp",
                "LATE = {}\nfunction LATE.Initialize() end\n" +
                    (from == From::kHost ? "function LATE." + uninitialize : ""));
      TestCore& core = CreatedCore();
      display.Install();  // a core's window lets the display go with it
      core.m_MakesPages = true;
      RecordingTransition transition(m_Log);
      core.m_MadeTransition = &transition;
      ASSERT_EQ(ScriptExecuteScript("Scp\\Late.scp"), 0);  // held by the host until it closes
      if (from == From::kClosingPage)
        CCoreTestPeer::SetCurPage(core, new ClosingPage(core, kind.calls));
      ASSERT_TRUE(core.DataBase().AddChapter(7, 511));  // the game's database
      const std::size_t queued = CCoreTestPeer::Commands(core).size();

      core.Destroy();
      EXPECT_FALSE(Logged("The shut-down answered")) << Log();
      EXPECT_TRUE(CCoreTestPeer::RegisteredItems(core).empty());
      EXPECT_EQ(CCoreTestPeer::Mask(core), nullptr);
      EXPECT_TRUE(CCoreTestPeer::CreatedPages(core).empty());
      EXPECT_EQ(CCoreTestPeer::Commands(core).size(), queued);
      EXPECT_EQ(CCoreTestPeer::Transition(core), nullptr);
      EXPECT_FALSE(m_Log.Has("Transition.Start"));
      EXPECT_EQ(core.DataBase().GetCurChapterHandle(), -1);
      EXPECT_EQ(core.DataBase().SetCurChapterByIndex(0), -1);
      EXPECT_FALSE(CCoreTestPeer::MenuShown(core));
      EXPECT_FALSE(core.Input().CursorOverride());
      EXPECT_TRUE(CCoreTestPeer::SoundManagers(core).empty());
      CCore::SetInstance(nullptr);
      display.Remove();
    }
  }
}

// An object that checks, when the registry deletes it, that its core is the installed one, for
// the engine's code and for the layers below alike.
class InstalledProbe : public CItem {
 public:
  InstalledProbe(CCore* core, bool* installed)
      : CItem(kItemButton), m_Core(core), m_Installed(installed) {}
  ~InstalledProbe() override {
    *m_Installed = CCore::Installed() == m_Core && InstalledEngine() == m_Core;
  }

 private:
  CCore* m_Core;
  bool* m_Installed;
};

// A core deleted while another stands installed (one made after it forgets it without deleting
// it) tears down under itself: what it owns reaches its registries, never the other's.
TEST_F(StartupTest, ACoreIsTheInstalledOneWhileItTearsDownAndTheOtherComesBack) {
  struct Case {
    const char* name;
    bool another;  // a second core installed over the first
  };
  for (const Case c : {Case{"installed", false}, Case{"forgotten", true}}) {
    m_Log.Clear();
    TestCore& core = CreatedCore();
    bool installed = false;
    core.RegisterItem(new InstalledProbe(&core, &installed));
    CCore* other = nullptr;
    if (c.another) {
      other = new TestCore(ConfigPath(), m_Log);
      CCore::SetInstance(other);
      delete &core;
    } else {
      CCore::SetInstance(nullptr);
    }
    EXPECT_TRUE(installed) << c.name;
    EXPECT_TRUE(m_Log.Has("Root.Delete")) << c.name;
    EXPECT_TRUE(m_Log.Has("ReleaseVyxLib")) << c.name;
    EXPECT_EQ(CCore::Installed(), other) << c.name;
    EXPECT_EQ(InstalledEngine(), other) << c.name;
    CCore::SetInstance(nullptr);
  }
}

TEST_F(StartupTest, DisplayRebuildWithoutALevelNeitherSavesNorLoads) {
  TestCore& core = CreatedCore();
  core.RegisterItem(new Recording<PlainItem>(m_Log, "Item"));
  m_Log.Clear();
  ASSERT_TRUE(core.ResetDisplay());
  EXPECT_EQ(
      m_Log.Entries(),
      Join({{"Item.Release"}, kRebuildRelease, kOpenDisplay, kRebuildRestore, {"Item.Restore"}}));
}

TEST_F(StartupTest, DisplayRebuildCarriesALevelAndThePagesOver) {
  TestCore& core = CreatedCore();
  AddCurrentLevel("hall");
  RecordingPage page(m_Log, "Page");
  RecordingPage below(m_Log, "Below");
  RecordingInterface belowInterface(m_Log, "BelowInterface");
  CCoreTestPeer::SetCurPage(core, &page);
  CCoreTestPeer::SetPageStack(core, {{&below, &belowInterface}});
  RecordingTransition transition(m_Log);
  CCoreTestPeer::SetTransition(core, &transition);
  m_Log.Clear();

  ASSERT_TRUE(core.ResetDisplay());
  EXPECT_EQ(m_Log.Entries(), (Entries{"Transition.Release",
                                      "Renderer.Release",
                                      "SaveGame 0 temporary",
                                      "FreePanorama",
                                      "Scene.Release",
                                      "Page.Release",
                                      "Below.Release",
                                      "BelowInterface.Release",
                                      "SaveStore.Release",
                                      "Root.Release",
                                      "MsgBox.Release",
                                      "ReleaseVyxLib",
                                      "SelectDisplayDriver display",
                                      "OpenWindow 640x480 flags 0",
                                      "Clear",
                                      "InitializeVyxLib",
                                      "MsgBox.Restore",
                                      "Root.Restore",
                                      "Page.Restore",
                                      "Below.Restore",
                                      "BelowInterface.Restore",
                                      "SaveStore.Restore",
                                      "Scene.Restore",
                                      "LoadGame -1",
                                      "Renderer.Restore",
                                      "Transition.Restore"}));
  CCoreTestPeer::SetCurPage(core, nullptr);
  CCoreTestPeer::SetPageStack(core, {});
  CCoreTestPeer::SetTransition(core, nullptr);

  // A fixed-view scene keeps the shared panorama.
  m_Scene.m_Kind = 1;
  m_Log.Clear();
  ASSERT_TRUE(core.ResetDisplay());
  EXPECT_FALSE(m_Log.Has("FreePanorama"));
  EXPECT_TRUE(m_Log.Has("Scene.Release"));
}

// The display reset saves the game before it releases the display: a saved global that is nil
// runs the script's getglobal tag method there, which re-initialises the game and so clears the
// list of saved globals under the save's walk. The save is refused with its line, and the reset
// goes on to its end.
TEST_F(StartupTest, DisplayRebuildWhoseSaveReInitialisesTheGameRefusesTheSave) {
  TestCore& core = CreatedCore();
  AddCurrentLevel("hall");
  m_Services.m_RealSaves = true;
  lua_State* L = core.Scripts().GetState();
  ASSERT_EQ(LuaDoString(L,
                        "Gone = 1 Kept = 2 AddVariableSav('Gone') AddVariableSav('Kept') "
                        "Gone = nil Once = {} "
                        "settagmethod(tag(nil), 'getglobal', function(name) "
                        "if Once[1] == nil then Once[1] = 1 ReInitGame() end return 0 end)"),
            0)
      << Log();
  m_Log.Clear();
  ASSERT_TRUE(core.ResetDisplay());
  EXPECT_TRUE(Logged("Erreur ( CSaveManager \\ SaveGame ) : ecriture de")) << Log();
  EXPECT_TRUE(m_Log.Has("Root.Restore"));
  EXPECT_TRUE(m_Log.Has("LoadGame -1"));
  LuaDoString(L, "settagmethod(tag(nil), 'getglobal', nil)");
}

// The root interface's script starts a new game as it loads, at the start-up and at a new game's
// reload: the interface being made refuses to be remade under itself, and ends with its script,
// one, under the handle it holds; the new game asked from outside goes on to its end.
TEST_F(StartupTest, ARootScriptStartingANewGameAsItLoadsLeavesTheRootOneScript) {
  WriteData("CMN/CMN/Scp/Interface.scp",
            "INTERFACE = {}\nLoads = (Loads or 0) + 1\nAsked = ReInitGame()\n");
  WriteConfig();
  TestCore& core = NewCore();
  const std::int32_t first = CScriptManager::NewHandle() + 1;
  ASSERT_TRUE(core.Create(Params())) << Log();
  const auto rootScripts = [&] {
    std::vector<std::int32_t> own;
    for (std::int32_t handle = first, end = CScriptManager::NewHandle(); handle < end; ++handle) {
      const CScript* script = core.Scripts().FindScript(handle);
      if (script != nullptr && script->GetOwner() == m_Interface) own.push_back(handle);
    }
    return own;
  };
  lua_State* L = core.Scripts().GetState();
  const auto global = [L](const char* name) {
    lua_getglobal(L, name);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
  };
  EXPECT_EQ(rootScripts(), std::vector<std::int32_t>{m_Interface->GetScriptId()});
  EXPECT_EQ(global("Loads"), 1);
  EXPECT_EQ(global("Asked"), -1);
  EXPECT_NE(m_Interface->GetRoot(), nullptr);
  ASSERT_EQ(LuaDoString(L, "MainRan = 0 Outer = ReInitGame()"), 0) << Log();
  EXPECT_EQ(global("Outer"), 0);
  EXPECT_EQ(global("Loads"), 2);
  EXPECT_EQ(global("Asked"), -1);
  EXPECT_EQ(global("MainRan"), 1);
  EXPECT_EQ(rootScripts(), std::vector<std::int32_t>{m_Interface->GetScriptId()});
  EXPECT_NE(m_Interface->GetRoot(), nullptr);
}

TEST_F(StartupTest, DisplayRebuildThatCannotReopenLeavesEverythingReleased) {
  TestCore& core = CreatedCore();
  m_Services.m_Failing = {"SelectDisplayDriver display"};
  EXPECT_FALSE(core.ResetDisplay());
  EXPECT_TRUE(Logged("Erreur( CCore \\ Create ) : Erreur creation fenetre !\n"));
  EXPECT_FALSE(m_Log.Has("Root.Restore"));
  EXPECT_TRUE(m_Log.Has("Root.Release"));
}

TEST_F(StartupTest, ALostFullScreenDisplayIsRebuiltNextFrameWithoutReopening) {
  TestCore& core = CreatedCore({{"bFullScreen", "1"}});
  m_Services.m_CanDraw = false;
  DisplayRestoreCallback.Invoke(&core.Window());
  EXPECT_FALSE(CCoreTestPeer::RebuildWindow());
  ASSERT_EQ(CCoreTestPeer::Commands(core).size(), 1u);
  EXPECT_EQ(CCoreTestPeer::Commands(core)[0].m_Type, CoreCommand::kResetDisplay);

  m_Services.m_CanDraw = true;
  DisplayRestoreCallback.Invoke(&core.Window());  // drawable again: nothing more queued
  EXPECT_EQ(CCoreTestPeer::Commands(core).size(), 1u);
  CCore::ProcessFrame();
  EXPECT_TRUE(m_Log.Has("Command 8"));
  EXPECT_TRUE(m_Log.Has("Root.Restore"));
  EXPECT_FALSE(m_Log.Has("OpenWindow 640x480 flags 33"));
  EXPECT_TRUE(CCoreTestPeer::RebuildWindow());
  EXPECT_TRUE(CCoreTestPeer::Commands(core).empty());

  // Asked for by the game, the rebuild opens the display again.
  m_Log.Clear();
  core.RequestDisplayReset();
  CCore::ProcessFrame();
  EXPECT_TRUE(m_Log.Has("OpenWindow 640x480 flags 33"));
}

TEST_F(StartupTest, AWindowedDisplayThatCannotDrawQueuesNothing) {
  TestCore& core = CreatedCore();
  m_Services.m_CanDraw = false;
  DisplayRestoreCallback.Invoke(&core.Window());
  EXPECT_TRUE(CCoreTestPeer::Commands(core).empty());
  EXPECT_TRUE(CCoreTestPeer::RebuildWindow());
}

TEST_F(StartupTest, AltF4ReleaseEndsTheProgram) {
  CreatedCore();
  SetKeyMode(1);
  struct Case {
    std::int32_t released;
    bool altDown;
    bool exits;
  } const cases[] = {{kKeyF4, true, true}, {kKeyF4, false, false}, {kKeyF3, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.released);
    m_Log.Clear();
    KeyState[KeyScanCode(kKeyAlt)] = c.altDown ? 1 : 0;
    LastKey = KeyScanCode(c.released);
    CKeyEvent event;
    KeyReleaseCallback.Invoke(&event);
    EXPECT_EQ(m_Log.Has("ExitApplication"), c.exits);
  }
}

// Key events in the order the framework reads them: only F4 let go while left Alt is still held
// ends the program; the press alone does nothing yet.
TEST_F(StartupTest, AltF4EndsTheProgramOnlyWhenF4IsLetGoUnderAlt) {
  CreatedCore();
  SetKeyMode(1);
  struct Event {
    std::int32_t key;
    bool down;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    bool exits;
  } const cases[] = {
      {"F4 pressed under Alt", {{kKeyAlt, true}, {kKeyF4, true}}, false},
      {"F4 let go under Alt", {{kKeyAlt, true}, {kKeyF4, true}, {kKeyF4, false}}, true},
      {"Alt let go first",
       {{kKeyAlt, true}, {kKeyF4, true}, {kKeyAlt, false}, {kKeyF4, false}},
       false},
      {"F4 under right Alt", {{kKeyRightAlt, true}, {kKeyF4, true}, {kKeyF4, false}}, false},
      {"F4 alone", {{kKeyF4, true}, {kKeyF4, false}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Log.Clear();
    CKeyEvent event;
    for (const Event& e : c.events) {
      KeyState[KeyScanCode(e.key)] = e.down ? 1 : 0;
      LastKey = KeyScanCode(e.key);
      (e.down ? KeyPressCallback : KeyReleaseCallback).Invoke(&event);
    }
    for (const Event& e : c.events) KeyState[KeyScanCode(e.key)] = 0;
    EXPECT_EQ(m_Log.Has("ExitApplication"), c.exits);
  }
}

}  // namespace
}  // namespace startuptest
