// The cauldron and the fishbot over the in-game interface: the right object dragged from the
// inventory and clicked on the zone is consumed and recorded, the steam starts and hands over to
// its loop; the wrong object, the mouse on the in-game interface's widgets, a reopened page, the
// dialogue lines, and the checked reach of the interface below when it is another one or none.
#include "game/puzzles/cauldron_fishbot.h"

#include <gtest/gtest.h>

#include "game/intefaceqz/interface_qz.h"
#include "game/page_factory.h"
#include "support/core_test_peer.h"
#include "tests/game/puzzle_page_fixture.h"
#include "ui/widget.h"

namespace {

using Steam = CPuzzleKaCauldronInterface::Steam;

// A point inside the cauldron's zone, used for every click.
constexpr int kZoneX = 400;
constexpr int kZoneY = 300;

// The fixture keeps the in-game interface below the puzzles, plus two script globals that the
// drops set.
class DropPuzzleTest : public puzzletest::PuzzlePageTest {
 protected:
  void SetUp() override {
    PuzzlePageTest::SetUp();
    MakeFonts();
    WriteScript("scp\\Below.scp", puzzletest::kFaceNotes);
    WriteScript("scp\\PuzzleKaCauldron.scp", puzzletest::kSilent);
    WriteScript("scp\\PuzzleKaCauldronInterface.scp", puzzletest::kFaceNotes);
    WriteScript("scp\\PuzzleBeFishbot.scp", puzzletest::kSilent);
    WriteScript("scp\\PuzzleBeFishbotInterface.scp", puzzletest::kFaceNotes);
    WritePicture("Jpg\\p_ka_cauldron_bg.jpg");
    WritePicture("Jpg\\p_be_fishbot_bg.jpg");
    // The start animation has 51 frames, 0 to 50. Reaching frame 50 is what hands over to the
    // loop.
    WriteFrames("vyx\\p_ka_cauldron_tinstart.VYX", 51);
    WriteFrames("vyx\\p_ka_cauldron_tinloop.VYX", 8);
    for (const char* part : {"button", "cano", "plate"}) {
      // Each fishbot part has two frames, so its last frame is 1.
      WriteFrames(std::string("vyx\\p_be_fishbot_") + part + ".VYX", 2);
    }
    auto inGame = std::make_unique<InterfaceQZ>();
    ASSERT_TRUE(inGame->Create("scp\\Below.scp")) << Log();
    // Ownership passes to UseBelow. The raw pointer stays usable for the inventory and drag calls.
    m_InGame = inGame.get();
    UseBelow(std::move(inGame));
    // Both globals are reset so each test can tell that its own drop set them.
    SetScriptGlobalNumber("bKATinInCauldron", 0.0f);
    SetScriptGlobalBool("bBELaunchEelVideoDH", false);
  }
  CVyxItem* Object(const char* name) {
    auto* item = new CVyxItem();
    item->Init(name, 0, 0, 0, 0);
    // Registering lets the core find the object by name.
    m_Core->RegisterItem(item);
    return item;
  }
  // The object in the inventory, then picked up from it.
  CVyxItem* Drag(const char* name) {
    CVyxItem* object = Object(name);
    EXPECT_TRUE(m_InGame->AddInventoryItem(object));
    m_InGame->SetDraggedItem(object);
    return object;
  }
  float TinInCauldron() {
    // A missing global leaves -1, which no assertion here accepts.
    float value = -1.0f;
    GetScriptGlobalNumber("bKATinInCauldron", value);
    return value;
  }
  bool EelVideo() {
    bool value = false;
    GetScriptGlobalBool("bBELaunchEelVideoDH", value);
    return value;
  }
  CPuzzleKaCauldronInterface& OpenCauldron() {
    Open(MakePage("p_ka_cauldron"));
    auto* face = dynamic_cast<CPuzzleKaCauldronInterface*>(Face());
    EXPECT_NE(face, nullptr);
    // This drains the page's opening notes.
    Seen();
    return *face;
  }

