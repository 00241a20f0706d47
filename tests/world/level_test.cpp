#include "world/level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ambience_fixture.h"
#include "core/startup_fixture.h"
#include "engine/script_globals.h"
#include "framework/log.h"
#include "platform/files/data_path.h"
#include "print/print_manager.h"
#include "support/allocation_counters.h"
#include "support/core_test_peer.h"
#include "support/read_calls.h"
#include "support/temp_dir.h"
#include "tools/db_writer.h"
#include "tools/level_writer.h"
#include "ui/tga_item.h"
#include "world/decor.h"
#include "world/fixed_view_item.h"
#include "world/sound_set.h"
#include "world/spw_item.h"
#include "world/view_item.h"
#include "world/warp_item.h"
#include "world/zone_item.h"

namespace {

using worldtest::SceneDouble;

class LevelTest : public startuptest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ResetSoundOwners();
    CreatedCore();
  }
  void TearDown() override {
    m_Level.reset();
    ResetSoundOwners();
    CoreTest::TearDown();
  }

  // Writes the level file and reads it into m_Level.
  bool Load(const std::string& bytes) {
    WriteData("CMN/CMN/lvl/test.lvl", bytes);
    return LoadFile("Lvl\\Test.lvl");
  }
  bool LoadFile(const char* file) {
    m_Level.reset();
    CLevel* level = nullptr;
    const bool read = CLevel::Create(file, m_Name, level);
    m_Level.reset(level);
    return read;
  }
  // The most heap the level file's load holds at once, the level then in m_Level; quiet.
  std::uint64_t LoadedHeap(const std::string& bytes) {
    WriteData("CMN/CMN/lvl/test.lvl", bytes);
    m_Level.reset();
    SetLogSwitch(false);
    const std::uint64_t heap = PeakHeap([&] { LoadFile("Lvl\\Test.lvl"); });
    SetLogSwitch(true);
    return heap;
  }
  void WriteDb(const std::string& name, const DbFile& file) {
    WriteData("CMN/CMN/db/" + name + ".db", BuildDb(file));
  }
  // A level of one decor reading the ".db" file `database`; the decor made current.
  CDecor& LoadDecor(const std::string& database) {
    DecorFixture decor;
    decor.name = "hall";
    decor.database = database;
    EXPECT_TRUE(Load(BuildLevel({"level", {decor}, {}})));
    EXPECT_TRUE(m_Level->SetCurDecor("hall"));
    return *m_Level->GetCurDecorPtr();
  }
  // The registry holds the world's five item types alone.
  static void RegisterWorldItems() {
    CItem::ResetLoaders();
    ASSERT_TRUE(CWarpItem::Register() && CSpwItem::Register() && CZoneItem::Register() &&
                CViewItem::Register() && CFixedViewItem::Register());
  }
  std::size_t Count(const std::string& line) const {
    const std::string log = Log();
    std::size_t count = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
    return count;
  }
  std::size_t Made(const char* entry = "NewSoundManager") const {
    return m_Log.Only({entry}).size();
  }

  std::unique_ptr<CLevel> m_Level;
  std::string m_Name;
  std::vector<std::string> m_Calls;
};

// ---- level files

TEST_F(LevelTest, LevelFiles) {
  DecorFixture hall;
  hall.name = "hall";
  hall.sounds.entries = {{"Wav\\Rain.WAV", 60, -10, 2, 50, 3}};
  hall.database = "HallDb";
  DecorFixture other = hall;
  other.database = "Other";
  LevelFixture negative{{"", -5}, {hall}, {}};
  LevelFixture twice{"level", {hall, other}, {}};
  LevelFixture huge{std::string(70000, 'x'), {}, {}};
  DecorFixture endless;
  endless.name = "hall";
  endless.sounds.count = 0x80000000u;
  endless.sounds.entries = {{"wav\\a.wav", 1, 2, 3, 4, 5}, {"wav\\b.wav"}};
  const std::string cut = BuildLevel({"level", {endless}, {}});

  struct Case {
    const char* what;
    std::string bytes;
    bool read;
    const char* name;
    bool hasHall;
    std::size_t decors;
  };
  const Case cases[] = {
      {"an empty file is an empty level", "", true, "", false, 0},
      {"a count of -5 is empty and the count follows", BuildLevel(negative), true, "", true, 1},
      {"0 scenes: ambience and .db name follow", BuildLevel({"level", {hall}, {}}), true, "level",
       true, 1},
      {"two decors of one name", BuildLevel(twice), false, "level", true, 1},
      {"a level name of 70000 bytes", BuildLevel(huge), false, "", false, 0},
      // The count runs to the end of the file: a record the end cut.
      {"2^31 sounds in a short file", cut.substr(0, cut.size() - 10), true, "level", true, 1},
      // The second decor reads from the file's end as a decor of no name and nothing in it.
      {"two decors claimed, one there", BuildLevel({"level", {hall}, 2}), true, "level", true, 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    m_Debugger.clear();
    EXPECT_EQ(Load(test.bytes), test.read);
    // An empty file is a level like any other: nothing says more of it.
    if (test.bytes.empty()) {
      EXPECT_EQ(Log(), "");
    }
    ASSERT_NE(m_Level, nullptr);
    EXPECT_EQ(m_Name, test.name);
    EXPECT_EQ(m_Level->Decors().size(), test.decors);
    EXPECT_EQ(m_Level->SetCurDecor("hall"), test.hasHall);
  }
  EXPECT_FALSE(LoadFile("Lvl\\Missing.lvl"));
  EXPECT_FALSE(LoadFile(nullptr));
}

TEST_F(LevelTest, DecorRecordFields) {
  DecorFixture hall;
  hall.name = "hall";
  hall.sounds.entries = {{"Wav\\Rain.WAV", 60, -10, 2, 50, 3}};
  hall.database = "HallDb";
  DecorFixture other = hall;
  other.database = "Other";
  ASSERT_FALSE(Load(BuildLevel({"level", {hall, other}, {}})));
  ASSERT_TRUE(m_Level->SetCurDecor("hall"));
  const CDecor& decor = *m_Level->GetCurDecorPtr();
  EXPECT_EQ(decor.GetFrameDatabaseName(), "HallDb");  // the first is kept
  ASSERT_EQ(decor.m_SoundSet.m_Entries.size(), 1u);
  const SoundSetEntry& rain = decor.m_SoundSet.m_Entries.at(0);
  EXPECT_EQ(rain.m_Name, "wav\\rain.wav");
  EXPECT_EQ(std::vector<std::int32_t>(
                {rain.m_Volume, rain.m_Pan, rain.m_Pitch, rain.m_Probability, rain.m_Delay}),
            std::vector<std::int32_t>({60, -10, 2, 50, 3}));
}

// A count is checked against the bytes after it before anything is read for it: one that they
// cannot hold (records of their least size) refuses the decor, and the level with it. So does a
// decor's, a ".db" or a sound's name longer than any string with its bytes there: the records
// have no length of their own, so once a name is refused nothing after it can be found, and what
// was read before it is not kept in a level read wrong. (A name or an ambience count the bytes
// cannot hold runs to the end of the file: a record the end cut, which loads.)
TEST_F(LevelTest, CountsBeyondTheirBytesRefuseTheLevel) {
  DecorFixture hall;
  hall.name = "hall";
  hall.sounds.entries = {{"wav\\a.wav", 1, 2, 3, 4, 5}, {"wav\\b.wav", 6, 7, 8, 9, 10}};
  hall.database = "HallDb";
  SceneFixture scene;
  scene.name = "Warp_1";
  DecorFixture manyItems = hall;
  manyItems.scenes = {scene};
  manyItems.scenes[0].itemCount = 0xFFFFFFFFu;
  DecorFixture longDecorName = hall;
  longDecorName.name = std::string(70000, 'h');
  DecorFixture longDatabase = hall;
  longDatabase.database = std::string(70000, 'd');
  DecorFixture hugeSound = hall;
  hugeSound.sounds.entries[1].name = std::string(70000, 'b');
  const std::string whole = BuildLevel({"level", {hall}, {}});
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"2^32 - 1 items", BuildLevel({"level", {manyItems}, {}})},
      {"a decor name of 70000 bytes", BuildLevel({"level", {longDecorName}, {}})},
      {"a .db name of 70000 bytes", BuildLevel({"level", {longDatabase}, {}})},
      {"the second sound's name of 70000 bytes", BuildLevel({"level", {hugeSound}, {}})},
  };
  ASSERT_TRUE(Load(whole));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Load(c.bytes));
    EXPECT_FALSE(m_Level->SetCurDecor("hall"));
  }
}

