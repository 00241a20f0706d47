// The save-game store: save files written and read back, the listing of a player's saves, the
// thumbnail, the date order, and the refusal of broken files and unsafe names.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <lua.hpp>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/script_globals.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "framework/pixel_buffer.h"
#include "platform/display/directx_results.h"
#include "platform/display/surface_system.h"
#include "platform/input/keyboard_layout.h"
#include "scriptapi/script_save_manager.h"
#include "store_fixture.h"
#include "support/allocation_counters.h"
#include "support/child_processes.h"
#include "support/core_test_peer.h"
#include "support/fake_display.h"
#include "support/planted_names.h"
#include "ui/interface.h"
#include "ui/item.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Save files built by hand

std::string U32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string Text(const std::string& text) {
  return U32(static_cast<std::uint32_t>(text.size())) + text;
}

std::string NumberRecord(const std::string& name, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return "\x01" + Text(name) + U32(bits);
}
std::string TextRecord(const std::string& name, const std::string& value) {
  return "\x02" + Text(name) + Text(value);
}
std::string FlagRecord(const std::string& name, char byte) {
  return "\x03" + Text(name) + std::string(1, byte);
}
std::string ItemRecord(const std::string& name) { return "\x04" + Text(name); }

// Rows of a thumbnail: a8r8g8b8 pixels whose bytes tell where they are.
std::string ThumbnailRows(std::uint32_t width, std::uint32_t height) {
  std::string rows;
  rows.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      rows += static_cast<char>(x);
      rows += static_cast<char>(y);
      rows += static_cast<char>(x + y);
      rows += '\xff';
    }
  }
  return rows;
}

struct SaveImage {
  std::string description = "By the lake";
  std::string date = "03/02/2004 09:05:07";
  bool thumbnail = true;
  std::uint32_t width = 269;
  std::uint32_t height = 202;
  std::vector<std::string> records = {};
  std::int64_t count = -1;  // -1: the number of records

  std::string Build() const {
    std::string bytes = "SAV\x01";
    bytes += U32(count < 0 ? static_cast<std::uint32_t>(records.size())
                           : static_cast<std::uint32_t>(count));
    bytes += Text(description) + Text(date);
    if (thumbnail) bytes += U32(width) + U32(height) + ThumbnailRows(width, height);
    for (const std::string& record : records) bytes += record;
    return bytes;
  }
};

// ---------------------------------------------------------------------------------------------
// The store's neighbours: an interface with an inventory, items of the registry, a display

class InventoryInterface : public CInterface {
 public:
  bool AddInventoryItem(CItem* item) override {
    if (item == nullptr || items.size() >= 8 ||
        std::find(items.begin(), items.end(), item->GetName()) != items.end()) {
      return false;
    }
    items.push_back(item->GetName());
    return true;
  }
  void ClearInventory() override {
    items.clear();
    ++clears;
  }
  const char* GetNextInventoryItemName(bool restart) override {
    if (restart) m_Next = 0;
    return m_Next < items.size() ? items[m_Next++].c_str() : nullptr;
  }

  std::vector<std::string> items;
  int clears = 0;

 private:
  std::size_t m_Next = 0;
};

class NamedItem : public CItem {
 public:
  explicit NamedItem(const char* name) : CItem(kItemButton) { m_Name = name; }
};

// Every surface creation fails.
class BrokenSurfaces final : public platform::ISurfaceSystem {
 public:
  platform::HResult CreateSurface(const platform::DDSurfaceDesc&,
                                  std::shared_ptr<platform::IDirectDrawSurface>*) override {
    return platform::DDERR_OUTOFMEMORY;
  }
  platform::HResult CreatePalette(std::uint32_t, const std::uint8_t*,
                                  std::shared_ptr<platform::IDirectDrawPalette>*) override {
    return platform::DDERR_OUTOFMEMORY;
  }
};

class SaveManagerTest : public storetest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    m_Display.Install();

    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = 640;
    facts.m_ScreenHeight = 480;
    facts.m_ScreenFormat = CPixelFormat(kPixelFormatX8R8G8B8);
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    fs::create_directories(m_Dir / "game");
    fs::create_directories(m_Dir / "install");
    CCoreTestPeer::SetInstallPath(*m_Core, (m_Dir / "install").string());
    CCoreTestPeer::SetRootInterface(*m_Core, &m_Interface);
    for (const char* name : {"Key", "Map", "Lamp"}) m_Core->RegisterItem(new NamedItem(name));
    ASSERT_TRUE(m_Core->Scripts().Create(nullptr));
    ASSERT_TRUE(m_Store.Create(20, 0.42f));
  }
  void TearDown() override {
    CCoreTestPeer::SetRootInterface(*m_Core, nullptr);
    m_Core->Scripts().Destroy();
    m_Display.Remove();
    platform::SetSurfaceSystem(nullptr);
    StoreTest::TearDown();
  }

  void Lua(const char* chunk) {
    ASSERT_EQ(luaL_dostring(m_Core->Scripts().GetState(), chunk), 0) << chunk;
  }
  std::string Global(const char* name) {
    std::string text;
    GetScriptGlobalString(name, text);
    return text;
  }

  fs::path UserDir(const std::string& player = "Anna") const { return m_Dir / "Users" / player; }
  fs::path WriteSave(const std::string& file, const std::string& bytes,
                     const std::string& player = "Anna") const {
    return m_Dir.Write("Users/" + player + "/" + file, bytes);
  }
  std::string ReadSave(const std::string& file, const std::string& player = "Anna") const {
    return testsupport::ReadFile(UserDir(player) / file);
  }
  // The four saved globals and the inventory as one text.
  std::string State() {
    std::string state = Global("Score") + "|" + Global("Name") + "|" + Global("Lit") + "|";
    for (const std::string& item : m_Interface.items) state += item + ",";
    return state;
  }
  void RegisterAll() {
    ASSERT_TRUE(m_Store.AddVariable("Score", CSaveManager::kNumber));
    ASSERT_TRUE(m_Store.AddVariable("Name", CSaveManager::kText));
    ASSERT_TRUE(m_Store.AddVariable("Lit", CSaveManager::kFlag));
    ASSERT_TRUE(m_Store.AddVariable("Inventory", CSaveManager::kInventory));
  }
  // A thumbnail-sized pixel of the copy, as its four bytes.
  std::string CopyPixel(int x, int y) const {
    const CMemoryPixelBuffer* copy = m_Store.GetThumbnailCopy();
    return std::string(reinterpret_cast<const char*>(copy->PixelAddress(x, y)), 4);
  }

  testsupport::FakeDisplay m_Display;
  InventoryInterface m_Interface;
  CScriptSaveManager m_Store;
};

