// The travel maps, the elevator and power panels and the medbot over a scratch game. Every
// sprite file is a 16 x 16 block of its own colour at the sprites' common place, so the pixel on
// top tells which sprite drew last, and the mouse over that place reaches every visible sprite in
// update order; every sprite leaves its first four columns transparent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"
#include "framework/input.h"
#include "game/page_factory.h"
#include "game/puzzles/medbot.h"
#include "game/puzzles/panels.h"
#include "game/puzzles/travel_maps.h"
#include "support/core_test_peer.h"
#include "tests/game/panel_fixture.h"
#include "ui/vyx_item.h"

namespace {

constexpr int kSide = 16;
constexpr int kClear = 4;
// Each channel gets index + 1 as one hex digit, so sprite 0 is 0x111111, sprite 11 is 0xCCCCCC and
// sprite 14 is 0xFFFFFF. TopSprite divides that back into the index.
constexpr std::uint32_t Colour(std::size_t index) { return std::uint32_t(index + 1) * 0x111111u; }

// The key goes to MakePage. The stem names the page's recording script, and the stem plus
// "Interface" names its interface's script.
struct PanelClass {
  const char* m_Key;
  const char* m_Class;
  const char* m_Stem;  // of the scripts
};

class SpritePanelClassTest : public paneltest::PanelTest {
 protected:
  // Writes the class's files, leaving out `missing`, and opens its page over the recording
  // interface; the page's interface, current.
  template <class Face>
  CSpritePanel& OpenPanel(const PanelClass& page, const char* missing = "") {
    {
      // This interface is built only to read its class table. It has no interface below, and it is
      // destroyed at the end of the block, before the real page opens.
      Face probe(nullptr);
      const auto sprites = probe.Table().m_Sprites;
      for (std::size_t i = 0; i < sprites.size(); ++i) {
        // The sprite whose file equals `missing` gets no file written, so it has no data to load.
        if (std::string(sprites[i].m_File) == missing) continue;
        // Sprite i is drawn in Colour(i) with its first kClear columns transparent, so the pixel
        // on top names the sprite that drew last.
        WriteSprite(sprites[i].m_File,
                    paneltest::ColourSprite(Colour(i), 3, kSide, kSide, {kClear}));
      }
      for (const PuzzlePicture& picture : probe.Table().m_Pictures) {
        WriteSprite(picture.m_File, paneltest::Jpeg(32, 24));
      }
    }
    WriteRecordingScript(page.m_Stem);
    WriteRecordingScript(std::string(page.m_Stem) + "Interface");
    Open(MakePage(page.m_Key));
    // The page should have made an interface of type Face and made it current.
    auto* face = dynamic_cast<Face*>(m_Core->GetCurInterface());
    EXPECT_NE(face, nullptr) << page.m_Key << Log();
    // Draining what the opening recorded lets the first Frame begin with nothing heard.
    Seen();
    return *face;
  }
  // One frame with the mouse at a grid point over the sprites; what the scripts and the
  // interface below heard.
  std::string Frame(CSpritePanel& face, int gridX = 8, bool press = false) {
    // Grid points are scaled to the screen with integer division. On 800 x 600, grid 8 lands on
    // pixel (8, 45) and grid 400 on (400, 45), away from the sprites.
    MousePosition = {gridX * m_Core->Display().m_ScreenWidth / 800,
                     45 * m_Core->Display().m_ScreenHeight / 600};
    // This frame presses the left button, so sprites and widgets under the mouse hear a click.
    if (press) {
      CCoreTestPeer::SetLeftButtonStates(*m_Core, true, false);
    }
    // Each frame advances the clock by 66 ms, starting from m_Time's 1000.
    face.Update(m_Time += 66);
    face.Draw();
    Release();
    return Seen();
  }
  // The index of the sprite drawn on top at the sprites' place; -1 for none of them.
  int TopSprite() {
    const std::uint32_t pixel = PixelAt(10, 45);
    // A pixel of 0xCCCCCC divides evenly into 12 and gives sprite 11. Black, or any colour that is
    // not a whole multiple of 0x111111, gives -1.
    return pixel % 0x111111u == 0 && pixel != 0 ? int(pixel / 0x111111u) - 1 : -1;
  }
  std::vector<std::string> Registered() {
    std::vector<std::string> names;
    // The cursors are the core's own.
    for (const auto& item : CCoreTestPeer::RegisteredItems(*m_Core)) {
      // Names starting "VYX\\" are the core's cursors, so only what the page registered is kept,
      // in registry order.
      if (!item->GetName().starts_with("VYX\\")) names.push_back(item->GetName());
    }
    return names;
  }

