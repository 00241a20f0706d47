// Athera, the Cavan board game and the portal over a recording interface below: what each class
// builds and registers, the variant's sprite, which pixels take the mouse, the order in which a
// frame updates and draws, dialogue lines played below, and no interface below at all.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "game/page_factory.h"
#include "game/puzzles/athera.h"
#include "game/puzzles/cavan.h"
#include "game/puzzles/portal.h"
#include "support/core_test_peer.h"
#include "tests/game/panel_fixture.h"
#include "ui/vyx_item.h"

namespace {

// One colour a sprite, in table order: where sprites overlap the colour shows which came last.
constexpr std::uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};
// Sprite k of a class is 400 x 300 pixels, transparent left of column 150 + 50 k, so column
// band k shows sprites 0 to k and its colour names the one drawn last there.
constexpr int kSpriteWidth = 400;
constexpr int kSpriteHeight = 300;
// This is the middle of column band k. For k = 0 it is 175: sprite 0 is opaque there, while sprite
// 1 stays clear until 200.
constexpr int BandX(int k) { return 150 + 50 * k + 25; }
// Row 200 lies within the 300-pixel sprite height.
constexpr int kRow = 200;      // inside every sprite and every zone
constexpr int kClearX = 140;   // transparent in every sprite, inside the zones
// Cavan's fifth sprite is clear up to 150 + 50 * 4 = 350, so 360 is opaque in every sprite of
// every class.
constexpr int kOpaqueX = 360;  // opaque in every sprite

// Each row describes one class: the page key, the interface script and the Lua table it records
// into, and the registered names joined by ';'. It also holds the zone in grid units and the
// sprite files in sprite-index order.
struct ClassCase {
  const char* key;
  const char* interfaceScript;
  const char* table;
  const char* registered;  // in creation order
  puzzle::GridRect zone;
  std::vector<const char*> files;
};

// Tests index these rows by position. Row 1 must stay Cavan, and row i must match the i-th
// interface built in the no-interface-below test.
const ClassCase kCases[] = {
    {"p_pr_athera1",
     "scp\\PuzzlePrAtheraInterface.scp",
     "PUZZLEPRATHERAINTERFACE",
     "VYX_Athera_bed;VYX_Athera_standby;VYX_Athera_talking;PrCellBG;",
     {130, 100, 555, 338},
     {"vyx\\p_pr_Athera1.VYX", "vyx\\p_pr_Athera2b.VYX", "vyx\\p_pr_Athera2a.VYX"}},
    {"p_ma_cavan",
     "scp\\PuzzleMaCavanInterface.scp",
     "PUZZLEMACAVANINTERFACE",
     "VYX_Shell;VYX_Dog;VYX_GreenDice;VYX_RedDice;VYX_WhiteDice;MaCavanBG;",
     {0, 0, 800, 600},
     {"vyx\\p_ma_01_bpiece.vyx", "vyx\\p_ma_01_apiece.vyx", "vyx\\p_ma_01_gdice.vyx",
      "vyx\\p_ma_01_rdice.vyx", "vyx\\p_ma_01_wdice.vyx"}},
    {"p_ma_portal",
     "scp\\PuzzleMaPortalInterface.scp",
     "PUZZLEMAPORTALINTERFACE",
     "VYX_PortalApparition;VYX_PortalLoop;VYX_PortalFruit;MaPortalBG;",
     {130, 100, 555, 338},
     {"vyx\\p_ma_portal_pa.VYX", "vyx\\p_ma_portal_pl.VYX", "vyx\\p_ma_portal_pf.VYX"}},
};

// The script's view of a die's frame, for the Cavan script written by a test.
int DieFrame(lua_State* L) {
  // The Cavan script written in one test calls this. It reads the green die's frame straight from
  // the core's registry.
  auto* die = dynamic_cast<CVyxItem*>(CCore::GetInstance()->GetRegisteredItem("VYX_GreenDice"));
  // The script sees -1 when no CVyxItem is registered under that name.
  lua_pushnumber(L, die != nullptr ? die->m_CurrentFrame : -1);
  return 1;
}