TEST_F(SaveManagerTest, ThumbnailSizeFollowsTheScreen) {
  const struct {
    std::uint16_t width, height;
    std::int32_t thumbWidth, thumbHeight;
  } cases[] = {{640, 480, 269, 202}, {800, 600, 336, 252}, {1024, 768, 430, 323}};
  for (const auto& c : cases) {
    CDisplayFacts facts = m_Core->Display();
    facts.m_ScreenWidth = c.width;
    facts.m_ScreenHeight = c.height;
    CCoreTestPeer::SetDisplay(*m_Core, facts);
    CScriptSaveManager store;
    ASSERT_TRUE(store.Create(20, 0.42f));
    EXPECT_EQ(store.GetThumbnailWidth(), c.thumbWidth) << c.width;
    EXPECT_EQ(store.GetThumbnailHeight(), c.thumbHeight) << c.width;
    ASSERT_NE(store.GetThumbnailCopy(), nullptr);
    EXPECT_EQ(store.GetThumbnailCopy()->m_Width, std::uint32_t(c.thumbWidth));
    EXPECT_EQ(store.GetThumbnailCopy()->m_Format, CPixelFormat(kPixelFormatA8R8G8B8));
  }
  BrokenSurfaces broken;
  platform::SetSurfaceSystem(&broken);
  CScriptSaveManager store;
  EXPECT_FALSE(store.Create(20, 0.42f));  // the display threw
}

TEST_F(SaveManagerTest, EveryRecordTypeAndTheInventoryGoRoundTrip) {
  RegisterAll();
  EXPECT_FALSE(m_Store.AddVariable("Score", CSaveManager::kText));  // registered once only
  Lua("Score = 12.5 Name = 'Anna' Lit = 1");
  m_Interface.items = {"Key", "Map"};
  m_Store.UpdateText("Anna");
  ASSERT_TRUE(m_Store.SaveGame(1, "By the lake"));
  const std::string saved = State();

  // The layout: header, thumbnail, then the records in name order with the inventory's items.
  const std::string file = ReadSave("Save.001");
  ASSERT_EQ(file.substr(0, 4), "SAV\x01");
  EXPECT_EQ(file.substr(4, 4), U32(5));
  EXPECT_EQ(file.substr(8, 4 + 11), Text("By the lake"));
  ASSERT_EQ(file.substr(23, 4), U32(19));
  EXPECT_TRUE(
      std::regex_match(file.substr(27, 19), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")));
  EXPECT_EQ(file.substr(46, 8), U32(269) + U32(202));
  const std::size_t records = 54 + 269 * 202 * 4;
  EXPECT_EQ(file.substr(records), ItemRecord("Key") + ItemRecord("Map") + FlagRecord("Lit", 1) +
                                      TextRecord("Name", "Anna") + NumberRecord("Score", 12.5f));

  Lua("Score = 0 Name = 'Bob' Lit = 0");
  m_Interface.items = {"Lamp"};
  EXPECT_FALSE(m_Store.LoadGame(1));  // not listed yet: the save came after the listing
  m_Store.UpdateText("Anna");
  ASSERT_TRUE(m_Store.LoadGame(1));
  EXPECT_EQ(State(), saved);
  EXPECT_EQ(saved, "12.5|Anna|1|Key,Map,");
  EXPECT_EQ(m_Interface.clears, 1);
  EXPECT_TRUE(m_Store.IsThumbnailShown());
}

// An object in hand at a save is saved as held; a load leaves nothing in hand: the loaded game
// holds its objects in their boxes, and a save without objects keeps the row before, with the
// object in hand back in it.
TEST_F(SaveManagerTest, AnObjectInHandIsSavedAsHeldAndALoadLeavesNothingInHand) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    Names savedRow;
    const char* heldAtSave;
    Names rowAtLoad;
    const char* heldAtLoad;
    Names loaded;
  };
  const Case cases[] = {
      {"held at the save", {"Key"}, "Lamp", {"Key"}, nullptr, {"Key", "Lamp"}},
      {"held through a load", {"Key", "Map"}, nullptr, {"Map"}, "Key", {"Key", "Map"}},
      {"held through a load of no objects", {}, nullptr, {"Map"}, "Key", {"Map", "Key"}},
  };
  RegisterAll();
  Lua("Score = 1 Name = 'n' Lit = 0");
  m_Store.UpdateText("Anna");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_Interface.items = c.savedRow;
    m_Interface.SetDraggedItem(c.heldAtSave ? m_Core->GetRegisteredItem(c.heldAtSave) : nullptr);
    ASSERT_TRUE(m_Store.SaveGame(-2, "quick"));
    m_Interface.SetDraggedItem(nullptr);
    m_Interface.items = c.rowAtLoad;
    m_Interface.SetDraggedItem(c.heldAtLoad ? m_Core->GetRegisteredItem(c.heldAtLoad) : nullptr);
    ASSERT_TRUE(m_Store.LoadGame(-2));
    EXPECT_EQ(m_Interface.GetDraggedItem(), nullptr);
    EXPECT_EQ(m_Interface.items, c.loaded);
  }
}

