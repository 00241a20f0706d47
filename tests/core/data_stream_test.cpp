// Data files opened as input streams, over loose files and archive entries.
#include "core/data_stream.h"

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/bigfile/bigfile.h"
#include "file_manager_fixture.h"

namespace {

using filetest::GameFolderTest;

// Longer than a few reads of the stream's own buffer, so reads cross its edges.
std::string Bytes(std::size_t count) {
  // Fills the string with a fixed-seed linear congruential sequence, so every run and every
  // fixture instance gets the same 50000 bytes without storing them anywhere.
  std::string data(count, '\0');
  std::uint32_t state = 12345;
  for (char& c : data) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return data;
}

// The same m_Data sits in a loose file, a stored archive entry and a compressed archive entry, so
// each test can compare the three kinds of stream against one known byte string.
class DataStreamTest : public GameFolderTest {
 protected:
  void SetUp() override {
    Prepare(false);
    Write("CMN\\CMN\\TEX\\LOOSE.TGA", m_Data);
    WriteArchive("cd1\\cmn_cmn.bf",
                 {{"TEX\\PLAIN.TGA", m_Data}, {"TEX\\PACKED.TGA", m_Data, true}});
    WriteArchive("LOC\\FR\\patch.bf", {{"TEX\\FIXED.TGA", "patched"}});
    // ASSERT inside SetUp stops the test at once if the archive or any name fails to register,
    // instead of failing later on a null stream.
    ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
    ASSERT_TRUE(m_Files.AddFile("TEX\\LOOSE.TGA", 255, 0));
    ASSERT_TRUE(m_Files.AddFile("TEX\\PLAIN.TGA", 0, 1));
    ASSERT_TRUE(m_Files.AddFile("TEX\\PACKED.TGA", 0, 1));
    ASSERT_TRUE(m_Files.AddFile("TEX\\FIXED.TGA", 254, 0));
  }

  // Always binary: a compressed entry refuses a stream opened without std::ios::binary, as
  // WhichNamesAndModesOpen shows.
  std::unique_ptr<std::istream> Open(const char* name) {
    return m_Files.OpenStream(name, std::ios::in | std::ios::binary);
  }

