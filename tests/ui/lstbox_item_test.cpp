// The list box and its scroll bar: keys, clicks and the scroll bar's buttons and thumb move the
// selection and the first visible line, "Clic" reaches the script, the maximum caps the lines,
// and each line is drawn in the colour of its state.
#include "ui/lstbox_item.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/core_test_peer.h"
#include "ui/sprite_fixture.h"

namespace {

// The list's geometry on the 640 x 480 screen: 30-pixel lines from pixel row 60, four visible.
constexpr float kLeft = 0.125f;
// 0.125 of the 480 rows is pixel row 60, and kLeft, 0.125 of the 640 columns, is pixel column 80.
constexpr float kTop = 0.125f;
// 0.0625 of 480 rows is 30 pixels, so the 0.25 height used by Make, 120 rows, holds four lines.
constexpr float kLineHeight = 0.0625f;

// Each test starts with fresh static clocks for the key buffer and the scroll bar, and with
// three-frame sprites for the bar's up button, down button and thumb. The mouse bits and
// left-button states are cleared on the way out.
class LstBoxTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    MakeFonts();
    CKeyBuffer::ForgetTickTime();
    CScrollBarItem::ForgetUpdateTime();
    // Three frames of 16 x 24 pixels over the 800 x 600 reference: 0.02 x 0.04 of the screen.
    for (const char* name : {"vyx\\Up.vyx", "vyx\\Down.vyx", "vyx\\Thumb.vyx"}) {
      WriteSprite(name, uitest::SpriteFile(3, 16, 24));
    }
  }
  void TearDown() override {
    SetMouseButtons(0);
    // The core's left-button states are cleared along with the mouse bits, because Press sets
    // both.
    CCoreTestPeer::SetLeftButtonStates(*m_Core, false, false);
    CKeyBuffer::Release();
    SpriteTest::TearDown();
  }

  // The three colours are the selected line's (red), the other lines' (green) and a disabled
  // list's (blue), as LinesAreDrawnInTheColourOfTheirState checks. maxLines is -1 unless a test
  // needs a cap.
  void Make(CLstBoxItem& list, std::int32_t lines, std::int32_t maxLines = -1) {
    ASSERT_TRUE(list.Create("Lst", kLeft, kTop, 0.5f, 0.25f, 0, kLineHeight, 0xFFFF0000, 0xFF00FF00,
                            0xFF0000FF, maxLines));
    for (std::int32_t i = 0; i < lines; ++i) list.AddLine(("line " + std::to_string(i)).c_str());
  }
  // Returns a bar that no list or pointer holds yet; the caller hands it to SetScrollBar or to a
  // unique_ptr. By default it stands at 0.75, 0.125, 0.5 high, to the right of the list.
  CScrollBarItem* Bar(float x = 0.75f, float y = 0.125f, float height = 0.5f) {
    auto* bar = new CScrollBarItem;
    EXPECT_TRUE(
        bar->Create("Lst", x, y, 0.02f, height, "vyx\\Up.vyx", "vyx\\Down.vyx", "vyx\\Thumb.vyx"));
    return bar;
  }
  // All codes go in before a single update, so the list handles them together. The clock moves 10
  // ms per call.
  void Keys(CLstBoxItem& list, std::vector<std::int32_t> codes) {
    for (std::int32_t code : codes) CKeyBuffer::Get().Push(code);
    list.Update(m_Now += 10);
  }
  // Passes the previous left-button state along with the new one, so the core sees a press or
  // release edge, and mirrors it in the mouse bits.
  void Press(bool down) {
    CCoreTestPeer::SetLeftButtonStates(*m_Core, down, m_Core->Input().LeftButton());
    SetMouseButtons(down ? 1 : 0);
  }
  // Presses and releases the left button at the pixel.
  void Click(CLstBoxItem& list, std::int32_t x, std::int32_t y) {
    // There are two updates 10 ms apart: the first sees the button go down over the pixel, and the
    // second sees it come up.
    MousePosition = {x, y};
    Press(true);
    list.Update(m_Now += 10);
    Press(false);
    list.Update(m_Now += 10);
  }
  std::string Delivered() {
    // Notifications are queued, and dispatching them runs the recording script, whose record Seen
    // returns.
    m_Core->Scripts().DispatchActionNotify();
    return Seen();
  }
  void Listen(CItem& item) {
    item.SetScriptId(RecordingScript());
    item.SetNotify(true, 0);
  }

  // Each helper advances it, so every update gets a later time than the one before.
  std::int32_t m_Now = 0;
};

