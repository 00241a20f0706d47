// The viewfinder over a scratch game: opening on the desert house, the turn table, clicks during
// a turn, a turn settling in the first draw after frame 44 with its global and log line, the way
// to Roy and back, a transition too short to settle, and the zones' screen rectangles.
#include "game/puzzles/viewfinder.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "game/page_factory.h"
#include "support/core_test_peer.h"
#include "tests/game/panel_fixture.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

using viewfinder::Zone;

// Each file with its own frame count, so the count tells which one the screen shows. The turns
// are long enough to pass frame 44.
struct ScreenFile {
  // Sprite path as the viewfinder asks for it; SetUp writes a generated sprite under this name.
  const char* m_File;
  // Frame count of the generated sprite; no two files share one, so a screen's m_FrameCount of 46,
  // say, shows that the desert-to-Nehli turn is loaded.
  int m_Frames;
};
// Three still views and four turns; every turn has at least 46 frames, so its last frame, 45 or
// later, lies past 44, where a turn settles.
constexpr std::array<ScreenFile, 7> kScreens{{
    {"vyx\\p_ba_viewfinder_dh_static.VYX", 2},
    {"vyx\\p_ba_viewfinder_ne_static.VYX", 3},
    {"vyx\\p_ba_viewfinder_rc_static.VYX", 4},
    {"vyx\\p_ba_viewfinder_dh_to_ne.VYX", 46},
    {"vyx\\p_ba_viewfinder_ne_to_dh.VYX", 47},
    {"vyx\\p_ba_viewfinder_ne_to_rc.VYX", 48},
    {"vyx\\p_ba_viewfinder_rc_to_ne.VYX", 49},
}};
// Frame counts of the still views as listed above, so tests can tell from m_FrameCount which view
// is shown.
constexpr int kDesertFrames = 2;
constexpr int kNehliFrames = 3;
constexpr int kRoyFrames = 4;

// Screen fractions inside each turn zone, and inside the container only.
constexpr float kLeftX = 0.2f;
// Inside the right turn zone, whose horizontal span the rectangle test measures at about 0.842 to
// 0.95.
constexpr float kRightX = 0.9f;
// Inside neither turn zone, only the container, whose vertical span at this x runs 0.15 to 0.85.
constexpr float kMiddleX = 0.5f;
// Inside the turn zones' vertical span of 0.15 to 0.85.
constexpr float kZoneY = 0.5f;

// Panel fixture with the viewfinder's sprites and scripts written, and its own millisecond clock
// that only Frames and Click advance.
class ViewfinderTest : public paneltest::PanelTest {
 protected:
  // Writes every screen file, the background and the two recording scripts, then clears all three
  // destination globals so a test sees only those the viewfinder sets.
  void SetUp() override {
    PanelTest::SetUp();
    for (const ScreenFile& screen : kScreens) {
      WriteSprite(screen.m_File, uitest::SpriteFile(screen.m_Frames, 4, 4));
    }
    WriteSprite("Jpg\\p_ba_viewfinder_bg.jpg", paneltest::Jpeg(32, 24));
    WriteRecordingScript("PuzzleBaViewfinder");
    WriteRecordingScript("PuzzleBaViewfinderInterface");
    for (const char* global : {"bBAJetpackDestDH", "bBAJetpackDestNE", "bBAJetpackDestRO"}) {
      SetScriptGlobalBool(global, false);
    }
  }

  // Opens the page from the factory and returns the interface that became current; the EXPECT
  // records a failure if it is some other type.
  CPuzzleBaViewfinderInterface& OpenViewfinder() {
    Open(MakePage("p_ba_viewfinder"));
    auto* face = dynamic_cast<CPuzzleBaViewfinderInterface*>(m_Core->GetCurInterface());
    EXPECT_NE(face, nullptr);
    return *face;
  }
  // One frame of the interface: update, then draw.
  void Frames(CPuzzleBaViewfinderInterface& face, int count) {
    for (int i = 0; i < count; ++i) {
      m_Time += 66;
      face.Update(m_Time);
      face.Draw();
    }
  }
  // The press and the release each get their own update, 16 ms apart, so the interface handles
  // them in separate updates.
  void Click(CPuzzleBaViewfinderInterface& face, float x) {
    Press(x, kZoneY);
    m_Time += 16;
    face.Update(m_Time);
    Release();
    m_Time += 16;
    face.Update(m_Time);
  }
  // Clicks the zone and plays the turn until it settles; the frames it took.
  int Turn(CPuzzleBaViewfinderInterface& face, float x) {
    Click(face, x);
    const std::int32_t turning = face.GetState();
    for (int frame = 1; frame <= 100; ++frame) {
      Frames(face, 1);
      if (face.GetState() != turning) return frame;
    }
    return -1;
  }
  // Reads the zone's enabled flag directly, without clicking.
  bool Enabled(CPuzzleBaViewfinderInterface& face, Zone zone) {
    return face.GetTurnZone(zone)->m_Enabled;
  }

