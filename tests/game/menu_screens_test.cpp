// The front end's four screens: the main menu's entries and their frames, the options' slider and
// check box with the option store, and the load and save screens over the save store.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <lua.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/core_command.h"
#include "framework/input.h"
#include "game/game_core.h"
#include "game/game_options.h"
#include "game/menus/main_menu.h"
#include "game/menus/menu_page.h"
#include "game/menus/options_menu.h"
#include "game/menus/save_load_menu.h"
#include "game/page_factory.h"
#include "media/sound_manager_ex.h"
#include "platform/files/count_rule.h"
#include "platform/files/file_lock.h"
#include "platform/files/profile.h"
#include "platform/picture/jpeg.h"
#include "scriptapi/script_save_manager.h"
#include "support/core_test_peer.h"
#include "tests/game/switch_texts.h"
#include "tests/ui/sprite_fixture.h"
#include "tools/text_bank_writer.h"
#include "ui/jpeg_item.h"
#include "ui/save_item.h"
#include "ui/txt_item.h"
#include "ui/vyx_item.h"
#include "ui/vyx_sprite.h"
#include "ui/widget.h"

namespace {

// Builds a small JPEG in memory: a 16 x 12 image at three bytes per pixel, every byte alike,
// compressed by the platform encoder. Each background file written in SetUp gets this same
// content, so the screens differ only in which file name they open.
std::string Jpeg() {
  // 16 * 12 * 3 = 576 bytes. One row is 16 * 3 = 48 bytes, which is the stride passed to the
  // encoder next.
  const std::string rgb(16u * 12u * 3u, char(90));
  return platform::JpegCompress(reinterpret_cast<const std::uint8_t*>(rgb.data()), 16, 12, 16 * 3,
                                platform::JpegColor::kBgr, 90);
}

// An interface script of the page's table name that records the sprites clicked in `seen`.
std::string InterfaceScript(const std::string& table) {
  // SpriteNotify appends the sprite's name and ';' to the global Lua string `seen` only when click
  // is non-nil and non-zero. Hovering with the mouse inside but no click records nothing.
  // ActionNotify answers 1 to every action.
  return table + " = {}\nfunction " + table + ".Initialize() end\nfunction " + table +
         ".UnInitialize() end\nfunction " + table + ".ActionNotify(n, e, v, c) return 1 end\n" +
         "function " + table + ".SpriteNotify(n, inside, click)\n" +
         "  if click and click ~= 0 then seen = seen .. n .. ';' end\nend\n";
}

// An entry sprite as the game's data has it: normal, hover and disabled frames of 225 x 40
// pixels, the first two landing at the entry when drawn at the origin.
std::string EntrySprite(int y) {
  // Three frames, each 40 rows of one copy run of 225 pixels of palette index 1. Only frames 0 and
  // 1 carry the offset (-290, -y); frame 2, the disabled one, has none and is placed by the item's
  // own position.
  std::vector<CVyxSlot> slots;
  for (int f = 0; f < 3; ++f) {
    std::vector<CVyxRow> rows(40, CVyxRow{CVyxRun::Copy(std::vector<std::uint32_t>(225, 1))});
    slots.push_back(f < 2 ? CVyxFrame::Of(225, rows, -290, -y) : CVyxFrame::Of(225, rows));
  }
  // The file uses rows, an index stream and a two-entry 32-bit palette, as BuildVyxFile expects
  // for these flags.
  return BuildVyxFile("VYXZELK ",
                      {vyx::flag::kRows | vyx::flag::kIndexStream | vyx::flag::kPalette32,
                       {0xFF0000, 0x00FF00},
                       slots});
}

// Fixture for every test here. It builds a game core with an 800 x 600 display, eight fonts and a
// text bank, and writes every file the menu screens open. A root interface is made current, so a
// test can check that the current interface comes back to it once a page closes.
class MenuScreensTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    // Create is told there are eight descriptions. The title's font index 2, asserted later, is
    // the 30-point bold face here.
    static const FontDesc kFonts[8] = {
        {"Arial", 16, 700, 0}, {"Arial", 20, 700, 0}, {"Arial", 30, 700, 0}, {"Arial", 16, 400, 0},
        {"Arial", 16, 400, 0}, {"Arial", 16, 400, 0}, {"Arial", 16, 400, 0}, {"Arial", 18, 400, 0}};
    ASSERT_TRUE(m_Core->Fonts().Create(8, kFonts, 0));
    CDisplayFacts facts = m_Core->Display();
    // This size is the scale for the assertions below: pixel positions and widths divide by 800 or
    // 600. For example, the disabled save entry's Y is 288 / 600.
    facts.m_ScreenWidth = 800;
    facts.m_ScreenHeight = 600;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    CTextBankWriter bank;
    // Ids 363 to 369 become "Entry 363" to "Entry 369", the strings each main menu entry's text is
    // compared with. Ids 420 and 421 are the options page's labels.
    for (std::uint32_t id = 363; id <= 369; ++id) bank.Add(id, "Entry " + std::to_string(id));
    bank.Add(420, "Subtitles");
    bank.Add(421, "Volume");
    bank.Add(MainMenuInterface::kTitleTextId, "The Game");
    WriteData("Txt\\qzr_new.bin", bank.Build());
    ASSERT_TRUE(m_Core->Texts().Load("Txt\\qzr_new.bin"));
    // The four background names the tests assert on. All hold the same JPEG.
    for (const char* file : {"Jpg\\I_main_2Dback.jpg", "Jpg\\I_options_bg.jpg",
                             "Jpg\\I_load_bg.jpg", "Jpg\\I_save_bg.jpg"}) {
      WriteData(file, Jpeg());
    }
    // Each entry sprite goes to the file its table row names, with its hover and normal frames
    // offset by that row's Y.
    for (const MainMenuEntry& entry : MainMenuEntries()) {
      WriteSprite(entry.m_File, EntrySprite(entry.m_Y));
    }
    WriteSprite("Vyx\\I_backgem.VYX", uitest::SpriteFile(2, 40, 30));
    WriteSprite("Vyx\\G_closeupgem.VYX", uitest::SpriteFile(2, 40, 30));
    WriteSprite("Vyx\\I_Volume_50.VYX", uitest::SpriteFile(1, 200, 20));
    WriteSprite("Vyx\\I_Volume_100.VYX", uitest::SpriteFile(1, 200, 20));
    WriteSprite("Vyx\\I_checkbox.VYX", uitest::SpriteFile(2, 20, 20));
    WriteSprite("Vyx\\I_load_upgemb.VYX", uitest::SpriteFile(2, 30, 30));
    WriteSprite("Vyx\\I_load_downgemb.VYX", uitest::SpriteFile(2, 30, 30));
    WriteSprite("Vyx\\I_load_namebox.vyx", uitest::SpriteFile(1, 200, 50));
    WriteSprite("Vyx\\I_load_screenshot_mask.vyx", uitest::SpriteFile(1, 300, 200));
    // For each menu page row, writes a page script with only an empty table and UnInitialize, and
    // an interface script from InterfaceScript. Both are named from the upper-cased class:
    // "MainMenu" gives MAINMENU and MAINMENUINTERFACE.
    for (const MenuPageRow& row : MenuPages()) {
      std::string table = row.m_Class;
      // The cast to unsigned char keeps std::toupper defined for bytes above 127.
      for (char& c : table) c = char(std::toupper(static_cast<unsigned char>(c)));
      WriteSprite(row.m_PageScript, table + " = {}\nfunction " + table + ".UnInitialize() end\n");
      table += "INTERFACE";
      WriteSprite(row.m_InterfaceScript, InterfaceScript(table));
    }
    // The root has no script. Tests compare GetCurInterface() with &m_Root to see whether a page
    // is open.
    m_Root.Create(nullptr);
    CCoreTestPeer::SetRootInterface(*m_Core, &m_Root);
    m_Core->SetCurInterface(&m_Root);
  }
  void TearDown() override {
    while (CCoreTestPeer::CurPage(*m_Core) != nullptr) m_Core->StopPuzzleIm();
    m_Core->SetCurInterface(nullptr);
    CCoreTestPeer::SetRootInterface(*m_Core, nullptr);
    m_Root.Destroy();
    // The registry and the save manager are cleared so each test starts empty. Several tests
    // assert the registry is empty after a screen goes away.
    CCoreTestPeer::UnRegisterAllItems(*m_Core);
    CCoreTestPeer::SetSaveManager(*m_Core, nullptr);
    ResetInputState();
    SpriteTest::TearDown();
  }
  // SpriteTest builds its core through this hook; here the tests run on a CGameCore made with the
  // fixture's configuration path.
  CCore* MakeCore(const std::filesystem::path& config) override { return new CGameCore(config); }

  // A new interface of the page, created with its script as the page would.
  template <class Face>
  std::unique_ptr<Face> Open(const char* className, bool* created = nullptr) {
    // The interface is built directly, not through a page, so the current interface is left as it
    // was. Create's answer goes back only when the caller asks for it. The interface is returned
    // even when Create failed, which the no-save-store test relies on.
    auto face = std::make_unique<Face>();
    const bool answer = face->Create(FindMenuPage(className)->m_InterfaceScript);
    if (created != nullptr) *created = answer;
    return face;
  }
  // Returns the names of the core's registered items, in registration order. Tests assert on that
  // order: entry sprites first, then texts, then the title.
  std::vector<std::string> RegisteredNames() const {
    std::vector<std::string> names;
    for (const auto& item : CCoreTestPeer::RegisteredItems(*m_Core))
      names.push_back(item->GetName());
    return names;
  }
  // Counts registered items with exactly this name. A reopened screen must leave a count of one,
  // not a duplicate.
  std::size_t CountRegistered(const std::string& name) const {
    std::size_t count = 0;
    for (const std::string& n : RegisteredNames()) count += n == name ? 1 : 0;
    return count;
  }
  // Reads the option as the core holds it. The text starts empty, so a key the core has not set
  // reads back as "".
  std::string Option(const char* key) const {
    std::string text;
    m_Core->GetOption(key, text);
    return text;
  }
  // What the file holds, whatever the game runs on.
  std::string FileOption(const char* key) const {
    // Reads the configuration file directly, section OPTION, default empty. This tells the file's
    // value apart from the core's value after a refused write.
    return platform::GetProfileString("OPTION", key, "", m_Core->ConfigPath());
  }
  // Installs a script save manager and requires its creation to succeed. The load and save screens
  // need this before they can make their thumbnail.
  void MakeSaveStore() {
    CCoreTestPeer::SetSaveManager(*m_Core, std::make_unique<CScriptSaveManager>());
    ASSERT_TRUE(m_Core->GetSaveManager()->Create(4, 0.25f));
  }
  // Opens the menu page through the core with an interface script whose one handler besides
  // UnInitialize is `handler`; answers the current interface, which should be the page's.
  CInterface* OpenScripted(const char* menu, const std::string& handler) {
    // Rewrites the page's interface script so its table holds UnInitialize and the given handler.
    // It then queues the page and runs the command queue, so the page opens through the core as in
    // the game. The handler text follows "function TABLE." and must end its own function with end.
    // For example, "DebugMenu" gives the table DEBUGMENUINTERFACE.
    const MenuPageRow& row = *FindMenuPage(menu);
    std::string table = std::string(menu) + "INTERFACE";
    for (char& c : table) c = char(std::toupper(static_cast<unsigned char>(c)));
    WriteSprite(row.m_InterfaceScript, table + " = {}\nfunction " + table +
                                           ".UnInitialize() end\nfunction " + table + "." +
                                           handler + "\n");
    m_Core->QueuePuzzle(MakePage(row.m_Key));
    m_Core->RunCommandQueue();
    return m_Core->GetCurInterface();
  }

  // The interface beneath every page opened in a test.
  CInterface m_Root;
};