// The fixture writes every file the three classes load: page scripts, recording interface scripts,
// colour sprites and backgrounds.
class AtheraCavanPortalTest : public paneltest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // Each page script defines an upper-cased table with an empty UnInitialize, so
    // "PuzzlePrAthera" gives PUZZLEPRATHERA.
    for (const char* page : {"PuzzlePrAthera", "PuzzleMaCavan", "PuzzleMaPortal"}) {
      std::string table = page;
      // toupper takes an unsigned char value; a negative char would be undefined behaviour.
      for (char& c : table) c = char(std::toupper(static_cast<unsigned char>(c)));
      WriteData(std::string("scp\\") + page + ".scp",
                table + " = {}\nfunction " + table + ".UnInitialize() end\n");
    }
    for (const ClassCase& c : kCases) {
      // The interface scripts append notes to a string that Seen() drains.
      WriteData(c.interfaceScript, paneltest::RecordingScript(c.table));
      for (std::size_t k = 0; k < c.files.size(); ++k) {
        // Sprite k is clear left of column 150 + 50 k. The 3 matches the later checks that stop on
        // frame 2 and loop modulo 3.
        WriteSprite(c.files[k], paneltest::ColourSprite(kColours[k], 3, kSpriteWidth, kSpriteHeight,
                                                        {150 + 50 * int(k)}));
      }
    }
    for (const char* file :
         {"Jpg\\p_pr_athera_bg.jpg", "Jpg\\p_ma_01_board.jpg", "Jpg\\p_ma_portal_bg.jpg"}) {
      WriteData(file, paneltest::Jpeg(32, 24));
    }
    // DieFrame must be registered in the Lua state before any script calls it.
    lua_register(m_Core->Scripts().GetState(), "DieFrame", &DieFrame);
  }
  // Opens the page of `key` and answers its interface, made current over the recording one.
  CSpritePanel& OpenPanel(const char* key) {
    // Opening the page creates the interface and makes it current.
    Open(MakePage(key));
    auto* face = dynamic_cast<CSpritePanel*>(m_Core->GetCurInterface());
    EXPECT_NE(face, nullptr) << key;
    // This drains the notes from creation, so each test reads only its own.
    Seen();
    return *face;
  }
  // A first frame over (x, y) so that the zone's Enter is out of the way.
  void Hover(CSpritePanel& face, int x, int y) {
    // Hovering first puts the zone's Enter note in an earlier frame, so the next frame at 1016
    // records only its own events.
    MouseFrame(face, x, y, false, 1000);
    Seen();
  }
};

// Both Athera keys build CPuzzlePrAthera, with variants 0 and 1. Cavan is built with -1.
TEST_F(AtheraCavanPortalTest, TheFactoryBuildsTheThreeClasses) {
  struct Case {
    const char* key;
    const char* name;
    std::int32_t variant;
  };
  const Case cases[] = {{"p_pr_athera1", "CPuzzlePrAthera", 0},
                        {"p_pr_athera2", "CPuzzlePrAthera", 1},
                        {"p_ma_cavan", "CPuzzleMaCavan", -1},
                        {"p_ma_portal", "CPuzzleMaPortal", 0}};
  for (const Case& c : cases) {
    CModule* made = MakePage(c.key);
    auto* page = dynamic_cast<CInterfacePage*>(made);
    ASSERT_NE(page, nullptr) << c.key;
    EXPECT_EQ(page->GetVariant(), c.variant) << c.key;
    Open(page);
    ASSERT_EQ(CCoreTestPeer::CurPage(*m_Core), page) << c.key;
    EXPECT_EQ(page->GetName(), c.name);
    auto* face = dynamic_cast<CSpritePanel*>(m_Core->GetCurInterface());
    ASSERT_NE(face, nullptr) << c.key;
    // The new interface keeps the one current before it as its previous.
    EXPECT_EQ(face->GetPrevious(), &m_Below);
    EXPECT_EQ(face->GetVariant(), c.variant);
    EXPECT_EQ(CursorFile(11), puzzle::kGoBackCursor);
    Close();
  }
  // p_pr_athera2 is never opened here, and the unique_ptr deletes it.
  EXPECT_NE(
      dynamic_cast<CPuzzlePrAthera*>(std::unique_ptr<CModule>(MakePage("p_pr_athera2")).get()),
      nullptr);
}