TEST_F(LstBoxTest, AnEmptyListMovesNothingButEnterStillReports) {
  CLstBoxItem list;
  Make(list, 0);
  Listen(list);
  std::vector<std::pair<std::int32_t, std::string>> calls;
  list.SetSelectCallback(
      [&](std::int32_t line, const char* text) { calls.emplace_back(line, text); });
  Keys(list,
       {kKeyCodeHome, kKeyCodeEnd, kKeyCodePageUp, kKeyCodePageDown, kKeyCodeUp, kKeyCodeDown});
  EXPECT_EQ(list.GetSelection(), 0);
  EXPECT_EQ(Delivered(), "");
  Keys(list, {kKeyCodeEnter});
  EXPECT_EQ(Delivered(), "Lst Clic 0;");
  EXPECT_EQ(calls, (std::vector<std::pair<std::int32_t, std::string>>{{0, ""}}));
  list.SetLstPos(3);
  EXPECT_EQ(list.GetSelection(), -1);
}

// Ten lines with four visible give the bar a range of 0 to 10 - 4 = 6. End selects 9 and scrolls
// to 9 - 3 = 6. PageUp moves both back three, to 6 and 3, and the bar follows the first visible
// line.
TEST_F(LstBoxTest, TenLinesFourVisibleThroughEndAndPageUp) {
  CLstBoxItem list;
  Make(list, 0);
  list.SetScrollBar(Bar());
  for (std::int32_t i = 0; i < 10; ++i) list.AddLine("x");
  EXPECT_EQ(list.GetVisibleLines(), 4);
  EXPECT_EQ(list.GetScrollBar()->GetMinimum(), 0);
  EXPECT_EQ(list.GetScrollBar()->GetMaximum(), 6);
  Keys(list, {kKeyCodeEnd});
  EXPECT_EQ(list.GetSelection(), 9);
  EXPECT_EQ(list.GetFirstVisible(), 6);
  Keys(list, {kKeyCodePageUp});
  EXPECT_EQ(list.GetSelection(), 6);
  EXPECT_EQ(list.GetFirstVisible(), 3);
  EXPECT_EQ(list.GetScrollBar()->GetPos(), 3);
}

TEST_F(LstBoxTest, EachKeyMovesTheSelectionAndReportsOnlyAChange) {
  struct Case {
    std::int32_t start;
    std::int32_t code;
    std::int32_t selection, first;
    const char* event;
  };
  const Case cases[] = {
      {0, kKeyCodeUp, 0, 0, ""},
      {5, kKeyCodeUp, 4, 2, "Lst Clic 0;"},
      {9, kKeyCodeDown, 9, 6, ""},
      {3, kKeyCodeDown, 4, 1, "Lst Clic 0;"},
      {0, kKeyCodeHome, 0, 0, ""},
      {7, kKeyCodeHome, 0, 0, "Lst Clic 0;"},
      {2, kKeyCodePageDown, 5, 5, "Lst Clic 0;"},
      {9, kKeyCodePageDown, 9, 6, ""},
      {9, kKeyCodeEnd, 9, 6, ""},
      {0, kKeyCodePageUp, 0, 0, ""},
      {0, 'a', 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " code " << c.code);
    CLstBoxItem list;
    Make(list, 10);
    Listen(list);
    list.SetLstPos(c.start);
    Keys(list, {c.code});
    EXPECT_EQ(list.GetSelection(), c.selection);
    EXPECT_EQ(list.GetFirstVisible(), c.first);
    EXPECT_EQ(Delivered(), c.event);
  }
}

TEST_F(LstBoxTest, EnterLeavesTheCodesAfterItForTheNextUpdate) {
  CLstBoxItem list;
  Make(list, 10);
  std::vector<std::int32_t> calls;
  list.SetSelectCallback([&](std::int32_t line, const char*) { calls.push_back(line); });
  Keys(list, {kKeyCodeDown, kKeyCodeEnter, kKeyCodeDown});
  EXPECT_EQ(calls, std::vector<std::int32_t>{1});
  EXPECT_EQ(list.GetSelection(), 1);
  list.Update(m_Now += 10);
  EXPECT_EQ(list.GetSelection(), 2);
  EXPECT_STREQ(list.GetSelectedLine(), "line 2");
}