  std::int32_t m_Time = 1000;
};

// ---------------------------------------------------------------------------------------------
// Travel maps

constexpr PanelClass kRowboat{"p_ja_rowboat", "CPuzzleJaRowboatMap", "PuzzleJaRowboatMap"};
constexpr PanelClass kBarge{"p_sp_bargemap", "CPuzzleSpBargeMap", "PuzzleSpBargeMap"};
constexpr PanelClass kJetpack{"p_sp_jetpackmap", "CPuzzleSpJetpackMap", "PuzzleSpJetpackMap"};

// Only names ending in "GEM" are expected to notify their scripts.
bool IsGem(const std::string& name) { return name.ends_with("GEM"); }

TEST_F(SpritePanelClassTest, TheMapsOpenWithTheirDestinationsAndOnlyGemsNotify) {
  struct Case {
    PanelClass page;
    std::vector<int> shown;
    std::string hovered;  // the gems under the mouse, in update order
  };
  // `shown` lists the sprite indices visible as the page opens. Every other sprite starts hidden.
  const std::vector<Case> cases = {
      {kRowboat, {0, 1, 2, 3}, "sprite VYX_JakarGEM 1 0;sprite VYX_NehliGEM 1 0;"},
      {kBarge,
       {0, 1, 2, 3, 4, 5, 6, 7},
       "sprite VYX_CausewayGEM 1 0;sprite VYX_MarketGEM 1 0;sprite VYX_SpaceportGEM 1 0;"
       "sprite VYX_LaunchpadGEM 1 0;"},
      {kJetpack, {10, 11}, "sprite VYX_SpaceportGEM 1 0;"}};
  for (const Case& c : cases) {
    CSpritePanel* face = nullptr;
    // The interface type has to be picked at compile time. The keys are compared as pointers,
    // which each case copies from the constants above.
    if (c.page.m_Key == kRowboat.m_Key) face = &OpenPanel<CPuzzleJaRowboatMapInterface>(c.page);
    if (c.page.m_Key == kBarge.m_Key) face = &OpenPanel<CPuzzleSpBargeMapInterface>(c.page);
    if (c.page.m_Key == kJetpack.m_Key) face = &OpenPanel<CPuzzleSpJetpackMapInterface>(c.page);
    ASSERT_NE(face, nullptr);
    EXPECT_NE(m_Core->GetRegisteredItem("SpViewBG"), nullptr);
    for (std::size_t i = 0; i < face->Table().m_Sprites.size(); ++i) {
      const CVyxItem* sprite = face->Sprite(i);
      const bool shown = std::find(c.shown.begin(), c.shown.end(), int(i)) != c.shown.end();
      EXPECT_EQ(sprite->IsVisible(), shown) << sprite->GetName();
      EXPECT_EQ(sprite->GetNotify(), IsGem(sprite->GetName())) << sprite->GetName();
      EXPECT_FALSE(sprite->m_Loop);
      // Only the rowboat's crossings wait with their animation off.
      EXPECT_EQ(sprite->m_Animate, !sprite->GetName().starts_with("VYX_JakarTo") &&
                                       !sprite->GetName().starts_with("VYX_NehliTo"))
          << sprite->GetName();
    }
    // The first frame takes the root's Enter, so the second records only the steady frame.
    Frame(*face);  // the root's Enter
    const std::string heard = Frame(*face);
    // Cutting at the first "prev" leaves out what the interface below heard. What remains is the
    // script's update, then each hovered gem in update order.
    EXPECT_EQ(heard.substr(0, heard.find("prev")), "update;" + c.hovered) << c.page.m_Key;
    // The maps do not pass dialog lines to the interface below.
    EXPECT_FALSE(face->PlayDialog("line", 1, 7, 0xFFFFFFFF, nullptr));
    Close();
  }
}

TEST_F(SpritePanelClassTest, EachMapDrawsInItsOwnOrderUnderTheInterfaceBelow) {
  {
    CSpritePanel& face = OpenPanel<CPuzzleJaRowboatMapInterface>(kRowboat);
    face.Sprite(4)->SetVisible(true);
    face.Sprite(5)->SetVisible(true);
    // The interface below draws after the map's own sprites.
    EXPECT_EQ(Frame(face, 400).ends_with("prev draw;"), true);
    // With sprites 0 to 5 shown, sprite 3 is on top. Once 0 to 3 are hidden, the crossing 5 is on
    // top.
    EXPECT_EQ(TopSprite(), 3);  // the crossings lie under the texts and gems
    for (std::size_t i = 0; i < 4; ++i) face.Sprite(i)->SetVisible(false);
    Frame(face, 400);
    EXPECT_EQ(TopSprite(), 5);
    Close();
  }
  {
    CSpritePanel& face = OpenPanel<CPuzzleSpBargeMapInterface>(kBarge);
    Frame(face, 400);
    EXPECT_EQ(TopSprite(), 7);
    Close();
  }
  {
    CSpritePanel& face = OpenPanel<CPuzzleSpJetpackMapInterface>(kJetpack);
    for (std::size_t i = 0; i < 12; ++i) face.Sprite(i)->SetVisible(true);
    Frame(face, 400);
    // With all twelve shown, 11 draws last. Hiding it leaves 10 on top.
    EXPECT_EQ(TopSprite(), 11);
    face.Sprite(11)->SetVisible(false);
    Frame(face, 400);
    EXPECT_EQ(TopSprite(), 10);
    Close();
  }
}

TEST_F(SpritePanelClassTest, AShownCrossingPlaysOnceAndStaysOnItsLastFrame) {
  CSpritePanel& face = OpenPanel<CPuzzleJaRowboatMapInterface>(kRowboat);
  CVyxItem* crossing = face.Sprite(4);
  Frame(face, 400);
  Frame(face, 400);
  EXPECT_EQ(crossing->m_CurrentFrame, 0);  // still until a script starts it
  crossing->SetVisible(true);
  crossing->AnimSprite(true);
  // Ten frames of 66 ms outrun the three-frame sprite. Since the crossing does not loop, it rests
  // on frame 2 and stays visible.
  for (int i = 0; i < 10; ++i) Frame(face, 400);
  EXPECT_EQ(crossing->m_CurrentFrame, 2);
  EXPECT_TRUE(crossing->IsVisible());
}

TEST_F(SpritePanelClassTest, AMapForcesTheCursorOfSlot14UntilItCloses) {
  CSpritePanel& face = OpenPanel<CPuzzleSpJetpackMapInterface>(kJetpack);
  for (int i = 0; i < 2; ++i) {
    // Whatever a script selected meanwhile.
    m_Core->SetCursorOverrideSlot(3);
    m_Core->SetCursorOverride(false);
    Frame(face);
    EXPECT_EQ(m_Core->Input().CursorOverrideSlot(), 14);
    EXPECT_TRUE(m_Core->Input().CursorOverride());
  }
  Close();
  // Closing the page hands back slot 8 with the override off.
  EXPECT_EQ(m_Core->Input().CursorOverrideSlot(), 8);
  EXPECT_FALSE(m_Core->Input().CursorOverride());
}

TEST_F(SpritePanelClassTest, ASpriteWhoseFileIsMissingStaysRegistered) {
  CSpritePanel& face = OpenPanel<CPuzzleSpBargeMapInterface>(kBarge, "vyx\\p_sp_bargemap_mk.VYX");
  // Nameless, since its file never loaded, yet held by the registry until the page closes.
  const auto held = [&](const CItem* item) {
    for (const auto& registered : CCoreTestPeer::RegisteredItems(*m_Core)) {
      if (registered.get() == item) return true;
    }
    return false;
  };
  const CVyxItem* market = face.Sprite(2);
  ASSERT_NE(market, nullptr);
  EXPECT_TRUE(held(market));
  // A lookup by name reaches the next sprite, not the nameless one.
  EXPECT_EQ(m_Core->GetRegisteredItem("VYX_MarketGEM"), face.Sprite(3));
  Frame(face);
  Close();
  EXPECT_FALSE(held(market));
}

TEST_F(SpritePanelClassTest, TheMapZonesCoverTheirRectangles) {
  struct Case {
    PanelClass page;
    float top;
  };
  // Each map's first zone spans grid 40 to 760 across, that is 0.05 to 0.95, and is 380 grid
  // pixels tall from its own top.
  for (const Case& c : {Case{kRowboat, 50.0f / 600.0f}, Case{kJetpack, 0.15f}}) {
    CSpritePanel& face = c.page.m_Key == kRowboat.m_Key
                             ? OpenPanel<CPuzzleJaRowboatMapInterface>(c.page)
                             : OpenPanel<CPuzzleSpJetpackMapInterface>(c.page);
    // The span is measured along the line at 0.5 of the screen, across when the flag is true and
    // down when it is false.
    const auto [left, right] = Span(*face.GetRoot(), face.Zone(0), 0.5f, true);
    EXPECT_NEAR(left, 0.05f, 0.002f);
    EXPECT_NEAR(right, 0.95f, 0.002f);
    const auto [top, bottom] = Span(*face.GetRoot(), face.Zone(0), 0.5f, false);
    EXPECT_NEAR(top, c.top, 0.002f);
    EXPECT_NEAR(bottom, c.top + 380.0f / 600.0f, 0.002f);
    Close();
  }
}

// ---------------------------------------------------------------------------------------------
// Panels

constexpr PanelClass kControls{"p_sp_elevator_controls", "CPuzzleSpElevatorControls",
                               "PuzzleSpElevatorControls"};
constexpr PanelClass kElevatorBox{"p_lp_elevatorbox", "CPuzzleLpElevatorbox",
                                  "PuzzleLpElevatorbox"};
constexpr PanelClass kPowerBox{"p_lp_powerbox", "CPuzzleLpPowerbox", "PuzzleLpPowerbox"};

TEST_F(SpritePanelClassTest, ThePanelsCreateUpdateAndDrawInTheirOrders) {
  struct Case {
    PanelClass page;
    std::vector<std::string> registered;
    std::string updated;  // every sprite shown, the mouse over their drawn pixels
    std::vector<int> drawnLastFirst;
  };
  // `updated` has each shown sprite in update order. `drawnLastFirst` is the order in which the
  // sprites come out on top as each top sprite is hidden in turn.
  const std::vector<Case> cases = {
      {kControls,
       {"VYX_Up", "VYX_Down", "SpViewBG"},
       "update;sprite VYX_Down 1 0;sprite VYX_Up 1 0;",
       {0, 1}},
      {kElevatorBox,
       {"VYX_LidOpen", "VYX_LidClose", "VYX_SwitchOn", "VYX_SwitchOff", "LpPowerBoxBG"},
       "update;sprite VYX_LidOpen 1 0;sprite VYX_LidClose 1 0;sprite VYX_SwitchOn 1 0;"
       "sprite VYX_SwitchOff 1 0;",
       {1, 0, 3, 2}},
      {kPowerBox,
       {"VYX_Lid", "VYX_Switch", "VYX_LidOpen", "VYX_SwitchOff", "LpPowerBoxBG"},
       "update;sprite VYX_LidOpen 1 0;sprite VYX_Lid 1 0;sprite VYX_Switch 1 0;"
       "sprite VYX_SwitchOff 1 0;",
       {1, 0, 3, 2}}};
  for (const Case& c : cases) {
    CSpritePanel* face = nullptr;
    if (c.page.m_Key == kControls.m_Key)
      face = &OpenPanel<CPuzzleSpElevatorControlsInterface>(c.page);
    if (c.page.m_Key == kElevatorBox.m_Key)
      face = &OpenPanel<CPuzzleLpElevatorboxInterface>(c.page);
    if (c.page.m_Key == kPowerBox.m_Key) face = &OpenPanel<CPuzzleLpPowerboxInterface>(c.page);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(Registered(), c.registered) << c.page.m_Key;
    for (std::size_t i = 0; i < face->Table().m_Sprites.size(); ++i) {
      face->Sprite(i)->SetVisible(true);
    }
    Frame(*face);  // the root's Enter
    const std::string heard = Frame(*face);
    // These panels pass only the draw to the interface below, so "prev draw;" alone follows their
    // own update.
    EXPECT_EQ(heard, c.updated + "prev draw;") << c.page.m_Key;
    // Hiding the top sprite each time shows the one drawn before it.
    for (int index : c.drawnLastFirst) {
      EXPECT_EQ(TopSprite(), index) << c.page.m_Key;
      face->Sprite(std::size_t(index))->SetVisible(false);
      Frame(*face);
    }
    Close();
  }
}

TEST_F(SpritePanelClassTest, TheBoxesOpenWithTheirLidsAndOnlyTheElevatorSwitchOffSteps) {
  {
    CSpritePanel& face = OpenPanel<CPuzzleLpElevatorboxInterface>(kElevatorBox);
    // Each box shows its lid and one switch state as it opens.
    const std::vector<bool> shown = {true, false, true, false};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(face.Sprite(i)->IsVisible(), shown[i]) << i;
    for (int i = 0; i < 10; ++i) Frame(face, 400);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(face.Sprite(i)->m_CurrentFrame, 0) << i;
    // The elevator box's SwitchOff animates while hidden and stops on its third frame. The power
    // box's sprites stay on frame 0.
    EXPECT_EQ(face.Sprite(3)->m_CurrentFrame, 2);  // hidden, stepped and resting on its last
    Close();
  }
  {
    CSpritePanel& face = OpenPanel<CPuzzleLpPowerboxInterface>(kPowerBox);
    const std::vector<bool> shown = {false, true, false, false};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(face.Sprite(i)->IsVisible(), shown[i]) << i;
    for (int i = 0; i < 10; ++i) Frame(face, 400);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(face.Sprite(i)->m_CurrentFrame, 0) << i;
    Close();
  }
}

TEST_F(SpritePanelClassTest, AClickOnATransparentPixelFallsThrough) {
  CSpritePanel& face = OpenPanel<CPuzzleLpElevatorboxInterface>(kElevatorBox);
  // Grid x 2 falls in LidOpen's transparent columns, so the click goes to the root widget and not
  // to the sprite.
  Frame(face, 2);
  const std::string through = Frame(face, 2, true);
  EXPECT_EQ(through.find("sprite VYX_LidOpen"), std::string::npos) << through;
  EXPECT_NE(through.find("widget Root Clic;"), std::string::npos) << through;
  Frame(face, 10);
  // At grid x 10 the click is on a drawn pixel, and the sprite reports it with "1 1".
  EXPECT_NE(Frame(face, 10, true).find("sprite VYX_LidOpen 1 1;"), std::string::npos);
  const auto [left, right] = Span(*face.GetRoot(), face.Zone(0), 0.5f, true);
  // The zone covers grid 130 to 685 across: 130/800 = 0.1625 and 685/800 = 0.85625.
  EXPECT_NEAR(left, 0.1625f, 0.002f);
  EXPECT_NEAR(right, 0.85625f, 0.002f);
}

// ---------------------------------------------------------------------------------------------
// Medbot

constexpr PanelClass kMedbot{"p_sp_medbot", "CPuzzleSpMedbot", "PuzzleSpMedbot"};

TEST_F(SpritePanelClassTest, TheMedbotShowsItsVisorOnTheWideReference) {
  CSpritePanel& face = OpenPanel<CPuzzleSpMedbotInterface>(kMedbot);
  EXPECT_EQ(Registered(), (std::vector<std::string>{"VYX_MedbotVisor", "VYX_Jakar_standby",
                                                    "VYX_Jakar_talking", "SpMedbotBG"}));
  const std::vector<bool> shown = {true, false, false};
  for (std::size_t i = 0; i < 3; ++i) {
    CVyxItem* sprite = face.Sprite(i);
    EXPECT_EQ(sprite->IsVisible(), shown[i]) << i;
    EXPECT_FLOAT_EQ(sprite->GetWidth(), float(kSide) / 800.0f);
    // The medbot's sprites are scaled against a 450-pixel reference height, not 600.
    EXPECT_FLOAT_EQ(sprite->GetHeight(), float(kSide) / 450.0f);
  }
  // The visor anywhere in its frame, the characters over their drawn pixels only.
  face.Sprite(1)->SetVisible(true);
  face.Sprite(2)->SetVisible(true);
  Frame(face, 2);
  // Grid x 2 is transparent in every sprite, yet the visor takes the click, because it is
  // hit-tested by its frame and not by its pixels. The interface below updates before the medbot's
  // script.
  EXPECT_EQ(Frame(face, 2, true),
            "widget Root Clic;prev update;update;sprite VYX_MedbotVisor 1 1;prev draw;");
}

TEST_F(SpritePanelClassTest, TheMedbotPlaysLinesThroughTheInterfaceBelowUpdatedBeforeTheScript) {
  CSpritePanel& face = OpenPanel<CPuzzleSpMedbotInterface>(kMedbot);
  const std::string heard = Frame(face, 400);
  EXPECT_EQ(heard.substr(heard.find("prev update;")), "prev update;update;prev draw;");
  // Unlike the maps, the medbot plays lines through the interface below.
  EXPECT_TRUE(face.PlayDialog("line", 1, 7, 0xFFFFFFFF, nullptr));
  face.StopDialog();
  EXPECT_EQ(Seen(), "prev dialog line;prev stop;");
  // The visor stays on top because the characters were never shown.
  EXPECT_EQ(TopSprite(), 0);  // the visor over the hidden characters
}

}  // namespace
