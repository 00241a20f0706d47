#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/bigfile/bigfile.h"
#include "core/bigfile/lzss_codec.h"
#include "framework/log.h"
#include "support/allocation_counters.h"
#include "support/debug_capture.h"
#include "support/temp_dir.h"
#include "support/trace_capture.h"
#include "tools/bigfile_writer.h"

namespace {

using testsupport::TempDir;

std::string Pixels(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out;
  std::uint16_t pixel = 0x7bef;
  for (std::size_t i = 0; i < count; ++i) {
    if (rng() % 5 == 0) pixel = static_cast<std::uint16_t>(pixel + rng() % 9);
    out += static_cast<char>(pixel & 0xff);
    out += static_cast<char>(pixel >> 8);
  }
  return out;
}

const std::string kReadme = "hello, archive\r\nsecond line\r\n";
const std::string kScript = [] {
  std::string s;
  for (int i = 0; i < 300; ++i)
    s += "function Step" + std::to_string(i) + "() return " + std::to_string(i * 7) + " end\n";
  return s;
}();
const std::string kSky = Pixels(1500, 1);
const std::string kBig = Pixels(100000, 2);

std::int32_t LoadI32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<std::int32_t>(v);
}

void StoreI32(std::string* bytes, std::size_t at, std::int32_t value) {
  for (int i = 0; i < 4; ++i)
    (*bytes)[at + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
}

class BigFileTest : public testing::Test {
 protected:
  void SetUp() override {
    CBigFileWriter writer;
    ASSERT_TRUE(writer.AddFile("readme.txt", kReadme, false));
    ASSERT_TRUE(writer.AddFile("Data/Scripts/Global.scp", kScript, true));
    ASSERT_TRUE(writer.AddFile("Data/Pics/Sky.raw", kSky, false));
    ASSERT_TRUE(writer.AddFile("Data/Pics/Big.bin", kBig, true));
    ASSERT_TRUE(writer.AddDirectory("Empty"));
    m_Path = m_Dir.Write("test.bf", writer.Build()).string();
    ASSERT_EQ(m_Archive.Init(kBigFileLibraryVersion), 1);
    ASSERT_EQ(m_Archive.OpenArchive(m_Path.c_str(), 0), 1);
  }

  int Open(const char* path, std::int32_t mode = kBigFileBinaryMode) {
    int handle = -1;
    const int ok = m_Archive.Open(path, &handle, mode);
    EXPECT_EQ(ok != 0, handle != 0) << path;
    return handle;
  }

  std::string ReadAll(int handle, std::uint32_t chunk = 4096) {
    std::string out;
    std::string buffer(chunk, '\0');
    while (m_Archive.IsEof(handle) == 0) {
      std::uint32_t got = 0;
      if (m_Archive.Read(handle, buffer.data(), chunk, &got) == 0) break;
      out.append(buffer, 0, got);
    }
    return out;
  }

  std::string Read(int handle, std::uint32_t count) {
    std::string buffer(count, '\0');
    std::uint32_t got = 0;
    EXPECT_EQ(m_Archive.Read(handle, buffer.data(), count, &got), 1);
    buffer.resize(got);
    return buffer;
  }

  TempDir m_Dir;
  std::string m_Path;
  CBigFile m_Archive;
};

// Lookup ----------------------------------------------------------------------------------------

TEST_F(BigFileTest, PathsFindTheSameEntryWhateverTheirSpelling) {
  const char* spellings[] = {
      "Data\\Scripts\\Global.scp",   "DATA\\SCRIPTS\\GLOBAL.SCP",  "data/scripts/global.scp",
      "\\Data\\Scripts\\Global.scp", "/data/scripts/global.scp",   "C:\\DATA\\Scripts\\global.SCP",
      "d:data/scripts/GLOBAL.scp",   "data//scripts\\/global.scp",
  };
  for (const char* path : spellings) {
    const int handle = Open(path);
    ASSERT_NE(handle, 0) << path;
    EXPECT_EQ(ReadAll(handle), kScript) << path;
    EXPECT_EQ(m_Archive.Close(handle), 1);
  }
}

TEST_F(BigFileTest, MissingEntriesDoNotOpen) {
  const char* missing[] = {"global.scp",
                           "Data/Global.scp",
                           "nosuch/readme.txt",
                           "Data/Scripts/",
                           "Data",
                           "Empty",
                           "readme.txt/x",
                           "",
                           "Data/Scripts/Global",
                           "Data/Pics/Sky.raw.bak"};
  for (const char* path : missing) {
    int handle = -1;
    EXPECT_EQ(m_Archive.Open(path, &handle, kBigFileBinaryMode), 0) << path;
    EXPECT_EQ(handle, 0) << path;
  }
  // Failed lookups leave the current directory as it was.
  EXPECT_NE(Open("readme.txt"), 0);
}

TEST_F(BigFileTest, NullArgumentsFailWithTheirPosition) {
  int handle = 0;
  EXPECT_EQ(m_Archive.Open(nullptr, &handle, kBigFileBinaryMode), 0);
  EXPECT_EQ(m_Archive.LastError().code, kBigFileNullArgument);
  EXPECT_EQ(m_Archive.LastError().detail, 1);
  EXPECT_EQ(m_Archive.Open("readme.txt", nullptr, kBigFileBinaryMode), 0);
  EXPECT_EQ(m_Archive.LastError().detail, 2);

  handle = Open("readme.txt");
  std::uint32_t got = 0;
  char c;
  EXPECT_EQ(m_Archive.Read(handle, nullptr, 1, &got), 0);
  EXPECT_EQ(m_Archive.LastError().detail, 1);
  EXPECT_EQ(m_Archive.Read(handle, &c, 1, nullptr), 0);
  EXPECT_EQ(m_Archive.LastError().detail, 2);
}

// Reading ---------------------------------------------------------------------------------------

TEST_F(BigFileTest, EntriesReadBackInAnyChunkSize) {
  struct Case {
    const char* path;
    const std::string* content;
  };
  const Case cases[] = {{"readme.txt", &kReadme},
                        {"data/scripts/global.scp", &kScript},
                        {"data/pics/sky.raw", &kSky},
                        {"data/pics/big.bin", &kBig}};
  for (const Case& c : cases) {
    for (std::uint32_t chunk : {1u, 5u, 4096u, 1u << 20}) {
      const int handle = Open(c.path);
      ASSERT_NE(handle, 0);
      EXPECT_EQ(m_Archive.GetSize(handle), static_cast<std::int32_t>(c.content->size()));
      EXPECT_EQ(ReadAll(handle, chunk), *c.content) << c.path << " chunk " << chunk;
      EXPECT_EQ(m_Archive.Tell(handle), static_cast<std::int32_t>(c.content->size()));
      m_Archive.Close(handle);
    }
  }
}

// One plain and one compressed entry: both kinds must behave alike.
struct Seekable {
  const char* path;
  const std::string& content;
};
const Seekable kBothKinds[] = {{"data/pics/sky.raw", kSky}, {"data/pics/big.bin", kBig}};

TEST_F(BigFileTest, EndOfEntry) {
  for (const auto& [path, content] : kBothKinds) {
    const int handle = Open(path);

    // A read of exactly what is left does not set the end flag; the next read delivers nothing
    // and sets it.
    ASSERT_EQ(m_Archive.Seek(handle, 10, 2), 1);
    EXPECT_EQ(Read(handle, 10), content.substr(content.size() - 10));
    EXPECT_EQ(m_Archive.IsEof(handle), 0);
    EXPECT_EQ(Read(handle, 10), "");
    EXPECT_EQ(m_Archive.IsEof(handle), 1);

    // A read past the end is cut, delivers what is left and sets the flag; a seek clears it.
    ASSERT_EQ(m_Archive.Seek(handle, 4, 2), 1);
    EXPECT_EQ(m_Archive.IsEof(handle), 0);
    std::string buffer(10, '#');
    std::uint32_t got = 0;
    EXPECT_EQ(m_Archive.Read(handle, buffer.data(), 10, &got), 1);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(buffer, content.substr(content.size() - 4) + "######");
    EXPECT_EQ(m_Archive.IsEof(handle), 1);
    m_Archive.Close(handle);
  }
}

TEST_F(BigFileTest, SeekAndTell) {
  for (const auto& [path, content] : kBothKinds) {
    const int handle = Open(path);
    const auto size = static_cast<std::int32_t>(content.size());
    struct Step {
      std::int32_t offset;
      int origin;
      int ok;
      std::int32_t position;  // after the step
    };
    const Step steps[] = {
        {100, 0, 1, 100},       {50, 1, 1, 150},  {-20, 1, 1, 130},
        {10, 2, 1, size - 10},  {0, 2, 1, size},  // the end itself is a place
        {size + 1, 0, 0, size},                   // past the end fails and stays
        {-1, 0, 0, size},                         // before the start fails and stays
        {-5, 2, 0, size},                         // "back" from the end by -5 is past it
        {size, 2, 1, 0},        {500, 0, 1, 500}, {7, 5, 1, 0},  // another origin goes to the start
    };
    for (const Step& s : steps) {
      EXPECT_EQ(m_Archive.Seek(handle, s.offset, s.origin), s.ok)
          << path << ": " << s.offset << " from " << s.origin;
      EXPECT_EQ(m_Archive.Tell(handle), s.position);
    }
    ASSERT_EQ(m_Archive.Seek(handle, 1000, 0), 1);
    EXPECT_EQ(Read(handle, 200), content.substr(1000, 200));
    ASSERT_EQ(m_Archive.Seek(handle, 300, 0), 1);  // backwards
    EXPECT_EQ(Read(handle, 200), content.substr(300, 200));
    m_Archive.Close(handle);
  }
}

TEST_F(BigFileTest, TextModeDeliversTheBytesAsStored) {
  const int handle = Open("readme.txt", kBigFileTextMode);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(ReadAll(handle, 3), kReadme);
}

TEST_F(BigFileTest, CompressedEntryInTextModeFailsAndKeepsNoSlot) {
  int handle = -1;
  EXPECT_EQ(m_Archive.Open("data/pics/big.bin", &handle, kBigFileTextMode), 0);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(m_Archive.LastError().code, kBigFileCompressedText);
  EXPECT_EQ(Open("readme.txt"), 1);  // slot 1 is still free
}

TEST_F(BigFileTest, WritingAlwaysFails) {
  const int handle = Open("readme.txt");
  std::uint32_t written = 99;
  EXPECT_EQ(m_Archive.Write(handle, "x", 1, &written), 0);
  EXPECT_EQ(written, 0u);
}

TEST_F(BigFileTest, TraceIsOffUnlessSwitchedOn) {
  testsupport::TraceCapture trace;
  m_Archive.SetTrace(false);
  m_Archive.Close(Open("readme.txt"));
  EXPECT_EQ(trace.text(), "");

  m_Archive.SetTrace(true);
  const int handle = Open("readme.txt");
  Read(handle, 4);
  m_Archive.Close(handle);
  m_Archive.SetTrace(false);
  const std::string text = trace.text();
  // Each line: the milliseconds since construction in 8 columns, " : ", the message.
  EXPECT_NE(text.find(" : Opening file [readme.txt] in mode 32768 handle 1\n"), std::string::npos);
  EXPECT_NE(text.find(" : Reading 4 bytes of file 1\n"), std::string::npos);
  EXPECT_NE(text.find(" : Closing file 1 \n"), std::string::npos);
  EXPECT_EQ(text.find(':'), 9u) << text;
}

// Handles ---------------------------------------------------------------------------------------

TEST_F(BigFileTest, SlotsOneTo255AreUsableAndTheNextOpenFails) {
  std::vector<int> handles;
  for (int i = 0; i < 255; ++i) {
    handles.push_back(Open(i % 2 ? "readme.txt" : "data/scripts/global.scp"));
    ASSERT_EQ(handles.back(), i + 1);
  }
  int handle = -1;
  EXPECT_EQ(m_Archive.Open("readme.txt", &handle, kBigFileBinaryMode), 0);
  EXPECT_EQ(handle, 0);

  EXPECT_EQ(m_Archive.Close(77), 1);
  EXPECT_EQ(Open("data/pics/sky.raw"), 77);  // the first free slot
  EXPECT_EQ(ReadAll(77), kSky);
  EXPECT_EQ(ReadAll(255), kScript);
  EXPECT_EQ(ReadAll(254), kReadme);
}

TEST_F(BigFileTest, HandlesThatAreNotOpenAreRefused) {
  const int closed = Open("readme.txt");
  ASSERT_EQ(m_Archive.Close(closed), 1);
  const int open = Open("data/pics/sky.raw");
  for (int handle : {0, -1, closed == open ? 200 : closed, 255, 256, 1 << 20, -(1 << 30)}) {
    char buffer[4];
    std::uint32_t got = 7;
    EXPECT_EQ(m_Archive.Read(handle, buffer, 4, &got), 0) << handle;
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(m_Archive.LastError().code, kBigFileNullArgument);
    EXPECT_EQ(m_Archive.GetSize(handle), -1) << handle;
    EXPECT_EQ(m_Archive.Tell(handle), -1) << handle;
    EXPECT_EQ(m_Archive.Seek(handle, 0, 0), 0) << handle;
    EXPECT_EQ(m_Archive.IsEof(handle), 1) << handle;
    EXPECT_EQ(m_Archive.Close(handle), 0) << handle;
  }
  EXPECT_EQ(ReadAll(open), kSky);  // the open handle is untouched
}

TEST_F(BigFileTest, InterleavedHandlesKeepTheirOwnPositions) {
  struct Reader {
    int handle;
    const std::string* content;
    std::string got;
  };
  std::vector<Reader> readers = {
      {Open("data/pics/big.bin"), &kBig, {}},          {Open("readme.txt"), &kReadme, {}},
      {Open("data/pics/sky.raw"), &kSky, {}},          {Open("data/pics/big.bin"), &kBig, {}},
      {Open("data/scripts/global.scp"), &kScript, {}},
  };
  Read(readers[3].handle, 5000);  // the second view of big.bin starts elsewhere
  readers[3].got = kBig.substr(0, 5000);
  for (bool busy = true; busy;) {
    busy = false;
    for (Reader& r : readers) {
      if (m_Archive.IsEof(r.handle)) continue;
      r.got += Read(r.handle, 333);
      busy = true;
    }
  }
  for (const Reader& r : readers) EXPECT_EQ(r.got, *r.content) << r.handle;
}

// Large plain reads bypass the stream's buffer: mixed with small ones, on two handles of one
// entry, each handle must still get its own bytes in order.
TEST(BigFilePlainReads, LargeAndSmallReadsInterleaveOnOneEntry) {
  const std::string content = Pixels(200000, 7);
  CBigFileWriter writer;
  ASSERT_TRUE(writer.AddFile("a.txt", "x", false));  // the entry starts off a block boundary
  ASSERT_TRUE(writer.AddFile("plain.raw", content, false));
  TempDir dir;
  const std::string path = dir.Write("plain.bf", writer.Build()).string();
  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  ASSERT_EQ(archive.OpenArchive(path.c_str(), 0), 1);
  int handles[2] = {0, 0};
  std::string got[2];
  for (int& h : handles) ASSERT_EQ(archive.Open("plain.raw", &h, kBigFileBinaryMode), 1);
  const std::uint32_t sizes[] = {1, 16384, 333, 70000, 7, 16383, 20000};
  std::string buffer(70000, '\0');
  for (int step = 0; archive.IsEof(handles[0]) == 0 || archive.IsEof(handles[1]) == 0; ++step) {
    const int which = step % 2;
    if (archive.IsEof(handles[which])) continue;
    std::uint32_t delivered = 0;
    ASSERT_EQ(archive.Read(handles[which], buffer.data(), sizes[step % 7], &delivered), 1);
    got[which].append(buffer, 0, delivered);
  }
  EXPECT_EQ(got[0], content);
  EXPECT_EQ(got[1], content);
}

TEST(BigFilePlainReads, ALargeReadOfAFileCutAfterOpeningEndsWhereTheFileEnds) {
  const std::string content = Pixels(100000, 9);
  CBigFileWriter writer;
  ASSERT_TRUE(writer.AddFile("plain.raw", content, false));
  TempDir dir;
  const std::string bytes = writer.Build();
  const std::string path = dir.Write("plain.bf", bytes).string();
  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  ASSERT_EQ(archive.OpenArchive(path.c_str(), 0), 1);
  int handle = 0;
  ASSERT_EQ(archive.Open("plain.raw", &handle, kBigFileBinaryMode), 1);
  const std::size_t start = bytes.find(content.substr(0, 64));
  ASSERT_NE(start, std::string::npos);
  std::filesystem::resize_file(path, start + 50000);
  std::string buffer(content.size(), '\0');
  std::uint32_t delivered = 0;
  EXPECT_EQ(
      archive.Read(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &delivered),
      1);
  EXPECT_EQ(delivered, 50000u);
  EXPECT_EQ(buffer.substr(0, delivered), content.substr(0, 50000));
  EXPECT_EQ(archive.IsEof(handle), 1);
}

TEST_F(BigFileTest, ThreadsReadingOneArchiveGetTheirOwnBytes) {
  auto reader = [this](const char* path, const std::string* content, bool* same) {
    for (int round = 0; round < 3; ++round) {
      int handle = 0;
      m_Archive.Open(path, &handle, kBigFileBinaryMode);
      std::string got;
      char buffer[517];
      std::uint32_t n = 0;
      while (m_Archive.Read(handle, buffer, sizeof buffer, &n) == 1 && n > 0) got.append(buffer, n);
      m_Archive.Close(handle);
      if (got != *content) *same = false;
    }
  };
  bool sameA = true;
  bool sameB = true;
  bool sameC = true;
  std::thread a(reader, "data/pics/big.bin", &kBig, &sameA);
  std::thread b(reader, "data/pics/sky.raw", &kSky, &sameB);
  std::thread c(reader, "data/scripts/global.scp", &kScript, &sameC);
  a.join();
  b.join();
  c.join();
  EXPECT_TRUE(sameA);
  EXPECT_TRUE(sameB);
  EXPECT_TRUE(sameC);
}

// Opening and closing archives --------------------------------------------------------------------

TEST_F(BigFileTest, ReopeningTheSamePathInAnyCaseKeepsItOpen) {
  const int handle = Open("readme.txt");
  std::string upper = m_Path;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(m_Archive.OpenArchive(upper.c_str(), 0), 1);
  EXPECT_EQ(ReadAll(handle), kReadme);  // nothing was closed
}

TEST_F(BigFileTest, OpeningAnotherArchiveClosesTheFirst) {
  CBigFileWriter other;
  other.AddFile("other.txt", "other", false);
  const std::string otherPath = m_Dir.Write("other.bf", other.Build()).string();
  const int handle = Open("readme.txt");
  ASSERT_EQ(m_Archive.OpenArchive(otherPath.c_str(), kBigFileUnbuffered), 1);
  EXPECT_EQ(m_Archive.GetSize(handle), -1);
  EXPECT_EQ(Open("readme.txt"), 0);
  EXPECT_EQ(ReadAll(Open("OTHER.TXT")), "other");
}

TEST_F(BigFileTest, CloseArchiveClosesEveryEntry) {
  const int handle = Open("data/pics/big.bin");
  EXPECT_EQ(m_Archive.CloseArchive(), 1);
  EXPECT_FALSE(m_Archive.IsOpen());
  EXPECT_EQ(m_Archive.Tell(handle), -1);
  EXPECT_EQ(Open("readme.txt"), 0);
  EXPECT_EQ(m_Archive.CloseArchive(), 1);  // also when nothing is open
}

TEST(BigFile, MissingFileFailsToOpen) {
  TempDir dir;
  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  EXPECT_EQ(archive.OpenArchive((dir / "none.bf").c_str(), 0), 0);
  EXPECT_EQ(archive.LastError().code, kBigFileCannotOpen);
  EXPECT_FALSE(archive.IsOpen());
  EXPECT_EQ(archive.OpenArchive(nullptr, 0), 0);
  EXPECT_EQ(archive.LastError().code, kBigFileNullArgument);
}

TEST(BigFile, NoEntryOpensBeforeInit) {
  TempDir dir;
  CBigFileWriter writer;
  writer.AddFile("a.txt", "a", false);
  const std::string path = dir.Write("a.bf", writer.Build()).string();
  CBigFile archive;
  ASSERT_EQ(archive.OpenArchive(path.c_str(), 0), 1);
  int handle = -1;
  EXPECT_EQ(archive.Open("a.txt", &handle, kBigFileBinaryMode), 0);
  EXPECT_EQ(handle, 0);
}

// Warnings ----------------------------------------------------------------------------------------

class BigFileWarningTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    OpenLog(nullptr, false, true);
    SetLogSwitch(true);
  }
  void TearDown() override {
    SetLogSwitch(false);
    ResetLog();
  }
  testsupport::DebugCapture m_Log;
  TempDir m_Dir;
};

