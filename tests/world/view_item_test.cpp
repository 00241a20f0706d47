// The view items: the named camera view's payload and registry entries; the fixed view's
// background, its cursor choice with and without a script, and its display rebuild.
#include "world/view_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core.h"
#include "framework/directdraw_window.h"
#include "platform/picture/jpeg.h"
#include "support/core_test_peer.h"
#include "tools/item_record_writer.h"
#include "tools/level_writer.h"
#include "ui/sprite_fixture.h"
#include "world/fixed_view_item.h"
#include "world/scene.h"
#include "world/view_item_record.h"

namespace {

class ViewItemTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    // Register fails for a loader that is already present, so the registry is emptied first, and
    // TearDown empties it again for the next test.
    CItem::ResetLoaders();
    ASSERT_TRUE(CViewItem::Register());
    ASSERT_TRUE(CFixedViewItem::Register());
    WriteSprite("vyx\\Arrow.vyx", uitest::SpriteFile(1, 32, 32));
    WriteSprite("vyx\\Hand.vyx", uitest::SpriteFile(1, 32, 32));
    ASSERT_TRUE(m_Core->AllocTabCursor());
    ASSERT_TRUE(m_Core->Cursor(8, "vyx\\Arrow.vyx"));
    ASSERT_TRUE(m_Core->Cursor(9, "vyx\\Hand.vyx"));
    // Cursor 9 is selected at the start so that a later reading of 8 can only come from the item
    // or from the script event.
    ASSERT_TRUE(m_Core->SelectCursor(9));
  }
  void TearDown() override {
    m_Core->FreeTabCursor();
    CItem::ResetLoaders();
    SpriteTest::TearDown();
  }
  void WriteJpeg(const std::string& name, std::uint8_t level) {
    // Every byte is the same level, so the decoded picture is one flat grey. A test can therefore
    // tell a file written at 200 from one written at 90 by a single pixel.
    const std::string rgb(std::size_t(640) * 480 * 3, char(level));
    WriteSprite(name, platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), 640,
                                             480, 640 * 3, platform::JpegColor::kBgr, 95));
  }
  // Reads one item record through the registry.
  ITEM Record(const std::string& bytes) {
    // The record bytes go through a real file, so CItem::Create reads them as a level load would.
    // EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in functions that
    // return void.
    WriteSprite("lvl\\item.bin", bytes);
    std::uint32_t file = 0;
    EXPECT_TRUE(m_Core->Files().Open(file, "lvl\\item.bin", "rb"));
    ITEM record;
    EXPECT_TRUE(CItem::Create(file, &record));
    m_Core->Files().Close(file);
    return record;
  }
  // The fixed view of a scene with the given script, made by the registry's creater.
  std::unique_ptr<CFixedViewItem> FixedView(CScene& scene, const std::string& third = "") {
    WriteJpeg("Pic\\Desk.jpg", 90);
    // The record is kept in the fixture because each test hands its loaded record to
    // CItem::Destroyer after the view itself has been deleted.
    m_Record = Record(BuildItemRecord("desk", "CFixedViewItem",
                                      BuildFixedViewItemPayload("desk", "Pic\\Desk.jpg", third)));
    std::unique_ptr<CFixedViewItem> view(
        static_cast<CFixedViewItem*>(m_Record.m_LoadedRecord->Create(&scene)));
    EXPECT_NE(view, nullptr);
    // Creating the view through the registry also sets it as the scene's view item.
    EXPECT_EQ(scene.GetViewItem(), view.get());
    return view;
  }
  ITEM m_Record;
};

TEST_F(ViewItemTest, ACameraViewKeepsItsPayloadAndIsNeverHit) {
  ITEM record = Record(
      BuildItemRecord("Front", "CViewItem",
                      BuildViewItemPayload("Front", {0.1f, 0.2f, 0.3f, 0.9f, 1, 2, 3, 1.5f})));
  CWarpScene scene;
  std::unique_ptr<CViewItem> view(static_cast<CViewItem*>(record.m_LoadedRecord->Create(&scene)));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetType(), kItemView);
  EXPECT_EQ(view->GetName(), "Front");
  EXPECT_EQ(view->Payload().m_Orientation.w, 0.9f);
  EXPECT_EQ(view->Payload().m_Position.z, 3.0f);
  EXPECT_EQ(view->Payload().m_Fov, 1.5f);
  EXPECT_FALSE(view->HitTest(0, 0));
  EXPECT_EQ(view->GetScriptId(), -1);
  // The item is deleted before Destroyer frees the loaded record it was created from.
  view.reset();
  CItem::Destroyer("CViewItem", record.m_LoadedRecord, &scene);
}

