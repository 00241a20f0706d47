// The script functions of pages, run from scripts through the real host: opening, closing,
// pausing and naming pages through the core's queue, the menu screen's pages, and the items of
// a menu page, with the live-menu and class checks.
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api_fixture.h"
#include "framework/pixel_format.h"
#include "platform/picture/jpeg.h"
#include "support/core_test_peer.h"
#include "ui/jpeg_item.h"
#include "ui/link_text_item.h"
#include "ui/menu.h"
#include "ui/page.h"
#include "ui/slider_item.h"
#include "ui/txt_item.h"

namespace {

class NamedPage : public CModule {
 public:
  explicit NamedPage(const char* name) { Create(name, nullptr, 100.0f); }
  bool Init() override { return true; }
  void Update(std::int32_t) override {}
  void Draw() override {}
  void RestoreDisplay() override {}
};

template <class T>
T* Named(const char* name) {
  auto* item = new T();
  item->Init(name, 0.1f, 0.2f, 0.3f, 0.1f);
  return item;
}

std::string Jpeg() {
  const std::string rgb(8u * 8u * 3u, char(100));
  return platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), 8, 8, 8 * 3,
                                platform::JpegColor::kBgr, 90);
}

// A picture item that records what it is made from instead of decoding it; files named
// "Missing..." do not read.
class RecordingJpeg : public CJpegItem {
 public:
  bool Create(const char* name, const char* file, CDirectDrawWindow*, float x, float y, float width,
              float height) override {
    m_Files.push_back(file);
    m_Sizes.emplace_back(width, height);
    Init(name, x, y, width, height);
    return std::string(file).rfind("Missing", 0) != 0;
  }
  std::vector<std::string> m_Files;
  std::vector<std::pair<float, float>> m_Sizes;
};

class ApiPagesTest : public scripttest::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = 800;
    facts.m_ScreenHeight = 600;
    facts.m_ScreenFormat = CPixelFormat(kPixelFormatX8R8G8B8);
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    ASSERT_TRUE(m_Interface->Create(""));
    m_Core->SetCurInterface(m_Interface);
    m_Api->m_MakePage = [](const char* name) -> CModule* {
      return std::string(name) == "none" ? nullptr : new NamedPage(name);
    };
  }
  void TearDown() override {
    while (CCoreTestPeer::CurPage(*m_Core) != nullptr) m_Core->StopPuzzleIm();
    m_Core->SetCurInterface(m_Interface);
    CCoreTestPeer::SetMenu(*m_Core, nullptr);
    ApiTest::TearDown();
  }
  CMenu& MakeMenu() {
    CCoreTestPeer::SetMenu(*m_Core, RetiredPtr<CMenu>(new CMenu()));
    EXPECT_TRUE(m_Core->GetMenu()->Create("Menu", nullptr, "", 100.0f)) << Log();
    return *m_Core->GetMenu();
  }
  // The menu with a page "Main" holding the given registered items.
  CPage& MenuWithPage() {
    CMenu& menu = MakeMenu();
    WriteData("Pics\\Back.jpg", Jpeg());
    EXPECT_EQ(Answer("p = CreatePageMenu(GetMenuPtr(), 'Main', 'Pics\\\\Back.jpg', '', '') "
                     "r = tolua.type(p)"),
              "CPage");
    return *menu.FindPagePtr("Main");
  }
  void Add(CItem* item) {
    m_Core->RegisterItem(item);
    ASSERT_EQ(Answer("r = AddItemMenu(GetMenuPtr(), 'Main', '" + item->GetName() + "')"), "0");
  }
};

TEST_F(ApiPagesTest, APageStartedInACallIsNotCurrentBeforeTheQueueRuns) {
  EXPECT_EQ(Answer("r = StartPuzzle('Bench') .. '|' .. GetPuzzle()"), "0|");
  m_Core->RunCommandQueue();
  EXPECT_EQ(Answer("r = GetPuzzle()"), "Bench");
  EXPECT_EQ(Answer("r = StartPuzzle('none') .. '|' .. GetPuzzle()"), "0|Bench");
  EXPECT_EQ(Answer("r = StartPuzzle(nil)"), "0");
}

