// The frame database read from an archive entry whose stream ends long before the size the
// archive lists for it: its counts meet the bytes there, not the listing.
#include <gtest/gtest.h>

#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "core/file_manager_fixture.h"
#include "core/level_file_reader.h"
#include "framework/exceptions.h"
#include "support/allocation_counters.h"
#include "tools/level_writer.h"
#include "ui/vyx_sprite.h"
#include "world/frame_database.h"
#include "world/sound_set.h"
#include "world/spw_anim.h"
#include "world/spw_item.h"
#include "world/spw_item_record.h"

namespace {

// The readers that take no file manager read through the engine's.
class WorldListedSizeTest : public filetest::GameFolderTest {
 protected:
  void SetUp() override { Prepare(false); }
};

std::string U32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

TEST_F(WorldListedSizeTest, AFrameDatabaseCountsItsTextsAgainstTheBytesThere) {
  // 1,000,000 texts of at least 4 bytes fit the 8,000,000 listed, not the 12 bytes there.
  InstallListedEntry(m_Files, "DB\\A.DB", U32(0) + U32(1) + U32(1000000), 8000000);
  const std::unique_ptr<std::istream> stream = m_Files.OpenStream("DB\\A.DB", std::ios::binary);
  ASSERT_TRUE(stream);
  CFrameDatabase database;
  bool refused = false;
  EXPECT_LT(LargestAllocation([&] {
              try {
                database.Load(*stream);
              } catch (const Morwen::CException&) {
                refused = true;
              }
            }),
            std::size_t{1} << 20);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(database.Texts.empty());
}

TEST_F(WorldListedSizeTest, SpritesAreReadAsFarAsTheirStreamGoes) {
  // The body is made once the file is read, at the size that came, never at the listing.
  CFileManager& files = m_Engine->m_Files;
  InstallListedEntry(files, "SPW\\A.SPW", "SPWZELK " + std::string(40, 's'), 8000000);
  CSpwAnim animation;
  bool loaded = true;
  EXPECT_LT(LargestAllocation([&] { loaded = animation.Load("SPW\\A.SPW"); }),
            std::size_t{1} << 20);
  EXPECT_FALSE(loaded);
  CVyxSprite sprite;
  EXPECT_LT(LargestAllocation([&] { loaded = sprite.Load("SPW\\A.SPW"); }), std::size_t{1} << 20);
  EXPECT_FALSE(loaded);
  files.Reset();
}

// A level's records stop where the stream ends, whatever their counts claim: counts the listing
// could hold go no further than the bytes that came, the last record cut with its defaults.
TEST_F(WorldListedSizeTest, LevelRecordsStopWhereTheirStreamEnds) {
  CFileManager& files = m_Engine->m_Files;
  SoundSetFixture sounds;
  sounds.entries = {{"wav\\a.wav", 60}};
  sounds.count = 300000;
  SpriteAnimationFixture walk;
  walk.m_Name = "walk";
  walk.m_Transitions = {{"run"}};
  walk.m_Transitions.count = 200000;
  SpriteItemFixture sprite;
  sprite.m_Name = "s";
  sprite.m_File = "spr\\a.spw";
  sprite.m_Animations = {walk};
  struct Case {
    const char* what;
    std::string bytes;
    std::function<std::size_t(CLevelFileReader&)> read;  // answers the records it made
  };
  const Case cases[] = {
      {"300,000 sound entries", BuildSoundSet(sounds),
       [](CLevelFileReader& reader) {
         CSoundSet set;
         set.Read(reader);
         return set.m_Entries.size();
       }},
      {"200,000 sprite transitions", BuildSpriteItemPayload(sprite),
       [](CLevelFileReader& reader) {
         SpwItemLoadData data;
         CSpwItem::Loader(reader, data);
         return data.m_Transitions.size();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallListedEntry(files, "LVL\\A.LVL", c.bytes, 8000000);
    std::uint32_t handle = 0;
    ASSERT_TRUE(files.Open(handle, "LVL\\A.LVL", "rb"));
    CLevelFileReader reader(handle);
    std::size_t made = 0;
    std::uint64_t allocated = 0;
    {
      const CountedBytes counted;
      made = c.read(reader);
      allocated = counted.Bytes();
    }
    files.Close(handle);
    files.Reset();
    EXPECT_EQ(made, 2u) << "the record there and the one the end cut";
    EXPECT_LT(allocated, std::uint64_t{1} << 20);
  }
}

}  // namespace
