// Handles that only read (a loose file opened by "rb", a plain or a compressed archive entry) read
// through a buffer of their own: what they deliver, where they stand and when they end, across the
// buffer's edges, and what reading them costs.
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "file_manager_fixture.h"
#include "support/read_calls.h"

namespace {

using filetest::GameFolderTest;
using testsupport::ReadCallsSoFar;

constexpr std::int32_t kBuffer = 65536;
constexpr std::int32_t kSize = 3 * kBuffer + 1000;

const char* const kKinds[] = {"LOOSE.BIN", "PLAIN.BIN", "PACKED.BIN"};

class ReadBufferTest : public GameFolderTest {
 protected:
  void SetUp() override {
    Prepare(false);
    std::mt19937 rng(5);
    m_Data.resize(kSize);
    for (char& c : m_Data) c = static_cast<char>(rng() % 16 == 0 ? rng() : 'a' + rng() % 4);
    m_Loose = Write("CMN\\CMN\\LOOSE.BIN", m_Data);
    WriteArchive("cd1\\cmn_cmn.bf", {{"PLAIN.BIN", m_Data}, {"PACKED.BIN", m_Data, true}});
    ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
    for (const char* name : kKinds) {
      ASSERT_TRUE(m_Files.AddFile(name, name == kKinds[0] ? 255 : 0, name != kKinds[0]));
    }
  }

  std::uint32_t Open(const char* name) {
    std::uint32_t handle = 0;
    EXPECT_TRUE(m_Files.Open(handle, name, "rb")) << name;
    return handle;
  }
  // Reads `count` bytes and checks that they are the file's at the position the read began.
  std::uint32_t ReadChecked(std::uint32_t handle, std::uint32_t count) {
    const std::int32_t at = m_Files.Tell(handle);
    std::string got(count, '\0');
    got.resize(m_Files.Read(handle, got.data(), count));
    const std::string want =
        at >= 0 && at <= kSize ? m_Data.substr(std::size_t(at), got.size()) : "";
    EXPECT_TRUE(got == want) << got.size() << " bytes read at " << at << " are not the file's";
    return static_cast<std::uint32_t>(got.size());
  }

  std::string m_Data;
  std::filesystem::path m_Loose;
};

// One walk over each kind of file, each step checked against what a file gives: bytes, position
// and end. A seek from the end counts its offset as each kind counts it; past the end a loose
// file stands where it was sent and an archive entry refuses to go.
TEST_F(ReadBufferTest, ReadsAndSeeksAcrossTheBufferGiveTheFilesBytes) {
  constexpr std::int32_t B = kBuffer;
  constexpr std::int32_t S = kSize;
  struct Step {
    const char* what;
    bool seek;
    int origin;
    std::int32_t offset;  // a seek's; from the end: the bytes before the end
    std::uint32_t count;  // a read's
    bool done;            // the seek is taken, or the read delivers this many bytes...
    std::uint32_t delivered;
    std::int32_t tell;  // ...and the handle then stands here
    bool ended;
    bool entryRefuses;  // an archive entry refuses the seek and stays where it was
  };
  const Step steps[] = {
      {"a small read fills the buffer", false, 0, 0, 10, true, 10, 10, false, false},
      {"a seek within it", true, 0, B - 6, 0, true, 0, B - 6, false, false},
      {"a read across its end", false, 0, 0, 12, true, 12, B + 6, false, false},
      {"a seek back before the buffer now held", true, 1, -20, 0, true, 0, B - 14, false, false},
      {"a read there", false, 0, 0, 4, true, 4, B - 10, false, false},
      {"a seek to the start", true, 0, 5, 0, true, 0, 5, false, false},
      {"a read longer than the buffer", false, 0, 0, B + 100, true, B + 100, B + 105, false, false},
      {"a small read after it", false, 0, 0, 3, true, 3, B + 108, false, false},
      {"a seek near the end", true, 0, S - 30, 0, true, 0, S - 30, false, false},
      {"a read within the last part", false, 0, 0, 20, true, 20, S - 10, false, false},
      {"a seek from the end", true, 2, 10, 0, true, 0, S - 10, false, false},
      {"a read past the end comes short", false, 0, 0, 64, true, 10, S, true, false},
      {"and the next gives nothing", false, 0, 0, 1, true, 0, S, true, false},
      {"a seek clears the end", true, 1, 0, 0, true, 0, S, false, false},
      {"a seek past the end", true, 0, S + 5, 0, true, 0, S + 5, false, true},
      {"a read there", false, 0, 0, 1, true, 0, S + 5, true, true},
      {"a seek before the start", true, 0, -1, 0, false, 0, S + 5, true, true},
      {"a seek back to the start", true, 0, 0, 0, true, 0, 0, false, false},
      {"a read of the whole file and more", false, 0, 0, S + 10, true, S, S, true, false},
      {"a seek back into the middle", true, 1, -(S / 2), 0, true, 0, S - S / 2, false, false},
      {"a read there", false, 0, 0, 7, true, 7, S - S / 2 + 7, false, false},
  };
  for (const char* name : kKinds) {
    SCOPED_TRACE(name);
    const bool entry = name != kKinds[0];
    const std::uint32_t handle = Open(name);
    EXPECT_EQ(m_Files.GetSize(handle), S);
    std::int32_t tell = 0;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      const bool refused = entry && step.entryRefuses;
      if (step.seek) {
        const std::int32_t offset = step.origin == 2 && !entry ? -step.offset : step.offset;
        EXPECT_EQ(m_Files.Seek(handle, offset, step.origin), step.done && !refused);
      } else {
        EXPECT_EQ(ReadChecked(handle, step.count), step.delivered);
      }
      // A refused seek moves nothing: the entry stays at the end it last stood at.
      if (!refused) tell = step.tell;
      EXPECT_EQ(m_Files.Tell(handle), tell);
      EXPECT_EQ(m_Files.IsEof(handle), step.ended);
    }
    EXPECT_EQ(m_Files.GetSize(handle), S);
    m_Files.Close(handle);
  }
}