TEST_F(ViewItemTest, AFixedViewIsNeverInsideAndShowsItsBackground) {
  CFixedScene scene;
  // Both an empty third field and an arbitrary one give the same background and the same IsInside
  // results.
  for (const char* third : {"", "anything at all"}) {
    auto view = FixedView(scene, third);
    EXPECT_EQ(view->GetType(), kItemFixedView);
    EXPECT_FALSE(view->IsInside(0, 0));
    EXPECT_FALSE(view->IsInside(320, 240));
    EXPECT_TRUE(view->Background().IsReady());
    EXPECT_EQ(view->Background().GetName(), "Background");
    view.reset();
    // Each pass builds a new record through FixedView, so each pass destroys its own record.
    CItem::Destroyer("CFixedViewItem", m_Record.m_LoadedRecord, &scene);
  }
}

TEST_F(ViewItemTest, WithoutAScriptTheFixedViewSelectsCursorEight) {
  CFixedScene scene;
  auto view = FixedView(scene);
  EXPECT_EQ(view->GetScriptId(), -1);
  // With the script id still at -1, Update selects cursor 8 itself, without waiting for an event.
  view->Update(10);
  EXPECT_EQ(CCoreTestPeer::CurrentCursor(*m_Core), 8);
  view.reset();
  CItem::Destroyer("CFixedViewItem", m_Record.m_LoadedRecord, &scene);
}

TEST_F(ViewItemTest, WithAScriptTheFixedViewAsksForTheCursorEveryFrame) {
  CFixedScene scene;
  auto view = FixedView(scene);
  view->SetScriptId(RecordingScript());
  view->Update(10);
  EXPECT_EQ(CCoreTestPeer::CurrentCursor(*m_Core),
            9);  // not chosen by the item: the event chooses it
  // Only dispatching the queued notify runs the recorded script, which then selects cursor 8.
  m_Core->Scripts().DispatchActionNotify();
  EXPECT_EQ(CCoreTestPeer::CurrentCursor(*m_Core), 8);
  view->Update(11);
  m_Core->Scripts().DispatchActionNotify();
  // Two updates queue two SetCursor events, one per frame, even though the cursor did not change.
  EXPECT_EQ(Seen(), "desk SetCursor 8;desk SetCursor 8;");
  view.reset();
  CItem::Destroyer("CFixedViewItem", m_Record.m_LoadedRecord, &scene);
}

TEST_F(ViewItemTest, RestoreDisplayDecodesTheBackgroundAgain) {
  CFixedScene scene;
  auto view = FixedView(scene);
  view->ReleaseDisplay();
  // The file is rewritten at level 200 between release and restore. A pixel above 150 therefore
  // shows that RestoreDisplay decoded the file again instead of keeping the old picture at 90.
  WriteJpeg("Pic\\Desk.jpg", 200);
  view->RestoreDisplay();
  EXPECT_EQ(view->GetTarget(), &BackBuffer);
  EXPECT_TRUE(view->Background().IsReady());
  BackBuffer.Clear(0);
  view->OnPaint();
  BackBuffer.Lock(0);
  const std::uint8_t pixel = BackBuffer.m_Pixels[0];
  BackBuffer.Unlock();
  EXPECT_GT(pixel, 150);
  // A hidden view paints nothing, so the pixel that was cleared to 0 stays 0.
  view->SetVisible(false);
  BackBuffer.Clear(0);
  view->OnPaint();
  BackBuffer.Lock(0);
  EXPECT_EQ(BackBuffer.m_Pixels[0], 0);
  BackBuffer.Unlock();
  view.reset();
  CItem::Destroyer("CFixedViewItem", m_Record.m_LoadedRecord, &scene);
}

}  // namespace
