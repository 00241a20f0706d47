// The menu screen and its pages: names, items, refusals and their log lines, opening without an
// initialisation script, and the page update stopping when a handler changes the page.
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "framework/retire.h"
#include "platform/picture/jpeg.h"
#include "support/core_test_peer.h"
#include "tests/ui/screen_fixture.h"
#include "ui/item.h"
#include "ui/jpeg_item.h"

namespace {

// An item whose update runs a handler (as a script notification would).
class HandlerItem : public CItem {
 public:
  explicit HandlerItem(std::function<void()> handler, int* updates)
      : CItem(kItemTxt), m_Handler(std::move(handler)), m_Updates(updates) {}
  void Update(std::int32_t) override {
    ++*m_Updates;
    if (m_Handler) m_Handler();
  }

 private:
  std::function<void()> m_Handler;
  int* m_Updates;
};

// Script functions for the tests, acting on the page "Main" of g_Menu: Refresh reloads it as the
// script function RefreshPage does, Add(name) adds an item of that name.
CMenu* g_Menu = nullptr;
int Refresh(lua_State*) {
  g_Menu->FindPagePtr("Main")->Reload();
  return 0;
}
int Add(lua_State* L) {
  auto* item = new CItem(kItemTxt);
  item->Init(lua_tostring(L, 1), 0, 0, 0, 0);
  g_Menu->FindPagePtr("Main")->AddItem(lua_tostring(L, 1), item);
  return 0;
}

class MenuTest : public uitest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    const std::string rgb(640u * 480u * 3u, char(90));
    const std::string data =
        platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), 640, 480, 640 * 3,
                               platform::JpegColor::kBgr, 90);
    WriteData("page.jpg", data);
  }
  void TearDown() override {
    m_Menu.Destroy();  // while the core is still installed
    ScreenTest::TearDown();
  }
  CPage* NewPage(const char* name) {
    auto* page = new CPage();
    EXPECT_TRUE(page->Create(name, "page.jpg", &m_Core->Window(), "missing_init.scp", "", &m_Menu));
    return page;
  }
  CMenu m_Menu;
};

TEST_F(MenuTest, PagesAreNamedExactlyAndADuplicateIsRefusedWithItsLine) {
  ClearLog();
  CPage* first = NewPage("Main");
  ASSERT_TRUE(m_Menu.AddPage("Main", first));
  auto second = std::unique_ptr<CPage>(NewPage("Main"));
  EXPECT_FALSE(m_Menu.AddPage("Main", second.get()));
  EXPECT_NE(Log().find("Erreur( CMenu \\ AddPage ) : Erreur page existant !"), std::string::npos);
  EXPECT_EQ(m_Menu.FindPagePtr("Main"), first);
  EXPECT_EQ(m_Menu.FindPagePtr("main"), nullptr);
  EXPECT_NE(Log().find("Erreur( CMenu \\ FindPagePtr ) : Erreur page main inexistant !"),
            std::string::npos);
  m_Menu.ChangeScriptPage("Other", "x.scp");
  EXPECT_NE(Log().find("Erreur( CMenu \\ ChangeScriptPage ) : Erreur page inexistant !"),
            std::string::npos);
}

TEST_F(MenuTest, ItemNamesDifferByCaseAndASecondStartIsRefused) {
  ClearLog();
  CPage page;
  int updates = 0;
  EXPECT_TRUE(page.AddItem("Start", new HandlerItem({}, &updates)));
  EXPECT_TRUE(page.AddItem("start", new HandlerItem({}, &updates)));
  page.GetItems()[0]->Init("Start", 0, 0, 0, 0);
  page.GetItems()[1]->Init("start", 0, 0, 0, 0);
  auto third = std::make_unique<HandlerItem>(std::function<void()>{}, &updates);
  EXPECT_FALSE(page.AddItem("Start", third.get()));
  EXPECT_NE(Log().find("Erreur( CPage \\ AddItem ) : Erreur item existant !"), std::string::npos);
  EXPECT_EQ(page.FindItemPtr("nothing"), nullptr);
  EXPECT_NE(Log().find("Erreur( CPage \\ FindItemPtr ) : Erreur item nothing introuvable !"),
            std::string::npos);
}

TEST_F(MenuTest, APageWithoutItsInitialisationScriptStaysClosedWithItsBackground) {
  CPage* page = NewPage("Main");
  EXPECT_EQ(page->GetScriptId(), -1);
  ASSERT_TRUE(m_Menu.AddPage("Main", page));
  ClearLog();
  EXPECT_TRUE(m_Menu.ActivePage("Main"));
  EXPECT_EQ(m_Menu.GetActivePage(), page);
  EXPECT_FALSE(page->IsOpen());
  ASSERT_NE(page->GetBackground(), nullptr);
  EXPECT_TRUE(page->GetBackground()->IsReady());
  EXPECT_NE(Log().find("Erreur( CGame \\ CreateMainPage ) : Erreur création MainPage !"),
            std::string::npos);
  m_Menu.Draw();
  EXPECT_NEAR(int(Pixel(100, 100) & 0xFF), 90, 3);
}