TEST_F(AtheraCavanPortalTest, EachClassBuildsItsTableAndTakesItAllDownAgain) {
  for (const ClassCase& c : kCases) {
    CSpritePanel& face = OpenPanel(c.key);
    EXPECT_EQ(RegisteredNames(), c.registered) << c.key;
    // The root must hold exactly one child, the zone, so Zone(0) is the only widget.
    ASSERT_EQ(face.GetRoot()->Children().size(), 1u);
    CWidget* zone = face.Zone(0);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->GetName(), "PuzzleZone");
    // The zone's grid rectangle is compared after conversion to screen fractions.
    const puzzle::ScreenRect rect = puzzle::ToFractions(c.zone);
    EXPECT_FLOAT_EQ(zone->m_X, rect.m_X) << c.key;
    EXPECT_FLOAT_EQ(zone->m_Y, rect.m_Y) << c.key;
    EXPECT_FLOAT_EQ(zone->m_Width, rect.m_Width) << c.key;
    EXPECT_FLOAT_EQ(zone->m_Height, rect.m_Height) << c.key;
    Close();
    // Closing must unregister every item the class registered.
    EXPECT_EQ(RegisteredNames(), "") << c.key;
    EXPECT_EQ(m_Core->GetCurInterface(), &m_Below);
    EXPECT_EQ(CursorFile(11), puzzle::kGoCloserCursor);
    // The recording script notes "uninit;" when the interface is torn down.
    EXPECT_NE(Seen().find("uninit;"), std::string::npos) << c.key;
  }
}

TEST_F(AtheraCavanPortalTest, TheSpritesOpenWithTheirClassSettings) {
  struct Flags {
    bool visible, notify, pixel, loop, animate;
    int referenceHeight;
  };
  struct Case {
    const char* key;
    std::vector<Flags> sprites;
  };
  // The reference height scales each sprite. An Athera sprite 300 high shows at 300 / 450 of the
  // screen.
  const Flags shownAthera{true, true, true, true, true, 450};
  const Flags hiddenAthera{false, true, true, true, true, 450};
  // Cavan's pieces are shown but do not notify. Its dice start hidden and neither loop nor
  // animate.
  const Flags piece{true, false, false, false, true, 600};
  const Flags die{false, true, true, false, false, 600};
  const Case cases[] = {
      // Variant 0 stands by, variant 1 lies on the bed; the talking sprite waits for the script.
      {"p_pr_athera1", {hiddenAthera, shownAthera, hiddenAthera}},
      {"p_pr_athera2", {shownAthera, hiddenAthera, hiddenAthera}},
      {"p_ma_cavan", {piece, piece, die, die, die}},
      {"p_ma_portal",
       {{false, true, false, false, true, 450},
        {false, true, true, true, true, 450},
        {false, true, true, false, true, 450}}},
  };
  for (const Case& c : cases) {
    CSpritePanel& face = OpenPanel(c.key);
    for (std::size_t k = 0; k < c.sprites.size(); ++k) {
      const Flags& f = c.sprites[k];
      CVyxItem* sprite = face.Sprite(k);
      ASSERT_NE(sprite, nullptr) << c.key << " " << k;
      EXPECT_EQ(sprite->IsVisible(), f.visible) << c.key << " " << k;
      EXPECT_EQ(sprite->GetNotify(), f.notify) << c.key << " " << k;
      EXPECT_EQ(sprite->m_PixelTest, f.pixel) << c.key << " " << k;
      EXPECT_EQ(sprite->m_Loop, f.loop) << c.key << " " << k;
      EXPECT_EQ(sprite->m_Animate, f.animate) << c.key << " " << k;
      EXPECT_EQ(sprite->GetScriptId(), face.GetScriptId());
      // The sprite height is 300 / 450 ≈ 0.667 for Athera and Portal, and 300 / 600 = 0.5 for
      // Cavan.
      EXPECT_FLOAT_EQ(sprite->GetHeight(), float(kSpriteHeight) / float(f.referenceHeight));
      EXPECT_FLOAT_EQ(sprite->GetY(), puzzle::kTop);
    }
    // Sprite() returns null one past the last sprite.
    EXPECT_EQ(face.Sprite(c.sprites.size()), nullptr);
    Close();
  }
}

// Variant 5 is neither 0 nor 1, so only the table sets visibility. The table shows the standby
// sprite, as variant 0 does.
TEST_F(AtheraCavanPortalTest, AnAtheraOfAnotherVariantKeepsTheTableVisibility) {
  CPuzzlePrAtheraInterface face(&m_Below, 5);
  ASSERT_TRUE(face.Create("scp\\PuzzlePrAtheraInterface.scp"));
  EXPECT_FALSE(face.Sprite(CPuzzlePrAtheraInterface::kBed)->IsVisible());
  EXPECT_TRUE(face.Sprite(CPuzzlePrAtheraInterface::kStandby)->IsVisible());
  EXPECT_FALSE(face.Sprite(CPuzzlePrAtheraInterface::kTalking)->IsVisible());
}

