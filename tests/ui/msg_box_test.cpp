// The message box: the buttons of each type for a text and for a text id, their sprites and
// anchors, a release over a caption reaching the button's callback, and a new box taking the old
// one out of the root of the interface that still showed it.
#include "ui/msg_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/core_test_peer.h"
#include "tools/text_bank_writer.h"
#include "ui/button_item.h"
#include "ui/sprite_fixture.h"
#include "ui/txt_item.h"
#include "ui/widget.h"

namespace {

struct Answer {
  std::int32_t id, button;
  std::uint32_t value;
};
std::vector<Answer> g_Answers;

void Record(std::int32_t id, std::int32_t button, std::uint32_t value) {
  g_Answers.push_back({id, button, value});
}

class MsgBoxTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    MakeFonts();
    // 400 x 200 on the 800 x 600 reference: half the screen wide, a third high.
    WriteSprite("vyx\\Back.vyx", uitest::SpriteFile(1, 400, 200));
    WriteSprite("vyx\\Left.vyx", uitest::SpriteFile(1, 80, 30));
    WriteSprite("vyx\\Right.vyx", uitest::SpriteFile(1, 120, 30));
    CTextBankWriter bank;
    bank.Add(370, "Yes");
    bank.Add(371, "No");
    bank.Add(500, "Quit the game?");
    WriteData("Txt\\bank.bin", bank.Build());
    ASSERT_TRUE(m_Core->Texts().Load("Txt\\bank.bin"));
    CMsgBox::SetBackground("vyx\\Back.vyx");
    CMsgBox::SetTextColour(0xFFC8C8C8);
    CMsgBox::SetButtonA(0, 370, "vyx\\Left.vyx");
    CMsgBox::SetButtonA(1, 371, "vyx\\Right.vyx");
    CMsgBox::SetButtonB(0, 371, "vyx\\Right.vyx");
    CMsgBox::SetButtonB(1, 370, "vyx\\Left.vyx");
    g_Answers.clear();
  }
  void TearDown() override {
    CMsgBox::Destroy();
    CMsgBox::GetLook() = {};
    m_Core->SetCurInterface(nullptr);
    SpriteTest::TearDown();
  }

  // Each button of the box as "anchor caption width", the width in box fractions.
  static std::vector<std::string> Buttons() {
    std::vector<std::string> buttons;
    CContainerWidget* box = CMsgBox::GetBox();
    if (box == nullptr) return buttons;
    const auto& children = box->Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
      const CWidget* widget = children[i];
      if (widget->GetName().rfind("MsgBox_Button", 0) != 0) continue;
      const auto* caption = static_cast<CTxtItem*>(children[i + 1]->m_Item.Get());
      char width[16];
      std::snprintf(width, sizeof width, "%.2f", widget->m_Width);
      buttons.push_back(widget->GetName() + " " + std::to_string(widget->m_Anchor) + " " +
                        caption->GetText() + " " + width);
    }
    return buttons;
  }
};