TEST_F(LstBoxTest, SetLstPosScrollsAboveToTheFirstAndBelowToTheLastVisibleLine) {
  CLstBoxItem list;
  Make(list, 10);
  list.SetFirstVisible(4);
  list.SetLstPos(1);
  EXPECT_EQ(list.GetFirstVisible(), 1);
  list.SetLstPos(8);
  EXPECT_EQ(list.GetFirstVisible(), 5);
  list.SetLstPos(6);  // visible already
  EXPECT_EQ(list.GetFirstVisible(), 5);
  list.SetLstPos(50);
  EXPECT_EQ(list.GetSelection(), 9);
  list.SetFirstVisible(-3);
  EXPECT_EQ(list.GetFirstVisible(), 0);
}

TEST_F(LstBoxTest, AClickSelectsTheLineUnderItAndTakesTheFocus) {
  CLstBoxItem other;
  Make(other, 1);
  CLstBoxItem list;
  Make(list, 3);
  Listen(list);
  other.SetFocus(true);
  list.SetFirstVisible(0);
  Click(list, 100, 60 + 30 + 29);  // second band's last row
  EXPECT_EQ(list.GetSelection(), 1);
  EXPECT_TRUE(list.IsFocused());
  EXPECT_FALSE(other.IsFocused());
  EXPECT_EQ(Delivered(), "Lst Clic 0;");
  // Below the three lines, still in the text area: nothing, yet reported.
  Click(list, 100, 60 + 3 * 30 + 5);
  EXPECT_EQ(list.GetSelection(), -1);
  EXPECT_EQ(Delivered(), "Lst Clic 0;");
  // Outside the area, or with the interaction off, a click does nothing.
  Click(list, 10, 70);
  m_Core->ShowCursor(false);
  Click(list, 100, 70);
  m_Core->ShowCursor(true);
  // Neither click changes anything: the selection keeps its -1 and nothing is queued.
  EXPECT_EQ(list.GetSelection(), -1);
  EXPECT_EQ(Delivered(), "");
}

TEST_F(LstBoxTest, MarginsGiveTheTextAreaAndTheVisibleLines) {
  CLstBoxItem list;
  Make(list, 10);
  // The 30-pixel top and bottom margins leave 60 of the 120 rows, which is two visible lines.
  list.SetMargins(0.0625f, 0.0625f, 0.0f, 0.0625f);
  EXPECT_EQ(list.GetVisibleLines(), 2);
  // The first line now starts 30 pixels lower and 40 pixels further right.
  m_Text.m_Drawn.clear();
  list.OnPaint();
  ASSERT_EQ(m_Text.m_Drawn.size(), 2u);
  EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"line 0", "line 1"}));
  Click(list, 80 + 41, 90 + 31);
  EXPECT_EQ(list.GetSelection(), 1);
  Click(list, 90, 90 + 31);  // in the left margin
  EXPECT_EQ(list.GetSelection(), 1);
}

TEST_F(LstBoxTest, LinesAreDrawnInTheColourOfTheirState) {
  CLstBoxItem list;
  Make(list, 6);
  list.SetLstPos(1);
  m_Text.m_Drawn.clear();
  list.OnPaint();
  EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"line 0", "line 1", "line 2", "line 3"}));
  ASSERT_EQ(m_Text.m_Drawn.size(), 4u);
  EXPECT_EQ(m_Text.m_Drawn[0].colour, platform::Rgb(0, 0xFF, 0));
  EXPECT_EQ(m_Text.m_Drawn[1].colour, platform::Rgb(0xFF, 0, 0));
  list.SetEnabled(false);
  m_Text.m_Drawn.clear();
  list.OnPaint();
  ASSERT_FALSE(m_Text.m_Drawn.empty());
  for (const texttest::DrawCall& call : m_Text.m_Drawn) {
    EXPECT_EQ(call.colour, platform::Rgb(0, 0, 0xFF));
  }
}

