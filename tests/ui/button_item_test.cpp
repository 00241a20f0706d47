// The button item: label colours and sprite frames by state, "Focus" and "Clic" for the script,
// the consumed press, both forms of Create with their placements, moving, and the hover text.
#include "ui/button_item.h"

#include <gtest/gtest.h>

#include <string>

#include "support/core_test_peer.h"
#include "ui/sprite_fixture.h"

namespace {

class ButtonItemTest : public uitest::SpriteTest {
 protected:
  // Both sprite files are 64 x 48, which is 0.1 x 0.1 of the 640 x 480 screen; Two.vyx has 2
  // frames and Four.vyx has 4.
  void SetUp() override {
    SpriteTest::SetUp();
    MakeFonts();
    WriteSprite("vyx\\Two.vyx", uitest::SpriteFile(2, 64, 48));
    WriteSprite("vyx\\Four.vyx", uitest::SpriteFile(4, 64, 48));
  }
  void TearDown() override {
    // Releases the mouse so that a test ending with a press does not carry it into the next one.
    SetMouseButtons(0);
    SpriteTest::TearDown();
  }
  // A button at (0.25, 0.25) of the 640 x 480 screen, 64 x 48 pixels of sprite and a label.
  void Make(CButtonItem& button, const char* sprite, const char* label = "OK") {
    ASSERT_TRUE(button.Create("Btn", sprite, 0, label, 0, 4, 0.25f, 0.25f, 0.1f, 0.1f, false));
  }
  // (180, 130) is (0.28125, 0.271) of the screen, inside the button's square from 0.25 to 0.35;
  // (600, 450) lies outside it.
  void MouseOver() { MousePosition = {180, 130}; }
  void MouseAway() { MousePosition = {600, 450}; }
  void Press(bool down) {
    // The core's left-button state is set to `down`, with its current state given as the second
    // argument, and the fixture's buttons are set to match.
    CCoreTestPeer::SetLeftButtonStates(*m_Core, down, m_Core->Input().LeftButton());
    SetMouseButtons(down ? 1 : 0);
  }
  // Notifications are queued by Update and reach the recording script only when dispatched, so
  // each call returns what was sent since the last dispatch.
  std::string Delivered() {
    m_Core->Scripts().DispatchActionNotify();
    return Seen();
  }
};

TEST_F(ButtonItemTest, TheLabelTakesTheColourOfEachState) {
  CButtonItem button;
  // An empty sprite name gives a button with a label and no sprite item.
  Make(button, "", "Quit");
  ASSERT_NE(button.GetText(), nullptr);
  EXPECT_EQ(button.GetSprite(), nullptr);
  button.Update(0);
  EXPECT_EQ(button.GetText()->m_Colour, 0xFFFFFFFFu);
  MouseOver();
  button.Update(10);
  EXPECT_EQ(button.GetText()->m_Colour, 0xFFC4544Bu);
  MouseAway();
  button.Update(20);
  EXPECT_EQ(button.GetText()->m_Colour, 0xFFFFFFFFu);
  button.SetEnabled(false);
  button.Update(30);
  EXPECT_EQ(button.GetText()->m_Colour, 0xFFC0C0C0u);
}

TEST_F(ButtonItemTest, TheSpriteFrameFollowsTheState) {
  struct Case {
    const char* file;
    std::int32_t normal, hover, held, disabled;
  };
  // Two.vyx shows frame 1 for hover, held and disabled alike, while Four.vyx uses frame 1 for
  // hover, 3 for held and 2 for disabled.
  const Case cases[] = {{"vyx\\Two.vyx", 0, 1, 1, 1}, {"vyx\\Four.vyx", 0, 1, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CButtonItem button;
    Make(button, c.file, "");
    CVyxItem& sprite = *button.GetSprite();
    MouseAway();
    button.Update(0);
    EXPECT_EQ(sprite.m_CurrentFrame, c.normal);
    MouseOver();
    button.Update(10);
    EXPECT_EQ(sprite.m_CurrentFrame, c.hover);
    Press(true);
    button.Update(20);
    EXPECT_EQ(sprite.m_CurrentFrame, c.held);
    button.Update(30);  // still held
    EXPECT_EQ(sprite.m_CurrentFrame, c.held);
    Press(false);
    // The button is released before being disabled, so frame 2 of Four.vyx is the disabled frame
    // rather than a held one.
    button.SetEnabled(false);
    button.Update(40);
    EXPECT_EQ(sprite.m_CurrentFrame, c.disabled);
  }
}

TEST_F(ButtonItemTest, TheScriptHearsFocusOnceEachWayAndOneClicPerPress) {
  const std::int32_t script = RecordingScript();
  CButtonItem button;
  Make(button, "vyx\\Two.vyx");
  button.SetScriptId(script);
  button.SetNotify(true, 0);
  MouseOver();
  button.Update(0);
  // The second update while hovering sends no second Focus, so only one appears.
  button.Update(10);
  EXPECT_EQ(Delivered(), "Btn Focus 1;");
  Press(true);
  button.Update(20);
  EXPECT_FALSE(m_Core->Input().LeftButton());  // consumed for what is updated after it
  // Still held: no second Clic. A new Clic needs a release (40) and a new press (50).
  button.Update(30);
  EXPECT_EQ(Delivered(), "Btn Clic 0;");
  Press(false);
  button.Update(40);
  Press(true);
  button.Update(50);
  EXPECT_EQ(Delivered(), "Btn Clic 0;");
  Press(false);
  MouseAway();
  // Leaving takes two updates, like entering, and yields one Focus 0.
  button.Update(60);
  button.Update(70);
  EXPECT_EQ(Delivered(), "Btn Focus 0;");
}

TEST_F(ButtonItemTest, AHiddenCursorOrButtonIgnoresTheMouse) {
  CButtonItem button;
  Make(button, "", "OK");
  MouseOver();
  // With the cursor hidden, the mouse over the button neither changes the colour nor sets
  // m_Hovered.
  m_Core->ShowCursor(false);
  button.Update(0);
  EXPECT_EQ(button.GetText()->m_Colour, 0xFFFFFFFFu);
  EXPECT_FALSE(button.m_Hovered);
  m_Core->ShowCursor(true);
  button.SetVisible(false);
  button.Update(10);
  EXPECT_FALSE(button.m_Hovered);
}

TEST_F(ButtonItemTest, TheSecondFormPlacesSpriteAndLabelInItsRectangle) {
  struct Case {
    std::int32_t placement;
    float x, y;  // of the 64 x 48 sprite in the rectangle (0.2, 0.2) to (0.6, 0.5)
    std::int32_t horizontal, vertical;
  };
  const float sw = 0.1f;
  const float sh = 0.1f;
  // The rectangle spans 0.2 to 0.6 across and 0.2 to 0.5 down, centred at (0.4, 0.35), and the
  // sprite is 0.1 x 0.1. For example, placement 4 centres the sprite at (0.35, 0.30), and
  // placement 1 puts it at bottom centre, (0.35, 0.4).
  const Case cases[] = {{0, 0.4f - sw * 0.5f, 0.2f, 2, 0},
                        {1, 0.4f - sw * 0.5f, 0.5f - sh, 2, 1},
                        {2, 0.2f, 0.35f - sh, 0, 2},
                        {3, 0.4f - sw * 0.5f, 0.35f - sh, 1, 2},
                        {4, 0.4f - sw * 0.5f, 0.35f - sh * 0.5f, 2, 2},
                        {5, 0.6f - sw, 0.2f, 1, 0},
                        {6, 0.2f, 0.2f, 0, 0},
                        {9, 0.2f, 0.5f - sh, 0, 1},
                        {10, 0.6f - sw, 0.5f - sh, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    CButtonItem button;
    ASSERT_TRUE(button.Create("Btn", "vyx\\Two.vyx", c.placement, "Go", 0, c.placement, 0.2f, 0.2f,
                              0.4f, 0.3f, true));
    EXPECT_NEAR(button.GetSprite()->GetX(), c.x, 1e-5f);
    EXPECT_NEAR(button.GetSprite()->GetY(), c.y, 1e-5f);
    EXPECT_TRUE(button.GetSprite()->m_PixelTest);
    const CTxtItem& text = *button.GetText();
    EXPECT_EQ(text.m_HorizontalAlign, c.horizontal);
    EXPECT_EQ(text.m_VerticalAlign, c.vertical);
    CTxtItem& label = *button.GetText();
    // Whatever the placement, the label keeps the whole rectangle and places itself only by its
    // alignment.
    EXPECT_FLOAT_EQ(label.GetX(), 0.2f);
    EXPECT_FLOAT_EQ(label.GetWidth(), 0.4f);
    EXPECT_FLOAT_EQ(label.GetHeight(), 0.3f);
  }
  // Placements 7, 8 and 11 make Create fail and log its error.
  for (const std::int32_t bad : {7, 8, 11}) {
    SCOPED_TRACE(bad);
    ClearLog();
    CButtonItem button;
    EXPECT_FALSE(
        button.Create("Btn", "vyx\\Two.vyx", bad, "Go", 0, 0, 0.2f, 0.2f, 0.4f, 0.3f, false));
    EXPECT_EQ(Log(), "Erreur( CButtonItem \\ Create ) : Erreur creation du bouton !\n");
  }
}

TEST_F(ButtonItemTest, TheFirstFormSetsTheLabelBesideThePicture) {
  CButtonItem button;
  // The numbers give a gap of 0.01, a position of (0.1, 0.2), a label drop of 0.02 and a mode of
  // 3. "OK" is 21 pixels wide, which gives a width of 0.0328 + 0.01 + 0.1 and a label x of 0.1 +
  // 0.1 + 0.01 = 0.21.
  ASSERT_TRUE(button.Create("Btn", "vyx\\Two.vyx", "OK", 0, 0.01f, 0.1f, 0.2f, 640, 480, 0.02f, 3));
  const float spriteWidth = 0.1f;
  const float textWidth = 21.0f / 640.0f;
  EXPECT_FLOAT_EQ(button.GetWidth(), textWidth + 0.01f + spriteWidth);
  EXPECT_FLOAT_EQ(button.GetHeight(), 0.1f);
  EXPECT_FLOAT_EQ(button.GetSprite()->GetY(), 0.2f);
  EXPECT_FLOAT_EQ(button.GetText()->GetX(), 0.1f + spriteWidth + 0.01f);
  EXPECT_FLOAT_EQ(button.GetText()->GetY(), 0.22f);

  CButtonItem plain;
  ASSERT_TRUE(plain.Create("Btn", "vyx\\Two.vyx", "OK", 0, 0.01f, 0.1f, 0.2f, 640, 480, 0.02f, 0));
  // With mode 0 the label sits at 0.1 + 0.01 = 0.11, the gap alone past the button's x.
  EXPECT_FLOAT_EQ(plain.GetText()->GetX(), 0.11f);

  CButtonItem none;
  // A button with neither label nor sprite is refused.
  EXPECT_FALSE(none.Create("Btn", "", "", 0, 0, 0, 0, 640, 480, 0, 0));
  EXPECT_EQ(Log(),
            "Erreur( CButtonItem \\ Create ) : Erreur vous ne pouvez pas créer de bouton sans "
            "texte ni sprite !\n");
}

TEST_F(ButtonItemTest, MovingMovesSpriteAndLabel) {
  CButtonItem button;
  Make(button, "vyx\\Two.vyx");
  const float spriteX = button.GetSprite()->GetX();
  const float textY = button.GetText()->GetY();
  button.SetPosition(0.3f, 0.4f);
  // (0.25, 0.25) to (0.3, 0.4) moves the button by (0.05, 0.15), and sprite and label each move by
  // that same amount.
  EXPECT_NEAR(button.GetSprite()->GetX(), spriteX + 0.05f, 1e-6f);
  EXPECT_NEAR(button.GetText()->GetY(), textY + 0.15f, 1e-6f);
}

TEST_F(ButtonItemTest, TheHoverTextStaysOnTheScreen) {
  struct Case {
    float x, y;
    float expectedX, expectedY;
  };
  const float hw = 31.0f / 640.0f;  // "Tip": three characters and the right edge
  const float hh = 14.0f / 480.0f;
  // At x = -0.2 the text is pulled back onto the left edge. At x = 0.9 its right edge is held at
  // 0.95. At y = 0.99 its bottom is held at 1.0, while across it stays centred on the button's
  // middle, 0.55.
  const Case cases[] = {
      {-0.2f, 0.0f, 0.0078125f, 0.001f},
      {0.9f, 0.5f, 0.95f - hw, 0.5f - hh * 0.5f},
      {0.5f, 0.99f, 0.5f + 0.05f - hw * 0.5f, 1.0f - hh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    CButtonItem button;
    Make(button, "vyx\\Two.vyx");
    button.m_HoverText.reset(new CTxtItem());
    ASSERT_TRUE(button.m_HoverText->Create("Tip", "Tip", 0, &button.m_NormalColour, 0, 0, 0, 0,
                                           -1.0f, -1.0f));
    button.m_ShowHoverText = true;
    button.SetPosition(c.x, c.y);
    EXPECT_NEAR(button.m_HoverText->GetX(), c.expectedX, 1e-5f);
    EXPECT_NEAR(button.m_HoverText->GetY(), c.expectedY, 1e-5f);
  }
  CButtonItem low;
  Make(low, "vyx\\Two.vyx");
  low.m_HoverText.reset(new CTxtItem());
  // The text is created with a height of 0.5; SetPosition measures it again, so the bottom kept on
  // screen is that of the measured text.
  ASSERT_TRUE(low.m_HoverText->Create("Tip", "Tip", 0, &low.m_NormalColour, 0, 0, 0, 0, -1, 0.5f));
  low.m_ShowHoverText = true;
  low.SetPosition(0.5f, 0.99f);  // measured again: the height is the text's
  EXPECT_LE(low.m_HoverText->GetY() + low.m_HoverText->GetHeight(), 1.0f + 1e-6f);
}

}  // namespace
