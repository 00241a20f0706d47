// The flute over the real core on the 800 x 600 grid: which zone a click belongs to, the black
// fill, the in-game interface updated last and drawn on top, and dialogue lines refused.
#include "game/puzzles/flute.h"

#include <gtest/gtest.h>

#include "game/page_factory.h"
#include "support/core_test_peer.h"
#include "tests/game/puzzle_page_fixture.h"
#include "ui/widget.h"

namespace {

// Opens the flute page over the recording interface and drops the notes made while opening. Each
// test therefore starts on the flute page with empty notes.
class FluteTest : public puzzletest::PuzzlePageTest {
 protected:
  void SetUp() override {
    PuzzlePageTest::SetUp();
    WriteScript("scp\\PuzzleNcFlute.scp", puzzletest::kSilent);
    WriteScript("scp\\PuzzleNcFluteInterface.scp", puzzletest::kFaceNotes,
                "function PUZZLENCFLUTEINTERFACE.Update(ms) seen = seen .. 'update;' end\n");
    // A picture smaller than the screen, so that pixels outside it show what the page fills the
    // screen with.
    WritePicture("Jpg\\p_nc_flute_bg.jpg", 16, 8);
    MakeRecordingBelow();
    Open(MakePage("p_nc_flute"));
    ASSERT_NE(dynamic_cast<CPuzzleNcFluteInterface*>(Face()), nullptr);
    Seen();
  }
  // The zone a click at the pixel reaches the script with.
  std::string ClickedZone(int x, int y) {
    MoveTo(x, y);
    Frame();  // enter first: the zones report it
    Seen();
    // Presses the left button for one frame and releases it for the next. The notes are read
    // between the two, so the click must be noted in the press frame.
    CCoreTestPeer::SetLeftButtonStates(*m_Core, true, m_Core->Input().PreviousLeftButton());
    Frame();
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
    std::string seen = Seen();
    Frame();
    // The name is the text between the note's preceding ';' (or the start of the notes) and "
    // Clic;". With no click at all, the result is the notes prefixed with "none: ".
    const std::size_t end = seen.find(" Clic;");
    if (end == std::string::npos) return "none: " + seen;
    const std::size_t begin = seen.rfind(";", end);
    return seen.substr(begin == std::string::npos ? 0 : begin + 1,
                       end - (begin == std::string::npos ? 0 : begin + 1));
  }
  // The name of the widget at the pixel.
  std::string At(int x, int y) {
    // Turns a pixel on the 800 x 600 grid into the root's 0..1 fractions.
    CWidget* hit = Face()->GetRoot()->HitTest(float(x) / 800.0f, float(y) / 600.0f);
    return hit != nullptr ? hit->GetName() : "";
  }
};

TEST_F(FluteTest, ClicksReachTheScriptAsTheHoleOrTheZone) {
  EXPECT_EQ(ClickedZone(420, 230), "Hole1");
  EXPECT_EQ(ClickedZone(445, 260), "PuzzleZone");
  EXPECT_EQ(ClickedZone(610, 220), "Hole6");
}

TEST_F(FluteTest, TheHolesAndTheGapsBetweenThem) {
  EXPECT_EQ(At(438, 230), "Hole1");
  // Hole1 ends at 438 and Hole2 starts at 444, so the five pixels from 439 to 443 belong to the
  // zone.
  for (int x = 439; x <= 443; ++x) EXPECT_EQ(At(x, 230), "PuzzleZone") << x;
  EXPECT_EQ(At(444, 230), "Hole2");
  EXPECT_EQ(At(403, 215), "Hole1");
  EXPECT_EQ(At(420, 251), "PuzzleZone");
  const struct {
    const char* name;
    int left;
  } holes[] = {{"Hole1", 403}, {"Hole2", 444}, {"Hole3", 483},
               {"Hole4", 523}, {"Hole5", 563}, {"Hole6", 605}};
  // Each hole spans 36 pixels across, from left to left+35, and 36 down, from 215 to 250. For
  // example, Hole1 covers 403 to 438, and 439 or row 251 falls in the zone.
  for (const auto& hole : holes) {
    EXPECT_EQ(At(hole.left, 215), hole.name);
    EXPECT_EQ(At(hole.left + 35, 250), hole.name);
    EXPECT_EQ(At(hole.left + 36, 250), "PuzzleZone") << hole.name;
    EXPECT_EQ(At(hole.left, 251), "PuzzleZone") << hole.name;
    EXPECT_NE(At(hole.left - 1, 230), hole.name);
  }
  // A pixel outside the zone and every hole hits the root itself.
  EXPECT_EQ(At(100, 50), "Root");
  const auto& children = Face()->GetRoot()->Children();
  std::vector<std::string> names;
  for (CWidget* child : children) {
    // Among the root's children the zone comes first, followed by the holes in order.
    if (child->GetName() == "PuzzleZone" || child->GetName().rfind("Hole", 0) == 0) {
      names.push_back(child->GetName());
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"PuzzleZone", "Hole1", "Hole2", "Hole3", "Hole4",
                                             "Hole5", "Hole6"}));
}

TEST_F(FluteTest, BlackUnderThePictureAndTheInGameInterfaceLastAndOnTop) {
  m_Below.m_Calls.clear();
  // The back buffer is cleared to white first, so a black pixel at (5, 10) must have been drawn by
  // the page.
  BackBuffer.Clear(0xFFFFFFFF);
  Face()->Draw();
  EXPECT_EQ(Pixel(5, 10) & 0xFFFFFF, 0u);  // above the picture
  EXPECT_EQ(m_Below.m_Calls, "draw;");
  // Moves the mouse off the holes and drops that frame's notes before the update order is checked.
  MoveTo(5, 10);
  Frame();
  Seen();
  m_Below.m_Calls.clear();
  Frame();
  // The script's Update ran before the interface below was updated.
  EXPECT_EQ(Seen(), "update;below update;");
  EXPECT_EQ(m_Below.m_Calls, "update;");
  // Dialogue is refused, and neither the line nor the stop reaches the interface below.
  EXPECT_FALSE(Face()->PlayDialog("line", 1, 1, 0xFFFFFFFF, nullptr));
  Face()->StopDialog();
  EXPECT_EQ(m_Below.m_Calls, "update;");
}

TEST_F(FluteTest, ClosingTakesEveryZoneAndThePictureAway) {
  EXPECT_NE(m_Core->GetRegisteredItem("NbFluteBG"), nullptr);
  // StopPuzzle only queues the close, and RunQueue carries it out.
  m_Core->StopPuzzle();
  RunQueue();
  EXPECT_EQ(m_Core->GetRegisteredItem("NbFluteBG"), nullptr);
  EXPECT_EQ(Face(), &m_Below);
  // Cursor slot 11 is back to the go-closer cursor once the flute is gone.
  EXPECT_EQ(CCoreTestPeer::CursorTable(*m_Core)[11].m_File, puzzle::kGoCloserCursor);
}

}  // namespace