TEST_F(LstBoxTest, TheInsertOperationsAndTheMaximum) {
  CLstBoxItem list;
  Make(list, 0, 4);
  // With a cap of 4: b, then a in front, then m at index 1 gives a m b. Index 99 appends z as the
  // fourth line. Each call returns the line count, which stays 4 once the list is full and a line
  // is refused.
  list.AddLine("b");
  list.InsertLineFront("a");
  list.InsertLine(1, "m");
  EXPECT_EQ(list.InsertLine(99, "z"), 4);
  EXPECT_EQ(list.AddLine("over"), 4);
  EXPECT_EQ(list.InsertLineFront("over"), 4);
  const std::vector<std::string> expected{"a", "m", "b", "z"};
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(list.GetLine(i), expected[std::size_t(i)]);
  // Indexes outside 0 to 3 read as empty strings.
  EXPECT_STREQ(list.GetLine(4), "");
  EXPECT_STREQ(list.GetLine(-1), "");
  list.ClearLines();
  const char* texts[] = {"1", "2", "3", "4", "5"};
  // AddLines puts each text in front of the one before, so 1 to 4 end up reversed and 5 is refused
  // at the cap. The call still returns 4.
  EXPECT_EQ(list.AddLines(5, texts), 4);
  EXPECT_STREQ(list.GetLine(0), "4");
  EXPECT_STREQ(list.GetLine(3), "1");
}

// The background is placed at the list's corner and follows SetPosition, and FitToBackground gives
// the list the background's height.
TEST_F(LstBoxTest, ABackgroundMovesWithTheListAndGivesItsSize) {
  CLstBoxItem list;
  Make(list, 0);
  auto* background = new CVyxItem;
  ASSERT_TRUE(background->Create("Bg", "vyx\\Up.vyx", 0, 0, 0, 800, 600, true, false));
  list.SetBackground(background);
  EXPECT_FLOAT_EQ(background->GetX(), kLeft);
  list.SetPosition(0.25f, 0.25f);
  EXPECT_FLOAT_EQ(background->GetX(), 0.25f);
  EXPECT_FLOAT_EQ(background->GetY(), 0.25f);
  list.FitToBackground();
  EXPECT_FLOAT_EQ(list.GetHeight(), background->GetHeight());
  EXPECT_EQ(list.GetBackground(), background);
}

// Sizes come from scripts: any height gives a visible-line count in range, and every key, the
// selection, a click and the drawing then stay within 32 bits (the sanitizer tree checks).
TEST_F(LstBoxTest, AnyScriptHeightGivesAVisibleCountInRange) {
  const struct {
    float height;
    std::int32_t visible;
  } cases[] = {
      {7.2e7f, CLstBoxItem::kMaxVisibleLines},
      {1e30f, CLstBoxItem::kMaxVisibleLines},
      {std::numeric_limits<float>::infinity(), CLstBoxItem::kMaxVisibleLines},
      {-5.0f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {0.25f, 4},
  };
  // Heights too large for the count clamp to kMaxVisibleLines, a negative height or NaN gives 0,
  // and 0.25 gives the usual four. After that, every key, position, click and paint must keep the
  // first visible line within 0 to 9.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    CLstBoxItem list;
    ASSERT_TRUE(list.Create("Lst", kLeft, kTop, 0.5f, c.height, 0, kLineHeight, 0xFFFF0000,
                            0xFF00FF00, 0xFF0000FF, -1));
    EXPECT_EQ(list.GetVisibleLines(), c.visible);
    list.SetScrollBar(Bar());
    for (std::int32_t i = 0; i < 10; ++i) list.AddLine("line");
    list.SetFocus(true);
    Keys(list,
         {kKeyCodeEnd, kKeyCodePageUp, kKeyCodePageDown, kKeyCodeUp, kKeyCodeHome, kKeyCodeDown});
    list.SetLstPos(9);
    list.SetLstPos(0);
    Click(list, 100, 70);
    list.OnPaint();
    EXPECT_GE(list.GetFirstVisible(), 0);
    EXPECT_LE(list.GetFirstVisible(), 9);
  }
}

