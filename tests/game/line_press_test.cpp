// A press while a dialogue line plays, on the pages that update the in-game interface below
// before their own sprites: the line hides the cursor, so the in-game interface hears nothing of
// the press and leaves it to the page, whose sprite under the pointer takes it as it would
// without a line, though a message box shows or the zoomer is open; without a line the box and
// the zoomer take the press.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "game/intefaceqz/interface_qz.h"
#include "game/page_factory.h"
#include "game/puzzles/cauldron_fishbot.h"
#include "game/puzzles/dispenser_kooz.h"
#include "game/puzzles/medbot.h"
#include "game/puzzles/portal.h"
#include "support/core_test_peer.h"
#include "tests/game/panel_fixture.h"
#include "ui/msg_box.h"
#include "ui/vyx_item.h"

namespace {

// The in-game interface with a line said to play, without its sound: the line's mark and its
// hidden cursor.
class LineGame : public InterfaceQZ {
 public:
  void SayLine(bool playing) {
    m_DialogPlaying = playing;
    CCore::GetInstance()->ShowCursor(!playing);
  }
};

// A class's table, read from an interface made for that alone.
template <class Face>
puzzle::PanelSpec TableOf() {
  Face probe(nullptr, 0);
  return probe.Table();
}

struct PageClass {
  const char* m_Key;
  const char* m_Stem;  // of the scripts
  puzzle::PanelSpec (*m_Table)();
};

class LinePressTest : public paneltest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    WriteSprite("scp\\Game.scp", "GAME = {}\nfunction GAME.UnInitialize() end\n");
    m_Game = std::make_unique<LineGame>();
    ASSERT_TRUE(m_Game->Create("scp\\Game.scp"));
  }
  void TearDown() override {
    while (CCoreTestPeer::CurPage(*m_Core) != nullptr) m_Core->StopPuzzleIm();
    m_Game.reset();
    CMsgBox::Destroy();
    PanelTest::TearDown();
  }
  // Opens the class's page over the in-game interface with every sprite shown; its interface.
  CInterface& OpenOverGame(const PageClass& page, const puzzle::PanelSpec& table) {
    for (const puzzle::SpriteSpec& sprite : table.m_Sprites) {
      WriteSprite(sprite.m_File, paneltest::ColourSprite(0x00FF00, 2, 16, 16));
    }
    for (const PuzzlePicture& picture : table.m_Pictures) {
      WriteSprite(picture.m_File, paneltest::Jpeg(32, 24));
    }
    WriteRecordingScript(page.m_Stem);
    WriteRecordingScript(std::string(page.m_Stem) + "Interface");
    CCoreTestPeer::SetRootInterface(*m_Core, m_Game.get());
    m_Core->SetCurInterface(m_Game.get());
    Open(MakePage(page.m_Key));
    for (const auto& item : CCoreTestPeer::RegisteredItems(*m_Core)) {
      if (auto* sprite = dynamic_cast<CVyxItem*>(item.get())) sprite->SetVisible(true);
    }
    Seen();
    return *m_Core->GetCurInterface();
  }

  std::unique_ptr<LineGame> m_Game;
  std::int32_t m_Time = 1000;
};

TEST_F(LinePressTest, APressDuringALineReachesThePagesSprite) {
  const PageClass pages[] = {
      {"p_sp_medbot", "PuzzleSpMedbot", &TableOf<CPuzzleSpMedbotInterface>},
      {"p_ma_portal", "PuzzleMaPortal", &TableOf<CPuzzleMaPortalInterface>},
      {"p_be_fishbot", "PuzzleBeFishbot", &TableOf<CPuzzleBeFishbotInterface>},
      {"p_ba_dispenser", "PuzzleBaDispenser", &TableOf<CPuzzleBaDispenserInterface>},
  };
  // What of the in-game interface has the mouse as the line starts.
  enum class Holder { kNothing, kMessageBox, kZoomer };
  const struct {
    const char* m_Name;
    Holder m_Holder;
  } holders[] = {{"", Holder::kNothing},
                 {", a message box shown", Holder::kMessageBox},
                 {", the zoomer open", Holder::kZoomer}};
  for (const PageClass& page : pages) {
    for (const auto& holder : holders) {
      for (const bool line : {false, true}) {
        SCOPED_TRACE(std::string(page.m_Key) + (line ? ", a line playing" : ", no line") +
                     holder.m_Name);
        const puzzle::PanelSpec table = page.m_Table();
        CInterface& face = OpenOverGame(page, table);
        // The first sprite in every class's update order, under the pointer.
        const char* first = table.m_Sprites.front().m_Name;
        auto* sprite = dynamic_cast<CVyxItem*>(m_Core->GetRegisteredItem(first));
        ASSERT_NE(sprite, nullptr);
        if (holder.m_Holder == Holder::kMessageBox)
          m_Game->ShowMsgBox(1, 0, "Saved", 0.6f, 0.2f, nullptr, 0, 0);
        // The zoomer opens from the open panel and closes with it.
        m_Game->m_ZoomOpen = m_Game->m_PanelOpen = holder.m_Holder == Holder::kZoomer;
        m_Game->SayLine(line);
        const float x = sprite->GetX() + sprite->GetWidth() / 2.0f;
        const float y = sprite->GetY() + sprite->GetHeight() / 2.0f;
        MouseFrame(face, int(x * float(kWidth)), int(y * float(kHeight)), false, m_Time += 16);
        Seen();
        MouseFrame(face, int(x * float(kWidth)), int(y * float(kHeight)), true, m_Time += 16);
        const std::string heard = Seen();
        // The box and the zoomer act on a press only while the cursor shows.
        const bool taken = !line && holder.m_Holder != Holder::kNothing;
        EXPECT_EQ(heard.find("sprite " + std::string(first) + " 1 1;") != std::string::npos, !taken)
            << heard;
        m_Game->SayLine(false);
        m_Game->CloseMsgBox();
        m_Game->m_ZoomOpen = m_Game->m_PanelOpen = false;
        Close();
      }
    }
  }
}

}  // namespace