// The three classes put the script's update, the hovered sprite and the interface below in three
// different orders.
TEST_F(AtheraCavanPortalTest, EachClassUpdatesItsPartsInItsOwnOrder) {
  // The sprite under the mouse reports from its own update, which places it in the frame.
  struct Case {
    const char* key;
    std::size_t shown;
    std::string frame;
  };
  const Case cases[] = {
      {"p_pr_athera1", CPuzzlePrAtheraInterface::kStandby,
       "update;sprite VYX_Athera_standby 1 0;prev update;"},
      {"p_ma_cavan", CPuzzleMaCavanInterface::kGreenDie,
       "sprite VYX_GreenDice 1 0;update;prev update;"},
      {"p_ma_portal", CPuzzleMaPortalInterface::kLoop,
       "prev update;update;sprite VYX_PortalLoop 1 0;"},
  };
  for (const Case& c : cases) {
    CSpritePanel& face = OpenPanel(c.key);
    // Some of these sprites start hidden, and a hidden sprite is never hit.
    face.Sprite(c.shown)->SetVisible(true);
    Hover(face, kOpaqueX, kRow);
    // This second frame, 16 ms later at the same opaque point without a click, is the frame
    // compared.
    MouseFrame(face, kOpaqueX, kRow, false, 1016);
    EXPECT_EQ(Seen(), c.frame) << c.key;
    Close();
  }
}

// Every sprite is made visible, so each band shows which sprite was drawn last there.
TEST_F(AtheraCavanPortalTest, EachClassDrawsItsSpritesInTableOrderAndTheInterfaceBelowLast) {
  for (const ClassCase& c : kCases) {
    CSpritePanel& face = OpenPanel(c.key);
    for (std::size_t k = 0; k < c.files.size(); ++k) face.Sprite(k)->SetVisible(true);
    face.Draw();
    for (std::size_t k = 0; k < c.files.size(); ++k) {
      // Band k shows sprite k's colour, so sprite k was drawn over sprites 0 to k-1.
      EXPECT_EQ(PixelAt(BandX(int(k)), kRow), kColours[k]) << c.key << " band " << k;
    }
    // Nothing else is noted while drawing, so the interface below draws after the sprites.
    EXPECT_EQ(Seen(), "prev draw;") << c.key;
    Close();
  }
}

TEST_F(AtheraCavanPortalTest, DialogueLinesPlayAndStopInTheInterfaceBelow) {
  for (const ClassCase& c : kCases) {
    OpenPanel(c.key);
    CInterface* current = m_Core->GetCurInterface();
    // The line goes to the interface below, and PlayDialog returns that interface's answer.
    EXPECT_TRUE(current->PlayDialog("Athera_01", 1, 1200, 0xFFFFFFFF, nullptr)) << c.key;
    current->Draw();
    current->StopDialog();
    // The line's subtitles are drawn by the interface below, over the page.
    EXPECT_EQ(Seen(), "prev dialog Athera_01;prev draw;prev stop;") << c.key;
    Close();
  }
}

// With a null previous, the base operations skip the interface below and PlayDialog refuses the
// line.
TEST_F(AtheraCavanPortalTest, WithNoInterfaceBelowTheClassesSkipItAndRefuseLines) {
  std::vector<std::unique_ptr<CSpritePanel>> faces;
  faces.push_back(std::make_unique<CPuzzlePrAtheraInterface>(nullptr, 0));
  faces.push_back(std::make_unique<CPuzzleMaCavanInterface>(nullptr, -1));
  faces.push_back(std::make_unique<CPuzzleMaPortalInterface>(nullptr, 0));
  for (std::size_t i = 0; i < faces.size(); ++i) {
    CSpritePanel& face = *faces[i];
    // kCases[i] must name the same class as faces[i].
    ASSERT_TRUE(face.Create(kCases[i].interfaceScript));
    face.Update(1000);
    face.Draw();
    face.ReleaseDisplay();
    face.RestoreDisplay();
    EXPECT_FALSE(face.PlayDialog("line", 1, 1, 0xFFFFFFFF, nullptr));
    face.StopDialog();
    // No operation reached an interface below, so no "prev" note appears.
    EXPECT_EQ(Seen().find("prev"), std::string::npos) << kCases[i].key;
    face.Destroy();
  }
}

