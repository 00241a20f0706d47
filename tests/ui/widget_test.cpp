// Widgets and containers: placement by anchor, hit tests, search by name, sizes taken from items,
// layouts, item offsets, outlines, and the stored values a container puts back after each child
// operation.
#include "ui/widget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "framework/pixel_buffer.h"
#include "support/fake_display.h"
#include "support/fake_engine.h"
#include "ui/item.h"

namespace {

// An item of a fixed size that records what it is asked to do.
class ProbeItem : public CItem {
 public:
  // The item's size is fixed at construction through Init, at the origin; with no log it records
  // nothing, which the size and offset tests rely on.
  ProbeItem(std::int32_t type, float width, float height, std::vector<std::string>* log = nullptr,
            const char* name = "probe")
      : CItem(type), m_Log(log) {
    Init(name, 0.0f, 0.0f, width, height);
  }
  void OnPaint() override { Add("paint " + GetName()); }
  void Update(std::int32_t) override { Add("update " + GetName()); }
  // Records each requested size and never resizes, so the item keeps the size Init gave it and the
  // widths the containers compute come from that size.
  void SetSize(float width, float height) override { sizes.push_back({width, height}); }
  // Only remembers where it was placed; -1 marks a position never set.
  void SetPosition(float x, float y) override {
    lastX = x;
    lastY = y;
  }
  // The base call comes first so the item's own enabled state follows the switch; the log line
  // lets a test count how many times a switch reached the item.
  void SetEnabled(bool enabled) override {
    CItem::SetEnabled(enabled);
    Add(enabled ? "enable" : "disable");
  }
  void Add(const std::string& line) {
    if (m_Log != nullptr) m_Log->push_back(line);
  }

  std::vector<std::pair<float, float>> sizes;
  float lastX = -1.0f;
  float lastY = -1.0f;

