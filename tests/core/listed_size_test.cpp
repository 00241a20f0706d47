// Readers of an archive entry whose stream ends long before the size the archive lists for it:
// each reads what the stream delivers and allocates nothing by the listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_reads.h"
#include "core/jpeg_reader.h"
#include "core/level_file_reader.h"
#include "core/string_manager.h"
#include "file_manager_fixture.h"
#include "support/allocation_counters.h"

namespace {

// Within what the stream and the megabyte after it could decode to, so the archive opens.
constexpr std::int32_t kListed = 8000000;
constexpr std::size_t kFewBytes = 1 << 20;

std::string U32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// The level file reader reads through the engine's file manager.
class ListedSizeTest : public filetest::GameFolderTest {
 protected:
  void SetUp() override { Prepare(false); }

  void Install(CFileManager& files, const std::string& name, const std::string& data) {
    InstallListedEntry(files, name, data, kListed);
  }
};

TEST_F(ListedSizeTest, AWholeReadHoldsWhatTheStreamDelivers) {
  Install(m_Files, "SUB\\A.TXT", "twelve bytes");
  std::uint32_t handle = 0;
  ASSERT_TRUE(m_Files.Open(handle, "SUB\\A.TXT", "rb"));
  EXPECT_EQ(m_Files.GetSize(handle), kListed);
  std::string bytes;
  bool whole = true;
  EXPECT_LT(LargestAllocation([&] { whole = ReadFileRest(m_Files, handle, bytes); }), kFewBytes);
  m_Files.Close(handle);
  EXPECT_FALSE(whole);
  EXPECT_EQ(bytes, "twelve bytes");
}

TEST_F(ListedSizeTest, ATextBankCountsItsEntriesAgainstTheBytesThere) {
  // 400,000 entries of 16 bytes fit the listing, not the 20 bytes of the header.
  Install(m_Files, "TXT\\QZR_NEW.BIN", "STRv02.00.00" + U32(0) + U32(400000));
  CStringManager bank;
  bool loaded = true;
  EXPECT_LT(LargestAllocation([&] { loaded = bank.Load(m_Files, "TXT\\QZR_NEW.BIN"); }), kFewBytes);
  // A cut bank is a bank: none of its records has its strings there.
  EXPECT_TRUE(loaded);
  std::string text, sound;
  EXPECT_FALSE(bank.GetTexts(1, text, sound));
}

TEST_F(ListedSizeTest, AJpegIsReadAsFarAsItsStreamGoes) {
  Install(m_Files, "PIC\\A.JPG", "\xff\xd8\xff\xe0 not much of a picture");
  std::uint32_t handle = 0;
  ASSERT_TRUE(m_Files.Open(handle, "PIC\\A.JPG", "rb"));
  CJpegReader reader;
  reader.Attach(m_Files, handle);
  int status = 0;
  EXPECT_LT(LargestAllocation([&] { status = reader.ReadHeader(); }), kFewBytes);
  EXPECT_NE(status, 0);
  m_Files.Close(handle);
}

TEST_F(ListedSizeTest, ALevelFileEndsWhereItsStreamEnds) {
  CFileManager& files = m_Engine->m_Files;
  Install(files, "LVL\\A.LVL", U32(7) + U32(9));
  std::uint32_t handle = 0;
  ASSERT_TRUE(files.Open(handle, "LVL\\A.LVL", "rb"));
  CLevelFileReader reader(handle);
  std::uint32_t value = 0;
  EXPECT_TRUE(reader.ReadU32(value));
  EXPECT_TRUE(reader.ReadU32(value));
  EXPECT_EQ(value, 9u);
  EXPECT_FALSE(reader.ReadU32(value));
  EXPECT_EQ(reader.BytesLeft(), 0u);
  files.Close(handle);
  files.Reset();
}

}  // namespace