TEST_F(MsgBoxTest, EachTypeBuildsItsButtonsForATextAndForATextId) {
  using List = std::vector<std::string>;
  // Left is 80 pixels (0.2 of the box), right 120 (0.3).
  const List b1{"MsgBox_Button1 12 No 0.30"};
  const List b1b2{"MsgBox_Button1 12 No 0.30", "MsgBox_Button2 13 Yes 0.20"};
  const List a1a2{"MsgBox_Button1 12 Yes 0.20", "MsgBox_Button2 13 No 0.30"};
  const List a1a2b2{"MsgBox_Button1 12 Yes 0.20", "MsgBox_Button2 3 No 0.30",
                    "MsgBox_Button3 13 Yes 0.20"};
  const struct {
    std::int32_t type;
    List text, id;
  } cases[] = {{0, {}, b1}, {1, b1b2, b1b2}, {2, a1a2, a1a2}, {3, a1a2b2, a1a2b2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    CMsgBox::Show(4, c.type, "Saved", 0.6f, 0.2f, nullptr, 0, 9);
    ASSERT_NE(CMsgBox::GetBox(), nullptr);
    EXPECT_EQ(Buttons(), c.text);
    CMsgBox::ShowId(4, c.type, 500, 0.6f, 0.2f, nullptr, 0, 9);
    EXPECT_EQ(Buttons(), c.id);
    const auto* message =
        static_cast<CTxtItem*>(CMsgBox::GetBox()->FindByName("MsgBox_Txt")->m_Item.Get());
    EXPECT_STREQ(message->GetText(), "Quit the game?");
    EXPECT_EQ(message->m_Colour, 0xFFC8C8C8u);
    EXPECT_TRUE(message->m_Shadow);
  }
  CContainerWidget* box = CMsgBox::GetBox();
  EXPECT_EQ(box->GetName(), "MessageBox");
  EXPECT_FLOAT_EQ(box->m_Width, 0.5f);
  EXPECT_FLOAT_EQ(box->m_X, 0.25f);
  EXPECT_NEAR(box->m_Y, 1.0f / 3.0f, 1e-6);
  EXPECT_EQ(box->m_Anchor, 1);
  for (std::int32_t i = 0; i < 3; ++i) {
    auto* button = static_cast<CButtonItem*>(CMsgBox::GetButton(i));
    EXPECT_EQ(button->GetScriptId(), 9);
    EXPECT_TRUE(button->GetNotify());
  }
  CMsgBox::Show(4, 4, "Nothing", 0.6f, 0.2f, nullptr, 0, 9);
  EXPECT_EQ(CMsgBox::GetBox(), box);  // nothing built for an unknown type
}

TEST_F(MsgBoxTest, AReleaseOverACaptionReachesItsButtonsCallback) {
  CInterface interface(640, 480);
  ASSERT_TRUE(interface.Create(""));
  m_Core->SetCurInterface(&interface);
  interface.ShowMsgBox(7, 1, "Quit?", 0.6f, 0.2f, &Record, 33, 0);
  ASSERT_EQ(interface.GetModalWidget(), CMsgBox::GetBox());
  // Button 2 (right, bottom) spans x 0.6 to 0.75 and y 0.6167 to 0.6667 of the screen; its
  // caption lies over it.
  MousePosition = {432, 310};
  // The button item consumes a press by clearing the state: each frame states its own pair.
  const auto frame = [&](bool left, bool previous) {
    CCoreTestPeer::SetLeftButtonStates(*m_Core, left, previous);
    interface.Update(10);
  };
  frame(false, false);
  ASSERT_NE(interface.GetHoveredWidget(), nullptr);
  EXPECT_EQ(interface.GetHoveredWidget()->GetName(), "MsgBox_Button2");
  frame(true, false);
  EXPECT_TRUE(g_Answers.empty());  // a press is not an answer
  frame(false, true);
  ASSERT_EQ(g_Answers.size(), 1u);
  EXPECT_EQ(g_Answers[0].id, 7);
  EXPECT_EQ(g_Answers[0].button, 2);
  EXPECT_EQ(g_Answers[0].value, 33u);
  EXPECT_TRUE(interface.IsMsgBoxShown());  // the callback closes it, not the box
  m_Core->SetCurInterface(nullptr);
}

TEST_F(MsgBoxTest, ASecondBoxDeletesTheFirstAndTakesItOutOfTheOtherRoot) {
  CInterface first(640, 480);
  CInterface second(640, 480);
  ASSERT_TRUE(first.Create(""));
  ASSERT_TRUE(second.Create(""));
  first.ShowMsgBox(1, 0, "One", 0.6f, 0.2f, nullptr, 0, 0);
  CContainerWidget* old = CMsgBox::GetBox();
  ASSERT_TRUE(first.GetRoot()->Contains(old));
  second.ShowMsgBox(1, 0, "Two", 0.6f, 0.2f, nullptr, 0, 0);
  EXPECT_NE(CMsgBox::GetBox(), nullptr);
  EXPECT_FALSE(first.IsMsgBoxShown());
  EXPECT_EQ(first.GetModalWidget(), nullptr);
  EXPECT_TRUE(first.GetRoot()->Children().empty());
  EXPECT_EQ(second.GetModalWidget(), CMsgBox::GetBox());
  first.Update(10);  // nothing of the old box is touched
  first.Draw();

  // The destruction of an interface deletes the box shown by another one the same way.
  first.Destroy();
  EXPECT_EQ(CMsgBox::GetBox(), nullptr);
  EXPECT_FALSE(second.IsMsgBoxShown());
  EXPECT_TRUE(second.GetRoot()->Children().empty());
}

}  // namespace