// A scene record has no length of its own either: its name, its script's name or one of its
// ambience's names longer than any string, with its bytes there, refuses the level. Bytes of 0
// after such a count would otherwise read as empty records, and the level would load without the
// scene's name or the decor's ambience and ".db" name.
TEST_F(LevelTest, ALongNameInASceneRecordRefusesTheLevel) {
  const std::string zeros(70000, '\0');
  SceneFixture scene;
  scene.type = 0;  // a warp scene, which carries an ambience
  scene.name = "Warp_1";
  scene.sounds.entries = {{"wav\\a.wav", 1, 2, 3, 4, 5}};
  DecorFixture hall;
  hall.name = "hall";
  hall.sounds.entries = {{"wav\\b.wav", 6, 7, 8, 9, 10}};
  hall.database = "HallDb";
  hall.scenes = {scene};
  DecorFixture longName = hall;
  longName.scenes[0].name = zeros;
  DecorFixture longScript = hall;
  longScript.scenes[0].script = zeros;
  DecorFixture longSound = hall;
  longSound.scenes[0].sounds.entries[0].name = zeros;
  const struct {
    const char* what;
    const DecorFixture& decor;
  } cases[] = {{"the scene's name", longName},
               {"its script's name", longScript},
               {"its ambience's sound name", longSound}};
  ASSERT_TRUE(Load(BuildLevel({"level", {hall}, {}}))) << Log();
  ASSERT_TRUE(m_Level->SetCurDecor("hall"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Debugger.clear();
    EXPECT_FALSE(Load(BuildLevel({"level", {c.decor}, {}})));
    EXPECT_EQ(Count("Erreur( CDecor \\ Create ) : Erreur lecture scene !\n"), 1u) << Log();
  }
}

// An item's payload states its size, so a string in it longer than any, with its bytes there,
// refuses that item alone, with one line naming it and the file: the reading goes on where the
// payload ends, and the scene's other items, its ambience, the scenes after it and the decor's
// ambience all load. Bytes of 0 after such a count would otherwise read as empty fields and
// records, and the level would load without them, saying nothing.
TEST_F(LevelTest, ALongStringInAnItemPayloadRefusesThatItemAlone) {
  RegisterWorldItems();
  const std::string zeros(70000, '\0');
  ZonePayloadFixture zone;
  zone.m_Name = "door";
  zone.m_Transition = true;
  ZonePayloadFixture longZoneName = zone;
  longZoneName.m_Name = zeros;
  ZonePayloadFixture longApproach = zone;
  longApproach.m_ApproachView = zeros;
  SpriteItemFixture sprite;
  sprite.m_Name = "s";
  sprite.m_File = "spr\\ABxC.spw";
  sprite.m_Animations.resize(1);
  sprite.m_Animations[0].m_Name = "walk";
  sprite.m_Animations[0].m_Transitions = {{"B_walk"}};
  SpriteItemFixture longSpriteFile = sprite;
  longSpriteFile.m_File = zeros;
  SpriteItemFixture longTarget = sprite;
  longTarget.m_Animations[0].m_Transitions[0].m_Target = zeros;
  const struct {
    const char* type;
    std::string payload;
  } cases[] = {
      {"CZoneItem", BuildZoneItemPayload(longZoneName)},
      {"CZoneItem", BuildZoneItemPayload(longApproach)},
      {"CViewItem", BuildViewItemPayload(zeros, {0, 0, 0, 1, 0, 0, 0, 1})},
      {"CFixedViewItem", BuildFixedViewItemPayload("fixed", zeros)},
      {"CSpwItem", BuildSpriteItemPayload(longSpriteFile)},
      {"CSpwItem", BuildSpriteItemPayload(longTarget)},
      {"CWarpItem", BuildWarpItemPayload("pano", zeros)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    SceneFixture first;
    first.type = 0;  // a warp scene, which carries an ambience
    first.name = "Warp_1";
    first.items = {MakeItemRecord("bad", c.type, c.payload),
                   MakeItemRecord("after", "CViewItem",
                                  BuildViewItemPayload("after", {0, 0, 0, 1, 0, 0, 0, 1}))};
    first.sounds.entries = {{"wav\\s.wav", 1, 2, 3, 4, 5}};
    SceneFixture second;
    second.name = "Warp_2";
    DecorFixture hall;
    hall.name = "hall";
    hall.scenes = {first, second};
    hall.sounds.entries = {{"wav\\d.wav", 6, 7, 8, 9, 10}};
    hall.database = "HallDb";
    m_Debugger.clear();
    ASSERT_TRUE(Load(BuildLevel({"level", {hall}, {}}))) << Log();
    EXPECT_EQ(Count("Erreur( CItem \\ Create ) : Enregistrement item 'bad' refuse : "), 1u)
        << Log();
    EXPECT_EQ(
        Count("(Lvl\\Test.lvl, decor 'hall' (1 sur 1), scene 'Warp_1' (1 sur 2), item 1 sur 2) "
              "!\n"),
        1u)
        << Log();
    EXPECT_EQ(Count("Erreur( CSceneLoader \\ Create ):Erreur lecture item !\n"), 1u);
    ASSERT_TRUE(m_Level->SetCurDecor("hall"));
    CDecor& decor = *m_Level->GetCurDecorPtr();
    ASSERT_EQ(decor.m_SoundSet.m_Entries.size(), 1u);
    EXPECT_EQ(decor.m_SoundSet.m_Entries[0].m_Name, "wav\\d.wav");
    EXPECT_TRUE(decor.SetCurScene("Warp_2"));
    ASSERT_TRUE(decor.SetCurScene("Warp_1"));
    const CScene& scene = *decor.GetCurScenePtr();
    ASSERT_EQ(scene.Records().size(), 1u);
    EXPECT_EQ(scene.Records()[0]->m_Name, "after");
    ASSERT_EQ(scene.m_SoundSet.m_Entries.size(), 1u);
    EXPECT_EQ(scene.m_SoundSet.m_Entries.front().m_Name, "wav\\s.wav");
    m_Level.reset();
  }
}

// The records end where the file ends, or one line names the level file and where the two part:
// the record and the count that led there. What the format's owners refuse is said by their own
// lines as they stand, which name no file: a decor's name taken by none (the engine's line names
// the file), a scene's by the scene's name and the decor's refusal, a scene that cannot be made
// by the scene's line after the script's own.
TEST_F(LevelTest, WhereTheRecordsAndTheFilePartOneLineSaysWhere) {
  DecorFixture hall;
  hall.name = "hall";
  hall.sounds.entries = {{"wav\\a.wav", 1, 2, 3, 4, 5}};
  hall.database = "HallDb";
  SceneFixture warp;
  warp.name = "Warp_1";
  DecorFixture twoScenes = hall;
  twoScenes.scenes = {warp, warp};
  DecorFixture moreSounds = hall;
  moreSounds.sounds.count = 2;
  DecorFixture oneScene = hall;
  oneScene.scenes = {warp, warp};
  oneScene.scenes[1].name = "Warp_2";
  oneScene.sceneCount = 1;
  DecorFixture noScript = hall;
  noScript.scenes = {warp};
  noScript.scenes[0].script = "scp\\missing.scp";
  const std::string plain = BuildLevel({"level", {hall}, {}});
  const struct {
    const char* what;
    std::string bytes;
    bool read;
    std::vector<std::string> lines;  // each said once
    std::size_t naming = 1;          // lines that name the file
  } cases[] = {
      {"a decor count 1 read as 0",
       BuildLevel({"level", {hall}, 0}),
       true,
       {"Erreur( CLevel \\ Create ) : lecture finie a l'octet 13 sur " +
        std::to_string(plain.size()) + ", apres 0 decors (Lvl\\Test.lvl) !\n"}},
      // The second scene's bytes read as the decor's ambience and ".db" name, which the end cuts.
      {"a scene count 2 read as 1",
       BuildLevel({"level", {oneScene}, {}}),
       true,
       {"Erreur( CDecor \\ Create ) : fin de fichier (Lvl\\Test.lvl, decor 'hall' (1 sur 1)) !\n"}},
      {"a decor count beyond the decors",
       BuildLevel({"level", {hall}, 2}),
       true,
       {"Erreur( CDecor \\ Create ) : fin de fichier (Lvl\\Test.lvl, decor '' (2 sur 2)) !\n"}},
      {"an ambience count beyond its sounds",
       BuildLevel({"level", {moreSounds}, {}}),
       true,
       {"fin de fichier (Lvl\\Test.lvl, decor 'hall' (1 sur 1), son 2 sur 2) !\n"}},
      {"a decor written twice", BuildLevel({"level", {hall, hall}, {}}), false, {}, 0},
      {"a scene written twice",
       BuildLevel({"level", {twoScenes}, {}}),
       false,
       {"Erreur( CDecor \\ AddScene ) : Erreur scene Warp_1 existant !\n",
        "Erreur( CDecor \\ Create ) : Erreur ajout scene -> decor !\n"},
       0},
      {"a scene whose script cannot be made",
       BuildLevel({"level", {noScript}, {}}),
       false,
       {"Erreur de chargement du script 'scp\\missing.scp' !\n",
        "Erreur( CScene \\ Create ):Erreur appel fonction de base !\n",
        "Erreur( CScene \\ Create ):Erreur création scéne !\n",
        "Erreur( CDecor \\ Create ) : Erreur lecture scene !\n"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_Debugger.clear();
    EXPECT_EQ(Load(c.bytes), c.read);
    EXPECT_EQ(Count("Lvl\\Test.lvl"), c.naming) << Log();
    for (const std::string& line : c.lines) EXPECT_EQ(Count(line), 1u) << Log();
    if (!c.read) {
      EXPECT_EQ(Count("CLevel"), 0u) << Log();
    }
  }
}

// A registered type's payload is read by its loader: a negative stated size is a claim beside
// that reading, said in one line naming the item and where it stands, and the item is kept.
TEST_F(LevelTest, ANegativePayloadSizeIsSaidAndTheItemKept) {
  RegisterWorldItems();
  SceneFixture scene;
  scene.name = "Warp_1";
  ItemRecordFixture lying = MakeItemRecord("v", "CViewItem", BuildViewItemPayload("v", {}));
  lying.payloadSize = -1;
  scene.items = {lying};
  DecorFixture hall;
  hall.name = "hall";
  hall.scenes = {scene};
  ASSERT_TRUE(Load(BuildLevel({"level", {hall}, {}}))) << Log();
  EXPECT_EQ(Count("Erreur( CItem \\ Create ) : Enregistrement item 'v' : 37 octets lus sur les -1 "
                  "octets de CViewItem (Lvl\\Test.lvl, decor 'hall' (1 sur 1), scene 'Warp_1' (1 "
                  "sur 1), item 1 sur 1) !\n"),
            1u)
      << Log();
  EXPECT_EQ(Count("Lvl\\Test.lvl"), 1u) << Log();
  ASSERT_TRUE(m_Level->SetCurDecor("hall"));
  const CScene* read = m_Level->GetCurDecorPtr()->FindScene("Warp_1");
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Records().size(), 1u);
  EXPECT_EQ(read->Records()[0]->m_Name, "v");
  EXPECT_EQ(read->Records()[0]->m_PayloadSize, -1);
}

// A file that ends inside its last record, or right before it, reads as far as it goes: what the
// record lacks takes its defaults, and one line names the record the end cut and the file. An
// item record the file ends before is not read: the scene's line says where.
TEST_F(LevelTest, AFileThatEndsInItsLastRecordReadsAsFarAsItGoes) {
  DecorFixture sound;
  sound.name = "hall";
  sound.sounds.entries = {{"wav\\a.wav", 60, -10, 2, 50, 3}};
  const std::string withSound = BuildLevel({"level", {sound}, {}});
  SceneFixture scene;
  scene.name = "Warp_1";
  scene.items = {{"a", "Nowhere", "xyz"}};
  scene.itemCount = 2;
  DecorFixture items;
  items.name = "hall";
  items.scenes = {scene};
  const std::string withItems = BuildLevel({"level", {items}, {}});
  // The decor's record ends with its sound-set count or entries and its ".db" name (4 bytes).
  m_Debugger.clear();
  ASSERT_TRUE(Load(withSound.substr(0, withSound.size() - 4 - 4 * 4))) << "after the volume";
  EXPECT_EQ(Count("Erreur( CDecor \\ Create ) : fin de fichier (Lvl\\Test.lvl, decor 'hall' (1 sur "
                  "1), son 1 sur 1) !\n"),
            1u)
      << Log();
  ASSERT_TRUE(m_Level->SetCurDecor("hall"));
  const CSoundSet& set = m_Level->GetCurDecorPtr()->m_SoundSet;
  ASSERT_EQ(set.m_Entries.size(), 1u);
  const SoundSetEntry& a = set.m_Entries.at(0);
  EXPECT_EQ(a.m_Name, "wav\\a.wav");
  EXPECT_EQ(std::vector<std::int32_t>({a.m_Volume, a.m_Pan, a.m_Pitch, a.m_Probability, a.m_Delay}),
            std::vector<std::int32_t>({60, 0, 0, 100, 0}));

  CItem::ResetLoaders();
  ASSERT_TRUE(CSpwItem::Register());
  m_Debugger.clear();
  ASSERT_TRUE(Load(withItems.substr(0, withItems.size() - 4 - 4))) << "between two items" << Log();
  EXPECT_EQ(Count("Erreur( CItem \\ Create ) : Erreur loader item Nowhere introuvable !"), 1u);
  EXPECT_EQ(Count("introuvable"), 1u) << Log();
  EXPECT_EQ(Count("Erreur( CSceneLoader \\ Create ):Erreur lecture item !\n"), 1u);
  // The unknown type's line names the file, and the end names the count that led there.
  EXPECT_EQ(Count("Lvl\\Test.lvl"), 2u) << Log();
  EXPECT_EQ(Count("Erreur( CSceneLoader \\ Create ) : fin de fichier (Lvl\\Test.lvl, decor "
                  "'hall' (1 sur 1), scene 'Warp_1' (1 sur 1), item 2 sur 2) !\n"),
            1u)
      << Log();
}

// A decor's ambience record cut by the end of the file, at every field of its three sounds and
// inside them, loads with what the file holds: a missing count is 0, a missing string empty, a
// missing number its default, and no sound starts after the end. So do a count and a name that
// claim more than the bytes left: those bytes run to the end of the file.
TEST_F(LevelTest, AnAmbienceRecordCutByTheEndOfTheFileLoadsWithWhatItHolds) {
  const std::vector<SoundEntryFixture> sounds = {{"wav\\a.wav", 1, 2, 3, 4, 5},
                                                 {"wav\\b.wav", 6, 7, 8, 9, 10},
                                                 {"wav\\c.wav", 11, 12, 13, 14, 15}};
  DecorFixture hall;
  hall.name = "hall";
  hall.sounds.entries = sounds;
  hall.database = "HallDb";
  const std::string whole = BuildLevel({"level", {hall}, {}});
  const std::size_t record =
      whole.size() - BuildLevelString(hall.database).size() - BuildSoundSet(hall.sounds).size();
  const SoundSetEntry defaults;

  // The sound set up to each field's end, and one byte into each field.
  struct Cut {
    std::size_t at;
    std::vector<SoundSetEntry> held;
  };
  std::vector<Cut> cuts = {{record + 2, {}}, {record + 4, {}}};
  std::vector<SoundSetEntry> held;
  std::size_t at = record + 4;
  for (const SoundEntryFixture& sound : sounds) {
    SoundSetEntry entry;
    held.push_back(entry);
    cuts.push_back({at + 2, held});  // inside the name's count
    cuts.push_back({at + 6, held});  // inside the name's text: a missing string
    at += BuildLevelString(sound.name).size();
    held.back().m_Name = sound.name.text;
    cuts.push_back({at, held});
    using Field = std::pair<std::int32_t, std::int32_t SoundSetEntry::*>;
    for (const Field& field :
         {Field{sound.volume, &SoundSetEntry::m_Volume}, Field{sound.pan, &SoundSetEntry::m_Pan},
          Field{sound.pitch, &SoundSetEntry::m_Pitch},
          Field{sound.probability, &SoundSetEntry::m_Probability},
          Field{sound.delay, &SoundSetEntry::m_Delay}}) {
      cuts.push_back({at + 1, held});
      at += 4;
      held.back().*field.second = field.first;
      cuts.push_back({at, held});
    }
  }
  ASSERT_EQ(at, whole.size() - 10);

  // Counts and names that the bytes left cannot hold.
  DecorFixture endless = hall;
  endless.sounds.count = 0x80000000u;
  DecorFixture longName = hall;
  longName.sounds.entries[1].name = {"wav\\b.wav", 1000};
  struct Case {
    std::string what;
    std::string bytes;
    std::vector<SoundSetEntry> held;
  };
  std::vector<Case> cases;
  for (const Cut& cut : cuts)
    cases.push_back({"cut at byte " + std::to_string(cut.at - record) + " of the record",
                     whole.substr(0, cut.at), cut.held});
  std::vector<SoundSetEntry> all(held);
  SoundSetEntry database;  // the ".db" name read as a fourth sound's
  database.m_Name = "halldb";
  all.push_back(database);
  cases.push_back({"2^31 sounds", BuildLevel({"level", {endless}, {}}), all});
  cases.push_back({"the second sound's name of 1000 bytes in 72",
                   BuildLevel({"level", {longName}, {}}),
                   {held[0], defaults}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_Debugger.clear();
    ASSERT_TRUE(Load(c.bytes)) << Log();
    ASSERT_TRUE(m_Level->SetCurDecor("hall"));
    const CDecor& decor = *m_Level->GetCurDecorPtr();
    EXPECT_EQ(decor.GetFrameDatabaseName(), "");
    const auto& entries = decor.m_SoundSet.m_Entries;
    ASSERT_EQ(entries.size(), c.held.size());
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
      const SoundSetEntry& e = entries.at(i);
      const SoundSetEntry& x = c.held[i];
      EXPECT_EQ(e.m_Name, x.m_Name) << i;
      EXPECT_EQ(
          std::vector<std::int32_t>({e.m_Volume, e.m_Pan, e.m_Pitch, e.m_Probability, e.m_Delay}),
          std::vector<std::int32_t>({x.m_Volume, x.m_Pan, x.m_Pitch, x.m_Probability, x.m_Delay}))
          << i;
    }
  }
}

// A name whose count claims more than the bytes left, the level's, a decor's or a ".db" name,
// 65535 or less or above, runs to the end of the file: a missing string, empty, after which every
// value is missing too. The level loads with what the file holds before it.
TEST_F(LevelTest, ANameCutByTheEndOfTheFileLoadsWithWhatTheFileHolds) {
  DecorFixture hall;
  hall.name = "hall";
  hall.sounds.entries = {{"wav\\a.wav", 1, 2, 3, 4, 5}};
  hall.database = "HallDb";
  struct Case {
    std::string what;
    LevelFixture level;
    const char* levelName;
    const char* decorName;  // null: the level has no decor
    std::size_t sounds;
  };
  std::vector<Case> cases;
  for (const std::int32_t count : {65535, 70000, 0x7FFFFFFF}) {
    const std::string claim = " claiming " + std::to_string(count) + " bytes";
    cases.push_back({"a level name" + claim, {{"level", count}, {hall}, {}}, "", nullptr, 0});
    DecorFixture decor = hall;
    decor.name.count = count;
    cases.push_back({"a decor name" + claim, {"level", {decor}, {}}, "level", "", 0});
    decor = hall;
    decor.database.count = count;
    cases.push_back({"a .db name" + claim, {"level", {decor}, {}}, "level", "hall", 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_Debugger.clear();
    ASSERT_TRUE(Load(BuildLevel(c.level))) << Log();
    EXPECT_EQ(m_Name, c.levelName);
    EXPECT_EQ(m_Level->GetName(), c.levelName);
    if (c.decorName == nullptr) {
      EXPECT_FALSE(m_Level->SetCurDecor(""));
      continue;
    }
    ASSERT_TRUE(m_Level->SetCurDecor(c.decorName));
    const CDecor& decor = *m_Level->GetCurDecorPtr();
    EXPECT_EQ(decor.GetFrameDatabaseName(), "");
    EXPECT_EQ(decor.m_SoundSet.m_Entries.size(), c.sounds);
    EXPECT_EQ(Count("Erreur( CDecor \\ LoadFrames ) : probleme de chargement de db !\n"), 1u);
  }
}

// A decor count past the decors reads on from the file's end, where every value reads as 0: a
// decor of no name with no scene, no ambience and the ".db" name "". The first is kept beside the
// file's decors; the second is that decor written twice, which refuses the level.
TEST_F(LevelTest, ADecorCountPastItsDecorsReadsEmptyDecorsFromTheEnd) {
  DecorFixture hall;
  hall.name = "hall";
  hall.database = "HallDb";
  const struct {
    std::uint32_t count;
    bool read;
    const char* line;
    std::size_t databases;  // decors that looked for their ".db"
  } cases[] = {
      {2, true,
       "Erreur( CDecor \\ Create ) : fin de fichier (Lvl\\Test.lvl, decor '' (2 sur 2)) !\n", 2},
      // The decor written twice is said by no line of the level's (the engine's names the file).
      {3, false,
       "Erreur( CDecor \\ Create ) : fin de fichier (Lvl\\Test.lvl, decor '' (2 sur 3)) !\n", 3},
      {0xFFFFFFFFu, false,
       "Erreur( CDecor \\ Create ) : fin de fichier (Lvl\\Test.lvl, decor '' (2 sur 4294967295)) "
       "!\n",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    m_Debugger.clear();
    EXPECT_EQ(Load(BuildLevel({"level", {hall}, c.count})), c.read) << Log();
    EXPECT_EQ(Count(c.line), 1u) << Log();
    EXPECT_EQ(Count("Lvl\\Test.lvl"), 1u) << Log();
    EXPECT_EQ(Count("CLevel"), 0u) << Log();
    // Each decor read looks for its ".db", the one refused too.
    EXPECT_EQ(Count("Erreur( CDecor \\ LoadFrames ) : probleme de chargement de db !\n"),
              c.databases);
    ASSERT_NE(m_Level->FindDecor("hall"), nullptr);
    const CDecor* empty = m_Level->FindDecor("");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->Scenes().empty());
    EXPECT_TRUE(empty->m_SoundSet.m_Entries.empty());
    EXPECT_EQ(empty->GetFrameDatabaseName(), "");
    EXPECT_EQ(m_Level->Decors().size(), 2u);
  }
}

TEST_F(LevelTest, RainSoundIsCreatedUnderItsLowerCaseName) {
  DecorFixture hall;
  hall.name = "hall";
  hall.sounds.entries = {{"Wav\\Rain.WAV"}};
  ASSERT_TRUE(Load(BuildLevel({"level", {hall}, {}})));
  ASSERT_TRUE(m_Level->SetCurDecor("hall"));
  CDecor& decor = *m_Level->GetCurDecorPtr();
  worldtest::AmbienceManager manager;
  decor.m_SoundSet.Create(&manager);
  EXPECT_EQ(manager.m_Calls, (std::vector<std::string>{"Create wav\\rain.wav wav\\rain.wav 2"}));
  decor.m_SoundSet.Destroy(&manager);
}

TEST_F(LevelTest, DecorReadsItsScenesAndAMissingSceneFailsTheRecord) {
  DecorFixture hall;
  hall.name = "hall";
  SceneFixture scene;
  scene.name = "Warp_1";
  hall.scenes = {scene};
  ASSERT_TRUE(Load(BuildLevel({"level", {hall}, {}})));
  ASSERT_TRUE(m_Level->SetCurDecor("hall"));
  EXPECT_TRUE(m_Level->SetCurScene("Warp_1"));
  hall.scenes.clear();
  hall.sceneCount = 1;
  const std::string cut = BuildLevel({"level", {hall}, {}});
  // The file ends after the scene count: no ambience count, no ".db" name.
  EXPECT_FALSE(Load(cut.substr(0, cut.size() - 8)));
  EXPECT_TRUE(Logged("Erreur( CScene \\ Create ):Erreur type de scene !\n"));
  EXPECT_TRUE(Logged("Erreur( CDecor \\ Create ) : Erreur lecture scene !\n"));
}

// A sprite's animation name is long, and every transition of the animation names it: the
// level costs a few times its bytes, as much per byte at twice the size.
TEST_F(LevelTest, ALevelCostsAFewTimesItsBytesWhateverItsSize) {
  CItem::ResetLoaders();
  ASSERT_TRUE(CSpwItem::Register());
  double perByte[2] = {};
  for (int size : {0, 1}) {
    SCOPED_TRACE(size);
    const std::size_t nameBytes = std::size_t{16384} << size;
    SpriteAnimationFixture walk;
    walk.m_Name = std::string(nameBytes, 'w');
    walk.m_Transitions.resize(nameBytes / 12, SpriteTransitionFixture{"B_walk"});
    SpriteItemFixture sprite;
    sprite.m_Name = "s";
    sprite.m_File = "spr\\ABxC.spw";
    sprite.m_Animations = {walk};
    SceneFixture scene;
    scene.name = "Warp_1";
    scene.items = {MakeItemRecord("s", "CSpwItem", BuildSpriteItemPayload(sprite))};
    DecorFixture hall;
    hall.name = "hall";
    hall.scenes = {scene};
    const std::string bytes = BuildLevel({"level", {hall}, {}});
    WriteData("CMN/CMN/lvl/test.lvl", bytes);
    std::uint64_t cost = 0;
    {
      const CountedBytes counted;
      ASSERT_TRUE(LoadFile("Lvl\\Test.lvl")) << Log();
      cost = counted.Bytes();
    }
    EXPECT_EQ(Count("Erreur lecture item"), 0u) << Log();
    perByte[size] = double(cost) / double(bytes.size());
    EXPECT_LT(perByte[size], 8.0) << cost << " bytes for a file of " << bytes.size();
  }
  EXPECT_LT(perByte[1], perByte[0] * 1.2) << "work per byte grows with the file";
  m_Level.reset();
  CItem::ResetLoaders();
}

// A level of the smallest records of one kind, for every kind: the heap the level holds grows
// with its file by no more than the bound its reader states, and the costliest kind comes near
// it (a bound far above what any level costs would let a record's cost grow unseen). Each record
// is a well-formed one at the fewest bytes its kind can take, named apart where its owner files
// it by name. The growth between a level and one of twice as many records leaves out what every
// level costs.
TEST_F(LevelTest, TheSmallestRecordsOfEachKindCostWithinTheBoundPerByte) {
  RegisterWorldItems();
  const auto name = [](std::size_t i) { return std::string{char(1 + i % 255), char(1 + i / 255)}; };
  const auto scene = [](std::vector<ItemRecordFixture> items) {
    SceneFixture s;
    s.name = "s";
    s.items = std::move(items);
    DecorFixture d;
    d.name = "d";
    d.scenes = {s};
    return BuildLevel({"l", {d}, {}});
  };
  const auto items = [&](const char* type, const std::string& payload) {
    return [=](std::size_t n) {
      return scene(std::vector<ItemRecordFixture>(n, MakeItemRecord("", type, payload)));
    };
  };
  const auto sprite = [&](const SpriteItemFixture& f) {
    return scene({MakeItemRecord("", "CSpwItem", BuildSpriteItemPayload(f))});
  };
  const struct {
    const char* what;
    std::function<std::string(std::size_t)> level;
    std::size_t count;  // records in the smaller level, doubled until it is past 64 KB
    bool items;         // item records, under their own bound
  } cases[] = {
      {"decors",
       [&](std::size_t n) {
         std::vector<DecorFixture> decors(n);
         for (std::size_t i = 0; i < n; ++i) decors[i].name = name(i);
         return BuildLevel({"l", decors, {}});
       },
       250, false},
      // Each name is looked for once while the level loads, a missing one too.
      {"decors naming a database each",
       [&](std::size_t n) {
         std::vector<DecorFixture> decors(n);
         for (std::size_t i = 0; i < n; ++i) decors[i].name = decors[i].database = name(i);
         return BuildLevel({"l", decors, {}});
       },
       250, false},
      {"scenes",
       [&](std::size_t n) {
         DecorFixture d;
         d.name = "d";
         d.scenes.resize(n);
         for (std::size_t i = 0; i < n; ++i) d.scenes[i].name = name(i);
         return BuildLevel({"l", {d}, {}});
       },
       250, false},
      {"ambience sounds",
       [&](std::size_t n) {
         DecorFixture d;
         d.name = "d";
         d.sounds.entries.resize(n);
         return BuildLevel({"l", {d}, {}});
       },
       500, false},
      {"panoramas", items("CWarpItem", BuildWarpItemPayload("", "")), 250, true},
      {"views", items("CViewItem", BuildViewItemPayload("", {})), 250, true},
      {"fixed views", items("CFixedViewItem", BuildFixedViewItemPayload("", "")), 250, true},
      {"zones", items("CZoneItem", BuildZoneItemPayload({})), 250, true},
      {"sprites", items("CSpwItem", BuildSpriteItemPayload({})), 250, true},
      // Records whose payload states fewer bytes than their fields: 21 bytes each.
      {"zones of no payload", items("CZoneItem", ""), 250, true},
      {"sprites of no payload", items("CSpwItem", ""), 250, true},
      {"sprite animations",
       [&](std::size_t n) {
         SpriteItemFixture f;
         f.m_Animations.resize(n);
         for (std::size_t i = 0; i < n; ++i) f.m_Animations[i].m_Name = name(i);
         return sprite(f);
       },
       250, true},
      {"sprite transitions",
       [&](std::size_t n) {
         SpriteItemFixture f;
         f.m_Animations.resize(1);
         f.m_Animations[0].m_Transitions.resize(n);
         return sprite(f);
       },
       1000, true},
      {"sprite sound names",
       [&](std::size_t n) {
         SpriteItemFixture f;
         f.m_Animations.resize(1);
         for (std::size_t i = 0; i < n; ++i) f.m_Animations[0].m_Sounds.m_Names.push_back(name(i));
         return sprite(f);
       },
       1000, true},
  };
  double costliest = 0;
  double costliestItem = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint64_t heap[2] = {};
    std::size_t bytes[2] = {};
    // The file's read buffer grows with a file up to its 64 KB: both levels are past it.
    std::size_t count = c.count;
    while (c.level(count).size() <= 65536) count *= 2;
    for (int twice : {0, 1}) {
      const std::string file = c.level(count << twice);
      bytes[twice] = file.size();
      heap[twice] = LoadedHeap(file);
    }
    const double grown = double(std::int64_t(heap[1]) - std::int64_t(heap[0]));
    const double perByte = grown / double(bytes[1] - bytes[0]);
    EXPECT_LE(perByte, double(c.items ? kItemHeapPerFileByte : kLevelHeapPerFileByte))
        << grown << " bytes for " << bytes[1] - bytes[0] << " bytes of records";
    costliest = std::max(costliest, perByte);
    if (c.items) costliestItem = std::max(costliestItem, perByte);
  }
  EXPECT_GT(costliest, 0.9 * double(kLevelHeapPerFileByte));
  EXPECT_GT(costliestItem, 0.8 * double(kItemHeapPerFileByte));
  m_Level.reset();
  CItem::ResetLoaders();
}

// Each of a level's records asks its reader for the bytes left and moves past its payload: none
// of that reads the file again. The level is read in blocks of 16 KB or more, however many
// records it holds.
TEST_F(LevelTest, ALevelIsReadInBlocksWhateverItsRecords) {
  if (testsupport::ReadCallsSoFar() < 0) GTEST_SKIP() << "no count of read calls here";
  RegisterWorldItems();
  SceneFixture scene;
  scene.name = "Warp_1";
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "v" + std::to_string(i);
    scene.items.push_back(
        MakeItemRecord(name, "CViewItem", BuildViewItemPayload(name, {0, 0, 0, 1, 0, 0, 0, 1})));
  }
  DecorFixture hall;
  hall.name = "hall";
  hall.scenes = {scene};
  hall.sounds.entries.resize(3000, SoundEntryFixture{"wav\\a.wav"});
  const std::string bytes = BuildLevel({"level", {hall}, {}});
  WriteData("CMN/CMN/lvl/test.lvl", bytes);
  const long before = testsupport::ReadCallsSoFar();
  ASSERT_TRUE(LoadFile("Lvl\\Test.lvl")) << Log();
  const long reads = testsupport::ReadCallsSoFar() - before;
  const CDecor* decor = m_Level->FindDecor("hall");
  ASSERT_NE(decor, nullptr);
  ASSERT_NE(decor->FindScene("Warp_1"), nullptr);
  EXPECT_EQ(decor->FindScene("Warp_1")->Records().size(), 3000u);
  EXPECT_EQ(decor->m_SoundSet.m_Entries.size(), 3000u);
  EXPECT_LE(reads, long(bytes.size() / 16384))
      << reads << " reads for " << bytes.size() << " bytes";
  m_Level.reset();
  CItem::ResetLoaders();
}

// A game run installed finds a scene's script by searching the file manager's folders: a level's
// load searches for each script once, however many scenes name it.
TEST(LevelScripts, ALevelSearchesForEachScriptOnceHoweverManyScenesNameIt) {
  testsupport::TempDir dir;
  dir.Write("config.ini", "[OPTION]\nDEVMODE=0\n");
  CCore::SetInstance(new CCore(dir / "config.ini"));
  CCore& core = *CCore::GetInstance();
  core.Files().SetRoot((dir / "game").c_str());
  const auto put = [&](const std::string& name, const std::string& bytes) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    dir.Write("game/CMN/CMN/" + path, bytes);
    core.Files().AddFile(name.c_str(), CFileManager::kLooseLocation, 0);
  };
  put("Scp\\Place.scp", "PLACE = {}\nfunction PLACE.UnInitialize() end\n");
  ASSERT_TRUE(core.Scripts().Create(nullptr));
  // The calls to the data-path service a level of that many scenes makes as it loads.
  const auto searches = [&](std::size_t scenes) {
    DecorFixture hall;
    hall.name = "hall";
    hall.scenes.resize(scenes);
    for (std::size_t i = 0; i < scenes; ++i) {
      hall.scenes[i].name = "Warp_" + std::to_string(i);
      hall.scenes[i].script = "Scp\\Place.scp";
    }
    put("Lvl\\Test.lvl", BuildLevel({"level", {hall}, {}}));
    const std::uint64_t before = platform::DataPathCallsSoFar();
    std::string name;
    CLevel* made = nullptr;
    const bool read = CLevel::Create("Lvl\\Test.lvl", name, made);
    std::unique_ptr<CLevel> level(made);
    const std::uint64_t calls = platform::DataPathCallsSoFar() - before;
    EXPECT_TRUE(read);
    EXPECT_EQ(level->FindDecor("hall")->Scenes().size(), scenes);
    return calls;
  };
  searches(2);  // the first load also finds the folders
  const std::uint64_t two = searches(2);
  EXPECT_EQ(searches(12), two) << "the ten scenes more searched again";
  core.Scripts().Destroy();
  CCore::SetInstance(nullptr);
}

// ---- frames and cameras

TEST_F(LevelTest, MissingOrRefusedDatabaseLeavesNoFrames) {
  DbFile refused;
  refused.version = 12;
  WriteDb("Refused", refused);
  for (const char* database : {"Missing", "Refused"}) {
    SCOPED_TRACE(database);
    m_Debugger.clear();
    CDecor& decor = LoadDecor(database);
    // The one line, and no other of LoadFrames.
    EXPECT_EQ(Count("Erreur( CDecor \\ LoadFrames ) : probleme de chargement de db !\n"), 1u);
    EXPECT_EQ(Count("Erreur( CDecor \\ LoadFrames )"), 1u) << Log();
    EXPECT_TRUE(decor.Frames().empty());
    EXPECT_TRUE(decor.Cameras().empty());
    ASSERT_TRUE(decor.AddScene("Warp_3", new SceneDouble(m_Calls, "Warp_3")));
    ASSERT_TRUE(decor.SetCurScene("Warp_3"));
    const C3DFrame frame = decor.GetCurWarpFrame();
    const C3DVector position = frame.GetPosition(*RootFrame);
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
  }
}

FrameDbFrame FrameAt(const std::string& name, float x) {
  FrameDbFrame frame;
  frame.Name = name;
  frame.Position = {x, 0.0f, 0.0f};
  return frame;
}

TEST_F(LevelTest, FramesCompareWithoutCaseAndTheLaterWins) {
  DbFile file;
  file.frames = {{"a", DbFrameRecord(FrameAt("Door", 1.0f), 11)},
                 {"b", DbFrameRecord(FrameAt("DOOR", 2.0f), 11)}};
  WriteDb("Doors", file);
  CDecor& decor = LoadDecor("Doors");
  EXPECT_EQ(decor.Frames().size(), 1u);
  const FoundFrame found = decor.FindFrame("door");
  ASSERT_TRUE(found.m_Found);
  EXPECT_EQ(found.m_Frame.GetPosition(*RootFrame).x, 2.0f);
  EXPECT_FALSE(decor.FindFrame("doors").m_Found);
}

// Decors of a few bytes naming one database of many frames and cameras, under each name the file
// manager takes for its file, and a file of the same bytes: the level holds one copy of what the
// database makes, however many decors name it, so that its heap grows with its file by no more
// than the bound. A database refused is said once, and each decor naming it says it has no frames.
TEST_F(LevelTest, DecorsNamingOneDatabaseShareOneCopyOfItsFrames) {
  DbFile db;
  for (int i = 0; i < 300; ++i) {
    db.frames.emplace_back("f" + std::to_string(1000 + i),
                           DbFrameRecord(FrameAt("frame" + std::to_string(i), float(i)), 11));
  }
  FrameDbCamera camera;
  camera.Name = "camera";
  db.cameras = DbManyEntries(100, DbCameraRecord(camera));
  WriteDb("Hall", db);
  WriteDb("Copy", db);
  DbFile refused;
  refused.version = 12;
  WriteDb("Refused", refused);
  const std::vector<std::string> names = {"Hall", "hALL", "./Hall", "Copy"};
  const auto level = [&](std::size_t n, const std::vector<std::string>& databases) {
    std::vector<DecorFixture> decors(n);
    for (std::size_t i = 0; i < n; ++i) {
      decors[i].name = "d" + std::to_string(i);
      decors[i].database = databases[i % databases.size()];
    }
    return BuildLevel({"level", decors, {}});
  };
  std::uint64_t heap[2] = {};
  std::size_t bytes[2] = {};
  for (const std::size_t n : {std::size_t{4}, std::size_t{400}}) {
    const std::string file = level(n, names);
    const int at = n == 4 ? 0 : 1;
    bytes[at] = file.size();
    heap[at] = LoadedHeap(file);
    ASSERT_EQ(m_Level->Decors().size(), n);
    const CDecor& first = *m_Level->Decors().begin()->second;
    for (const auto& [name, decor] : m_Level->Decors()) {
      SCOPED_TRACE(name + " naming " + decor->GetFrameDatabaseName());
      EXPECT_EQ(decor->Frames().size(), 300u);
      EXPECT_EQ(decor->Cameras().size(), 100u);
      EXPECT_EQ(&decor->Frames(), &first.Frames());
      EXPECT_EQ(&decor->Cameras(), &first.Cameras());
    }
  }
  const double grown = double(std::int64_t(heap[1]) - std::int64_t(heap[0]));
  EXPECT_LE(grown, double(kLevelHeapPerFileByte) * double(bytes[1] - bytes[0]))
      << grown << " bytes for " << bytes[1] - bytes[0] << " bytes of decors";

  m_Debugger.clear();
  ASSERT_TRUE(Load(level(3, {"Refused", "REFUSED"})));
  EXPECT_EQ(Count("Erreur( LoadFrameDatabase ) : db\\Refused.db refused: "), 1u) << Log();
  EXPECT_EQ(Count("Erreur( CDecor \\ LoadFrames ) : probleme de chargement de db !\n"), 3u);
  for (const auto& [name, decor] : m_Level->Decors()) EXPECT_TRUE(decor->Frames().empty());
}

TEST_F(LevelTest, CamerasTakeTheScreenAndFixedDistances) {
  CDisplayFacts facts = m_Core->Display();
  facts.m_ScreenWidth = 800;
  facts.m_ScreenHeight = 600;
  CCoreTestPeer::SetDisplay(*m_Core, facts);
  FrameDbCamera first;
  first.Name = "Cam";
  first.FieldOfView = 1.0f;
  first.Near = 10.0f;
  first.Far = 90000.0f;
  FrameDbCamera second = first;
  second.FieldOfView = 0.5f;
  DbFile file;
  file.cameras = {{"a", DbCameraRecord(first)}, {"b", DbCameraRecord(second)}};
  WriteDb("Cams", file);
  CDecor& decor = LoadDecor("Cams");
  ASSERT_EQ(decor.Cameras().size(), 2u);
  const C3DCamera* camera = decor.FindCamera("Cam");
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera, &decor.Cameras()[0]);
  EXPECT_FLOAT_EQ(camera->m_Fov, 1.0f);
  EXPECT_EQ(decor.FindCamera("cam"), nullptr);
  for (const C3DCamera& made : decor.Cameras()) {
    EXPECT_EQ(made.m_Near, 50.0f);
    EXPECT_EQ(made.m_Far, 50000.0f);
    EXPECT_EQ(made.m_CenterX, 400.0f);
    EXPECT_EQ(made.m_CenterY, 300.0f);
    EXPECT_EQ(made.m_Clip, CPixelRect(0, 0, 799, 599));
    EXPECT_EQ(made.m_AspectX, 800);
    EXPECT_EQ(made.m_AspectY, 600);
  }
}

TEST_F(LevelTest, WarpFrameFollowsTheSceneNumber) {
  DbFile file;
  file.frames = {{"a", DbFrameRecord(FrameAt("warp003", 3.0f), 11)},
                 {"b", DbFrameRecord(FrameAt("warp1234", 1234.0f), 11)}};
  WriteDb("Warps", file);
  CDecor& decor = LoadDecor("Warps");
  const std::pair<const char*, float> cases[] = {
      {"Warp_3", 3.0f}, {"Warp_1234", 1234.0f}, {"Hall", 0.0f}};
  for (const auto& [scene, x] : cases) {
    SCOPED_TRACE(scene);
    ASSERT_TRUE(decor.AddScene(scene, new SceneDouble(m_Calls, scene)));
    ASSERT_TRUE(decor.SetCurScene(scene));
    EXPECT_EQ(decor.GetCurWarpFrame().GetPosition(*RootFrame).x, x);
  }
}

// ---- control

TEST_F(LevelTest, SetCurDecorMakesAndReleasesSoundManagers) {
  DecorFixture hall;
  hall.name = "hall";
  DecorFixture garden;
  garden.name = "garden";
  ASSERT_TRUE(Load(BuildLevel({"level", {hall, garden}, {}})));
  m_Core->SetCurInterface(m_Interface);
  m_Log.Clear();
  ASSERT_TRUE(m_Level->SetCurDecor("hall"));
  CDecor* first = m_Level->GetCurDecorPtr();
  CSoundManagerEx* manager = first->m_SoundManager;
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(CCoreTestPeer::SoundManagers(*m_Core).count(manager), 1u);
  const std::size_t managers = CCoreTestPeer::SoundManagers(*m_Core).size();
  EXPECT_EQ(Made(), 1u);

  EXPECT_TRUE(m_Level->SetCurDecor("hall"));
  EXPECT_EQ(Made(), 1u);
  EXPECT_EQ(first->m_SoundManager, manager);

  EXPECT_FALSE(m_Level->SetCurDecor("nowhere"));
  EXPECT_EQ(m_Level->GetCurDecorPtr(), first);

  EXPECT_TRUE(m_Level->SetCurDecor("garden"));
  EXPECT_EQ(Made(), 2u);
  EXPECT_EQ(Made("CoreSound.Delete"), 1u);
  EXPECT_EQ(first->m_SoundManager, nullptr);
  // The new manager may reuse the freed one's address: only the count says the old one left.
  CSoundManagerEx* second = m_Level->GetCurDecorPtr()->m_SoundManager;
  EXPECT_EQ(CCoreTestPeer::SoundManagers(*m_Core).size(), managers);
  EXPECT_EQ(CCoreTestPeer::SoundManagers(*m_Core).count(second), 1u);
  EXPECT_EQ(m_Interface->DecorSoundManager(), second);

  m_Level->Deactivate();
  EXPECT_EQ(m_Interface->DecorSoundManager(), nullptr);
  EXPECT_EQ(CCoreTestPeer::SoundManagers(*m_Core).count(second), 0u);
}

TEST_F(LevelTest, SetCurSceneRunsTheSceneLifecycle) {
  CDecor& decor = LoadDecor("None");
  ASSERT_TRUE(decor.AddScene("Warp_1", new SceneDouble(m_Calls, "Warp_1")));
  ASSERT_TRUE(decor.AddScene("Warp_2", new SceneDouble(m_Calls, "Warp_2")));
  EXPECT_FALSE(decor.AddScene("Warp_2", nullptr));
  EXPECT_TRUE(Logged("Erreur( CDecor \\ AddScene ) : Erreur scene Warp_2 existant !"));

  ASSERT_TRUE(m_Level->SetCurScene("Warp_1"));
  ASSERT_TRUE(decor.SetCurScene("Warp_1"));
  EXPECT_EQ(m_Calls,
            (std::vector<std::string>{"Warp_1.Activate", "Warp_1.Deactivate", "Warp_1.Activate"}));
  m_Calls.clear();
  decor.Deactivate();
  ASSERT_TRUE(decor.SetCurScene("Warp_2"));
  EXPECT_EQ(m_Calls, (std::vector<std::string>{"Warp_1.Deactivate", "Warp_2.Activate"}));
  EXPECT_STREQ(m_Level->GetCurSceneName(), "Warp_2");

  m_Calls.clear();
  EXPECT_FALSE(decor.SetCurScene("nowhere"));
  EXPECT_TRUE(Logged("Erreur( CDecor \\ SetCurScene ) : Erreur scene nowhere inexistant !"));
  EXPECT_TRUE(m_Calls.empty());
  EXPECT_STREQ(m_Level->GetCurSceneName(), "Warp_2");

  const std::string longName(400, 'n');
  m_Debugger.clear();
  EXPECT_FALSE(decor.SetCurScene(longName.c_str()));
  EXPECT_LE(Log().size(), 260u);
}

TEST_F(LevelTest, ControlWithoutASceneLogs) {
  CDecor& decor = LoadDecor("None");
  m_Debugger.clear();
  decor.Update(0);
  EXPECT_FALSE(decor.SetView("front", true));
  decor.SetCurCamera({}, {}, 1.0f);
  EXPECT_EQ(decor.GetCurScenePtr(), nullptr);
  EXPECT_EQ(Log(),
            "Erreur( CDecor \\ Update ) : Erreur iterateur de scene invalide !\n"
            "Erreur( CDecor \\ CDecor ) : Erreur iterateur de scene invalide !\n"
            "Erreur( CDecor \\ SetCurCamera ) : Erreur iterateur de scene invalide !\n"
            "Erreur( CDecor \\ GetCurScenePtr ) : Erreur iterateur de scene invalide !\n");
}

TEST_F(LevelTest, UpdateRunsTheActiveSceneThenTheSounds) {
  CDecor& decor = LoadDecor("None");
  ASSERT_TRUE(decor.AddScene("Warp_1", new SceneDouble(m_Calls, "Warp_1")));
  ASSERT_TRUE(decor.SetCurScene("Warp_1"));
  m_Log.Clear();
  m_Services.m_Now = 112.5;
  decor.Update(5);
  EXPECT_EQ(m_Calls.back(), "Warp_1.Update");
  EXPECT_TRUE(m_Log.Has("CoreSound.Update"));
  const auto* manager = static_cast<startuptest::RecordingSoundManager*>(decor.m_SoundManager);
  EXPECT_EQ(manager->m_LastUpdate, m_Core->EngineTime());
}

// ---- warp state

TEST_F(LevelTest, SaveWarpStateByKindOfScene) {
  CDecor& decor = LoadDecor("None");
  CCoreTestPeer::AddLevel(*m_Core, "level", std::move(m_Level));
  CCoreTestPeer::SetCurLevel(*m_Core, "level");
  CCoreTestPeer::SetLevelCurrent(*m_Core, true);
  CLevel& level = *CCoreTestPeer::CurLevel(*m_Core)->second;
  auto number = [](const char* name) {
    float value = 0.0f;
    GetScriptGlobalNumber(name, value);
    return value;
  };
  auto unset = [](const char* name) {
    ScriptValueKind kind = ScriptValueKind::kOther;
    return GetScriptGlobalKind(name, kind) && kind == ScriptValueKind::kNil;
  };
  auto text = [](const char* name) {
    std::string value;
    GetScriptGlobalString(name, value);
    return value;
  };

  m_Debugger.clear();
  level.SaveWarpState();
  EXPECT_TRUE(Logged("Bad scene ptr : savewarpstate"));
  EXPECT_EQ(text("CurDecor"), "hall");
  EXPECT_TRUE(unset("CurViewFOV"));

  ASSERT_TRUE(decor.AddScene("Fixed", new SceneDouble(m_Calls, "Fixed", CScene::kFixed)));
  ASSERT_TRUE(decor.SetCurScene("Fixed"));
  level.SaveWarpState();
  EXPECT_EQ(text("CurLevelFile"), "Lvl\\Test.lvl");
  EXPECT_EQ(text("CurLevel"), "level");
  EXPECT_EQ(text("CurScene"), "Fixed");
  EXPECT_TRUE(unset("CurViewFOV"));

  ASSERT_TRUE(decor.AddScene("Warp_1", new SceneDouble(m_Calls, "Warp_1")));
  ASSERT_TRUE(decor.SetCurScene("Warp_1"));
  level.SaveWarpState();
  EXPECT_EQ(text("CurScene"), "Warp_1");
  const std::pair<const char*, float> globals[] = {
      {"CurViewQuaternion0", 0.1f},  {"CurViewQuaternion1", 0.2f},  {"CurViewQuaternion2", 0.3f},
      {"CurViewQuaternion3", 0.9f},  {"CurViewTranslation0", 1.0f}, {"CurViewTranslation1", 2.0f},
      {"CurViewTranslation2", 3.0f}, {"CurViewFOV", 1.25f}};
  for (const auto& [name, value] : globals) EXPECT_FLOAT_EQ(number(name), value) << name;
  m_Core->DestroyLevelIm();
}

}  // namespace
