// The thirteen page-only puzzles opened through the page factory: one table over every class
// and variant (picture, holding, zones, sprites, black fill), then the cases that show a fault:
// the zone appended later taking the press, the sprites' events and frames, the events the
// in-game interface passes on, and the root widget's item after closing.
#include "game/puzzles/page_only_puzzles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/input.h"
#include "game/intefaceqz/interface_qz.h"
#include "game/page_factory.h"
#include "support/core_test_peer.h"
#include "tests/game/puzzle_fixture.h"

namespace {

using puzzletest::ColourSprite;

// One expected zone widget: its name and its rectangle in screen pixels, compared with the root's
// child after its fractions are scaled by kWidth and kHeight.
struct ZoneRow {
  std::string name;
  int x, y, width, height;
};
// Expected state of one registered sprite item, with `top` in pixels compared against GetY() *
// kHeight.
struct SpriteRow {
  std::string name;
  bool visible, notify, pixelHit, loop;
  int top;
};
// One page key and what opening it must build: `rootItem` says whether the picture is shown as the
// root widget's item (and then is not registered) or is registered under `pictureItem`, and `fill`
// whether Draw paints the bottom-right pixel 0 instead of leaving the backdrop.
struct Case {
  const char* key;
  const char* object;
  bool rootItem;
  bool fill;
  const char* pictureItem;
  const char* pictureFile;
  std::vector<ZoneRow> zones;
  std::vector<SpriteRow> sprites;
};

// Zone rectangles shared by several rows below.
const ZoneRow kWide{"PuzzleZone", 55, 56, 650, 416};
const ZoneRow kMiddle{"PuzzleZone", 130, 100, 555, 338};
// Shared by both tube pages; all three start hidden without notify and only the loop loops. Their
// order is the order SetUp gives colours in, which the draw-order test reads back.
const std::vector<SpriteRow> kTubes{{"VYX_Anim1", false, false, false, false, 37},
                                    {"VYX_Anim2", false, false, false, false, 37},
                                    {"VYX_Loop", false, false, false, true, 37}};

// Within each row the zones are listed in the order expected among the root's children, so the
// last one is the zone appended last.
const std::vector<Case> kCases{
    {"p_dh_alienfountain",
     "CPuzzleDhAlienFountain",
     false,
     false,
     "DhRingBG",
     "Jpg\\p_dh_alienfountain_bg.jpg",
     {kMiddle},
     {{"VYX_AlienSpigot", true, true, true, false, 0}}},
    {"p_dh_crank",
     "CPuzzleDhCrank",
     true,
     false,
     "DhCrankBG",
     "Jpg\\p_dh_crank_bg.jpg",
     {{"PuzzleZone", 245, 56, 517, 416}, {"CrankHole", 343, 119, 328, 338}},
     {}},
    {"p_dh_crankw",
     "CPuzzleDhCrank",
     true,
     false,
     "DhCrankBG",
     "Jpg\\p_dh_crankwater_bg.jpg",
     {{"PuzzleZone", 245, 56, 517, 416}, {"CrankHole", 343, 119, 328, 338}},
     {}},
    {"p_dh_hatch",
     "PuzzleDhHatch",
     true,
     true,
     "DhHatchBG",
     "Jpg\\p_dh_hatch_bg.jpg",
     {kMiddle, {"HatchKeyHole", 289, 306, 84, 78}},
     {}},
    {"p_dh_hatcho",
     "PuzzleDhHatch",
     true,
     true,
     "DhHatchBG",
     "Jpg\\p_dh_hatcho_bg.jpg",
     {kMiddle, {"HatchKeyHole", 241, 203, 279, 228}},
     {}},
    {"p_dh_meraricave",
     "CPuzzleDhMerariCave",
     false,
     true,
     "DhCaveBG",
     "Jpg\\p_dh_meraricave_bg.jpg",
     {},
     {{"VYX_Up", true, false, false, true, 37}}},
    {"p_dh_ring",
     "PuzzleDhRing",
     true,
     false,
     "DhRingBG",
     "Jpg\\p_dh_ring_bg.jpg",
     {{"PuzzleZone", 420, 57, 373, 395}, {"RingKeyHole", 610, 165, 103, 107}},
     {}},
    {"p_dh_spigot",
     "PuzzleDhRing",
     true,
     false,
     "DhRingBG",
     "Jpg\\p_dh_spigot_bg.jpg",
     {kMiddle, {"Spigot", 405, 109, 109, 98}},
     {}},
    {"p_pr_cell", "CPuzzlePrCell", false, true, "PrCellBG", "Jpg\\p_pr_cell_bg.jpg", {kWide}, {}},
    {"p_pr_handreader",
     "CPuzzlePrHandReader",
     false,
     true,
     "DhHatchBG",
     "Jpg\\p_pr_handreader_bg.jpg",
     {{"PuzzleZone", 267, 70, 370, 384}},
     {}},
    {"p_pr_tubeleft",
     "CPuzzlePrTubeLeft",
     false,
     true,
     "PrTubeLeftBG",
     "Jpg\\p_pr_tubeleft_bg.jpg",
     {kWide},
     kTubes},
    {"p_pr_tuberight",
     "CPuzzlePrTubeRight",
     false,
     true,
     "PrTubeLeftBG",
     "Jpg\\p_pr_tuberight_bg.jpg",
     {kWide},
     kTubes},
    {"p_nb_algaetroughs",
     "CPuzzleNbTroughs",
     false,
     true,
     "DhAlgaeTroughBG",
     "Jpg\\p_nb_algaetroughs_bg.jpg",
     {{"PuzzleZone", 55, 56, 725, 416}},
     {}},
    {"p_ni_light",
     "CPuzzleNiLight",
     false,
     true,
     "NiLightBG",
     "Jpg\\p_ni_light_bg.jpg",
     {},
     {{"VYX_Bugs", true, false, false, true, 37}}},
    {"p_mc_pumproom",
     "CPuzzleMcPumproom",
     false,
     true,
     "McPumpBG",
     "Jpg\\p_mc_pumproom_bg.jpg",
     {},
     {}},
};

// The back buffer is cleared to this with a full alpha byte added, while PixelAt results are
// compared to the bare value.
constexpr std::uint32_t kPageBackdrop = 0x336699;
// One colour per place in a class's sprite list, so a pixel's colour tells which sprite painted
// it.
constexpr std::uint32_t kSpriteColours[] = {0xFF0000, 0x00FF00, 0x0000FF};

class PageOnlyTest : public puzzletest::PuzzleTest {
 protected:
  // Writes every page-only class's script, pictures and sprite files before any test opens a page.
  // The final Seen() drops what was noted so far, so a test's first Seen() holds only its own
  // notes.
  void SetUp() override {
    PuzzleTest::SetUp();
    for (const PuzzleClass& row : PuzzleClasses()) {
      if (row.m_PageOnly == nullptr) continue;
      WriteScript(row.m_PageScript);
      for (const PuzzlePicture& picture : row.m_Pictures) {
        if (picture.m_File != nullptr) WritePicture(picture.m_File, 100, 80);
      }
      // Three frames, one colour per place in the class's list.
      int place = 0;
      for (const PuzzleSpriteSpec& sprite : row.m_PageOnly->m_Sprites) {
        // An unnamed entry takes no place, so the first named sprite always gets
        // kSpriteColours[0].
        if (sprite.m_Name == nullptr) continue;
        WriteSprite(sprite.m_File, ColourSprite(kSpriteColours[place++], 3, 40, 60, {1, 1}));
      }
    }
    Seen();
  }
  // A failed factory call is recorded with the key but does not stop the test; null is returned
  // and nothing is opened.
  CModule* OpenPage(const char* key) {
    CModule* page = MakePage(key);
    EXPECT_NE(page, nullptr) << key;
    if (page != nullptr) Open(page);
    return page;
  }
  // Null when no item is registered under the name or it is not a CVyxItem.
  CVyxItem* Sprite(const char* name) {
    return dynamic_cast<CVyxItem*>(m_Core->GetRegisteredItem(name));
  }
  // A registered item that a script shows in the root widget.
  CJpegItem* ScriptItem() {
    // The core's registry holds the item from here on; the hatch test leaves its deletion to the
    // registry.
    auto* item = new CJpegItem();
    item->Init("ScriptItem", 0.0f, 0.0f, 0.1f, 0.1f);
    m_Core->RegisterItem(item);
    return item;
  }
};

// Cases run one after another in one fixture, so each open also shows that the previous close left
// no zones, items or page behind.
TEST_F(PageOnlyTest, EachClassBuildsItsRowAndTakesItAllAwayAgain) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    CModule* page = OpenPage(c.key);
    ASSERT_EQ(CCoreTestPeer::CurPage(*m_Core), page);
    EXPECT_EQ(page->GetName(), c.object);
    // Only the class's Initialize note, since SetUp emptied the record.
    EXPECT_EQ(Seen(), "init;");
    EXPECT_EQ(CursorFile(11), puzzle::kGoBackCursor);