  // Starts at 1000 and only grows, so every Update sees time move forward.
  std::int32_t m_Time = 1000;
};

// Checks the tables on their own, with no page open: FindTurn by state and zone, FindSettle by
// turning state.
TEST(ViewfinderTable, EachStillStateTurnsOnlyByItsZones) {
  struct Case {
    std::int32_t state;
    Zone zone;
    std::optional<std::int32_t> next;
    const char* file;
  };
  // A missing next means no turn exists for that state and zone; the file is compared only when a
  // turn is found.
  const Case cases[] = {
      {0, Zone::kRight, 1, "vyx\\p_ba_viewfinder_dh_to_ne.VYX"},
      {0, Zone::kLeft, std::nullopt, nullptr},
      {2, Zone::kRight, 4, "vyx\\p_ba_viewfinder_ne_to_rc.VYX"},
      {2, Zone::kLeft, 3, "vyx\\p_ba_viewfinder_ne_to_dh.VYX"},
      {5, Zone::kLeft, 6, "vyx\\p_ba_viewfinder_rc_to_ne.VYX"},
      {5, Zone::kRight, std::nullopt, nullptr},
      // A turn under way takes no click.
      {1, Zone::kLeft, std::nullopt, nullptr},
      {1, Zone::kRight, std::nullopt, nullptr},
      {3, Zone::kRight, std::nullopt, nullptr},
      {4, Zone::kLeft, std::nullopt, nullptr},
      {6, Zone::kRight, std::nullopt, nullptr},
      {7, Zone::kRight, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    const viewfinder::Turn* turn = viewfinder::FindTurn(c.state, c.zone);
    // On a mismatch the state is printed, and a missing turn ends the row before its fields are
    // read.
    ASSERT_EQ(turn != nullptr, c.next.has_value()) << c.state;
    if (turn == nullptr) continue;
    EXPECT_EQ(turn->m_To, *c.next);
    EXPECT_STREQ(turn->m_File, c.file);
  }
  // Still states never settle; every turn does, into the state its table row names.
  for (std::int32_t still : {0, 2, 5}) EXPECT_EQ(viewfinder::FindSettle(still), nullptr);
  // What each turning state settles into: the target state, the global set on arrival and the log
  // line; turns 1 and 6 both arrive at Nehli, from either side.
  struct Landing {
    std::int32_t turning;
    std::int32_t to;
    const char* global;
    const char* line;
  };
  const Landing landings[] = {{1, 2, "bBAJetpackDestNE", "Will See: Nehli"},
                              {3, 0, "bBAJetpackDestDH", "Will See: Desert House"},
                              {4, 5, "bBAJetpackDestRO", "Will See: Roy"},
                              {6, 2, "bBAJetpackDestNE", "Will See: Nehli"}};
  for (const Landing& l : landings) {
    const viewfinder::Settle* settle = viewfinder::FindSettle(l.turning);
    ASSERT_NE(settle, nullptr);
    EXPECT_EQ(settle->m_To, l.to);
    EXPECT_STREQ(settle->m_Global, l.global);
    EXPECT_STREQ(settle->m_Line, l.line);
  }
}

// Opening sets the desert-house global, keeps the interface below as previous and shows the
// looping desert still; the desert house has no left turn, so only the right zone is enabled.
TEST_F(ViewfinderTest, OpeningShowsTheDesertHouseAndOnlyTheRightZoneReacts) {
  CPuzzleBaViewfinderInterface& face = OpenViewfinder();
  EXPECT_TRUE(Global("bBAJetpackDestDH"));
  EXPECT_EQ(face.GetPrevious(), &m_Below);
  EXPECT_EQ(CursorFile(11), puzzle::kGoBackCursor);
  EXPECT_EQ(Seen(), "init;");
  EXPECT_EQ(face.GetState(), viewfinder::kDesertHouse);
  CVyxItem* screen = face.GetScreen();
  ASSERT_EQ(m_Core->GetRegisteredItem("VYX_Screen"), screen);
  EXPECT_NE(m_Core->GetRegisteredItem("BaViewBG"), nullptr);
  EXPECT_EQ(screen->m_FrameCount, kDesertFrames);
  EXPECT_TRUE(screen->m_Loop);
  EXPECT_EQ(screen->m_FrameDelay, 66);
  EXPECT_TRUE(screen->GetNotify());
  EXPECT_TRUE(screen->m_PixelTest);
  EXPECT_FALSE(Enabled(face, Zone::kLeft));
  EXPECT_TRUE(Enabled(face, Zone::kRight));

  // A click on the disabled left zone leaves the state unchanged.
  Click(face, kLeftX);
  EXPECT_EQ(face.GetState(), viewfinder::kDesertHouse);
  // The script hears the container where the disabled zone lies.
  EXPECT_NE(Seen().find("widget PuzzleZone Clic;"), std::string::npos);
  // The right zone starts turn 0 to 1, the desert-to-Nehli turn.
  Click(face, kRightX);
  EXPECT_EQ(face.GetState(), viewfinder::kDesertToNehli);
  EXPECT_NE(Seen().find("widget TurnRightZone Clic;"), std::string::npos);
  // The same registered item, now the turn: played once at the frame period.
  EXPECT_EQ(m_Core->GetRegisteredItem("VYX_Screen"), screen);
  // 46 frames identifies the dh_to_ne file among the screens.
  EXPECT_EQ(screen->m_FrameCount, 46);
  EXPECT_FALSE(screen->m_Loop);
  EXPECT_EQ(screen->m_FrameDelay, 66);
  EXPECT_TRUE(screen->IsVisible());
  EXPECT_EQ(screen->GetScriptId(), face.GetScriptId());

  // Closing returns to the interface below, unregisters the screen, restores the go-closer cursor
  // and leaves no widgets in the lower root.
  Close();
  EXPECT_EQ(m_Core->GetCurInterface(), &m_Below);
  EXPECT_EQ(m_Core->GetRegisteredItem("VYX_Screen"), nullptr);
  EXPECT_EQ(CursorFile(11), puzzle::kGoCloserCursor);
  EXPECT_TRUE(m_Below.GetRoot()->Children().empty());
}

// After ten frames of a turn, clicks on both zones keep the state, the loaded file and the playing
// position.
TEST_F(ViewfinderTest, ClicksDuringATurnChangeNothing) {
  CPuzzleBaViewfinderInterface& face = OpenViewfinder();
  Click(face, kRightX);
  Frames(face, 10);
  const std::int32_t frame = face.GetScreen()->m_CurrentFrame;
  Click(face, kRightX);
  Click(face, kLeftX);
  EXPECT_EQ(face.GetState(), viewfinder::kDesertToNehli);
  EXPECT_EQ(face.GetScreen()->m_FrameCount, 46);
  EXPECT_GE(face.GetScreen()->m_CurrentFrame, frame);  // not restarted
}

// Sets the screen's frame by hand so only Draw decides: at frame 44 the turn goes on, at 45 it
// settles into Nehli, whose two turns enable both zones.
TEST_F(ViewfinderTest, ATurnSettlesInTheFirstDrawPastFrame44) {
  CPuzzleBaViewfinderInterface& face = OpenViewfinder();
  Click(face, kRightX);
  CVyxItem* screen = face.GetScreen();
  // Cleared here so the Logged check sees only this settle's line.
  ClearLog();
  screen->m_CurrentFrame = 44;
  face.Draw();
  EXPECT_EQ(face.GetState(), viewfinder::kDesertToNehli);
  EXPECT_FALSE(Global("bBAJetpackDestNE"));
  screen->m_CurrentFrame = 45;
  face.Draw();
  EXPECT_EQ(face.GetState(), viewfinder::kNehli);
  EXPECT_TRUE(Global("bBAJetpackDestNE"));
  EXPECT_TRUE(Logged("Will See: Nehli"));
  EXPECT_TRUE(Enabled(face, Zone::kLeft));
  EXPECT_TRUE(Enabled(face, Zone::kRight));
  // Nehli stands still.
  EXPECT_EQ(screen->m_FrameCount, kNehliFrames);
  EXPECT_EQ(screen->m_CurrentFrame, 0);
  EXPECT_EQ(screen->m_FrameDelay, 0);
  EXPECT_FALSE(screen->m_Loop);
  // With a delay of 0 and no loop, five further frames leave the still on frame 0.
  Frames(face, 5);
  EXPECT_EQ(screen->m_CurrentFrame, 0);
}

TEST_F(ViewfinderTest, TwoRightTurnsEndOnRoyAndTurningBackWritesNehliAgain) {
  CPuzzleBaViewfinderInterface& face = OpenViewfinder();
  // The click's updates start the frame clock: each later frame steps one.
  EXPECT_EQ(Turn(face, kRightX), 45);
  EXPECT_EQ(face.GetState(), viewfinder::kNehli);
  // Nehli to Roy uses the 48-frame file; only that it settles is checked here.
  EXPECT_GT(Turn(face, kRightX), 0);
  EXPECT_EQ(face.GetState(), viewfinder::kRoy);
  // Arriving at Roy sets its own global and leaves Nehli's set.
  EXPECT_TRUE(Global("bBAJetpackDestNE"));
  EXPECT_TRUE(Global("bBAJetpackDestRO"));
  EXPECT_TRUE(Logged("Will See: Roy"));
  EXPECT_TRUE(Enabled(face, Zone::kLeft));
  // Roy has no right turn, so its right zone is disabled.
  EXPECT_FALSE(Enabled(face, Zone::kRight));
  CVyxItem* screen = face.GetScreen();
  EXPECT_EQ(screen->m_FrameCount, kRoyFrames);
  EXPECT_TRUE(screen->m_Loop);
  EXPECT_EQ(screen->m_FrameDelay, 66);
  Click(face, kRightX);  // disabled now
  EXPECT_EQ(face.GetState(), viewfinder::kRoy);

  // Cleared so that the turn back must set it again, and the log cleared so the line found is the
  // new one.
  SetScriptGlobalBool("bBAJetpackDestNE", false);
  ClearLog();
  EXPECT_GT(Turn(face, kLeftX), 0);
  EXPECT_EQ(face.GetState(), viewfinder::kNehli);
  EXPECT_TRUE(Global("bBAJetpackDestNE"));
  EXPECT_TRUE(Logged("Will See: Nehli"));
  EXPECT_TRUE(Enabled(face, Zone::kRight));

  // The same for the desert house on the last turn back.
  SetScriptGlobalBool("bBAJetpackDestDH", false);
  EXPECT_GT(Turn(face, kLeftX), 0);
  EXPECT_EQ(face.GetState(), viewfinder::kDesertHouse);
  EXPECT_TRUE(Global("bBAJetpackDestDH"));
  EXPECT_TRUE(Logged("Will See: Desert House"));
  EXPECT_FALSE(Enabled(face, Zone::kLeft));
  // Back home the view stands still.
  EXPECT_EQ(face.GetScreen()->m_FrameCount, kDesertFrames);
  EXPECT_EQ(face.GetScreen()->m_FrameDelay, 0);
}

TEST_F(ViewfinderTest, ATurnOf45FramesNeverSettles) {
  // Replaces SetUp's 46-frame file before the page opens; its last frame is 44, which never lies
  // past 44.
  WriteSprite("vyx\\p_ba_viewfinder_dh_to_ne.VYX", uitest::SpriteFile(45, 4, 4));
  CPuzzleBaViewfinderInterface& face = OpenViewfinder();
  EXPECT_EQ(Turn(face, kRightX), -1);
  EXPECT_EQ(face.GetState(), viewfinder::kDesertToNehli);
  // The turn does not loop, so it stays on its last frame and Turn gives up after 100 frames.
  EXPECT_EQ(face.GetScreen()->m_CurrentFrame, 44);  // on its last frame
  EXPECT_FALSE(Global("bBAJetpackDestNE"));
}

TEST_F(ViewfinderTest, TheZonesCoverTheirScreenRectangles) {
  // The left zone is enabled first, since a disabled zone lets clicks through to the container, as
  // the opening test shows.
  CPuzzleBaViewfinderInterface& face = OpenViewfinder();
  face.GetTurnZone(Zone::kLeft)->SetEnabled(true);
  CContainerWidget& root = *face.GetRoot();
  // Span scans across the root at the fixed fraction `at`, horizontally when `across` is set, and
  // returns where the widget starts and stops.
  struct Case {
    const CWidget* widget;
    float at;
    bool across;
    float from;
    float to;
  };
  const Case cases[] = {
      {face.GetZone(), kMiddleX, false, 0.15f, 0.85f},
      // The right zone covers the container's right end.
      {face.GetZone(), 0.3f, true, 0.05f, 0.842f},
      {face.GetTurnZone(Zone::kLeft), kZoneY, true, 0.158f, 0.266f},
      {face.GetTurnZone(Zone::kRight), kZoneY, true, 0.842f, 0.95f},
      {face.GetTurnZone(Zone::kLeft), kLeftX, false, 0.15f, 0.85f},
      {face.GetTurnZone(Zone::kRight), kRightX, false, 0.15f, 0.85f},
  };
  for (const Case& c : cases) {
    const auto [from, to] = Span(root, c.widget, c.at, c.across);
    EXPECT_NEAR(from, c.from, 0.002f) << c.widget->GetName();
    // Half-open: the last thousandth inside lies just before the far edge.
    EXPECT_NEAR(to, c.to, 0.002f) << c.widget->GetName();
  }
}

// Dialogue calls pass through to the interface below, and a draw draws it as well.
TEST_F(ViewfinderTest, DialogueLinesPlayInTheInterfaceBelow) {
  CPuzzleBaViewfinderInterface& face = OpenViewfinder();
  // Empties the log of the opening's entries so only the calls below are compared.
  Seen();
  EXPECT_TRUE(face.PlayDialog("line", 1, 7, 0xFFFFFFFF, nullptr));
  face.StopDialog();
  face.Draw();
  EXPECT_EQ(Seen(), "prev dialog line;prev stop;prev draw;");
}

}  // namespace