  // A member initialiser, so the bytes exist before SetUp writes them to disk and into the
  // archives.
  const std::string m_Data = Bytes(50000);
};

TEST_F(DataStreamTest, ByteByByteAndChunkedReadsGiveTheBulkBytes) {
  for (const char* name : {"TEX\\LOOSE.TGA", "TEX\\PLAIN.TGA", "tex\\packed.tga"}) {
    SCOPED_TRACE(name);
    auto bulk = Open(name);
    ASSERT_NE(bulk, nullptr);
    // Ten bytes more than the data, so the read runs into the end; gcount must then report exactly
    // 50000 and the surplus is cut off.
    std::string all(m_Data.size() + 10, '\0');
    bulk->read(all.data(), static_cast<std::streamsize>(all.size()));
    EXPECT_EQ(bulk->gcount(), static_cast<std::streamsize>(m_Data.size()));
    all.resize(static_cast<std::size_t>(bulk->gcount()));
    EXPECT_EQ(all, m_Data);

    auto bytes = Open(name);
    std::string one;
    // get() one byte at a time until it returns eof; the stream must then also report eof().
    for (int c = bytes->get(); c != std::char_traits<char>::eof(); c = bytes->get()) {
      one += static_cast<char>(c);
    }
    EXPECT_EQ(one, m_Data);
    EXPECT_TRUE(bytes->eof());

    // Chunks of odd sizes, some larger than the stream's buffer.
    auto chunks = Open(name);
    std::string joined;
    // The sizes cycle: 1+7+16383+2+20000+5 = 36398 bytes, then the 70000 request meets only 13602
    // bytes left, so the last read comes back short and the loop ends at 50000.
    const std::size_t sizes[] = {1, 7, 16383, 2, 20000, 5, 70000};
    for (std::size_t i = 0; joined.size() < m_Data.size(); ++i) {
      std::string piece(sizes[i % std::size(sizes)], '\0');
      chunks->read(piece.data(), static_cast<std::streamsize>(piece.size()));
      piece.resize(static_cast<std::size_t>(chunks->gcount()));
      // A read that yields nothing would leave joined short forever, so an empty piece stops the
      // test instead of looping.
      ASSERT_FALSE(piece.empty());
      joined += piece;
    }
    EXPECT_EQ(joined, m_Data);
    // After the short final read nothing remains, so one more get() must give eof.
    EXPECT_EQ(chunks->get(), std::char_traits<char>::eof());
  }
}

TEST_F(DataStreamTest, SeekAndTellOverAnArchiveEntry) {
  for (const char* name : {"TEX\\PLAIN.TGA", "TEX\\PACKED.TGA"}) {
    SCOPED_TRACE(name);
    auto stream = Open(name);
    ASSERT_NE(stream, nullptr);
    char buffer[8];
    stream->read(buffer, 5);
    EXPECT_EQ(stream->tellg(), 5);
    stream->seekg(30000);
    EXPECT_EQ(stream->tellg(), 30000);
    EXPECT_EQ(stream->get(), static_cast<unsigned char>(m_Data[30000]));
    // get() left the position at 30001, so stepping back 1001 lands on 29000.
    stream->seekg(-1001, std::ios::cur);
    EXPECT_EQ(stream->tellg(), 29000);
    EXPECT_EQ(stream->get(), static_cast<unsigned char>(m_Data[29000]));
    // 10 before the end is 49990; reading 8 bytes then leaves the position at 49998, which the
    // failed seek below must keep.
    stream->seekg(-10, std::ios::end);
    EXPECT_EQ(stream->tellg(), static_cast<std::streamoff>(m_Data.size() - 10));
    stream->read(buffer, 8);
    EXPECT_EQ(std::string(buffer, 8), m_Data.substr(m_Data.size() - 10, 8));
    stream->seekg(-1, std::ios::beg);  // before the start: fails, position kept
    EXPECT_TRUE(stream->fail());
    // clear() is needed before tellg, which answers -1 while failbit is set.
    stream->clear();
    EXPECT_EQ(stream->tellg(), static_cast<std::streamoff>(m_Data.size() - 2));
  }
}

// Seeks from each origin, one after the other on one stream: an archive entry, plain or
// compressed, answers each as the stream over the loose file does (the position, the byte there,
// and whether the seek failed).
TEST_F(DataStreamTest, SeeksOnAnArchiveEntryAnswerAsOnALooseFile) {
  const std::streamoff size = static_cast<std::streamoff>(m_Data.size());
  struct Seek {
    std::streamoff offset;
    std::ios::seekdir origin;
  };
  // Seeks run in order on one stream, and each get() below moves one byte on, so every cur seek
  // starts from there: after {-10, end} and a get the position is 49991, so {-7, cur} lands on
  // 49984.
  const Seek seeks[] = {
      {0, std::ios::beg},        {-3, std::ios::end},     {0, std::ios::end},
      {-1, std::ios::end},       {-size, std::ios::end},  {-size - 1, std::ios::end},
      {30000, std::ios::beg},    {-10, std::ios::end},    {-7, std::ios::cur},
      {-25, std::ios::cur},      {-20000, std::ios::cur}, {-size, std::ios::cur},
      {size - 1, std::ios::beg}, {0, std::ios::cur},      {-16385, std::ios::end},
      {16384, std::ios::cur},    {-1, std::ios::beg},     {3, std::ios::beg},
      {25, std::ios::cur},
  };
  struct Answer {
    bool failed;
    std::streamoff position;
    int next;
    bool operator==(const Answer&) const = default;
  };
  // Records whether the seek failed, then clears so tellg and get answer normally, and clears
  // again because get() at the end sets eofbit and failbit.
  auto answers = [&](const char* name) {
    auto stream = Open(name);
    EXPECT_NE(stream, nullptr) << name;
    std::vector<Answer> out;
    if (stream == nullptr) return out;
    for (const Seek& seek : seeks) {
      stream->seekg(seek.offset, seek.origin);
      Answer answer{stream->fail(), 0, 0};
      stream->clear();
      answer.position = stream->tellg();
      answer.next = stream->get();
      stream->clear();
      out.push_back(answer);
    }
    return out;
  };
  // The loose file's answers are the reference the two archive entries must match seek for seek.
  const std::vector<Answer> loose = answers("TEX\\LOOSE.TGA");
  ASSERT_EQ(loose.size(), std::size(seeks));
  // -3 from the end stands 3 bytes before it.
  EXPECT_EQ(loose[1],
            (Answer{false, size - 3, static_cast<unsigned char>(m_Data[m_Data.size() - 3])}));
  // Seeking exactly to the end succeeds; the position equals the size and there is no byte to
  // read.
  EXPECT_EQ(loose[2], (Answer{false, size, std::char_traits<char>::eof()}));
  // One byte before the start, so the seek fails.
  EXPECT_TRUE(loose[5].failed);
  for (const char* name : {"TEX\\PLAIN.TGA", "TEX\\PACKED.TGA"}) {
    const std::vector<Answer> entry = answers(name);
    ASSERT_EQ(entry.size(), loose.size()) << name;
    for (std::size_t i = 0; i < loose.size(); ++i) {
      EXPECT_EQ(entry[i], loose[i]) << name << ", seek " << i << ": " << seeks[i].offset;
    }
  }
}

// An entry has no position past its end: a seek there fails and the position stays.
TEST_F(DataStreamTest, ASeekPastAnEntrysEndFails) {
  for (const char* name : {"TEX\\PLAIN.TGA", "TEX\\PACKED.TGA"}) {
    SCOPED_TRACE(name);
    auto stream = Open(name);
    ASSERT_NE(stream, nullptr);
    // Puts the stream at 100 first, so the test can show the failed seek past the end left it
    // there.
    stream->seekg(100);
    stream->seekg(3, std::ios::end);
    EXPECT_TRUE(stream->fail());
    stream->clear();
    EXPECT_EQ(stream->tellg(), 100);
  }
}

TEST_F(DataStreamTest, PutBackReadsTheEntrysByteAgain) {
  auto stream = Open("TEX\\PLAIN.TGA");
  ASSERT_NE(stream, nullptr);
  const int first = stream->get();
  // The character handed back differs from the byte read, yet the next get() must give the entry's
  // own byte again.
  stream->putback(static_cast<char>(first ^ 0x55));
  EXPECT_EQ(stream->get(), first);
  stream->unget();
  EXPECT_EQ(stream->get(), first);

  // A large read right after a seek goes past the stream's own buffer, which then holds
  // nothing to step back into: the entry itself steps back.
  stream->seekg(100);
  std::string big(20000, '\0');
  stream->read(big.data(), static_cast<std::streamsize>(big.size()));
  ASSERT_EQ(big, m_Data.substr(100, big.size()));
  stream->putback('?');
  // The read covered bytes 100 to 20099, so stepping back one gives byte 20099 and the next get
  // gives 20100.
  EXPECT_EQ(stream->get(), static_cast<unsigned char>(m_Data[20099]));
  EXPECT_EQ(stream->get(), static_cast<unsigned char>(m_Data[20100]));

  stream->seekg(0);
  // At position 0 there is nothing to step back into, so unget sets failbit.
  stream->unget();  // nothing before the start
  EXPECT_TRUE(stream->fail());
}

TEST_F(DataStreamTest, ArchiveStreamsAreReadOnly) {
  auto stream = Open("TEX\\PLAIN.TGA");
  ASSERT_NE(stream, nullptr);
  // Both writes are refused, and the entry's first byte is unchanged afterwards.
  EXPECT_EQ(stream->rdbuf()->sputc('x'), std::char_traits<char>::eof());
  EXPECT_EQ(stream->rdbuf()->sputn("xyz", 3), 0);
  EXPECT_EQ(stream->get(), static_cast<unsigned char>(m_Data[0]));
}

TEST_F(DataStreamTest, WhichNamesAndModesOpen) {
  struct Case {
    const char* name;
    std::ios::openmode mode;
    bool opens;
    std::string first;  // the first four bytes
  };
  // Every case that opens one of the test's own files must begin with these four bytes; FIXED.TGA
  // instead holds the patch archive's text.
  const std::string data = m_Data.substr(0, 4);
  const Case cases[] = {
      {"TEX\\PLAIN.TGA", std::ios::in, true, data},  // text mode passes bytes unchanged
      {"TEX\\PACKED.TGA", std::ios::in, false, ""},  // but a compressed entry refuses it
      {"TEX\\PACKED.TGA", std::ios::binary, true, data},
      {"TEX/PLAIN.TGA", std::ios::binary, false, ""},  // streams do not turn '/'
      {"TEX\\FIXED.TGA", std::ios::binary, true, "patc"},
      {"TEX\\LOOSE.TGA", std::ios::binary, true, data},
      {"TEX\\NONE.TGA", std::ios::binary, false, ""},
      {nullptr, std::ios::binary, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "null");
    auto stream = m_Files.OpenStream(c.name, c.mode);
    if (!c.opens) {
      EXPECT_EQ(stream, nullptr);
      continue;
    }
    ASSERT_NE(stream, nullptr);
    char buffer[4];
    stream->read(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), c.first);
  }
}