TEST_F(BigFileWarningTest, OtherLibraryVersionWarnsAndGoesOn) {
  CBigFile archive;
  EXPECT_EQ(archive.Init(2069), 1);
  EXPECT_NE(m_Log.text().find("WARNING...\nZELKBF.H reports to be at version 2070\n"
                              "and LIBRARY indicates version 2069.\nCheck out for updated library\n"
                              "at technical direction offices."),
            std::string::npos)
      << m_Log.text();
}

TEST_F(BigFileWarningTest, OtherFormatVersionWarnsAndStillOpens) {
  CBigFileWriter writer;
  writer.AddFile("a.txt", "abc", false);
  std::string bytes = writer.Build();
  bytes.replace(0, 15, "zelkbf - 2.01.7");  // magic in small letters, another version
  const std::string path = m_Dir.Write("v.bf", bytes).string();
  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  ASSERT_EQ(archive.OpenArchive(path.c_str(), 0), 1);
  EXPECT_NE(
      m_Log.text().find("BIGFILE FILE VERSION WARNING...\nCurrent version : \nZelkBF - 2.02.0\n"
                        "Bigfile version : \nzelkbf - 2.01.7\x1a"),
      std::string::npos)
      << m_Log.text();
  int handle = 0;
  EXPECT_EQ(archive.Open("A.TXT", &handle, kBigFileBinaryMode), 1);
}