// ---------------------------------------------------------------------------------------------
// Main menu

TEST(EntryLook, FrameAndPlaceFollowNotificationStateMouseAndFrameCount) {
  // The first four fields are ChooseEntryLook's inputs; frame and place are what it must answer. A
  // frame of -1 comes back when the sprite lacks the frame the state would use: hover with one
  // frame, or disabled with two.
  struct Row {
    bool notify, enabled, inside;
    std::int32_t frames;
    std::int32_t frame;
    EntryLook::Place place;
  };
  const Row kRows[] = {
      // A modal box is up: frame 0 wherever the mouse is, and the sprite is not moved.
      {false, true, true, 3, 0, EntryLook::kUnchanged},
      {false, false, false, 3, 0, EntryLook::kUnchanged},
      // Enabled: hit-tested at the entry, painted at the origin.
      {true, true, false, 3, 0, EntryLook::kAtOrigin},
      {true, true, true, 3, 1, EntryLook::kAtOrigin},
      {true, true, true, 2, 1, EntryLook::kAtOrigin},
      {true, true, true, 1, -1, EntryLook::kAtOrigin},
      // Disabled: painted at the entry, frame 2 only when the sprite has a third frame.
      {true, false, true, 3, 2, EntryLook::kAtEntry},
      {true, false, false, 4, 2, EntryLook::kAtEntry},
      {true, false, false, 2, -1, EntryLook::kAtEntry},
  };
  // Each row's inputs are streamed on failure so the failing row can be identified.
  for (const Row& row : kRows) {
    const EntryLook look = ChooseEntryLook(row.notify, row.enabled, row.inside, row.frames);
    EXPECT_EQ(look.m_Frame, row.frame) << row.notify << row.enabled << row.inside << row.frames;
    EXPECT_EQ(look.m_Place, row.place) << row.notify << row.enabled << row.inside << row.frames;
  }
}

