/*
 * Packs a folder tree into an archive and reads each entry back through CBigFile, checks the ways
 * packing fails, and drives CBigFileWriter directly. Those writer tests cover which names it
 * refuses, how a shared entry points into stored data, and the exact bytes of a one-file archive.
 * PackFolder walks the source and asks a predicate which paths to compress; the writer collects
 * files, folders and shared entries, and Build lays them out. Reading needs OpenArchive to succeed
 * before any Open, and each opened handle is closed after its read.
 */
#include "tools/bigfile_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "core/bigfile/bigfile.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

// Opens the entry, sizes the string to what GetSize reports, reads into it and trims it to the
// count actually read. An entry that does not open yields "<missing>" rather than an empty string,
// so an empty entry and a missing one stay apart.
std::string ReadEntry(CBigFile& archive, const char* path, std::int32_t mode = kBigFileBinaryMode) {
  int handle = 0;
  if (archive.Open(path, &handle, mode) == 0) return "<missing>";
  std::string out(static_cast<std::size_t>(archive.GetSize(handle)), '\0');
  std::uint32_t got = 0;
  archive.Read(handle, out.data(), static_cast<std::uint32_t>(out.size()), &got);
  archive.Close(handle);
  out.resize(got);
  return out;
}

TEST(PackFolder, EveryFileReadsBackAndChosenOnesAreCompressed) {
  TempDir source;
  const std::string script(5000, 's');
  source.Write("Global.scp", script);
  source.Write("readme.txt", "plain text\r\n");
  source.Write("Levels/Town/Town.scp", "-- town\n" + script);
  source.Write("Levels/Town/sky.raw", std::string(3000, '\x11'));
  // An empty folder tree, so packing has to cope with folders that hold no file.
  std::filesystem::create_directories(source / "Empty/Inner");

  TempDir out;
  std::string error;
  // Only the two .scp files are compressed; the size check keeps a path that is exactly ".scp"
  // from counting.
  ASSERT_TRUE(PackFolder(
      source.path(), out / "data.bf",
      [](const std::string& path) { return path.size() > 4 && path.ends_with(".scp"); }, &error))
      << error;

  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  ASSERT_EQ(archive.OpenArchive((out / "data.bf").c_str(), 0), 1);
  // Lookups ignore case and accept either separator: Global.scp is found as GLOBAL.SCP, and
  // Levels/Town/Town.scp as levels\\town\\town.scp.
  EXPECT_EQ(ReadEntry(archive, "GLOBAL.SCP"), script);
  EXPECT_EQ(ReadEntry(archive, "readme.txt"), "plain text\r\n");
  EXPECT_EQ(ReadEntry(archive, "levels\\town\\town.scp"), "-- town\n" + script);
  EXPECT_EQ(ReadEntry(archive, "Levels/Town/sky.raw"), std::string(3000, '\x11'));

  // Only a compressed entry refuses text mode.
  EXPECT_EQ(ReadEntry(archive, "Global.scp", kBigFileTextMode), "<missing>");
  // The failed open leaves its reason in LastError, which tells a refused compressed entry apart
  // from a missing one.
  EXPECT_EQ(archive.LastError().code, kBigFileCompressedText);
  EXPECT_EQ(ReadEntry(archive, "Levels/Town/sky.raw", kBigFileTextMode), std::string(3000, '\x11'));
  // Uncompressed, the entries hold 5000 + 12 + 5008 + 3000 = 13020 bytes, so an archive under
  // 10000 bytes shows the two scripts were stored compressed.
  EXPECT_LT(std::filesystem::file_size(out / "data.bf"), 2 * script.size());
}

