// Screen transitions over a 640 x 480 back buffer of fake surfaces: the blend factor, the ends,
// the switch, restarts, the display rebuild and the fade to black's notification.
#include "ui/transition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/core_test_peer.h"
#include "tests/ui/screen_fixture.h"

namespace {

constexpr char kMissingScriptLine[] = "ActionNotifyScript ) : Script introuvable";

class TransitionTest : public uitest::ScreenTest {
 protected:
  // Each channel of an x8r8g8b8 colour.
  static std::uint32_t Grey(std::uint32_t level) { return level * 0x010101u; }
  void Screen(std::uint32_t colour) { BackBuffer.Clear(colour); }
  // Notifications posted since the last call, by the lines their missing script logs.
  int Posted() {
    ClearLog();
    m_Core->Scripts().DispatchActionNotify();
    int count = 0;
    for (std::size_t at = Log().find(kMissingScriptLine); at != std::string::npos;
         at = Log().find(kMissingScriptLine, at + 1)) {
      ++count;
    }
    return count;
  }
};

TEST_F(TransitionTest, TheFadeBlendsTheOldPictureIntoTheNewFrameByProgress) {
  CFadeTransition fade;
  Screen(Grey(200));
  fade.Start();
  EXPECT_FALSE(fade.IsFinished());
  Screen(Grey(0));
  EXPECT_TRUE(fade.Update(1000));  // the first step switches it on and starts the clock
  EXPECT_EQ(fade.GetProgress(), 0.0f);
  fade.Update(1500);
  EXPECT_FALSE(fade.Draw());
  // f = 255 - trunc(127.5) = 128: 0 + 128 * 200 / 256.
  EXPECT_EQ(Pixel(10, 10) & 0xFFFFFF, Grey(100));
}

// The engine's millisecond clock wraps after 24.8 days: a fade that starts just before and goes on
// after goes on by the time that passed.
TEST_F(TransitionTest, AFadeAcrossTheClocksWrapGoesOnByTheTimeThatPassed) {
  CFadeTransition fade;
  fade.Start();
  fade.Update(2147483400);   // the clock as 32-bit milliseconds, 247 ms before its wrap
  fade.Update(-2147483396);  // 500 ms later
  EXPECT_FLOAT_EQ(fade.GetProgress(), 0.5f);
  EXPECT_FALSE(fade.IsFinished());
}

TEST_F(TransitionTest, ExactlyTheEndIsNotDoneAndTheNextFrameEnds) {
  CFadeTransition fade;
  Screen(Grey(200));
  fade.Start();
  Screen(Grey(40));
  fade.Update(0);
  fade.Update(1000);
  EXPECT_FALSE(fade.Draw());
  EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, Grey(40));  // the new frame itself
  fade.Update(1016);
  EXPECT_TRUE(fade.Draw());
  EXPECT_TRUE(fade.IsFinished());
  EXPECT_EQ(fade.GetProgress(), 1.0f);
}

TEST_F(TransitionTest, ShortOrNoDurationEndsOnTheFirstActiveFrameDrawnAtItsEnd) {
  for (const std::int32_t duration : {10, 0, -5}) {
    SCOPED_TRACE(duration);
    CFadeTransition fade;
    fade.SetParams(&duration);
    Screen(Grey(200));
    fade.Start();
    Screen(Grey(30));
    fade.Update(100);
    fade.Update(116);
    EXPECT_TRUE(fade.Draw());
    EXPECT_EQ(fade.GetProgress(), 1.0f);
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, Grey(30));
  }
}

TEST_F(TransitionTest, SwitchedOffItFreezesUntilSwitchedOnAndThenEndsAtOnceWhenLate) {
  CFadeTransition fade;
  Screen(Grey(200));
  fade.Start();
  fade.Update(0);
  fade.SetActive(false);
  Screen(Grey(10));
  EXPECT_FALSE(fade.Update(5000));
  EXPECT_EQ(fade.GetProgress(), 0.0f);
  EXPECT_FALSE(fade.Draw());
  EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, Grey(10));  // shown as drawn
  fade.SetActive(true);
  fade.Update(5016);
  EXPECT_TRUE(fade.Draw());
}

TEST_F(TransitionTest, SwitchingOffBeforeTheFirstStepHasNoEffect) {
  CFadeTransition fade;
  fade.Start();
  fade.SetActive(false);
  EXPECT_TRUE(fade.Update(0));
  EXPECT_TRUE(fade.IsActive());
}

