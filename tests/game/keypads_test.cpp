// The three keypads opened through the page factory: their files, the press that reaches the
// interface script twice, the buttons' animation, the cursor forced while one is open, refused
// dialogue lines, the orders of their frame and a display rebuild while one is open.
#include "game/puzzles/keypads.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/input.h"
#include "game/page_factory.h"
#include "support/core_test_peer.h"
#include "tests/game/puzzle_fixture.h"

namespace {

using puzzletest::ColourSprite;

constexpr const char* kDigits[] = {"zero", "one", "two",   "three", "four",
                                   "five", "six", "seven", "eight", "nine"};
constexpr std::uint32_t kBackdrop = 0x336699;

// Button d of keypad k is 50 + d pixels wide and 30 + k high, so its file can be told by its
// size, and paints in its own colour.
std::uint32_t ButtonColour(int digit) { return 0x100000u * std::uint32_t(digit + 1) + 0x40; }

class KeypadTest : public puzzletest::PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    for (int k = 1; k <= 3; ++k) {
      const std::string n = std::to_string(k);
      WriteScript("scp\\PuzzleJaKeypad" + n + ".scp");
      WriteScript("scp\\PuzzleJaKeypad" + n + "Interface.scp");
      WritePicture("Jpg\\p_ja_keypad" + n + "_bg.jpg", 200, 150);
      for (int d = 0; d < 10; ++d) {
        WriteSprite("vyx\\p_ja_keypad" + n + "_b_" + kDigits[d] + ".VYX",
                    ColourSprite(ButtonColour(d), 2, 50 + d, 30 + k, {1, 1}));
      }
    }
    Seen();
  }
  CKeypadInterface* OpenKeypad(int k) {
    Open(MakePage("p_ja_keypad" + std::to_string(k)));
    return dynamic_cast<CKeypadInterface*>(m_Core->GetCurInterface());
  }
  CVyxItem* Button(int digit) {
    return dynamic_cast<CVyxItem*>(
        m_Core->GetRegisteredItem(("VYX_Button" + std::to_string(digit)).c_str()));
  }
};

TEST_F(KeypadTest, EachKeypadShowsItsOwnFilesUnderItsNames) {
  const char* pictures[] = {"JaKeypad1ViewBG", "JaKeypad2ViewBG", "JaKeypad1ViewBG"};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    CKeypadInterface* keypad = OpenKeypad(k);
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core)->GetName(), "CPuzzleJaKeypad" + std::to_string(k));
    EXPECT_EQ(keypad->GetPrevious(), &m_Below);
    EXPECT_EQ(Seen(), "init;");  // the interface script's; the page script hears nothing
    EXPECT_EQ(CursorFile(11), puzzle::kGoBackCursor);

    const auto* picture =
        dynamic_cast<const CJpegItem*>(m_Core->GetRegisteredItem(pictures[k - 1]));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetFileName(), "Jpg\\p_ja_keypad" + std::to_string(k) + "_bg.jpg");

    ASSERT_EQ(keypad->GetRoot()->Children().size(), 1u);
    const CWidget& zone = *keypad->GetRoot()->Children().front();
    EXPECT_EQ(zone.GetName(), "PuzzleZone");
    EXPECT_NEAR(zone.m_X * kWidth, 40.0f, 1e-3f);
    EXPECT_NEAR(zone.m_Y * kHeight, 50.0f, 1e-3f);
    EXPECT_NEAR(zone.m_Width * kWidth, 720.0f, 1e-3f);
    EXPECT_NEAR(zone.m_Height * kHeight, 380.0f, 1e-3f);

    for (int d = 0; d < 10; ++d) {
      CVyxItem* button = Button(d);
      ASSERT_NE(button, nullptr) << d;
      EXPECT_NEAR(button->GetWidth() * kWidth, 50.0f + d, 1e-3f);
      EXPECT_NEAR(button->GetHeight() * kHeight, 30.0f + k, 1e-3f);
      EXPECT_TRUE(button->IsVisible());
      EXPECT_TRUE(button->GetNotify());
      EXPECT_FALSE(button->m_Loop);
      EXPECT_FALSE(button->m_Animate);
      EXPECT_FALSE(button->m_PixelTest);
      EXPECT_EQ(button->GetScriptId(), keypad->GetScriptId());
    }
    // No dialogue line plays over a keypad, and the interface below is not asked.
    EXPECT_FALSE(keypad->PlayDialog("line", 1, 1200, 0xFFFFFFFF, nullptr));
    keypad->StopDialog();
    EXPECT_EQ(m_Below.m_Calls, "");

    Close();
    EXPECT_EQ(m_Core->GetCurInterface(), &m_Below);
    // The interface script's (its teardown, then the host's deletion), then the page's.
    EXPECT_EQ(Seen(), "uninit;uninit;uninit;");
    EXPECT_EQ(CursorFile(11), puzzle::kGoCloserCursor);
    EXPECT_EQ(m_Core->GetRegisteredItem(pictures[k - 1]), nullptr);
    EXPECT_EQ(Button(0), nullptr);
    EXPECT_EQ(Button(9), nullptr);
  }
}

TEST_F(KeypadTest, APressReachesTheScriptAsTheZonesClicThenAsTheTopButtonsOnly) {
  CKeypadInterface* keypad = OpenKeypad(1);
  ASSERT_NE(keypad, nullptr);
  Seen();
  // Inside the zone and inside every button, whose rectangles all start at (0, 37).
  MousePosition = {45, 55};
  CCoreTestPeer::SetLeftButtonStates(*m_Core, true, false);
  keypad->Update(100);
  std::string want = "PuzzleZone Enter  0;PuzzleZone Clic  1;update;VYX_Button0 1 1;";
  for (int d = 1; d < 10; ++d) want += "VYX_Button" + std::to_string(d) + " 1 0;";
  EXPECT_EQ(Seen(), want);
  EXPECT_FALSE(m_Core->Input().LeftButton());
  // The keypad does not run the interface below.
  EXPECT_EQ(m_Below.m_Calls, "");
}