TEST_F(SaveManagerTest, RecordsAreReadAsTheFormatSays) {
  Lua("Lit = 1 Name = 'old'");
  m_Interface.items = {"Lamp"};
  m_Store.UpdateText("Anna");
  const struct {
    const char* what;
    std::vector<std::string> records;
    std::int64_t count;
    bool loads;
    std::string state;
  } cases[] = {
      {"a flag byte other than 1 reads false", {FlagRecord("Lit", 2)}, -1, true, "|old|0|Lamp,"},
      {"an empty text value", {TextRecord("Name", "")}, -1, true, "||1|Lamp,"},
      {"the inventory is emptied once, at its first record",
       {ItemRecord("Key"), TextRecord("Name", "x"), ItemRecord("map")},
       -1,
       true,
       "|x|1|Key,Map,"},
      {"without inventory records the inventory stays",
       {NumberRecord("Score", -3)},
       -1,
       true,
       "-3|old|1|Lamp,"},
      {"an unknown type counts as a record without a body",
       {"\x07", FlagRecord("Lit", 0)},
       2,
       true,
       "|old|0|Lamp,"},
      {"type 0 stops the load",
       {FlagRecord("Lit", 0), std::string(1, '\0')},
       2,
       false,
       "|old|1|Lamp,"},
      {"an item that is not registered is refused",
       {ItemRecord("Nothing")},
       -1,
       false,
       "|old|1|Lamp,"},
      {"records beyond the count are not read",
       {FlagRecord("Lit", 0), TextRecord("Name", "y")},
       1,
       true,
       "|old|0|Lamp,"},
  };
  for (const auto& c : cases) {
    Lua("Score = nil Lit = 1 Name = 'old'");
    m_Interface.items = {"Lamp"};
    SaveImage image;
    image.records = c.records;
    image.count = c.count;
    WriteSave("Save.001", image.Build());
    m_Store.UpdateText("Anna");
    EXPECT_EQ(m_Store.LoadGame(1), c.loads) << c.what;
    EXPECT_EQ(State(), c.state) << c.what;
  }
}

TEST_F(SaveManagerTest, SlotsAndTheTemporarySave) {
  RegisterAll();
  Lua("Score = 1 Name = 'n' Lit = 0");
  WriteSave("Save.000", SaveImage{"slot zero"}.Build());
  m_Store.UpdateText("Anna");

  // Slot 0 without a description is the temporary save of the install folder: no thumbnail.
  ASSERT_TRUE(m_Store.SaveGame(0, nullptr));
  const std::string temporary = testsupport::ReadFile(m_Dir / "install" / "Save.tmp");
  EXPECT_EQ(temporary.substr(8, 4 + 10), Text("temporaire"));
  EXPECT_EQ(temporary.substr(8 + 14 + 4 + 19, 1), "\x03");  // the first record follows the date
  EXPECT_EQ(ReadSave("Save.000"), SaveImage{"slot zero"}.Build());

  // Loading slot 0 reads the player's slot 0, not the temporary save; -1 reads that.
  Lua("Score = 5");
  ASSERT_TRUE(m_Store.LoadGame(0));
  EXPECT_EQ(Global("Score"), "5");  // slot zero holds no records
  ASSERT_TRUE(m_Store.LoadGame(-1));
  EXPECT_EQ(Global("Score"), "1");

  // Numbered temporary saves below -1, without thumbnail.
  Lua("Score = 2");
  ASSERT_TRUE(m_Store.SaveGame(-2, "quick"));
  EXPECT_TRUE(fs::exists(UserDir() / "Save002.tmp"));
  EXPECT_FALSE(m_Store.IsEmpty(-2));
  EXPECT_TRUE(m_Store.IsEmpty(-3));
  Lua("Score = 0");
  ASSERT_TRUE(m_Store.LoadGame(-2));
  EXPECT_EQ(Global("Score"), "2");

  // Slot -1 has no file of its own.
  EXPECT_FALSE(m_Store.SaveGame(-1, "nowhere"));
  EXPECT_FALSE(m_Store.IsEmpty(-1));
}

TEST_F(SaveManagerTest, SavingASlotUsesTheListedFileOrTheSlotsOwn) {
  // Before any listing the player's name is empty: the slot's file in the users' folder.
  ASSERT_TRUE(m_Store.SaveGame(3, "early"));
  EXPECT_TRUE(fs::exists(m_Dir / "Users" / "Save.003"));

  // A listed slot is written to the file the listing found, whatever its case.
  for (int slot = 1; slot <= 5; ++slot) {
    WriteSave(slot == 3 ? "SAVE.003" : "Save.00" + std::to_string(slot), SaveImage{"old"}.Build());
  }
  m_Store.UpdateText("Anna");
  ASSERT_EQ(m_Store.GetListSize(), 6u);
  ASSERT_TRUE(m_Store.SaveGame(3, "new"));
  EXPECT_EQ(ReadSave("SAVE.003").substr(8, 7), Text("new"));
  EXPECT_FALSE(fs::exists(UserDir() / "Save.003"));
  // A slot beyond the list gets its own file; a player's first save makes the folder.
  ASSERT_TRUE(m_Store.SaveGame(9, "nine"));
  EXPECT_TRUE(fs::exists(UserDir() / "Save.009"));
  m_Store.UpdateText("Zoe");
  ASSERT_TRUE(m_Store.SaveGame(1, "first"));
  EXPECT_TRUE(fs::exists(UserDir("Zoe") / "Save.001"));
}