// An item given as the background may run a handler in its update that ends the list.
TEST_F(LstBoxTest, ABackgroundHandlerMayDeleteTheList) {
  class Deleting : public CItem {
   public:
    explicit Deleting(CLstBoxItem*& list) : CItem(kItemTxt), m_List(list) {}
    void Update(std::int32_t) override {
      // The list ends this item with it: nothing of it is read afterwards.
      CLstBoxItem* doomed = m_List;
      m_List = nullptr;
      Retire(doomed);
    }

   private:
    CLstBoxItem*& m_List;
  };
  // Only this raw pointer holds the list. The background keeps a reference to it, and its update
  // nulls the pointer and hands the list to Retire.
  CLstBoxItem* list = new CLstBoxItem;
  Make(*list, 10);
  list->SetBackground(new Deleting(list));
  list->SetScrollBar(Bar());
  MousePosition = {100, 70};
  Press(true);
  // With the button down over the list, the update reaches the background's update, so the test
  // pointer is null once Update returns.
  list->Update(m_Now += 10);
  EXPECT_EQ(list, nullptr);
}

// The background given again is the same item: the list keeps it rather than ending it.
TEST_F(LstBoxTest, TheSameBackgroundGivenAgainStays) {
  CLstBoxItem list;
  Make(list, 3);
  auto* background = new CVyxItem();
  ASSERT_TRUE(background->Create("Back", "vyx\\Up.vyx", 1, 0, 0, 800, 600, false, false));
  list.SetBackground(background);
  // Giving the same pointer again keeps it as the background, still placed at the list's x after
  // an update and a paint.
  list.SetBackground(background);
  EXPECT_EQ(list.GetBackground(), background);
  list.Update(m_Now += 10);
  list.OnPaint();
  EXPECT_EQ(background->GetX(), kLeft);
}

// The bar stands alone here, without a list, and the unique_ptr ends it before the base fixture
// tears down.
class ScrollBarTest : public LstBoxTest {
 protected:
  // The bar at (0.75, 0.125), 0.5 high, pixel columns 480 to 492: the up button over rows 60 to
  // 79, the down button over 281 to 299, the thumb starting at row 79 and 19 rows high.
  void SetUp() override {
    LstBoxTest::SetUp();
    m_Bar.reset(Bar());
  }
  void TearDown() override {
    m_Bar.reset();
    LstBoxTest::TearDown();
  }
  // Unlike Press, this sets only the mouse bits, and every step advances the clock by 50 ms.
  void Step(bool down) {
    SetMouseButtons(down ? 1 : 0);
    m_Bar->Update(m_Now += 50);
  }
  std::unique_ptr<CScrollBarItem> m_Bar;
};

// Column 485, row 285 is over the down button: hovering shows frame 1, and holding shows frame 2.
TEST_F(ScrollBarTest, AHeldDownButtonStepsAtOnceThenAfterMoreThanTheDelay) {
  m_Bar->SetRange(0, 3);
  MousePosition = {485, 285};
  Step(false);
  EXPECT_EQ(m_Bar->GetDownButton()->m_CurrentFrame, 1);
  std::vector<std::int32_t> positions;
  for (int i = 0; i < 16; ++i) {
    Step(true);
    positions.push_back(m_Bar->GetPos());
  }
  EXPECT_EQ(m_Bar->GetDownButton()->m_CurrentFrame, 2);
  // 50 ms a step: at once, then every fifth update (250 ms > 200), stopping at the maximum.
  EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3}));
  MousePosition = {485, 70};
  Step(false);
  // A fresh press on the up button steps at once, from 3 to 2, and shows frame 2.
  Step(true);
  EXPECT_EQ(m_Bar->GetPos(), 2);
  EXPECT_EQ(m_Bar->GetUpButton()->m_CurrentFrame, 2);
}

TEST_F(ScrollBarTest, TheRepeatKeepsItsPaceAcrossAWrapOfTheClockAndAfterALongHold) {
  // Each start puts a wrap of the millisecond clock, signed or unsigned, inside the hold.
  for (const std::uint32_t start : {0x7FFFFF00u, 0xFFFFFF00u}) {
    CScrollBarItem::ForgetUpdateTime();
    m_Bar->SetRange(0, 3);
    m_Bar->SetPos(0);
    std::uint32_t clock = start;
    const auto step = [&](bool down, std::uint32_t milliseconds) {
      SetMouseButtons(down ? 1 : 0);
      clock += milliseconds;
      m_Bar->Update(static_cast<std::int32_t>(clock));
    };
    MousePosition = {485, 285};
    step(false, 50);
    std::vector<std::int32_t> positions;
    for (int i = 0; i < 12; ++i) {
      step(true, 50);
      positions.push_back(m_Bar->GetPos());
    }
    EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3}))
        << std::hex << start;
    // Held away from the buttons for weeks: the next button under the pointer steps at once,
    // then waits the delay again.
    MousePosition = {300, 300};
    for (int i = 0; i < 8; ++i) step(true, 0x40000000u);
    MousePosition = {485, 70};
    step(true, 50);
    EXPECT_EQ(m_Bar->GetPos(), 2) << std::hex << start;
    step(true, 50);
    EXPECT_EQ(m_Bar->GetPos(), 2) << std::hex << start;
  }
}

