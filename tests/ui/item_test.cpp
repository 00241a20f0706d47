// The item base (geometry, switches, clock, events for the script) and the item-loader registry
// with the level files' item record.
#include "ui/item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "core/level_file_reader.h"
#include "engine/core.h"
#include "framework/directdraw_window.h"
#include "script/script_manager.h"
#include "support/core_test_peer.h"
#include "support/engine_folder.h"
#include "tools/item_record_writer.h"

namespace {

// An item of no class of its own, with its rectangle in view.
class ProbeItem : public CItem {
 public:
  ProbeItem() : CItem(kItemTxt) {}
  std::vector<float> Rect() const { return {m_Left, m_Top, m_Right, m_Bottom}; }
};

class ItemTest : public coretest::CoreTest {};

TEST_F(ItemTest, ANewItem) {
  ProbeItem item;
  EXPECT_EQ(item.GetType(), kItemTxt);
  EXPECT_EQ(item.GetName(), "");
  EXPECT_TRUE(item.IsVisible());
  EXPECT_TRUE(item.IsEnabled());
  EXPECT_FALSE(item.GetNotify());
  EXPECT_EQ(item.GetNotifyTarget(), 0u);
  EXPECT_EQ(item.GetScriptId(), -1);
  EXPECT_EQ(item.GetTarget(), nullptr);
  EXPECT_EQ(item.GetElapsed(), 0);
  EXPECT_EQ(item.m_LocDescr, (std::array<std::int32_t, 3>{-1, -1, -1}));
  EXPECT_EQ(item.Rect(), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(ItemTest, TheRectangleFollowsInitPositionAndSizeButNotReset) {
  ProbeItem item;
  ASSERT_TRUE(item.Init("Lamp", 0.25f, 0.125f, 0.5f, 0.25f));
  EXPECT_EQ(item.GetName(), "Lamp");
  EXPECT_EQ(item.GetTarget(), &BackBuffer);
  EXPECT_EQ(item.Rect(), (std::vector<float>{0.25f, 0.125f, 0.75f, 0.375f}));
  EXPECT_EQ(item.GetMaxWidth(), 0.5f);
  EXPECT_EQ(item.GetMaxHeight(), 0.25f);

  item.SetPosition(0.5f, 0.5f);
  EXPECT_EQ(item.Rect(), (std::vector<float>{0.5f, 0.5f, 1.0f, 0.75f}));
  item.SetSize(0.125f, 0.0625f);
  EXPECT_EQ(item.Rect(), (std::vector<float>{0.5f, 0.5f, 0.625f, 0.5625f}));
  EXPECT_EQ(item.GetX(), 0.5f);
  EXPECT_EQ(item.GetWidth(), 0.125f);

  item.Reset();
  EXPECT_EQ(item.GetX(), 0.0f);
  EXPECT_EQ(item.GetY(), 0.0f);
  EXPECT_EQ(item.GetWidth(), 0.0f);
  EXPECT_EQ(item.GetHeight(), 0.0f);
  EXPECT_EQ(item.Rect(), (std::vector<float>{0.5f, 0.5f, 0.625f, 0.5625f}));
  EXPECT_TRUE(item.IsInside(0.625f, 0.5625f));  // the old rectangle still answers
}

TEST_F(ItemTest, IsInsideTakesTheEdgesOfAShownEnabledItem) {
  ProbeItem item;
  ASSERT_TRUE(item.Init("Door", 0.25f, 0.125f, 0.5f, 0.25f));
  const struct {
    float x, y;
    bool inside;
  } cases[] = {
      {0.25f, 0.125f, true},  {0.75f, 0.375f, true},   {0.5f, 0.25f, true},
      {0.75f, 0.25f, true},   {0.5f, 0.375f, true},    {0.7501f, 0.25f, false},
      {0.5f, 0.3751f, false}, {0.2499f, 0.25f, false}, {0.5f, 0.1249f, false},
  };
  for (const auto& c : cases) EXPECT_EQ(item.IsInside(c.x, c.y), c.inside) << c.x << " " << c.y;

  item.SetVisible(false);
  EXPECT_FALSE(item.IsInside(0.5f, 0.25f));
  item.SetVisible(true);
  item.SetEnabled(false);
  EXPECT_FALSE(item.IsInside(0.5f, 0.25f));
  item.SetEnabled(true);
  EXPECT_TRUE(item.IsInside(0.5f, 0.25f));
}

TEST_F(ItemTest, TheFirstUpdateGivesNoElapsedTime) {
  ProbeItem item;
  item.Update(5000);
  EXPECT_EQ(item.GetElapsed(), 0);
  item.Update(5030);
  EXPECT_EQ(item.GetElapsed(), 30);
  item.Reset();
  EXPECT_EQ(item.GetElapsed(), 0);
  item.Update(9000);
  EXPECT_EQ(item.GetElapsed(), 0);
}

TEST_F(ItemTest, ScreenPixelsRoundAndStayInRange) {
  EXPECT_EQ(ScreenPixels(0.25f, 640), 160);
  EXPECT_EQ(ScreenPixels(0.4995f, 800), 400);  // 399.6 rounds up
  EXPECT_EQ(ScreenPixels(1e12f, 640), INT32_MIN);
}

// The notifications as the core's hook sees them after the frame.
class EventCore : public CCore {
 public:
  using CCore::CCore;
  void OnItemEvent(std::int32_t handle, const char* name, const char* event, std::uintptr_t first,
                   std::uint32_t second) override {
    m_Events.push_back(std::to_string(handle) + " " + name + " " + event + " " +
                       std::to_string(first) + " " + std::to_string(second));
  }
  std::vector<std::string> m_Events;
};

TEST_F(ItemTest, EventsAreQueuedOnlyWithTheNotifySwitchOn) {
  CCore::SetInstance(nullptr);  // a new core installs itself
  auto* core = new EventCore(m_Dir / "config.ini");
  CCore::SetInstance(core);
  ProbeItem item;
  ASSERT_TRUE(item.Init("Button", 0, 0, 0.1f, 0.1f));
  item.SetScriptId(-1);
  item.NotifyScript("Clic", 3, 0);
  core->Scripts().DispatchActionNotify();
  EXPECT_TRUE(core->m_Events.empty());

  // A target as wide as a pointer, since a menu object can be it.
  const std::uintptr_t target = std::uintptr_t{0x12345678} << 16 | 0x9abc;
  item.SetNotify(true, target);
  EXPECT_EQ(item.GetNotifyTarget(), target);
  item.NotifyScript("Focus", item.GetNotifyTarget(), 1);
  core->Scripts().DispatchActionNotify();
  EXPECT_EQ(core->m_Events,
            (std::vector<std::string>{"-1 Button Focus " + std::to_string(target) + " 1"}));

  core->m_Events.clear();
  item.SetScriptId(12);
  item.SetNotify(false, 0);
  item.NotifyScript("Clic", 0, 0);
  item.SetNotify(true, 4);
  item.NotifyScript("Clic", 4, 0);
  core->Scripts().DispatchActionNotify();
  EXPECT_EQ(core->m_Events, (std::vector<std::string>{"12 Button Clic 4 0"}));
}

// ---------------------------------------------------------------------------------------------
// The registry and the item record

// A loader that takes a 4-byte payload as its loaded record, a text that counts its frees.
int g_Destroyed = 0;
struct Text {
  Text() = default;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() { ++g_Destroyed; }
  std::string value;
};
bool LoadFour(CLevelFileReader& payload, Text& loaded) {
  std::uint32_t word = 0;
  if (!payload.ReadU32(word)) return false;
  loaded.value.assign(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) loaded.value[i] = char(word >> (8 * i));
  return true;
}
bool RefuseAll(CLevelFileReader&, Text&) { return false; }
// A loader that reads a string and answers true whatever the reader said of it.
bool LoadText(CLevelFileReader& payload, Text& loaded) {
  payload.ReadString(loaded.value);
  payload.ReadString(loaded.value);
  return true;
}
// The creater keeps the text of the record it was handed.
std::string g_Created;
CItem* CreateNothing(Text& loaded, CModule*) {
  g_Created = loaded.value;
  return nullptr;
}
// The text read through the registry's record, empty for none.
std::string Loaded(ITEM& record) {
  const Text* text =
      record.m_LoadedRecord != nullptr ? record.m_LoadedRecord->Get<Text>() : nullptr;
  return text != nullptr ? text->value : "";
}

// A loader and a creater register together only when they take one record type.
struct Other {};
CItem* CreateOther(Other&, CModule*) { return nullptr; }
template <class Loader, class Creater>
concept Registrable = requires(Loader loader, Creater creater) {
  CItem::AddLoader("x", loader, creater);
};
static_assert(Registrable<decltype(&LoadFour), decltype(&CreateNothing)>);
static_assert(!Registrable<decltype(&LoadFour), decltype(&CreateOther)>);

// Level files read through the engine's file manager, refusals said in the log.
class ItemRecordTest : public testsupport::EngineFolderTest {
 protected:
  void SetUp() override {
    EngineFolderTest::SetUp();
    CItem::ResetLoaders();
    g_Destroyed = 0;
    ASSERT_TRUE(CItem::AddLoader("CFour", LoadFour, CreateNothing, 4));
    ASSERT_TRUE(CItem::AddLoader("CRefused", RefuseAll, CreateNothing, 4));
    ASSERT_TRUE(CItem::AddLoader("CText", LoadText, CreateNothing, 4));
  }
  void TearDown() override {
    CItem::ResetLoaders();
    EngineFolderTest::TearDown();
  }

  // Opens the bytes as a level file; its handle.
  std::uint32_t Open(const std::string& bytes) {
    WriteData("Lvl\\Items.lvl", bytes);
    std::uint32_t file = 0;
    EXPECT_TRUE(Files().Open(file, "Lvl\\Items.lvl", "rb"));
    return file;
  }
};

TEST_F(ItemRecordTest, RecordsAsTheyRead) {
  const std::string longName(kMaxLevelString, 'n');
  const ItemRecordFixture door{"door", "CFour", "ABCD"};
  const struct Case {
    const char* what;
    ItemRecordFixture record;
    std::size_t keep;  // bytes of the record left in the file; 0 all
    bool answer;
    std::string name;
    std::string log;  // a part of the log, or empty for none
  } cases[] = {
      {"plain", door, 0, true, "door", ""},
      {"name length 0", {"", "CFour", "ABCD", 0}, 0, true, "", ""},
      {"name length -5", {"", "CFour", "ABCD", -5}, 0, true, "", ""},
      {"longest name", {longName, "CFour", "ABCD"}, 0, true, longName, ""},
      {"failing loader",
       {"gate", "CRefused", "ABCD"},
       0,
       false,
       "gate",
       "'gate' refuse : le chargeur de CRefused a echoue"},
      // Lengths the bytes left cannot hold: the file ends inside the text.
      {"name too long",
       {"x", "CFour", "ABCD", 65536},
       0,
       false,
       "",
       "'' refuse : fin de fichier dans le nom"},
      {"type name too long",
       {"door", "CFour", "ABCD", {}, 70000},
       0,
       false,
       "door",
       "'door' refuse : fin de fichier dans le type"},
      // An unknown type's payload is passed over by its size: a negative one places nothing.
      {"negative payload", {"door", "CNope", "ABCD", {}, {}, -1}, 0, false, "door", "taille -1"},
      {"name past the end", door, 6, false, "", "'' refuse : fin de fichier dans le nom"},
      {"no type length", door, 8, false, "door", "'door' refuse : fin de fichier dans le type"},
      {"type past the end", door, 14, false, "door", "'door' refuse : fin de fichier dans le type"},
      {"no payload size", door, 17, false, "door", "'door' refuse : fin de fichier dans la taille"},
      // A number cut inside its four bytes is not read: the record ends there.
      {"no length at all", door, 3, false, "", "'' refuse : fin de fichier dans le nom"},
      {"type length cut", door, 10, false, "door", "'door' refuse : fin de fichier dans le type"},
      {"payload size cut", door, 19, false, "door",
       "'door' refuse : fin de fichier dans la taille"},
      {"payload cut", door, 23, false, "door", "'door' refuse : fin de fichier dans les 4 octets"},
  };
  for (const Case& c : cases) {
    ClearLog();
    std::string bytes = BuildItemRecord(c.record);
    if (c.keep != 0) bytes.resize(c.keep);
    const std::uint32_t file = Open(bytes);
    ITEM record;
    EXPECT_EQ(CItem::Create(file, &record), c.answer) << c.what;
    EXPECT_EQ(record.m_Name, c.name) << c.what;
    if (c.log.empty()) {
      EXPECT_EQ(Log(), "") << c.what;
    } else {
      EXPECT_NE(Log().find(c.log), std::string::npos) << c.what << ": " << Log();
    }
    if (c.answer) {
      EXPECT_EQ(record.m_TypeName, "CFour");
      EXPECT_EQ(record.m_PayloadSize, 4);
      ASSERT_NE(record.m_LoadedRecord, nullptr);
      EXPECT_EQ(Loaded(record), "ABCD");
      // The type's creater is handed the record its loader filled.
      g_Created.clear();
      EXPECT_EQ(record.m_LoadedRecord->Create(nullptr), nullptr);
      EXPECT_EQ(g_Created, "ABCD");
      CItem::Destroyer("CFour", record.m_LoadedRecord, nullptr);
      EXPECT_EQ(record.m_LoadedRecord, nullptr);
    }
    Files().Close(file);
  }
}

TEST_F(ItemRecordTest, AnUnknownTypeIsSkippedAndTheNextRecordReads) {
  // 258 bytes: a size of two bytes that are not zero, read little-endian.
  const std::string unknown = BuildItemRecord("door", "CNope", std::string(258, 'p'));
  const std::uint32_t file = Open(unknown + BuildItemRecord("lamp", "CFour", "WXYZ"));
  ITEM first;
  EXPECT_FALSE(CItem::Create(file, &first));
  // The line of an unknown type, with the record and its file beside it.
  EXPECT_EQ(Log(),
            "Erreur( CItem \\ Create ) : Erreur loader item CNope introuvable ! (item 'door', "
            "Lvl\\Items.lvl)\n");
  EXPECT_EQ(Files().Tell(file), static_cast<std::int32_t>(unknown.size()));
  EXPECT_EQ(first.m_PayloadSize, 258);
  EXPECT_EQ(first.m_LoadedRecord, nullptr);

  ITEM second;
  ASSERT_TRUE(CItem::Create(file, &second));
  EXPECT_EQ(second.m_Name, "lamp");
  EXPECT_EQ(Loaded(second), "WXYZ");
  CItem::Destroyer("CFour", second.m_LoadedRecord, nullptr);
  Files().Close(file);
}

// The loader reads the payload from the file as far as its fields go, and the next record starts
// there: a stated size that differs is said in one line naming the record and its file, and the
// record is kept. A record refused whole (a text longer than any, or a string its loader read that
// is) says so once with its file, frees what its loader made, and the record after it reads.
TEST_F(ItemRecordTest, ALoaderReadsThePayloadAndAStatedSizeThatDiffersIsSaid) {
  const std::string longText(70000, '\0');
  const auto string = [](const std::string& text) {
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = char(text.size() >> (8 * i));
    return bytes + text;
  };
  const struct Case {
    const char* what;
    ItemRecordFixture record;
    bool answer;
    std::string loaded;  // the loaded record's text when kept
    std::string log;     // the line, or empty for none
    int destroyed;
    bool lost;
  } cases[] = {
      {"a payload read whole", {"door", "CFour", "ABCD"}, true, "ABCD", "", 0, false},
      {"a string within the payload",
       {"door", "CText", string("x") + string("yz")},
       true,
       "yz",
       "",
       0,
       false},
      {"a stated size past what the loader reads",
       {"door", "CFour", "ABCD", {}, {}, 8},
       true,
       "ABCD",
       "'door' : 4 octets lus sur les 8 octets de CFour (Lvl\\Items.lvl) !\n",
       0,
       false},
      {"a stated size short of it",
       {"door", "CFour", "ABCD", {}, {}, 2},
       true,
       "ABCD",
       "'door' : 4 octets lus sur les 2 octets de CFour (Lvl\\Items.lvl) !\n",
       0,
       false},
      {"a negative stated size",
       {"door", "CFour", "ABCD", {}, {}, -1},
       true,
       "ABCD",
       "'door' : 4 octets lus sur les -1 octets de CFour (Lvl\\Items.lvl) !\n",
       0,
       false},
      {"the largest stated size",
       {"door", "CFour", "ABCD", {}, {}, INT32_MAX},
       true,
       "ABCD",
       "'door' : 4 octets lus sur les 2147483647 octets de CFour (Lvl\\Items.lvl) !\n",
       0,
       false},
      {"a string past the stated size, its bytes there",
       {"door", "CText", string("x") + string("abcdefgh"), {}, {}, 8},
       true,
       "abcdefgh",
       "'door' : 17 octets lus sur les 8 octets de CText (Lvl\\Items.lvl) !\n",
       0,
       false},
      {"a string longer than any in the payload",
       {"door", "CText", string(longText) + string("yz")},
       false,
       "",
       "'door' refuse : chaine de 70000 octets dans les 70010 octets de CText "
       "(Lvl\\Items.lvl) !\n",
       1,
       false},
      {"a name longer than any",
       {longText, "CFour", "ABCD"},
       false,
       "",
       "'' refuse : chaine de 70000 octets dans le nom (Lvl\\Items.lvl) !\n",
       0,
       false},
      {"a type longer than any",
       {"door", longText, "ABCD"},
       false,
       "",
       "'door' refuse : chaine de 70000 octets dans le type (Lvl\\Items.lvl) !\n",
       0,
       false},
      // The file's end met after the refusal is found is said with it, in its one line.
      {"a name longer than any, its payload past the file's end",
       {longText, "CFour", "ABCD", {}, {}, 1000000},
       false,
       "",
       "'' refuse : chaine de 70000 octets dans le nom, fin de fichier dans les 1000000 octets "
       "(Lvl\\Items.lvl) !\n",
       0,
       false},
      {"a type longer than any, its payload past the file's end",
       {"door", longText, "ABCD", {}, {}, 1000000},
       false,
       "",
       "'door' refuse : chaine de 70000 octets dans le type, fin de fichier dans les 1000000 "
       "octets (Lvl\\Items.lvl) !\n",
       0,
       false},
      {"a loader that fails",
       {"door", "CRefused", "ABCD"},
       false,
       "",
       "'door' refuse : le chargeur de CRefused a echoue (Lvl\\Items.lvl) !\n",
       1,  // the record the loader was handed, freed
       false},
      {"a loader that fails, its payload past the file's end",
       {"door", "CRefused", "ABCD", {}, {}, 1000000},
       false,
       "",
       "'door' refuse : le chargeur de CRefused a echoue, fin de fichier dans les 1000000 octets "
       "de CRefused (Lvl\\Items.lvl) !\n",
       1,  // the record the loader was handed, freed
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLog();
    g_Destroyed = 0;
    const std::uint32_t file =
        Open(BuildItemRecord(c.record) + BuildItemRecord("lamp", "CFour", "WXYZ"));
    CLevelFileReader reader(file);
    ITEM record;
    EXPECT_EQ(CItem::Create(reader, &record), c.answer);
    if (c.log.empty()) {
      EXPECT_EQ(Log(), "");
    } else {
      EXPECT_EQ(Log(), "Erreur( CItem \\ Create ) : Enregistrement item " + c.log);
    }
    EXPECT_EQ(g_Destroyed, c.destroyed);
    EXPECT_EQ(reader.Lost(), c.lost);
    const bool cut = c.log.find("fin de fichier") != std::string::npos;
    EXPECT_EQ(reader.Cut(), cut);
    if (c.answer) {
      ASSERT_NE(record.m_LoadedRecord, nullptr);
      EXPECT_EQ(Loaded(record), c.loaded);
      CItem::Destroyer(record.m_TypeName.c_str(), record.m_LoadedRecord, nullptr);
    } else {
      EXPECT_EQ(record.m_LoadedRecord, nullptr);
    }
    if (!c.lost && !cut) {
      ITEM next;
      ASSERT_TRUE(CItem::Create(reader, &next)) << Log();
      EXPECT_EQ(next.m_Name, "lamp");
      EXPECT_EQ(Loaded(next), "WXYZ");
      CItem::Destroyer("CFour", next.m_LoadedRecord, nullptr);
    }
    Files().Close(file);
  }
}

TEST_F(ItemRecordTest, ASkipPastTheEndIsRefused) {
  ItemRecordFixture cut{"door", "CNope", "12", {}, {}, 100};
  const std::uint32_t file = Open(BuildItemRecord(cut));
  ITEM record;
  EXPECT_FALSE(CItem::Create(file, &record));
  EXPECT_EQ(Log(),
            "Erreur( CItem \\ Create ) : Erreur loader item CNope introuvable ! (item 'door' : fin "
            "de fichier dans les 100 octets, Lvl\\Items.lvl)\n");
  Files().Close(file);
}

TEST_F(ItemRecordTest, AnEmptyRegistryReadsNothing) {
  CItem::ResetLoaders();
  const std::uint32_t file = Open(BuildItemRecord("lamp", "CFour", "ABCD"));
  ITEM record;
  EXPECT_FALSE(CItem::Create(file, &record));
  EXPECT_EQ(Log(), "Erreur( CItem \\ Create ) : Aucun loader de disponible !\n");
  EXPECT_EQ(Files().Tell(file), 0);
  EXPECT_EQ(record.m_Name, "");
  Files().Close(file);
}

TEST_F(ItemRecordTest, RegistrationAndDestroyers) {
  EXPECT_FALSE(CItem::AddLoader("CFour", LoadFour, CreateNothing, 8));
  EXPECT_EQ(Log(), "Erreur( CItem \\ AddLoader ) : Erreur loader item CFour existant !\n");
  // Names compare byte for byte: another case is another type.
  EXPECT_TRUE(CItem::AddLoader("cfour", LoadFour, CreateNothing));

  // The record is freed whatever the name says: one of a name no longer registered is said, and
  // freed all the same rather than left behind.
  const struct {
    const char* type;
    std::string log;
  } cases[] = {
      {"CFour", ""},
      {"cfour", ""},
      {"CNope", "Erreur( CItem \\ Destroyer ) : Erreur loader item CNope introuvable !\n"},
  };
  for (const auto& c : cases) {
    ClearLog();
    const std::uint32_t file = Open(BuildItemRecord("lamp", "CFour", "ABCD"));
    ITEM record;
    ASSERT_TRUE(CItem::Create(file, &record));
    Files().Close(file);
    g_Destroyed = 0;
    CItem::Destroyer(c.type, record.m_LoadedRecord, nullptr);
    EXPECT_EQ(Log(), c.log) << c.type;
    EXPECT_EQ(g_Destroyed, 1) << c.type;
    EXPECT_EQ(record.m_LoadedRecord, nullptr) << c.type;
  }
}

}  // namespace