TEST_F(SaveManagerTest, ListingStopsAtTheFirstGap) {
  WriteSave("Save.001", SaveImage{"one"}.Build());
  WriteSave("Save.002", SaveImage{""}.Build());
  WriteSave("Save.004", SaveImage{"four"}.Build());
  m_Store.UpdateText("Anna");
  ASSERT_EQ(m_Store.GetListSize(), 3u);
  EXPECT_STREQ(m_Store.GetText(0), "");
  EXPECT_STREQ(m_Store.GetText(1), "one");
  EXPECT_STREQ(m_Store.GetText(2), "");
  EXPECT_EQ(m_Store.GetText(3), nullptr);
  EXPECT_TRUE(m_Store.IsEmpty(0));  // no Save.000
  EXPECT_FALSE(m_Store.IsEmpty(1));
  EXPECT_TRUE(m_Store.IsEmpty(3));

  // A file that is no save, or whose description runs past its end, keeps its slot without a
  // description: it is no empty slot, selecting it reports it, and the run goes on past it.
  WriteSave("Save.003", SaveImage{"three"}.Build());
  const struct {
    const char* what;
    std::string bytes;
  } broken[] = {
      {"another magic", "SAW" + SaveImage{"two"}.Build().substr(3)},
      {"a description longer than the file", "SAV\x01" + U32(0) + U32(1000) + "short"},
      {"a huge description length", "SAV\x01" + U32(0) + U32(0xfffffff0u)},
      {"too short for its header", "SA"},
      {"empty", ""},
  };
  for (const auto& b : broken) {
    SCOPED_TRACE(b.what);
    WriteSave("Save.002", b.bytes);
    m_Store.UpdateText("Anna");
    ASSERT_EQ(m_Store.GetListSize(), 5u);
    EXPECT_STREQ(m_Store.GetText(2), "");
    EXPECT_FALSE(m_Store.IsEmpty(2));
    bool unreadable = false;
    EXPECT_FALSE(m_Store.SelectGame(2, &unreadable));
    EXPECT_TRUE(unreadable);
    EXPECT_STREQ(m_Store.GetText(3), "three");
    EXPECT_STREQ(m_Store.GetText(4), "four");
    EXPECT_FALSE(m_Store.IsEmpty(4));
  }
  WriteSave("Save.000", SaveImage{}.Build());
  m_Store.UpdateText("Anna");
  EXPECT_FALSE(m_Store.IsEmpty(0));
}

// What a second game or another user left at a save's name holds its slot as a save that cannot
// be read: the listing runs on past it, so that every save that answers true is one it shows,
// and choosing that slot says it cannot be read.
TEST_F(SaveManagerTest, WhatStandsAtASaveNameHoldsItsSlot) {
  testsupport::TempDir other;
  const auto victim = other.Write("Save.001", SaveImage{"someone else's"}.Build());
  for (const testsupport::PlantedCase& c : testsupport::kPlantedCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(UserDir());
    ASSERT_TRUE(testsupport::Plant(c.kind, UserDir() / "Save.001", victim));
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      m_Store.UpdateText("Anna");
      bool unreadable = false;
      const bool held = m_Store.GetListSize() == 2 && std::string(m_Store.GetText(1)).empty() &&
                        !m_Store.IsEmpty(1) && !m_Store.SelectGame(1, &unreadable) && unreadable;
      // A new slot, then the slot of the planted name: each save that answers true is listed.
      std::vector<std::string> saved;
      for (const auto& [slot, description] :
           {std::pair{2, "two"}, std::pair{1, "one"}, std::pair{3, "three"}}) {
        if (m_Store.SaveGame(slot, description)) saved.push_back(description);
      }
      m_Store.UpdateText("Anna");
      std::vector<std::string> listed;
      for (std::uint32_t i = 0; i < m_Store.GetListSize(); ++i)
        listed.push_back(m_Store.GetText(i));
      bool shown = true;
      for (const std::string& description : saved) {
        shown = shown && std::find(listed.begin(), listed.end(), description) != listed.end();
      }
      // Only a folder cannot be replaced by a save.
      return held && shown && saved.size() == (c.kind == testsupport::Planted::kFolder ? 2u : 3u);
    }));
    EXPECT_EQ(testsupport::ReadFile(victim), SaveImage{"someone else's"}.Build());
  }
}

// A store whose next save runs another game's save in the middle of its own, after both chose
// the same new name and before either put its file there.
class InterleavedStore : public CScriptSaveManager {
 public:
  std::function<void()> m_During;

 protected:
  std::int32_t WriteRecords(CSaveFile& file) override {
    if (const std::function<void()> during = std::exchange(m_During, nullptr)) during();
    return CScriptSaveManager::WriteRecords(file);
  }
};