TEST_F(ApiPagesTest, StopThenStopAtOnceClosesTwoPages) {
  Run("StartPuzzle('Below') StartPuzzle('Above')");
  m_Core->RunCommandQueue();
  EXPECT_EQ(Answer("r = StopPuzzle() .. StopPuzzleIm() .. GetPuzzle()"), "00Below");
  m_Core->RunCommandQueue();
  EXPECT_EQ(Answer("r = GetPuzzle()"), "");
}

TEST_F(ApiPagesTest, PauseAndResumeSetTheCoresFlag) {
  Run("PausePuzzle()");
  EXPECT_TRUE(CCoreTestPeer::PagePaused(*m_Core));
  Run("ResumePuzzle()");
  EXPECT_FALSE(CCoreTestPeer::PagePaused(*m_Core));
}

TEST_F(ApiPagesTest, TheCurrentScriptIsTheInterfacesOnlyWhileAPageIsCurrent) {
  CMenu& menu = MakeMenu();
  const std::string menuScript = std::to_string(menu.GetScriptId());
  EXPECT_EQ(Answer("r = GetCurScript()"), menuScript);
  Run("StartPuzzle('Bench')");
  m_Core->RunCommandQueue();
  EXPECT_EQ(Answer("r = GetCurScript()"), std::to_string(m_Interface->GetScriptId()));
  m_Core->SetCurInterface(nullptr);
  EXPECT_EQ(Answer("r = GetCurScript()"), menuScript);
}

TEST_F(ApiPagesTest, TheMenuIsShownOnlyForTheFlagOne) {
  EXPECT_EQ(Answer("r = GetMenuPtr()"), "nil");
  MakeMenu();
  EXPECT_EQ(Answer("r = tolua.type(GetMenuPtr())"), "CMenu");
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"2", false}, {"0", false}};
  for (const auto& [flag, shown] : cases) {
    EXPECT_EQ(Answer(std::string("r = DisplayMenu(") + flag + ")"), "0");
    EXPECT_EQ(CCoreTestPeer::MenuShown(*m_Core), shown) << flag;
    // The menu's cursor is the override slot's, on and off with the menu.
    EXPECT_EQ(m_Core->Input().CursorOverride(), shown) << flag;
  }
}

TEST_F(ApiPagesTest, MenuPagesAreMadeFoundAndRefreshed) {
  CPage& page = MenuWithPage();
  // An empty script file: a page without a script.
  EXPECT_EQ(Answer("r = GetScriptPage(GetMenuPtr(), 'Main')"), "-1");
  EXPECT_EQ(Answer("r = ActivatePage(GetMenuPtr(), 'Main')"), "0");
  EXPECT_EQ(m_Core->GetMenu()->GetActivePage(), &page);
  EXPECT_EQ(Answer("r = RefreshPage(GetMenuPtr(), 'Main')"), "0");
  ClearLog();
  EXPECT_EQ(Answer("r = ActivatePage(GetMenuPtr(), 'Gone') .. RefreshPage(GetMenuPtr(), 'Gone') "
                   ".. GetScriptPage(GetMenuPtr(), 'Gone')"),
            "-1-1-1");
  EXPECT_NE(Log().find("Erreur( CMenu \\ FindPagePtr ) : Erreur page Gone inexistant !"),
            std::string::npos);
  // A missing page is the menu's to log: the answer stays 0.
  EXPECT_EQ(Answer("r = ChangeScriptPage(GetMenuPtr(), 'Gone', 'x.scp')"), "0");
}