    const CItem* registered = m_Core->GetRegisteredItem(c.pictureItem);
    // The picture is looked up in exactly one place, and the check on `registered` below confirms
    // it is absent from the other.
    const auto* picture = dynamic_cast<const CJpegItem*>(c.rootItem ? Root().m_Item : registered);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetName(), c.pictureItem);
    EXPECT_EQ(picture->GetFileName(), c.pictureFile);
    EXPECT_EQ(registered == nullptr, c.rootItem);
    if (!c.rootItem) {
      // A registered picture leaves the fixture's own root item in place.
      EXPECT_EQ(Root().m_Item, m_RootItem);
    }
    // GetY is a fraction of the screen height; scaled back it must give a top of 37 pixels for
    // every class.
    EXPECT_NEAR(const_cast<CJpegItem*>(picture)->GetY() * kHeight, 37.0f, 1e-3f);

    // An equal count means opening added no widget beyond the table's zones.
    ASSERT_EQ(Root().Children().size(), c.zones.size());
    for (std::size_t i = 0; i < c.zones.size(); ++i) {
      const ZoneRow& want = c.zones[i];
      const CWidget& zone = *Root().Children()[i];
      EXPECT_EQ(zone.GetName(), want.name);
      EXPECT_NEAR(zone.m_X * kWidth, want.x, 1e-3f);
      EXPECT_NEAR(zone.m_Y * kHeight, want.y, 1e-3f);
      EXPECT_NEAR(zone.m_Width * kWidth, want.width, 1e-3f);
      EXPECT_NEAR(zone.m_Height * kHeight, want.height, 1e-3f);
    }
    // The zone appended last takes a press inside it over "PuzzleZone".
    if (!c.zones.empty()) {
      // Example: for the crank's CrankHole the centre is (343 + 164, 119 + 169) = (507, 288),
      // which also lies inside its PuzzleZone (245..762, 56..472), so the name returned shows the
      // later child wins.
      const ZoneRow& last = c.zones.back();
      const CWidget* hit = Root().HitTest(float(last.x + last.width / 2) / kWidth,
                                          float(last.y + last.height / 2) / kHeight);
      ASSERT_NE(hit, nullptr);
      EXPECT_EQ(hit->GetName(), last.name);
    }

    for (const SpriteRow& want : c.sprites) {
      const CVyxItem* sprite = Sprite(want.name.c_str());
      ASSERT_NE(sprite, nullptr) << want.name;
      EXPECT_EQ(sprite->IsVisible(), want.visible) << want.name;
      EXPECT_EQ(sprite->GetNotify(), want.notify) << want.name;
      EXPECT_EQ(sprite->m_PixelTest, want.pixelHit) << want.name;
      EXPECT_EQ(sprite->m_Loop, want.loop) << want.name;
      EXPECT_TRUE(sprite->m_Animate) << want.name;
      // The sprite carries the page's script id, so its notifications go to the page script.
      EXPECT_EQ(sprite->GetScriptId(), page->GetScriptId());
      EXPECT_NEAR(const_cast<CVyxItem*>(sprite)->GetY() * kHeight, float(want.top), 1e-3f);
    }

    BackBuffer.Clear(0xFF000000 | kPageBackdrop);
    page->Draw();
    // Classes with `fill` paint the corner black; the others leave the cleared backdrop there.
    EXPECT_EQ(PixelAt(kWidth - 1, kHeight - 1), c.fill ? 0u : kPageBackdrop);

    Close();
    // The class's UnInitialize, then the host's as it deletes the script.
    EXPECT_EQ(Seen(), "uninit;uninit;");
    // Closing clears the current page, returns the cursor, removes every zone, restores the root
    // item and unregisters the picture and sprites.
    EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
    EXPECT_EQ(CursorFile(11), puzzle::kGoCloserCursor);
    EXPECT_TRUE(Root().Children().empty());
    EXPECT_EQ(Root().m_Item, m_RootItem);
    EXPECT_EQ(m_Core->GetRegisteredItem(c.pictureItem), nullptr);
    for (const SpriteRow& sprite : c.sprites) {
      EXPECT_EQ(m_Core->GetRegisteredItem(sprite.name.c_str()), nullptr);
    }
  }
}

