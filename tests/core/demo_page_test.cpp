// The demo's menu page as the build makes it: its JPEG background and its TGA picture on an
// 800 x 600 screen, opened under the fade to black that the game's transition factory gives
// kind 30. Frames are checked as PNG files: half way through the fade, and the opened page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "support/core_test_peer.h"
#include "support/png_frame.h"
#include "tests/ui/screen_fixture.h"
#include "ui/menu.h"
#include "ui/page.h"
#include "ui/tga_item.h"
#include "ui/transition.h"

namespace {

// The game's transition factory: one cross-fade of 700 ms for kinds 1, 10 and 20, one fade to
// black of 500 ms for 5, 15, 25 and 30, each made on first use and reused; the end of a
// transition deletes them. The core owns them, so one still running when the core goes (the
// core hands back only transitions that end) goes with it.
class FactoryCore : public CCore {
 public:
  using CCore::CCore;
  ~FactoryCore() override {
    CCoreTestPeer::SetTransition(*this, nullptr);
  }  // its objects go with the members
  CTransition* CreateTransition(std::int32_t kind) override {
    m_Kinds.push_back(kind);
    switch (kind) {
      case 1:
      case 10:
      case 20:
        if (!m_CrossFade) m_CrossFade = Make<CCrossFadeTransition>({700, -1});
        return m_CrossFade.get();
      case 5:
      case 15:
      case 25:
      case 30:
        if (!m_BlackFade) m_BlackFade = Make<CBlackFadeTransition>({500, -1});
        return m_BlackFade.get();
      default:
        return nullptr;
    }
  }
  void DestroyTransitions(CTransition*) override {
    ++m_Destroyed;
    m_CrossFade.reset();
    m_BlackFade.reset();
  }

  std::vector<std::int32_t> m_Kinds;
  int m_Destroyed = 0;

 private:
  template <typename T>
  static std::unique_ptr<T> Make(std::initializer_list<std::int32_t> params) {
    auto transition = std::make_unique<T>();
    transition->SetParams(std::data(params));
    return transition;
  }

  std::unique_ptr<CCrossFadeTransition> m_CrossFade;
  std::unique_ptr<CBlackFadeTransition> m_BlackFade;
};

struct Rgb {
  int r, g, b;
};

class DemoPageTest : public uitest::ScreenTest {
 protected:
  CCore* MakeCore(const std::filesystem::path& config) override {
    m_Factory = new FactoryCore(config);
    return m_Factory;
  }
  void SetUp() override {
    ScreenTest::SetUp();
    m_Core->Files().SetRoot((std::string(QZR_DEMO_DIR) + "/data/").c_str());
    m_Core->Files().Init(nullptr);
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = 800;
    facts.m_ScreenHeight = 600;
    facts.m_ScreenFormat = CPixelFormat(kPixelFormatR5G6B5);
    facts.m_InterfaceCamera.m_Clip = CPixelRect(0, 0, 799, 599);
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    BackBuffer.Destroy();
    BackBuffer.Initialize(800, 600, m_Core->Display().m_ScreenFormat, 0);
    m_Page = new CPage();
    ASSERT_TRUE(m_Page->Create("Main", "Jpg\\menu.jpg", &m_Core->Window(), "Scp\\PageMain.scp", "",
                               &m_Menu));
    ASSERT_TRUE(m_Menu.AddPage("Main", m_Page));
  }
  // The core goes last, with whatever transition it still holds.
  void TearDown() override {
    m_Menu.Destroy();
    ScreenTest::TearDown();
  }

  // The back buffer written as a PNG and read back.
  void Frame(const std::string& name) {
    m_Pixels = testsupport::BackBufferFrame(m_Dir.path() / name);
  }
  // The frame's pixel against a colour, within what the JPEG and 5:6:5 lose.
  void ExpectColour(int x, int y, Rgb expected) {
    const std::uint32_t pixel = m_Pixels[std::size_t(y) * 800 + std::size_t(x)];
    SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), expected.r, 10);
    EXPECT_NEAR(int((pixel >> 8) & 0xFF), expected.g, 10);
    EXPECT_NEAR(int(pixel & 0xFF), expected.b, 10);
  }
  // Steps the running transition as the core does, at the given running times.
  bool Step(std::int32_t now) {
    CCoreTestPeer::Transition(*m_Factory)->Update(now);
    const bool done = CCoreTestPeer::Transition(*m_Factory)->Draw();
    if (done) m_Factory->EndTransition();
    return done;
  }

  FactoryCore* m_Factory = nullptr;
  CMenu m_Menu;
  CPage* m_Page = nullptr;
  std::vector<std::uint32_t> m_Pixels;
};