TEST_F(ApiPagesTest, APageRefusedForItsNameIsAnsweredAndKeptByTheMenu) {
  MenuWithPage();
  ClearLog();
  EXPECT_EQ(Answer("q = CreatePageMenu(GetMenuPtr(), 'Main', 'Pics\\\\Back.jpg', '', '') "
                   "r = tolua.type(q)"),
            "CPage");
  EXPECT_NE(Log().find("Erreur( CMenu \\ AddPage ) : Erreur page existant !"), std::string::npos);
  EXPECT_NE(Answer("r = (p == q) and 'same' or 'other'"), "same");
  // Deleted with the menu (the sanitiser would see a leak).
  CCoreTestPeer::SetMenu(*m_Core, nullptr);
}

// A page's script that ends the menu as it loads: the page is ended at once, its script with it,
// and no page is answered or kept for the menu that went.
TEST_F(ApiPagesTest, APageWhoseScriptEndsTheMenuAsItLoadsIsEndedAndNotAnswered) {
  MenuWithPage();
  WriteData("scp\\Ends.scp",
            "ENDS = {}\nEndMenu()\nfunction ENDS.Initialize() end\n"
            "function ENDS.UnInitialize() seen = 'ended' end\n");
  static CCore* core = nullptr;
  core = m_Core;
  lua_register(m_Core->Scripts().GetState(), "EndMenu", [](lua_State*) {
    CCoreTestPeer::SetMenu(*core, nullptr);
    return 0;
  });
  EXPECT_EQ(Answer("q = CreatePageMenu(GetMenuPtr(), 'X', 'Pics\\\\Back.jpg', '', "
                   "'scp\\\\Ends.scp') r = tolua.type(q)"),
            "nil");
  EXPECT_EQ(Answer("r = seen"), "ended");
}

// A page whose script cannot load is ended through the retire list, like every object a script
// may hold a value of; deleting one of those directly stops the sanitizer trees.
TEST_F(ApiPagesTest, APageThatFailsIsRetiredAndADirectDeleteOfAScriptsPageStops) {
  CPage& page = MenuWithPage();
  const std::size_t waiting = RetiredCount();
  EXPECT_EQ(Answer("r = CreatePageMenu(GetMenuPtr(), 'X', 'Pics\\\\Back.jpg', '', 'none.scp')"),
            "nil");
  EXPECT_EQ(RetiredCount(), waiting + 2);  // the page and its script
  if (!kCheckedLifetimes) GTEST_SKIP() << "only the sanitizer trees check";
  EXPECT_DEATH(delete &page, "deleted without a retirement");
}

TEST_F(ApiPagesTest, OnlyTheLiveMenuScreenCountsAsAMenu) {
  MenuWithPage();
  EXPECT_EQ(Answer("r = CreatePageMenu(nil, 'X', 'b.jpg', '', '')"), "nil");
  EXPECT_EQ(Answer("r = CreatePageMenu(GetMenuPtr(), nil, 'b.jpg', '', '')"), "nil");
  // Another user value where the menu should be: the page itself.
  EXPECT_EQ(Answer("r = ActivatePage(p, 'Main') .. RefreshPage(p, 'Main') .. "
                   "GetScriptPage(p, 'Main') .. ChangeScriptPage(p, 'Main', 'x.scp') .. "
                   "GetSliderLevel(p, 'Main', 'V') .. SetSliderLevel(p, 'Main', 'V', 1) .. "
                   "SetLinkTextLevel(p, 'Main', 'L', 1)"),
            "-1-1-1-1-1-1-1");
  EXPECT_EQ(Answer("r = CreatePageMenu(p, 'Other', 'b.jpg', '', '')"), "nil");
  // A menu ended since: its value is refused with a script error naming the function.
  Run("m = GetMenuPtr()");
  CCoreTestPeer::SetMenu(*m_Core, nullptr);
  for (const char* call :
       {"ActivatePage(m, 'Main')", "GetScriptPage(m, 'Main')", "AddItemMenu(m, 'Main', 'X')"}) {
    ClearLog();
    EXPECT_NE(Run(call), 0) << call;
    const std::string function = std::string(call).substr(0, std::string(call).find('('));
    EXPECT_NE(Log().find(function + " : the menu no longer exists"), std::string::npos) << Log();
  }
}