TEST_F(DataStreamTest, DevelopmentModeOpensLooseFilesOnly) {
  Prepare(true);
  // Development mode: a fresh folder, and the loose copy under the language folder is the file the
  // stream finds.
  ASSERT_TRUE(m_Files.Init(nullptr));
  Write("LOC\\FR\\CMN\\TEX\\PLAIN.TGA", "loose plain");
  // In this mode a forward slash and lower case still find the loose file, unlike the archive case
  // in WhichNamesAndModesOpen.
  auto stream = m_Files.OpenStream("tex/plain.tga", std::ios::binary);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), {}), "loose plain");
  // Archive entries are not looked up in this mode, so the packed entry does not open.
  EXPECT_EQ(m_Files.OpenStream("TEX\\PACKED.TGA", std::ios::binary), nullptr);
}

TEST_F(DataStreamTest, AStreamOutlivesTheManagersReset) {
  auto stream = Open("TEX\\PACKED.TGA");
  ASSERT_NE(stream, nullptr);
  // Reset runs after the stream is open; the stream must still deliver all 50000 bytes of the
  // compressed entry.
  m_Files.Reset();
  std::string all(std::istreambuf_iterator<char>(*stream), {});
  EXPECT_EQ(all, m_Data);
}

TEST(BigFileBuf, OneEntryAtATimeAndNothingWithoutOne) {
  // With no archive behind it, every buffer operation reports failure: no entry, eof, -1 for seek
  // and sync, null for setbuf.
  CBigFileBuf empty(nullptr);
  EXPECT_EQ(empty.Open("A", std::ios::binary), nullptr);
  EXPECT_EQ(empty.sgetc(), std::char_traits<char>::eof());
  EXPECT_EQ(empty.pubseekoff(0, std::ios::cur), std::streampos(-1));
  EXPECT_EQ(empty.pubsync(), -1);
  EXPECT_EQ(empty.pubsetbuf(nullptr, 0), nullptr);

  testsupport::TempDir dir;
  CBigFileWriter writer;
  ASSERT_TRUE(writer.AddFile("A", "aa", false));
  ASSERT_TRUE(writer.AddFile("B", "bb", false));
  ASSERT_TRUE(writer.WriteTo(dir / "x.bf"));
  auto archive = std::make_shared<CBigFile>();
  archive->Init(kBigFileLibraryVersion);
  ASSERT_EQ(archive->OpenArchive((dir / "x.bf").c_str(), 0), 1);
  {
    CBigFileStream stream(archive);
    // A missing name fails and sets failbit on the stream.
    EXPECT_FALSE(stream.Open("MISSING", std::ios::binary));
    EXPECT_TRUE(stream.fail());
    // Lower case "a" finds entry "A", so names match without regard to case.
    ASSERT_TRUE(stream.Open("a", std::ios::binary));
    EXPECT_FALSE(stream.Open("B", std::ios::binary));  // already has one
    EXPECT_TRUE(stream.fail());
    stream.clear();
    EXPECT_EQ(stream.rdbuf()->pubsync(), 0);
    std::string text;
    // Formatted extraction works through the buffer: the two-byte entry reads as the word "aa".
    stream >> text;
    EXPECT_EQ(text, "aa");
  }
  // The stream closed its entry: all 255 slots are free again.
  int handles[255];
  // ASSERT stops at the first refused open, so all 255 must succeed after the stream's scope has
  // ended.
  for (int& handle : handles) ASSERT_EQ(archive->Open("A", &handle, kBigFileBinaryMode), 1);
}

}  // namespace
