// The frame database read from an archive entry whose stream ends long before the size the
// archive lists for it: its counts meet the bytes there, not the listing.
#include <gtest/gtest.h>

#include <istream>
#include <memory>
#include <string>

#include "core/file_manager_fixture.h"
#include "framework/exceptions.h"
#include "support/allocation_counters.h"
#include "ui/vyx_sprite.h"
#include "world/frame_database.h"
#include "world/spw_anim.h"

namespace {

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
  CFileManager& files = CCore::Installed()->m_FileManager;
  InstallListedEntry(files, "SPW\\A.SPW", "SPWZELK " + std::string(40, 's'), 8000000);
  CSpwAnim animation;
  bool loaded = true;
  EXPECT_LT(LargestAllocation([&] { loaded = animation.Load("SPW\\A.SPW"); }),
            std::size_t{1} << 20);
  EXPECT_FALSE(loaded);
  CVyxSprite sprite;
  EXPECT_LT(LargestAllocation([&] { loaded = sprite.Load("SPW\\A.SPW"); }),
            std::size_t{1} << 20);
  EXPECT_FALSE(loaded);
  files.Reset();
}

}  // namespace