// Two handles on one file read in turns, in steps of every size, each from its own place.
TEST_F(ReadBufferTest, HandlesOnOneFileKeepTheirOwnPlaces) {
  const std::uint32_t firstSteps[] = {1, 7, 300, 70000, 13, 65536, 2};
  const std::uint32_t secondSteps[] = {5000, 2, 65535, 9, 40000};
  for (const char* name : kKinds) {
    SCOPED_TRACE(name);
    const std::uint32_t first = Open(name);
    const std::uint32_t second = Open(name);
    for (int turn = 0; turn < 12; ++turn) {
      ReadChecked(first, firstSteps[turn % std::size(firstSteps)]);
      ReadChecked(second, secondSteps[turn % std::size(secondSteps)]);
      if (turn % 4 == 3) {
        ASSERT_TRUE(m_Files.Seek(second, -30000, 1));
      }
    }
    m_Files.Close(first);
    m_Files.Close(second);
  }
}

// The size is asked once: a reading handle reads the loose file as long as it was when it was
// opened. Bytes appended later are not read; a file cut later ends where it is cut; bytes changed
// in place are read as they stand when their part of the file is read, and a seek within the
// part already read reads nothing again.
TEST_F(ReadBufferTest, AReadingHandleReadsTheFileAsItStandsAtItsEnd) {
  auto rewrite = [&](std::int64_t at, const std::string& bytes) {
    std::fstream file(m_Loose, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(at);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  {
    SCOPED_TRACE("appended");
    const std::uint32_t handle = Open("LOOSE.BIN");
    const auto append = [&](char c) {
      std::ofstream(m_Loose, std::ios::binary | std::ios::app) << std::string(5000, c);
    };
    append('x');
    EXPECT_EQ(m_Files.GetSize(handle), kSize + 5000);  // the size as it stands, at each ask
    append('w');
    EXPECT_EQ(m_Files.GetSize(handle), kSize + 10000);
    std::filesystem::resize_file(m_Loose, kSize + 5000);
    ASSERT_TRUE(m_Files.Seek(handle, 0, 2));  // counted from the end as it stands
    EXPECT_EQ(m_Files.Tell(handle), kSize + 5000);
    EXPECT_EQ(m_Files.GetSize(handle), kSize + 5000);
    append('y');
    ASSERT_TRUE(m_Files.Seek(handle, 0, 0));
    std::string all(kSize + 20000, '\0');
    all.resize(m_Files.Read(handle, all.data(), kSize + 20000));
    EXPECT_TRUE(all == m_Data + std::string(5000, 'x') + std::string(5000, 'y'));
    EXPECT_TRUE(m_Files.IsEof(handle));
    append('z');
    ASSERT_TRUE(m_Files.Seek(handle, kSize + 9900, 0));
    std::string last(300, '\0');
    EXPECT_EQ(m_Files.Read(handle, last.data(), 300), 300u);  // through the buffer
    EXPECT_EQ(last, std::string(100, 'y') + std::string(200, 'z'));
    EXPECT_FALSE(m_Files.IsEof(handle));
    m_Files.Close(handle);
  }
  Write("CMN\\CMN\\LOOSE.BIN", m_Data);
  {
    SCOPED_TRACE("changed in place");
    const std::uint32_t handle = Open("LOOSE.BIN");
    ReadChecked(handle, 10);
    rewrite(100, std::string(50, 'y'));
    rewrite(70000, std::string(50, 'z'));
    ASSERT_TRUE(m_Files.Seek(handle, 100, 0));
    ReadChecked(handle, 50);  // as the buffer read it
    ASSERT_TRUE(m_Files.Seek(handle, 70000, 0));
    std::string got(50, '\0');
    EXPECT_EQ(m_Files.Read(handle, got.data(), 50), 50u);
    EXPECT_EQ(got, std::string(50, 'z'));  // as the file stands now
    m_Files.Close(handle);
  }
  Write("CMN\\CMN\\LOOSE.BIN", m_Data);
  {
    SCOPED_TRACE("cut");
    const std::uint32_t handle = Open("LOOSE.BIN");
    ReadChecked(handle, 10);
    std::filesystem::resize_file(m_Loose, 100000);
    EXPECT_EQ(m_Files.GetSize(handle), 100000);
    ASSERT_TRUE(m_Files.Seek(handle, 99990, 0));
    EXPECT_EQ(ReadChecked(handle, 20), 10u);
    EXPECT_TRUE(m_Files.IsEof(handle));
    ASSERT_TRUE(m_Files.Seek(handle, 150000, 0));
    EXPECT_EQ(ReadChecked(handle, 1), 0u);
    EXPECT_TRUE(m_Files.IsEof(handle));
    ASSERT_TRUE(m_Files.Seek(handle, 20, 0));  // what is left reads as before
    EXPECT_EQ(ReadChecked(handle, 30), 30u);
    EXPECT_FALSE(m_Files.IsEof(handle));
    m_Files.Close(handle);
  }
}

// A reader of small records asks the position and the size, reads a few values and moves past a
// payload for every record, as a level's reader does: none of that reads the file again. The
// file is read in blocks of 16 KB or more, however many records it holds.
TEST_F(ReadBufferTest, SmallRecordsCostNoReadOfTheirOwn) {
  if (ReadCallsSoFar() < 0) GTEST_SKIP() << "no count of read calls here";
  for (const char* name : kKinds) {
    SCOPED_TRACE(name);
    const std::uint32_t handle = Open(name);
    const long before = ReadCallsSoFar();
    std::uint32_t records = 0;
    char bytes[13];
    while (!m_Files.IsEof(handle)) {
      const std::int32_t at = m_Files.Tell(handle);
      if (m_Files.GetSize(handle) - at < 25) break;
      ASSERT_EQ(m_Files.Read(handle, bytes, 4), 4u);
      ASSERT_EQ(m_Files.Read(handle, bytes, 13), 13u);
      ASSERT_EQ(std::string(bytes, 13), m_Data.substr(std::size_t(at) + 4, 13));
      ASSERT_TRUE(m_Files.Seek(handle, 8, 1));
      ++records;
    }
    const long reads = ReadCallsSoFar() - before;
    EXPECT_EQ(records, std::uint32_t(kSize / 25));
    EXPECT_LE(reads, kSize / 16384) << reads << " reads for " << records << " records";
    m_Files.Close(handle);
  }
}

}  // namespace
