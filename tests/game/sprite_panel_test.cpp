// The sprite-panel base with a test-only class: the grid fractions, each operation running its
// list in the class's order, the sprites built from their table, and an interface opened with
// none below it.
#include "game/puzzles/sprite_panel.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>

#include "framework/input.h"
#include "support/core_test_peer.h"
#include "tests/game/panel_fixture.h"
#include "ui/item.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

using namespace puzzle::steps;
using paneltest::Note;
using puzzle::PanelOp;
using puzzle::PanelStep;

constexpr PuzzlePicture kPictures[] = {{"Jpg\\panel_bg.jpg", "PanelBG"}};
constexpr puzzle::ZoneSpec kZones[] = {{"PuzzleZone", {0, 0, 800, 600}},
                                       {"Knob", {100, 150, 200, 300}}};
constexpr puzzle::SpriteSpec kSprites[] = {
    {"VYX_Red", "vyx\\red.vyx", 600, true, true, true, true, false},
    {"VYX_Blue", "vyx\\blue.vyx", puzzle::kWideReferenceHeight, false, false, false, false, true},
};

// Every list marks its start and end with the class's own steps, so the test sees that the
// base runs the list as given and nothing outside it.
constexpr PanelStep kCreateOrder[] = {kBase,     Class(1),  Sprite(1), kAllPictures,
                                      kAllZones, Sprite(0), kScript,   Class(2)};
constexpr PanelStep kUpdateOrder[] = {Class(1), kBase, kPrevious, kScript, kAllSprites, Class(2)};
constexpr PanelStep kDrawOrder[] = {Class(1),  kBase,     kAllPictures, Sprite(1),
                                    Sprite(0), kPrevious, Class(2)};
constexpr PanelStep kReleaseOrder[] = {Class(1),  kBase,     kAllSprites,
                                       kAllZones, kPrevious, kAllPictures};
constexpr PanelStep kRestoreOrder[] = {Class(1), kPrevious, kBase, kAllPictures, kAllSprites};
constexpr PanelStep kDestroyOrder[] = {kAllZones, kAllSprites, kAllPictures, kScript,
                                       Class(1),  kPrevious,   kBase};

constexpr puzzle::PanelOrders kOrders{kCreateOrder,  kUpdateOrder,  kDrawOrder,
                                      kReleaseOrder, kRestoreOrder, kDestroyOrder};

class TestPanel : public CSpritePanel {
 public:
  TestPanel(CInterface* previous, bool passesDialogs)
      : CSpritePanel({kPictures, kZones, kSprites, kOrders, passesDialogs}, previous, 7) {}

 protected:
  void ClassStep(PanelOp op, std::uint8_t index, std::int32_t) override {
    static constexpr const char* kOps[] = {"create",  "update",  "draw",
                                           "release", "restore", "destroy"};
    Note(std::string("class ") + kOps[int(op)] + " " + std::to_string(index) + ";");
  }
};

// The test class on a page of its own, opened and closed through the core.
class TestPanelPage : public CInterfacePage {
 public:
  TestPanelPage() : CInterfacePage({"TestPage", "scp\\TestPage.scp", "scp\\TestPanel.scp"}, 0) {}

 protected:
  CInterface* MakeInterface(CInterface* previous) override { return new TestPanel(previous, true); }
};

class SpritePanelTest : public paneltest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    WriteData("scp\\TestPanel.scp", paneltest::RecordingScript("TESTPANEL"));
    WriteData("Jpg\\panel_bg.jpg", paneltest::Jpeg(64, 48));
    WriteSprite("vyx\\red.vyx", paneltest::ColourSprite(0xFF0000, 3, 40, 30, {10}));
    WriteSprite("vyx\\blue.vyx", paneltest::ColourSprite(0x0000FF, 3, 40, 30));
  }
};

