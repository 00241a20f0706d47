// Opening data files by name and using them through handles.
#include <atomic>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/bigfile/bigfile.h"
#include "file_manager_fixture.h"
#include "framework/log.h"
#include "platform/files/data_path.h"
#include "support/child_processes.h"
#include "support/debug_capture.h"
#include "support/planted_names.h"

namespace {

using filetest::ArchiveFile;
using filetest::GameFolderTest;
using testsupport::ReadFile;

class FileSearchTest : public GameFolderTest {};

TEST_F(FileSearchTest, DevelopmentModeTakesTheFirstFolderThatHoldsTheName) {
  struct Case {
    int language;
    int set;
    std::vector<std::string> folders;  // each holds X.TXT with its own folder as contents
    const char* served;
  };
  const std::vector<Case> cases = {
      {0, 2, {"LOC\\FR\\MED\\", "LOC\\FR\\CMN\\", "CMN\\MED\\", "CMN\\CMN\\"}, "LOC\\FR\\MED\\"},
      {0, 2, {"LOC\\FR\\CMN\\", "CMN\\MED\\", "CMN\\CMN\\"}, "LOC\\FR\\CMN\\"},
      {0, 2, {"CMN\\MED\\", "CMN\\CMN\\"}, "CMN\\MED\\"},
      {0, 2, {"LOC\\UK\\MED\\", "CMN\\CMN\\"}, "CMN\\CMN\\"},
      {1, 3, {"LOC\\UK\\HIG\\", "LOC\\FR\\MED\\"}, "LOC\\UK\\HIG\\"},
      {8, 1, {"LOC\\HU\\CMN\\", "CMN\\LOW\\"}, "LOC\\HU\\CMN\\"},
      // A data set outside 0 to 3 reads the common folders.
      {0, 7, {"LOC\\FR\\MED\\", "CMN\\CMN\\"}, "CMN\\CMN\\"},
      {0, 2, {"LOC\\FR\\MED\\"}, "LOC\\FR\\MED\\"},
      {0, 2, {"CMN\\HIG\\"}, "<missing>"},
  };
  Prepare(true);
  ASSERT_TRUE(m_Files.Init(nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.served);
    std::filesystem::remove_all(Root());
    for (const std::string& folder : c.folders) Write(folder + "X.TXT", folder);
    m_Files.SetLanguageIndex(c.language);
    m_Files.SetDataSetIndex(c.set);
    EXPECT_EQ(ReadAll("X.TXT"), c.served);
  }
}

TEST_F(FileSearchTest, NamesMatchInAnyCaseWithEitherSeparator) {
  Prepare(true);
  ASSERT_TRUE(m_Files.Init(nullptr));
  Write("loc\\fr\\med\\Scp\\Global.scp", "global");
  for (const char* name : {"SCP\\GLOBAL.SCP", "scp/global.scp", "Scp\\Global.scp"}) {
    EXPECT_EQ(ReadAll(name), "global") << name;
  }
  std::string path;
  ASSERT_TRUE(m_Files.FindFile(path, "SCP\\GLOBAL.SCP"));
  EXPECT_EQ(std::filesystem::path(path), m_Dir.path() / "game/loc/fr/med/Scp/Global.scp");
}

// While names are kept (a level's load), a name a reading open found opens again where it was
// found, with no search of the folders before it; a name gone from there is searched for again,
// and once the names are forgotten a file put in an earlier folder is found.
TEST_F(FileSearchTest, AKeptNameOpensWhereItWasFoundUntilItGoes) {
  Prepare(true);
  ASSERT_TRUE(m_Files.Init(nullptr));
  const std::filesystem::path common = Write("CMN\\CMN\\Scp\\Place.scp", "common");
  {
    const CFileManager::CFoundNames kept(m_Files);
    EXPECT_EQ(ReadAll("Scp\\Place.scp"), "common");
    const std::uint64_t before = platform::DataPathCallsSoFar();
    EXPECT_EQ(ReadAll("Scp\\Place.scp"), "common");
    EXPECT_EQ(platform::DataPathCallsSoFar(), before) << "the folders were searched again";
    std::filesystem::remove(common);
    Write("CMN\\MED\\Scp\\Place.scp", "set");
    EXPECT_EQ(ReadAll("Scp\\Place.scp"), "set");
  }
  Write("LOC\\FR\\MED\\Scp\\Place.scp", "language");
  EXPECT_EQ(ReadAll("Scp\\Place.scp"), "language");
}

TEST_F(FileSearchTest, AFolderOfTheNameDoesNotHideTheFile) {
  Prepare(true);
  ASSERT_TRUE(m_Files.Init(nullptr));
  std::filesystem::create_directories(m_Dir.path() / "game/LOC/FR/MED/X.TXT");
  Write("CMN\\CMN\\X.TXT", "file");
  EXPECT_EQ(ReadAll("X.TXT"), "file");
  std::string path;
  EXPECT_TRUE(m_Files.FindFile(path, "X.TXT"));
  EXPECT_NE(m_Files.OpenStream("X.TXT", std::ios::binary), nullptr);
}

// A data name that climbs out of the folder it is looked for in opens nothing, by handle, as a
// stream or by path, in development and in installed mode, from a caller's name or from the
// install description's file and archive names; a name that comes back into its folder opens
// what it reaches there. Nothing is written outside either.
TEST_F(FileSearchTest, ANameThatClimbsOutOfItsFolderOpensNothing) {
  Write("LOC\\FR\\MED\\A.TXT", "a");
  Write("secret.txt", "out of the folders");
  m_Dir.Write("secret.txt", "out of the root");
  WriteArchiveAt(m_Dir.path() / "evil.bf", {{"A.TXT", "from outside"}});
  const char* const outside[] = {
      "..\\..\\..\\..\\secret.txt",      "..\\..\\..\\SECRET.TXT",
      "Scp\\..\\..\\..\\..\\secret.txt", ".\\..\\..\\..\\secret.txt",
      "/..\\../..\\secret.txt",          "..\\..\\..\\..\\..\\..\\..\\etc\\hostname",
  };
  auto opensNothing = [&](const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadAll(name), "<missing>");
    std::string path;
    EXPECT_FALSE(m_Files.FindFile(path, name));
    EXPECT_EQ(m_Files.OpenStream(name, std::ios::in | std::ios::binary), nullptr);
  };
  for (const bool devMode : {true, false}) {
    SCOPED_TRACE(devMode ? "development" : "installed");
    Prepare(devMode);
    m_Files.Reset();
    if (devMode) {
      ASSERT_TRUE(m_Files.Init(nullptr));
    } else {
      EXPECT_FALSE(m_Files.Init("INS\\none.ins"));  // takes the installed mode
      for (const char* name : outside) ASSERT_TRUE(m_Files.AddFile(name, 255, 0));
      ASSERT_TRUE(m_Files.AddFile("SCP\\..\\A.TXT", 255, 0));
    }
    for (const char* name : outside) opensNothing(name);
    EXPECT_EQ(ReadAll("SCP\\..\\A.TXT"), "a");
    // Written nowhere outside.
    std::uint32_t handle = 0;
    EXPECT_FALSE(m_Files.Open(handle, "..\\..\\..\\..\\written.txt", "wb"));
    EXPECT_FALSE(std::filesystem::exists(m_Dir.path() / "written.txt"));
  }
  // An archive the description names out of its disc's folder is never opened.
  m_Files.Reset();
  ASSERT_TRUE(m_Files.AddBigFile("..\\..\\evil.bf", 0, 1));
  ASSERT_TRUE(m_Files.AddFile("A.TXT", 0, 1));
  EXPECT_EQ(ReadAll("A.TXT"), "<missing>");
  EXPECT_EQ(m_Files.OpenStream("A.TXT", std::ios::in | std::ios::binary), nullptr);
}

