// The dispenser and the kooz bush over the real in-game interface: the far view at opening, the
// draw pairs, the zones' rectangles, the in-game interface keeping the mouse and the drags, the
// inventory operations passed down, dialogue lines passed or refused, and the in-game class's
// operations on interfaces that never built its panels (commands, adds, the double teardown).
#include "game/puzzles/dispenser_kooz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/page_factory.h"
#include "support/core_test_peer.h"
#include "tests/game/panel_fixture.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

// The sprite files the two pages load, the dispenser's dispf and dispc files first and then the
// kooz bush's two. Every one is written with the same green sprite, because these tests check
// names, order and flags rather than pixels.
const char* const kDispenserFiles[] = {
    "vyx\\p_ba_dispf_selector.VYX",     "vyx\\p_ba_dispc_selector.VYX",
    "vyx\\p_ba_dispf_displaygreen.VYX", "vyx\\p_ba_dispc_displaygreen.VYX",
    "vyx\\p_ba_dispf_displayred.VYX",   "vyx\\p_ba_dispc_displayred.VYX",
    "vyx\\p_ba_dispf_tumbler.VYX",      "vyx\\p_ba_dispf_button.VYX",
    "vyx\\p_ba_dispc_button.VYX",       "vyx\\p_ba_dispf_display.VYX",
    "vyx\\p_ba_dispc_display.VYX",      "vyx\\p_ba_dispf_cover.VYX",
    "vyx\\p_nb_koozbush_berries.VYX",   "vyx\\p_nb_koozbush_glowbugs.VYX"};

// Puts a real in-game interface, holding three registered inventory objects o0, o1 and o2, under
// the puzzle pages. The tests can then check what each puzzle interface keeps for itself and what
// it passes down to the interface below.
class InventoryPuzzleTest : public paneltest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    for (const char* file : kDispenserFiles) {
      WriteSprite(file, paneltest::ColourSprite(0x00FF00, 2, 8, 8));
    }
    // The background pictures for both dispenser views and for the kooz bush.
    for (const char* file :
         {"Jpg\\p_ba_dispf_bg.jpg", "Jpg\\p_ba_dispc_bg.jpg", "Jpg\\p_nb_koozbush_bg.jpg"}) {
      WriteSprite(file, paneltest::Jpeg(32, 24));
    }
    // Only the puzzles' interface scripts note what they hear.
    WriteSprite("scp\\PuzzleBaDispenser.scp", "PUZZLEBADISPENSER = {}\n");
    // The puzzle scripts define only their empty tables, so they add nothing to the notes that
    // Seen() returns.
    WriteSprite("scp\\PuzzleNbKooz.scp", "PUZZLENBKOOZ = {}\n");
    // These interface scripts write their widget events into the shared notes as "widget <name>
    // <event>;", which the click tests search for.
    WriteRecordingScript("PuzzleBaDispenserInterface");
    WriteRecordingScript("PuzzleNbKoozInterface");
    // The in-game interface's own script notes its widget events apart.
    WriteSprite("scp\\Game.scp",
                "GAME = {}\nfunction GAME.UnInitialize() end\nfunction GAME.WidgetNotify(w, e, i, "
                "t) seen = seen "
                ".. 'game ' .. w .. ' ' .. e .. ';' end\n");
    // Made once the test's core exists: its constructor asks the core to centre the view.
    m_Game = std::make_unique<InterfaceQZ>();
    // Game.scp's WidgetNotify writes "game <widget> <event>;" into the same `seen` global. A test
    // can therefore tell whether a click reached the in-game interface or the puzzle.
    ASSERT_TRUE(Game().Create("scp\\Game.scp"));
    // Each object is registered with the core and put on the in-game panel. Later tests move o0
    // and o1 and put them back, and they expect o2 never to leave and the panel to hold three at
    // the end.
    for (const char* name : {"o0", "o1", "o2"}) {
      auto* object = new CVyxItem();
      object->Init(name, 0.0f, 0.0f, 0.0f, 0.0f);
      m_Core->RegisterItem(object);
      ASSERT_TRUE(Game().AddInventoryItem(object));
    }
  }
  void TearDown() override {
    while (CCoreTestPeer::CurPage(*m_Core) != nullptr) m_Core->StopPuzzleIm();
    m_Game.reset();
    PanelTest::TearDown();
  }
  // Opens the page over the in-game interface; its interface, now current.
  template <class Face>
  Face& OpenOverGame(const char* key) {
    // The page made next is opened over the in-game interface, taking it as its previous
    // interface, instead of over the recording interface below.
    CCoreTestPeer::SetRootInterface(*m_Core, &Game());
    m_Core->SetCurInterface(&Game());
    Open(MakePage(key));
    auto* face = dynamic_cast<Face*>(m_Core->GetCurInterface());
    EXPECT_NE(face, nullptr);
    // Drops the notes made while opening, so each test sees only what its own steps cause.
    Seen();
    return *face;
  }
  // Returns the names in the order of Sprites(), which is the order the dispenser draws them.
  std::vector<std::string> SpriteNames(const CInventoryPuzzleInterface& face) {
    std::vector<std::string> names;
    for (const CVyxItem* sprite : face.Sprites()) names.push_back(sprite->GetName());
    return names;
  }
  InterfaceQZ& Game() { return *m_Game; }
  CItem* Object(const char* name) { return m_Core->GetRegisteredItem(name); }

  std::unique_ptr<InterfaceQZ> m_Game;
  // The clock passed to Update, advanced by 16 on each call so that time always moves forward.
  std::int32_t m_Time = 1000;
};

