// The library display cases: the counting driven press by press and frame by frame over the
// six variants, then the page with the mouse on the real core: buttons, failure lock, the
// carried-over release, opening, the final animation, cursors and sounds.
#include "game/puzzles/library_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/page_factory.h"
#include "support/core_test_peer.h"
#include "tests/game/puzzle_page_fixture.h"
#include "ui/jpeg_item.h"
#include "ui/vyx_item.h"
#include "ui/widget.h"

namespace {

using libcase::Counter;
using Press = Counter::Press;

// The presses of a variant's targets, left first.
std::vector<std::size_t> PressesOf(const libcase::Variant& variant) {
  // Each button index is repeated as many times as its target, in ascending order, because
  // std::next_permutation in the caller must start from the sorted sequence to visit every
  // ordering. For the cup's targets {2, 3, 2} this gives {0, 0, 1, 1, 1, 2, 2}.
  std::vector<std::size_t> presses;
  for (std::size_t b = 0; b < libcase::kButtonCount; ++b) {
    presses.insert(presses.end(), std::size_t(variant.m_Targets[b]), b);
  }
  return presses;
}

// Each variant is driven through every distinct order of its target presses: all presses but the
// last are counted, and the last opens the case.
TEST(LibraryCaseCounter, EveryVariantOpensOnItsExactCountsInAnyOrder) {
  for (const libcase::Variant& variant : libcase::kVariants) {
    SCOPED_TRACE(variant.m_Word);
    EXPECT_EQ(libcase::FindVariant(variant.m_Index), &variant);
    std::vector<std::size_t> presses = PressesOf(variant);
    // The do-while tests the sorted start first; std::next_permutation then yields each distinct
    // arrangement once, since equal indices are not swapped into repeats, and returns false after
    // the last.
    do {
      // A fresh counter for each ordering keeps counts from one order out of the next.
      Counter counter(variant.m_Targets);
      // The bound stops one short of the end, so that the last press can be checked separately for
      // kOpened.
      for (std::size_t i = 0; i + 1 < presses.size(); ++i) {
        ASSERT_EQ(counter.PressButton(presses[i]), Press::kCounted);
      }
      ASSERT_EQ(counter.PressButton(presses.back()), Press::kOpened);
      EXPECT_TRUE(counter.Matches());
      EXPECT_EQ(counter.Counts(), variant.m_Targets);
      // Open, the buttons are disabled; a press carried over to one still counts, and fails.
      EXPECT_EQ(counter.PressButton(0), Press::kFailed);
      EXPECT_EQ(counter.Counts()[0], variant.m_Targets[0] + 1);
      EXPECT_TRUE(counter.Locked());
    } while (std::next_permutation(presses.begin(), presses.end()));
  }
  // Only the six table indices resolve: -1 and 6 both fall outside it.
  EXPECT_EQ(libcase::FindVariant(-1), nullptr);
  EXPECT_EQ(libcase::FindVariant(6), nullptr);
}

// The page table row found by each key must carry the same index as the variant at that position,
// which is how the factory passes the variant to the page.
TEST(LibraryCaseCounter, TheTableAndTheFileNames) {
  const char* keys[] = {"p_mp_libcup",   "p_mp_libhelmet",    "p_mp_libjewel",
                        "p_mp_libknife", "p_mp_libmedallion", "p_mp_libstringed"};
  for (std::size_t i = 0; i < libcase::kVariants.size(); ++i) {
    EXPECT_STREQ(libcase::kVariants[i].m_Key, keys[i]);
    const PageRow* row = FindPage(keys[i]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->m_Argument, libcase::kVariants[i].m_Index);
  }
  EXPECT_EQ(libcase::FileOf("vyx\\p_mp_lib%s_dc.vyx", "medallion"),
            "vyx\\p_mp_libmedallion_dc.vyx");
}

// The cup's targets are {2, 3, 2}, which sum to 7. These seven presses reach that sum as {3, 2, 2}
// without a match and stay counted; the eighth makes the sum 8, which is past the targets, so it
// fails and sets the failure countdown to kFailStart.
TEST(LibraryCaseCounter, TheCupsEighthPressFailsAndSevenOthersLeaveItShut) {
  Counter counter(libcase::kVariants[0].m_Targets);
  for (std::size_t b : {0, 0, 0, 1, 1, 2, 2}) EXPECT_EQ(counter.PressButton(b), Press::kCounted);
  EXPECT_FALSE(counter.Matches());
  EXPECT_EQ(counter.PressButton(1), Press::kFailed);
  EXPECT_EQ(counter.Failure(), libcase::kFailStart);
}

// The medallion's targets are {1, 1, 2}, which sum to 4. Counts {2, 2, 0} reach 4 unmatched and
// are still counted; the press on button 2 brings the sum to 5 and fails.
TEST(LibraryCaseCounter, TheMedallionFailsWhenTheSumPassesFourWithoutAMatch) {
  Counter counter(libcase::kVariants[4].m_Targets);
  EXPECT_EQ(counter.PressButton(0), Press::kCounted);
  EXPECT_EQ(counter.PressButton(0), Press::kCounted);  // sum 2 of 4: nothing to see
  EXPECT_EQ(counter.PressButton(1), Press::kCounted);
  EXPECT_EQ(counter.PressButton(1), Press::kCounted);
  EXPECT_EQ(counter.PressButton(2), Press::kFailed);
  EXPECT_TRUE(counter.Locked());
}

// Counts {4, 0, 0} sum to 4 and are counted; the fifth press fails. CountDown returns false for 47
// frames and true on the 48th, and that 48th call clears the counts and the failure.
TEST(LibraryCaseCounter, TheLockLastsFortyEightFramesFromTheFailingOne) {
  Counter counter(libcase::kVariants[4].m_Targets);
  for (std::size_t b : {0, 0, 0, 0}) counter.PressButton(b);
  ASSERT_EQ(counter.PressButton(0), Press::kFailed);
  // The failing frame is the first of the 48.
  for (int frame = 1; frame < 48; ++frame) ASSERT_FALSE(counter.CountDown()) << frame;
  EXPECT_TRUE(counter.CountDown());
  EXPECT_EQ(counter.Failure(), 0);
  EXPECT_EQ(counter.Counts(), (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_FALSE(counter.CountDown());  // no lock, no count
  EXPECT_EQ(counter.PressButton(1), Press::kCounted);
}

// Locked, the buttons are disabled; a press carried over to one counts, fails again and starts
// the lock afresh.
TEST(LibraryCaseCounter, APressDuringTheLockFailsAgainAndRestartsIt) {
  // Nine frames into the lock, a press on button 1 still counts, giving {5, 1, 0}. It fails again
  // and puts Failure back at kFailStart, so a full 48 frames follow it.
  Counter counter(libcase::kVariants[4].m_Targets);
  for (std::size_t b : {0, 0, 0, 0}) counter.PressButton(b);
  ASSERT_EQ(counter.PressButton(0), Press::kFailed);
  for (int frame = 1; frame < 10; ++frame) ASSERT_FALSE(counter.CountDown());
  EXPECT_EQ(counter.PressButton(1), Press::kFailed);
  EXPECT_EQ(counter.Counts(), (std::array<std::int32_t, 3>{5, 1, 0}));
  EXPECT_EQ(counter.Failure(), libcase::kFailStart);
  for (int frame = 1; frame < 48; ++frame) ASSERT_FALSE(counter.CountDown()) << frame;
  EXPECT_TRUE(counter.CountDown());
}

// The helmet's counter is unsolved at first, so frame 30 and any later frame hold the case. After
// Solve, frame 30 reports kClose instead, while frames before 30 run either way.
TEST(LibraryCaseCounter, FrameThirtyHoldsTheOpenCaseAndClosesTheSolvedOne) {
  Counter counter(libcase::kVariants[1].m_Targets);
  EXPECT_EQ(counter.OnCaseFrame(29), Counter::CaseFrame::kRuns);
  EXPECT_EQ(counter.OnCaseFrame(30), Counter::CaseFrame::kHold);
  EXPECT_EQ(counter.OnCaseFrame(44), Counter::CaseFrame::kHold);
  counter.Solve();
  EXPECT_EQ(counter.OnCaseFrame(29), Counter::CaseFrame::kRuns);
  EXPECT_EQ(counter.OnCaseFrame(30), Counter::CaseFrame::kClose);
}

// ---------------------------------------------------------------------------------------------
// The page

// Button centres and a point outside "PuzzleZone", on the 800 x 600 grid.
constexpr int kButtonX[] = {317, 400, 483};
constexpr int kButtonY[] = {418, 428, 418};
constexpr int kOutsideX = 40;
constexpr int kOutsideY = 40;
constexpr int kZoneX = 150;
constexpr int kZoneY = 200;

class LibraryCaseTest : public puzzletest::PuzzlePageTest {
 protected:
  void SetUp() override {
    PuzzlePageTest::SetUp();
    MakeRecordingBelow();
  }
  // The case's files; the case sprites of the given frame counts.
  void WriteCase(const char* word, int closedFrames = 31, int finalFrames = 31) {
    const std::string w = word;
    WritePicture("jpg\\p_mp_lib" + w + "_bg.jpg");
    WriteFrames("vyx\\p_mp_lib" + w + "_dc.vyx", closedFrames);
    WriteFrames("vyx\\p_mp_lib" + w + "_dr.vyx", finalFrames);
    for (const char* button : {"bl", "bc", "br"}) {
      WriteFrames("vyx\\p_mp_lib" + w + "_" + button + ".vyx", 2, 20, 20);
    }
  }
  // The sound calls are cleared after opening, so a test sees only the calls its own actions cause
  // and not the three "create" lines.
  CPuzzleMpLibInterface& OpenCase(const char* key) {
    Open(MakePage(key));
    auto* face = dynamic_cast<CPuzzleMpLibInterface*>(Face());
    EXPECT_NE(face, nullptr);
    m_Sounds.clear();
    return *face;
  }
  void PressButton(std::size_t button) { Click(kButtonX[button], kButtonY[button]); }
  // This is true only when all three buttons are enabled.
  bool ButtonsEnabled(const CPuzzleMpLibInterface& face) {
    bool all = true;
    for (std::size_t b = 0; b < 3; ++b) all = all && face.GetButton(b)->m_Enabled;
    return all;
  }
  std::vector<std::int32_t> ButtonFrames(const CPuzzleMpLibInterface& face) {
    std::vector<std::int32_t> frames;
    for (std::size_t b = 0; b < 3; ++b) frames.push_back(face.GetButtonSprite(b)->m_CurrentFrame);
    return frames;
  }
  bool CursorShown() const { return m_Core->Input().CursorVisibility().m_Shown; }
};

// For each variant, the right button is pressed first and the left last. After the final press the
// case animates, the cursor hides, every button is disabled on frame 1, and the turntable sound is
// the last call.
TEST_F(LibraryCaseTest, EachCaseBuildsItsItemsAndOpensOnItsCounts) {
  for (const libcase::Variant& variant : libcase::kVariants) {
    SCOPED_TRACE(variant.m_Word);
    WriteCase(variant.m_Word);
    CPuzzleMpLibInterface& face = OpenCase(variant.m_Key);
    EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core)->GetName(), "CPuzzleMpLib");
    // Every file is the case's own: each case builds from a table of its own.
    const std::string word = variant.m_Word;
    auto* background = dynamic_cast<CJpegItem*>(m_Core->GetRegisteredItem("Background"));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetFileName(), "jpg\\p_mp_lib" + word + "_bg.jpg");
    EXPECT_EQ(face.GetCase()->GetFile(), "vyx\\p_mp_lib" + word + "_dc.vyx");
    EXPECT_EQ(face.GetButtonSprite(2)->GetFile(), "vyx\\p_mp_lib" + word + "_br.vyx");
    EXPECT_EQ(face.GetCase()->GetName(), "VYX_DisplayCase");
    EXPECT_EQ(face.GetButtonSprite(2)->GetName(), "VYX_ButtonCenter");
    EXPECT_FALSE(face.GetCase()->m_Animate);
    const auto& children = face.GetRoot()->Children();
    EXPECT_NE(std::find(children.begin(), children.end(), face.GetZone()), children.end());
    EXPECT_EQ(face.GetZone()->Children().size(), 3u);
    // In reverse order: right first.
    for (std::size_t b = 3; b-- > 0;) {
      for (int n = 0; n < variant.m_Targets[b]; ++n) PressButton(b);
    }
    EXPECT_EQ(face.GetCounter().Counts(), variant.m_Targets);
    EXPECT_TRUE(face.GetCase()->m_Animate);
    EXPECT_FALSE(CursorShown());
    EXPECT_FALSE(ButtonsEnabled(face));
    EXPECT_EQ(ButtonFrames(face), (std::vector<std::int32_t>{1, 1, 1}));
    ASSERT_FALSE(m_Sounds.empty());
    EXPECT_EQ(m_Sounds.back(), "play LibTurntable 1");
    // The page is closed and the cursor is shown again so that the next variant opens from the
    // same state.
    m_Core->StopPuzzleIm();
    m_Core->ShowCursor(true);
  }
}