// What a second game or another user left at a data file's name holds nothing, as a folder of
// the name: the search goes on past it at once, a FIFO never waited on, a link never followed.
// An archive that is no regular file fails its open with the archive's "cannot open" code.
TEST_F(FileSearchTest, WhatIsNoRegularFileIsPassedOverWithoutWaiting) {
  for (const testsupport::PlantedCase& c : testsupport::kPlantedCases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir other;
    const auto victim = other.Write("victim.txt", "not the game's");

    Prepare(true);
    ASSERT_TRUE(m_Files.Init(nullptr));
    const auto file = Write("CMN\\CMN\\X.TXT", "file");
    ASSERT_TRUE(testsupport::Plant(c.kind, m_Dir.path() / "game/LOC/FR/MED/X.TXT", victim));
    ASSERT_TRUE(testsupport::Plant(c.kind, m_Dir.path() / "game/LOC/FR/MED/Y.TXT", victim));
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      std::string path;
      const auto stream = m_Files.OpenStream("X.TXT", std::ios::binary);
      return ReadAll("X.TXT") == "file" && m_Files.FindFile(path, "X.TXT") &&
             std::filesystem::path(path) == file && stream != nullptr &&
             std::string(std::istreambuf_iterator<char>(*stream), {}) == "file" &&
             ReadAll("Y.TXT") == "<missing>" && !m_Files.FindFile(path, "Y.TXT") &&
             m_Files.OpenStream("Y.TXT", std::ios::binary) == nullptr;
    }));
    m_Files.Reset();

    Prepare(false);
    const std::filesystem::path archive = m_Dir.path() / "game/cd1/cmn_cmn.bf";
    ASSERT_TRUE(testsupport::Plant(c.kind, archive, victim));
    ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
    ASSERT_TRUE(m_Files.AddFile("PIC.JPG", 0, 1));
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      CBigFile alone(8);
      alone.Init(kBigFileLibraryVersion);
      return ReadAll("PIC.JPG") == "<missing>" &&
             m_Files.OpenStream("PIC.JPG", std::ios::binary) == nullptr &&
             alone.OpenArchive(archive.c_str(), 0) == 0 &&
             alone.LastError().code == kBigFileCannotOpen;
    }));
    m_Files.Reset();
    EXPECT_EQ(testsupport::ReadFile(victim), "not the game's");
    std::filesystem::remove_all(m_Dir.path() / "game");
  }
}