TEST_F(InventoryPuzzleTest, TheDispenserOpensOnItsFarViewAndDrawsFarBeforeClose) {
  auto& face = OpenOverGame<CPuzzleBaDispenserInterface>("p_ba_dispenser");
  EXPECT_EQ(face.GetPrevious(), &Game());
  // While the dispenser is open, cursor slot 11 holds the go-back cursor. With no page opened it
  // stays the go-closer cursor, as the last test of this file checks.
  EXPECT_EQ(CursorFile(11), puzzle::kGoBackCursor);
  // Every sprite answers the script over its drawn pixels and plays once; the close twins wait.
  for (const CVyxItem* sprite : face.Sprites()) {
    const std::string& name = sprite->GetName();
    EXPECT_EQ(m_Core->GetRegisteredItem(name.c_str()), sprite);
    // The close twins, such as VYX_SelectorC, start hidden. VYX_Closed ends in 'd' and therefore
    // shows.
    EXPECT_EQ(sprite->IsVisible(), name.back() != 'C') << name;
    EXPECT_TRUE(sprite->GetNotify());
    EXPECT_TRUE(sprite->m_PixelTest);
    EXPECT_FALSE(sprite->m_Loop);
  }
  // The two pictures follow the same rule: BaDispF is shown and BaDispC waits hidden.
  ASSERT_EQ(face.Pictures().size(), 2u);
  EXPECT_EQ(face.Pictures()[0]->GetName(), "BaDispF");
  EXPECT_TRUE(face.Pictures()[0]->IsVisible());
  EXPECT_EQ(face.Pictures()[1]->GetName(), "BaDispC");
  EXPECT_FALSE(face.Pictures()[1]->IsVisible());
  // The draw goes through the sprites in this order, each far view before its close twin.
  const std::vector<std::string> pairs = {"VYX_Selector",   "VYX_SelectorC", "VYX_GlowGreen",
                                          "VYX_GlowGreenC", "VYX_GlowRed",   "VYX_GlowRedC",
                                          "VYX_Glass",      "VYX_Button",    "VYX_ButtonC",
                                          "VYX_Screen",     "VYX_ScreenC",   "VYX_Closed"};
  EXPECT_EQ(SpriteNames(face), pairs);
}

// Each case names a widget, the root fraction at which Span measures it, the direction, and the
// expected from and to fractions. The tolerance is 0.002 of the root.
TEST_F(InventoryPuzzleTest, TheDispenserZonesCoverTheirScreenRectangles) {
  auto& face = OpenOverGame<CPuzzleBaDispenserInterface>("p_ba_dispenser");
  CContainerWidget& root = *face.GetRoot();
  ASSERT_FALSE(root.Children().empty());
  // The puzzle's zone is expected to be the root's last child.
  CWidget* zone = root.Children().back();
  ASSERT_EQ(zone->GetName(), "PuzzleZone");
  // CloserView sits inside the zone and covers a smaller rectangle of it.
  CWidget* closer = zone->FindByName("CloserView");
  ASSERT_NE(closer, nullptr);
  struct Case {
    const CWidget* widget;
    float at;
    bool across;
    float from;
    float to;
  };
  const Case cases[] = {{zone, 0.3f, true, 0.1f, 0.9f},
                        {zone, 0.3f, false, 0.2f, 0.8f},
                        {closer, 0.5f, true, 0.66f, 0.9f},
                        {closer, 0.8f, false, 0.38f, 0.62f}};
  for (const Case& c : cases) {
    const auto [from, to] = Span(root, c.widget, c.at, c.across);
    EXPECT_NEAR(from, c.from, 0.002f) << c.widget->GetName();
    EXPECT_NEAR(to, c.to, 0.002f) << c.widget->GetName();
  }
}