// Opening the main menu registers each entry's sprite, then each entry's text, then the title.
// Each sprite notifies its interface's script and uses the frame period from its table row.
TEST_F(MenuScreensTest, TheMainMenuRegistersItsEntriesTextsAndTitle) {
  auto face = Open<MainMenuInterface>("MainMenu");
  EXPECT_EQ(face->GetRoot()->m_Item->GetName(), "MainMenuBG");
  EXPECT_EQ(static_cast<CJpegItem*>(face->GetRoot()->m_Item.Get())->GetFileName(),
            "Jpg\\I_main_2Dback.jpg");
  const std::vector<std::string> names = RegisteredNames();
  // Fifteen names is one sprite and one text per entry plus the title, so 2 * 7 + 1: seven
  // entries, matching text ids 363 to 369.
  ASSERT_EQ(names.size(), 15u);
  for (std::size_t i = 0; i < kMainMenuEntryCount; ++i) {
    EXPECT_EQ(names[i], MainMenuEntries()[i].m_Sprite);
    CVyxItem* sprite = face->Sprite(i);
    EXPECT_TRUE(sprite->GetNotify());
    EXPECT_EQ(sprite->GetScriptId(), face->GetScriptId());
    EXPECT_EQ(sprite->m_FrameDelay, MainMenuEntries()[i].m_FramePeriod);
  }
  // The texts come in from the last entry up, all under one name.
  for (std::size_t k = 0; k < kMainMenuEntryCount; ++k) {
    // The k-th text registered after the sprites belongs to entry count - 1 - k. With seven
    // entries, the first text registered is entry 6's and the last is entry 0's.
    CItem* text = CCoreTestPeer::RegisteredItems(*m_Core)[kMainMenuEntryCount + k].get();
    const std::size_t entry = kMainMenuEntryCount - 1 - k;
    EXPECT_EQ(text->GetName(), "NewGameTxt");
    EXPECT_EQ(text, face->Text(entry));
    // Y is a screen fraction: the entry's pixel row over the 600-pixel height.
    EXPECT_FLOAT_EQ(text->GetY(), float(MainMenuEntries()[entry].m_Y) / 600.0f);
    EXPECT_STREQ(face->Text(entry)->GetText(),
                 ("Entry " + std::to_string(MainMenuEntries()[entry].m_TextId)).c_str());
    EXPECT_FALSE(text->GetNotify());
  }
  EXPECT_EQ(names.back(), "TitleTxt");
  EXPECT_STREQ(face->Title()->GetText(), "The Game");
  EXPECT_EQ(face->Title()->m_Font, 2);
  EXPECT_TRUE(face->Title()->m_Shadow);
}

// Only the exact command name "ModalBox" is obeyed. "on" stops every entry from notifying, and a
// lower-case "modalbox" "off" changes nothing, so the count stays zero. The value "ON" leaves the
// entries off either way.
TEST_F(MenuScreensTest, ModalBoxSwitchesTheEntriesOnlyForItsExactSpelling) {
  auto face = Open<MainMenuInterface>("MainMenu");
  const auto notifying = [&face] {
    std::size_t count = 0;
    for (std::size_t i = 0; i < kMainMenuEntryCount; ++i) count += face->Sprite(i)->GetNotify();
    return count;
  };
  face->OnCommand("ModalBox", "on");
  EXPECT_EQ(notifying(), 0u);
  face->OnCommand("ModalBox", "ON");
  face->OnCommand("modalbox", "off");
  EXPECT_EQ(notifying(), 0u);
  // Under the modal box, an entry under the mouse keeps frame 0.
  MousePosition = {300, 410};
  // Starting the entry at frame 2 makes the draw's reset to frame 0 visible.
  face->Sprite(4)->m_CurrentFrame = 2;
  face->Draw();
  EXPECT_EQ(face->Sprite(4)->m_CurrentFrame, 0);
  face->OnCommand("ModalBox", "off");
  EXPECT_EQ(notifying(), kMainMenuEntryCount);
  face->Draw();
  EXPECT_EQ(face->Sprite(4)->m_CurrentFrame, 1);
  EXPECT_EQ(face->Sprite(3)->m_CurrentFrame, 0);
  // Enabled entries are drawn at x 0; the frame offsets put them in place, as the kAtOrigin rows
  // above expect.
  EXPECT_FLOAT_EQ(face->Sprite(4)->GetX(), 0.0f);  // painted at the origin
  EXPECT_NE(Log().find("ModalBox on"), std::string::npos);
}

// Three updates with the left button down and previously up, so each is a fresh press. The press
// at (10, 10) hits no entry and records nothing. The two presses at (300, 410) each record
// MenuOptions once, whatever the 40 ms frame period does.
TEST_F(MenuScreensTest, AClickOnAnEntryReachesTheScriptUnderThatEntryOnly) {
  auto face = Open<MainMenuInterface>("MainMenu");
  Seen();
  // Painted at the origin, an entry's frame lands at its place, where its own update tests it,
  // however long the frames take.
  for (const CMousePoint at : {CMousePoint{300, 410}, CMousePoint{10, 10}, CMousePoint{300, 410}}) {
    MousePosition = at;
    face->Draw();
    CCoreTestPeer::SetLeftButtonStates(*m_Core, true, false);
    face->Update(40);
  }
  // Releases the button while keeping the previous state as the input last saw it, so no press is
  // left held after the test.
  CCoreTestPeer::SetLeftButtonStates(*m_Core, false, m_Core->Input().PreviousLeftButton());
  EXPECT_EQ(Seen(), "MenuOptions;MenuOptions;");
  EXPECT_FALSE(face->Sprite(4)->m_Animate);
}