TEST_F(BigFileWarningTest, CurrentVersionsDoNotWarn) {
  CBigFileWriter writer;
  writer.AddFile("a.txt", "abc", false);
  const std::string path = m_Dir.Write("a.bf", writer.Build()).string();
  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  ASSERT_EQ(archive.OpenArchive(path.c_str(), 0), 1);
  EXPECT_EQ(m_Log.text(), "");
}

// Malformed archives ------------------------------------------------------------------------------

// One file "a.txt" (plain, 3 bytes) and one "b.txt" (compressed), listed in that order:
// root count at 32, "a.txt" entry at 36 (name length, name at 40, flags at 45, record at 49).
std::string SmallArchive() {
  CBigFileWriter writer;
  writer.AddFile("a.txt", "abc", false);
  writer.AddFile("b.txt", std::string(500, 'b'), true);
  return writer.Build();
}

struct Malformed {
  const char* name;
  std::string bytes;
  BigFileError error;
};

std::vector<Malformed> MalformedArchives() {
  const std::string good = SmallArchive();
  auto with = [&](std::size_t at, std::int32_t value) {
    std::string bytes = good;
    StoreI32(&bytes, at, value);
    return bytes;
  };
  std::string badEnd = good;
  badEnd[15] = 0x1b;
  std::string badMagic = good;
  badMagic[3] = 'X';
  std::string duplicate = good;
  duplicate.replace(duplicate.find("b.txt"), 5, "A.TXT");
  const std::int32_t size = static_cast<std::int32_t>(good.size());
  return {
      {"empty_file", "", {kBigFileReadFailed, 1}},
      {"short_header", good.substr(0, 10), {kBigFileReadFailed, 1}},
      {"header_end_byte", badEnd, {kBigFileReadFailed, 1}},
      {"magic", badMagic, {kBigFileReadFailed, 1}},
      {"no_fields", good.substr(0, 24), {kBigFileReadFailed, 1}},
      {"directory_offset_negative", with(24, -4), {kBigFilePosition, 0}},
      {"directory_offset_past_end", with(24, size + 100), {kBigFileReadFailed, 1}},
      {"count_negative", with(32, -1), {kBigFileReadFailed, 1}},
      {"count_beyond_file", with(32, 0x7fffffff), {kBigFileReadFailed, 1}},
      {"name_length_negative", with(36, -3), {kBigFileReadFailed, 2}},
      {"name_length_beyond_file", with(36, 0x7ffffff0), {kBigFileReadFailed, 2}},
      {"listing_cut_in_record", good.substr(0, 55), {kBigFileReadFailed, 5}},
      {"listing_cut_below_its_count", good.substr(0, 47), {kBigFileReadFailed, 1}},
      {"same_name_any_case", duplicate, {kBigFileReadFailed, 6}},
  };
}

class BigFileMalformed : public testing::TestWithParam<Malformed> {};

TEST_P(BigFileMalformed, FailsToOpenWithItsError) {
  TempDir dir;
  const std::string path = dir.Write("bad.bf", GetParam().bytes).string();
  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  EXPECT_EQ(archive.OpenArchive(path.c_str(), 0), 0);
  EXPECT_EQ(archive.LastError().code, GetParam().error.code);
  EXPECT_EQ(archive.LastError().detail, GetParam().error.detail);
  EXPECT_FALSE(archive.IsOpen());
  // A second try of the same path fails again instead of answering "already open".
  EXPECT_EQ(archive.OpenArchive(path.c_str(), 0), 0);
  int handle = -1;
  EXPECT_EQ(archive.Open("a.txt", &handle, kBigFileBinaryMode), 0);
}

INSTANTIATE_TEST_SUITE_P(Archives, BigFileMalformed, testing::ValuesIn(MalformedArchives()),
                         [](const auto& info) { return std::string(info.param.name); });