TEST(Grid, PixelsOfTheGridBecomeFractionsOfTheScreen) {
  struct Case {
    puzzle::GridRect grid;
    puzzle::ScreenRect screen;
  };
  const Case cases[] = {{{0, 0, 800, 600}, {0.0f, 0.0f, 1.0f, 1.0f}},
                        {{130, 100, 555, 338}, {0.1625f, 1.0f / 6.0f, 0.69375f, 338.0f / 600.0f}},
                        {{0, 37, 400, 300}, {0.0f, puzzle::kTop, 0.5f, 0.5f}}};
  for (const Case& c : cases) {
    const puzzle::ScreenRect rect = puzzle::ToFractions(c.grid);
    EXPECT_FLOAT_EQ(rect.m_X, c.screen.m_X);
    EXPECT_FLOAT_EQ(rect.m_Y, c.screen.m_Y);
    EXPECT_FLOAT_EQ(rect.m_Width, c.screen.m_Width);
    EXPECT_FLOAT_EQ(rect.m_Height, c.screen.m_Height);
  }
}

// On an 800 x 600 screen every zone of the grid, across and down, whatever its place and size,
// takes its first and last pixel and neither neighbour, through the root's hit test of the
// mouse: a zone and the one beside it never share a pixel, and a zone never takes the pixel
// past its edge.
TEST_F(SpritePanelTest, AZoneOfTheGridTakesExactlyItsPixels) {
  ASSERT_EQ(m_Core->Display().m_ScreenWidth, 800);
  ASSERT_EQ(m_Core->Display().m_ScreenHeight, 600);
  CContainerWidget root("Root", 0.0f, 0.0f, 1.0f, 1.0f, 0, -1, true, false);
  auto* zone = new CWidget("Zone", 0.0f, 0.0f, 1.0f, 1.0f, 0, -1, true, false);
  zone->SetEnabled(true);
  root.AddWidget(zone, false);
  const auto hits = [&](bool across, std::int32_t pixel) {
    MousePosition = across ? CMousePoint{pixel, 300} : CMousePoint{400, pixel};
    const std::optional<ScreenPoint> mouse = MouseOnScreen();
    return mouse && root.HitTest(mouse->x, mouse->y) == zone;
  };
  int wrong = 0;
  for (const bool across : {true, false}) {
    const std::int32_t extent = across ? 800 : 600;
    for (std::int32_t at = 0; at < extent; ++at) {
      for (std::int32_t size = 1; at + size <= extent; ++size) {
        const puzzle::ScreenRect rect = puzzle::ToFractions(
            across ? puzzle::GridRect{at, 0, size, 600} : puzzle::GridRect{0, at, 800, size});
        zone->SetPosition(rect.m_X, rect.m_Y);
        zone->SetSize(rect.m_Width, rect.m_Height);
        const bool exact = hits(across, at) && hits(across, at + size - 1) &&
                           !hits(across, at + size) && (at == 0 || !hits(across, at - 1));
        if (!exact && ++wrong <= 5) {
          ADD_FAILURE() << (across ? "across" : "down") << " at " << at << " size " << size;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(SpritePanelTest, EachOperationRunsItsListInTheClassOrder) {
  auto* panel = new TestPanel(&m_Below, true);
  EXPECT_EQ(CursorFile(11), puzzle::kGoBackCursor);
  ASSERT_TRUE(panel->Create("scp\\TestPanel.scp"));
  EXPECT_EQ(Seen(), "class create 1;init;class create 2;");
  // Built from the tables, registered under their names, the zones in the panel's own root.
  EXPECT_EQ(m_Core->GetRegisteredItem("PanelBG"), panel->Picture(0));
  EXPECT_EQ(m_Core->GetRegisteredItem("VYX_Red"), panel->Sprite(0));
  EXPECT_EQ(m_Core->GetRegisteredItem("VYX_Blue"), panel->Sprite(1));
  ASSERT_EQ(panel->GetRoot()->Children().size(), 2u);
  EXPECT_EQ(panel->GetRoot()->HitTest(0.2f, 0.5f), panel->Zone(1));  // the later zone wins
  EXPECT_EQ(panel->GetRoot()->HitTest(0.05f, 0.05f), panel->Zone(0));

  panel->Update(100);
  EXPECT_EQ(Seen(), "class update 1;widget PuzzleZone Enter;prev update;update;class update 2;");
  panel->Draw();
  EXPECT_EQ(Seen(), "class draw 1;prev draw;class draw 2;");
  panel->ReleaseDisplay();
  EXPECT_EQ(Seen(), "class release 1;prev release;");
  panel->RestoreDisplay();
  EXPECT_EQ(Seen(), "class restore 1;prev restore;");
  EXPECT_TRUE(panel->PlayDialog("line", 1, 2, 0xFFFFFFFF, nullptr));
  panel->StopDialog();
  EXPECT_EQ(Seen(), "prev dialog line;prev stop;");

  panel->Destroy();
  // The script's deletion by CInterface::Destroy runs UnInitialize again, after the class's step.
  EXPECT_EQ(Seen(), "uninit;class destroy 1;uninit;");
  EXPECT_EQ(panel->GetPrevious(), nullptr);
  EXPECT_EQ(panel->Sprite(0), nullptr);
  EXPECT_EQ(m_Core->GetRegisteredItem("PanelBG"), nullptr);
  EXPECT_EQ(m_Core->GetRegisteredItem("VYX_Red"), nullptr);
  delete panel;
  // The destructor's Destroy finds nothing left to undo, and the class is gone by then.
  EXPECT_EQ(Seen(), "");
  EXPECT_EQ(CursorFile(11), puzzle::kGoCloserCursor);
}

TEST_F(SpritePanelTest, TheSpritesTakeTheirTableSettings) {
  TestPanel panel(&m_Below, true);
  ASSERT_TRUE(panel.Create("scp\\TestPanel.scp"));
  struct Case {
    std::size_t index;
    bool visible, notify, pixel, loop, animate;
    float height;
  };
  const Case cases[] = {{0, true, true, true, true, true, 30.0f / 600.0f},
                        {1, false, false, false, false, false, 30.0f / 450.0f}};
  for (const Case& c : cases) {
    CVyxItem* sprite = panel.Sprite(c.index);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->IsVisible(), c.visible) << c.index;
    EXPECT_EQ(sprite->GetNotify(), c.notify) << c.index;
    EXPECT_EQ(sprite->m_PixelTest, c.pixel) << c.index;
    EXPECT_EQ(sprite->m_Loop, c.loop) << c.index;
    EXPECT_EQ(sprite->m_Animate, c.animate) << c.index;
    EXPECT_EQ(sprite->GetScriptId(), panel.GetScriptId()) << c.index;
    EXPECT_FLOAT_EQ(sprite->GetHeight(), c.height) << c.index;
    EXPECT_FLOAT_EQ(sprite->GetY(), puzzle::kTop) << c.index;
  }
}

TEST_F(SpritePanelTest, TheListsDecideWhatIsDrawnOnTop) {
  TestPanel panel(&m_Below, true);
  ASSERT_TRUE(panel.Create("scp\\TestPanel.scp"));
  panel.Sprite(1)->SetVisible(true);
  Seen();
  panel.Draw();
  // Blue is drawn before red: red shows where both draw, blue where red is transparent.
  EXPECT_EQ(PixelAt(30, 60), 0xFF0000u);
  EXPECT_EQ(PixelAt(4, 60), 0x0000FFu);
}

TEST_F(SpritePanelTest, WithNoInterfaceBelowEveryCallOnItIsSkipped) {
  TestPanel panel(nullptr, true);
  ASSERT_TRUE(panel.Create("scp\\TestPanel.scp"));
  Seen();
  panel.Update(100);
  panel.Draw();
  panel.ReleaseDisplay();
  panel.RestoreDisplay();
  EXPECT_FALSE(panel.PlayDialog("line", 1, 2, 0xFFFFFFFF, nullptr));
  panel.StopDialog();
  EXPECT_EQ(Seen(),
            "class update 1;widget PuzzleZone Enter;update;class update 2;class draw 1;"
            "class draw 2;"
            "class release 1;class restore 1;");
}

TEST_F(SpritePanelTest, AClassThatRefusesLinesNeverReachesTheInterfaceBelow) {
  TestPanel panel(&m_Below, false);
  ASSERT_TRUE(panel.Create("scp\\TestPanel.scp"));
  Seen();
  EXPECT_FALSE(panel.PlayDialog("line", 1, 2, 0xFFFFFFFF, nullptr));
  panel.StopDialog();
  EXPECT_EQ(Seen(), "");
}

TEST_F(SpritePanelTest, AMissingScriptBuildsNothing) {
  TestPanel panel(&m_Below, true);
  EXPECT_FALSE(panel.Create("scp\\Missing.scp"));
  EXPECT_EQ(Seen(), "");
  EXPECT_EQ(panel.Sprite(0), nullptr);
  EXPECT_EQ(m_Core->GetRegisteredItem("PanelBG"), nullptr);
}

// A container zone holding a disabled zone, which holds none: whichever goes first, each widget
// is deleted once and the panel forgets the ones its container took with it.
constexpr puzzle::ZoneSpec kNestedZones[] = {
    {"PuzzleZone", {0.0f, 0.0f, 0.9f, 0.7f}, 1, true, true, puzzle::kInRoot},
    {"Left", {0.12f, 0.0f, 0.12f, 1.0f}, 9, false, false, 0},
    {"Right", {0.0f, 0.0f, 0.12f, 1.0f}, 10, true, false, 0},
    {"Orphan", {0.0f, 0.0f, 0.1f, 0.1f}, 0, true, false, 2},  // its parent holds nothing
};
constexpr PanelStep kNestedCreate[] = {kBase, kAllZones};
constexpr PanelStep kNone[] = {kBase};
constexpr PanelStep kContainerFirst[] = {Zone(0), kAllZones, kBase};
constexpr PanelStep kChildrenFirst[] = {Zone(2), Zone(1), Zone(0), kBase};

class NestedPanel : public CSpritePanel {
 public:
  explicit NestedPanel(std::span<const PanelStep> destroy)
      : CSpritePanel(
            {{}, kNestedZones, {}, {kNestedCreate, kNone, kNone, kNone, kNone, destroy}, false},
            nullptr, 0) {}
};

TEST_F(SpritePanelTest, ZonesInsideAContainerAreDeletedOnceInEitherOrder) {
  for (const auto destroy :
       {std::span<const PanelStep>(kContainerFirst), std::span<const PanelStep>(kChildrenFirst)}) {
    NestedPanel panel(destroy);
    ASSERT_TRUE(panel.Create("scp\\TestPanel.scp"));
    ASSERT_EQ(panel.GetRoot()->Children().size(), 1u);
    auto* zone = dynamic_cast<CContainerWidget*>(panel.Zone(0));
    ASSERT_NE(zone, nullptr);
    ASSERT_EQ(zone->Children().size(), 2u);
    EXPECT_EQ(zone->Children()[0], panel.Zone(1));
    EXPECT_FALSE(panel.Zone(1)->m_Enabled);
    EXPECT_TRUE(panel.Zone(2)->m_Enabled);
    EXPECT_EQ(panel.Zone(3), nullptr);
    const CWeak<CWidget> left = panel.Zone(1);
    panel.Destroy();
    EXPECT_FALSE(left);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(panel.Zone(i), nullptr) << i;
  }
}

TEST_F(SpritePanelTest, APageClosingItsInterfaceRunsTheClassesOwnTeardown) {
  WriteScript("scp\\TestPage.scp", puzzletest::kSilent);
  Open(new TestPanelPage());
  ASSERT_NE(dynamic_cast<TestPanel*>(m_Core->GetCurInterface()), nullptr) << Log();
  Seen();
  Close();
  // The class's step runs where its list puts it, before the interface below is forgotten; the
  // script's deletion runs UnInitialize again.
  EXPECT_EQ(Seen(), "uninit;class destroy 1;uninit;");
  EXPECT_EQ(m_Core->GetCurInterface(), &m_Below);
  EXPECT_EQ(m_Core->GetRegisteredItem("VYX_Red"), nullptr);
  EXPECT_EQ(CursorFile(11), puzzle::kGoCloserCursor);
}

}  // namespace
