// The vertical slider: a drag moves the value one unit per pixel within the range with the cursor
// hidden, "Scroll" on every update of the drag and none at the grab, and the knob placed by the
// value after each update.
#include "ui/slider_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/core_test_peer.h"
#include "ui/sprite_fixture.h"

namespace {

class SliderTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    // A 600-pixel-high screen, so one pixel of motion is one unit.
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = 800;
    facts.m_ScreenHeight = 600;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    // 16 x 24 pixels over the 640 x 480 reference: 0.025 x 0.05 of the screen.
    WriteSprite("vyx\\Knob.vyx", uitest::SpriteFile(1, 16, 24));
    ASSERT_TRUE(m_Slider.Create("Sld", "vyx\\Knob.vyx", 0.5f, 0.1f, 0.1f, 0.5f));
    m_Slider.SetScriptId(RecordingScript());
    m_Slider.SetNotify(true, 0);
  }
  void TearDown() override {
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
    m_Slider.Reset();
    SpriteTest::TearDown();
  }
  void Step(std::int32_t y, bool down) {
    MousePosition = {440, y};
    CCoreTestPeer::SetLeftButtonStates(*m_Core, down, m_Core->Input().PreviousLeftButton());
    m_Slider.Update(m_Now += 10);
  }
  std::string Delivered() {
    m_Core->Scripts().DispatchActionNotify();
    return Seen();
  }

  CVerticalSliderItem m_Slider;
  std::int32_t m_Now = 0;
};

TEST_F(SliderTest, ADragAddsOneUnitAPixelUpToTheMaximum) {
  m_Slider.m_Value = 20.0f;
  Step(130, false);  // the knob now covers rows 120 to 149
  EXPECT_FLOAT_EQ(m_Slider.GetKnob().GetY(), 0.2f);
  Step(130, true);
  EXPECT_TRUE(m_Slider.IsDragging());
  EXPECT_FALSE(m_Core->Input().CursorVisibility().m_Shown);
  EXPECT_EQ(Delivered(), "");  // none at the grab
  Step(160, true);
  EXPECT_NEAR(m_Slider.m_Value, 50.0f, 1e-3f);
  Step(160, true);
  EXPECT_NEAR(m_Slider.m_Value, 50.0f, 1e-3f);
  EXPECT_EQ(Delivered(), "Sld Scroll 0;Sld Scroll 0;");
  Step(590, true);
  EXPECT_FLOAT_EQ(m_Slider.m_Value, 100.0f);
  EXPECT_FLOAT_EQ(m_Slider.GetKnob().GetY(), 0.6f);
  Step(10, true);
  EXPECT_FLOAT_EQ(m_Slider.m_Value, 0.0f);
  EXPECT_EQ(Delivered(), "Sld Scroll 0;Sld Scroll 0;");
  // The releasing update shows the cursor and ends the drag without an event.
  Step(10, false);
  EXPECT_FALSE(m_Slider.IsDragging());
  EXPECT_TRUE(m_Core->Input().CursorVisibility().m_Shown);
  EXPECT_EQ(Delivered(), "");
}

// The cursor hidden for a drag comes back however the slider goes in the middle of it: the
// interaction switch would otherwise stay off for every item and the interface.
TEST_F(SliderTest, ASliderResetOrDeletedWhileDraggedShowsTheCursorAgain) {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted" : "reset");
    auto slider = std::make_unique<CVerticalSliderItem>();
    ASSERT_TRUE(slider->Create("Held", "vyx\\Knob.vyx", 0.5f, 0.1f, 0.1f, 0.5f));
    slider->m_Value = 20.0f;  // the knob on rows 120 to 149 after the first update
    MousePosition = {440, 130};
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
    slider->Update(0);
    CCoreTestPeer::SetLeftButtonStates(*m_Core, true, m_Core->Input().PreviousLeftButton());
    slider->Update(10);
    ASSERT_TRUE(slider->IsDragging());
    ASSERT_FALSE(m_Core->Input().CursorVisibility().m_Shown);
    if (deleted) {
      slider.reset();
    } else {
      slider->Reset();
      EXPECT_FALSE(slider->IsDragging());
    }
    EXPECT_TRUE(m_Core->Input().CursorVisibility().m_Shown);
  }
}

TEST_F(SliderTest, APressOutsideTheKnobGrabsNothing) {
  m_Slider.m_Value = 20.0f;
  Step(400, true);
  EXPECT_FALSE(m_Slider.IsDragging());
  EXPECT_TRUE(m_Core->Input().CursorVisibility().m_Shown);
  EXPECT_FLOAT_EQ(m_Slider.m_Value, 20.0f);
}

TEST_F(SliderTest, SetPositionPutsTheKnobInTheCornerUntilTheNextUpdate) {
  m_Slider.m_Value = 50.0f;
  m_Slider.SetPosition(0.25f, 0.25f);
  EXPECT_FLOAT_EQ(m_Slider.GetKnob().GetX(), 0.25f);
  EXPECT_FLOAT_EQ(m_Slider.GetKnob().GetY(), 0.25f);
  Step(0, false);
  EXPECT_FLOAT_EQ(m_Slider.GetKnob().GetX(), 0.25f + 0.05f - 0.0125f);
  EXPECT_FLOAT_EQ(m_Slider.GetKnob().GetY(), 0.5f);
}

TEST_F(SliderTest, AnEmptyRangeKeepsTheKnobAtTheTop) {
  m_Slider.m_Minimum = 10.0f;
  m_Slider.m_Maximum = 10.0f;
  m_Slider.m_Value = 10.0f;
  Step(0, false);
  EXPECT_FLOAT_EQ(m_Slider.GetKnob().GetY(), 0.1f);
}

}  // namespace