// An initialisation script that refreshes its own page, which takes the background and the items
// made so far: the page still ends active and open, over its background, with the items made after
// the refresh.
TEST_F(MenuTest, APageWhoseInitialisationScriptRefreshesItEndsOpenOverItsBackground) {
  lua_State* L = m_Core->Scripts().GetState();
  lua_register(L, "Refresh", Refresh);
  lua_register(L, "Add", Add);
  g_Menu = &m_Menu;
  const struct {
    const char* name;
    const char* init;
    std::vector<std::string> items;
  } cases[] = {
      {"refresh, then an item", "Refresh() Add('after')", {"after"}},
      {"an item, then refresh", "Add('before') Refresh()", {}},
      {"refresh twice around an item", "Refresh() Add('between') Refresh() Add('last')", {"last"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteData("Refreshing.scp", std::string("REFRESHING = {}\nfunction REFRESHING.Initialize() ") +
                                    c.init + " end\nfunction REFRESHING.UnInitialize() end\n");
    auto* page = new CPage();
    ASSERT_TRUE(page->Create("Main", "page.jpg", &m_Core->Window(), "Refreshing.scp", "", &m_Menu));
    ASSERT_TRUE(m_Menu.AddPage("Main", page));
    BackBuffer.Clear(0xFF000000);
    EXPECT_TRUE(m_Menu.ActivePage("Main"));
    EXPECT_EQ(m_Menu.GetActivePage(), page);
    EXPECT_TRUE(page->IsOpen());
    ASSERT_NE(page->GetBackground(), nullptr);
    std::vector<std::string> items;
    for (const CItem* item : page->GetItems()) items.push_back(item->GetName());
    EXPECT_EQ(items, c.items);
    m_Menu.Draw();
    EXPECT_NEAR(int(Pixel(100, 100) & 0xFF), 90, 3);
    m_Menu.Destroy();
  }
}

TEST_F(MenuTest, AMissingPageLeavesTheActiveOneAndLogs) {
  CPage* page = NewPage("Main");
  ASSERT_TRUE(m_Menu.AddPage("Main", page));
  m_Menu.ActivePage("Main");
  ClearLog();
  EXPECT_FALSE(m_Menu.ActivePage("Gone"));
  EXPECT_EQ(m_Menu.GetActivePage(), page);
  EXPECT_NE(Log().find("Erreur( CMenu \\ ActivePage ) : Erreur page inexistant !"),
            std::string::npos);
  // The activation's own line alone: the lookup behind it says nothing.
  EXPECT_EQ(Log().find("FindPagePtr"), std::string::npos);
  ClearLog();
  m_Menu.ChangeScriptPage("Gone", "scp\\Page.scp");
  EXPECT_NE(Log().find("Erreur( CMenu \\ ChangeScriptPage ) : Erreur page inexistant !"),
            std::string::npos);
  EXPECT_EQ(Log().find("FindPagePtr"), std::string::npos);
  ClearLog();
  EXPECT_EQ(m_Menu.FindPagePtr("Gone"), nullptr);
  EXPECT_NE(Log().find("Erreur( CMenu \\ FindPagePtr ) : Erreur page Gone inexistant !"),
            std::string::npos);
}

TEST_F(MenuTest, TheUpdateStopsWhenAHandlerChangesThePage) {
  CPage* page = NewPage("Main");
  ASSERT_TRUE(m_Menu.AddPage("Main", page));
  int updates = 0;
  page->AddItem("a", new HandlerItem([page] { page->Close(); }, &updates));
  page->AddItem("b", new HandlerItem({}, &updates));
  page->Update(16);
  EXPECT_EQ(updates, 1);  // the second item was deleted by the close and is not touched
  EXPECT_TRUE(page->GetItems().empty());
}

TEST_F(MenuTest, DestroyUnregistersTheSoundManagerAndDeletesThePages) {
  m_Menu.AddPage("Main", NewPage("Main"));
  m_Menu.Destroy();
  EXPECT_EQ(m_Menu.FindPagePtr("Main"), nullptr);
  EXPECT_EQ(m_Menu.GetSoundManager(), nullptr);
  EXPECT_EQ(m_Menu.GetActivePage(), nullptr);
}

// A registered item may be on several pages: whichever deletes it first, the others let it go,
// also while the menu itself is going and no longer in the core's hands.
TEST_F(MenuTest, ARegisteredItemOnTwoPagesIsDeletedOnce) {
  const struct {
    const char* name;
    std::function<void(CMenu&, CPage&)> act;
  } cases[] = {
      {"menu destroyed", [](CMenu& menu, CPage&) { menu.Destroy(); }},
      {"first page closed", [](CMenu&, CPage& first) { first.Close(); }},
      {"registry destroys it", [this](CMenu&, CPage&) { m_Core->DestroyRegisteredItem("Key"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int updates = 0;
    auto* key = new HandlerItem({}, &updates);
    key->Init("Key", 0, 0, 0, 0);
    const CWeak<CItem> life = key;
    m_Core->RegisterItem(key);
    CPage* first = NewPage("A");
    CPage* second = NewPage("B");
    ASSERT_TRUE(m_Menu.AddPage("A", first));
    ASSERT_TRUE(m_Menu.AddPage("B", second));
    auto refused = NewPage("B");  // kept outside the table
    m_Menu.KeepRefusedPage(refused);
    for (CPage* page : {first, second, refused}) ASSERT_TRUE(page->AddItem("Key", key));
    c.act(m_Menu, *first);
    if (m_Menu.FindPagePtr("B") != nullptr) {
      EXPECT_FALSE(life);
      EXPECT_TRUE(second->GetItems().empty());
      EXPECT_TRUE(refused->GetItems().empty());
      second->Update(16);
      EXPECT_EQ(updates, 0);
    }
    m_Menu.Destroy();
    EXPECT_FALSE(life);
    EXPECT_EQ(m_Core->GetRegisteredItem("Key"), nullptr);
  }
}

}  // namespace