TEST_F(InventoryPuzzleTest, TheInGameInterfaceKeepsTheMouseWhileItIsOverOneOfItsWidgets) {
  for (const char* key : {"p_ba_dispenser", "p_nb_koozbush"}) {
    auto& face = OpenOverGame<CInventoryPuzzleInterface>(key);
    // The mouse over the open inventory panel of the in-game interface.
    Game().OnCommand("Inventory", "Up");
    MousePosition = {m_Core->Display().m_ScreenWidth / 2,
                     m_Core->Display().m_ScreenHeight * 85 / 100};
    face.Update(m_Time += 16);
    face.Update(m_Time += 16);
    // The puzzle's updates must leave the in-game interface flagged as having the pointer before
    // the click is tried.
    ASSERT_TRUE(Game().m_PointerOverInterface) << key;
    Seen();
    Press(0.5f, 0.85f);
    face.Update(m_Time += 16);
    Release();
    face.Update(m_Time += 16);
    // The click over the panel must reach Game.scp only, and no puzzle widget.
    const std::string over = Seen();
    EXPECT_EQ(over.find("widget"), std::string::npos) << key << ": " << over;
    EXPECT_NE(over.find("game "), std::string::npos) << key << ": " << over;
    // Closes the panel and clears its two flags directly, so the next click at the centre lands on
    // the puzzle's own widgets.
    Game().OnCommand("Inventory", "Down");
    Game().m_PanelOpen = false;

    // Over the bare root below, the puzzle's zone hears the click.
    Game().m_PointerOverInterface = false;
    Press(0.5f, 0.5f);
    face.Update(m_Time += 16);
    Release();
    face.Update(m_Time += 16);
    // Clic is the event name exactly as the scripts receive it.
    EXPECT_NE(Seen().find("widget PuzzleZone Clic;"), std::string::npos) << key;
    Close();
    EXPECT_EQ(m_Core->GetCurInterface(), &Game());
  }
}

TEST_F(InventoryPuzzleTest, InventoryAndDragsAreTheInGameInterfaces) {
  for (const char* key : {"p_ba_dispenser", "p_nb_koozbush"}) {
    auto& face = OpenOverGame<CInventoryPuzzleInterface>(key);
    CItem* object = Object("o1");
    // The puzzle has no dragged item of its own. It reads the game's dragged item, and setting one
    // through the puzzle writes the game's.
    Game().SetDraggedItem(object);
    EXPECT_EQ(face.GetDraggedItem(), object) << key;
    EXPECT_EQ(Game().FindInventoryItem("o1"), nullptr);  // a drag takes it off the panel
    face.SetDraggedItem(nullptr);
    EXPECT_EQ(Game().GetDraggedItem(), nullptr);
    EXPECT_EQ(face.GetDraggedItem(), nullptr);

    // Adds and removals made through the puzzle act on the in-game panel.
    EXPECT_TRUE(face.AddInventoryItem(object)) << key;
    EXPECT_EQ(Game().FindInventoryItem("o1"), object);
    EXPECT_TRUE(face.RemoveInventoryItem("o0"));
    EXPECT_EQ(Game().FindInventoryItem("o0"), nullptr);
    EXPECT_TRUE(face.Inventory().empty());  // the puzzle holds none itself
    // o0 goes back on the panel so that the next key's pass starts with all three objects.
    ASSERT_TRUE(Game().AddInventoryItem(Object("o0")));
    Close();
  }
}

TEST_F(InventoryPuzzleTest, DialogueLinesPlayThroughTheDispenserOnly) {
  struct Case {
    const char* key;
    bool played;
    const char* noted;
  };
  // The dispenser hands the line and the stop to the interface below. The kooz bush refuses the
  // line and passes nothing down.
  const Case cases[] = {{"p_ba_dispenser", true, "prev dialog line;prev stop;"},
                        {"p_nb_koozbush", false, ""}};
  for (const Case& c : cases) {
    // The recording interface below stands in for the in-game one.
    Open(MakePage(c.key));
    CInterface* face = m_Core->GetCurInterface();
    // Confirms that a page really opened over the recording interface.
    ASSERT_NE(face, &m_Below);
    Seen();
    EXPECT_EQ(face->PlayDialog("line", 1, 7, 0xFFFFFFFF, nullptr), c.played) << c.key;
    face->StopDialog();
    EXPECT_EQ(Seen(), c.noted) << c.key;
    Close();
  }
}