TEST_F(ScrollBarTest, TheThumbDraggedToTheBottomGivesTheMaximum) {
  m_Bar->SetRange(0, 6);
  m_Bar->SetPos(0);
  const float thumbY = m_Bar->GetThumb()->GetY();
  EXPECT_FLOAT_EQ(thumbY, 0.125f + m_Bar->GetUpButton()->GetHeight());
  // The thumb starts right below the up button and row 90 is inside it, so the press starts a
  // drag. Row 400 is past the track, which clamps to the maximum 6 and a ratio of 1. 96 rows below
  // the grab point gives 3, half of 6.
  MousePosition = {485, 90};
  Step(true);
  EXPECT_TRUE(m_Bar->IsDragging());
  EXPECT_EQ(m_Bar->GetThumb()->m_CurrentFrame, 2);
  MousePosition = {485, 400};
  Step(true);
  EXPECT_EQ(m_Bar->GetPos(), 6);
  EXPECT_FLOAT_EQ(m_Bar->GetRatio(), 1.0f);
  MousePosition = {485, 90 + 96};  // half way down the track
  Step(true);
  EXPECT_EQ(m_Bar->GetPos(), 3);
  Step(false);
  EXPECT_FALSE(m_Bar->IsDragging());
}

// A maximum below the minimum is raised to the minimum, 4, which leaves an empty range. The ratio
// is then 0, a press on the thumb starts no drag, and SetPos clamps 9 to 4.
TEST_F(ScrollBarTest, AnEmptyRangeHidesAndIgnoresTheThumb) {
  m_Bar->SetRange(4, 2);
  EXPECT_EQ(m_Bar->GetMaximum(), 4);
  EXPECT_FLOAT_EQ(m_Bar->GetRatio(), 0.0f);
  MousePosition = {485, 90};
  Step(true);
  EXPECT_FALSE(m_Bar->IsDragging());
  EXPECT_EQ(m_Bar->GetThumb()->m_CurrentFrame, 0);
  m_Bar->SetPos(9);
  EXPECT_EQ(m_Bar->GetPos(), 4);
}

// Dragging the thumb past the bottom scrolls the list to its last first-visible line, 10 - 4 = 6.
// Releasing the button ends the drag and leaves the list there.
TEST_F(ScrollBarTest, TheListFollowsItsBarAndIgnoresClicksWhileItIsDragged) {
  CLstBoxItem list;
  Make(list, 0);
  list.SetScrollBar(m_Bar.release());
  for (std::int32_t i = 0; i < 10; ++i) list.AddLine("x");
  MousePosition = {485, 90};
  Press(true);
  list.Update(m_Now += 10);
  ASSERT_TRUE(list.GetScrollBar()->IsDragging());
  MousePosition = {485, 400};
  list.Update(m_Now += 10);
  EXPECT_EQ(list.GetFirstVisible(), 6);
  Press(false);
  list.Update(m_Now += 10);
  EXPECT_EQ(list.GetFirstVisible(), 6);
}

// SetPosition moves the up button to the bar's corner. SetSize to 0.25 high puts the down button's
// bottom at 0.25 + 0.25 = 0.5.
TEST_F(ScrollBarTest, MovingAndSizingCarryTheSprites) {
  m_Bar->SetRange(0, 2);
  m_Bar->SetPosition(0.5f, 0.25f);
  EXPECT_FLOAT_EQ(m_Bar->GetUpButton()->GetX(), 0.5f);
  EXPECT_FLOAT_EQ(m_Bar->GetUpButton()->GetY(), 0.25f);
  m_Bar->SetSize(0.02f, 0.25f);
  EXPECT_FLOAT_EQ(m_Bar->GetDownButton()->GetY(), 0.5f - m_Bar->GetDownButton()->GetHeight());
}

}  // namespace
