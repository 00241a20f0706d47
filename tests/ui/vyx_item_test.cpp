// The sprite item: its frame timing, the pixel hit test, the script's notifications and the
// consumed click, the frame kept over a display rebuild and the failure lines.
#include "ui/vyx_item.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/core_test_peer.h"
#include "ui/sprite_fixture.h"

namespace {

// Every test gets two sprite files, four frames and one frame, each 32 x 24 pixels.
class VyxItemTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    WriteSprite("vyx\\Four.vyx", uitest::SpriteFile(4, 32, 24));
    WriteSprite("vyx\\One.vyx", uitest::SpriteFile(1, 32, 24));
  }
  // An item at (0.25, 0.25) of a 640 x 480 screen: pixels (160, 120) to (191, 143).
  void Make(CVyxItem& item, const char* file, std::int32_t delay = 100) {
    // The 640 x 480 passed here is the reference the position and size are measured against.
    ASSERT_TRUE(item.Create("Spr", file, delay, 0.25f, 0.25f, 640, 480, true, false));
  }
  // Sets the left button through the test peer, passing the button's current value as the second
  // state.
  void Press(bool down) {
    CCoreTestPeer::SetLeftButtonStates(*m_Core, down, m_Core->Input().LeftButton());
  }
};

TEST_F(VyxItemTest, CreateTakesFrameZerosSizeOverTheReference) {
  CVyxItem item;
  Make(item, "vyx\\Four.vyx");
  EXPECT_FLOAT_EQ(item.GetWidth(), 32.0f / 640.0f);
  EXPECT_FLOAT_EQ(item.GetHeight(), 24.0f / 480.0f);
  // Four frames switch animation on; m_TimeLeft stays -1 until the first update.
  EXPECT_EQ(item.m_FrameCount, 4);
  EXPECT_TRUE(item.m_Animate);
  EXPECT_EQ(item.m_TimeLeft, -1);
  CFrameRect rect;
  item.GetFrameRect(rect);
  EXPECT_EQ(rect.m_Left, 160);
  EXPECT_EQ(rect.m_Top, 120);
  EXPECT_EQ(rect.m_Width, 32);
}

TEST_F(VyxItemTest, FramesAdvanceByTheDelay) {
  CVyxItem item;
  Make(item, "vyx\\Four.vyx");
  item.Update(1000);
  EXPECT_EQ(item.m_TimeLeft, 100);  // the first update only starts the delay
  EXPECT_EQ(item.m_CurrentFrame, 0);
  // 250 ms after the start pass two delays of 100, to frame 2 with 50 left of the third; 50 more
  // at 1300 reach frame 3, and 100 at 1400 pass the last frame back to 0.
  item.Update(1250);
  EXPECT_EQ(item.m_CurrentFrame, 2);
  EXPECT_EQ(item.m_TimeLeft, 50);
  item.Update(1300);
  EXPECT_EQ(item.m_CurrentFrame, 3);
  item.Update(1400);
  EXPECT_EQ(item.m_CurrentFrame, 0);  // looped

  CVyxItem once;
  Make(once, "vyx\\Four.vyx");
  // Without looping, 1000 ms would be ten frames, but the item stops on its last, frame 3, and
  // stays there.
  once.m_Loop = false;
  once.Update(0);
  once.Update(1000);
  EXPECT_EQ(once.m_CurrentFrame, 3);
  once.Update(5000);
  EXPECT_EQ(once.m_CurrentFrame, 3);

  // A single frame gives no animation and a delay of 0, and AnimSprite(true) cannot switch it on.
  CVyxItem still;
  Make(still, "vyx\\One.vyx");
  EXPECT_FALSE(still.m_Animate);
  EXPECT_EQ(still.m_FrameDelay, 0);
  still.AnimSprite(true);
  EXPECT_FALSE(still.m_Animate);
  still.Update(0);
  still.Update(500);
  EXPECT_EQ(still.m_CurrentFrame, 0);
  still.m_Animate = true;  // written by an owner over a delay of 0: no endless wait
  still.Update(900);
  EXPECT_EQ(still.m_CurrentFrame, 0);
}

TEST_F(VyxItemTest, APixelTestRefusesATransparentPixel) {
  CVyxItem item;
  Make(item, "vyx\\Four.vyx");
  // At row 130, column 160 of the sprite is transparent and column 161 is not; without the pixel
  // test the rectangle alone decides.
  const float column0 = 160.0f / 640.0f;
  const float column1 = 161.0f / 640.0f;
  const float row = 130.0f / 480.0f;
  EXPECT_TRUE(item.IsInside(column0, row));
  item.m_PixelTest = true;
  EXPECT_FALSE(item.IsInside(column0, row));
  EXPECT_TRUE(item.IsInside(column1, row));
  // A hidden item is never inside, even over an opaque pixel.
  item.SetVisible(false);
  EXPECT_FALSE(item.IsInside(column1, row));
}

TEST_F(VyxItemTest, TheScriptHearsRestClickAndLeave) {
  // Seen gives the "name a b;" notifications recorded since its last call: two updates at rest
  // inside give two of them.
  const std::int32_t script = RecordingScript();
  CVyxItem item;
  Make(item, "vyx\\One.vyx");
  item.SetScriptId(script);
  item.SetNotify(true, 0);
  MousePosition = {170, 130};
  item.Update(0);
  item.Update(10);
  EXPECT_EQ(Seen(), "Spr 1 0;Spr 1 0;");
  Press(true);
  // The press gives one notification with b at 1, and the item clears the left button so nothing
  // updated after it sees the press.
  item.Update(20);
  EXPECT_EQ(Seen(), "Spr 1 1;");
  EXPECT_FALSE(m_Core->Input().LeftButton());  // consumed
  item.Update(30);                     // held: the frame's state does not change

  EXPECT_EQ(Seen(), "Spr 1 0;");
  Press(false);
  MousePosition = {400, 400};
  item.Update(40);
  // Leaving gives a single notification with a at 0 over two updates.
  item.Update(50);
  EXPECT_EQ(Seen(), "Spr 0 0;");
}