  InterfaceQZ* m_InGame = nullptr;
};

TEST_F(DropPuzzleTest, KraklenutOnTheCauldronIsConsumedAndStartsTheSteam) {
  CPuzzleKaCauldronInterface& face = OpenCauldron();
  EXPECT_EQ(face.GetSteam(), Steam::kNone);
  CVyxItem* tin = Drag("kraklenut");
  // The frame is set before the click to prove the drop restarts the animation at frame 0.
  face.GetSteamStart()->m_CurrentFrame = 7;  // shown from frame 0 whatever it stepped to
  MoveTo(kZoneX, kZoneY);
  // This sets the button down while keeping the previous state, so the frame sees a fresh press.
  CCoreTestPeer::SetLeftButtonStates(*m_Core, true, m_Core->Input().PreviousLeftButton());
  Frame();
  EXPECT_EQ(face.GetSteam(), Steam::kStarting);
  EXPECT_TRUE(face.GetSteamStart()->IsVisible());
  EXPECT_EQ(face.GetSteamStart()->m_CurrentFrame, 0);
  EXPECT_FALSE(face.GetSteamLoop()->IsVisible());
  EXPECT_FALSE(m_InGame->IsInventoryItem(tin));
  EXPECT_EQ(m_InGame->GetDraggedItem(), nullptr);
  EXPECT_FLOAT_EQ(TinInCauldron(), 1.0f);
  EXPECT_NE(Seen().find("PuzzleZone Clic;"), std::string::npos);
  // The button is released so later frames do not press again.
  CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());

  // Frame 50 is reached in one frame; the loop takes over in the next.
  while (face.GetSteamStart()->m_CurrentFrame < 50) {
    ASSERT_EQ(face.GetSteam(), Steam::kStarting);
    Frame();
  }
  EXPECT_EQ(face.GetSteam(), Steam::kStarting);
  EXPECT_TRUE(face.GetSteamStart()->IsVisible());
  Frame();
  EXPECT_EQ(face.GetSteam(), Steam::kLooping);
  EXPECT_FALSE(face.GetSteamStart()->IsVisible());
  EXPECT_TRUE(face.GetSteamLoop()->IsVisible());
  EXPECT_EQ(face.GetSteamLoop()->m_CurrentFrame, 0);
}

TEST_F(DropPuzzleTest, AStartAnimationOfFiftyFramesNeverHandsOver) {
  // With 50 frames the last is 49, so frame 50 is never reached and the loop never starts.
  WriteFrames("vyx\\p_ka_cauldron_tinstart.VYX", 50);
  CPuzzleKaCauldronInterface& face = OpenCauldron();
  Drag("kraklenut");
  Click(kZoneX, kZoneY);
  for (int frame = 0; frame < 80; ++frame) Frame();
  EXPECT_EQ(face.GetSteam(), Steam::kStarting);
  EXPECT_EQ(face.GetSteamStart()->m_CurrentFrame, 49);
  EXPECT_FALSE(face.GetSteamLoop()->IsVisible());
}

TEST_F(DropPuzzleTest, AnotherObjectChangesNothingButTheScriptHearsTheClick) {
  // A different case or a suffix does not match "kraklenut", so the check is exact.
  for (const char* name : {"Kraklenut", "shiny", "kraklenut2"}) {
    SCOPED_TRACE(name);
    CPuzzleKaCauldronInterface& face = OpenCauldron();
    CVyxItem* object = Drag(name);
    Click(kZoneX, kZoneY);
    EXPECT_EQ(face.GetSteam(), Steam::kNone);
    EXPECT_FALSE(face.GetSteamStart()->IsVisible());
    EXPECT_EQ(m_InGame->GetDraggedItem(), object);
    EXPECT_FLOAT_EQ(TinInCauldron(), 0.0f);
    EXPECT_NE(Seen().find("PuzzleZone Clic;"), std::string::npos);
    // The drag is cleared and the page closed so each name starts fresh.
    m_InGame->SetDraggedItem(nullptr);
    m_Core->StopPuzzleIm();
  }
  // Without any object the click is the script's alone too.
  CPuzzleKaCauldronInterface& face = OpenCauldron();
  Click(kZoneX, kZoneY);
  EXPECT_EQ(face.GetSteam(), Steam::kNone);
  EXPECT_NE(Seen().find("PuzzleZone Clic;"), std::string::npos);
}

TEST_F(DropPuzzleTest, NoZoneEventsWhileTheMouseIsOverTheInGameInterface) {
  CPuzzleKaCauldronInterface& face = OpenCauldron();
  CVyxItem* tin = Drag("kraklenut");
  // While the pointer is over the in-game interface's widgets, the zone gets no events at all.
  m_InGame->m_PointerOverInterface = true;
  MoveTo(kZoneX, kZoneY);
  CCoreTestPeer::SetLeftButtonStates(*m_Core, true, m_Core->Input().PreviousLeftButton());
  Frame();
  CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
  EXPECT_EQ(face.GetSteam(), Steam::kNone);
  EXPECT_EQ(m_InGame->GetDraggedItem(), tin);
  EXPECT_EQ(Seen().find("PuzzleZone"), std::string::npos);
}

