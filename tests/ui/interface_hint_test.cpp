// The interface's hint: a text item in a widget below and right of the cursor, built only when
// armed over a visible item with a hint, and kept on the screen near its edges.
#include <gtest/gtest.h>

#include <string>

#include "support/core_test_peer.h"
#include "ui/cursor_item.h"
#include "ui/interface.h"
#include "ui/sprite_fixture.h"
#include "ui/txt_item.h"
#include "ui/widget.h"

namespace {

class NamedItem : public CItem {
 public:
  explicit NamedItem(const char* name) : CItem(kItemTxt) { Init(name, 0, 0, 0.1f, 0.1f); }
};

class HintTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    MakeFonts();
    WriteSprite("vyx\\Arrow.vyx", uitest::SpriteFile(1, 32, 32));
    ASSERT_TRUE(m_Core->AllocTabCursor());
    ASSERT_TRUE(m_Core->Cursor(8, "vyx\\Arrow.vyx"));
    ASSERT_TRUE(m_Interface.Create(""));
    m_Core->SetCurInterface(&m_Interface);
    m_Door = new CWidget("Door", 0.0f, 0.0f, 1.0f, 1.0f, 0, -1, true, false);
    m_Door->m_Item.Own(new NamedItem("Door"));
    m_Door->m_HintText = "Open the door";
    m_Door->m_HasHint = true;
    m_Interface.GetRoot()->AddWidget(m_Door, false);
  }
  void TearDown() override {
    m_Core->SetCurInterface(nullptr);
    m_Interface.Destroy();
    m_Core->FreeTabCursor();
    SpriteTest::TearDown();
  }
  // Hovers at (x, y) long enough to arm the hint, then asks for it.
  CWidget* HintAt(std::int32_t x, std::int32_t y) {
    MousePosition = {x, y};
    m_Interface.Update(1000);
    m_Interface.Update(2001);
    m_Interface.ShowHint();
    return m_Interface.GetHintWidget();
  }

  CInterface m_Interface{640, 480};
  CWidget* m_Door = nullptr;
};

// The hover's delay counts across the wrap of the engine's 32-bit millisecond clock.
TEST_F(HintTest, TheHintArmsAcrossTheClocksWrap) {
  MousePosition = {100, 100};
  m_Interface.Update(2147483000);  // the hover starts 647 ms before the wrap
  m_Interface.Update(2147483500);  // 500 ms later: not yet
  EXPECT_FALSE(m_Interface.IsHintArmed());
  m_Interface.Update(-2147482796);  // 1500 ms after the start, past the wrap
  EXPECT_TRUE(m_Interface.IsHintArmed());
}

TEST_F(HintTest, TheHintSitsBelowAndRightOfTheCursorAndStaysOnTheScreen) {
  CCursorItem* cursor = m_Core->GetCurCursor();
  ASSERT_NE(cursor, nullptr);
  const float cw = cursor->GetWidth();
  const float ch = cursor->GetHeight();
  ASSERT_GT(ch, 0.0f);

  CWidget* hint = HintAt(64, 48);
  ASSERT_TRUE(m_Interface.IsHintArmed());
  ASSERT_NE(hint, nullptr);
  ASSERT_NE(hint->m_Item, nullptr);
  EXPECT_STREQ(static_cast<CTxtItem*>(hint->m_Item.Get())->GetText(), "Open the door");
  EXPECT_TRUE(static_cast<CTxtItem*>(hint->m_Item.Get())->m_Box);
  EXPECT_EQ(static_cast<CTxtItem*>(hint->m_Item.Get())->m_BoxColour, 0x80000000u);
  EXPECT_FLOAT_EQ(hint->m_X, 0.1f + 0.5f * cw);
  EXPECT_FLOAT_EQ(hint->m_Y, 0.1f + ch);
  const float width = hint->m_Width;
  const float height = hint->m_Height;
  ASSERT_GT(width, 0.0f);

  // At the right edge it moves left; at the bottom it goes above the cursor.
  hint = HintAt(639, 470);
  EXPECT_FLOAT_EQ(hint->m_X, 1.0f - width);
  EXPECT_FLOAT_EQ(hint->m_Y, 1.0f - (height + ch));

  // Nothing without an armed hint, a visible item or a hint text.
  m_Door->m_Item->SetVisible(false);
  CWidget* before = HintAt(64, 48);
  EXPECT_EQ(m_Interface.GetHintWidget(), before);  // not rebuilt
  m_Door->m_Item->SetVisible(true);
  // Nor for a widget whose container is hidden, though the widget's own flag is set.
  auto* panel = new CContainerWidget("Panel", 0.0f, 0.0f, 1.0f, 1.0f, 0, -1, true, false);
  m_Interface.GetRoot()->RemoveWidget(m_Door);
  panel->AddWidget(m_Door, false);
  m_Interface.GetRoot()->AddWidget(panel, false);
  panel->SetVisible(false);
  m_Door->SetVisible(true);
  EXPECT_EQ(HintAt(64, 48), before);
  panel->SetVisible(true);
  EXPECT_NE(HintAt(64, 48), before);
  m_Door->m_HasHint = false;
  m_Interface.Update(5000);
  EXPECT_FALSE(m_Interface.IsHintArmed());
}

}  // namespace