TEST_F(ApiPagesTest, TextItemsAreChangedOnTheMenuNamedExactly) {
  CPage& page = MenuWithPage();
  Add(Named<CTxtItem>("Title"));
  EXPECT_EQ(Answer("r = AddItemMenu(GetMenuPtr(), 'Main', 'Title')"), "-1");
  // A name not registered is an empty entry: answered 0, its name taken, nothing drawn for it.
  const std::size_t items = page.GetItems().size();
  EXPECT_EQ(Answer("r = AddItemMenu(GetMenuPtr(), 'Main', 'Unregistered')"), "0");
  EXPECT_EQ(page.GetItems().size(), items);
  EXPECT_EQ(Answer("r = AddItemMenu(GetMenuPtr(), 'Main', 'Unregistered')"), "-1");
  page.Update(10);
  page.Draw();
  auto* title = dynamic_cast<CTxtItem*>(page.FindItemPtr("Title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(Answer("r = SetTxtTxtItem('Menu', 'Main', 'Title', 'Hello')"), "0");
  EXPECT_STREQ(title->GetText(), "Hello");
  EXPECT_EQ(Answer("r = SetTxtTxtItem('Menu', 'Main', 'Title', '')"), "0");
  EXPECT_STREQ(title->GetText(), " ");
  EXPECT_EQ(Answer("r = SetTxtTxtItem('menu', 'Main', 'Title', 'x') .. "
                   "SetTxtTxtItem('Menu', 'Gone', 'Title', 'x') .. "
                   "SetTxtTxtItem('Menu', 'Main', 'Gone', 'x')"),
            "-1-1-1");
  // Another class under the name answers -1 instead of being taken for a link text.
  EXPECT_EQ(Answer("r = SetLinkTxtItem('Menu', 'Main', 'Title', 'x') .. "
                   "GetSliderLevel(GetMenuPtr(), 'Main', 'Title') .. "
                   "ChangeImageItem('Menu', 'Main', 'Title', 'a.jpg', 0)"),
            "-1-1-1");
}

TEST_F(ApiPagesTest, EnableAndShowTakeTheFlagOneOnly) {
  CPage& page = MenuWithPage();
  Add(Named<CTxtItem>("Title"));
  CItem* title = page.FindItemPtr("Title");
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"2", false}, {"0", false}};
  for (const auto& [flag, on] : cases) {
    EXPECT_EQ(Answer(std::string("r = EnableItemMenu('Menu', 'Main', 'Title', ") + flag +
                     ") .. ShowItemMenu('Menu', 'Main', 'Title', " + flag + ")"),
              "00");
    EXPECT_EQ(title->IsEnabled(), on) << flag;
    EXPECT_EQ(title->IsVisible(), on) << flag;
  }
  EXPECT_EQ(Answer("r = EnableItemMenu('MENU', 'Main', 'Title', 1)"), "-1");
}

// The registry owns the items a script puts on a page: one it destroys leaves the page at once,
// and the registry going before the menu leaves the pages nothing to delete twice.
TEST_F(ApiPagesTest, RegisteredItemsLeaveThePagesTheyWereOnWhenTheyGo) {
  CPage& page = MenuWithPage();
  Add(Named<CTxtItem>("Title"));
  Add(Named<CTxtItem>("Caption"));
  ASSERT_EQ(page.GetItems().size(), 2u);
  EXPECT_EQ(Answer("r = DestroyItemByName('Title')"), "0");
  ASSERT_EQ(page.GetItems().size(), 1u);
  EXPECT_EQ(page.GetItems()[0]->GetName(), "Caption");
  EXPECT_EQ(Answer("r = ShowItemMenu('Menu', 'Main', 'Title', 1)"), "-1");
  m_Core->DestroyRegisteredItem("Caption");
  EXPECT_TRUE(page.GetItems().empty());
  CCoreTestPeer::SetMenu(*m_Core, nullptr);
}