TEST_F(DropPuzzleTest, AReopenedCauldronStartsWithoutSteam) {
  OpenCauldron();
  Drag("kraklenut");
  Click(kZoneX, kZoneY);
  m_Core->StopPuzzleIm();
  // The global stays 1, yet a reopened page starts with no steam.
  ASSERT_FLOAT_EQ(TinInCauldron(), 1.0f);
  CPuzzleKaCauldronInterface& face = OpenCauldron();
  EXPECT_EQ(face.GetSteam(), Steam::kNone);
  EXPECT_FALSE(face.GetSteamStart()->IsVisible());
  EXPECT_FALSE(face.GetSteamLoop()->IsVisible());
}

TEST_F(DropPuzzleTest, ShinyOnTheFishbotIsConsumedAndLeavesItsSpritesAlone) {
  Open(MakePage("p_be_fishbot"));
  ASSERT_NE(dynamic_cast<CPuzzleBeFishbotInterface*>(Face()), nullptr);
  std::vector<CVyxItem*> parts;
  for (const char* name : {"VYX_Button", "VYX_Canopy", "VYX_Plate"}) {
    parts.push_back(static_cast<CVyxItem*>(m_Core->GetRegisteredItem(name)));
    ASSERT_NE(parts.back(), nullptr) << name;
  }
  // They run to their last frame and stay there, looping off.
  for (int frame = 0; frame < 4; ++frame) Frame();
  CVyxItem* shiny = Drag("shiny");
  Click(kZoneX, kZoneY);
  // The shiny drop sets the eel video global.
  EXPECT_TRUE(EelVideo());
  EXPECT_FALSE(m_InGame->IsInventoryItem(shiny));
  EXPECT_EQ(m_InGame->GetDraggedItem(), nullptr);
  for (CVyxItem* part : parts) {
    EXPECT_TRUE(part->IsVisible());
    EXPECT_EQ(part->m_CurrentFrame, 1);
    EXPECT_TRUE(part->m_Animate);
  }
}

TEST_F(DropPuzzleTest, TheFishbotPassesDialogueLinesOnAndTheCauldronRefusesThem) {
  auto& below = MakeRecordingBelow();
  Open(MakePage("p_be_fishbot"));
  below.m_Calls.clear();
  // The fishbot forwards the line to the interface below.
  EXPECT_TRUE(Face()->PlayDialog("line", 1, 1, 0xFFFFFFFF, nullptr));
  Face()->StopDialog();
  EXPECT_EQ(below.m_Calls, "dialog line;stop;");
  m_Core->StopPuzzleIm();
  Open(MakePage("p_ka_cauldron"));
  below.m_Calls.clear();
  // The cauldron refuses the line without reaching the interface below.
  EXPECT_FALSE(Face()->PlayDialog("line", 1, 1, 0xFFFFFFFF, nullptr));
  Face()->StopDialog();
  EXPECT_EQ(below.m_Calls, "");
}

TEST_F(DropPuzzleTest, APlainInterfaceBelowIsReachedThroughTheBaseOperations) {
  auto& below = MakeRecordingBelow();
  // The recording interface is not the in-game one, so InGameInterface gives null and the pointer
  // never counts as over it.
  EXPECT_EQ(drop::InGameInterface(&below), nullptr);
  EXPECT_FALSE(drop::PointerOverInterface(&below));
  EXPECT_FALSE(drop::PointerOverInterface(nullptr));
  CPuzzleKaCauldronInterface& face = OpenCauldron();
  CVyxItem* tin = Object("kraklenut");
  ASSERT_TRUE(below.AddInventoryItem(tin));
  below.SetDraggedItem(tin);
  ASSERT_EQ(below.GetDraggedItem(), tin);
  // The drop still works through the base inventory and drag operations of the plain interface
  // below.
  Click(kZoneX, kZoneY);
  EXPECT_EQ(face.GetSteam(), Steam::kStarting);
  EXPECT_FALSE(below.IsInventoryItem(tin));
  EXPECT_EQ(below.GetDraggedItem(), nullptr);
  EXPECT_FLOAT_EQ(TinInCauldron(), 1.0f);
}

TEST_F(DropPuzzleTest, WithoutAnInterfaceBelowAClickIsTheScriptsAlone) {
  // The interface is built with no previous, so no inventory or dragged object can be reached.
  CPuzzleKaCauldronInterface face(nullptr, 0);
  ASSERT_TRUE(face.Create("scp\\PuzzleKaCauldronInterface.scp"));
  m_Core->SetCurInterface(&face);
  Seen();
  Click(kZoneX, kZoneY);
  face.Draw();
  EXPECT_EQ(face.GetSteam(), Steam::kNone);
  EXPECT_NE(Seen().find("PuzzleZone Clic;"), std::string::npos);
  EXPECT_FALSE(face.PlayDialog("line", 1, 1, 0xFFFFFFFF, nullptr));
  // The local interface is destroyed at scope end, so the fixture's interface below is made
  // current again before that.
  m_Core->SetCurInterface(Below());
}

}  // namespace