TEST_F(FileSearchTest, InstalledModeTurnsSlashesOnlyForHandles) {
  Prepare(false);
  Write("CMN\\CMN\\SCP\\LEVEL.SCP", "level");
  ASSERT_TRUE(m_Files.AddFile("scp\\level.scp", 255, 0));
  EXPECT_EQ(ReadAll("SCP/Level.scp"), "level");
  std::string path;
  EXPECT_FALSE(m_Files.FindFile(path, "SCP/LEVEL.SCP"));
  EXPECT_TRUE(m_Files.FindFile(path, "Scp\\Level.scp"));
  EXPECT_EQ(std::filesystem::path(path), m_Dir.path() / "game/CMN/CMN/SCP/LEVEL.SCP");
}

TEST_F(FileSearchTest, FindFileAnswersOnlyLooseFiles) {
  Prepare(false);
  WriteArchive("cd1\\cmn_cmn.bf", {{"PIC.JPG", "jpeg"}});
  Write("LOC\\FR\\MED\\PIC.JPG", "loose copy");
  ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
  ASSERT_TRUE(m_Files.AddFile("PIC.JPG", 0, 1));
  std::string path;
  EXPECT_FALSE(m_Files.FindFile(path, "PIC.JPG"));
  EXPECT_FALSE(m_Files.FindFile(path, "NOT.LISTED"));
  EXPECT_EQ(ReadAll("PIC.JPG"), "jpeg");
}

