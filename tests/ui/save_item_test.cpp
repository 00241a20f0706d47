// The save item: sized after the store's thumbnail at its creation, and drawing whatever
// thumbnail the store has selected, at its place on its target.
#include "ui/save_item.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/store_fixture.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "framework/pixel_buffer.h"
#include "scriptapi/script_save_manager.h"
#include "support/core_test_peer.h"
#include "support/fake_display.h"

namespace {

constexpr std::uint32_t kSaved = 0x102030;
constexpr std::uint32_t kBackground = 0x00ff00;

// A store of 640 x 480 screens with 269 x 202 thumbnails, over a display of fake surfaces.
class SaveItemTest : public storetest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    m_Display.Install();
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = 640;
    facts.m_ScreenHeight = 480;
    facts.m_ScreenFormat = CPixelFormat(kPixelFormatX8R8G8B8);
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    ASSERT_TRUE(m_Core->Scripts().Create(nullptr));
    BackBuffer.Initialize(640, 480, CPixelFormat(kPixelFormatX8R8G8B8), 0);
  }
  void TearDown() override {
    BackBuffer.Destroy();
    CCoreTestPeer::SetSaveManager(*m_Core, nullptr);
    m_Core->Scripts().Destroy();
    m_Display.Remove();
    StoreTest::TearDown();
  }

  CSaveManager& MakeStore(float scale = 0.42f) {
    CCoreTestPeer::SetSaveManager(*m_Core, std::make_unique<CScriptSaveManager>());
    EXPECT_TRUE(m_Core->GetSaveManager()->Create(20, scale));
    return *m_Core->GetSaveManager();
  }
  // Slot 1 holds a save whose thumbnail is one colour; nothing is selected yet.
  void WriteSave(CSaveManager& store) {
    BackBuffer.Clear(0xff000000 | kSaved);
    ASSERT_TRUE(store.UpdateGame());
    store.UpdateText("Anna");
    ASSERT_TRUE(store.SaveGame(1, "one colour"));
    store.UpdateText("Anna");
  }
  static std::uint32_t Pixel(int x, int y) {
    CPixelBufferLock lock(BackBuffer, PixelBufferFlag::kLockedSource);
    std::uint32_t value;
    std::memcpy(&value, BackBuffer.PixelAddress(x, y), 4);
    return value & 0xffffff;
  }

  testsupport::FakeDisplay m_Display;
};

TEST_F(SaveItemTest, WithoutAStoreThereIsNoItem) {
  CSaveItem item;
  EXPECT_EQ(item.GetType(), kItemSave);
  EXPECT_FALSE(item.Create("Thumb", 0.25f, 0.5f));
  EXPECT_EQ(item.GetName(), "");
  EXPECT_EQ(Log(), "");
}

TEST_F(SaveItemTest, TheSizeIsTheThumbnailsAtCreation) {
  CSaveManager& store = MakeStore();
  CSaveItem item;
  ASSERT_TRUE(item.Create("Thumb", 0.25f, 0.5f));
  EXPECT_EQ(item.GetName(), "Thumb");
  EXPECT_FLOAT_EQ(item.GetWidth(), 269.0f / 640);
  EXPECT_FLOAT_EQ(item.GetHeight(), 202.0f / 480);
  ASSERT_TRUE(store.Create(20, 0.25f));  // other thumbnails later do not resize the item
  EXPECT_FLOAT_EQ(item.GetWidth(), 269.0f / 640);
  EXPECT_FLOAT_EQ(item.GetHeight(), 202.0f / 480);
}

TEST_F(SaveItemTest, TheSelectedThumbnailIsDrawnAtTheItemsPlace) {
  CSaveManager& store = MakeStore();
  WriteSave(store);
  CSaveItem item;
  ASSERT_TRUE(item.Create("Thumb", 0.25f, 0.5f));  // pixel 160, 240

  BackBuffer.Clear(0xff000000 | kBackground);
  item.OnPaint();
  EXPECT_EQ(Pixel(161, 241), kBackground);  // no save selected yet

  ASSERT_TRUE(store.SelectGame(1));
  item.OnPaint();
  EXPECT_EQ(Pixel(161, 241), kSaved);
  EXPECT_EQ(Pixel(160 + 268, 240 + 201), kSaved);
  EXPECT_EQ(Pixel(159, 241), kBackground);
  EXPECT_EQ(Pixel(161, 239), kBackground);

  // Hiding is the owner's business: painted, it draws.
  item.SetVisible(false);
  BackBuffer.Clear(0xff000000 | kBackground);
  item.OnPaint();
  EXPECT_EQ(Pixel(161, 241), kSaved);
}

}  // namespace