TEST_F(PageOnlyTest, TheSpigotReportsTheRingsNameWhileItsOwnScriptRuns) {
  // A script for the spigot whose Initialize records GetPuzzle(); the spigot row's class is
  // PuzzleDhRing, and that name is what it must report.
  WriteScript("scp\\PuzzleDhSpigot.scp", puzzletest::kPageNotes,
              "function PUZZLEDHSPIGOT.Initialize() seen = seen .. GetPuzzle() .. ';' end\n");
  OpenPage("p_dh_spigot");
  EXPECT_EQ(Seen(), "PuzzleDhRing;");
}

TEST_F(PageOnlyTest, TheFountainSpriteSitsOnTheBandAndTellsThePageScriptBeforeItsUpdate) {
  CModule* page = OpenPage("p_dh_alienfountain");
  // Built before the picture, so registered before it.
  std::vector<std::string> order;
  for (const auto& item : CCoreTestPeer::RegisteredItems(*m_Core)) order.push_back(item->GetName());
  const auto sprite = std::find(order.begin(), order.end(), "VYX_AlienSpigot");
  EXPECT_LT(sprite, std::find(order.begin(), order.end(), "DhRingBG"));
  // Drops the notes of opening before driving the mouse.
  Seen();
  // The first column is transparent and the pixel test is on.
  MousePosition = {0, 5};
  page->Update(100);
  EXPECT_EQ(Seen(), "update;");
  MousePosition = {5, 5};
  page->Update(116);
  // Entering at (5, 5) notes the sprite with 1 before the page's own update; the earlier frame
  // over the transparent column noted nothing.
  EXPECT_EQ(Seen(), "VYX_AlienSpigot 1 0;update;");
  MousePosition = {5, 300};
  page->Update(132);
  // Moving to (5, 300), off the sprite, notes it with 0.
  EXPECT_EQ(Seen(), "VYX_AlienSpigot 0 0;update;");

  // The sprite is painted over the picture and on the band above it; its transparent column
  // shows the picture.
  BackBuffer.Clear(0xFF000000 | kPageBackdrop);
  page->Draw();
  EXPECT_EQ(PixelAt(5, 5), kSpriteColours[0]);
  EXPECT_EQ(PixelAt(5, 40), kSpriteColours[0]);
  const std::uint32_t picture = PixelAt(60, 50);
  EXPECT_NE(picture, kPageBackdrop);
  EXPECT_NE(picture, kSpriteColours[0]);
  EXPECT_EQ(PixelAt(0, 40), picture);
  // Above the picture but off the sprite, the band keeps the backdrop.
  EXPECT_EQ(PixelAt(60, 5), kPageBackdrop);

  // Nothing of the root widget's was saved: what a script put there stays.
  CJpegItem* item = ScriptItem();
  // The fixture's root item is moved aside and restored at the end, so the script item can stand
  // in the root during the close.
  CWidgetItem rootItem = std::move(Root().m_Item);
  Root().m_Item.Show(item);
  Close();
  EXPECT_EQ(Root().m_Item, item);
  EXPECT_EQ(m_Core->GetRegisteredItem("ScriptItem"), item);
  Root().m_Item = std::move(rootItem);
}