class ArchiveSearchTest : public GameFolderTest {
 protected:
  void SetUp() override { Prepare(false); }
};

TEST_F(ArchiveSearchTest, ArchivesOfTheDiscAreTriedInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> listed;   // AddBigFile names, each an installed archive on disc 0
    std::vector<std::string> holding;  // archives on disk that hold the entry
    std::vector<std::string> onDisk;   // archives on disk without it
    const char* served;
  };
  const std::vector<Case> cases = {
      {"own language and set first",
       {"loc_FR_med.bf", "loc_FR_cmn.bf", "cmn_med.bf", "cmn_cmn.bf"},
       {"loc_FR_med.bf", "loc_FR_cmn.bf", "cmn_med.bf", "cmn_cmn.bf"},
       {},
       "loc_FR_med.bf"},
      {"entry missing in the first ones",
       {"loc_FR_med.bf", "loc_FR_cmn.bf", "cmn_med.bf", "cmn_cmn.bf"},
       {"cmn_cmn.bf"},
       {"loc_FR_med.bf", "loc_FR_cmn.bf", "cmn_med.bf"},
       "cmn_cmn.bf"},
      {"unlisted archives are skipped",
       {"cmn_med.bf", "cmn_cmn.bf"},
       {"loc_FR_med.bf", "cmn_cmn.bf"},
       {"cmn_med.bf"},
       "cmn_cmn.bf"},
      {"a listed archive missing on disk stops the search",
       {"loc_FR_med.bf", "loc_FR_cmn.bf", "cmn_cmn.bf"},
       {"cmn_cmn.bf"},
       {"loc_FR_med.bf"},
       "<missing>"},
      {"archive names compare exactly",
       {"LOC_FR_MED.BF", "cmn_cmn.bf"},
       {"LOC_FR_MED.BF", "cmn_cmn.bf"},
       {},
       "cmn_cmn.bf"},
      {"names of other languages and sets are not tried",
       {"loc_UK_med.bf", "cmn_low.bf"},
       {"loc_UK_med.bf", "cmn_low.bf"},
       {},
       "<missing>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Files.Reset();
    std::filesystem::remove_all(Root());
    for (const std::string& archive : c.holding) {
      WriteArchive("cd1\\" + archive, {{"Vyx\\Icon.vyx", archive}});
    }
    for (const std::string& archive : c.onDisk) {
      WriteArchive("cd1\\" + archive, {{"Vyx\\Other.vyx", "other"}});
    }
    for (const std::string& archive : c.listed)
      ASSERT_TRUE(m_Files.AddBigFile(archive.c_str(), 0, 1));
    ASSERT_TRUE(m_Files.AddFile("VYX\\ICON.VYX", 0, 1));
    EXPECT_EQ(ReadAll("vyx/icon.vyx"), c.served);
  }
}