TEST_F(LibraryCaseTest, TheSoundsComeAndGoWithTheInterfaceAndPlayOnceAtTheirMoment) {
  WriteCase("cup");
  Open(MakePage("p_mp_libcup"));
  EXPECT_EQ(m_Sounds,
            (puzzletest::Calls{"create LibButton OGG\\s_me_display button.ogg 0 now",
                               "create LibTurntable OGG\\s_me_display turntable.ogg 0 now",
                               "create LibFail OGG\\I_negative beep.ogg 0 now"}));
  m_Sounds.clear();
  // The sound goes with the press; the count with the release.
  MoveTo(kButtonX[0], kButtonY[0]);
  // The current left state is set while the previous one is kept, so the core sees a new press
  // edge on this frame, and then a release edge on the later frame.
  CCoreTestPeer::SetLeftButtonStates(*m_Core, true, m_Core->Input().PreviousLeftButton());
  Frame();
  EXPECT_EQ(m_Sounds, (puzzletest::Calls{"play LibButton 1"}));
  auto& face = *static_cast<CPuzzleMpLibInterface*>(Face());
  EXPECT_EQ(face.GetButtonSprite(0)->m_CurrentFrame, 1);
  // The press plays the sound and shows frame 1, but the count waits for the release.
  EXPECT_EQ(face.GetCounter().Counts()[0], 0);
  CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
  Frame();
  EXPECT_EQ(face.GetButtonSprite(0)->m_CurrentFrame, 0);
  EXPECT_EQ(face.GetCounter().Counts()[0], 1);
  m_Sounds.clear();
  // Stopping the puzzle destroys the three sounds in the order they were created.
  m_Core->StopPuzzleIm();
  EXPECT_EQ(m_Sounds,
            (puzzletest::Calls{"destroy LibButton", "destroy LibTurntable", "destroy LibFail"}));
}