TEST_F(PageOnlyTest, TubeSpritesStepTheirFramesWhileHiddenAndDrawInTheirOrder) {
  CModule* page = OpenPage("p_pr_tubeleft");
  CVyxItem* first = Sprite("VYX_Anim1");
  CVyxItem* loop = Sprite("VYX_Loop");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(loop, nullptr);
  page->Update(1000);
  // Four sprite periods step each sprite four times: the one-shot goes 0, 1, 2 and stays at 2,
  // while the loop goes 0, 1, 2, 0, 1.
  page->Update(1000 + 4 * puzzle::kSpritePeriod + 1);
  EXPECT_FALSE(first->IsVisible());
  EXPECT_EQ(first->m_CurrentFrame, 2);  // the last, where it stays
  EXPECT_EQ(loop->m_CurrentFrame, 1);   // round again
  // Shown at last, the three overlap and the loop is painted last.
  for (const char* name : {"VYX_Anim1", "VYX_Anim2", "VYX_Loop"}) Sprite(name)->SetVisible(true);
  BackBuffer.Clear(0xFF000000 | kPageBackdrop);
  page->Draw();
  // All three cover this pixel; the loop's colour shows it is painted last.
  EXPECT_EQ(PixelAt(5, 40), kSpriteColours[2]);
  loop->SetVisible(false);
  page->Draw();
  // With the loop hidden, the second sprite's colour shows it is painted over the first, so
  // sprites draw in list order.
  EXPECT_EQ(PixelAt(5, 40), kSpriteColours[1]);
}