// A listed archive that is missing or is no archive ends the search, however often it is asked
// for; the file manager logs nothing, its caller says what it could not open.
TEST_F(ArchiveSearchTest, AnArchiveThatCannotBeOpenedFailsTheOpenWithoutALogLine) {
  const struct {
    const char* name;
    const char* bytes;  // nullptr: no file
  } cases[] = {{"missing", nullptr}, {"not an archive", "not a big file at all"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_Files.Reset();
    std::filesystem::remove_all(Root());
    WriteArchive("cd1\\cmn_cmn.bf", {{"A.TXT", "a"}});
    if (c.bytes != nullptr) Write("cd1\\cmn_med.bf", c.bytes);
    ASSERT_TRUE(m_Files.AddBigFile("cmn_med.bf", 0, 1));
    ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
    ASSERT_TRUE(m_Files.AddFile("A.TXT", 0, 1));
    testsupport::DebugCapture log;
    ResetLog();
    OpenLog(nullptr, false, true);
    SetLogSwitch(true);
    // As a missing one, an unreadable archive ends the search.
    EXPECT_EQ(ReadAll("A.TXT"), "<missing>");
    EXPECT_EQ(ReadAll("A.TXT"), "<missing>");
    EXPECT_EQ(m_Files.OpenStream("A.TXT", std::ios::in | std::ios::binary), nullptr);
    SetLogSwitch(false);
    ResetLog();
    EXPECT_EQ(log.text(), "");
  }
}

TEST_F(ArchiveSearchTest, LanguageAndSetNameTheArchives) {
  m_Files.SetLanguageIndex(1);
  m_Files.SetDataSetIndex(1);
  WriteArchive("cd2\\loc_UK_low.bf", {{"A.TXT", "uk low"}});
  WriteArchive("LOC\\UK\\patch.bf", {{"B.TXT", "uk patch"}});
  ASSERT_TRUE(m_Files.AddBigFile("loc_UK_low.bf", 1, 1));
  ASSERT_TRUE(m_Files.AddFile("A.TXT", 1, 1));
  ASSERT_TRUE(m_Files.AddFile("B.TXT", 254, 0));
  EXPECT_EQ(ReadAll("A.TXT"), "uk low");
  EXPECT_EQ(ReadAll("B.TXT"), "uk patch");
}

TEST_F(ArchiveSearchTest, PatchArchiveFailureEndsTheSearch) {
  Write("LOC\\FR\\MED\\A.TXT", "loose");
  ASSERT_TRUE(m_Files.AddFile("A.TXT", 255, 0));
  ASSERT_TRUE(m_Files.AddFile("A.TXT", 254, 0));
  EXPECT_EQ(ReadAll("A.TXT"), "<missing>");  // no patch.bf
  WriteArchive("LOC\\FR\\patch.bf", {{"B.TXT", "b"}});
  EXPECT_EQ(ReadAll("A.TXT"), "<missing>");  // patch.bf without the entry
}

// One damaged entry is refused alone: the other files of its archive open, by handle and as
// streams.
TEST_F(ArchiveSearchTest, ADamagedEntryIsRefusedAloneAndItsArchiveServesTheOthers) {
  CBigFileWriter writer;
  ASSERT_TRUE(writer.AddFile("SCP\\GLOBAL.SCP", "global", false));
  ASSERT_TRUE(writer.AddStoredEntry("TXT\\QZR_NEW.BIN", "bank", false, 4000));
  ASSERT_TRUE(writer.AddStoredEntry("TXT\\PACKED.BIN", LzssCompress("bank"), true, 4000));
  ASSERT_TRUE(writer.AddFile("VYX\\ICON.VYX", std::string(300, 'i'), true));
  Write("cd1\\cmn_cmn.bf", writer.Build());
  ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
  for (const char* name :
       {"SCP\\GLOBAL.SCP", "TXT\\QZR_NEW.BIN", "TXT\\PACKED.BIN", "VYX\\ICON.VYX"}) {
    ASSERT_TRUE(m_Files.AddFile(name, 0, 1));
  }
  EXPECT_EQ(ReadAll("SCP\\GLOBAL.SCP"), "global");
  EXPECT_EQ(ReadAll("TXT\\QZR_NEW.BIN"), "<missing>");
  EXPECT_EQ(ReadAll("TXT\\PACKED.BIN"), "<missing>");
  EXPECT_EQ(ReadAll("VYX\\ICON.VYX"), std::string(300, 'i'));
  const auto mode = std::ios::in | std::ios::binary;
  EXPECT_EQ(m_Files.OpenStream("TXT\\QZR_NEW.BIN", mode), nullptr);
  EXPECT_EQ(m_Files.OpenStream("TXT\\PACKED.BIN", mode), nullptr);
  const auto stream = m_Files.OpenStream("SCP\\GLOBAL.SCP", mode);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), {}), "global");
}