constexpr Rgb kHalfGrey{0x40, 0x40, 0x40};
constexpr Rgb kField{40, 60, 110};
constexpr Rgb kSeal{220, 40, 40};
constexpr Rgb kWhite{255, 255, 255};

TEST_F(DemoPageTest, ThePageOpensUnderAFadeToBlackOverItsBackgroundAndPicture) {
  BackBuffer.Clear(0xFF808080);  // the grey screen the page replaces
  ASSERT_TRUE(m_Menu.ActivePage("Main"));
  ASSERT_TRUE(m_Page->IsOpen());
  EXPECT_EQ(m_Factory->m_Kinds, std::vector<std::int32_t>{CMenu::kPageTransition});
  ASSERT_TRUE(m_Core->IsTransitionRunning());
  auto* seal = new CTgaItem();
  ASSERT_TRUE(seal->Create("Seal", "Tga\\seal.tga", &m_Core->Window(), 0.05f, 0.05f, 0));
  ASSERT_TRUE(seal->IsLoaded());
  ASSERT_TRUE(m_Page->AddItem("Seal", seal));

  m_Menu.Draw();
  EXPECT_FALSE(Step(1000));
  m_Menu.Draw();
  EXPECT_FALSE(Step(1250));
  Frame("fade.png");
  // Half way from the old grey screen to black; the page stays hidden until the end.
  for (const auto& [x, y] : {std::pair{400, 300}, {10, 590}, {72, 62}})
    ExpectColour(x, y, kHalfGrey);

  m_Menu.Draw();
  EXPECT_TRUE(Step(1600));
  EXPECT_FALSE(m_Core->IsTransitionRunning());
  EXPECT_EQ(m_Factory->m_Destroyed, 1);
  m_Menu.Draw();
  Frame("page.png");
  if (const char* keep = std::getenv("QZR_KEEP_FRAME")) {
    std::filesystem::copy_file(m_Dir.path() / "page.png", keep,
                               std::filesystem::copy_options::overwrite_existing);
  }
  ExpectColour(400, 300, kField);
  ExpectColour(10, 590, kField);
  // The 64 x 64 picture at its pixel size from (40, 30): a white border round a red seal.
  ExpectColour(41, 31, kWhite);
  ExpectColour(72, 62, kSeal);
  ExpectColour(102, 92, kWhite);
  ExpectColour(105, 95, kField);
}

TEST_F(DemoPageTest, AMissingPageNameStillFadesTheScreenToBlack) {
  ASSERT_TRUE(m_Menu.ActivePage("Main"));
  ASSERT_FALSE(Step(0));
  while (!Step(10000)) {
  }
  m_Menu.Draw();
  Frame("page.png");
  ExpectColour(400, 300, kField);

  EXPECT_FALSE(m_Menu.ActivePage("Nowhere"));
  EXPECT_EQ(m_Factory->m_Kinds.back(), CMenu::kPageTransition);
  ASSERT_TRUE(m_Core->IsTransitionRunning());
  // The open page stays and is drawn under the fade.
  EXPECT_TRUE(m_Page->IsOpen());
  m_Menu.Draw();
  EXPECT_FALSE(Step(20000));
  m_Menu.Draw();
  EXPECT_FALSE(Step(20250));
  Frame("fade.png");
  ExpectColour(400, 300, {kField.r / 2, kField.g / 2, kField.b / 2});
  ExpectColour(10, 590, {kField.r / 2, kField.g / 2, kField.b / 2});
}

TEST_F(DemoPageTest, ATransitionStillRunningGoesWithTheCore) {
  // Each kind of the table gets its object; any other none.
  m_Core->StartTransition(1);
  m_Core->StartTransition(20);
  m_Core->StartTransition(99);
  EXPECT_FALSE(m_Core->IsTransitionRunning());
  m_Core->StartTransition(15);
  ASSERT_TRUE(m_Core->IsTransitionRunning());
  ASSERT_FALSE(Step(0));
  EXPECT_EQ(m_Factory->m_Destroyed, 0);
  // Torn down by TearDown with the fade half done: nothing may be left behind.
}

}  // namespace