TEST_F(ApiPagesTest, SliderLevelsAreClampedAndStillNotify) {
  CPage& page = MenuWithPage();
  auto* volume = Named<CVerticalSliderItem>("Volume");
  volume->m_Minimum = 10.0f;
  volume->m_Maximum = 90.0f;
  Add(volume);
  WriteData("scp\\Slider.scp",
            "SLIDER = {}\nfunction SLIDER.ActionNotify(name, event, v, n) "
            "heard = (heard or '') .. name .. ' ' .. event .. ';' return 1 end\n");
  const std::int32_t handle = CScriptManager::NewHandle();
  ASSERT_TRUE(Host().CreateScript(nullptr, handle, "scp\\Slider.scp"));
  volume->SetScriptId(handle);
  volume->SetNotify(true, 0);
  const std::pair<const char*, const char*> cases[] = {
      {"150", "90"}, {"-5", "10"}, {"42.5", "42.5"}};
  for (const auto& [level, stored] : cases) {
    EXPECT_EQ(Answer(std::string("r = SetSliderLevel(GetMenuPtr(), 'Main', 'Volume', ") + level +
                     ") .. '|' .. GetSliderLevel(GetMenuPtr(), 'Main', 'Volume')"),
              std::string("0|") + stored);
  }
  Host().DispatchActionNotify();
  EXPECT_EQ(Global("heard"), "Volume Scroll;Volume Scroll;Volume Scroll;");
  EXPECT_EQ(page.FindItemPtr("Volume"), volume);
  Host().DestroyScript(handle);
}

TEST_F(ApiPagesTest, ALinkTextLevelScrollsByItsShareOfTheHiddenHeight) {
  MenuWithPage();
  auto* links = Named<CLinkTextItem>("Links");  // 0.1 of 600 rows high, no text laid out
  Add(links);
  EXPECT_EQ(Answer("r = SetLinkTextLevel(GetMenuPtr(), 'Main', 'Links', 50)"), "0");
  EXPECT_EQ(links->m_ScrollLevel, 50.0f);
  EXPECT_EQ(links->m_ScrollOffset, -30);
  EXPECT_EQ(Answer("r = SetLinkTextLevel(GetMenuPtr(), 'Main', 'Gone', 50)"), "-1");
}

// A level at the end of the integers, or none at all, gives an offset at the nearer end of the
// integers, never an overflow.
TEST_F(ApiPagesTest, ALinkTextLevelBeyondTheIntegersKeepsTheOffsetAtTheirEnd) {
  MenuWithPage();
  auto* links = Named<CLinkTextItem>("Links");
  Add(links);
  links->SetSize(links->GetWidth(), 0.9f);  // 540 rows hidden by a text of none
  const struct {
    const char* level;
    std::int32_t offset;
  } cases[] = {{"2147483647", std::numeric_limits<std::int32_t>::min()},
               {"-2147483648", std::numeric_limits<std::int32_t>::max()},
               {"1e300", std::numeric_limits<std::int32_t>::min()},
               {"0/0", std::numeric_limits<std::int32_t>::max()}};
  for (const auto& c : cases) {
    EXPECT_EQ(
        Answer(std::string("r = SetLinkTextLevel(GetMenuPtr(), 'Main', 'Links', ") + c.level + ")"),
        "0")
        << c.level;
    EXPECT_EQ(links->m_ScrollOffset, c.offset) << c.level;
  }
}