 private:
  // Not owned; when null, Add does nothing.
  std::vector<std::string>* m_Log;
};

// A widget that records the geometry it sees during its own operations.
class ProbeWidget : public CWidget {
 public:
  ProbeWidget(const char* name, float x, float y, float w, float h, std::int32_t anchor = 0,
              bool resizable = true)
      : CWidget(name, x, y, w, h, anchor, -1, resizable, false) {}
  // The geometry is captured before the base Update, while the parent runs its child operation, so
  // the test can compare it with the stored values that come back afterwards.
  void Update(std::int32_t ms) override {
    seen = {m_X, m_Y, m_Width, m_Height};
    CWidget::Update(ms);
  }
  std::vector<float> seen;
};

// Widgets lay out and draw on the screen's size.
class WidgetTest : public testing::Test {
 protected:
  // Widths the tests give in pixels are turned into fractions of this 640 by 480 screen, as with
  // 64 / 640 in the size test.
  void SetUp() override {
    m_Engine.m_Display.m_ScreenWidth = 640;
    m_Engine.m_Display.m_ScreenHeight = 480;
  }
  testsupport::CFakeEngine m_Engine;
};

// A container covering the whole screen from the origin, the parent most tests add their widgets
// to.
CContainerWidget Root() { return CContainerWidget("Root", 0, 0, 1.0f, 1.0f, 0, -1, true, false); }

TEST_F(WidgetTest, AnchorsPlaceAChildInItsParent) {
  // Parent (0.1, 0.2, 0.5, 0.4); child stored at (0.2, 0.5) with size (0.4, 0.25).
  const float rx = 0.1f + 0.2f * 0.5f, cx = 0.1f + 0.6f * 0.5f * 0.5f, lx = 0.1f,
              ex = 0.1f + 0.6f * 0.5f;
  const float ry = 0.2f + 0.5f * 0.4f, cy = 0.2f + 0.75f * 0.4f * 0.5f, ty = 0.2f,
              by = 0.2f + 0.75f * 0.4f;
  const struct {
    std::int32_t anchor;
    float x, y;
  } cases[] = {{0, rx, ry},  {1, cx, cy},  {2, cx, ry},  {3, cx, by},  {4, cx, ty},  {5, rx, cy},
               {6, lx, cy},  {7, ex, cy},  {8, lx, ry},  {9, rx, ty},  {10, ex, ry}, {11, rx, by},
               {12, lx, by}, {13, ex, by}, {14, lx, ty}, {15, ex, ty}, {16, cx, cy}};
  CContainerWidget parent("P", 0.1f, 0.2f, 0.5f, 0.4f, 0, -1, true, false);
  for (const auto& c : cases) {
    CWidget child("c", 0.2f, 0.5f, 0.4f, 0.25f, c.anchor, -1, true, false);
    // PlaceChild writes its answer into the child's m_PlacedX and m_PlacedY.
    parent.PlaceChild(child);
    EXPECT_FLOAT_EQ(child.m_PlacedX, c.x) << "anchor " << c.anchor;
    EXPECT_FLOAT_EQ(child.m_PlacedY, c.y) << "anchor " << c.anchor;
  }
}

TEST_F(WidgetTest, HitTestsTakeLeftAndTopEdgesAndSkipDisabledWidgets) {
  CWidget widget("w", 0.25f, 0.5f, 0.25f, 0.25f, 0, -1, true, false);
  // The left and top edges count as inside, so (0.25, 0.5) hits, while the right edge at 0.5 and
  // the bottom edge at 0.75 do not.
  EXPECT_EQ(widget.HitTest(0.25f, 0.5f), &widget);
  EXPECT_EQ(widget.HitTest(0.5f, 0.6f), nullptr);
  EXPECT_EQ(widget.HitTest(0.3f, 0.75f), nullptr);
  // A hidden widget still answers a hit test; only a disabled one is skipped.
  widget.SetVisible(false);
  EXPECT_EQ(widget.HitTest(0.3f, 0.6f), &widget);
  widget.SetEnabled(false);
  EXPECT_EQ(widget.HitTest(0.3f, 0.6f), nullptr);
}

TEST_F(WidgetTest, TheLaterOfTwoOverlappingChildrenWinsAndAFrontChildIsDrawnFirst) {
  std::vector<std::string> log;
  CContainerWidget root = Root();
  auto* a = new CWidget("A", 0.0f, 0.0f, 0.5f, 0.5f, 0, -1, true, false);
  auto* b = new CWidget("B", 0.25f, 0.25f, 0.5f, 0.5f, 0, -1, true, false);
  auto* c = new CWidget("C", 0.25f, 0.25f, 0.5f, 0.5f, 0, -1, true, false);
  a->m_Item.Own(new ProbeItem(kItemTxt, 0.1f, 0.1f, &log, "a"));
  b->m_Item.Own(new ProbeItem(kItemTxt, 0.1f, 0.1f, &log, "b"));
  c->m_Item.Own(new ProbeItem(kItemTxt, 0.1f, 0.1f, &log, "c"));
  root.AddWidget(a, false);
  root.AddWidget(b, false);
  // C is added with true: it paints before a and b, and where it overlaps b the hit test answers
  // b, the later child.
  root.AddWidget(c, true);
  EXPECT_EQ(root.HitTest(0.3f, 0.3f), b);
  EXPECT_EQ(root.HitTest(0.1f, 0.1f), a);
  // A point outside every child falls back to the container itself.
  EXPECT_EQ(root.HitTest(0.9f, 0.9f), &root);
  root.Draw();
  EXPECT_EQ(log, (std::vector<std::string>{"paint c", "paint a", "paint b"}));
  // After RemoveWidget the test deletes b itself, while a and c are left to the container; the
  // point that hit b now finds a underneath.
  root.RemoveWidget(b);
  EXPECT_EQ(root.HitTest(0.3f, 0.3f), a);
  delete b;
}

TEST_F(WidgetTest, FindByNameSearchesChildrenOnlyAndReachesGrandchildren) {
  CContainerWidget root = Root();
  auto* box = new CContainerWidget("Box", 0, 0, 0.5f, 0.5f, 0, -1, true, false);
  auto* button = new CWidget("Button", 0, 0, 0.5f, 0.5f, 0, -1, true, false);
  box->AddWidget(button, false);
  root.AddWidget(box, false);
  // Names match without regard to case, as BUTTON finding Button shows, yet the container named
  // Root does not answer root.
  EXPECT_EQ(root.FindByName("root"), nullptr);
  EXPECT_EQ(root.FindByName("BUTTON"), button);
  // No container answers its own name, nested or not.
  EXPECT_EQ(root.FindByName("box"), nullptr);
  EXPECT_TRUE(root.Contains(button));
}

TEST_F(WidgetTest, ANegativeWidthIsTakenFromTheItemWhenResizable) {
  CContainerWidget half("half", 0, 0, 0.5f, 1.0f, 0, -1, true, false);
  auto* resizable = new CWidget("r", 0, 0, -1.0f, 0.5f, 0, -1, true, false);
  auto* fixed = new CWidget("f", 0, 0, -1.0f, 0.5f, 0, -1, false, false);
  // 64 pixels of a 640-pixel screen.
  resizable->m_Item.Own(new ProbeItem(kItemVyx, 64.0f / 640.0f, 0.1f));
  fixed->m_Item.Own(new ProbeItem(kItemVyx, 64.0f / 640.0f, 0.1f));
  half.AddWidget(resizable, false);
  half.AddWidget(fixed, false);
  // The item is 0.1 of the screen inside a container half the screen wide, so the resizable child
  // takes 0.1 / 0.5 = 0.2 of its parent, while the given height stays 0.5.
  EXPECT_FLOAT_EQ(resizable->m_Width, 0.2f);
  EXPECT_FLOAT_EQ(resizable->m_Height, 0.5f);
  // Without resizing the negative width is kept as it is.
  EXPECT_FLOAT_EQ(fixed->m_Width, -1.0f);
  // A null widget is ignored, so the count stays at the two added.
  half.AddWidget(nullptr, false);
  EXPECT_EQ(half.Children().size(), 2u);
}

TEST_F(WidgetTest, LayoutsSpreadSizeAndRefuseUnknownModes) {
  CContainerWidget column = Root();
  auto* a = new CWidget("a", 0.1f, 0.0f, 0.3f, 0.2f, 0, -1, true, false);
  auto* b = new CWidget("b", 0.2f, 0.0f, 0.5f, 0.3f, 0, -1, true, false);
  column.AddWidget(a, false);
  column.AddWidget(b, false);
  // Mode 3 spreads the children down the column: their heights take 0.2 + 0.3 = 0.5, and the 0.5
  // left is split into three equal gaps, so a sits at 1/6 and b at 2/6 + 0.2. X positions are not
  // touched.
  EXPECT_TRUE(column.Layout(3));
  EXPECT_NEAR(a->m_Y, 1.0f / 6.0f, 1e-6);
  EXPECT_NEAR(b->m_Y, 0.5f / 3.0f * 2.0f + 0.2f, 1e-6);
  EXPECT_FLOAT_EQ(a->m_X, 0.1f);
  EXPECT_EQ(column.m_LayoutMode, 3);

  // Mode 4 does the same across: widths 0.3 + 0.5 leave 0.2, shared as three gaps of 0.2 / 3.
  EXPECT_TRUE(column.Layout(4));
  EXPECT_NEAR(a->m_X, 0.2f / 3.0f, 1e-6);
  EXPECT_NEAR(b->m_X, 0.2f / 3.0f * 2.0f + 0.3f, 1e-6);

  // Mode 2 gives every child the greatest width and height, 0.5 and 0.3.
  EXPECT_TRUE(column.Layout(2));
  EXPECT_FLOAT_EQ(a->m_Width, 0.5f);
  EXPECT_FLOAT_EQ(a->m_Height, 0.3f);
  // An unknown mode answers false but is still stored in m_LayoutMode.
  EXPECT_FALSE(column.Layout(5));
  EXPECT_EQ(column.m_LayoutMode, 5);

  // Without room nothing moves, and the answer is still true.
  a->SetSize(0.5f, 0.6f);
  b->SetSize(0.5f, 0.4f);
  a->m_Y = 0.01f;
  b->m_Y = 0.02f;
  // Heights 0.6 + 0.4 fill the column exactly, so there is no gap to share and the positions set
  // by hand stay.
  EXPECT_TRUE(column.Layout(3));
  EXPECT_FLOAT_EQ(a->m_Y, 0.01f);
  EXPECT_FLOAT_EQ(b->m_Y, 0.02f);
  EXPECT_TRUE(column.CanLayout(3));  // exactly 1.0
  column.m_Spacing = 0.0f;
  EXPECT_FALSE(column.CanLayout(8));  // exactly 1.0 is not enough for a stack
  EXPECT_TRUE(column.CanLayout(6));
  // Mode 9 is refused like mode 5 and still stored.
  EXPECT_FALSE(column.CanLayout(9));
  EXPECT_EQ(column.m_LayoutMode, 9);

  CContainerWidget empty = Root();
  // With no children every mode checked here has room.
  EXPECT_TRUE(empty.CanLayout(8));
  EXPECT_TRUE(empty.CanLayout(3));
}

// The greatest width is taken as it is, even when every width is negative; a height falls back
// to 0 when none is above it.
TEST_F(WidgetTest, EqualSizeLayoutsTakeTheGreatestWidthEvenWhenNegative) {
  const struct {
    std::int32_t mode;
    std::vector<float> widths;
    float width;   // every child's afterwards
    float height;  // every child's afterwards (each keeps its own in mode 1)
  } cases[] = {
      {1, {-1.0f, -1.0f}, -1.0f, -1.0f},
      {2, {-1.0f, -1.0f}, -1.0f, 0.0f},
      {1, {-1.0f, 0.25f}, 0.25f, -1.0f},
      {2, {-3.0f, -1.0f}, -1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CContainerWidget row = Root();
    std::vector<CWidget*> children;
    for (const float width : c.widths) {
      children.push_back(new CWidget("w", 0.0f, 0.0f, width, -1.0f, 0, -1, true, false));
      row.AddWidget(children.back(), false);
    }
    // In the last case the widths -3 and -1 give -1, the greater value, not the one of larger
    // size.
    EXPECT_TRUE(row.Layout(c.mode));
    for (const CWidget* child : children) {
      EXPECT_FLOAT_EQ(child->m_Width, c.width);
      EXPECT_FLOAT_EQ(child->m_Height, c.height);
    }
  }
}

TEST_F(WidgetTest, ItemOffsetsFollowTheAlignmentTable) {
  // Widget 0.4 x 0.3, item 0.1 x 0.2, explicit offset (0.05, 0.07).
  const struct {
    std::int32_t align;
    std::int32_t type;
    float dx, dy;
  } cases[] = {
      {0, kItemTxt, 0.05f, 0.07f},    {0, kItemVyx, 0.05f, 0.07f},    {1, kItemTxt, 0.15f, 0.05f},
      {1, kItemButton, 0.15f, 0.05f}, {9, kItemTxt, 0.15f, 0.0f},     {9, kItemVyx, 0.1f, 0.0f},
      {10, kItemTxt, 0.3f, 0.0f},     {10, kItemButton, 0.25f, 0.0f}, {11, kItemTxt, 0.05f, 0.1f},
      {11, kItemVyx, 0.2f, 0.2f},     {16, kItemTxt, 0.15f, 0.05f},   {16, kItemVyx, 0.2f, 0.15f},
      {3, kItemJpeg, 0.15f, 0.05f},
  };
  // Align 0 uses the explicit offset as given; align 1 centres the item and ignores it: dx = (0.4
  // - 0.1) / 2 = 0.15, dy = (0.3 - 0.2) / 2 = 0.05. Align 10 puts a text item against the right
  // edge, 0.4 - 0.1 = 0.3, while other rows show the item type can change the answer for the same
  // alignment.
  for (const auto& c : cases) {
    CWidget widget("w", 0, 0, 0.4f, 0.3f, 0, -1, true, false);
    widget.m_ItemOffsetX = 0.05f;
    widget.m_ItemOffsetY = 0.07f;
    widget.m_ItemAlign = c.align;
    float dx = -1.0f;
    float dy = -1.0f;
    widget.GetItemOffset(dx, dy);
    // Without an item the offset is 0 whatever the alignment and explicit offset.
    EXPECT_EQ(dx, 0.0f);
    widget.m_Item.Own(new ProbeItem(c.type, 0.1f, 0.2f));
    widget.GetItemOffset(dx, dy);
    EXPECT_NEAR(dx, c.dx, 1e-6) << c.align << " type " << c.type;
    EXPECT_NEAR(dy, c.dy, 1e-6) << c.align << " type " << c.type;
  }
  // A negative offset becomes 0.
  CWidget narrow("w", 0, 0, 0.05f, 0.05f, 0, -1, true, false);
  narrow.m_Item.Own(new ProbeItem(kItemTxt, 0.1f, 0.2f));
  narrow.m_ItemAlign = 1;
  float dx = -1.0f;
  float dy = -1.0f;
  // Centring a 0.1 by 0.2 item in a 0.05 square gives (0.05 - 0.1) / 2 and (0.05 - 0.2) / 2, both
  // below zero.
  narrow.GetItemOffset(dx, dy);
  EXPECT_EQ(dx, 0.0f);
  EXPECT_EQ(dy, 0.0f);
}

TEST_F(WidgetTest, ChildOperationsSeeScreenFractionsAndStoredValuesComeBack) {
  CContainerWidget root = Root();
  auto* box = new CContainerWidget("Box", 0.5f, 0.5f, 0.5f, 0.5f, 0, -1, true, false);
  auto* inner = new ProbeWidget("Inner", 0.5f, 0.5f, 0.5f, 0.5f);
  auto* fixed = new ProbeWidget("Fixed", 0.5f, 0.0f, 0.25f, 0.25f, 0, false);
  box->AddWidget(inner, false);
  box->AddWidget(fixed, false);
  root.AddWidget(box, false);
  // While Update runs, Inner sees screen fractions: the box starts at 0.5 and is 0.5 wide, so
  // Inner's stored 0.5 becomes 0.5 + 0.5 x 0.5 = 0.75 and its size 0.5 x 0.5 = 0.25. Fixed is not
  // resizable, so its stored 0.25 size is used as it is while its position is scaled to (0.75,
  // 0.5).
  root.Update(42);
  EXPECT_EQ(inner->seen, (std::vector<float>{0.75f, 0.75f, 0.25f, 0.25f}));
  EXPECT_EQ(fixed->seen, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.25f}));
  // The time passed to the root reaches the grandchild.
  EXPECT_EQ(inner->m_UpdateTime, 42);
  // After the operation every widget holds its stored values again.
  for (CWidget* w : {static_cast<CWidget*>(box), static_cast<CWidget*>(inner)}) {
    EXPECT_EQ(w->m_X, 0.5f);
    EXPECT_EQ(w->m_Width, 0.5f);
  }
  EXPECT_EQ(fixed->m_X, 0.5f);
  EXPECT_EQ(fixed->m_Y, 0.0f);
  // The same after a hit test and a draw.
  EXPECT_EQ(root.HitTest(0.8f, 0.8f), inner);
  EXPECT_EQ(root.HitTest(0.6f, 0.6f), box);
  root.Draw();
  EXPECT_EQ(inner->m_X, 0.5f);
  EXPECT_EQ(inner->m_Height, 0.5f);
}

