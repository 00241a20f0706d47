// The install description and the placement rules it feeds: which place serves a listed file.
#include <string>
#include <vector>

#include "file_manager_fixture.h"
#include "framework/log.h"
#include "support/debug_capture.h"

namespace {

using filetest::GameFolderTest;

class InstallDescriptionTest : public GameFolderTest {
 protected:
  void SetUp() override {
    Prepare(false);
    Write("LOC\\FR\\MED\\A.TXT", "a");
    Write("LOC\\FR\\MED\\B.TXT", "b");
    Write("LOC\\FR\\MED\\C.TXT", "c");
  }
};

TEST_F(InstallDescriptionTest, CrlfLinesAndALastLineWithoutLineEndAreApplied) {
  WriteInstall(
      "SetGameVersion(1.2.3)\r\n"
      "AddBigFile(\"cmn_cmn.bf\",0,1)\r\n"
      "AddFile(\"A.TXT\",255,0)\r\n"
      "AddFile(\"b.txt\",255,0)");
  ASSERT_TRUE(m_Files.Init("INS\\Install.ins"));
  EXPECT_EQ(m_Engine->GameVersion().m_Major, 1);
  EXPECT_EQ(m_Engine->GameVersion().m_Minor, 2);
  EXPECT_EQ(m_Engine->GameVersion().m_Build, 3);
  EXPECT_EQ(ReadAll("A.TXT"), "a");
  EXPECT_EQ(ReadAll("B.TXT"), "b");
  EXPECT_EQ(ReadAll("C.TXT"), "<missing>");  // on disk but not listed
}

TEST_F(InstallDescriptionTest, VersionLineIsOptionalAndMayBePartial) {
  struct Case {
    const char* firstLine;
    std::int32_t major, minor, build;
  };
  for (const Case& c : {Case{"", 0, 0, 0}, Case{"SetGameVersion(7)\n", 7, 0, 0},
                        Case{"SetGameVersion( 4.-5.6)\n", 4, -5, 6}}) {
    SCOPED_TRACE(c.firstLine);
    m_Files.Reset();
    m_Engine->SetGameVersion(0, 0, 0);
    WriteInstall(std::string(c.firstLine) + "AddFile(\"A.TXT\",255,0)\n");
    ASSERT_TRUE(m_Files.Init("INS\\Install.ins"));
    EXPECT_EQ(m_Engine->GameVersion().m_Major, c.major);
    EXPECT_EQ(m_Engine->GameVersion().m_Minor, c.minor);
    EXPECT_EQ(m_Engine->GameVersion().m_Build, c.build);
    EXPECT_EQ(ReadAll("A.TXT"), "a");
  }
}

TEST_F(InstallDescriptionTest, ReadingStopsAtTheFirstLineOutOfOrderOrOutOfPattern) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> found;
    std::vector<std::string> missing;
  };
  const std::string longName(260, 'N');
  const std::vector<Case> cases = {
      {"big file after file",
       "AddFile(\"A.TXT\",255,0)\nAddBigFile(\"x.bf\",0,1)\nAddFile(\"B.TXT\",255,0)\n",
       {"A.TXT"},
       {"B.TXT"}},
      {"blank line",
       "AddFile(\"A.TXT\",255,0)\n\nAddFile(\"B.TXT\",255,0)\n",
       {"A.TXT"},
       {"B.TXT"}},
      {"blank before the name",
       "AddFile( \"A.TXT\",255,0)\nAddFile(\"B.TXT\",255,0)\n",
       {},
       {"A.TXT", "B.TXT"}},
      {"blanks before numbers", "AddFile(\"A.TXT\", 255,\t0)\n", {"A.TXT"}, {}},
      {"name of 260 characters",
       "AddFile(\"A.TXT\",255,0)\nAddFile(\"" + longName + "\",255,0)\nAddFile(\"B.TXT\",255,0)\n",
       {"A.TXT"},
       {"B.TXT"}},
      {"line longer than a read",
       "AddFile(\"A.TXT\",255,0)" + std::string(5000, ' ') + "\nAddFile(\"B.TXT\",255,0)\n",
       {"A.TXT"},
       {"B.TXT"}},
      // Numbers a line does not give keep those of the line before.
      {"missing numbers",
       "AddFile(\"A.TXT\",255,0)\nAddFile(\"B.TXT\")\nAddFile(\"C.TXT\",)\n",
       {"A.TXT", "B.TXT", "C.TXT"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Files.Reset();
    WriteInstall(c.text);
    ASSERT_TRUE(m_Files.Init("INS\\Install.ins"));
    for (const std::string& name : c.found) EXPECT_EQ(ReadAll(name.c_str()).size(), 1u) << name;
    for (const std::string& name : c.missing) EXPECT_EQ(ReadAll(name.c_str()), "<missing>") << name;
  }
}

// Where the reading stops before a statement it then loses, one line names the line and says
// why; a description read to its end, or whose reading stops where only blank lines and comments
// follow, says nothing.
TEST_F(InstallDescriptionTest, AReadingThatStopsEarlySaysWhereAndWhy) {
  ResetLog();
  OpenLog(nullptr, false, true);
  SetLogSwitch(true);
  struct Case {
    const char* name;
    std::string text;
    std::string said;  // empty: nothing is said
  };
  const std::string statements = "AddFile(\"A.TXT\",255,0)\n";
  const std::vector<Case> cases = {
      {"read to its end", "SetGameVersion(1.0.0)\n" + statements, ""},
      {"last line without its end", "AddFile(\"A.TXT\",255,0)", ""},
      {"blank line", statements + "\nAddFile(\"B.TXT\",255,0)\n", "ligne 2 (ligne vide) : \"\""},
      {"comment", statements + "; textes\nAddFile(\"B.TXT\",255,0)\n",
       "ligne 2 (ce n'est ni AddBigFile ni AddFile) : \"; textes\""},
      {"byte order mark", "\xEF\xBB\xBF" + statements,
       "ligne 1 (marque d'ordre des octets en tete) : \"\xEF\xBB\xBF"
       "AddFile"},
      {"cut before the name", statements + "AddFile(\"",
       "ligne 2 (AddFile illisible (nom vide, de plus de 259 caracteres ou sans guillemets)) : "
       "\"AddFile(\"\""},
      {"archive after a file", statements + "AddBigFile(\"x.bf\",0,1)\n",
       "ligne 2 (AddBigFile apres le premier AddFile, ou illisible)"},
      {"line longer than a read",
       "AddFile(\"A.TXT\",255,0)" + std::string(5000, ' ') + "\nAddFile(\"B.TXT\",255,0)\n",
       "ligne 1 (ligne de plus de 4095 caracteres) : \"" + std::string(80, ' ') + "...\""},
      {"a statement after blank lines and a comment",
       statements + "\n\n; x\n  AddFile(\"B\",1,1)\n", "ligne 2 (ligne vide) : \"\""},
      // Nothing lost: nothing said.
      {"an empty line at the end", statements + "\n", ""},
      {"blank lines and comments to the end", statements + "\n \r\n; AddFile is below\n\t\n", ""},
      {"a long line of blanks at the end", statements + std::string(9000, ' ') + "\n\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::DebugCapture log;
    m_Files.Reset();
    WriteInstall(c.text);
    ASSERT_TRUE(m_Files.Init("INS\\Install.ins"));
    // Lines before the stop are applied.
    if (c.name != std::string("byte order mark")) {
      EXPECT_EQ(ReadAll("A.TXT"), "a");
    }
    if (c.said.empty()) {
      EXPECT_EQ(log.text(), "");
      continue;
    }
    // One line, whatever the pieces the log hands on.
    EXPECT_EQ(log.text().find("Attention"), log.text().rfind("Attention")) << log.text();
    EXPECT_EQ(log.text().find('\n'), log.text().size() - 1) << log.text();
    EXPECT_NE(log.text().find("Attention( CFileManager \\ Init ) : lecture de INS\\Install.ins "
                              "arretee a la " +
                              c.said),
              std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("les fichiers des lignes suivantes sont inconnus du jeu !"),
              std::string::npos);
  }
  SetLogSwitch(false);
  ResetLog();
}

TEST_F(InstallDescriptionTest, InitFailures) {
  EXPECT_FALSE(m_Files.Init("INS\\Install.ins"));  // no description anywhere
  EXPECT_FALSE(m_Files.Init(nullptr));

  WriteInstall("AddBigFile(\"a.bf\",2,1)\nAddBigFile(\"b.bf\",3,1)\nAddFile(\"A.TXT\",255,0)\n");
  EXPECT_FALSE(m_Files.Init("INS\\Install.ins"));  // disc above 2
  // The first statement before it lacked its numbers: disc 255.
  m_Files.Reset();
  WriteInstall("AddBigFile(\"a.bf\")\n");
  EXPECT_FALSE(m_Files.Init("INS\\Install.ins"));

  // A file at a location other than a disc, the patch archive or a loose file fails Init as a
  // disc above 2 does.
  m_Files.Reset();
  WriteInstall("AddFile(\"A.TXT\",255,0)\nAddFile(\"B.TXT\",7,0)\nAddFile(\"C.TXT\",255,0)\n");
  EXPECT_FALSE(m_Files.Init("INS\\Install.ins"));
  EXPECT_EQ(ReadAll("C.TXT"), "<missing>");

  m_Files.Reset();
  WriteInstall("AddFile(\"A.TXT\",255,0)\n");
  ASSERT_TRUE(m_Files.Init("ins\\install.INS"));   // any case on disk
  EXPECT_FALSE(m_Files.Init("INS\\Install.ins"));  // read once
}

TEST_F(InstallDescriptionTest, DescriptionIsFoundInTheFirstFolderThatHoldsIt) {
  Write("LOC\\FR\\CMN\\INS\\Install.ins", "AddFile(\"A.TXT\",255,0)\n");
  WriteInstall("AddFile(\"B.TXT\",255,0)\n");
  ASSERT_TRUE(m_Files.Init("INS\\Install.ins"));
  EXPECT_EQ(ReadAll("A.TXT"), "a");
  EXPECT_EQ(ReadAll("B.TXT"), "<missing>");
}

TEST_F(InstallDescriptionTest, DevelopmentModeReadsNoDescription) {
  Prepare(true);
  WriteInstall("garbage");
  EXPECT_TRUE(m_Files.Init(nullptr));
  EXPECT_EQ(ReadAll("C.TXT"), "c");  // every file in the folders
}

TEST_F(InstallDescriptionTest, AddRefusesBadArguments) {
  EXPECT_FALSE(m_Files.AddBigFile(nullptr, 0, 1));
  EXPECT_FALSE(m_Files.AddBigFile("a.bf", 3, 1));
  EXPECT_TRUE(m_Files.AddBigFile("a.bf", 2, 1));
  EXPECT_FALSE(m_Files.AddFile(nullptr, 255, 0));
  for (int location : {3, 100, 253}) {
    EXPECT_FALSE(m_Files.AddFile("A.TXT", static_cast<std::uint8_t>(location), 0)) << location;
  }
}

// One data file served by four places: the patch archive, an installed archive of disc 0, an
// archive read from disc 1 and a loose file. The AddFile calls and the mounted discs decide.
class PlacementTest : public GameFolderTest {
 protected:
  static constexpr const char* kName = "SND\\A.WAV";

  void SetUp() override {
    Prepare(false);
    WriteArchive("LOC\\FR\\patch.bf", {{kName, "patch"}});
    WriteArchive("cd1\\loc_FR_med.bf", {{kName, "disc0"}});
    WriteArchiveAt(m_Dir.path() / "disc2" / "datas" / "loc_FR_med.bf", {{kName, "disc1"}});
    Write(std::string("LOC\\FR\\MED\\") + kName, "loose");
    ASSERT_TRUE(m_Files.AddBigFile("loc_FR_med.bf", 0, 1));
    ASSERT_TRUE(m_Files.AddBigFile("loc_FR_med.bf", 1, 0));
  }
  void MountDisc2() { ASSERT_EQ(m_Files.SetDiscDrive(2, (m_Dir / "disc2").string()), 2); }
};

TEST_F(PlacementTest, LocationListsAndMountedDiscsChooseThePlace) {
  struct Add {
    int location;
    int inArchive;
  };
  struct Case {
    const char* name;
    std::vector<Add> adds;
    bool disc2Mounted;
    const char* served;
  };
  const std::vector<Case> cases = {
      {"installed archive needs no disc", {{0, 1}}, false, "disc0"},
      {"no disc mounted: the first location", {{0, 1}, {1, 1}}, false, "disc0"},
      {"a mounted disc wins from the end", {{0, 1}, {1, 1}}, true, "disc1"},
      {"patch replaces the list", {{0, 1}, {255, 1}, {254, 0}}, true, "patch"},
      {"loose after patch changes nothing", {{0, 1}, {254, 0}, {255, 0}}, false, "patch"},
      {"disc after patch, not mounted", {{254, 0}, {1, 1}}, false, "patch"},
      {"disc after patch, mounted", {{254, 0}, {1, 1}}, true, "disc1"},
      {"loose file", {{255, 0}}, false, "loose"},
      {"in-archive flag kept from the first add", {{255, 0}, {0, 1}}, false, "loose"},
      {"loose replaces discs, flag stays in-archive", {{0, 1}, {255, 0}}, false, "<missing>"},
      {"disc not installed and not mounted", {{1, 1}}, false, "<missing>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Files.Reset();
    ASSERT_TRUE(m_Files.AddBigFile("loc_FR_med.bf", 0, 1));
    ASSERT_TRUE(m_Files.AddBigFile("loc_FR_med.bf", 1, 0));
    if (c.disc2Mounted) MountDisc2();
    for (const Add& add : c.adds) {
      ASSERT_TRUE(m_Files.AddFile(kName, static_cast<std::uint8_t>(add.location),
                                  static_cast<std::uint8_t>(add.inArchive)));
    }
    EXPECT_EQ(ReadAll(kName), c.served);
  }
}

TEST_F(PlacementTest, ADiscMountedOnTheSameFolderAsAnotherTakesItsPlace) {
  ASSERT_TRUE(m_Files.AddFile(kName, 1, 1));
  MountDisc2();
  EXPECT_EQ(ReadAll(kName), "disc1");
  EXPECT_EQ(m_Files.SetDiscDrive(3, (m_Dir / "disc2").string()), 3);  // disc 2 loses it
  EXPECT_EQ(ReadAll(kName), "<missing>");
  MountDisc2();
  EXPECT_EQ(m_Files.SetDiscDrive(2, ""), 2);  // forgotten
  EXPECT_EQ(ReadAll(kName), "<missing>");
  EXPECT_EQ(m_Files.SetDiscDrive(0, "x"), 0);
  EXPECT_EQ(m_Files.SetDiscDrive(4, "x"), 0);
}

TEST_F(PlacementTest, LooseFilesOfADiscAreReadFromItsDataFolder) {
  m_Dir.Write("disc2/datas/CMN/CMN/MOVIE.HNM", "from disc");
  ASSERT_TRUE(m_Files.AddFile("MOVIE.HNM", 1, 0));
  EXPECT_EQ(ReadAll("MOVIE.HNM"), "<missing>");
  std::string path;
  EXPECT_FALSE(m_Files.FindFile(path, "MOVIE.HNM"));
  MountDisc2();
  EXPECT_EQ(ReadAll("movie.hnm"), "from disc");
  ASSERT_TRUE(m_Files.FindFile(path, "MOVIE.HNM"));
  EXPECT_EQ(std::filesystem::path(path), m_Dir.path() / "disc2/datas/CMN/CMN/MOVIE.HNM");
}

}  // namespace