TEST_F(MenuScreensTest, ADisabledEntryShowsItsThirdFrameAtItsPlace) {
  auto face = Open<MainMenuInterface>("MainMenu");
  // Disabled, the entry is drawn at its own place: x kEntryX and y 288 / 600. It shows frame 2
  // even with the mouse at (300, 300) over it, because a disabled entry has no hover.
  CVyxItem* save = face->Sprite(2);
  save->SetEnabled(false);
  MousePosition = {300, 300};  // over it: a disabled entry has no hover
  face->Draw();
  EXPECT_EQ(save->m_CurrentFrame, 2);
  EXPECT_FLOAT_EQ(save->GetX(), MainMenuInterface::kEntryX);
  EXPECT_FLOAT_EQ(save->GetY(), 288.0f / 600.0f);
}

// Override off and slot 3 first, so one update visibly turns the menu cursor on with slot 14.
// Destroy then empties the registry, turns the override off with slot 8, and drops the sprites, so
// Sprite(0) is null.
TEST_F(MenuScreensTest, TheMainMenuKeepsTheMenuCursorAndGivesItBackWhenDestroyed) {
  auto face = Open<MainMenuInterface>("MainMenu");
  m_Core->SetCursorOverride(false);
  m_Core->SetCursorOverrideSlot(3);
  face->Update(16);
  EXPECT_TRUE(m_Core->Input().CursorOverride());
  EXPECT_EQ(m_Core->Input().CursorOverrideSlot(), 14);
  face->Destroy();
  EXPECT_TRUE(CCoreTestPeer::RegisteredItems(*m_Core).empty());
  EXPECT_FALSE(m_Core->Input().CursorOverride());
  EXPECT_EQ(m_Core->Input().CursorOverrideSlot(), 8);
  EXPECT_EQ(face->Sprite(0), nullptr);
  // The destructor runs on an interface that Destroy already emptied.
  face.reset();  // a second Destroy finds nothing left
}

// A script may end any registered item by name; the screens that show one go on without it.
TEST_F(MenuScreensTest, AnItemEndedByNameIsLeftOutOfTheScreensUpdateAndDrawing) {
  // The store is needed because the load and save screens are among the cases.
  MakeSaveStore();
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"MainMenu", "MenuNewGame"}, {"MainMenu", "TitleTxt"},       {"LoadMenu", "UpGem"},
      {"LoadMenu", "LoadNameBox"}, {"SaveMenu", "LoadScreenshot"}, {"SaveMenu", "DownGem"}};
  // For each case, one item is ended through the script call DestroyItemByName. Then update, draw,
  // the modal box, a display release and restore, and a second update must all run without that
  // item. Destroying the screen must leave the registry empty.
  for (const auto& [screen, item] : cases) {
    SCOPED_TRACE(std::string(screen) + " " + item);
    std::unique_ptr<CInterface> face;
    if (std::string(screen) == "MainMenu") {
      face = Open<MainMenuInterface>(screen);
    } else if (std::string(screen) == "LoadMenu") {
      face = Open<LoadMenuInterface>(screen);
    } else {
      face = Open<SaveMenuInterface>(screen);
    }
    ASSERT_NE(m_Core->GetRegisteredItem(item), nullptr);
    lua_State* L = m_Core->Scripts().GetState();
    // luaL_dostring answers 0 when the chunk ran without error.
    ASSERT_EQ(luaL_dostring(L, ("DestroyItemByName('" + std::string(item) + "')").c_str()), 0);
    EXPECT_EQ(m_Core->GetRegisteredItem(item), nullptr);
    MousePosition = {300, 200};
    face->Update(40);
    face->Draw();
    face->OnCommand("ModalBox", "on");
    face->ReleaseDisplay();
    face->RestoreDisplay();
    face->Update(80);
    face.reset();
    EXPECT_TRUE(CCoreTestPeer::RegisteredItems(*m_Core).empty());
  }
}

// A menu's script closes its own page when the mouse enters a widget: the menu's update stops
// there, with the interface below current again and no menu cursor left on.
TEST_F(MenuScreensTest, AMenuScriptClosingItsPageStopsTheMenusUpdate) {
  // The handler stops the page when a widget reports 'Enter'. The update with the mouse at (10,
  // 10) leaves no page open, the root current, the menu's items unregistered and the cursor
  // override off. FreeRetired runs before the next menu opens.
  for (const char* menu : {"MainMenu", "DebugMenu"}) {
    SCOPED_TRACE(menu);
    CInterface* face = OpenScripted(
        menu, "WidgetNotify(w, e, i, t)\n  if e == 'Enter' then StopPuzzleIm() end\nend");
    ASSERT_NE(face, &m_Root);
    m_Core->SetCursorOverride(false);
    MousePosition = {10, 10};
    face->Update(40);
    EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
    EXPECT_EQ(m_Core->GetCurInterface(), &m_Root);
    EXPECT_EQ(m_Core->GetRegisteredItem("MenuNewGame"), nullptr);
    // The page's end turned the override off, and nothing later in the same Update turned it back
    // on.
    EXPECT_FALSE(m_Core->Input().CursorOverride());  // the menu's last word, not an update after it
    FreeRetired();
  }
}

// Every menu page's own interface script closes the page from its update: the menu cursor stays
// off after it, as the page's end left it.
TEST_F(MenuScreensTest, AnInterfaceScriptClosingItsPageFromItsUpdateLeavesTheMenuCursorOff) {
  // The store lets the load and save menus open like the others.
  MakeSaveStore();
  for (const char* menu : {"MainMenu", "OptionsMenu", "LoadMenu", "SaveMenu", "DebugMenu"}) {
    SCOPED_TRACE(menu);
    // The script's own Update stops the page. Each menu must finish its Update with the root
    // current and the cursor override still off.
    CInterface* face = OpenScripted(menu, "Update(ms) StopPuzzleIm() end");
    ASSERT_NE(face, &m_Root);
    m_Core->SetCursorOverride(false);
    face->Update(40);
    EXPECT_EQ(CCoreTestPeer::CurPage(*m_Core), nullptr);
    EXPECT_EQ(m_Core->GetCurInterface(), &m_Root);
    EXPECT_FALSE(m_Core->Input().CursorOverride());
    FreeRetired();
  }
}

TEST_F(MenuScreensTest, ReleaseAndRestoreReachTheEntrySprites) {
  auto face = Open<MainMenuInterface>("MainMenu");
  face->ReleaseDisplay();
  for (std::size_t i = 0; i < kMainMenuEntryCount; ++i) {
    EXPECT_EQ(face->Sprite(i)->GetSprite(), nullptr) << i;
  }
  face->RestoreDisplay();
  for (std::size_t i = 0; i < kMainMenuEntryCount; ++i) {
    EXPECT_NE(face->Sprite(i)->GetSprite(), nullptr) << i;
  }
}

