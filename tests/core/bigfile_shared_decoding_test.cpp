// Handles of one compressed entry share what they decode: a reader that seeks back keeps the
// entry's decoded blocks, and every other reader of the entry reads the same ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/bigfile/bigfile.h"
#include "support/allocation_counters.h"
#include "support/temp_dir.h"
#include "tools/bigfile_writer.h"

namespace {

using testsupport::TempDir;

// Smooth 16-bit rows with some noise: compresses, and no two 64 KB blocks are alike.
std::string Rows(std::size_t bytes, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(bytes, '\0');
  std::uint16_t pixel = 0x39e7;
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    if (rng() % 6 == 0) pixel = static_cast<std::uint16_t>(pixel + rng() % 7);
    out[i] = static_cast<char>(pixel & 0xff);
    out[i + 1] = static_cast<char>(pixel >> 8);
  }
  return out;
}

class BigFileSharedDecoding : public testing::Test {
 protected:
  void SetUp() override {
    CBigFileWriter writer;
    ASSERT_TRUE(writer.AddFile("a/packed.raw", m_Packed, true));
    ASSERT_TRUE(writer.AddFile("a/stored.raw", LzssStore(m_Stored), false));
    ASSERT_TRUE(writer.AddFile("a/twin.raw", m_Packed, true));
    std::string bytes = writer.Build();
    // The stored stream's record: listed at its decoded size, compressed.
    const std::size_t record = bytes.find("stored.raw") + 10 + 4;
    for (int i = 0; i < 4; ++i) {
      bytes[record + static_cast<std::size_t>(i)] = static_cast<char>(m_Stored.size() >> (8 * i));
      bytes[record + 4 + static_cast<std::size_t>(i)] = i == 0 ? 1 : 0;
    }
    ASSERT_EQ(m_Archive.Init(kBigFileLibraryVersion), 1);
    ASSERT_EQ(m_Archive.OpenArchive(m_Dir.Write("shared.bf", bytes).c_str(), 0), 1);
  }

  int Open(const char* path) {
    int handle = 0;
    EXPECT_EQ(m_Archive.Open(path, &handle, kBigFileBinaryMode), 1) << path;
    return handle;
  }

  std::string Read(int handle, std::uint32_t count) {
    std::string out(count, '\0');
    std::uint32_t got = 0;
    m_Archive.Read(handle, out.data(), count, &got);
    out.resize(got);
    return out;
  }

  const std::string m_Packed = Rows(1 << 20, 1);
  const std::string m_Stored = Rows(300000, 2);
  TempDir m_Dir;
  CBigFile m_Archive;
};

TEST_F(BigFileSharedDecoding, HandlesOfOneEntryTogetherHoldItsDecodedBytesOnce) {
  // Each handle reads a little, goes back to the start and reads the whole entry, as Ogg streams
  // looking for their last page and then playing do. Measured on a 1 MB entry: 2.2 MB for 2
  // handles, 8.9 MB for 8, 22.2 MB for 20, a decoded copy per handle; now 1.1 to 1.3 MB.
  const auto size = static_cast<std::uint32_t>(m_Packed.size());
  std::string buffer(size, '\0');
  for (const std::size_t count : {2u, 8u, 20u}) {
    std::vector<int> handles;
    std::uint64_t held = 0;
    {
      const CountedBytes counted;
      for (std::size_t i = 0; i < count; ++i) handles.push_back(Open("A\\PACKED.RAW"));
      for (const int handle : handles) {
        std::uint32_t got = 0;
        m_Archive.Read(handle, buffer.data(), 1000, &got);
        ASSERT_EQ(m_Archive.Seek(handle, 0, 0), 1);
        ASSERT_EQ(m_Archive.Read(handle, buffer.data(), size, &got), 1);
        EXPECT_TRUE(buffer == m_Packed) << count;
      }
      held = counted.Bytes();
    }
    // The decoded entry and its checkpoints once, and each handle's own small state.
    EXPECT_LT(held, m_Packed.size() * 5 / 4 + count * 32768) << count;
    for (const int handle : handles) m_Archive.Close(handle);
  }
}

TEST_F(BigFileSharedDecoding, HandlesSharingAnEntryReadItsBytesWhateverTheOrder) {
  // Handles that go back and handles that only go forward, opened before and after the others
  // decoded, closed in any order: each reads the entry's bytes at its own position.
  struct Entry {
    const char* path;
    const std::string* content;
  };
  const Entry entries[] = {{"a/packed.raw", &m_Packed}, {"a/stored.raw", &m_Stored}};
  for (const Entry& entry : entries) {
    const auto size = static_cast<std::int64_t>(entry.content->size());
    struct Reader {
      int handle;
      std::int64_t at;
      bool goesBack;
    };
    std::vector<Reader> readers;
    std::mt19937 rng(5);
    for (int step = 0; step < 400; ++step) {
      if (step % 50 == 0) readers.push_back({Open(entry.path), 0, readers.size() % 2 == 0});
      if (step % 130 == 129) {
        m_Archive.Close(readers.front().handle);
        readers.erase(readers.begin());
      }
      Reader& r = readers[rng() % readers.size()];
      if (r.goesBack && rng() % 3 == 0) {
        r.at = static_cast<std::int64_t>(rng() % static_cast<std::uint32_t>(size));
        ASSERT_EQ(m_Archive.Seek(r.handle, static_cast<std::int32_t>(r.at), 0), 1);
      }
      const auto count =
          static_cast<std::uint32_t>(std::min<std::int64_t>(1 + rng() % 40000, size - r.at));
      ASSERT_EQ(Read(r.handle, count), entry.content->substr(std::size_t(r.at), count))
          << entry.path << " step " << step;
      r.at += count;
      if (r.at == size) r.at = 0, m_Archive.Seek(r.handle, 0, 0);
    }
    for (const Reader& r : readers) m_Archive.Close(r.handle);
  }
  // An entry of the same bytes elsewhere in the archive decodes on its own.
  const int packed = Open("a/packed.raw");
  const int twin = Open("a/twin.raw");
  Read(packed, 200000);
  m_Archive.Seek(packed, 0, 0);
  EXPECT_EQ(Read(twin, 300000), m_Packed.substr(0, 300000));
  EXPECT_EQ(Read(packed, 300000), m_Packed.substr(0, 300000));
}

