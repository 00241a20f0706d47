// The level description packer: what it writes for each statement, and the line of what it
// cannot read.
#include "tools/level_pack.h"

#include <gtest/gtest.h>

#include "tools/db_writer.h"
#include "tools/level_writer.h"

namespace {

TEST(LevelPackTest, StatementsBecomeTheLevelAndItsDatabases) {
  PackedLevel packed;
  std::string error;
  // Text after # is dropped; frame and ambience attach to the decor above them, and warp and zone
  // to the scene above them.
  ASSERT_TRUE(
      PackLevel("level Demo  # the name\n"
                "decor house house\n"
                "  frame warp001 1 2 3\n"
                "  ambience Wav\\door.wav 60 0 0 100 0\n"
                "  scene 1 Warp_1 - 100\n"
                "    warp Hall Pano\\Hall.jp6\n"
                "    zone Door 1 2 3 4 5 6 7 8 9 10 11 12 house Warp_2 Front\n",
                packed, error))
      << error;
  // The expected level is built with the writers' own builders, so the packer has to match them
  // byte for byte.
  ZonePayloadFixture zone;
  zone.m_Name = "Door";
  zone.m_Quad = ZoneQuad({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  zone.m_Decor = "house";
  zone.m_Scene = "Warp_2";
  zone.m_View = "Front";
  SceneFixture scene;
  scene.type = 1;
  scene.name = "Warp_1";
  scene.value = 100.0f;
  scene.items = {
      MakeItemRecord("Hall", "CWarpItem", BuildWarpItemPayload("Hall", "Pano\\Hall.jp6")),
      MakeItemRecord("Door", "CZoneItem", BuildZoneItemPayload(zone))};
  DecorFixture decor;
  decor.name = "house";
  decor.database = "house";
  decor.scenes = {scene};
  decor.sounds.entries = {{"Wav\\door.wav", 60, 0, 0, 100, 0}};
  // The level holds the decor with its scene and sound, while its frames go into a separate
  // database keyed by the decor's database name, here house.
  EXPECT_EQ(packed.m_Level, BuildLevel({"Demo", {decor}, {}}));
  FrameDbFrame frame;
  frame.Name = "warp001";
  frame.Position = {1, 2, 3};
  DbFile db;
  db.frames = {{"warp001", DbFrameRecord(frame, 11)}};
  ASSERT_EQ(packed.m_Databases.count("house"), 1u);
  EXPECT_EQ(packed.m_Databases["house"], BuildDb(db));
}

TEST(LevelPackTest, TheFirstUnreadableLineIsNamed) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"level A\nframe x 0 0 0\n", "line 2: 'frame' before any decor"},
      {"level A\ndecor d d\nwarp p f\n", "line 3: 'warp' before any scene"},
      {"level A\ndecor d d\nframe x 0 zero 0\n", "line 3: cannot read 'frame'"},
      {"level A\ndecor d d\nscene 0 s - 1\nhouse\n", "line 4: unknown statement 'house'"},
      {"# nothing\n", "line 1: no level name"},
  };
  for (const Case& c : cases) {
    PackedLevel packed;
    std::string error;
    EXPECT_FALSE(PackLevel(c.text, packed, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