// Games saving into a new slot at once all answer true, and each save is kept and listed: the
// later ones take the next free names instead of replacing the first.
TEST_F(SaveManagerTest, GamesSavingANewSlotAtOnceKeepEverySave) {
  WriteSave("Save.001", SaveImage{"one"}.Build());
  for (const int games : {2, 3}) {
    SCOPED_TRACE(games);
    for (const char* name : {"Save.002", "Save.003", "Save.004"}) {
      std::filesystem::remove(UserDir() / name);
    }
    std::vector<std::unique_ptr<InterleavedStore>> stores;
    std::vector<bool> answers(static_cast<std::size_t>(games), false);
    for (int game = 0; game < games; ++game) {
      stores.push_back(std::make_unique<InterleavedStore>());
      ASSERT_TRUE(stores.back()->Create(20, 0.42f));
      stores.back()->UpdateText("Anna");
      ASSERT_EQ(stores.back()->GetListSize(), 2u);
    }
    // Each game's save runs the next one's inside it; the last commits first.
    for (int game = 0; game + 1 < games; ++game) {
      stores[game]->m_During = [&, game] {
        const std::string description = "game " + std::to_string(game + 1);
        answers[game + 1] = stores[game + 1]->SaveGame(2, description.c_str());
      };
    }
    answers[0] = stores[0]->SaveGame(2, "game 0");
    m_Store.UpdateText("Anna");
    ASSERT_EQ(m_Store.GetListSize(), 2u + games);
    std::vector<std::string> listed;
    for (std::uint32_t i = 2; i < m_Store.GetListSize(); ++i) listed.push_back(m_Store.GetText(i));
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected;
    for (int game = 0; game < games; ++game) {
      EXPECT_TRUE(answers[game]) << game;
      expected.push_back("game " + std::to_string(game));
    }
    EXPECT_EQ(listed, expected);
  }
}