// Buttons 1 and 2 share the name "VYX_ButtonCenter" but are separate sprites, so the interface
// must keep and delete them by pointer rather than by name.
TEST_F(LibraryCaseTest, BothSpritesNamedAsTheCentreButtonGoByPointer) {
  WriteCase("cup");
  CPuzzleMpLibInterface& face = OpenCase("p_mp_libcup");
  EXPECT_EQ(face.GetButtonSprite(1)->GetName(), "VYX_ButtonCenter");
  EXPECT_EQ(face.GetButtonSprite(2)->GetName(), "VYX_ButtonCenter");
  EXPECT_NE(face.GetButtonSprite(1), face.GetButtonSprite(2));
  m_Core->StopPuzzleIm();
  // Each deleted once (the sanitiser would see a second time), none left behind.
  EXPECT_EQ(m_Core->GetRegisteredItem("VYX_ButtonCenter"), nullptr);
  EXPECT_EQ(m_Core->GetRegisteredItem("VYX_DisplayCase"), nullptr);
}

TEST_F(LibraryCaseTest, WithoutAnInterfaceBelowEveryCallOnItIsSkipped) {
  WriteCase("cup");
  // A face with no interface below is built directly with variant 0 and made current, so that
  // clicks reach it.
  CPuzzleMpLibInterface face(nullptr, 0);
  ASSERT_TRUE(face.Create(nullptr));
  m_Core->SetCurInterface(&face);
  PressButton(0);
  face.Draw();
  face.ReleaseDisplay();
  face.RestoreDisplay();
  EXPECT_FALSE(face.PlayDialog("line", 1, 1, 0xFFFFFFFF, nullptr));
  face.StopDialog();
  // The press is still counted when every call forwarded to the interface below is skipped.
  EXPECT_EQ(face.GetCounter().Counts()[0], 1);
  m_Core->SetCurInterface(Below());
}