// A record that its data cannot bear out is its entry's fault: the listing reads, so the archive
// opens and serves its other entries. Entries of each kind, in folders and at the root, around one
// damaged entry "Data/Bad.bin".
class BigFileOneDamagedEntry : public testing::Test {
 protected:
  struct Good {
    std::string path;
    std::string data;
    std::string stored;  // the compressed stream, made once; empty for a plain entry
  };
  const std::vector<Good> m_Good = {
      {"readme.txt", kReadme, ""},
      {"Data/Scripts/Global.scp", kScript, LzssCompress(kScript)},
      {"Data/Pics/Sky.raw", kSky, ""},
      {"Data/Pics/Small.raw", Pixels(2000, 9), LzssCompress(Pixels(2000, 9))},
  };

  // `stored` as the bad entry's bytes, listed at `listed`; `patch` then damages the archive,
  // given the offset of the bad entry's record.
  std::string Build(const std::string& stored, bool compressed, std::int32_t listed,
                    const std::function<void(std::string&, std::size_t)>& patch = {}) const {
    CBigFileWriter writer;
    for (const Good& good : m_Good) {
      const bool packed = !good.stored.empty();
      EXPECT_TRUE(writer.AddStoredEntry(good.path, packed ? good.stored : good.data, packed,
                                        static_cast<std::int32_t>(good.data.size())));
    }
    EXPECT_TRUE(writer.AddStoredEntry("Data/Bad.bin", stored, compressed, listed));
    std::string bytes = writer.Build();
    if (patch) patch(bytes, bytes.find("Bad.bin") + 7 + 4);
    return bytes;
  }
};