TEST(PackFolder, Failures) {
  TempDir source;
  TempDir out;
  std::string error;
  // Every failure case passes a null predicate and reuses the same error string, so each check
  // looks for its own phrase.
  EXPECT_FALSE(PackFolder(source / "missing", out / "a.bf", nullptr, &error));
  EXPECT_NE(error.find("not a folder"), std::string::npos);

  // Names that differ only in case cannot share an archive folder.
  source.Write("a.txt", "1");
  source.Write("A.TXT", "2");
  EXPECT_FALSE(PackFolder(source.path(), out / "b.bf", nullptr, &error));
  EXPECT_NE(error.find("named alike"), std::string::npos);

  source.Write("ok/x.txt", "x");
  // The output's parent folders do not exist and are not created, so the write fails.
  EXPECT_FALSE(PackFolder(source / "ok", out / "no/such/folder/c.bf", nullptr, &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

TEST(BigFileWriter, RefusesNamesThatClash) {
  CBigFileWriter writer;
  // Names are compared without regard to case, and adding a file brings its folder into being,
  // which is why "DIR" is accepted as the dir made here.
  EXPECT_TRUE(writer.AddFile("dir/a.txt", "a", false));
  EXPECT_TRUE(writer.AddDirectory("DIR"));                  // the same folder, already there
  EXPECT_FALSE(writer.AddFile("Dir/A.TXT", "b", true));     // a file of that name exists
  EXPECT_FALSE(writer.AddFile("dir/a.txt/b", "c", false));  // through a file
  EXPECT_FALSE(writer.AddDirectory("dir/a.txt"));
  EXPECT_FALSE(writer.AddFile("dir/", "d", false));  // no name
  EXPECT_FALSE(writer.AddFile("", "e", false));
  // A backslash separates folders as a slash does, so this adds b.txt under the existing dir.
  EXPECT_TRUE(writer.AddFile("dir\\b.txt", "f", false));
  // An entry sharing another's data: only over a file entry that holds its own, under a free name.
  EXPECT_TRUE(writer.AddSharedEntry("dir/c.txt", "DIR/A.TXT", 0, 1, false));
  EXPECT_FALSE(writer.AddSharedEntry("dir/d.txt", "dir/c.txt", 0, 1, false));  // shares itself
  EXPECT_FALSE(writer.AddSharedEntry("dir/d.txt", "dir", 0, 1, false));
  EXPECT_FALSE(writer.AddSharedEntry("dir/d.txt", "dir/none.txt", 0, 1, false));
  // b.txt is already a file in dir, so a shared entry cannot take that name.
  EXPECT_FALSE(writer.AddSharedEntry("dir/b.txt", "dir/a.txt", 0, 1, false));
}

// A shared entry's record points into the data of the entry it shares, which is stored once.
TEST(BigFileWriter, ASharedEntryPointsIntoTheDataItShares) {
  CBigFileWriter writer;
  ASSERT_TRUE(writer.AddFile("b", "0123456789", false));
  ASSERT_TRUE(writer.AddSharedEntry("a", "b", 4, 3, false));  // listed first, placed after "b"
  const std::string bytes = writer.Build();
  // The ten data bytes appear once, as the last bytes of the archive, although two entries read
  // from them.
  EXPECT_EQ(bytes.find("0123456789"), bytes.size() - 10);
  // The 12 bytes after the name a and its four-byte marker are a's record, in the size, plain,
  // offset order of the layout test: 3 bytes, plain, at offset 4. So a reads "456" from b's only
  // copy.
  const std::size_t record = bytes.find("a\x02") + 5;
  EXPECT_EQ(bytes.substr(record, 12), std::string("\x03\0\0\0\0\0\0\0\x04\0\0\0", 12));
}

TEST(BigFileWriter, LayoutMatchesTheFormat) {
  CBigFileWriter writer;
  writer.AddFile("d/x", "xyz", false);
  const std::string bytes = writer.Build();
  // The header's two offsets, 0x20 and 0x46, are 32 and 70: the byte counts before the root's
  // listing (16 + 16) and before the data (32 + 13 + 13 + 12).
  const std::string expected = std::string("ZelkBF - 2.02.0\x1a", 16) +
                               std::string(
                                   "\x01\0\0\0"
                                   "\x01\0\0\0"
                                   "\x20\0\0\0"
                                   "\x46\0\0\0",
                                   16) +  // counts, offsets
                               std::string(
                                   "\x01\0\0\0"
                                   "\x01\0\0\0"
                                   "d"
                                   "\x01\0\0\0",
                                   13) +  // root: folder d
                               std::string(
                                   "\x01\0\0\0"
                                   "\x01\0\0\0"
                                   "x"
                                   "\x02\0\0\0",
                                   13) +  // d: file x
                               std::string(
                                   "\x03\0\0\0"
                                   "\0\0\0\0"
                                   "\0\0\0\0",
                                   12) +  // size, plain, offset
                               "xyz";
  EXPECT_EQ(bytes, expected);
}

}  // namespace