TEST_F(PageOnlyTest, OnlyTheFountainKeepsItsSpriteOutOfTheDisplayEvents) {
  const struct {
    const char* key;
    const char* sprite;
    bool passed;
  } cases[] = {{"p_dh_alienfountain", "VYX_AlienSpigot", false},
               {"p_dh_meraricave", "VYX_Up", true},
               {"p_ni_light", "VYX_Bugs", true}};
  for (const auto& c : cases) {
    CModule* page = OpenPage(c.key);
    page->ReleaseDisplay();
    // ReleaseDisplay drops the sprite surfaces of the cave and light pages, while the fountain
    // keeps its own.
    EXPECT_EQ(Sprite(c.sprite)->GetSprite() == nullptr, c.passed) << c.key;
    page->RestoreDisplay();
    // RestoreDisplay gives every page its sprite back.
    EXPECT_NE(Sprite(c.sprite)->GetSprite(), nullptr) << c.key;
    Close();
  }
}

TEST_F(PageOnlyTest, AScriptItemInTheRootOutlivesTheHatchAndTheRootGetsItsOwnBack) {
  // The item is unregistered at the end of each pass, so the next key's "ScriptItem" lookup finds
  // only the new item.
  for (const char* key : {"p_dh_hatch", "p_dh_hatcho", "p_dh_crank", "p_dh_ring", "p_dh_spigot"}) {
    SCOPED_TRACE(key);
    OpenPage(key);
    CJpegItem* item = ScriptItem();
    Root().m_Item.Show(item);
    Close();
    // Deleted by the registry alone, at its own time (the sanitiser sees a second delete).
    EXPECT_EQ(m_Core->GetRegisteredItem("ScriptItem"), item);
    EXPECT_EQ(Root().m_Item, m_RootItem);
    m_Core->UnRegisterItem(item);
  }
}