TEST_F(MenuScreensTest, TheMenuPagesMakeTheirInterfacesCurrent) {
  // Page keys are lower case here. Init makes the page's interface current, and deleting the page
  // hands back to the root.
  for (const char* key : {"mainmenu", "optionsmenu", "loadmenu", "savemenu"}) {
    std::unique_ptr<CModule> page(MakePage(key));
    ASSERT_NE(page, nullptr) << key;
    EXPECT_TRUE(page->Init()) << key << Log();
    EXPECT_NE(m_Core->GetCurInterface(), &m_Root) << key;
    page.reset();
    EXPECT_EQ(m_Core->GetCurInterface(), &m_Root) << key;
  }
}

TEST_F(MenuScreensTest, AMenuWhoseInterfaceScriptCannotLoadIsNeverCurrent) {
  MakeSaveStore();
  for (const char* name : {"MainMenu", "OptionsMenu", "LoadMenu", "SaveMenu"}) {
    // The text cannot parse, so the interface's Create fails. Init must answer false, the root
    // must stay current, and deleting the page must leave no registered item.
    WriteSprite(FindMenuPage(name)->m_InterfaceScript, "this is not ( a script");
    std::unique_ptr<CModule> page(MakeMenuPage(name));
    ASSERT_NE(page, nullptr) << name;
    EXPECT_FALSE(page->Init()) << name;
    EXPECT_EQ(m_Core->GetCurInterface(), &m_Root) << name;
    page.reset();
    EXPECT_TRUE(CCoreTestPeer::RegisteredItems(*m_Core).empty()) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// Options

class OptionsMenuTest : public MenuScreensTest {
 protected:
  // The full bar's right clip edge.
  std::int32_t ClipEdge(const OptionsMenuInterface& face) const {
    // Right clip edge of the full bar, in pixels. The slider starts at x 425 and is 200 pixels
    // wide, so volume 0.5 gives 425 + 100 = 525.
    return face.FullBar()->GetSprite()->GetClip().m_Right;
  }
  // A press starts a drag only after the mouse entered that same widget, so Enter comes before the
  // button-1 Clic. One update at the new mouse x then applies the drag.
  void Drag(OptionsMenuInterface& face, std::int32_t mouseX) {
    face.OnWidgetEvent(face.SliderWidget(), CInterface::kEnter, 0);
    face.OnWidgetEvent(face.SliderWidget(), CInterface::kClic, 1);
    ASSERT_TRUE(face.Dragging());
    MousePosition = {mouseX, 210};
    face.Update(16);
  }
  // Reads the system mixer's wave-out line. The tests expect the level in the low byte and again
  // in the next byte: volume 0.25 gives 63, so 63 | 63 << 8.
  static std::uint32_t WaveOut() {
    std::uint32_t value = 0;
    CSystemMixer::ReadLine(kMixerLineWaveOut, &value);
    return value;
  }
};

// Stored "50" gives volume 0.5 and puts the clip in the slider's middle. Subtitles "1" shows check
// box frame 1. Closing without a change writes back the same texts.
TEST_F(OptionsMenuTest, TheStoredVolumePlacesTheClipAndIsWrittenBackUntouched) {
  m_Core->SetOption("nVolume", "50");
  m_Core->SetOption("bSubtitles", "1");
  auto face = Open<OptionsMenuInterface>("OptionsMenu");
  EXPECT_FLOAT_EQ(face->Volume(), 0.5f);
  EXPECT_FLOAT_EQ(face->SliderWidget()->m_Width, 200.0f / 800.0f);
  EXPECT_EQ(ClipEdge(*face), 425 + 100);  // the slider's middle
  EXPECT_EQ(face->CheckBox()->m_CurrentFrame, 1);
  EXPECT_EQ(face->CheckBoxWidget()->GetName(), OptionsMenuInterface::kBarWidget);
  face.reset();
  EXPECT_EQ(Option("nVolume"), "50");
  EXPECT_EQ(Option("bSubtitles"), "1");
}

// Volume reading: "250" and a number too large clamp to 1; "-5", "", and "abc" give 0; " 30" with
// a leading space reads as 0.3.
TEST_F(OptionsMenuTest, AStoredVolumeOutsideTheRangeIsKeptInside) {
  struct Row {
    const char* stored;
    float volume;
  };
  for (const Row& row : {Row{"250", 1.0f}, Row{"-5", 0.0f}, Row{"", 0.0f}, Row{"abc", 0.0f},
                         Row{" 30", 0.3f}, Row{"99999999999999999999", 1.0f}}) {
    EXPECT_FLOAT_EQ(OptionsMenuInterface::VolumeFromOption(row.stored), row.volume) << row.stored;
  }
  m_Core->SetOption("nVolume", "250");
  auto face = Open<OptionsMenuInterface>("OptionsMenu");
  // Clamped to 1, the clip sits at the slider's end: 425 + 200.
  EXPECT_EQ(ClipEdge(*face), 425 + 200);
  face.reset();
  // The player changed nothing: the stored text stays, and reads as 100 again.
  EXPECT_EQ(Option("nVolume"), "250");
  face = Open<OptionsMenuInterface>("OptionsMenu");
  EXPECT_FLOAT_EQ(face->Volume(), 1.0f);
  // Dragging to x 100, left of the slider, is a real change, so the page writes "0" over the
  // stored "250".
  Drag(*face, 100);
  face.reset();
  EXPECT_EQ(Option("nVolume"), "0");
}

// Volume from mouse x: (x - 425) / 200, clamped to 0..1. So 100 gives 0, 790 gives 1, and 475
// gives 50 / 200 = 0.25, written as "25".
TEST_F(OptionsMenuTest, DraggingSetsTheVolumeAndTheMasterGain) {
  struct Row {
    std::int32_t mouseX;
    float volume;
    const char* written;
  };
  // The clip edge follows the mouse even past the slider's ends, so x 100 and x 790 appear as
  // edges unclamped.
  const Row kRows[] = {{100, 0.0f, "0"}, {790, 1.0f, "100"}, {475, 0.25f, "25"}};
  for (const Row& row : kRows) {
    m_Core->SetOption("nVolume", "50");
    auto face = Open<OptionsMenuInterface>("OptionsMenu");
    Drag(*face, row.mouseX);
    EXPECT_FLOAT_EQ(face->Volume(), row.volume) << row.mouseX;
    EXPECT_EQ(ClipEdge(*face), row.mouseX);  // the bar follows the raw mouse
    const auto level = std::uint32_t(row.volume * 255.0f);
    EXPECT_EQ(WaveOut(), level | level << 8) << row.mouseX;
    face->OnWidgetEvent(face->SliderWidget(), CInterface::kRelease, 0);
    EXPECT_FALSE(face->Dragging());
    face.reset();
    EXPECT_EQ(Option("nVolume"), row.written);
  }
  // Leaves the mixer at full level in both bytes, by the formula above, for the tests that follow.
  CSystemMixer::WriteLine(kMixerLineWaveOut, 0xFFFF);
}

// Three presses start no drag: one before any Enter, one after the mouse entered another widget,
// and one after the mouse entered and then left the slider.
TEST_F(OptionsMenuTest, APressBeforeTheMouseEnteredTheSliderStartsNoDrag) {
  auto face = Open<OptionsMenuInterface>("OptionsMenu");
  face->OnWidgetEvent(face->SliderWidget(), CInterface::kClic, 1);
  EXPECT_FALSE(face->Dragging());
  face->OnWidgetEvent(face->SliderWidget(), CInterface::kEnter, 0);
  face->OnWidgetEvent(face->CheckBoxWidget(), CInterface::kEnter, 0);  // entered another one
  face->OnWidgetEvent(face->SliderWidget(), CInterface::kClic, 1);
  EXPECT_FALSE(face->Dragging());
  face->OnWidgetEvent(face->SliderWidget(), CInterface::kEnter, 0);
  face->OnWidgetEvent(face->SliderWidget(), CInterface::kLeave, 0);
  face->OnWidgetEvent(face->SliderWidget(), CInterface::kClic, 1);
  EXPECT_FALSE(face->Dragging());
}

// Presses with buttons 1, 2, then 1 end on subtitles "1". So the button-2 press toggled too: on,
// off, on.
TEST_F(OptionsMenuTest, EachPressOnTheBoxTogglesTheSubtitles) {
  auto face = Open<OptionsMenuInterface>("OptionsMenu");
  EXPECT_EQ(face->Subtitles(), 0);
  EXPECT_EQ(face->CheckBox()->m_CurrentFrame, 0);
  face->OnWidgetEvent(face->CheckBoxWidget(), CInterface::kClic, 1);
  EXPECT_EQ(face->Subtitles(), 1);
  EXPECT_EQ(face->CheckBox()->m_CurrentFrame, 1);
  face->OnWidgetEvent(face->CheckBoxWidget(), CInterface::kClic, 2);
  face->OnWidgetEvent(face->CheckBoxWidget(), CInterface::kClic, 1);
  face.reset();
  EXPECT_EQ(Option("bSubtitles"), "1");
  // The reopened page starts from the stored "1", and one press turns it off.
  face = Open<OptionsMenuInterface>("OptionsMenu");
  face->OnWidgetEvent(face->CheckBoxWidget(), CInterface::kClic, 1);
  face.reset();
  EXPECT_EQ(Option("bSubtitles"), "0");
}

TEST_F(OptionsMenuTest, TheBackGemReturnsToTheMainMenuWithEitherButton) {
  // Both buttons queue exactly two commands, a page close then a page open. The queue is emptied
  // so the next pass counts from zero.
  for (std::uintptr_t button : {1u, 2u}) {
    auto face = Open<OptionsMenuInterface>("OptionsMenu");
    face->OnWidgetEvent(face->GetRoot()->FindByName("BackGem"), CInterface::kClic, button);
    ASSERT_EQ(CCoreTestPeer::Commands(*m_Core).size(), 2u);
    EXPECT_EQ(CCoreTestPeer::Commands(*m_Core)[0].m_Type, CoreCommand::kClosePage);
    EXPECT_EQ(CCoreTestPeer::Commands(*m_Core)[1].m_Type, CoreCommand::kOpenPage);
    CCoreTestPeer::EmptyCommandQueue(*m_Core);
  }
}

TEST_F(OptionsMenuTest, TheSubtitlesSwitchIsReadAsTheDialogueLinesReadIt) {
  // Each stored text from kSwitchTexts must read on or off exactly as the table says. The check
  // box frame matches: 1 for on, 0 for off.
  for (const SwitchText& text : kSwitchTexts) {
    m_Core->SetOption(kSubtitlesOption, text.stored);
    auto face = Open<OptionsMenuInterface>("OptionsMenu");
    EXPECT_EQ(face->Subtitles() != 0, text.on) << '"' << text.stored << '"';
    EXPECT_EQ(face->CheckBox()->m_CurrentFrame, text.on ? 1 : 0) << '"' << text.stored << '"';
  }
}

// The press changes the page only: the core's option stays "" until the page is deleted. The
// volume, never touched, is not written at all.
TEST_F(OptionsMenuTest, TheOptionsAreWrittenWhenThePageIsDeleted) {
  std::unique_ptr<CModule> page(MakePage("optionsmenu"));
  ASSERT_TRUE(page->Init());
  auto* face = dynamic_cast<OptionsMenuInterface*>(m_Core->GetCurInterface());
  ASSERT_NE(face, nullptr);
  face->OnWidgetEvent(face->CheckBoxWidget(), CInterface::kClic, 1);
  EXPECT_EQ(Option("bSubtitles"), "");
  page.reset();
  EXPECT_EQ(Option("bSubtitles"), "1");
  EXPECT_EQ(Option("nVolume"), "");  // left alone on the page
}

// Two games run from one folder, each with its options page open: a page writes back only what
// the player changed on it, so closing one page untouched keeps what the other game stored.
TEST_F(OptionsMenuTest, APageWritesOnlyWhatThePlayerChangedOnIt) {
  enum Change { kNone, kVolume, kSubtitles };
  struct Row {
    Change second;  // made on the page opened second, closed first
    Change first;
    const char* volume;
    const char* subtitles;
  };
  const Row kRows[] = {
      {kVolume, kNone, "90", "0"},      {kSubtitles, kNone, "30", "1"},
      {kVolume, kSubtitles, "90", "1"}, {kSubtitles, kVolume, "90", "1"},
      {kNone, kNone, "30", "0"},
  };
  const auto make = [&](OptionsMenuInterface& face, Change change) {
    if (change == kVolume) {
      // (605 - 425) / 200 = 0.9, written as "90".
      Drag(face, 605);  // 90 % along the slider
      face.OnWidgetEvent(face.SliderWidget(), CInterface::kRelease, 0);
    } else if (change == kSubtitles) {
      face.OnWidgetEvent(face.CheckBoxWidget(), CInterface::kClic, 1);
    }
  };
  for (const Row& row : kRows) {
    // The trace shows the enum values as numbers: 0 none, 1 volume, 2 subtitles.
    SCOPED_TRACE(std::to_string(row.second) + " then " + std::to_string(row.first));
    m_Core->SetOption("nVolume", "30");
    m_Core->SetOption("bSubtitles", "0");
    auto first = Open<OptionsMenuInterface>("OptionsMenu");
    auto second = Open<OptionsMenuInterface>("OptionsMenu");
    make(*second, row.second);
    second.reset();
    make(*first, row.first);
    first.reset();
    EXPECT_EQ(Option("nVolume"), row.volume);
    EXPECT_EQ(Option("bSubtitles"), row.subtitles);
  }
  CSystemMixer::WriteLine(kMixerLineWaveOut, 0xFFFF);
}

// Another game holds the configuration file's lock (stopped in a debugger): the game stands
// still while the page's writes wait for it, one bound in all, not one per changed option, and
// goes on with neither written.
TEST_F(OptionsMenuTest, AHeldLockKeepsThePagesWritesWaitingOneBoundInAll) {
  // Both options changed, with the lock held elsewhere and a one-second wait bound. The page's
  // deletion must give up within a single bound for both writes together. The file keeps 30 and 0.
  constexpr std::chrono::milliseconds kBound(1000);
  m_Core->SetOption("nVolume", "30");
  m_Core->SetOption("bSubtitles", "0");
  auto face = Open<OptionsMenuInterface>("OptionsMenu");
  Drag(*face, 605);
  face->OnWidgetEvent(face->SliderWidget(), CInterface::kRelease, 0);
  face->OnWidgetEvent(face->CheckBoxWidget(), CInterface::kClic, 1);
  std::filesystem::path lockPath = m_Core->ConfigPath();
  lockPath += ".lock";
  platform::FileLock otherGame;  // another open of the lock holds it as another process would
  ASSERT_TRUE(otherGame.Take(lockPath));
  platform::SetLockWaitBound(kBound);
  const auto start = std::chrono::steady_clock::now();
  face.reset();
  const auto stoodStill = std::chrono::steady_clock::now() - start;
  // Puts back the ceiling wait so later tests do not inherit the short bound.
  platform::SetLockWaitBound(std::chrono::milliseconds(kCeilingLockWaitMilliseconds));
  otherGame.Release();
  // Generous: one bound and a loaded machine's lateness, never a second bound.
  EXPECT_LT(stoodStill, 2 * kBound);
  EXPECT_EQ(FileOption("nVolume"), "30");
  EXPECT_EQ(FileOption("bSubtitles"), "0");
  CSystemMixer::WriteLine(kMixerLineWaveOut, 0xFFFF);
}

// The options the file refused stay those the game runs on (the mixer took the volume as it
// was dragged): the page reopens with them, the dialogue lines read the new switch, and the log
// names every key not written and why. The file keeps the old ones for the next start.
TEST_F(OptionsMenuTest, AfterARefusedWriteThePageReopensWithTheValuesInEffect) {
  // Two ways the file refuses a write: a comment line padded past kCeilingProfileBytes, or the
  // lock held with a 50 ms wait bound. Either way, the file must stay byte for byte as before
  // while the core keeps the new values. Each key must be named in the log ahead of its case's
  // reason text.
  const struct {
    const char* what;
    bool pastCeiling;  // else the lock is held by another game
    const char* why;
  } cases[] = {
      {"config.ini past its ceiling", true, "depasse son plafond"},
      {"its lock held by another game", false, "un autre jeu a tenu le fichier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Core->SetOption("nVolume", "30");
    m_Core->SetOption("bSubtitles", "0");
    const std::string writable = testsupport::ReadFile(m_Core->ConfigPath());
    std::filesystem::path lockPath = m_Core->ConfigPath();
    lockPath += ".lock";
    platform::FileLock otherGame;
    if (c.pastCeiling) {
      const std::string padding(kCeilingProfileBytes, 'p');
      std::ofstream(m_Core->ConfigPath(), std::ios::app) << "; " << padding << "\n";
    } else {
      ASSERT_TRUE(otherGame.Take(lockPath));
      platform::SetLockWaitBound(std::chrono::milliseconds(50));
    }
    const std::string fileBefore = testsupport::ReadFile(m_Core->ConfigPath());
    ClearLog();

    auto face = Open<OptionsMenuInterface>("OptionsMenu");
    Drag(*face, 605);  // 90 %
    face->OnWidgetEvent(face->SliderWidget(), CInterface::kRelease, 0);
    face->OnWidgetEvent(face->CheckBoxWidget(), CInterface::kClic, 1);
    face.reset();
    platform::SetLockWaitBound(std::chrono::milliseconds(kCeilingLockWaitMilliseconds));
    otherGame.Release();

    EXPECT_TRUE(testsupport::ReadFile(m_Core->ConfigPath()) == fileBefore);
    EXPECT_EQ(NumberOption(kSubtitlesOption), 1);
    face = Open<OptionsMenuInterface>("OptionsMenu");
    // 0.9 comes from 180 / 200 in float, hence a tolerance rather than exact equality.
    EXPECT_NEAR(face->Volume(), 0.9f, 1e-4f);
    EXPECT_EQ(ClipEdge(*face), 605);
    EXPECT_EQ(face->Subtitles(), 1);
    EXPECT_EQ(face->CheckBox()->m_CurrentFrame, 1);
    face.reset();
    for (const char* key : {"nVolume", "bSubtitles"}) {
      const std::string named = std::string("[OPTION] ") + key + " dans";
      const std::size_t at = Log().find(named);
      ASSERT_NE(at, std::string::npos) << Log();
      EXPECT_NE(Log().find(c.why, at), std::string::npos) << Log();
    }
    // Restores the file's writable content so the next case starts from a normal file.
    std::ofstream(m_Core->ConfigPath(), std::ios::trunc) << writable;
  }
  CSystemMixer::WriteLine(kMixerLineWaveOut, 0xFFFF);
}

TEST_F(OptionsMenuTest, RestoringTheDisplayPlacesTheClipAgain) {
  m_Core->SetOption("nVolume", "25");
  auto face = Open<OptionsMenuInterface>("OptionsMenu");
  face->ReleaseDisplay();
  face->RestoreDisplay();
  ASSERT_NE(face->FullBar()->GetSprite(), nullptr);
  // Stored "25" gives 425 + 0.25 * 200 = 475. ReleaseDisplay dropped the sprite, so RestoreDisplay
  // must reload it and clip it again.
  EXPECT_EQ(ClipEdge(*face), 425 + 50);
  face->Update(16);
  face->Draw();
  // The options page's update turns on the same menu cursor, slot 14, as the main menu.
  EXPECT_TRUE(m_Core->Input().CursorOverride());
  EXPECT_EQ(m_Core->Input().CursorOverrideSlot(), 14);
}

// ---------------------------------------------------------------------------------------------
// Load and save

TEST_F(MenuScreensTest, SetSaveTxtInAnyCaseSetsTheName) {
  // Unlike ModalBox, SetSaveTxt is matched in any case. The name box starts at "Empty Game", and
  // an empty name shows as a single space.
  MakeSaveStore();
  auto face = Open<LoadMenuInterface>("LoadMenu");
  EXPECT_STREQ(face->NameText()->GetText(), "Empty Game");
  face->OnCommand("sEtSaVeTxT", "Monday");
  EXPECT_STREQ(face->NameText()->GetText(), "Monday");
  face->OnCommand("SetSaveTxt", "");
  EXPECT_STREQ(face->NameText()->GetText(), " ");
}

TEST_F(MenuScreensTest, UnderTheModalBoxTheArrowsShowFrameZero) {
  MakeSaveStore();
  auto face = Open<SaveMenuInterface>("SaveMenu");
  // (415, 170) is over the up arrow, which takes hover frame 1 while the down arrow stays at 0.
  MousePosition = {415, 170};  // on the up arrow
  face->Draw();
  EXPECT_EQ(face->UpArrow()->m_CurrentFrame, 1);
  EXPECT_EQ(face->DownArrow()->m_CurrentFrame, 0);
  face->OnCommand("modalbox", "on");  // another spelling: ignored
  face->Draw();
  EXPECT_EQ(face->UpArrow()->m_CurrentFrame, 1);
  // With the box on, even the hovered arrow shows frame 0, and all four buttons and arrows stop
  // notifying until "off".
  face->OnCommand("ModalBox", "on");
  face->Draw();
  EXPECT_EQ(face->UpArrow()->m_CurrentFrame, 0);
  for (CItem* item :
       {face->BackButton(), face->SelectButton(), static_cast<CItem*>(face->UpArrow()),
        static_cast<CItem*>(face->DownArrow())}) {
    EXPECT_FALSE(item->GetNotify()) << item->GetName();
  }
  face->OnCommand("ModalBox", "off");
  EXPECT_TRUE(face->BackButton()->GetNotify());
  EXPECT_TRUE(face->DownArrow()->GetNotify());
}

TEST_F(MenuScreensTest, WithoutASaveStoreTheScreenShowsAllButTheThumbnail) {
  // Without a store, Create reports false and makes no thumbnail. The other four items register in
  // this order, and update and draw still run.
  bool created = true;
  auto face = Open<LoadMenuInterface>("LoadMenu", &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(face->Thumbnail(), nullptr);
  EXPECT_EQ(RegisteredNames(),
            (std::vector<std::string>{"UpGem", "DownGem", "LoadNameBox", "LoadScreenshotMask"}));
  face->Update(16);
  face->Draw();
  face.reset();
  EXPECT_TRUE(CCoreTestPeer::RegisteredItems(*m_Core).empty());
  // The page keeps it: the screen shows its rest.
  std::unique_ptr<CModule> page(MakePage("loadmenu"));
  EXPECT_TRUE(page->Init());
  EXPECT_NE(dynamic_cast<LoadMenuInterface*>(m_Core->GetCurInterface()), nullptr);
}

TEST_F(MenuScreensTest, TheLoadAndSaveScreensDifferInTheirBackground) {
  MakeSaveStore();
  auto load = Open<LoadMenuInterface>("LoadMenu");
  EXPECT_EQ(static_cast<CJpegItem*>(load->GetRoot()->m_Item.Get())->GetFileName(),
            "Jpg\\I_load_bg.jpg");
  EXPECT_EQ(load->Thumbnail()->GetName(), "LoadScreenshot");
  // The thumbnail's width is the store's thumbnail pixel width over the 800-pixel screen.
  EXPECT_FLOAT_EQ(load->Thumbnail()->GetWidth(),
                  float(m_Core->GetSaveManager()->GetThumbnailWidth()) / 800.0f);
  load.reset();
  auto save = Open<SaveMenuInterface>("SaveMenu");
  EXPECT_EQ(static_cast<CJpegItem*>(save->GetRoot()->m_Item.Get())->GetFileName(),
            "Jpg\\I_save_bg.jpg");
  // The save screen's root holds only the two buttons' widgets.
  EXPECT_EQ(save->GetRoot()->Children().size(), 2u);  // the two buttons' widgets
}

TEST_F(MenuScreensTest, ReleaseAndRestoreReachTheSixItems) {
  MakeSaveStore();
  auto face = Open<LoadMenuInterface>("LoadMenu");
  face->ReleaseDisplay();
  // ReleaseDisplay drops the sprite of each of these four sprite items, and RestoreDisplay loads
  // each again.
  for (CVyxItem* sprite : {face->UpArrow(), face->DownArrow(), face->NameBox(), face->Mask()}) {
    EXPECT_EQ(sprite->GetSprite(), nullptr) << sprite->GetName();
  }
  face->RestoreDisplay();
  for (CVyxItem* sprite : {face->UpArrow(), face->DownArrow(), face->NameBox(), face->Mask()}) {
    EXPECT_NE(sprite->GetSprite(), nullptr) << sprite->GetName();
  }
}

TEST_F(MenuScreensTest, TwoOpeningsLeaveOneRegisteredSet) {
  MakeSaveStore();
  // The page is opened and deleted twice. Each opening must register exactly one item of each
  // name, so nothing from the first opening survives into the second.
  for (int opening = 0; opening < 2; ++opening) {
    std::unique_ptr<CModule> page(MakePage("loadmenu"));
    ASSERT_TRUE(page->Init());
    auto* face = dynamic_cast<LoadMenuInterface*>(m_Core->GetCurInterface());
    ASSERT_NE(face, nullptr);
    for (const char* name :
         {"UpGem", "DownGem", "LoadNameBox", "LoadScreenshotMask", "LoadScreenshot"}) {
      EXPECT_EQ(CountRegistered(name), 1u) << name << opening;
    }
    // A script's lookup finds the live arrow, whose events reach the live interface.
    EXPECT_EQ(m_Core->GetRegisteredItem("UpGem"), face->UpArrow());
    // The arrow's notify target is the live interface's address, so a script's event on the arrow
    // reaches this interface.
    EXPECT_EQ(face->UpArrow()->GetNotifyTarget(), reinterpret_cast<std::uintptr_t>(face));
    page.reset();
    // Deleting the page empties the registry and leaves the menu cursor off.
    EXPECT_TRUE(CCoreTestPeer::RegisteredItems(*m_Core).empty());
    EXPECT_FALSE(m_Core->Input().CursorOverride());
  }
}

}  // namespace
