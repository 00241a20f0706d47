// The in-game interface's per-frame update without its widget tree: the world switches and the
// mouse-look area by state, the jetpack under a page, and the gem's end of pulse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/engine_core_services.h"
#include "game/intefaceqz/interface_qz.h"
#include "support/core_test_peer.h"
#include "support/temp_dir.h"
#include "ui/module.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

class RecordingWorld : public CEngineCoreServices {
 public:
  void SetZonesEnabled(bool on) override { m_Calls.push_back(on ? "zones on" : "zones off"); }
  void SetSpritesEnabled(bool on) override { m_Calls.push_back(on ? "sprites on" : "sprites off"); }
  void SetCameraScreen(float xMin, float xMax, float yMin, float yMax) override {
    m_Calls.push_back("camera " + std::to_string(int(xMin)) + std::to_string(int(xMax)) +
                      std::to_string(int(yMin)) + std::to_string(int(yMax)));
  }
  std::vector<std::string> m_Calls;
};

class PageStub : public CModule {
 public:
  bool Init() override { return true; }
  void Update(std::int32_t) override {}
  void Draw() override {}
  void RestoreDisplay() override {}
};

// The interface with a line said to play, without its sound.
class LineInterface : public InterfaceQZ {
 public:
  void SetLinePlaying(bool playing) { m_DialogPlaying = playing; }
  void SetBoxShown(bool shown) { m_MsgBoxShown = shown; }
};

class InterfaceUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    CCore::SetInstance(nullptr);
    CCore::SetInstance(new CCore(m_Dir.path() / "config.ini"));
    SetEngineCoreServices(&m_World);
    m_Interface = std::make_unique<LineInterface>();
  }
  void TearDown() override {
    m_Interface.reset();
    SetEngineCoreServices(nullptr);
    CCore::SetInstance(nullptr);
  }
  testsupport::TempDir m_Dir;
  RecordingWorld m_World;
  std::unique_ptr<LineInterface> m_Interface;
};

// The pointer over a widget (the greeting box, the jetpack) keeps the zones off with the panel
// closed too: the zone under the widget would show its cursor there. An object in hand does not,
// nor does a line: with the panel closed the zones are on again while it plays (its hidden cursor
// keeps them quiet).
TEST_F(InterfaceUpdateTest, TheWorldSwitchesFollowThePanelAndTheZoomer) {
  struct Case {
    const char* name;
    bool panelOpen;
    bool zoomOpen;
    std::vector<std::string> calls;
    bool pointerOver = false;
    bool dragging = false;
    bool line = false;
    bool box = false;
  };
  const std::vector<Case> cases = {
      {"closed",
       false,
       false,
       {"zones on", "sprites on", "camera 0101", "zones on", "camera 0101"}},
      {"open", true, false, {"zones on", "sprites on", "camera 0101"}},
      {"open with the zoomer", true, true, {"zones off", "sprites off"}},
      {"closed, the pointer over a widget",
       false,
       false,
       {"zones off", "sprites off", "zones off", "camera 0101"},
       true},
      // An object in hand over the scene: the zones hear it, so a zone's script may take it.
      {"closed, an object dragged",
       false,
       false,
       {"zones on", "sprites on", "camera 0101", "zones on", "camera 0101"},
       false,
       true},
      {"open, an object dragged",
       true,
       false,
       {"zones on", "sprites on", "camera 0101"},
       false,
       true},
      {"open, an object dragged over a widget",
       true,
       false,
       {"zones off", "sprites off"},
       true,
       true},
      {"closed, a line playing",
       false,
       false,
       {"zones off", "sprites off", "zones on", "camera 0101"},
       false,
       false,
       true},
      {"closed, a line playing, the pointer over a widget",
       false,
       false,
       {"zones off", "sprites off", "zones off", "camera 0101"},
       true,
       false,
       true},
      // A message box takes the mouse from the whole scene, its sprites too.
      {"closed, a message box shown",
       false,
       false,
       {"zones off", "sprites off", "zones off", "camera 0101"},
       false,
       false,
       false,
       true},
      {"open, a message box shown", true, false, {"zones off", "sprites off"}, false, false,
       false, true},
  };
  CVyxItem object;
  for (const Case& c : cases) {
    m_Interface->m_PanelOpen = c.panelOpen;
    m_Interface->m_ZoomOpen = c.zoomOpen;
    m_Interface->m_PointerOverInterface = c.pointerOver;
    m_Interface->SetDraggedItem(c.dragging ? &object : nullptr);
    m_Interface->SetLinePlaying(c.line);
    m_Interface->SetBoxShown(c.box);
    m_World.m_Calls.clear();
    m_Interface->Update(16);
    EXPECT_EQ(m_World.m_Calls, c.calls) << c.name;
  }
  m_Interface->SetDraggedItem(nullptr);
  m_Interface->SetBoxShown(false);
}

TEST_F(InterfaceUpdateTest, TheJetpackHidesWhileAPageIsOpen) {
  CContainerWidget jetpack("Jetpack", 0, 0, 0.04f, 0.05f, 0, -1, true, false);
  CVyxItem sprite;
  m_Interface->m_Jetpack = &jetpack;
  m_Interface->m_JetpackSprite = &sprite;
  m_Interface->m_JetpackShown = true;
  m_Interface->Update(16);
  EXPECT_TRUE(jetpack.m_Visible);
  EXPECT_TRUE(sprite.m_Loop);

  PageStub page;
  CCoreTestPeer::SetCurPage(*CCore::GetInstance(), &page);
  m_Interface->Update(16);
  EXPECT_FALSE(jetpack.m_Visible);
  EXPECT_FALSE(sprite.m_Animate);
  EXPECT_FALSE(sprite.m_Loop);
  CCoreTestPeer::SetCurPage(*CCore::GetInstance(), nullptr);
  m_Interface->m_Jetpack = nullptr;
  m_Interface->m_JetpackSprite = nullptr;
}

TEST_F(InterfaceUpdateTest, TheGemRestsOnFrameFifteenOncePastTwentyEight) {
  CWidget gemWidget("InvPulsingGem", 0, 0, 0.08f, 1.0f, 0, -1, true, true);
  CVyxItem gem;
  gem.m_FrameCount = 30;
  m_Interface->m_GemWidget = &gemWidget;
  m_Interface->m_PulseGem = &gem;
  m_Interface->m_GemPulsing = true;
  gem.m_CurrentFrame = 28;
  m_Interface->Update(1);
  EXPECT_TRUE(m_Interface->m_GemPulsing);  // 28 is not past 28
  EXPECT_TRUE(gemWidget.m_Visible);
  gem.m_CurrentFrame = 29;
  m_Interface->Update(1);
  EXPECT_FALSE(m_Interface->m_GemPulsing);
  EXPECT_EQ(gem.m_CurrentFrame, 15);
  EXPECT_FALSE(gemWidget.m_Visible);

  // Opening the panel ends the pulse at once.
  m_Interface->m_GemPulsing = true;
  gem.m_CurrentFrame = 3;
  m_Interface->m_PanelOpen = true;
  m_Interface->Update(1);
  EXPECT_FALSE(m_Interface->m_GemPulsing);
  EXPECT_EQ(gem.m_CurrentFrame, 15);
  m_Interface->m_GemWidget = nullptr;
  m_Interface->m_PulseGem = nullptr;
}

}  // namespace