TEST_F(KeypadTest, AnAnimatedButtonStopsOnItsLastFrame) {
  CKeypadInterface* keypad = OpenKeypad(2);
  ASSERT_NE(keypad, nullptr);
  CVyxItem* button = Button(4);
  keypad->Update(1000);
  keypad->Update(1000 + 5 * puzzle::kSpritePeriod);
  EXPECT_EQ(button->m_CurrentFrame, 0);  // stopped until the script starts it
  button->AnimSprite(true);
  keypad->Update(1000 + 6 * puzzle::kSpritePeriod);  // the first period starts
  for (int t = 2; t < 8; ++t) {
    keypad->Update(1000 + 5 * t * puzzle::kSpritePeriod);
    EXPECT_EQ(button->m_CurrentFrame, 1) << t;
  }
}

TEST_F(KeypadTest, TheKeypadCursorIsForcedEveryFrameAndTheNormalOneComesBack) {
  CKeypadInterface* keypad = OpenKeypad(1);
  ASSERT_NE(keypad, nullptr);
  for (int frame = 0; frame < 2; ++frame) {
    m_Core->SetCursorOverride(false);
    m_Core->SetCursorOverrideSlot(3);  // a script's change lasts one frame
    keypad->Update(100 + frame);
    EXPECT_TRUE(m_Core->Input().CursorOverride());
    EXPECT_EQ(m_Core->Input().CursorOverrideSlot(), 14);
  }
  m_Core->SetCursorOverrideSlot(5);
  Close();
  EXPECT_FALSE(m_Core->Input().CursorOverride());
  EXPECT_EQ(m_Core->Input().CursorOverrideSlot(), 8);
}

TEST_F(KeypadTest, PictureButtonsThenTheInterfaceBelowAreDrawn) {
  CKeypadInterface* keypad = OpenKeypad(1);
  ASSERT_NE(keypad, nullptr);
  BackBuffer.Clear(0xFF000000 | kBackdrop);
  keypad->Draw();
  EXPECT_EQ(PixelAt(45, 55), ButtonColour(9));  // the last button over the others
  EXPECT_EQ(PixelAt(58, 55), ButtonColour(9));
  EXPECT_NE(PixelAt(150, 150), kBackdrop);  // the picture
  EXPECT_EQ(PixelAt(150, 10), kBackdrop);   // the band above it
  EXPECT_EQ(m_Below.m_Calls, "draw;");
  // The page under the interface draws black.
  CCoreTestPeer::CurPage(*m_Core)->Draw();
  EXPECT_EQ(PixelAt(150, 10), 0u);
}

TEST_F(KeypadTest, ADisplayRebuildLeavesThePictureWhereItWasAndDrawable) {
  CKeypadInterface* keypad = OpenKeypad(3);
  ASSERT_NE(keypad, nullptr);
  // The core's order: registered items first, then the interface, which passes them on again.
  m_Core->ReleaseItems();
  keypad->ReleaseDisplay();
  EXPECT_EQ(Button(0)->GetSprite(), nullptr);
  keypad->RestoreDisplay();
  m_Core->RestoreItems();
  EXPECT_EQ(m_Below.m_Calls, "release;restore;");
  auto* picture = dynamic_cast<CJpegItem*>(m_Core->GetRegisteredItem("JaKeypad1ViewBG"));
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->IsReady());
  EXPECT_NEAR(picture->GetY() * kHeight, 37.0f, 1e-3f);
  EXPECT_NE(Button(0)->GetSprite(), nullptr);
  BackBuffer.Clear(0xFF000000 | kBackdrop);
  keypad->Draw();
  EXPECT_NE(PixelAt(150, 150), kBackdrop);
  EXPECT_EQ(PixelAt(150, 10), kBackdrop);
  EXPECT_EQ(PixelAt(45, 55), ButtonColour(9));
}

// A script may give the picture a script and a notify target by its name; the keypad's frame
// updates its zone and buttons only, so the picture never tells of the mouse over it.
TEST_F(KeypadTest, ThePictureIsNotUpdatedSoItTellsNoScriptOfTheMouse) {
  WriteScript("scp\\PuzzleJaKeypad1Interface.scp", puzzletest::kPageNotes,
              "function PUZZLEJAKEYPAD1INTERFACE.ActionNotify(n, e, v, c)"
              " seen = seen .. 'action ' .. n .. ' ' .. e .. ';' end\n");
  CKeypadInterface* keypad = OpenKeypad(1);
  ASSERT_NE(keypad, nullptr);
  auto* picture = dynamic_cast<CJpegItem*>(m_Core->GetRegisteredItem("JaKeypad1ViewBG"));
  ASSERT_NE(picture, nullptr);
  picture->SetScriptId(keypad->GetScriptId());
  picture->SetNotify(true, reinterpret_cast<std::uintptr_t>(keypad));
  m_Core->ShowCursor(true);
  MousePosition = {150, 150};  // over the picture, under no button
  Seen();
  for (std::int32_t ms : {100, 200}) keypad->Update(ms);
  m_Core->Scripts().DispatchActionNotify();
  const std::string seen = Seen();
  EXPECT_EQ(seen.find("action"), std::string::npos) << seen;
  // The picture itself would have told: the frame is what leaves it out.
  picture->Update(300);
  m_Core->Scripts().DispatchActionNotify();
  EXPECT_NE(Seen().find("action JaKeypad1ViewBG Focus;"), std::string::npos);
}

}  // namespace