TEST_F(SaveManagerTest, TheDateOrderFollowsTheKeyboardLayout) {
  std::tm time{};
  time.tm_year = 2004 - 1900;
  time.tm_mon = 1;
  time.tm_mday = 3;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 7;
  const struct {
    std::uint32_t layout;
    const char* date;
  } cases[] = {
      {0x040C, "03/02/2004 09:05:07"},     {0x080C, "03/02/2004 09:05:07"},
      {0x100C, "03/02/2004 09:05:07"},     {0x140C, "03/02/2004 09:05:07"},
      {0x180C, "03/02/2004 09:05:07"},     {0x0C0C, "02/03/2004 09:05:07"},
      {0x0409, "02/03/2004 09:05:07"},     {0x0809, "02/03/2004 09:05:07"},
      {0xF002040C, "03/02/2004 09:05:07"},  // only the low 16 bits count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CScriptSaveManager::FormatDate(time, c.layout, true), c.date) << std::hex << c.layout;
  }
  EXPECT_EQ(CScriptSaveManager::FormatDate(time, 0x040C, false), "03/02/2004 09:05");

  const struct {
    const char* locale;
    std::uint16_t id;
  } locales[] = {{"fr_FR.UTF-8", 0x040C}, {"fr_BE", 0x080C},  {"fr_CA.UTF-8", 0x0C0C},
                 {"fr_CH@euro", 0x100C},  {"fr_LU", 0x140C},  {"fr_MC", 0x180C},
                 {"fr", 0x040C},          {"fr_SN", 0x040C},  {"en_US.UTF-8", 0x0409},
                 {"C", 0x0409},           {"fri_XX", 0x0409}, {"", 0x0409}};
  for (const auto& l : locales) {
    EXPECT_EQ(platform::LanguageIdForLocale(l.locale), l.id) << l.locale;
  }
  const char* kept = std::getenv("LC_ALL");
  const std::string before = kept != nullptr ? kept : "";
  setenv("LC_ALL", "fr_BE.UTF-8", 1);
  EXPECT_EQ(platform::KeyboardLayoutId(), 0x080C);
  // Read between two clock readings, so that a minute turning over in between does no harm.
  auto now = [] {
    std::tm local{};
    const std::time_t clock = std::time(nullptr);
    localtime_r(&clock, &local);
    return CScriptSaveManager::FormatDate(local, 0x080C, false);
  };
  const std::string earlier = now();
  const std::string shown = CScriptSaveManager::GetSaveTime();
  const std::string later = now();
  EXPECT_TRUE(shown == earlier || shown == later) << shown;
  if (kept != nullptr) {
    setenv("LC_ALL", before.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

TEST_F(SaveManagerTest, ThumbnailsOfListedSaves) {
  SaveImage foreign;
  foreign.width = 10;
  foreign.height = 12;
  foreign.records = {TextRecord("Name", "foreign")};
  WriteSave("Save.001", SaveImage{}.Build());
  WriteSave("Save.002", foreign.Build());
  EXPECT_FALSE(m_Store.SelectGame(0));  // nothing listed yet
  m_Store.UpdateText("Anna");

  ASSERT_TRUE(m_Store.SelectGame(1));
  EXPECT_TRUE(m_Store.IsThumbnailShown());
  EXPECT_EQ(CopyPixel(0, 0), std::string("\0\0\0\xff", 4));
  EXPECT_EQ(CopyPixel(268, 201), std::string("\x0c\xc9\xd5\xff", 4));  // x 268, y 201

  // The shown thumbnail is drawn over a whole target, or at a place in its own size.
  CDirectDrawSurface whole(269, 202, CPixelFormat(kPixelFormatX8R8G8B8), 0);
  m_Store.DrawThumbnail(0, 0, whole);
  CDirectDrawSurface big(300, 220, CPixelFormat(kPixelFormatX8R8G8B8), 0);
  big.Clear(0);
  m_Store.DrawThumbnail(5, 7, big);
  auto pixel = [](CDirectDrawSurface& surface, int x, int y) {
    CPixelBufferLock lock(surface, PixelBufferFlag::kLockedSource);
    std::uint32_t value;
    std::memcpy(&value, surface.PixelAddress(x, y), 4);
    return value & 0xffffff;
  };
  EXPECT_EQ(pixel(whole, 3, 4), 0x070403u);
  EXPECT_EQ(pixel(big, 5 + 3, 7 + 4), 0x070403u);
  EXPECT_EQ(pixel(big, 4, 7), 0u);

  // A rebuilt display shows the same thumbnail again, from the copy.
  m_Store.ReleaseDisplay();
  m_Store.RestoreDisplay();
  CDirectDrawSurface again(269, 202, CPixelFormat(kPixelFormatX8R8G8B8), 0);
  m_Store.DrawThumbnail(0, 0, again);
  EXPECT_EQ(pixel(again, 3, 4), 0x070403u);

  // A thumbnail of another size is not shown, and the save still loads without it.
  EXPECT_FALSE(m_Store.SelectGame(2));
  EXPECT_FALSE(m_Store.IsThumbnailShown());
  ASSERT_TRUE(m_Store.SelectGame(1));
  ASSERT_TRUE(m_Store.LoadGame(2));
  EXPECT_EQ(Global("Name"), "foreign");
  EXPECT_FALSE(m_Store.IsThumbnailShown());

  // A slot past the list hides the thumbnail.
  ASSERT_TRUE(m_Store.SelectGame(1));
  EXPECT_FALSE(m_Store.SelectGame(3));
  EXPECT_FALSE(m_Store.IsThumbnailShown());
  EXPECT_FALSE(m_Store.SelectGame(-1));
}

TEST_F(SaveManagerTest, TheCapturedBackBufferIsTheNextSavesThumbnail) {
  BackBuffer.Initialize(640, 480, CPixelFormat(kPixelFormatX8R8G8B8), 0);
  BackBuffer.ClearRect(CPixelRect(0, 0, 639, 239), 0xff102030);
  BackBuffer.ClearRect(CPixelRect(0, 240, 639, 479), 0xff405060);
  EXPECT_TRUE(m_Store.UpdateGame());
  BackBuffer.Destroy();
  EXPECT_FALSE(m_Store.IsThumbnailShown());  // a capture shows nothing by itself
  EXPECT_EQ(CopyPixel(0, 0).substr(0, 3), "\x30\x20\x10");
  EXPECT_EQ(CopyPixel(268, 201).substr(0, 3), "\x60\x50\x40");

  m_Store.UpdateText("Anna");
  ASSERT_TRUE(m_Store.SaveGame(1, "two colours"));
  const std::string file = ReadSave("Save.001");
  const std::size_t rows = 8 + 4 + 11 + 4 + 19 + 8;
  EXPECT_EQ(file.substr(rows, 3), "\x30\x20\x10");                  // top row first
  EXPECT_EQ(file.substr(rows + 269 * 201 * 4, 3), "\x60\x50\x40");  // the last row
  m_Store.UpdateText("Anna");
  ASSERT_TRUE(m_Store.LoadGame(1));
  EXPECT_TRUE(m_Store.IsThumbnailShown());
  EXPECT_EQ(CopyPixel(100, 200).substr(0, 3), "\x60\x50\x40");
}

// ---------------------------------------------------------------------------------------------
// Refusals

TEST_F(SaveManagerTest, UnsafePlayerNamesAreRefused) {
  const char* kRefused[] = {"a\\b", "a/b", "..", "x..y", "c:", "tab\there", "\x7f", nullptr};
  for (const char* name : kRefused) {
    const std::string shown = name != nullptr ? name : "<null>";
    ClearLog();
    m_Store.UpdateText(name);
    EXPECT_EQ(m_Store.GetListSize(), 0u) << shown;
    EXPECT_FALSE(m_Store.SaveGame(1, "d")) << shown;
    EXPECT_FALSE(m_Store.SaveGame(-2, "d")) << shown;
    EXPECT_FALSE(m_Store.LoadGame(-2)) << shown;
    EXPECT_EQ(Log(),
              "Erreur ( CSaveManager \\ UpdateText ) : nom de joueur invalide !\n"
              "Erreur ( CSaveManager \\ SaveGame ) : nom de joueur invalide !\n"
              "Erreur ( CSaveManager \\ SaveGame ) : nom de joueur invalide !\n"
              "Erreur ( CSaveManager \\ LoadGame ) : nom de joueur invalide !\n")
        << shown;
  }
  EXPECT_FALSE(fs::exists(m_Dir / "Users"));  // nothing was written anywhere
  EXPECT_TRUE(m_Store.SaveGame(0, nullptr));  // the temporary save does not need the player

  for (const char* name : {"Anna", "Jean-Luc", "\xc3\x88ve", "a.b"}) {
    ClearLog();
    m_Store.UpdateText(name);
    EXPECT_TRUE(m_Store.SaveGame(1, "d")) << name;
    EXPECT_TRUE(fs::exists(UserDir(name) / "Save.001")) << name;
    EXPECT_EQ(Log(), "") << name;
  }
}

TEST_F(SaveManagerTest, AFailedSaveKeepsThePreviousOne) {
  RegisterAll();
  Lua("Score = 1 Name = 'n' Lit = 1");
  m_Store.UpdateText("Anna");
  ASSERT_TRUE(m_Store.SaveGame(1, "good"));
  m_Store.UpdateText("Anna");
  const std::string good = ReadSave("Save.001");

  ASSERT_TRUE(m_Store.AddVariable("Broken", 9));  // no record type: the records fail
  EXPECT_FALSE(m_Store.SaveGame(1, "bad"));
  EXPECT_EQ(ReadSave("Save.001"), good);
  m_Store.ReInit();
  RegisterAll();
  m_Core->Scripts().Destroy();  // the globals cannot be read
  EXPECT_FALSE(m_Store.SaveGame(1, "bad"));
  EXPECT_FALSE(m_Store.SaveGame(0, nullptr));
  EXPECT_EQ(ReadSave("Save.001"), good);
  EXPECT_EQ(std::distance(fs::directory_iterator(UserDir()), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(m_Dir / "install" / "Save.tmp"));
  ASSERT_TRUE(m_Core->Scripts().Create(nullptr));

  // A save whose inventory comes first and is empty has no inventory records.
  m_Interface.items.clear();
  Lua("Score = 1 Name = 'n' Lit = 1");
  ASSERT_TRUE(m_Store.SaveGame(2, "empty bag"));
  EXPECT_EQ(ReadSave("Save.002").substr(4, 4), U32(3));
}

// Without an install path the temporary save is written and read in the current folder, never
// at the root of the file system.
TEST_F(SaveManagerTest, WithoutAnInstallPathTheTemporarySaveIsInTheCurrentFolder) {
  RegisterAll();
  Lua("Score = 7 Name = 'n' Lit = 0");
  CCoreTestPeer::SetInstallPath(*m_Core, "");
  fs::create_directories(m_Dir / "here");
  const fs::path before = fs::current_path();
  fs::current_path(m_Dir / "here");
  struct BackHome {
    fs::path folder;
    ~BackHome() { fs::current_path(folder); }
  } backHome{before};
  ASSERT_TRUE(m_Store.SaveGame(0, nullptr));
  const std::string temporary = testsupport::ReadFile(m_Dir / "here" / "Save.tmp");
  EXPECT_EQ(temporary.substr(8, 4 + 10), Text("temporaire"));
  Lua("Score = 1");
  ASSERT_TRUE(m_Store.LoadGame(-1));
  EXPECT_EQ(Global("Score"), "7");
  EXPECT_FALSE(fs::exists(m_Dir / "install" / "Save.tmp"));
}

// A save killed while it wrote (the file-size limit) leaves its partial file; the next save,
// whatever its slot, clears such files away. A save that cannot be written names its file.
TEST_F(SaveManagerTest, ASaveClearsPartialFilesAndNamesAFileItCannotWrite) {
  RegisterAll();
  Lua("Score = 1 Name = 'n' Lit = 1");
  WriteSave("Save.000.new", std::string(1000, 'x'));
  WriteSave("Save003.tmp.new", "x");
  WriteSave("Notes.new", "kept");  // not the store's
  m_Store.UpdateText("Anna");
  ASSERT_TRUE(m_Store.SaveGame(2, "later"));
  EXPECT_FALSE(fs::exists(UserDir() / "Save.000.new"));
  EXPECT_FALSE(fs::exists(UserDir() / "Save003.tmp.new"));
  EXPECT_TRUE(fs::exists(UserDir() / "Notes.new"));
  EXPECT_TRUE(fs::exists(UserDir() / "Save.002"));

  // The player's folder is a file here: nothing can be written in it.
  m_Dir.Write("Users/Bob", "a file");
  m_Store.UpdateText("Bob");
  ClearLog();
  EXPECT_FALSE(m_Store.SaveGame(1, "lost"));
  EXPECT_EQ(Log(), "Erreur ( CSaveManager \\ SaveGame ) : ecriture de " +
                       (m_Dir.path() / "Users" / "Bob" / "Save.001").string() + " impossible !\n");
}

TEST_F(SaveManagerTest, BrokenSavesAreRefusedAndChangeNothing) {
  RegisterAll();
  Lua("Score = 7 Name = 'kept' Lit = 1");
  m_Interface.items = {"Lamp"};
  SaveImage image;
  image.records = {ItemRecord("Key"), FlagRecord("Lit", 0), TextRecord("Name", "new"),
                   NumberRecord("Score", 1)};
  const std::string good = image.Build();
  const std::size_t thumbnailAt = 8 + 4 + 11 + 4 + 19;
  const std::size_t recordsAt = thumbnailAt + 8 + 269 * 202 * 4;

  SaveImage hugeThumbnail = image;
  hugeThumbnail.width = 5000;
  hugeThumbnail.thumbnail = false;
  const std::string hugeSide = hugeThumbnail.Build().substr(0, thumbnailAt) + U32(5000) + U32(1);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut in the header", good.substr(0, 6)},
      {"cut in the description", good.substr(0, 15)},
      {"cut in the thumbnail", good.substr(0, thumbnailAt + 8 + 1000)},
      {"cut in the records", good.substr(0, recordsAt + 20)},
      {"cut in the last record", good.substr(0, good.size() - 1)},
      {"a record count beyond the records", good.substr(0, 4) + U32(5) + good.substr(8)},
      {"a thumbnail side beyond the bound", hugeSide + good.substr(thumbnailAt + 8)},
      {"a thumbnail larger than the file",
       good.substr(0, thumbnailAt) + U32(4000) + U32(4000) + good.substr(thumbnailAt + 8)},
      {"a name length larger than the file",
       good.substr(0, recordsAt) + "\x04" + U32(0x7fffffff) + "Key"},
      {"a bad magic", "SAB" + good.substr(3)},
  };
  const std::string before = State();
  for (const auto& c : cases) {
    WriteSave("Save.001", c.bytes);
    m_Store.UpdateText("Anna");
    EXPECT_FALSE(m_Store.LoadGame(1)) << c.what;
    EXPECT_EQ(State(), before) << c.what;
    EXPECT_FALSE(m_Store.IsThumbnailShown()) << c.what;
    EXPECT_EQ(m_Interface.clears, 0) << c.what;
  }
  WriteSave("Save.001", good);
  m_Store.UpdateText("Anna");
  ASSERT_TRUE(m_Store.LoadGame(1));
  EXPECT_EQ(State(), "1|new|0|Key,");
  EXPECT_EQ(CopyPixel(3, 4), std::string("\x03\x04\x07\xff", 4));
}

// A listed save that cannot be read says so: loading or selecting it logs the file and what is
// wrong in it, and selecting reports it and shows no picture. A slot without a file says nothing.
// Records of a few bytes each, many of them: the load holds them in no more than the file's
// bytes until it has checked them, whether it goes on to refuse them or to apply them.
TEST_F(SaveManagerTest, ManySmallRecordsCostNoMoreThanTheirBytes) {
  RegisterAll();
  m_Store.UpdateText("Anna");
  const struct {
    const char* what;
    std::string record;
    bool loads;
  } cases[] = {
      {"empty inventory names, refused", ItemRecord(""), false},
      {"flags, applied", FlagRecord("Lit", 1), true},
  };
  for (const auto& c : cases) {
    SaveImage image;
    image.records.assign((160 << 10) / c.record.size(), c.record);
    const std::string bytes = image.Build();
    WriteSave("Save.001", bytes);
    m_Store.UpdateText("Anna");
    std::uint64_t cost = 0;
    {
      const CountedBytes counted;
      EXPECT_EQ(m_Store.LoadGame(1), c.loads) << c.what;
      cost = counted.Bytes();
    }
    EXPECT_LT(cost, 2 * bytes.size()) << c.what;
    if (c.loads) {
      EXPECT_EQ(Global("Lit"), "1") << c.what;
    }
  }
}

TEST_F(SaveManagerTest, ASaveThatCannotBeReadIsLoggedWhenChosen) {
  RegisterAll();
  SaveImage image;
  image.records = {NumberRecord("Score", 1), TextRecord("Name", "n")};
  const std::string good = image.Build();
  WriteSave("Save.001", good);
  const std::string file = (UserDir() / "Save.001").string();
  const struct {
    const char* what;
    std::string bytes;
    std::string says;  // after "sauvegarde <file> illisible : "
  } cases[] = {
      {"random bytes", std::string("\x9e\x31\xd4\x07\x5a\xc2\x88\x13\xf0\x6b\x2e\x41", 12),
       "ce n'est pas une sauvegarde (signature SAV absente) !"},
      {"cut in its date", good.substr(0, 30), "en-tete coupe ou invalide !"},
      {"cut in half", good.substr(0, good.size() / 2), "vignette coupee ou invalide !"},
      {"cut in its last record", good.substr(0, good.size() - 2),
       "enregistrement 2 sur 2 coupe ou invalide !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Store.UpdateText("Anna");
    ASSERT_TRUE(m_Store.SelectGame(1));  // a good save shows its picture
    WriteSave("Save.001", c.bytes);
    ClearLog();
    bool unreadable = false;
    EXPECT_FALSE(m_Store.SelectGame(1, &unreadable));
    EXPECT_TRUE(unreadable);
    EXPECT_FALSE(m_Store.IsThumbnailShown());
    EXPECT_EQ(Log(), "Erreur ( CSaveManager \\ SelectGame ) : sauvegarde " + file +
                         " illisible : " + c.says + "\n");
    ClearLog();
    EXPECT_FALSE(m_Store.LoadGame(1));
    EXPECT_EQ(Log(), "Erreur ( CSaveManager \\ LoadGame ) : sauvegarde " + file +
                         " illisible : " + c.says + "\n");
    WriteSave("Save.001", good);
  }
  // Slot 0 is listed without a file: nothing to say about it.
  ClearLog();
  bool unreadable = false;
  EXPECT_FALSE(m_Store.SelectGame(0, &unreadable));
  EXPECT_FALSE(m_Store.LoadGame(0));
  EXPECT_FALSE(unreadable);
  EXPECT_EQ(Log(), "");
}

// Every record is checked before the first one changes anything: the globals, the inventory
// and the thumbnail stay as they were when a later record is refused.
TEST_F(SaveManagerTest, ARefusedLoadLeavesTheGameAsItWas) {
  std::vector<std::string> tooMany;
  for (int i = 0; i < 9; ++i) {
    const std::string name = "Thing" + std::to_string(i);
    m_Core->RegisterItem(new NamedItem(name.c_str()));
    tooMany.push_back(ItemRecord(name));
  }
  const struct {
    const char* what;
    std::vector<std::string> records;
  } cases[] = {
      {"an unknown item after good records",
       {NumberRecord("Score", 5), ItemRecord("Key"), TextRecord("Name", "new"),
        ItemRecord("Nothing")}},
      {"the same item twice", {FlagRecord("Lit", 0), ItemRecord("Key"), ItemRecord("key")}},
      {"more items than the inventory holds", tooMany},
  };
  for (const auto& c : cases) {
    Lua("Score = 7 Name = 'kept' Lit = 1");
    m_Interface.items = {"Lamp"};
    SaveImage image;
    image.records = c.records;
    WriteSave("Save.001", image.Build());
    m_Store.UpdateText("Anna");
    EXPECT_FALSE(m_Store.LoadGame(1)) << c.what;
    EXPECT_EQ(State(), "7|kept|1|Lamp,") << c.what;
    EXPECT_EQ(m_Interface.clears, 0) << c.what;
    EXPECT_FALSE(m_Store.IsThumbnailShown()) << c.what;
  }

  // Without an interface to take them, inventory records refuse the load before any global.
  CCoreTestPeer::SetRootInterface(*m_Core, nullptr);
  SaveImage image;
  image.records = {NumberRecord("Score", 5), ItemRecord("Key")};
  WriteSave("Save.001", image.Build());
  m_Store.UpdateText("Anna");
  EXPECT_FALSE(m_Store.LoadGame(1));
  EXPECT_EQ(Global("Score"), "7");
  CCoreTestPeer::SetRootInterface(*m_Core, &m_Interface);
  ASSERT_TRUE(m_Store.LoadGame(1));
  EXPECT_EQ(State(), "5|kept|1|Key,");
}

}  // namespace
