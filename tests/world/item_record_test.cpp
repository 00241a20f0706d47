// The item payloads of level files as the fixture writers write them and the registry's loaders
// read them: every type read back field by field, and every cut of every payload at the end of
// its file refused with the line that says where it stopped. The sizes and the values checked are
// the tests' own reading of the format.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "engine/core.h"
#include "tools/item_record_writer.h"
#include "tools/level_writer.h"
#include "ui/sprite_fixture.h"
#include "world/fixed_view_item.h"
#include "world/fixed_view_item_record.h"
#include "world/sprite_anim_sounds.h"
#include "world/spw_item.h"
#include "world/spw_item_record.h"
#include "world/view_item.h"
#include "world/view_item_record.h"
#include "world/warp_item.h"
#include "world/warp_item_record.h"
#include "world/zone_item.h"
#include "world/zone_item_record.h"

namespace {

class ItemRecordTest : public uitest::SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    CItem::ResetLoaders();
    ASSERT_TRUE(CWarpItem::Register() && CViewItem::Register() && CFixedViewItem::Register() &&
                CZoneItem::Register() && CSpwItem::Register());
  }
  void TearDown() override {
    CItem::ResetLoaders();
    SpriteTest::TearDown();
  }
  // Reads the item records of `bytes` through the registry: the first one's answer and record.
  bool Read(const std::string& bytes, ITEM& record) {
    WriteSprite("lvl\\item.bin", bytes);
    std::uint32_t file = 0;
    EXPECT_TRUE(m_Core->Files().Open(file, "lvl\\item.bin", "rb"));
    const bool read = CItem::Create(file, &record);
    m_Core->Files().Close(file);
    return read;
  }
};

// One payload of each kind, with the size the format gives it and what the loader must have read.
struct PayloadCase {
  const char* what;
  const char* type;
  std::string payload;
  std::size_t size;  // 4 + n for a text of n bytes
  std::function<void(ITEM&)> check;
};

template <class Record>
const Record& Loaded(ITEM& item) {
  static const Record none{};
  const Record* record =
      item.m_LoadedRecord != nullptr ? item.m_LoadedRecord->Get<Record>() : nullptr;
  EXPECT_NE(record, nullptr);
  return record != nullptr ? *record : none;
}

ZonePayloadFixture Zone(std::uint8_t transition) {
  ZonePayloadFixture zone;
  zone.m_Name = "door";
  zone.m_Quad = ZoneQuad({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5f});
  zone.m_Decor = "garden";
  zone.m_Scene = "Warp_2";
  zone.m_View = "Front";
  zone.m_Transition = transition;
  zone.m_Video = "Avi\\Door.hnm";
  zone.m_ApproachView = "Near";
  return zone;
}

void CheckZone(ITEM& item, std::uint8_t transition) {
  const auto& zone = Loaded<CZoneItem::LoadedRecord>(item);
  EXPECT_EQ(zone.m_Name, "door");
  EXPECT_EQ(zone.m_Quad[0].x, 1.0f);
  EXPECT_EQ(zone.m_Quad[1].y, 5.0f);
  EXPECT_EQ(zone.m_Quad[3].z, 12.5f);
  EXPECT_EQ(zone.m_Decor, "garden");
  EXPECT_EQ(zone.m_Scene, "Warp_2");
  EXPECT_EQ(zone.m_View, "Front");
  EXPECT_EQ(zone.m_Transition, transition);
  // Without the byte the file holds neither text.
  EXPECT_EQ(zone.m_Video, transition != 0 ? "Avi\\Door.hnm" : "");
  EXPECT_EQ(zone.m_ApproachView, transition != 0 ? "Near" : "");
}

SpriteItemFixture Sprite() {
  SpriteAnimationFixture walk;
  walk.m_Name = "walk";
  walk.m_Default = 1;
  walk.m_HasStart = 2;  // a flag byte other than 1 is not set
  walk.m_HasLoop = 1;
  walk.m_StartFirst = 1, walk.m_StartLast = 2, walk.m_LoopFirst = 3, walk.m_LoopLast = 4;
  walk.m_LoopCount = -1, walk.m_EndFirst = 6, walk.m_EndLast = 7;
  walk.m_NotifyEnd = 1;
  walk.m_Sounds.m_Volume = 70, walk.m_Sounds.m_Pitch = -2, walk.m_Sounds.m_Probability = 40;
  walk.m_Sounds.m_MinDistance = 5.0f, walk.m_Sounds.m_MaxDistance = 50.0f;
  walk.m_Sounds.m_Delay = -1;  // one sound per start
  walk.m_Sounds.m_Names = {"snd\\a.wav", "snd\\b.wav"};
  walk.m_Transitions = {{"B_run", 30, 500}, {"C_sit", 70, 9}};
  SpriteAnimationFixture rest;
  rest.m_Name = "rest";
  rest.m_Sounds.m_Delay = 3;
  SpriteItemFixture sprite;
  sprite.m_Name = "hero";
  sprite.m_File = "spr\\H.spw";
  sprite.m_Animations = {walk, rest};
  sprite.m_Interactive = 1;
  sprite.m_Behaviour = 12;
  sprite.m_InitialAnimation = "rest";
  return sprite;
}