TEST_F(AtheraCavanPortalTest, APageOpenedOverNoInterfaceRunsAndClosesWithoutOne) {
  // With no current interface, the page has nothing to record as its previous.
  m_Core->SetCurInterface(nullptr);
  for (const ClassCase& c : kCases) {
    Open(MakePage(c.key));
    auto* face = dynamic_cast<CSpritePanel*>(m_Core->GetCurInterface());
    ASSERT_NE(face, nullptr) << c.key;
    EXPECT_EQ(face->GetPrevious(), nullptr);
    // A page step must run without an interface below.
    m_Core->PageStep();
    face->Update(1000);
    face->Draw();
    EXPECT_FALSE(face->PlayDialog("line", 1, 1, 0xFFFFFFFF, nullptr));
    Close();
    // Closing restores the previous, here null.
    EXPECT_EQ(m_Core->GetCurInterface(), nullptr) << c.key;
    EXPECT_EQ(RegisteredNames(), "") << c.key;
    EXPECT_EQ(Seen().find("prev"), std::string::npos) << c.key;
  }
}

TEST_F(AtheraCavanPortalTest, ADisplayRebuildLeavesEverySpriteDrawable) {
  for (const ClassCase& c : kCases) {
    CSpritePanel& face = OpenPanel(c.key);
    for (std::size_t k = 0; k < c.files.size(); ++k) face.Sprite(k)->SetVisible(true);
    // The page passes the rebuild to the interface below as well, then the core's pass over
    // its registered items releases and restores the same sprites once more.
    CCoreTestPeer::CurPage(*m_Core)->ReleaseDisplay();
    face.ReleaseDisplay();
    // The core's own pass over registered items reaches the sprites directly but adds no "prev"
    // notes.
    for (const auto& item : CCoreTestPeer::RegisteredItems(*m_Core)) item->ReleaseDisplay();
    CCoreTestPeer::CurPage(*m_Core)->RestoreDisplay();
    face.RestoreDisplay();
    for (const auto& item : CCoreTestPeer::RegisteredItems(*m_Core)) item->RestoreDisplay();
    // Only the page's pass and the interface's pass reach the interface below: two releases, then
    // two restores.
    EXPECT_EQ(Seen(), "prev release;prev release;prev restore;prev restore;") << c.key;
    // The buffer is cleared to black so each band's colour must come from the redraw.
    BackBuffer.Clear(0xFF000000);
    face.Draw();
    for (std::size_t k = 0; k < c.files.size(); ++k) {
      EXPECT_EQ(PixelAt(BandX(int(k)), kRow), kColours[k]) << c.key << " band " << k;
    }
    Close();
  }
}

// Athera's sprites test their pixels.
TEST_F(AtheraCavanPortalTest, AtheraPassesTransparentPixelsToTheZone) {
  CSpritePanel& face = OpenPanel("p_pr_athera1");
  Hover(face, kClearX, kRow);
  MouseFrame(face, kClearX, kRow, true, 1016);
  // At the clear column the click reaches the zone, and no sprite reports.
  EXPECT_EQ(Seen(), "widget PuzzleZone Clic;update;prev update;");
  MouseFrame(face, kOpaqueX, kRow, true, 1032);
  // At the opaque column the standby sprite also reports, and its second flag turns to 1 with the
  // click.
  EXPECT_EQ(Seen(), "widget PuzzleZone Clic;update;sprite VYX_Athera_standby 1 1;prev update;");
}

