// The script functions of screen items, run from scripts through the real host: creation of
// each class with its constants, lookups, lines, colours, notifications, visibility and
// destruction, and the answers for names of another class or none.
#include <string>

#include "items_fixture.h"
#include "ui/interface.h"
#include "ui/vyx_item.h"

namespace {

class ApiItemsTest : public scripttest::ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    WriteSprite("vyx\\Gem.vyx", uitest::SpriteFile(4, 32, 24));
    WriteSprite("vyx\\Still.vyx", uitest::SpriteFile(1, 16, 12));
  }
};

TEST_F(ApiItemsTest, VyxItemsAreMadeOnceByNameAgainstTheInterfacesReferenceSize) {
  EXPECT_EQ(Answer("a = CreateVyxItem('Gem', 'vyx\\\\Gem.vyx', 100, 0.25, 0.5, 7)\n"
                   "r = GetItemName(a)"),
            "Gem");
  auto* gem = Registered<CVyxItem>("gem");
  ASSERT_NE(gem, nullptr);
  // No interface: a 640 x 480 reference.
  EXPECT_FLOAT_EQ(gem->GetWidth(), 32.0f / 640.0f);
  EXPECT_FLOAT_EQ(gem->GetX(), 0.25f);
  EXPECT_EQ(gem->m_FrameDelay, 100);
  // The second call names another file and answers the first item.
  EXPECT_EQ(Answer("b = CreateVyxItem('GEM', 'vyx\\\\Still.vyx', 0, 0, 0, 0)\nr = (a == b) and 1"),
            "1");
  EXPECT_EQ(m_Core->m_RegisteredItems.size(), 1u);
  EXPECT_EQ(gem->m_FrameCount, 4);

  CInterface game;  // laid out for 800 x 600
  m_Core->m_CurInterface = &game;
  EXPECT_EQ(Answer("r = GetItemName(CreateVyxItem('Small', 'vyx\\\\Still.vyx', 0, 0, 0, 0))"),
            "Small");
  EXPECT_FLOAT_EQ(Registered<CVyxItem>("Small")->GetWidth(), 16.0f / 800.0f);
  m_Core->m_CurInterface = nullptr;
}

TEST_F(ApiItemsTest, AVyxItemThatCannotBeMadeIsNilAndNotRegistered) {
  EXPECT_EQ(Answer("r = CreateVyxItem('Lost', 'vyx\\\\Missing.vyx', 1, 0, 0, 0)"), "nil");
  EXPECT_EQ(Answer("r = CreateVyxItem(nil, 'vyx\\\\Gem.vyx', 1, 0, 0, 0)"), "nil");
  EXPECT_TRUE(m_Core->m_RegisteredItems.empty());
}

}  // namespace