void CheckSprite(ITEM& item) {
  const auto& sprite = Loaded<SpwItemLoadData>(item);
  EXPECT_EQ(sprite.m_Name, "hero");
  EXPECT_EQ(sprite.m_File, "spr\\H.spw");
  EXPECT_TRUE(sprite.m_Interactive);
  EXPECT_EQ(sprite.m_Behaviour, 12);
  EXPECT_EQ(sprite.m_InitialAnimation, "rest");
  ASSERT_EQ(sprite.m_Animations.size(), 2u);
  const SpwAnimRecord& walk = sprite.m_Animations.at("walk");
  EXPECT_EQ(std::vector<bool>({walk.m_Default, walk.m_HasStart, walk.m_HasLoop, walk.m_HasEnd,
                               walk.m_NotifyStart, walk.m_NotifyLoop, walk.m_NotifyEnd}),
            std::vector<bool>({true, false, true, false, false, false, true}));
  EXPECT_EQ(std::vector<std::int32_t>({walk.m_StartFirst, walk.m_StartLast, walk.m_LoopFirst,
                                       walk.m_LoopLast, walk.m_LoopCount, walk.m_EndFirst,
                                       walk.m_EndLast}),
            std::vector<std::int32_t>({1, 2, 3, 4, -1, 6, 7}));
  ASSERT_NE(walk.m_Sounds, nullptr);
  const CSpriteAnimSounds& sounds = *walk.m_Sounds;
  EXPECT_EQ(std::vector<std::int32_t>({sounds.m_Volume, sounds.m_Pitch, sounds.m_Probability}),
            std::vector<std::int32_t>({70, -2, 40}));
  EXPECT_EQ(sounds.m_MinDistance, 5.0f);
  EXPECT_EQ(sounds.m_MaxDistance, 50.0f);
  EXPECT_EQ(sounds.m_Delay, 0);
  EXPECT_TRUE(sounds.PlaysOnce());
  EXPECT_EQ(sounds.Names(), (std::set<std::string>{"snd\\a.wav", "snd\\b.wav"}));
  const SpwAnimRecord& rest = sprite.m_Animations.at("rest");
  ASSERT_NE(rest.m_Sounds, nullptr);
  EXPECT_EQ(rest.m_Sounds->m_Delay, 3);
  EXPECT_FALSE(rest.m_Sounds->PlaysOnce());
  EXPECT_TRUE(rest.m_Sounds->Names().empty());
  std::vector<std::string> transitions;
  for (const SpwTransition& t : sprite.m_Transitions) {
    ASSERT_NE(t.m_Source, nullptr);
    transitions.push_back(*t.m_Source + ">" + t.m_Target + " " + std::to_string(t.m_Probability) +
                          " " + std::to_string(t.m_Delay) + " " + std::to_string(t.m_TimeStamp));
  }
  EXPECT_EQ(transitions, (std::vector<std::string>{"walk>B_run 30 500 -1", "walk>C_sit 70 9 -1"}));
}