TEST_F(WidgetTest, SwitchesReachChildrenOnlyOnChange) {
  std::vector<std::string> log;
  CContainerWidget root = Root();
  auto* child = new CWidget("c", 0, 0, 0.5f, 0.5f, 0, -1, true, false);
  child->m_Item.Own(new ProbeItem(kItemTxt, 0.1f, 0.1f, &log));
  root.AddWidget(child, false);
  // The second disable changes nothing, so the item hears of it once.
  root.SetEnabled(false);
  root.SetEnabled(false);
  EXPECT_EQ(log, std::vector<std::string>{"disable"});
  EXPECT_FALSE(child->m_Enabled);
  // Hiding reaches the child's own flag, and a hidden root paints nothing.
  root.SetVisible(false);
  EXPECT_FALSE(child->m_Visible);
  log.clear();
  root.Draw();
  EXPECT_TRUE(log.empty());
}

// A container's visibility reaches every widget below it, at any depth: hidden, none of them
// draws, and shown again all of them do, one its owner had hidden before too. Hiding a child
// alone leaves its container and the others alone. What the tree shows is asked of Shows: a
// widget shown again under a hidden container does not show.
TEST_F(WidgetTest, AContainersVisibilityReachesEveryWidgetBelowIt) {
  std::vector<std::string> log;
  CContainerWidget root = Root();
  auto* panel = new CContainerWidget("panel", 0, 0, 1.0f, 0.5f, 0, -1, true, false);
  auto* shown = new CWidget("shown", 0, 0, 0.5f, 0.5f, 0, -1, true, false);
  auto* hidden = new CWidget("hidden", 0, 0, 0.5f, 0.5f, 0, -1, true, false);
  auto* deep = new CWidget("deep", 0.5f, 0, 0.5f, 0.5f, 0, -1, true, false);
  shown->m_Item.Own(new ProbeItem(kItemTxt, 0.1f, 0.1f, &log, "shown"));
  hidden->m_Item.Own(new ProbeItem(kItemTxt, 0.1f, 0.1f, &log, "hidden"));
  deep->m_Item.Own(new ProbeItem(kItemTxt, 0.1f, 0.1f, &log, "deep"));
  root.AddWidget(shown, false);
  root.AddWidget(hidden, false);
  root.AddWidget(panel, false);
  panel->AddWidget(deep, false);
  // Clears the log, draws the whole tree and returns the paint lines in drawing order.
  const auto drawn = [&] {
    log.clear();
    root.Draw();
    return log;
  };
  using Lines = std::vector<std::string>;
  const Lines all = {"paint shown", "paint hidden", "paint deep"};

  struct Step {
    CWidget* widget;
    bool visible;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
    Lines drawn;
    std::vector<bool> flags;  // root, panel, shown, hidden, deep
  } cases[] = {
      {"a child hidden alone",
       {{hidden, false}},
       {"paint shown", "paint deep"},
       {true, true, true, false, true}},
      {"the root hidden", {{&root, false}}, {}, {false, false, false, false, false}},
      {"a child hidden, then the root hidden and shown",
       {{hidden, false}, {&root, false}, {&root, true}},
       all,
       {true, true, true, true, true}},
      {"the panel hidden",
       {{panel, false}},
       {"paint shown", "paint hidden"},
       {true, false, true, true, false}},
      {"shown again under a hidden root",
       {{&root, false}, {deep, true}},
       {},
       {false, false, false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Steps apply in order, so a case can hide a child before hiding and showing the root.
    for (const Step& step : c.steps) step.widget->SetVisible(step.visible);
    EXPECT_EQ(drawn(), c.drawn);
    const std::vector<bool> flags = {root.m_Visible, panel->m_Visible, shown->m_Visible,
                                     hidden->m_Visible, deep->m_Visible};
    EXPECT_EQ(flags, c.flags);
    // Shows is checked against the whole chain from root to deep, not against deep's own flag.
    EXPECT_EQ(root.Shows(deep), root.m_Visible && panel->m_Visible && deep->m_Visible);
    // Back to the start for the next case.
    root.SetVisible(true);
    EXPECT_EQ(drawn(), all);
  }
  EXPECT_TRUE(root.Shows(&root));
  EXPECT_TRUE(root.Shows(shown));
  hidden->SetVisible(false);
  EXPECT_FALSE(root.Shows(hidden));
  CWidget outside("outside", 0, 0, 0.5f, 0.5f, 0, -1, true, false);
  // A widget outside the tree never shows.
  EXPECT_FALSE(root.Shows(&outside));
}

TEST_F(WidgetTest, HintTextsComeFromTheTextBank) {
  CWidget widget("w", 0, 0, 0.5f, 0.5f, 0, -1, true, false);
  // A new widget has text id -1 and no hint.
  EXPECT_EQ(widget.GetTextId(), -1);
  EXPECT_FALSE(widget.HasHint());
  widget.m_HintText = "kept";
  widget.SetTextId(-1);  // unchanged id: nothing happens
  EXPECT_EQ(widget.GetHintText(), "kept");
  widget.SetTextId(5);  // no text bank loaded: no text
  EXPECT_EQ(widget.GetTextId(), 5);
  EXPECT_FALSE(widget.HasHint());
  EXPECT_EQ(widget.GetHintText(), "");
  // With no item owned, DeleteItem answers false.
  EXPECT_TRUE(widget.DeleteItem() == false);
}

class WidgetOutlineTest : public WidgetTest {
 protected:
  // The fake display is installed before the 640 by 480 back buffer is set up and cleared to
  // opaque black, and TearDown undoes both in reverse order.
  void SetUp() override {
    WidgetTest::SetUp();
    m_Display.Install();
    BackBuffer.Initialize(640, 480, CPixelFormat(kPixelFormatX8R8G8B8), 0);
    BackBuffer.Clear(0xff000000);
  }
  void TearDown() override {
    BackBuffer.Destroy();
    m_Display.Remove();
    WidgetTest::TearDown();
  }
  // Reads one pixel under a lock on the back buffer and drops the top byte, so colours compare as
  // RGB.
  static std::uint32_t Pixel(int x, int y) {
    CPixelBufferLock lock(BackBuffer, PixelBufferFlag::kLockedSource);
    std::uint32_t value;
    std::memcpy(&value, BackBuffer.PixelAddress(x, y), 4);
    return value & 0xffffff;
  }
  testsupport::FakeDisplay m_Display;
};

TEST_F(WidgetOutlineTest, FramesAreYellowWhenEnabledAndRedWhenNot) {
  // Left edge trunc(639 x 0.25 - 1) = 158, top trunc(479 x 0.5 - 1) = 238.
  CWidget widget("w", 0.25f, 0.5f, 0.25f, 0.25f, 0, -1, true, true);
  widget.Draw();
  EXPECT_EQ(Pixel(158, 300), 0xffff00u);
  EXPECT_EQ(Pixel(200, 238), 0xffff00u);
  // The edge pixels are yellow while one inside the frame stays black: only the outline is drawn.
  EXPECT_EQ(Pixel(200, 300), 0u);
  widget.SetEnabled(false);
  widget.Draw();
  EXPECT_EQ(Pixel(158, 300), 0xff0000u);
  // The buffer is cleared so that the hidden draw cannot pass on the red the disabled draw left.
  BackBuffer.Clear(0xff000000);
  widget.SetVisible(false);
  widget.Draw();
  EXPECT_EQ(Pixel(158, 300), 0u);
}

}  // namespace
