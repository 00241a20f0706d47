#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "engine/core.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "framework/log.h"
#include "platform/text/text_system.h"
#include "render3d/renderer.h"
#include "support/core_test_peer.h"
#include "support/debug_capture.h"
#include "support/fake_display.h"
#include "support/fake_engine.h"
#include "support/fake_text.h"
#include "support/temp_dir.h"
#include "text/font_manager.h"

namespace {

// A core that says when it is deleted.
class ProbeCore : public CCore {
 public:
  ProbeCore(const std::filesystem::path& config, bool* deleted)
      : CCore(config), m_Deleted(deleted) {}
  ~ProbeCore() override { *m_Deleted = true; }

 private:
  bool* m_Deleted;
};

class CoreInstanceTest : public testing::Test {
 protected:
  void SetUp() override { ResetLog(); }
  void TearDown() override {
    CCore::SetInstance(nullptr);
    ResetLog();
  }

  ProbeCore* NewProbe(bool* deleted) { return new ProbeCore(m_Dir / "config.ini", deleted); }

  testsupport::TempDir m_Dir;
};

// The engine the layers below reach is the installed core, whichever way it was installed or went.
CEngineInterface* Installed() { return CCore::Installed(); }

TEST_F(CoreInstanceTest, GetInstanceMakesOnePlainCore) {
  CCore::SetInstance(nullptr);
  CCore* first = CCore::GetInstance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(InstalledEngine(), Installed());
  EXPECT_EQ(CCore::GetInstance(), first);
  EXPECT_EQ(std::filesystem::path(first->ConfigPath()).filename(), "config.ini");
}

TEST_F(CoreInstanceTest, SetInstanceDeletesOnlyTheCurrentCore) {
  bool firstDeleted = false;
  bool secondDeleted = false;
  ProbeCore* first = NewProbe(&firstDeleted);
  ProbeCore* second = NewProbe(&secondDeleted);
  CCore::SetInstance(first);
  EXPECT_EQ(CCore::GetInstance(), first);

  CCore::SetInstance(first);  // the same core again: kept alive
  EXPECT_FALSE(firstDeleted);
  EXPECT_EQ(CCore::GetInstance(), first);

  CCore::SetInstance(second);
  EXPECT_TRUE(firstDeleted);
  EXPECT_FALSE(secondDeleted);
  EXPECT_EQ(CCore::GetInstance(), second);
  EXPECT_EQ(InstalledEngine(), Installed());

  CCore::SetInstance(nullptr);
  EXPECT_TRUE(secondDeleted);
  EXPECT_EQ(InstalledEngine(), nullptr);
}

TEST_F(CoreInstanceTest, ConstructingACoreForgetsTheInstanceWithoutDeletingIt) {
  bool firstDeleted = false;
  bool secondDeleted = false;
  ProbeCore* first = NewProbe(&firstDeleted);
  CCore::SetInstance(first);

  ProbeCore* second = NewProbe(&secondDeleted);
  EXPECT_EQ(InstalledEngine(), nullptr);
  CCore::SetInstance(second);  // nothing is current any more, so nothing is deleted
  EXPECT_FALSE(firstDeleted);
  EXPECT_EQ(CCore::GetInstance(), second);
  delete first;
  EXPECT_EQ(CCore::GetInstance(), second);

  CCoreTestPeer::SetSavedGameTime(12.5);
  CCore::SFINIT0_StaticMembersInit();
  EXPECT_EQ(CCoreTestPeer::SavedGameTime(), 0.0);
  EXPECT_EQ(InstalledEngine(), nullptr);
  EXPECT_FALSE(secondDeleted);
  delete second;
}

TEST_F(CoreInstanceTest, DeletingTheInstalledCoreUninstallsIt) {
  bool deleted = false;
  ProbeCore* probe = NewProbe(&deleted);
  CCore::SetInstance(probe);
  delete probe;
  EXPECT_EQ(InstalledEngine(), nullptr);
  CCore* next = CCore::GetInstance();  // a fresh core, not the dead one
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(dynamic_cast<ProbeCore*>(next), nullptr);
}

// A core deleted under the tests' fake engine tears down as the installed engine and gives the
// fake its place back.
TEST_F(CoreInstanceTest, ACoreDeletedUnderAnotherEngineGivesItItsPlaceBack) {
  bool deleted = false;
  ProbeCore* probe = NewProbe(&deleted);  // made, never installed
  testsupport::CFakeEngine engine;
  ASSERT_EQ(InstalledEngine(), &engine);
  delete probe;
  EXPECT_TRUE(deleted);
  EXPECT_EQ(InstalledEngine(), &engine);
  EXPECT_EQ(CCore::Installed(), nullptr);
}

// The layers' requests that reach the engine through a hook it installs (the renderer's data
// files, the font manager's screen) answer as without an engine when none is installed, or only
// the tests' fake: they make no core, which would read the config.ini beside the program.
TEST_F(CoreInstanceTest, RequestsUnderNoCoreAnswerAsWithoutOneAndMakeNone) {
  testsupport::FakeDisplay display;
  display.Install();
  texttest::FakeTextSystem text;
  platform::SetTextSystem(&text);
  BackBuffer.Initialize(640, 480, CPixelFormat(kPixelFormatX8R8G8B8), 0);
  // A core made and gone leaves its hooks installed.
  bool deleted = false;
  CCore::SetInstance(NewProbe(&deleted));
  CCore::SetInstance(nullptr);
  ASSERT_TRUE(deleted);

  CFontManager fonts;
  static const FontDesc kFonts[] = {{"Arial", 16, 700, 0}};
  ASSERT_TRUE(fonts.Create(1, kFonts, 0));
  C3DRenderer renderer;
  struct Request {
    const char* name;
    std::function<bool()> answersAsWithoutEngine;
  };
  const Request requests[] = {
      {"data file", [&] { return renderer.OpenDataFile("Any.db") == nullptr; }},
      {"measure",
       [&] {
         TextBox box{0, 0, -1, -1};
         fonts.MeasureText(&box, &BackBuffer, "abc", 0, 0, 0, false);
         return fonts.GetLayout().m_Box == platform::Rect{0, 0, 0, 0};  // no screen
       }},
  };
  for (const bool fake : {false, true}) {
    std::optional<testsupport::CFakeEngine> engine;
    if (fake) engine.emplace();
    for (const Request& request : requests) {
      EXPECT_TRUE(request.answersAsWithoutEngine()) << request.name << " fake " << fake;
      EXPECT_EQ(CCore::Installed(), nullptr) << request.name << " fake " << fake;
      EXPECT_EQ(InstalledEngine(), fake ? &*engine : nullptr) << request.name;
      CCore::SetInstance(nullptr);  // whatever a request made goes before the fake does
    }
  }

  fonts.DeleteFonts();
  BackBuffer.Destroy();
  platform::SetTextSystem(nullptr);
  display.Remove();
}

TEST_F(CoreInstanceTest, LogFollowsTheLogOptionOfTheInstalledCore) {
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {
      {"1", true}, {"0", false}, {"10", false}, {"\"1 \"", false}, {"true", false}, {"", false},
  };
  for (const Case& c : cases) {
    m_Dir.Write("config.ini", std::string("[OPTION]\nLOG=") + c.value + "\n");
    CCore::SetInstance(nullptr);
    CCore* core = new CCore(m_Dir / "config.ini");
    CCore::SetInstance(core);
    core->ApplyLogOption();
    EXPECT_EQ(core->LogSwitch(), c.on) << c.value;

    testsupport::DebugCapture debugger;
    WriteLog("probe %s", c.value);
    EXPECT_EQ(debugger.text(), c.on ? std::string("probe ") + c.value + "\n" : "") << c.value;
  }
}

TEST_F(CoreInstanceTest, LogIsOffWithoutAnInstalledCore) {
  m_Dir.Write("config.ini", "[OPTION]\nLOG=1\n");
  bool deleted = false;
  ProbeCore* installed = NewProbe(&deleted);
  CCore::SetInstance(installed);
  installed->ApplyLogOption();
  EXPECT_TRUE(LogSwitch());

  CCore::SetInstance(nullptr);
  EXPECT_FALSE(LogSwitch());

  bool strayDeleted = false;
  ProbeCore stray(m_Dir / "config.ini", &strayDeleted);
  stray.ApplyLogOption();  // not installed: the log stays off
  EXPECT_TRUE(stray.LogSwitch());
  EXPECT_FALSE(LogSwitch());

  ProbeCore* next = NewProbe(&deleted);
  CCore::SetInstance(next);
  next->SetLogSwitch(true);
  EXPECT_TRUE(LogSwitch());
  ProbeCore another(m_Dir / "config.ini", &strayDeleted);  // forgets the installed core
  EXPECT_FALSE(LogSwitch());
  delete next;
}

}  // namespace