TEST_F(LibraryCaseTest, TheMedallionFailsLocksFortyEightFramesAndReArms) {
  WriteCase("medallion");
  CPuzzleMpLibInterface& face = OpenCase("p_mp_libmedallion");
  // Counts {2, 0, 0} sum to 2 of 4, and that alone neither disables nor changes any button.
  PressButton(0);
  PressButton(0);
  // Sum 2 of 4: nothing visible.
  EXPECT_TRUE(ButtonsEnabled(face));
  EXPECT_EQ(ButtonFrames(face), (std::vector<std::int32_t>{0, 0, 0}));
  PressButton(1);
  PressButton(1);
  m_Sounds.clear();
  // The failing press: its release frame is the first of the lock.
  MoveTo(kButtonX[2], kButtonY[2]);
  CCoreTestPeer::SetLeftButtonStates(*m_Core, true, m_Core->Input().PreviousLeftButton());
  Frame();
  CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
  Frame();
  EXPECT_EQ(m_Sounds, (puzzletest::Calls{"play LibButton 1", "play LibFail 1"}));
  // Frame 1 of the lock was the release frame, so this loop runs frames 2 through 47 and checks
  // that the buttons stay disabled and down on each.
  for (int frame = 2; frame < 48; ++frame) {
    ASSERT_FALSE(ButtonsEnabled(face)) << frame;
    EXPECT_EQ(ButtonFrames(face), (std::vector<std::int32_t>{1, 1, 1}));
    Frame();
  }
  EXPECT_FALSE(ButtonsEnabled(face));
  Frame();  // the 48th
  // On the 48th frame the counter re-arms: the buttons are enabled again and show frame 0, the
  // counts are zero and there is no failure.
  EXPECT_TRUE(ButtonsEnabled(face));
  EXPECT_EQ(ButtonFrames(face), (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(face.GetCounter().Counts(), (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(face.GetCounter().Failure(), 0);
}

TEST_F(LibraryCaseTest, APressReleasedOverAnotherButtonCountsBothThePressedOneFirst) {
  WriteCase("medallion");
  // Counts (1, 1, 1): the right button's press opens the case, then the left one's counts too,
  // past the targets' sum: the case fails.
  CPuzzleMpLibInterface& face = OpenCase("p_mp_libmedallion");
  // These presses give counts {1, 1, 1} on the medallion, one short of its targets {1, 1, 2}.
  for (std::size_t b : {0, 1, 2}) PressButton(b);
  m_Sounds.clear();
  // The left button is pressed over the right button and released over the left one. The press on
  // the right opens the case at {1, 1, 2}; the release over the left then counts as well, giving
  // {2, 1, 2}, which is past the sum, so the case fails after opening.
  Click(kButtonX[2], kButtonY[2], kButtonX[0], kButtonY[0]);
  EXPECT_EQ(face.GetCounter().Counts(), (std::array<std::int32_t, 3>{2, 1, 2}));
  EXPECT_TRUE(face.GetCounter().Locked());
  EXPECT_EQ(m_Sounds,
            (puzzletest::Calls{"play LibButton 1", "play LibTurntable 1", "play LibFail 1"}));

  m_Core->StopPuzzleIm();
  m_Core->ShowCursor(true);
  CPuzzleMpLibInterface& cup = OpenCase("p_mp_libcup");
  // On the cup, pressing the centre and releasing over the left counts both, {1, 1, 0}. Only one
  // button sound plays, because only one press went down.
  Click(kButtonX[1], kButtonY[1], kButtonX[0], kButtonY[0]);
  EXPECT_EQ(cup.GetCounter().Counts(), (std::array<std::int32_t, 3>{1, 1, 0}));
  EXPECT_EQ(m_Sounds, (puzzletest::Calls{"play LibButton 1"}));  // one press went down
}

// While the case is shut, a click outside the zone leaves the page once the queue runs, and the
// interface below is current again.
TEST_F(LibraryCaseTest, AClickOutsideTheZoneLeavesAShutCaseAtOnce) {
  WriteCase("cup");
  OpenCase("p_mp_libcup");
  Click(kOutsideX, kOutsideY);
  RunQueue();
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
  EXPECT_EQ(Face(), Below());
}

TEST_F(LibraryCaseTest, AnOpenCasePlaysItsFinalAnimationAndClosesOnFrameThirty) {
  WriteCase("cup");
  CPuzzleMpLibInterface& face = OpenCase("p_mp_libcup");
  for (std::size_t b : {0, 0, 1, 1, 1, 2, 2}) PressButton(b);
  ASSERT_TRUE(face.GetCounter().Matches());
  // The case turns to frame 30 and holds there; the cursor comes back.
  for (int frame = 0; frame < 40 && !CursorShown(); ++frame) Frame();
  ASSERT_TRUE(CursorShown());
  // Two more frames show the case still on frame 30 and not animating, so it is holding there.
  Frame();
  Frame();
  EXPECT_EQ(face.GetCase()->m_CurrentFrame, 30);
  EXPECT_FALSE(face.GetCase()->m_Animate);
  m_Sounds.clear();
  // A click outside an open case does not leave at once. It marks the case solved, plays the
  // turntable, hides the cursor and restarts the case animation in a loop below frame 30.
  Click(kOutsideX, kOutsideY);
  EXPECT_EQ(m_Sounds, (puzzletest::Calls{"play LibTurntable 1"}));
  EXPECT_FALSE(CursorShown());
  EXPECT_TRUE(face.GetCounter().Solved());
  EXPECT_TRUE(face.GetCase()->m_Loop);
  EXPECT_LT(face.GetCase()->m_CurrentFrame, 30);
  RunQueue();
  ASSERT_NE(CCoreTestPeer::CurPage(*m_Core), nullptr);  // still open while the final animation runs
  int frames = 0;
  // The page closes only when the animation reaches frame 30 again. The 40-frame bound keeps a
  // stuck case from looping forever, and the count of at least 28 shows the animation actually
  // replayed.
  while (CCoreTestPeer::CurPage(*m_Core) != nullptr && frames < 40) {
    Frame();
    RunQueue();
    ++frames;
  }
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
  EXPECT_GE(frames, 28);
  EXPECT_TRUE(CursorShown());
}

TEST_F(LibraryCaseTest, ACaseAnimationShortOfFrameThirtyKeepsTheCursorHiddenAndThePageOpen) {
  // With only 20 frames the case stops on frame 19 and never reaches 30, so it never holds or
  // closes. The cursor stays hidden and the page stays open.
  WriteCase("cup", 20);
  CPuzzleMpLibInterface& face = OpenCase("p_mp_libcup");
  for (std::size_t b : {0, 0, 1, 1, 1, 2, 2}) PressButton(b);
  for (int frame = 0; frame < 60; ++frame) Frame();
  RunQueue();
  EXPECT_EQ(face.GetCase()->m_CurrentFrame, 19);
  EXPECT_FALSE(CursorShown());
  EXPECT_NE(CCoreTestPeer::CurPage(*m_Core), nullptr);
  m_Core->ShowCursor(true);
}

// The cursor slot is 11 outside the zone, 0 over the zone and 12 over a button. The order returns
// outside between buttons to show the slot changes back each time.
TEST_F(LibraryCaseTest, TheCursorFollowsTheHoveredWidget) {
  WriteCase("cup");
  OpenCase("p_mp_libcup");
  const struct {
    int x, y;
    std::int32_t slot;
  } cases[] = {{kOutsideX, kOutsideY, 11},
               {kZoneX, kZoneY, 0},
               {kButtonX[1], kButtonY[1], 12},
               {kOutsideX, kOutsideY, 11},
               {kButtonX[2], kButtonY[2], 12}};
  for (const auto& c : cases) {
    MoveTo(c.x, c.y);
    Frame();
    EXPECT_EQ(CCoreTestPeer::CurrentCursor(*m_Core), c.slot) << c.x << "," << c.y;
  }
}

TEST_F(LibraryCaseTest, AVariantOutsideTheTableIsRefusedWithALogLine) {
  WriteCase("cup");
  // Index 6 is past the six-entry table: the page is not kept, the interface below stays current,
  // and a log line names the index.
  Open(new CPuzzleMpLib(6));
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
  EXPECT_EQ(Face(), Below());
  EXPECT_NE(Log().find("CPuzzleMpLibInterface: no display case 6"), std::string::npos);
}

// Without a script, the interface's Create still asks for its "Initialize" as its last step:
// every opening of a case logs the script host's line for a handle it does not hold, once.
TEST_F(LibraryCaseTest, EveryOpeningAsksForTheInitializeOfTheScriptItHasNot) {
  WriteCase("cup");
  // Each opening must add exactly one line, so the line is logged once per opening and not once
  // per frame or per widget.
  for (int opening = 0; opening < 2; ++opening) {
    const std::size_t before = Log().size();
    CPuzzleMpLibInterface& face = OpenCase("p_mp_libcup");
    EXPECT_NE(face.GetButtonSprite(2), nullptr);
    EXPECT_EQ(Log().substr(before),
              "Erreur ( CScriptManager \\ InitializeScript ) : Script introuvable !\n")
        << opening;
    m_Core->StopPuzzleIm();
  }
}

// With the cases' listener script in the data, the interface takes it: it hears its
// "Initialize" at each opening and every widget event, the Enter that each held frame of the
// open case sends among them, and the log stays free of the script host's lines.
TEST_F(LibraryCaseTest, AListenerScriptInTheDataHearsEveryEventInPlaceOfTheLogLines) {
  WriteCase("cup");
  // The listener script is written under the name the interface looks for, so that on opening it
  // is found in place of the missing handle.
  WriteScript(libcase::kListenerScript, puzzletest::kFaceNotes);
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    ClearLog();
    CPuzzleMpLibInterface& face = OpenCase("p_mp_libcup");
    EXPECT_EQ(Global("seen"), "init;");
    for (std::size_t b : {0, 0, 1, 1, 1, 2, 2}) PressButton(b);
    // Forty frames are enough for the 31-frame case to reach the hold frame.
    for (int frame = 0; frame < 40; ++frame) Frame();
    ASSERT_EQ(face.GetCase()->m_CurrentFrame, libcase::kHoldFrame);
    // "seen" is reset so that only the events of the five held frames are counted.
    SetScriptGlobalString("seen", "");
    for (int frame = 0; frame < 5; ++frame) Frame();
    // The buttons are disabled: the zone under them is entered again.
    EXPECT_EQ(Global("seen"),
              "PuzzleZone Enter;PuzzleZone Enter;PuzzleZone Enter;"
              "PuzzleZone Enter;PuzzleZone Enter;");
    EXPECT_EQ(Log().find("Erreur"), std::string::npos) << Log();
    m_Core->StopPuzzleIm();
    SetScriptGlobalString("seen", "");
  }
}

TEST_F(LibraryCaseTest, DialogueLinesPlayInTheInterfaceBelow) {
  WriteCase("cup");
  auto& below = m_Below;
  CPuzzleMpLibInterface& face = OpenCase("p_mp_libcup");
  below.m_Calls.clear();
  // A line is forwarded to the interface below, which accepts it, and the stop and draw calls that
  // follow are forwarded there too.
  EXPECT_TRUE(face.PlayDialog("line", 1, 1, 0xFFFFFFFF, nullptr));
  face.StopDialog();
  face.Draw();
  EXPECT_EQ(below.m_Calls, "dialog line;stop;draw;");
}

}  // namespace