TEST_F(ApiPagesTest, AnImageItemTakesItsSmallPictureInPlace) {
  CPage& page = MenuWithPage();
  auto* door = new RecordingJpeg();
  door->Create("Door", "Pics\\Door.jpg", &m_Core->Window(), 0.25f, 0.5f, 0.0f, 0.0f);
  door->SetSize(0.3f, 0.4f);
  Add(door);
  EXPECT_EQ(Answer("f = 'Pics\\\\Door.jpg' r = ChangeImageItem('Menu', 'Main', 'Door', f, 1) .. f"),
            "0Pics\\Door.jpg");
  EXPECT_EQ(page.FindItemPtr("Door"), door);
  EXPECT_EQ(door->m_Files.back(), "Pics\\Door_S.jpg");
  EXPECT_EQ(door->GetName(), "Door");
  EXPECT_FLOAT_EQ(door->GetX(), 0.25f);
  EXPECT_FLOAT_EQ(door->GetY(), 0.5f);
  EXPECT_FLOAT_EQ(door->m_Sizes.back().first, 0.3f);
  EXPECT_FLOAT_EQ(door->m_Sizes.back().second, 0.4f);
  // Too short to have an extension: refused before the item is touched.
  const std::size_t made = door->m_Files.size();
  EXPECT_EQ(Answer("r = ChangeImageItem('Menu', 'Main', 'Door', 'ab', 1)"), "-1");
  EXPECT_EQ(door->m_Files.size(), made);
  EXPECT_EQ(Answer("r = ChangeImageItem('Menu', 'Main', 'Door', 'Missing.jpg', 0)"), "-1");
  EXPECT_EQ(door->m_Files.back(), "Missing.jpg");
}

// A chain of errors raised inside _ERRORMESSAGE is bounded for the whole state, as 4.0's one
// stack bounds it, whatever protected calls the handler makes before it raises: from a menu
// page's failing update, each chain ends within 4.0's order of calls (it makes 259), the next
// update's ends the same, and the next error outside a chain reaches _ERRORMESSAGE. The handler
// stops raising far past that order, so that a chain which fans out ends instead of hanging.
TEST_F(ApiPagesTest, AChainOfErrorsEndsWithinTheStackWhateverItsHandlerRuns) {
  CMenu& menu = MakeMenu();
  WriteData("Pics\\Back.jpg", Jpeg());
  WriteData("scp\\Fails.scp",
            "FAILS = {}\nfunction FAILS.Initialize() end\n"
            "function FAILS.Update(ms) error('update') end\nfunction FAILS.UnInitialize() end\n");
  ASSERT_EQ(Answer("p = CreatePageMenu(GetMenuPtr(), 'Main', 'Pics\\\\Back.jpg', '', "
                   "'scp\\\\Fails.scp') r = tolua.type(p) .. ActivatePage(GetMenuPtr(), 'Main')"),
            "CPage0");
  static const struct {
    const char* name;
    const char* runs;  // before the handler raises
  } kHandlers[] = {
      {"nothing", ""},
      {"dostring once", "dostring('x = 1')"},
      {"dostring twice", "dostring('x = 1') dostring('x = 2')"},
      {"dostring three times", "dostring('x = 1') dostring('x = 2') dostring('x = 3')"},
      {"call", "call(function() x = 1 end, {})"},
      {"call a function that raises", "call(error, {'inner'}, 'x')"},
      {"refresh its page", "RefreshPage(GetMenuPtr(), 'Main')"},
      {"change its page's script", "ChangeScriptPage(GetMenuPtr(), 'Main', 'scp\\\\Fails.scp')"},
  };
  for (const auto& handler : kHandlers) {
    ASSERT_EQ(Run(std::string("_ERRORMESSAGE = function(m) calls = calls + 1 "
                              "if calls > 5000 then return end ") +
                  handler.runs + " error('again') end"),
              0);
    int calls[2] = {};
    for (int& count : calls) {
      // The chain's last refresh or change of the page met the stack's end as it loaded the
      // script: each update starts from a page given its script again.
      ASSERT_EQ(Answer("calls = 0 r = ChangeScriptPage(GetMenuPtr(), 'Main', 'scp\\\\Fails.scp')"),
                "0");
      menu.Update(16);
      count = std::stoi(Global("calls"));
    }
    // Each update's chain ends within the stack on its own: where 5.1 meets its bound as the page's
    // script is loaded again can differ by a call from one update to the next.
    for (const int count : calls) {
      EXPECT_GT(count, 50) << handler.name;
      EXPECT_LT(count, 300) << handler.name;
    }
    EXPECT_EQ(Answer("_ERRORMESSAGE = function(m) heard = m end\n"
                     "call(error, {'next'}, 'x') r = heard"),
              "next")
        << handler.name;
  }
}

}  // namespace