std::vector<PayloadCase> Payloads() {
  // An animation: its name, 4 flags, 7 numbers, 3 flags, the sounds' 6 numbers and name count,
  // their names, the transition count and each transition's target and two numbers.
  const std::size_t walk =
      (4 + 4) + 4 + 7 * 4 + 3 + (6 * 4 + 4) + (4 + 9) * 2 + 4 + (4 + 5 + 8) * 2;
  const std::size_t rest = (4 + 4) + 4 + 7 * 4 + 3 + (6 * 4 + 4) + 4;
  return {
      {"a panorama", "CWarpItem", BuildWarpItemPayload("pano", "Pano\\P.jp6"), (4 + 4) + (4 + 10),
       [](ITEM& item) {
         const auto& warp = Loaded<CWarpItem::LoadedRecord>(item);
         EXPECT_EQ(warp.m_Name, "pano");
         EXPECT_EQ(warp.m_File, "Pano\\P.jp6");
       }},
      {"a camera view", "CViewItem",
       BuildViewItemPayload("Front", {0.1f, 0.2f, 0.3f, 0.9f, 1, 2, 3, 1.5f}), (4 + 5) + 8 * 4,
       [](ITEM& item) {
         const auto& view = Loaded<CViewItem::LoadedRecord>(item);
         EXPECT_EQ(view.m_Name, "Front");
         EXPECT_EQ(std::vector<float>({view.m_Orientation.x, view.m_Orientation.y,
                                       view.m_Orientation.z, view.m_Orientation.w}),
                   std::vector<float>({0.1f, 0.2f, 0.3f, 0.9f}));
         EXPECT_EQ(std::vector<float>({view.m_Position.x, view.m_Position.y, view.m_Position.z}),
                   std::vector<float>({1, 2, 3}));
         EXPECT_EQ(view.m_Fov, 1.5f);
       }},
      {"a fixed view", "CFixedViewItem", BuildFixedViewItemPayload("desk", "Pic\\Desk.jpg", "x"),
       (4 + 4) + (4 + 12) + (4 + 1),
       [](ITEM& item) {
         const auto& fixed = Loaded<CFixedViewItem::LoadedRecord>(item);
         EXPECT_EQ(fixed.m_Name, "desk");
         EXPECT_EQ(fixed.m_Picture, "Pic\\Desk.jpg");
         EXPECT_EQ(fixed.m_Unused, "x");
       }},
      {"a zone without a transition", "CZoneItem", BuildZoneItemPayload(Zone(0)),
       (4 + 4) + 12 * 4 + (4 + 6) + (4 + 6) + (4 + 5) + 1, [](ITEM& item) { CheckZone(item, 0); }},
      {"a zone with a transition", "CZoneItem", BuildZoneItemPayload(Zone(1)),
       (4 + 4) + 12 * 4 + (4 + 6) + (4 + 6) + (4 + 5) + 1 + (4 + 12) + (4 + 4),
       [](ITEM& item) { CheckZone(item, 1); }},
      {"a zone whose transition byte is 2", "CZoneItem", BuildZoneItemPayload(Zone(2)),
       (4 + 4) + 12 * 4 + (4 + 6) + (4 + 6) + (4 + 5) + 1 + (4 + 12) + (4 + 4),
       [](ITEM& item) { CheckZone(item, 2); }},
      {"a sprite", "CSpwItem", BuildSpriteItemPayload(Sprite()),
       (4 + 4) + (4 + 9) + 4 + 1 + 4 + walk + rest + (4 + 4), CheckSprite},
  };
}

// Each payload the writer writes is as long as the format says and reads back, field by field,
// as the values it was written from; a record that follows it reads as well.
TEST_F(ItemRecordTest, EveryPayloadReadsBackFieldByField) {
  for (PayloadCase& c : Payloads()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.payload.size(), c.size);
    m_Debugger.clear();
    ITEM record;
    ASSERT_TRUE(Read(BuildItemRecord("it", c.type, c.payload) +
                         BuildItemRecord("next", "CWarpItem", BuildWarpItemPayload("n", "f")),
                     record));
    EXPECT_EQ(Log(), "");
    c.check(record);
    CItem::Destroyer(c.type, record.m_LoadedRecord, nullptr);
  }
}

// A payload cut by the end of its file, at any byte: the loader's reading would leave the file,
// so the record is refused with its line, never kept with the defaults of what it lacks. A cut
// payload before another record reads on into that record: the stated size, which differs, is
// said in one line naming it.
TEST_F(ItemRecordTest, APayloadShorterThanItsFieldsReadsOnFromTheFile) {
  for (PayloadCase& c : Payloads()) {
    for (std::size_t cut = 0; cut < c.payload.size(); ++cut) {
      SCOPED_TRACE(std::string(c.what) + " cut at " + std::to_string(cut) + " at the end");
      m_Debugger.clear();
      ITEM record;
      EXPECT_FALSE(Read(BuildItemRecord("it", c.type, c.payload.substr(0, cut)), record));
      EXPECT_EQ(record.m_LoadedRecord, nullptr);
      EXPECT_EQ(Log(),
                "Erreur( CItem \\ Create ) : Enregistrement item 'it' refuse : fin de fichier dans "
                "les " +
                    std::to_string(cut) + " octets de " + c.type + " (lvl\\item.bin) !\n");
    }
  }
  const std::string whole = BuildViewItemPayload("Front", {0.1f, 0.2f, 0.3f, 0.9f, 1, 2, 3, 1.5f});
  const std::size_t beforeW = 4 + 5 + 3 * 4;
  for (const std::size_t cut : {beforeW, beforeW + 2}) {
    SCOPED_TRACE(std::to_string(cut) + " before another record");
    m_Debugger.clear();
    ITEM record;
    EXPECT_TRUE(Read(BuildItemRecord("Front", "CViewItem", whole.substr(0, cut)) +
                         BuildItemRecord("Back", "CViewItem", whole),
                     record));
    ASSERT_NE(record.m_LoadedRecord, nullptr);
    const auto& view = *record.m_LoadedRecord->Get<CViewItem::LoadedRecord>();
    EXPECT_EQ(view.m_Name, "Front");
    EXPECT_EQ(view.m_Orientation.x, 0.1f);
    EXPECT_EQ(Log(),
              "Erreur( CItem \\ Create ) : Enregistrement item 'Front' : 41 octets lus sur les " +
                  std::to_string(cut) + " octets de CViewItem (lvl\\item.bin) !\n");
    CItem::Destroyer("CViewItem", record.m_LoadedRecord, nullptr);
  }
}

}  // namespace
