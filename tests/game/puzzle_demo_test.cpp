// The demo's cauldron and cup display case, solved over the demo data as the build makes it:
// the tin taken from the inventory into the cauldron, whose script logs it and closes the page;
// the cup's buttons pressed two, three and two times until the case stands open on frame 30, on
// a page without a script.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/intefaceqz/interface_qz.h"
#include "game/page_factory.h"
#include "game/puzzles/cauldron_fishbot.h"
#include "game/puzzles/library_cases.h"
#include "support/core_test_peer.h"
#include "tests/game/puzzle_page_fixture.h"

namespace {

namespace fs = std::filesystem;

class PuzzleDemoTest : public puzzletest::PuzzlePageTest {
 protected:
  void SetUp() override {
    PuzzlePageTest::SetUp();
    // The demo's data set, loose, as the scratch data root.
    const fs::path common = m_Dir.path() / "CMN/CMN";
    fs::create_directories(common);
    fs::copy(fs::path(QZR_DEMO_DIR) / "data/CMN/CMN", common,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& entry : fs::recursive_directory_iterator(common)) {
      if (!entry.is_regular_file()) continue;
      std::string name = fs::relative(entry.path(), common).string();
      for (char& c : name) c = c == '/' ? '\\' : c;
      m_Core->Files().AddFile(name.c_str(), CFileManager::kLooseLocation, 0);
    }
    MakeFonts();
  }
  bool Has(const char* name) {
    std::string path;
    return m_Core->Files().FindFile(path, name);
  }
};

TEST_F(PuzzleDemoTest, TheTinGoesIntoTheCauldronAndItsScriptClosesThePage) {
  WriteScript("Scp\\Below.scp", puzzletest::kFaceNotes);
  auto inGame = std::make_unique<InterfaceQZ>();
  ASSERT_TRUE(inGame->Create("Scp\\Below.scp")) << Log();
  InterfaceQZ& ui = *inGame;
  UseBelow(std::move(inGame));
  // The demo's object as its interface script makes it.
  auto* tin = new CVyxItem();
  tin->Create("kraklenut", "Vyx\\IN_kraklenut.VYX", 0, 0.0f, 0.0f, 0, 0, false, false);
  m_Core->RegisterItem(tin);
  ASSERT_TRUE(ui.AddInventoryItem(tin));
  ASSERT_EQ(tin->m_FrameCount, 2);

  Open(MakePage("p_ka_cauldron"));
  ASSERT_NE(dynamic_cast<CPuzzleKaCauldronInterface*>(Face()), nullptr) << Log();
  Frame();
  ui.SetDraggedItem(tin);
  ClearLog();
  Click(400, 300);
  RunQueue();
  EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
  EXPECT_EQ(Face(), &ui);
  const std::string log = Log();
  const std::size_t at = log.find("Cauldron: tin in\n");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("Cauldron: tin in\n", at + 1), std::string::npos);
  EXPECT_FALSE(ui.IsInventoryItem(tin));
  EXPECT_EQ(ui.GetDraggedItem(), nullptr);

  // Opened again, the tin is no news: the page stays.
  Open(MakePage("p_ka_cauldron"));
  Frame();
  RunQueue();
  EXPECT_NE(CCoreTestPeer::CurPage(*m_Core), nullptr);
}

TEST_F(PuzzleDemoTest, TheCupCaseOpensOnTwoThreeAndTwoPressesAndHoldsOnFrameThirty) {
  MakeRecordingBelow();
  for (const char* sound : {"OGG\\s_me_display button.ogg", "OGG\\s_me_display turntable.ogg",
                            "OGG\\I_negative beep.ogg"}) {
    EXPECT_TRUE(Has(sound)) << sound;
  }
  Open(MakePage("p_mp_libcup"));
  auto* face = dynamic_cast<CPuzzleMpLibInterface*>(Face());
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->GetCase()->m_FrameCount, 31);
  const int buttonX[] = {317, 400, 483};
  const int buttonY[] = {418, 428, 418};
  for (std::size_t b : {0, 0, 1, 1, 1, 2, 2}) Click(buttonX[b], buttonY[b]);
  ASSERT_TRUE(face->GetCounter().Matches());
  for (int frame = 0; frame < 40; ++frame) Frame();
  RunQueue();
  ASSERT_EQ(CCoreTestPeer::CurPage(*m_Core) != nullptr, true);
  EXPECT_EQ(face->GetCase()->m_CurrentFrame, 30);
  EXPECT_TRUE(m_Core->Input().CursorVisibility().m_Shown);
  // Frame 30 is the gold one, drawn at the top left of the picture.
  face->Draw();
  const std::uint32_t pixel = Pixel(80, 37 + 60);
  EXPECT_GT((pixel >> 16) & 0xFF, 200u) << std::hex << pixel;
  EXPECT_GT((pixel >> 8) & 0xFF, 160u) << std::hex << pixel;
  EXPECT_LT(pixel & 0xFF, 80u) << std::hex << pixel;
  // The page has no script; its interface takes the demo's listener script, which hears the
  // Enter that each held frame sends: the log holds no error line.
  m_Core->StopPuzzleIm();
  const std::string log = Log();
  EXPECT_NE(log.find("PuzzleMpLibInterface Initialize\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Erreur"), std::string::npos) << log;
}

}  // namespace