TEST_F(ArchiveSearchTest, EntriesAreBytesWhateverTheMode) {
  const std::string text = "line one\r\nline two\r\n\x1a tail";
  WriteArchive("cd1\\cmn_cmn.bf", {{"PLAIN.TXT", text}, {"PACKED.TXT", text, true}});
  ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
  ASSERT_TRUE(m_Files.AddFile("PLAIN.TXT", 0, 1));
  ASSERT_TRUE(m_Files.AddFile("PACKED.TXT", 0, 1));
  for (const char* name : {"PLAIN.TXT", "PACKED.TXT"}) {
    std::uint32_t handle = 0;
    ASSERT_TRUE(m_Files.Open(handle, name, "rt")) << name;
    std::string data(100, '\0');
    data.resize(m_Files.Read(handle, data.data(), 100));
    EXPECT_EQ(data, text) << name;
    EXPECT_EQ(m_Files.Write(handle, "x", 1), 0) << name;  // archives are read-only
    m_Files.Close(handle);
  }
}

class HandleTest : public GameFolderTest {
 protected:
  void SetUp() override {
    Prepare(false);
    m_Data.resize(1000);
    for (std::size_t i = 0; i < m_Data.size(); ++i) m_Data[i] = static_cast<char>(i * 7);
    Write("CMN\\CMN\\LOOSE.BIN", m_Data);
    WriteArchive("cd1\\cmn_cmn.bf", {{"PLAIN.BIN", m_Data}, {"PACKED.BIN", m_Data, true}});
    ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
    ASSERT_TRUE(m_Files.AddFile("LOOSE.BIN", 255, 0));
    ASSERT_TRUE(m_Files.AddFile("PLAIN.BIN", 0, 1));
    ASSERT_TRUE(m_Files.AddFile("PACKED.BIN", 0, 1));
  }
  std::string m_Data;
};

TEST_F(HandleTest, ReadSeekTellSizeAndEndOnEachKindOfFile) {
  struct Case {
    const char* name;
    std::int32_t endOrigin;  // offset for 10 bytes before the end
  };
  for (const Case& c : {Case{"LOOSE.BIN", -10}, Case{"PLAIN.BIN", 10}, Case{"PACKED.BIN", 10}}) {
    SCOPED_TRACE(c.name);
    std::uint32_t handle = 0;
    ASSERT_TRUE(m_Files.Open(handle, c.name, "rb"));
    EXPECT_EQ(m_Files.GetSize(handle), 1000);
    EXPECT_EQ(m_Files.Tell(handle), 0);

    char buffer[64];
    ASSERT_TRUE(m_Files.Seek(handle, 500, 0));
    ASSERT_EQ(m_Files.Read(handle, buffer, 20), 20u);
    EXPECT_EQ(std::string(buffer, 20), m_Data.substr(500, 20));
    ASSERT_TRUE(m_Files.Seek(handle, -30, 1));
    EXPECT_EQ(m_Files.Tell(handle), 490);
    EXPECT_EQ(m_Files.GetSize(handle), 1000);  // and the position stays
    EXPECT_EQ(m_Files.Tell(handle), 490);

    ASSERT_TRUE(m_Files.Seek(handle, c.endOrigin, 2));
    EXPECT_EQ(m_Files.Tell(handle), 990);
    EXPECT_FALSE(m_Files.IsEof(handle));
    EXPECT_EQ(m_Files.Read(handle, buffer, 64), 10u);
    EXPECT_EQ(std::string(buffer, 10), m_Data.substr(990));
    EXPECT_TRUE(m_Files.IsEof(handle));

    // An origin other than 0 to 2: a loose file refuses it; an archive entry stands at its start.
    const bool loose = std::string_view(c.name) == "LOOSE.BIN";
    EXPECT_EQ(m_Files.Seek(handle, 5, 3), !loose);
    EXPECT_EQ(m_Files.Tell(handle), loose ? 1000 : 0);
    EXPECT_EQ(m_Files.Read(handle, nullptr, 10), 0u);
    EXPECT_EQ(m_Files.Read(handle, buffer, 0), 0u);
    m_Files.Close(handle);
    EXPECT_EQ(m_Files.Tell(handle), -1);
  }
}