// Both items share the place and the press; the one updated first takes it, and the one below
// reports only that the mouse is over it.
TEST_F(VyxItemTest, AnItemThatTakesThePressHidesItFromTheItemBelow) {
  const std::int32_t script = RecordingScript();
  CVyxItem above;
  CVyxItem below;
  Make(above, "vyx\\One.vyx");
  ASSERT_TRUE(below.Create("Below", "vyx\\One.vyx", 0, 0.25f, 0.25f, 640, 480, true, false));
  for (CVyxItem* item : {&above, &below}) {
    item->SetScriptId(script);
    item->SetNotify(true, 0);
  }
  MousePosition = {170, 130};
  Press(true);
  above.Update(0);
  below.Update(0);
  EXPECT_EQ(Seen(), "Spr 1 1;Below 1 0;");
}

// The handler may delete the item that called it, in each of its three notifications; the
// sanitizer tree sees any write into the freed item.
TEST_F(VyxItemTest, AHandlerMayDestroyTheItemThatCalledIt) {
  const struct {
    const char* name;
    const char* when;  // the handler's condition on (a, b)
    const char* seen;  // up to the destruction; nothing after it
  } cases[] = {
      {"rest", "a == 1 and b == 0", "Spr 1 0;"},
      {"click", "b == 1", "Spr 1 0;Spr 1 1;"},
      {"leave", "a == 0", "Spr 1 0;Spr 1 1;Spr 0 0;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case's script destroys the item by its notified name once the condition holds; the
    // three frames rest inside, press inside and leave to x 400, and the recorded string stops at
    // the notification that destroyed the item.
    WriteSprite("scp\\Kill.scp", std::string("KILL = {}\nseen = ''\n"
                                             "function KILL.UnInitialize() end\n"
                                             "function KILL.SpriteNotify(n, a, b)\n"
                                             "  seen = seen .. n .. ' ' .. a .. ' ' .. b .. ';'\n"
                                             "  if ") +
                                     c.when + " then DestroyItemByName(n) end\nend\n");
    // A fresh handle each case, and the script is destroyed at the end of the case so the next one
    // loads the rewritten file.
    const std::int32_t script = CScriptManager::NewHandle();
    ASSERT_TRUE(m_Core->Scripts().CreateScript(nullptr, script, "scp\\Kill.scp"));
    // Heap-allocated and registered with the core, since the handler removes it by name through
    // the core.
    auto* item = new CVyxItem;
    Make(*item, "vyx\\One.vyx");
    item->SetScriptId(script);
    item->SetNotify(true, 0);
    ASSERT_TRUE(m_Core->RegisterItem(item));
    for (const auto& [x, down] :
         {std::pair{170, false}, std::pair{170, true}, std::pair{400, false}}) {
      MousePosition = {x, 130};
      Press(down);
      // Looked up each frame, as an owner that outlives the item does.
      if (CItem* live = m_Core->GetRegisteredItem("Spr")) live->Update(0);
    }
    // Whichever frame destroyed it, the item is no longer registered.
    EXPECT_EQ(m_Core->GetRegisteredItem("Spr"), nullptr);
    EXPECT_EQ(Seen(), c.seen);
    m_Core->Scripts().DestroyScript(script);
  }
}

TEST_F(VyxItemTest, ARebuildReloadsTheFileAndKeepsTheFrame) {
  CVyxItem item;
  Make(item, "vyx\\Four.vyx");
  // Frame 2 is set directly, then the sprite is dropped and reloaded; the current frame survives
  // the reload.
  item.m_CurrentFrame = 2;
  item.ReleaseDisplay();
  EXPECT_EQ(item.GetSprite(), nullptr);
  item.OnPaint();  // nothing to draw, nothing drawn
  item.RestoreDisplay();
  ASSERT_NE(item.GetSprite(), nullptr);
  EXPECT_EQ(item.m_CurrentFrame, 2);
  BackBuffer.Clear(0);
  item.OnPaint();
  EXPECT_EQ(Pixel(170, 130) & 0xFFFFFF, 0xFF0000u);  // frame 2 is red
  // Column 160 is transparent, so the black cleared screen shows through.
  EXPECT_EQ(Pixel(160, 130) & 0xFFFFFF, 0u);
}

TEST_F(VyxItemTest, EachFailureHasItsLine) {
  CVyxItem item;
  // A missing file fails in Create with the creation line.
  EXPECT_FALSE(item.Create("Spr", "vyx\\missing.vyx", 0, 0, 0, 640, 480, true, false));
  EXPECT_EQ(Log(), "Erreur( CVyxItem \\ Create ) : Erreur creation sprite !\n");
  ClearLog();
  Make(item, "vyx\\Four.vyx");
  item.ReleaseDisplay();
  // The file is removed between release and restore, so reloading fails in Refresh: the sprite
  // stays null and the hit test at (0.26, 0.26), within the item's rectangle, fails.
  std::remove((m_Dir.path() / "CMN/CMN/vyx/Four.vyx").c_str());
  item.RestoreDisplay();
  EXPECT_EQ(Log(), "Erreur( CVyxItem \\ Refresh ) : Erreur creation sprite !\n");
  EXPECT_EQ(item.GetSprite(), nullptr);
  EXPECT_FALSE(item.IsInside(0.26f, 0.26f));
}

}  // namespace