TEST_F(InventoryPuzzleTest, TheKoozBushDrawsItsPictureAndSpritesUnderTheInGameInterface) {
  Open(MakePage("p_nb_koozbush"));
  auto* face = dynamic_cast<CPuzzleNbKoozInterface*>(m_Core->GetCurInterface());
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(SpriteNames(*face), (std::vector<std::string>{"VYX_Berries", "VYX_Glowbugs"}));
  // The glowbugs, the second sprite, loop and never answer the script.
  const CVyxItem* bugs = face->Sprites()[1];
  EXPECT_FALSE(bugs->GetNotify());
  EXPECT_FALSE(bugs->m_PixelTest);
  EXPECT_TRUE(bugs->m_Loop);
  Seen();
  face->Update(m_Time += 16);
  face->Draw();
  const std::string frame = Seen();
  // After the puzzle script's own update note, the interface below is updated and then drawn from
  // within the puzzle's Draw.
  EXPECT_EQ(frame.substr(frame.find("update;")), "update;prev update;prev draw;") << frame;
  const auto [from, to] =
      Span(*face->GetRoot(), face->GetRoot()->FindByName("PuzzleZone"), 0.5f, true);
  // The kooz zone's extent across the root at its middle.
  EXPECT_NEAR(from, 0.1625f, 0.002f);
  EXPECT_NEAR(to, 0.85625f, 0.002f);
}

TEST_F(InventoryPuzzleTest, InGameOperationsOnAPuzzleWithoutTheInGamePanelsDoNothingHarmful) {
  // Built alone, with no page open and no interface below.
  for (bool dispenser : {true, false}) {
    std::unique_ptr<CInventoryPuzzleInterface> face;
    if (dispenser) {
      // Built with no previous interface, so nothing exists below to pass any call to.
      face = std::make_unique<CPuzzleBaDispenserInterface>(nullptr);
      ASSERT_TRUE(face->Create("scp\\PuzzleBaDispenserInterface.scp"));
    } else {
      face = std::make_unique<CPuzzleNbKoozInterface>(nullptr);
      ASSERT_TRUE(face->Create("scp\\PuzzleNbKoozInterface.scp"));
    }
    // The in-game interface's commands. Each of them returns nullptr on a puzzle that never built
    // the in-game panels.
    for (const auto& [command, value] :
         std::vector<std::pair<const char*, const char*>>{{"Inventory", "Up"},
                                                          {"ShowJetpack", "1"},
                                                          {"ShowJetpack", "0"},
                                                          {"ZoomInventoryItem", "lamp"},
                                                          {"Highlight", "x"}}) {
      EXPECT_EQ(face->OnCommand(command, value), nullptr);
    }
    // Nothing below to pass to.
    EXPECT_FALSE(face->AddInventoryItem(Object("o2")));
    EXPECT_FALSE(face->RemoveInventoryItem("o2"));
    EXPECT_EQ(face->GetDraggedItem(), nullptr);
    face->SetDraggedItem(Object("o2"));
    EXPECT_FALSE(face->PlayDialog("line", 1, 7, 0xFFFFFFFF, nullptr));
    face->StopDialog();
    face->Update(m_Time += 16);
    face->Draw();
    face->ReleaseDisplay();
    face->RestoreDisplay();
    // The in-game interface was never linked to these puzzles, so o2 stays on its panel.
    EXPECT_EQ(Game().FindInventoryItem("o2"), Object("o2"));
    // Destroyed now and again by the in-game class's destructor: the second finds nothing.
    face->Destroy();
    // Destroy has already unregistered both pages' sprites, so the destructor's second teardown
    // finds nothing to remove.
    EXPECT_EQ(m_Core->GetRegisteredItem("VYX_Berries"), nullptr);
    EXPECT_EQ(m_Core->GetRegisteredItem("VYX_Selector"), nullptr);
    face.reset();
  }
  // No page was opened in this test, so cursor slot 11 still holds the go-closer cursor.
  EXPECT_EQ(CursorFile(11), puzzle::kGoCloserCursor);
}

TEST_F(InventoryPuzzleTest, ClosingLeavesTheInGameInterfaceCurrentAndTheRegistryClean) {
  for (const char* key : {"p_ba_dispenser", "p_nb_koozbush"}) {
    auto& face = OpenOverGame<CInventoryPuzzleInterface>(key);
    face.Update(m_Time += 16);
    face.Draw();
    Close();
    EXPECT_EQ(m_Core->GetCurInterface(), &Game());
    // After either page closes, none of the pictures or sprites from either page may stay
    // registered.
    for (const char* name : {"BaDispF", "BaDispC", "NbKoozBG", "VYX_Closed", "VYX_Glowbugs"}) {
      EXPECT_EQ(m_Core->GetRegisteredItem(name), nullptr) << name;
    }
    // The three objects are still on the in-game panel.
    EXPECT_EQ(Game().Inventory().size(), 3u);
    // Closing runs the interface script's uninitialise.
    EXPECT_NE(Seen().find("uninit;"), std::string::npos) << key;
  }
}

}  // namespace