TEST_F(HandleTest, NumbersCountUpAlsoForFailedOpens) {
  std::uint32_t first = 0;
  std::uint32_t failed = 0;
  std::uint32_t next = 0;
  ASSERT_TRUE(m_Files.Open(first, "LOOSE.BIN", "rb"));
  EXPECT_EQ(first, 1u);
  EXPECT_FALSE(m_Files.Open(failed, "NOT.LISTED", "rb"));
  EXPECT_EQ(failed, 2u);
  ASSERT_TRUE(m_Files.Open(next, "PLAIN.BIN", "rb"));
  EXPECT_EQ(next, 3u);
  std::uint32_t untouched = 77;
  EXPECT_FALSE(m_Files.Open(untouched, nullptr, "rb"));
  EXPECT_FALSE(m_Files.Open(untouched, "LOOSE.BIN", nullptr));
  EXPECT_EQ(untouched, 77u);

  // A failed or closed handle answers every operation with its failure value.
  m_Files.Close(first);
  char byte;
  for (std::uint32_t handle : {failed, first, 999u}) {
    EXPECT_EQ(m_Files.Read(handle, &byte, 1), 0u);
    EXPECT_EQ(m_Files.Write(handle, &byte, 1), -1);
    EXPECT_FALSE(m_Files.Seek(handle, 0, 0));
    EXPECT_EQ(m_Files.Tell(handle), -1);
    EXPECT_EQ(m_Files.GetSize(handle), 0);
    EXPECT_TRUE(m_Files.IsEof(handle));
    m_Files.Close(handle);
  }

  m_Files.Reset();  // closes `next` too
  EXPECT_EQ(m_Files.Tell(next), -1);
  EXPECT_EQ(m_Files.GetSize(next), 0);
  ASSERT_TRUE(m_Files.AddFile("LOOSE.BIN", 255, 0));
  std::uint32_t again = 0;
  ASSERT_TRUE(m_Files.Open(again, "LOOSE.BIN", "rb"));
  EXPECT_EQ(again, 1u);
}

TEST(FileManagerSettings, RootAndDataFolderGetABackslash) {
  CFileManager files;
  EXPECT_EQ(files.GetRoot(), "");
  files.SetRoot("");
  EXPECT_EQ(files.GetRoot(), "\\");
  files.SetRoot("C:\\Game\\");
  EXPECT_EQ(files.GetRoot(), "C:\\Game\\");
  files.SetRoot(nullptr);
  EXPECT_EQ(files.GetRoot(), "C:\\Game\\");
  files.SetDataFolder("datas");
  EXPECT_EQ(files.GetDataFolder(), "datas\\");
  EXPECT_STREQ(files.GetLanguageFolder(), "FR\\");
  EXPECT_STREQ(files.GetSetFolder(), "MED\\");
  files.SetLanguageIndex(40);  // out of range reads as the first language
  EXPECT_STREQ(files.GetLanguageFolder(), "FR\\");
  files.SetDataSetIndex(-1);
  EXPECT_STREQ(files.GetSetFolder(), "CMN\\");
}