TEST_F(TransitionTest, AGreenRunOtherThan565Or8BlendsNothing) {
  OpenScreen(CPixelFormat(kPixelFormatA4R4G4B4));
  CFadeTransition fade;
  CBlackFadeTransition black;
  BackBuffer.Clear(0xFFF);
  fade.Start();
  black.Start();
  BackBuffer.Clear(0xFF112233);
  const std::uint32_t drawn = Pixel(3, 3);
  fade.Update(0);
  fade.Update(500);
  fade.Draw();
  EXPECT_EQ(Pixel(3, 3), drawn);  // the new frame
  black.Update(0);
  black.Update(100);
  black.Draw();
  EXPECT_EQ(Pixel(3, 3) & 0xFFF, 0u);  // black
  EXPECT_NE(drawn & 0xFFF, 0u);
}

TEST_F(TransitionTest, TheCrossFadeTakesTheNewPictureOnceAndBlendsFromTheUntouchedOldOne) {
  CCrossFadeTransition cross;
  Screen(Grey(0));
  cross.Start();
  Screen(Grey(200));
  cross.Update(0);
  cross.Update(500);
  EXPECT_FALSE(cross.Draw());
  // f = trunc(127.5) = 127: 0 + 127 * 200 / 256.
  EXPECT_EQ(Pixel(2, 2) & 0xFFFFFF, Grey(99));
  Screen(Grey(50));  // later frames do not show
  cross.Update(500);
  cross.Draw();
  EXPECT_EQ(Pixel(2, 2) & 0xFFFFFF, Grey(99));
}

TEST_F(TransitionTest, RestartingARunningTransitionTakesTheOldPictureAnew) {
  CFadeTransition fade;
  Screen(Grey(200));
  fade.Start();
  fade.Update(0);
  fade.Update(900);
  Screen(Grey(100));
  fade.Start();
  EXPECT_FALSE(fade.IsFinished());
  Screen(Grey(0));
  fade.Update(2000);  // the clock starts again here
  EXPECT_EQ(fade.GetProgress(), 0.0f);
  fade.Draw();
  EXPECT_EQ(Pixel(0, 0) & 0xFFFFFF, Grey(99));  // 255 * 100 / 256
}

TEST_F(TransitionTest, TheFadeToBlackTellsItsScriptAtTheEndAndAgainWhenDone) {
  CBlackFadeTransition black;
  const std::int32_t params[] = {500, 77};
  black.SetParams(params);
  EXPECT_EQ(black.GetScriptId(), 77);
  Screen(Grey(200));
  black.Start();
  black.Update(0);
  black.Update(250);
  black.Draw();
  EXPECT_EQ(Posted(), 0);
  EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, Grey(100));  // 0 + 128 * 200 / 256 (f = 255 - 127)
  black.Update(500);
  EXPECT_FALSE(black.Draw());
  EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, 0u);
  EXPECT_EQ(Posted(), 1);
  black.Update(516);
  EXPECT_TRUE(black.Draw());
  EXPECT_EQ(Posted(), 1);
}

TEST_F(TransitionTest, TheFadeToBlackWithoutAScriptTellsNobody) {
  CBlackFadeTransition black;
  const std::int32_t params[] = {500, -1};
  black.SetParams(params);
  black.Start();
  black.Update(0);
  black.Update(500);
  black.Draw();
  black.Update(600);
  EXPECT_TRUE(black.Draw());
  EXPECT_EQ(Posted(), 0);
}

TEST_F(TransitionTest, ReleasedPicturesBlendNothingAndRestoredOnesGoOnEmpty) {
  for (const std::uint32_t id : {kPixelFormatX8R8G8B8, kPixelFormatR5G6B5, kPixelFormatR5G5B5}) {
    SCOPED_TRACE(id);
    OpenScreen(CPixelFormat(id));
    CCrossFadeTransition cross;
    Screen(0xFFFF);
    cross.Start();
    cross.ReleaseDisplay();
    cross.Update(0);
    cross.Update(300);
    EXPECT_FALSE(cross.Draw());  // no pictures: nothing is blended, the clock goes on
    cross.RestoreDisplay();
    cross.Update(400);
    EXPECT_FALSE(cross.Draw());
    EXPECT_EQ(Pixel(0, 0), 0u);  // the restored pictures hold nothing
    cross.Update(1100);
    EXPECT_TRUE(cross.Draw());
  }
}

}  // namespace