TEST_F(AtheraCavanPortalTest, CavanSpritesStepBeforeTheScriptReadsThem) {
  // Cavan's interface script is replaced by one whose Update notes the die's frame through
  // DieFrame.
  WriteData(kCases[1].interfaceScript,
            paneltest::RecordingScript(kCases[1].table, puzzletest::kPanelNotes,
                                       std::string("function ") + kCases[1].table +
                                           ".Update(ms) seen = seen .. 'die ' .. DieFrame() .. "
                                           "';' end\n"));
  CSpritePanel& face = OpenPanel("p_ma_cavan");
  CVyxItem* die = face.Sprite(CPuzzleMaCavanInterface::kGreenDie);
  // Cavan's dice are created without animation, so the die is started here.
  die->AnimSprite(true);
  // (0, 0) lies left of column 150, where every sprite is clear, so no sprite note mixes in.
  MousePosition = {0, 0};
  std::string expected;
  // Four updates run, at 1000, 1000 + P, 1000 + 2P and 1000 + 3P.
  for (std::int32_t t = 1000; t <= 1000 + 3 * puzzle::kSpritePeriod; t += puzzle::kSpritePeriod) {
    face.Update(t);
    expected += "die " + std::to_string(die->m_CurrentFrame) + ";prev update;";
  }
  const std::string seen = Seen();
  // Notes before the first "die" come from opening and are skipped.
  EXPECT_EQ(seen.substr(seen.find("die")), expected);
  // The die moved within the run, and stopped on its last frame (it does not loop).
  EXPECT_EQ(expected, "die 0;prev update;die 1;prev update;die 2;prev update;die 2;prev update;");
}

// Cavan's zone covers the whole screen, from (0, 0) to (800, 600).
TEST_F(AtheraCavanPortalTest, CavanTakesEveryClickAndTheDiceOnTheirDrawnPixels) {
  CSpritePanel& face = OpenPanel("p_ma_cavan");
  face.Sprite(CPuzzleMaCavanInterface::kGreenDie)->SetVisible(true);
  Hover(face, 20, 20);
  MouseFrame(face, 20, 20, true, 1016);
  // (20, 20) is left of column 150, so the die there is clear and only the zone reports.
  EXPECT_EQ(Seen(), "widget PuzzleZone Clic;update;prev update;");
  Hover(face, kOpaqueX, kRow);
  MouseFrame(face, kOpaqueX, kRow, true, 1032);
  // Cavan steps its sprites before the script, so the die's note comes before "update;".
  EXPECT_EQ(Seen(), "widget PuzzleZone Clic;sprite VYX_GreenDice 1 1;update;prev update;");
}

TEST_F(AtheraCavanPortalTest, ThePortalApparitionAnswersOverItsWholeFrame) {
  struct Case {
    std::size_t sprite;
    int x;
    bool hit;
  };
  // The apparition has pixel testing off, so it is hit even at the clear column.
  const Case cases[] = {{CPuzzleMaPortalInterface::kApparition, kClearX, true},
                        {CPuzzleMaPortalInterface::kApparition, kOpaqueX, true},
                        {CPuzzleMaPortalInterface::kLoop, kClearX, false},
                        {CPuzzleMaPortalInterface::kLoop, kOpaqueX, true},
                        {CPuzzleMaPortalInterface::kFruit, kClearX, false},
                        {CPuzzleMaPortalInterface::kFruit, kOpaqueX, true}};
  for (const Case& c : cases) {
    CSpritePanel& face = OpenPanel("p_ma_portal");
    // Hidden, nothing is hit.
    MouseFrame(face, c.x, kRow, false, 1000);
    EXPECT_EQ(Seen().find("sprite"), std::string::npos);
    face.Sprite(c.sprite)->SetVisible(true);
    MouseFrame(face, c.x, kRow, false, 1016);
    const std::string name = face.Sprite(c.sprite)->GetName();
    EXPECT_EQ(Seen().find("sprite " + name + " 1 0;") != std::string::npos, c.hit)
        << name << " at " << c.x;
    Close();
  }
}

TEST_F(AtheraCavanPortalTest, ThePortalSpritesStepWhileHiddenAndTheOnceOnlyOnesStayOnTheirLast) {
  CSpritePanel& face = OpenPanel("p_ma_portal");
  const int steps = 10;
  // Eleven updates span ten periods. The loop ends on 10 % 3 = 1, while the two non-looping
  // sprites stop on frame 2 even though hidden.
  for (int i = 0; i <= steps; ++i) face.Update(1000 + i * puzzle::kSpritePeriod);
  EXPECT_EQ(face.Sprite(CPuzzleMaPortalInterface::kApparition)->m_CurrentFrame, 2);
  EXPECT_EQ(face.Sprite(CPuzzleMaPortalInterface::kFruit)->m_CurrentFrame, 2);
  EXPECT_EQ(face.Sprite(CPuzzleMaPortalInterface::kLoop)->m_CurrentFrame, steps % 3);
}

}  // namespace