TEST_F(HandleTest, WritingModesCreateInTheFirstFolderThatExists) {
  Prepare(true);
  ASSERT_TRUE(m_Files.Init(nullptr));
  std::filesystem::create_directories(m_Dir.path() / "game/CMN/MED/SAVE");
  std::uint32_t handle = 0;
  ASSERT_TRUE(m_Files.Open(handle, "SAVE\\NEW.DAT", "wb"));
  EXPECT_EQ(m_Files.Write(handle, "abc", 3), 3);
  EXPECT_EQ(m_Files.Write(handle, nullptr, 3), 0);
  m_Files.Close(handle);
  EXPECT_EQ(ReadFile(m_Dir.path() / "game/CMN/MED/SAVE/NEW.DAT"), "abc");

  std::filesystem::create_directories(m_Dir.path() / "game/LOC/FR/MED/Save");
  ASSERT_TRUE(m_Files.Open(handle, "SAVE\\NEW.DAT", "wb"));
  m_Files.Close(handle);
  EXPECT_TRUE(std::filesystem::exists(m_Dir.path() / "game/LOC/FR/MED/Save/NEW.DAT"));
  EXPECT_FALSE(m_Files.Open(handle, "NOFOLDER\\NEW.DAT", "wb"));
}

// A mode reaches the loose file as the caller gave it: a "+" mode reads back what it wrote, and
// a file opened by "w" is still put in place whole, only at its close.
TEST_F(HandleTest, WritingModesReadBackWhatTheirModeAllows) {
  Prepare(true);
  ASSERT_TRUE(m_Files.Init(nullptr));
  const std::string name = "game/CMN/MED/SAVE/NEW.DAT";
  const std::filesystem::path file = m_Dir / name;
  struct Case {
    const char* mode;
    const char* readBack;  // after writing "abc" and seeking to the start
    const char* closed;    // the file once closed
  } const cases[] = {
      {"wb", "", "abc"},    {"w+b", "abc", "abc"}, {"wb+", "abc", "abc"},
      {"w+", "abc", "abc"}, {"ab", "", "oldabc"},  {"a+b", "oldabc", "oldabc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    m_Dir.Write(name, "old");
    std::uint32_t handle = 0;
    ASSERT_TRUE(m_Files.Open(handle, "SAVE\\NEW.DAT", c.mode));
    EXPECT_EQ(m_Files.Write(handle, "abc", 3), 3);
    EXPECT_TRUE(m_Files.Seek(handle, 0, 0));
    char buffer[16] = {};
    const std::uint32_t got = m_Files.Read(handle, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got), c.readBack);
    if (c.mode[0] == 'w') {
      EXPECT_EQ(ReadFile(file), "old");  // not yet in place
    }
    m_Files.Close(handle);
    EXPECT_EQ(ReadFile(file), c.closed);
  }
}

// The sound refill reads through its handles on a thread of its own while the main thread
// opens and closes other files.
TEST_F(HandleTest, AReaderThreadReadsWhileHandlesComeAndGo) {
  std::uint32_t loose = 0;
  std::uint32_t packed = 0;
  ASSERT_TRUE(m_Files.Open(loose, "LOOSE.BIN", "rb"));
  ASSERT_TRUE(m_Files.Open(packed, "PACKED.BIN", "rb"));
  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0};
  std::atomic<int> rounds{0};
  std::thread reader([&] {
    std::string buffer(m_Data.size(), '\0');
    while (!done.load() || rounds.load() < 20) {
      for (std::uint32_t handle : {loose, packed}) {
        m_Files.Seek(handle, 0, 0);
        const std::uint32_t got =
            m_Files.Read(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        if (got != buffer.size() || buffer != m_Data) ++mismatches;
      }
      ++rounds;
    }
  });
  for (int i = 0; i < 300; ++i) {
    std::uint32_t handle = 0;
    const char* name = i % 3 == 0 ? "LOOSE.BIN" : (i % 3 == 1 ? "PLAIN.BIN" : "NOT.LISTED");
    if (m_Files.Open(handle, name, "rb")) {
      char byte;
      EXPECT_EQ(m_Files.Read(handle, &byte, 1), 1u);
      m_Files.Close(handle);
    }
  }
  done = true;
  reader.join();
  EXPECT_EQ(mismatches.load(), 0);
  m_Files.Close(loose);
  m_Files.Close(packed);
}

}  // namespace