TEST_F(BigFileSharedDecoding, ThreadsOnOneEntryShareItUnderTheArchivesLock) {
  // The sound thread and the game's own read one entry at once: the kept blocks they share grow
  // and are read only under the archive's lock.
  auto reader = [this](unsigned seed, bool* same) {
    std::mt19937 rng(seed);
    int handle = 0;
    m_Archive.Open("a/packed.raw", &handle, kBigFileBinaryMode);
    std::string buffer(70000, '\0');
    for (int step = 0; step < 40; ++step) {
      const auto at = static_cast<std::uint32_t>(rng() % (m_Packed.size() - buffer.size()));
      std::uint32_t got = 0;
      m_Archive.Seek(handle, static_cast<std::int32_t>(at), 0);
      m_Archive.Read(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &got);
      if (buffer != m_Packed.substr(at, buffer.size())) *same = false;
    }
    m_Archive.Close(handle);
  };
  bool same[4] = {true, true, true, true};
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < 4; ++i) threads.emplace_back(reader, i + 1, &same[i]);
  for (std::thread& thread : threads) thread.join();
  for (bool s : same) EXPECT_TRUE(s);
}

// A compressed entry read after seeks in every direction and over every distance (within a 64 KB
// block, across one checkpoint, across several, to either end, by each origin) gives the bytes a
// plain entry of the same data gives at the same place: resuming from a checkpoint and keeping
// decoded blocks, where the format restarts from the stream's start, changes no byte read. Every
// other seek goes through a second handle of the entry, which shares the first one's blocks.
TEST(BigFileSeeks, ACompressedEntryReadsThePlainBytesAfterAnySeek) {
  const std::string data = Rows(5 * 65536 + 3000, 7);
  CBigFileWriter writer;
  ASSERT_TRUE(writer.AddFile("plain.raw", data, false));
  ASSERT_TRUE(writer.AddFile("packed.raw", data, true));
  TempDir dir;
  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  ASSERT_EQ(archive.OpenArchive(dir.Write("seeks.bf", writer.Build()).c_str(), 0), 1);
  int plain = 0;
  int packed[2] = {0, 0};
  ASSERT_EQ(archive.Open("plain.raw", &plain, kBigFileBinaryMode), 1);
  for (int& handle : packed) ASSERT_EQ(archive.Open("packed.raw", &handle, kBigFileBinaryMode), 1);

  const auto size = static_cast<std::int32_t>(data.size());
  const std::int32_t places[] = {
      0,     1,      17,     1023,          1024,          65535,        65536,
      65537, 100000, 131072, 3 * 65536 - 1, 4 * 65536 + 9, size - 65536, size - 1,
      size};
  const std::uint32_t lengths[] = {1, 100, 4097, 70000};
  // Reads `count` bytes of `handle` at its place; what it delivered.
  auto read = [&](int handle, std::uint32_t count) {
    std::string out(count, '\0');
    std::uint32_t got = 0;
    EXPECT_EQ(archive.Read(handle, out.data(), count, &got), 1);
    out.resize(got);
    return out;
  };
  // Moves `handle`, standing at `from`, to `to` by `origin` (0 start, 1 current, 2 back from the
  // end).
  auto seek = [&](int handle, std::int32_t from, std::int32_t to, int origin) {
    const std::int32_t offset = origin == 0 ? to : origin == 1 ? to - from : size - to;
    return archive.Seek(handle, offset, origin);
  };
  std::size_t cases = 0;
  for (const std::int32_t from : places) {
    for (const std::int32_t to : places) {
      const int origin = static_cast<int>(cases % 3);
      const std::uint32_t length = lengths[cases / 3 % std::size(lengths)];
      const int handle = packed[cases % 2];
      ++cases;
      SCOPED_TRACE("from " + std::to_string(from) + " to " + std::to_string(to) + " by origin " +
                   std::to_string(origin) + ", " + std::to_string(length) + " bytes");
      // Both stand at `from` after a read that ends there (or a seek, at the start).
      for (const int h : {plain, handle}) {
        const std::int32_t back = std::min<std::int32_t>(from, 300);
        ASSERT_EQ(archive.Seek(h, from - back, 0), 1);
        read(h, static_cast<std::uint32_t>(back));
        ASSERT_EQ(archive.Tell(h), from);
      }
      ASSERT_EQ(seek(plain, from, to, origin), 1);
      ASSERT_EQ(seek(handle, from, to, origin), 1);
      EXPECT_EQ(archive.Tell(handle), to);
      const std::string expected = read(plain, length);
      ASSERT_EQ(expected, data.substr(static_cast<std::size_t>(to), length));
      EXPECT_TRUE(read(handle, length) == expected);
      EXPECT_EQ(archive.IsEof(handle), archive.IsEof(plain));
      if (HasFailure()) return;
    }
  }
  EXPECT_EQ(cases, std::size(places) * std::size(places));
}

}  // namespace