TEST_F(BigFileOneDamagedEntry, EveryGoodEntryReadsAndTheDamagedOneFailsWithItsCode) {
  const std::string plain(188, 'l');
  const std::string packed = LzssCompress(plain);
  const auto bound = static_cast<std::int32_t>(LzssLargestDecodedSize(std::int64_t(packed.size())));
  auto offset = [](std::int32_t value) {
    return [value](std::string& bytes, std::size_t record) { StoreI32(&bytes, record + 8, value); };
  };
  struct Case {
    const char* name;
    std::string bytes;
    BigFileError error;
  };
  const Case cases[] = {
      {"stored, listed one byte past the file's end",
       Build(plain, false, 188,
             [](std::string& bytes, std::size_t record) {
               const std::int64_t start = LoadI32(bytes, 28) + LoadI32(bytes, record + 8);
               StoreI32(&bytes, record, static_cast<std::int32_t>(bytes.size() - start + 1));
             }),
       {kBigFileReadFailed, 0}},
      {"stored, a negative size", Build(plain, false, -1), {kBigFileReadFailed, 0}},
      {"stored, data past the file's end",
       Build(plain, false, 188, offset(0x7ff00000)),
       {kBigFileReadFailed, 0}},
      {"stored, data before the file's start",
       Build(plain, false, 188, offset(-0x100000)),
       {kBigFileReadFailed, 0}},
      {"stored, data right past the file's end",
       Build(plain, false, 0,
             [](std::string& bytes, std::size_t record) {
               StoreI32(&bytes, record + 8, static_cast<std::int32_t>(bytes.size()));
             }),
       {kBigFileReadFailed, 0}},
      {"compressed, past what its stream can decode to",
       Build(packed, true, bound + 1),
       {kBigFileDecoderFailed, 0}},
      {"compressed, listed at 140 MB", Build(packed, true, 140000000), {kBigFileDecoderFailed, 0}},
      {"compressed, its head past the file's end",
       Build(packed, true, 188, offset(0x7ff00000)),
       {kBigFileDecoderFailed, 0}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBigFile archive;
    archive.Init(kBigFileLibraryVersion);
    ASSERT_EQ(archive.OpenArchive(dir.Write("one_damaged.bf", c.bytes).c_str(), 0), 1);
    int bad = -1;
    EXPECT_EQ(archive.Open("data\\bad.bin", &bad, kBigFileBinaryMode), 0);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(archive.LastError().code, c.error.code);
    EXPECT_EQ(archive.LastError().detail, c.error.detail);
    for (const Good& good : m_Good) {
      int handle = 0;
      ASSERT_EQ(archive.Open(good.path.c_str(), &handle, kBigFileBinaryMode), 1) << good.path;
      std::string read(good.data.size() + 10, '\0');
      std::uint32_t got = 0;
      EXPECT_EQ(archive.Read(handle, read.data(), static_cast<std::uint32_t>(read.size()), &got),
                1);
      read.resize(got);
      EXPECT_EQ(read, good.data) << good.path;
      EXPECT_EQ(archive.IsEof(handle), 1);
      archive.Close(handle);
    }
  }
  // A data base past the file's end: every entry is refused, the archive still opens.
  {
    std::string bytes = Build(plain, false, 188);
    StoreI32(&bytes, 28, static_cast<std::int32_t>(bytes.size()));
    CBigFile archive;
    archive.Init(kBigFileLibraryVersion);
    ASSERT_EQ(archive.OpenArchive(dir.Write("no_data.bf", bytes).c_str(), 0), 1);
    for (const Good& good : m_Good) {
      int handle = -1;
      EXPECT_EQ(archive.Open(good.path.c_str(), &handle, kBigFileBinaryMode), 0) << good.path;
      EXPECT_EQ(handle, 0);
    }
  }
  // The same entry listed at what its bytes hold opens and reads.
  for (const auto& [stored, compressed] : {std::pair{plain, false}, std::pair{packed, true}}) {
    CBigFile archive;
    archive.Init(kBigFileLibraryVersion);
    ASSERT_EQ(archive.OpenArchive(dir.Write("sound.bf", Build(stored, compressed, 188)).c_str(), 0),
              1);
    int handle = 0;
    ASSERT_EQ(archive.Open("Data/Bad.bin", &handle, kBigFileBinaryMode), 1);
    std::string read(188, '\0');
    std::uint32_t got = 0;
    EXPECT_EQ(archive.Read(handle, read.data(), 188, &got), 1);
    EXPECT_EQ(read, plain);
  }
}

// Listed sizes of compressed entries ------------------------------------------------------------

// An archive of one compressed entry `path` holding `data`, listed at `listed` bytes.
std::string ListedAt(const std::string& path, const std::string& stream, std::int32_t listed) {
  CBigFileWriter writer;
  writer.AddFile(path, "", false);
  std::string bytes = writer.Build();
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::size_t record = bytes.rfind(name) + name.size() + 4;
  StoreI32(&bytes, record, listed);
  StoreI32(&bytes, record + 4, 1);  // compressed
  return bytes + stream;
}

TEST(BigFileListedSize, ACompressedEntryMayClaimNoMoreThanItsStreamCanDecodeTo) {
  // The subtitles of a movie listed at 2,147,483,000 bytes, whose 8 stored bytes decode to at
  // most 17; a text bank's header listed at 2 GB; and a stream listed at its bound and past it.
  const std::string empty = LzssCompress("");
  const std::string header = LzssStore(std::string("STRv02.00.00\0\0\0\0\0\xe1\xf5\x05", 20));
  const std::string text = LzssCompress(std::string(3000, 'x'));
  const auto bound = static_cast<std::int32_t>(LzssLargestDecodedSize(std::int64_t(text.size())));
  struct Case {
    const char* name;
    const char* path;
    std::string bytes;
    bool opens;
  };
  const Case cases[] = {
      {"subtitles", "MOVIES/Movie.srt", ListedAt("MOVIES/Movie.srt", empty, 2147483000), false},
      {"text_bank", "Txt/qzr_new.bin", ListedAt("Txt/qzr_new.bin", header, 2147483000), false},
      {"at_the_bound", "a.bin", ListedAt("a.bin", text, bound), true},
      {"past_the_bound", "a.bin", ListedAt("a.bin", text, bound + 1), false},
  };
  EXPECT_EQ(cases[0].bytes.size(), 91u);
  TempDir dir;
  for (const Case& c : cases) {
    CBigFile archive;
    archive.Init(kBigFileLibraryVersion);
    const std::string path = dir.Write(std::string(c.name) + ".bf", c.bytes).string();
    ASSERT_EQ(archive.OpenArchive(path.c_str(), 0), 1) << c.name;
    int handle = 0;
    EXPECT_EQ(archive.Open(c.path, &handle, kBigFileBinaryMode), c.opens ? 1 : 0) << c.name;
    if (!c.opens) {
      EXPECT_EQ(archive.LastError().code, kBigFileDecoderFailed) << c.name;
      EXPECT_EQ(archive.LastError().detail, 0) << c.name;
    }
  }
}

TEST(BigFileListedSize, TheBoundIsTheLongestCopyForEveryFifteenBits) {
  // A stream of nothing but longest copies: 15 bits for 17 bytes, cut anywhere.
  std::string stream = LzssCompress(std::string(17 * 15 * 64, '\0'));
  for (std::size_t cut = 4; cut < stream.size(); cut += 7) {
    const std::string part = stream.substr(0, cut);
    CLzssCodec codec;
    struct Source {
      std::string bytes;
      std::size_t at = 0;
      std::vector<std::uint8_t> block;
      static std::uint8_t* Block(std::int32_t count, void* user) {
        auto* self = static_cast<Source*>(user);
        self->block.assign(static_cast<std::size_t>(count), 0);
        for (std::size_t i = 0; i < self->block.size() && self->at + i < self->bytes.size(); ++i)
          self->block[i] = static_cast<std::uint8_t>(self->bytes[self->at + i]);
        self->at += static_cast<std::size_t>(count);
        return self->block.data();
      }
    } source{part, 0, {}};
    ASSERT_EQ(codec.Init(kLzssVersion), 0);
    ASSERT_EQ(codec.SetCallbacks(&Source::Block, nullptr, 16384, &source), 0);
    const std::int32_t size = codec.Begin(kLzssDecode);
    std::string out(static_cast<std::size_t>(size), '\0');
    const std::int32_t missing = codec.Read(out.data(), size);
    EXPECT_LE(size - missing, LzssLargestDecodedSize(std::int64_t(cut))) << cut;
    codec.End();
  }
}

TEST(BigFileMalformedTree, DepthIsBounded) {
  TempDir dir;
  auto nested = [](int depth) {
    std::string path;
    for (int i = 0; i < depth; ++i) path += "d/";
    return path + "f.txt";
  };
  CBigFileWriter deep;
  deep.AddFile(nested(100), "ok", false);
  CBigFileWriter tooDeep;
  tooDeep.AddFile(nested(1000), "no", false);

  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  ASSERT_EQ(archive.OpenArchive(dir.Write("deep.bf", deep.Build()).c_str(), 0), 1);
  int handle = 0;
  EXPECT_EQ(archive.Open(nested(100).c_str(), &handle, kBigFileBinaryMode), 1);
  EXPECT_EQ(archive.OpenArchive(dir.Write("deeper.bf", tooDeep.Build()).c_str(), 0), 0);
  EXPECT_EQ(archive.LastError().code, kBigFileStackFull);
}

TEST(BigFileMalformedTree, CutOrDamagedArchivesNeverBreakTheReader) {
  // Every cut of the file and damage to every byte of its fields and listing must end in a
  // clean failure or a readable archive.
  CBigFileWriter writer;
  writer.AddFile("a.txt", "abc", false);
  writer.AddFile("dir/sub/b.txt", std::string(700, 'b'), true);
  writer.AddFile("dir/c.txt", Pixels(300, 3), true);
  const std::string good = writer.Build();
  const std::size_t listingEnd = static_cast<std::size_t>(LoadI32(good, 28));
  TempDir dir;
  auto attempt = [&](const std::string& bytes) {
    const std::string path = dir.Write("x.bf", bytes).string();
    CBigFile archive;
    archive.Init(kBigFileLibraryVersion);
    if (archive.OpenArchive(path.c_str(), 0) == 0) return;
    for (const char* entry : {"a.txt", "dir/sub/b.txt", "dir/c.txt"}) {
      int handle = 0;
      if (archive.Open(entry, &handle, kBigFileBinaryMode) == 0) continue;
      char buffer[256];
      std::uint32_t got = 0;
      for (int i = 0; i < 10 && archive.Read(handle, buffer, sizeof buffer, &got) == 1 && got > 0;
           ++i) {
      }
      archive.Seek(handle, 0, 0);
      archive.Close(handle);
    }
  };
  for (std::size_t cut = 0; cut < good.size(); ++cut) attempt(good.substr(0, cut));
  for (std::size_t at = kBigFileHeaderSize; at < listingEnd; ++at) {
    for (char value : {'\xff', '\x80', '\x01'}) {
      std::string bytes = good;
      bytes[at] = value;
      attempt(bytes);
    }
  }
}

TEST(BigFileMalformedTree, CompressedStreamCutShortFailsWithoutInventingBytes) {
  // The entry promises more than its stream holds: the reader stops at the cut and says so,
  // instead of decoding whatever an earlier block left behind.
  const std::string content = Pixels(100000, 4);
  CBigFileWriter writer;
  writer.AddFile("p.raw", content, true);
  std::string bytes = writer.Build();
  ASSERT_GT(bytes.size(), 40000u);
  // Inside the stream's second block of 16 KB, with bytes enough to decode to the listed size.
  bytes.resize(30000);
  TempDir dir;
  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  ASSERT_EQ(archive.OpenArchive(dir.Write("cut.bf", bytes).c_str(), 0), 1);
  int handle = 0;
  ASSERT_EQ(archive.Open("p.raw", &handle, kBigFileBinaryMode), 1);
  std::string buffer(content.size(), '\0');
  std::uint32_t got = 0;
  EXPECT_EQ(archive.Read(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &got),
            0);
  EXPECT_EQ(archive.LastError().code, kBigFileDecoderFailed);
  EXPECT_LT(got, content.size());
  // Not even the token cut in two comes out: every byte delivered is the entry's.
  EXPECT_TRUE(buffer.compare(0, got, content, 0, got) == 0);
  EXPECT_EQ(archive.IsEof(handle), 1);
}

// Every cut of one compressed entry's stream: the entry delivers its own bytes, and where they
// end before its listed size the read ends short with one line naming the entry and the archive.
// The entry is the archive's last (cut at its every byte, at the file's end too) and the first,
// cut before the next entry's data; then the archive itself is cut while the entry is read.
class BigFileCutStreamTest : public BigFileWarningTest {
 protected:
  // Reads `name` whole in steps; false when it did not open.
  bool ReadAllOf(const std::string& path, const char* name, std::string* out) {
    CBigFile archive;
    archive.Init(kBigFileLibraryVersion);
    if (archive.OpenArchive(path.c_str(), 0) != 1) return false;
    int handle = 0;
    if (archive.Open(name, &handle, kBigFileBinaryMode) != 1) return false;
    ReadOn(archive, handle, out);
    return true;
  }
  static void ReadOn(CBigFile& archive, int handle, std::string* out) {
    char step[777];
    for (;;) {
      std::uint32_t got = 0;
      const int answer = archive.Read(handle, step, sizeof step, &got);
      out->append(step, got);
      if (answer == 0 || got < sizeof step) break;
    }
  }
  // Bytes delivered are the content's first ones; a short end is said once, naming both.
  void ExpectOwnBytesOrOneLine(const std::string& read, const std::string& content,
                               const std::string& name, const std::string& path) {
    ASSERT_LE(read.size(), content.size());
    EXPECT_TRUE(content.compare(0, read.size(), read) == 0)
        << "bytes not the entry's among the first " << read.size();
    const std::string& log = m_Log.text();
    if (read.size() == content.size()) {
      EXPECT_EQ(log.find("ends after"), std::string::npos) << log;
      return;
    }
    const std::string line = "BigFile: entry " + name + " of " + path + " ends after " +
                             std::to_string(read.size()) + " of its " +
                             std::to_string(content.size()) + " bytes";
    EXPECT_EQ(log.find(line), 0u) << log;
    EXPECT_EQ(log.find("BigFile", 1), std::string::npos) << log;
  }
};

TEST_F(BigFileCutStreamTest, EveryCutOfAnEntrysStreamDeliversItsOwnBytesOrEndsShortAndSaysSo) {
  std::string content = Pixels(700, 9);
  for (int i = 0; i < 300; ++i) content += static_cast<char>('a' + i % 7 * (i % 3));
  const std::string stream = LzssCompress(content);
  const auto listed = static_cast<std::int32_t>(content.size());
  std::size_t shortEnds = 0;
  for (const bool last : {true, false}) {
    for (std::size_t cut = last ? 0 : 1; cut <= stream.size(); ++cut) {
      SCOPED_TRACE((last ? "last, cut at " : "first, cut at ") + std::to_string(cut));
      CBigFileWriter writer;
      const char* name = last ? "z.raw" : "a.raw";
      ASSERT_TRUE(writer.AddStoredEntry(name, stream.substr(0, cut), true, listed));
      ASSERT_TRUE(writer.AddFile("m.txt", std::string(3000, 'm'), false));
      const std::string path = m_Dir.Write("cut.bf", writer.Build()).string();
      m_Log.clear();
      std::string read;
      if (!ReadAllOf(path, name, &read)) continue;  // refused at its open
      ExpectOwnBytesOrOneLine(read, content, name, path);
      if (read.size() < content.size()) ++shortEnds;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(shortEnds, 0u);

  // The archive cut under an open handle, inside the entry's stream.
  CBigFileWriter writer;
  ASSERT_TRUE(writer.AddFile("m.txt", std::string(3000, 'm'), false));
  ASSERT_TRUE(writer.AddStoredEntry("z.raw", stream, true, listed));
  const std::string bytes = writer.Build();
  for (std::size_t cut = bytes.size() - stream.size(); cut < bytes.size(); cut += 97) {
    SCOPED_TRACE("archive cut at " + std::to_string(cut));
    const std::string path = m_Dir.Write("whole.bf", bytes).string();
    CBigFile archive;
    archive.Init(kBigFileLibraryVersion);
    ASSERT_EQ(archive.OpenArchive(path.c_str(), 0), 1);
    int handle = 0;
    ASSERT_EQ(archive.Open("z.raw", &handle, kBigFileBinaryMode), 1);
    std::filesystem::resize_file(path, cut);
    m_Log.clear();
    std::string read;
    ReadOn(archive, handle, &read);
    ExpectOwnBytesOrOneLine(read, content, "z.raw", path);
    EXPECT_LT(read.size(), content.size());
  }
}

// Whatever damages an entry, and however much of the archive is cut, the damaged entry is said in
// one line naming it and the archive (refused at its open, or ending short as it is read), and
// every good entry opens and reads whole without a word. A small archive: plain and compressed
// entries at the root and in a folder, a plain one last.
class BigFileDamageTest : public BigFileWarningTest {
 protected:
  struct Entry {
    const char* path;
    std::string data;
    bool compressed;
  };
  const std::vector<Entry> m_Entries = {
      {"a.txt", std::string(40, 'a'), false},    {"b.bin", Pixels(300, 21), true},
      {"dir/c.raw", Pixels(150, 22), false},     {"dir/d.scp", kScript.substr(0, 2000), true},
      {"z.txt", "the last entry, plain", false},
  };
  std::string Build() const {
    CBigFileWriter writer;
    for (const Entry& e : m_Entries) EXPECT_TRUE(writer.AddFile(e.path, e.data, e.compressed));
    return writer.Build();
  }
  // Where the record of `path`'s file name starts in the archive.
  static std::size_t RecordOf(const std::string& bytes, std::string_view path) {
    const std::string_view name = path.substr(path.rfind('/') + 1);
    return bytes.find(name) + name.size() + 4;
  }
  // Opens each entry once and reads it whole; the damaged ones are said once each, by name, and
  // the others read their data without a word. Answers the entries that were not whole.
  std::vector<std::string> ExpectGoodEntriesAndOneLineForEachDamagedOne(const std::string& path) {
    CBigFile archive;
    archive.Init(kBigFileLibraryVersion);
    EXPECT_EQ(archive.OpenArchive(path.c_str(), 0), 1);
    m_Log.clear();
    std::vector<std::string> damaged;
    for (const Entry& e : m_Entries) {
      SCOPED_TRACE(e.path);
      int handle = 0;
      std::string read;
      const bool opened = archive.Open(e.path, &handle, kBigFileBinaryMode) == 1;
      if (!opened) {
        EXPECT_EQ(archive.LastError().code,
                  e.compressed ? kBigFileDecoderFailed : kBigFileReadFailed);
      } else {
        char step[97];
        for (std::uint32_t got = 0;
             archive.Read(handle, step, sizeof step, &got) == 1 && got > 0;) {
          read.append(step, got);
        }
        archive.Close(handle);
        EXPECT_TRUE(e.data.compare(0, read.size(), read) == 0) << "bytes not the entry's";
      }
      const std::string said = "BigFile: entry " + std::string(e.path) + " of " + path +
                               (opened ? " ends after " : " cannot be read: ");
      const std::string& log = m_Log.text();
      const std::size_t at = log.find(said);
      if (opened && read == e.data) {
        EXPECT_EQ(log.find(std::string(" ") + e.path + " "), std::string::npos) << log;
        continue;
      }
      damaged.push_back(e.path);
      EXPECT_NE(at, std::string::npos) << log;
      EXPECT_EQ(at, log.rfind("BigFile: entry " + std::string(e.path) + " ")) << log;
      if (!opened) {
        // Refused again without a second line.
        EXPECT_EQ(archive.Open(e.path, &handle, kBigFileBinaryMode), 0);
        EXPECT_EQ(at, m_Log.text().rfind("BigFile: entry " + std::string(e.path) + " "));
      }
    }
    EXPECT_EQ(static_cast<std::size_t>(std::count(m_Log.text().begin(), m_Log.text().end(), '\n')),
              damaged.size())
        << m_Log.text();
    return damaged;
  }
};

TEST_F(BigFileDamageTest, EachDamagedEntryIsSaidWithItsArchiveAndTheGoodOnesServe) {
  const std::string good = Build();
  auto field = [&](const char* path, std::size_t at, std::int64_t value) {
    std::string bytes = good;
    StoreI32(&bytes, RecordOf(bytes, path) + at, static_cast<std::int32_t>(value));
    return bytes;
  };
  // The folder's entries lie before "z.txt": "dir/d.scp"'s stream ends where it starts.
  const std::int64_t dStream =
      LoadI32(good, RecordOf(good, "z.txt") + 8) - LoadI32(good, RecordOf(good, "dir/d.scp") + 8);
  const auto bound = static_cast<std::int32_t>(LzssLargestDecodedSize(dStream));
  const std::int64_t zStart = LoadI32(good, 28) + LoadI32(good, RecordOf(good, "z.txt") + 8);
  struct Case {
    const char* name;
    std::string bytes;
    const char* damaged;
  };
  const Case cases[] = {
      {"compressed, listed past what its stream decodes to", field("dir/d.scp", 0, bound + 1),
       "dir/d.scp"},
      {"compressed, its stream too short for its listed size", field("b.bin", 0, 650), "b.bin"},
      {"plain, past the end", field("a.txt", 8, 0x7ff00000), "a.txt"},
      {"compressed, past the end", field("b.bin", 8, 0x7ff00000), "b.bin"},
      {"plain, before the start", field("dir/c.raw", 8, -0x100000), "dir/c.raw"},
      {"plain, size -1", field("a.txt", 0, -1), "a.txt"},
      {"compressed, size -1", field("dir/d.scp", 0, -1), "dir/d.scp"},
      {"plain, size 2^31-1", field("dir/c.raw", 0, 0x7fffffff), "dir/c.raw"},
      {"compressed, size 2^31-1", field("b.bin", 0, 0x7fffffff), "b.bin"},
      {"plain, one byte past the end",
       field("z.txt", 0, static_cast<std::int64_t>(good.size()) - zStart + 1), "z.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> damaged =
        ExpectGoodEntriesAndOneLineForEachDamagedOne(m_Dir.Write("damaged.bf", c.bytes).string());
    EXPECT_EQ(damaged, std::vector<std::string>{c.damaged});
  }
  // Every cut of the archive's data: what lies before the cut serves, what it reaches is said.
  const auto dataBase = static_cast<std::size_t>(LoadI32(good, 28));
  std::size_t saidEver = 0;
  for (std::size_t cut = dataBase; cut <= good.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::vector<std::string> damaged = ExpectGoodEntriesAndOneLineForEachDamagedOne(
        m_Dir.Write("cut.bf", good.substr(0, cut)).string());
    saidEver += damaged.size();
    if (cut == good.size()) {
      EXPECT_TRUE(damaged.empty());
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(saidEver, 0u);
}

TEST(BigFileMalformedTree, StoredStreamCutShortFailsWithoutInventingBytes) {
  // A compressed entry may hold its bytes as they are under a negative head; when the archive
  // file ends inside them, what lies past the end must not come out as zeros.
  const std::string content = Pixels(2500, 5);
  CBigFileWriter writer;
  writer.AddFile("s.raw", LzssStore(content), false);
  std::string bytes = writer.Build();
  const std::size_t record = bytes.find("s.raw") + 5 + 4;
  StoreI32(&bytes, record, static_cast<std::int32_t>(content.size()));  // the decoded size
  StoreI32(&bytes, record + 4, 1);                                      // compressed
  const auto start = static_cast<std::size_t>(LoadI32(bytes, 28) + LoadI32(bytes, record + 8));
  TempDir dir;
  const std::string whole = dir.Write("whole.bf", bytes).string();
  // The head and the first 600 bytes only, which could decode to the listed size.
  bytes.resize(start + 4 + 600);
  const std::string cut = dir.Write("cut.bf", bytes).string();

  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  ASSERT_EQ(archive.OpenArchive(whole.c_str(), 0), 1);
  int handle = 0;
  ASSERT_EQ(archive.Open("s.raw", &handle, kBigFileBinaryMode), 1);
  std::string buffer(content.size(), '\0');
  std::uint32_t got = 0;
  ASSERT_EQ(archive.Read(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &got),
            1);
  EXPECT_EQ(buffer, content);

  ASSERT_EQ(archive.OpenArchive(cut.c_str(), 0), 1);
  ASSERT_EQ(archive.Open("s.raw", &handle, kBigFileBinaryMode), 1);
  EXPECT_EQ(archive.Read(handle, buffer.data(), 560, &got), 1);
  EXPECT_EQ(buffer.substr(0, 560), content.substr(0, 560));
  EXPECT_EQ(archive.Read(handle, buffer.data(), 100, &got), 0);
  EXPECT_EQ(archive.LastError().code, kBigFileDecoderFailed);
  EXPECT_EQ(got, 40u);
  EXPECT_EQ(buffer.substr(0, 40), content.substr(560, 40));
  EXPECT_EQ(archive.IsEof(handle), 1);
}

// Entries of one name -----------------------------------------------------------------------------

// An entry without each bit of `lacking`, in turn, then `then`.
std::vector<std::uint32_t> AllButOneBit(std::uint32_t lacking, std::uint32_t then) {
  std::vector<std::uint32_t> flags;
  for (int bit = 0; bit < 32; ++bit) {
    if ((lacking >> bit & 1u) != 0) flags.push_back(~(1u << bit));
  }
  flags.push_back(then);
  return flags;
}

TEST(BigFileDuplicates, AnEntryIsRefusedWhenAnEarlierOneOfItsNameHoldsEveryBitOfItsFlags) {
  struct Case {
    std::vector<std::uint32_t> flags;
    std::size_t covered;
  };
  const Case cases[] = {
      {{2}, 1},
      {{2, 2}, 1},
      {{1, 2}, 2},
      {{6, 2}, 1},          // an earlier file with more bits covers a later one
      {{2, 6}, 2},          // a later one with more bits is not covered
      {{6, 10, 14, 2}, 3},  // three that no earlier one covers, then one that each covers
      {{6, 10, 14}, 3},
      {{14, 6}, 1},  // an earlier one of more bits
      {{0, 0}, 1},   // no flags at all: every entry covers it
      {{3, 0xffffffff, 7}, 2},
      // Many earlier entries of 31 bits, each without one bit: a later one without bits 0 and 1
      // is looked up by its two supersets of 31 bits.
      {AllButOneBit(0xffffffffu, 0xfffffffcu), 32},
      {AllButOneBit(0xfffffffcu, 0xfffffffcu), 31},  // none
      {AllButOneBit(0xffffffffu, 0x7fffffffu), 32},  // the earlier entry equal to it
      // Two and three bits more: each of its supersets in turn, to the last.
      {AllButOneBit(0xfffffff9u, 0xfffffff8u), 30},
      {AllButOneBit(0xfffffff1u, 0xfffffff0u), 29},
      {AllButOneBit(0xfffffff8u, 0xfffffff8u), 30},  // none
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstCoveredEntry(c.flags), c.covered) << testing::PrintToString(c.flags);
  }
}

TEST(BigFileDuplicates, TheAnswerIsTheFirstEntryThatAnEarlierOneCovers) {
  // Random directories of one name, against the pairwise definition: both ways of checking
  // (comparing, looking supersets up) are taken, and covers and equal flags happen.
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    // Each entry is new, or an earlier one with a few bits cleared (covered) or set (not).
    std::vector<std::uint32_t> flags;
    const std::size_t count = 1 + random() % 200;
    while (flags.size() < count) {
      std::uint32_t f = random() | random();
      if (!flags.empty() && random() % 3 != 0) {
        f = flags[random() % flags.size()];
        for (std::uint32_t k = random() % 3; k-- > 0;) {
          const std::uint32_t bit = 1u << (random() % 32);
          f = random() % 2 == 0 ? f & ~bit : f | bit;
        }
      }
      flags.push_back(f);
    }
    std::size_t expected = flags.size();
    for (std::size_t j = 0; j < flags.size() && expected == flags.size(); ++j) {
      for (std::size_t i = 0; i < j; ++i) {
        if ((flags[i] & flags[j]) == flags[j]) {
          expected = j;
          break;
        }
      }
    }
    ASSERT_EQ(FirstCoveredEntry(flags), expected) << testing::PrintToString(flags);
  }
}

TEST(BigFileDuplicates, ComparisonsPerEntryStayTheSameAsADirectoryOfOneNameGrows) {
  // Flags that hold i in their upper half and its complement in the lower one: no entry covers
  // another, so each must be checked against every earlier one of its name.
  auto perEntry = [](std::uint32_t n) {
    std::vector<std::uint32_t> flags;
    for (std::uint32_t i = 0; i < n; ++i) flags.push_back(i << 16 | (~i & 0xffffu));
    std::uint64_t comparisons = 0;
    EXPECT_EQ(FirstCoveredEntry(flags, UINT64_MAX, &comparisons), flags.size());
    return double(comparisons) / n;
  };
  const double small = perEntry(4096);
  const double large = perEntry(65536);
  EXPECT_LE(small, 2.0);
  EXPECT_LE(large, 2.0);
}

// Files of 15 bits without bit 31, each followed by one of `bits` bits with bit 31, which none of
// them covers; all different.
std::vector<std::uint32_t> MixedBitCounts(std::uint32_t pairs, int bits) {
  std::vector<std::uint32_t> flags;
  std::uint32_t rest = (1u << (bits - 1)) - 1;  // the other bits, stepped through every choice
  for (std::uint32_t i = 0; i < pairs; ++i) {
    flags.push_back(i << 1 | (~i & 0x7fffu) << 16);
    flags.push_back(1u << 31 | rest << 1);
    const std::uint32_t low = rest & -rest;
    const std::uint32_t carried = rest + low;
    rest = carried | ((rest ^ carried) >> 2) / low;
  }
  return flags;
}

TEST(BigFileDuplicates, EntriesOfMixedBitCountsCostTheSamePerEntryAtAnySize) {
  // One bit fewer than the earlier entries: their few supersets are looked up.
  for (const std::uint32_t pairs : {2048u, 32768u}) {
    const std::vector<std::uint32_t> flags = MixedBitCounts(pairs, 14);
    std::uint64_t comparisons = 0;
    EXPECT_EQ(FirstCoveredEntry(flags, UINT64_MAX, &comparisons), flags.size());
    EXPECT_LE(double(comparisons) / flags.size(), 20.0) << pairs;
  }
}

TEST(BigFileDuplicates, ACheckBeyondItsBudgetStopsThereAndAnswersSo) {
  // Eight bits against fifteen: too many supersets to look up, so each is compared with every
  // earlier entry, and a directory of many such entries costs what its budget allows.
  struct Case {
    std::uint32_t pairs;
    std::size_t answer;
  };
  for (const Case c : {Case{64, 128}, Case{32768, kTooManyToCheck}}) {
    const std::vector<std::uint32_t> flags = MixedBitCounts(c.pairs, 8);
    const std::uint64_t budget = 256 * flags.size();
    std::uint64_t comparisons = 0;
    EXPECT_EQ(FirstCoveredEntry(flags, budget, &comparisons), c.answer) << c.pairs;
    EXPECT_LE(comparisons, budget) << c.pairs;
  }
}

// An archive whose root holds files of one empty name with these flags.
std::string OneNameArchive(const std::vector<std::uint32_t>& flags) {
  std::string listing(4, '\0');
  StoreI32(&listing, 0, static_cast<std::int32_t>(flags.size()));
  for (const std::uint32_t entryFlags : flags) {
    std::string entry(20, '\0');
    StoreI32(&entry, 4, static_cast<std::int32_t>(entryFlags));
    listing += entry;
  }
  std::string bytes = std::string(kBigFileHeader) + '\x1a' + std::string(16, '\0');
  StoreI32(&bytes, 24, 32);                                              // the listing
  StoreI32(&bytes, 28, static_cast<std::int32_t>(32 + listing.size()));  // the data
  return bytes + listing;
}

TEST(BigFileDuplicates, ADirectoryOfOneEmptyNameOpensWhenNoEntryCoversAnother) {
  // File entries without the directory bit: the complement of i in bits 1 to 15, i above.
  auto flags = [](std::uint32_t n, bool covered) {
    std::vector<std::uint32_t> result;
    for (std::uint32_t i = 0; i < n; ++i) {
      result.push_back(covered && i == n - 1 ? 2u : (i << 17 | (~i & 0x7fffu) << 1));
    }
    return result;
  };
  TempDir dir;
  for (const bool covered : {false, true}) {
    CBigFile file;
    file.Init(kBigFileLibraryVersion);
    const std::string path =
        dir.Write("one_name.bf", OneNameArchive(flags(5000, covered))).string();
    EXPECT_EQ(file.OpenArchive(path.c_str(), 0), covered ? 0 : 1);
    if (covered) {
      EXPECT_EQ(file.LastError().detail, 6);
    }
  }
}

TEST_F(BigFileWarningTest, ADirectoryOfOneNameTooCostlyToCheckIsRefusedWithALine) {
  struct Case {
    std::uint32_t pairs;
    bool opens;
  };
  for (const Case c : {Case{200, true}, Case{20000, false}}) {
    CBigFile file;
    file.Init(kBigFileLibraryVersion);
    const std::string path =
        m_Dir.Write("mixed.bf", OneNameArchive(MixedBitCounts(c.pairs, 8))).string();
    m_Log.clear();
    EXPECT_EQ(file.OpenArchive(path.c_str(), 0), c.opens ? 1 : 0) << c.pairs;
    const char* const refusal = "40000 entries of one name in a directory are too many to check";
    const bool line = m_Log.text().find(refusal) != std::string::npos;
    EXPECT_EQ(line, !c.opens) << m_Log.text();
    if (!c.opens) {
      EXPECT_EQ(file.LastError().detail, 6);
    }
  }
}

}  // namespace

namespace {

// Streams that end where the next entry starts ----------------------------------------------------

// "a.bin" holding `stored` as its stream, listed at `listed`, and "b.bin" after it: a megabyte of
// plain data that a reader of "a.bin" must never count as its own.
std::string FollowedBy(const std::string& stored, bool compressed, std::int32_t listed) {
  CBigFileWriter writer;
  writer.AddStoredEntry("a.bin", stored, compressed, listed);
  writer.AddFile("b.bin", std::string(1 << 20, 'b'), false);
  return writer.Build();
}

TEST(BigFileListedSize, AnEntrysStreamEndsWhereTheNextEntrysDataStarts) {
  const std::string level = LzssCompress(std::string(188, 'l'));
  const auto bound = static_cast<std::int32_t>(LzssLargestDecodedSize(std::int64_t(level.size())));
  CBigFileWriter sameStart;
  sameStart.AddStoredEntry("a.bin", "", false, 0);
  sameStart.AddFile("b.bin", "bytes", false);
  CBigFileWriter last;
  last.AddFile("a.bin", "a", false);
  last.AddStoredEntry("b.bin", "bytes", false, 5);
  struct Case {
    const char* name;
    std::string bytes;
    bool opens;
  };
  const Case cases[] = {
      {"compressed, listed at 140 MB", FollowedBy(level, true, 140000000), false},
      {"compressed, past its own stream's bound", FollowedBy(level, true, bound + 1), false},
      {"compressed, at its own stream's bound", FollowedBy(level, true, bound), true},
      // Its bytes are in the file: the next entry's first is its last, as its offset reads.
      {"stored, listed into the next entry", FollowedBy(std::string(188, 'l'), false, 189), true},
      {"stored, listed at its bytes", FollowedBy(std::string(188, 'l'), false, 188), true},
      {"an empty entry where the next one starts", sameStart.Build(), true},
      {"the last entry runs to the file's end", last.Build(), true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    CBigFile archive;
    archive.Init(kBigFileLibraryVersion);
    const std::string path = dir.Write("followed.bf", c.bytes).string();
    ASSERT_EQ(archive.OpenArchive(path.c_str(), 0), 1) << c.name;
    int handle = 0;
    EXPECT_EQ(archive.Open("a.bin", &handle, kBigFileBinaryMode), c.opens ? 1 : 0) << c.name;
    if (!c.opens) {
      const bool compressed = std::string_view(c.name).starts_with("compressed");
      EXPECT_EQ(archive.LastError().code, compressed ? kBigFileDecoderFailed : kBigFileReadFailed)
          << c.name;
      EXPECT_EQ(archive.LastError().detail, 0) << c.name;
    }
    // The next entry serves whatever its neighbour claims.
    ASSERT_EQ(archive.Open("b.bin", &handle, kBigFileBinaryMode), 1) << c.name;
    EXPECT_GT(archive.GetSize(handle), 0) << c.name;
  }
}

// Entries that share bytes, as a packer that stores equal bytes once lists them: each is read at
// its own offset from the data base, however many entries start among its bytes, and gives the
// file's bytes there (a plain one) or what its stream decodes to (a compressed one). Only bytes
// the file does not hold refuse an entry.
TEST(BigFileSharedBytes, EveryEntryReadsItsBytesWhereverOthersLie) {
  const std::string whole = Pixels(2000, 11);  // 4000 bytes
  const std::string packedData = kScript.substr(0, 3000);
  CBigFileWriter writer;
  ASSERT_TRUE(writer.AddFile("whole.bin", whole, false));
  ASSERT_TRUE(writer.AddFile("x/packed.bin", packedData, true));
  const auto size = static_cast<std::int32_t>(whole.size());
  struct Shared {
    const char* path;
    const char* of;
    std::int64_t skip;
    std::int32_t listed;
    bool compressed;
  };
  const std::string packed = LzssCompress(packedData);
  const auto packedSize = static_cast<std::int32_t>(packed.size());
  const Shared shared[] = {
      {"head.bin", "whole.bin", 0, 100, false},
      {"middle.bin", "whole.bin", 1000, 500, false},
      {"tail.bin", "whole.bin", size - 100, 100, false},
      {"same.bin", "whole.bin", 0, size, false},
      {"empty.bin", "whole.bin", size, 0, false},
      // Across the compressed entry's stream, which a plain entry reads as it is stored.
      {"span.bin", "whole.bin", 3000, 1000 + packedSize, false},
      {"y/again.bin", "x/packed.bin", 0, static_cast<std::int32_t>(packedData.size()), true},
  };
  for (const Shared& entry : shared) {
    ASSERT_TRUE(
        writer.AddSharedEntry(entry.path, entry.of, entry.skip, entry.listed, entry.compressed))
        << entry.path;
  }
  // One byte past the file's end: the one entry refused.
  ASSERT_TRUE(writer.AddSharedEntry("past.bin", "whole.bin", 3000, 1001 + packedSize, false));
  const std::string bytes = writer.Build();
  TempDir dir;
  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  ASSERT_EQ(archive.OpenArchive(dir.Write("shared.bf", bytes).c_str(), 0), 1);
  const std::size_t wholeAt = bytes.find(whole);
  ASSERT_NE(wholeAt, std::string::npos);
  ASSERT_EQ(bytes.size(), wholeAt + whole.size() + packed.size());
  auto expected = [&](const Shared& entry) {
    if (entry.compressed) return packedData;
    return bytes.substr(wholeAt + static_cast<std::size_t>(entry.skip),
                        static_cast<std::size_t>(entry.listed));
  };
  std::vector<Shared> all(std::begin(shared), std::end(shared));
  all.push_back({"whole.bin", "whole.bin", 0, size, false});
  all.push_back(
      {"x/packed.bin", "x/packed.bin", 0, static_cast<std::int32_t>(packedData.size()), true});
  for (const Shared& entry : all) {
    SCOPED_TRACE(entry.path);
    int handle = 0;
    ASSERT_EQ(archive.Open(entry.path, &handle, kBigFileBinaryMode), 1);
    std::string read(static_cast<std::size_t>(entry.listed) + 10, '\0');
    std::uint32_t got = 0;
    EXPECT_EQ(archive.Read(handle, read.data(), static_cast<std::uint32_t>(read.size()), &got), 1);
    read.resize(got);
    EXPECT_EQ(read, expected(entry));
    EXPECT_EQ(archive.IsEof(handle), 1);
    // A seek back and a read in small steps give the same bytes.
    ASSERT_EQ(archive.Seek(handle, 0, 0), 1);
    std::string again;
    for (char step[7]; archive.Read(handle, step, sizeof step, &got) == 1 && got > 0;) {
      again.append(step, got);
    }
    EXPECT_EQ(again, expected(entry));
    archive.Close(handle);
  }
  int handle = -1;
  EXPECT_EQ(archive.Open("past.bin", &handle, kBigFileBinaryMode), 0);
  EXPECT_EQ(archive.LastError().code, kBigFileReadFailed);
}

TEST(BigFileMalformedTree, NestedDirectoriesHoldNoMoreThanTheirListingGives) {
  // 255 directories, each the first of 1,024 entries its count claims, over 8 KB of zeros that
  // each count could take for its entries: every level claims the same bytes.
  std::string bytes(kBigFileHeader, sizeof kBigFileHeader - 1);
  bytes += static_cast<char>(kBigFileHeaderEnd);
  auto put = [&](std::int32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes += static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
  };
  put(255);
  put(0);
  put(32);  // the listing right after these fields
  put(0);
  for (int depth = 0; depth < 255; ++depth) {
    put(1024);
    put(1);
    bytes += 'd';
    put(static_cast<std::int32_t>(kBigFileDirectoryFlag));
  }
  bytes += std::string(8192, '\0');
  TempDir dir;
  const std::string path = dir.Write("nested.bf", bytes).string();
  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  std::uint64_t allocated = 0;
  {
    const CountedBytes counted;
    archive.OpenArchive(path.c_str(), 0);
    allocated = counted.Bytes();
  }
  EXPECT_LT(allocated, 64 * bytes.size()) << bytes.size() << " bytes of archive";
}

}  // namespace