TEST_F(PageOnlyTest, ARootWithoutItemGetsNoneBackAndKeepsNoDeletedPicture) {
  // Removes the fixture's root item so the root starts empty; it is put back after the loop.
  CWidgetItem rootItem = std::move(Root().m_Item);
  for (const char* key : {"p_dh_crank", "p_dh_ring", "p_dh_spigot", "p_dh_hatch"}) {
    SCOPED_TRACE(key);
    OpenPage(key);
    ASSERT_NE(Root().m_Item, nullptr);
    Close();
    // Closing gives back the empty root the page found, not the picture it showed.
    EXPECT_EQ(Root().m_Item, nullptr);
    Root().Draw();  // would paint a deleted picture
  }
  Root().m_Item = std::move(rootItem);
}

TEST_F(PageOnlyTest, ZonesAndTheRootItemGoBackToTheRootTheyWereAddedTo) {
  OpenPage("p_dh_crank");
  puzzletest::RecordingBelow other;
  other.Create(nullptr);
  // The current interface changes before the close, yet the zones and the item must leave the root
  // they were added to while the other root stays untouched.
  m_Core->SetCurInterface(&other);
  Close();
  EXPECT_TRUE(Root().Children().empty());
  EXPECT_EQ(Root().m_Item, m_RootItem);
  EXPECT_TRUE(other.GetRoot()->Children().empty());
  EXPECT_EQ(other.GetRoot()->m_Item, nullptr);
  // Restores the fixture's interface as current before the other one is destroyed.
  m_Core->SetCurInterface(&m_Below);
  other.Destroy();
}

// Under the in-game interface, which passes its widget events on to the page script.
class PageUnderGameInterfaceTest : public PageOnlyTest {
 protected:
  // Makes the in-game interface both the current and the root interface, so page zones go into its
  // root and its widget events reach the page script.
  void SetUp() override {
    PageOnlyTest::SetUp();
    MakeFonts();
    WriteSprite("scp\\Iface.scp", "IFACE = {}\nfunction IFACE.UnInitialize() end\n");
    m_Game = std::make_unique<InterfaceQZ>();
    ASSERT_TRUE(m_Game->Create("scp\\Iface.scp")) << Log();
    m_Core->SetCurInterface(m_Game.get());
    CCoreTestPeer::SetRootInterface(*m_Core, m_Game.get());
  }
  void TearDown() override {
    while (CCoreTestPeer::CurPage(*m_Core) != nullptr) m_Core->StopPuzzleIm();
    m_Core->SetCurInterface(&m_Below);
    CCoreTestPeer::SetRootInterface(*m_Core, &m_Below);
    m_Game.reset();
    PageOnlyTest::TearDown();
  }
  // Owns the in-game interface; it is released only after it stops being current and root.
  std::unique_ptr<InterfaceQZ> m_Game;
};

TEST_F(PageUnderGameInterfaceTest, ThePageScriptHearsEnterLeftClicAndDropOnly) {
  OpenPage("p_pr_cell");
  CWidget* zone = m_Game->GetRoot()->FindByName("PuzzleZone");
  ASSERT_NE(zone, nullptr);
  Seen();
  CVyxItem dropped;
  dropped.Init("Key", 0.0f, 0.0f, 0.0f, 0.0f);
  m_Game->OnWidgetEvent(zone, CInterface::kEnter, 0);
  m_Game->OnWidgetEvent(zone, CInterface::kClic, 1);
  m_Game->OnWidgetEvent(zone, CInterface::kRelease, 1);
  m_Game->OnWidgetEvent(zone, CInterface::kClic, 2);
  m_Game->OnWidgetEvent(zone, CInterface::kRelease, 2);
  // The dropped item travels as the event's integer, and the page's note reads its name, "Key",
  // from it.
  m_Game->OnWidgetEvent(zone, CInterface::kDrop, reinterpret_cast<std::uintptr_t>(&dropped));
  m_Game->OnWidgetEvent(zone, CInterface::kLeave, 0);
  // Of the seven events, only the enter, the click with 1 and the drop reach the page script; the
  // releases, the click with 2 and the leave do not.
  EXPECT_EQ(Seen(), "PuzzleZone Enter  0;PuzzleZone Clic  1;PuzzleZone Drop Key ;");
}

}  // namespace
