// The install description and the placement rules it feeds: which place serves a listed file.
#include <string>
#include <vector>

#include "file_manager_fixture.h"
#include "framework/log.h"
#include "support/debug_capture.h"
#include "tools/install_writer.h"

namespace {

using filetest::GameFolderTest;

// Each test starts from an engine without the development flag, so Init reads the description, and
// three loose one-byte files A, B and C under the FR and MED folders; a file is served only when
// the description lists it.
class InstallDescriptionTest : public GameFolderTest {
 protected:
  // How the description found in the common folder is named in what is said of it.
  std::string Described() const {
    // Every problem line the manager reports must begin with this text, which the tests check with
    // find(...) == 0; it is the root joined with the common folder's path to the description.
    return "The install description " +
           (std::filesystem::path(Root()) / "CMN/CMN/INS/Install.ins").string();
  }
  void SetUp() override {
    // Prepare(false) matters: with the development flag set, Init reads no description at all (see
    // DevelopmentModeReadsNoDescription).
    Prepare(false);
    // Each file holds one byte, so a test can check that a file was found by its size alone.
    Write("LOC\\FR\\MED\\A.TXT", "a");
    Write("LOC\\FR\\MED\\B.TXT", "b");
    Write("LOC\\FR\\MED\\C.TXT", "c");
  }
};

TEST_F(InstallDescriptionTest, CrlfLinesAndALastLineWithoutLineEndAreApplied) {
  // The last line has no line end and must still be applied. B is listed in lower case yet read as
  // "B.TXT", so the case of names does not count.
  WriteInstall(
      "SetGameVersion(1.2.3)\r\n"
      "AddBigFile(\"cmn_cmn.bf\",0,1)\r\n"
      "AddFile(\"A.TXT\",255,0)\r\n"
      "AddFile(\"b.txt\",255,0)");
  // The description is named from the data folders, and Init finds it under CMN\CMN, where
  // WriteInstall puts it.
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
  // An empty first line leaves the version at 0.0.0, a single number sets the major alone, and a
  // blank before the first number and a negative minor are both read.
  for (const Case& c : {Case{"", 0, 0, 0}, Case{"SetGameVersion(7)\n", 7, 0, 0},
                        Case{"SetGameVersion( 4.-5.6)\n", 4, -5, 6}}) {
    SCOPED_TRACE(c.firstLine);
    // The version is zeroed and the manager reset for each case, so a case cannot pass on the
    // version or the list of the one before.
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
  // 260 characters is one more than the 259 a name may hold, as the problem text of a later test
  // says.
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
    // Found means one byte was read, since every file in SetUp holds one byte.
    for (const std::string& name : c.found) EXPECT_EQ(ReadAll(name.c_str()).size(), 1u) << name;
    for (const std::string& name : c.missing) EXPECT_EQ(ReadAll(name.c_str()), "<missing>") << name;
  }
}

// Where the reading stops before a statement it then loses, one line names the line and says
// why; a description read to its end, or whose reading stops where only blank lines and comments
// follow, says nothing. The file manager itself writes no log line: its caller says the lines.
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
  // Each case checks only a fragment of the problem line, taken from its start. Cases at the end
  // of the list lose no statement, so nothing is said about them.
  const std::vector<Case> cases = {
      {"read to its end", "SetGameVersion(1.0.0)\n" + statements, ""},
      {"last line without its end", "AddFile(\"A.TXT\",255,0)", ""},
      {"blank line", statements + "\nAddFile(\"B.TXT\",255,0)\n",
       "stops at line 2 (an empty line): \"\"; the 1 statement from there on is not read"},
      {"comment", statements + "; textes\nAddFile(\"B.TXT\",255,0)\n",
       "stops at line 2 (it is neither AddBigFile nor AddFile): \"; textes\"; the 1 statement"},
      {"byte order mark", "\xEF\xBB\xBF" + statements,
       "stops at line 1 (a byte order mark before its statement): \"\xEF\xBB\xBF"
       "AddFile"},
      {"cut before the name", statements + "AddFile(\"",
       "ends inside the statement of line 2: \"AddFile(\"\"; it is not read."},
      {"archive after a file", statements + "AddBigFile(\"x.bf\",0,1)\n",
       "stops at line 2 (an AddBigFile after the first AddFile, or one that cannot be read)"},
      {"a name of 260 characters",
       statements + "AddFile(\"" + std::string(260, 'N') + "\",255,0)\n",
       "stops at line 2 (an AddFile that cannot be read: its name empty, longer than 259 "
       "characters or without its quotes): \"AddFile(\"NNN"},
      {"line longer than a read",
       "AddFile(\"A.TXT\",255,0)" + std::string(5000, ' ') + "\nAddFile(\"B.TXT\",255,0)\n",
       "stops at line 1 (a piece of a line longer than 4095 characters): \"" +
           std::string(80, ' ') + "...\"; the 1 statement"},
      {"a statement after blank lines and a comment",
       statements + "\n\n; x\n  AddFile(\"B\",1,1)\n",
       "stops at line 2 (an empty line): \"\"; the 1 statement"},
      {"statements after a version line out of place",
       statements + "SetGameVersion(1.2.3)\nAddFile(\"B\",1,1)\n",
       "stops at line 2 (a SetGameVersion after the first line, or one without a number): "
       "\"SetGameVersion(1.2.3)\"; the 2 statements from there on are not read, and the files "
       "they list are unknown to the game."},
      // Nothing lost: nothing said.
      {"an empty line at the end", statements + "\n", ""},
      {"blank lines and comments to the end", statements + "\n \r\n; AddFile is below\n\t\n", ""},
      {"a long line of blanks at the end", statements + std::string(9000, ' ') + "\n\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so text from one case cannot show up in the next.
    testsupport::DebugCapture log;
    m_Files.Reset();
    WriteInstall(c.text);
    ASSERT_TRUE(m_Files.Init("INS\\Install.ins"));
    // Lines before the stop are applied.
    if (c.name != std::string("byte order mark")) {
      EXPECT_EQ(ReadAll("A.TXT"), "a");
    }
    EXPECT_EQ(log.text(), "");
    const std::vector<std::string> said = m_Files.DescriptionProblems();
    if (c.said.empty()) {
      // The message after << is built only when the expectation fails, which is when said is not
      // empty, so front() always has a line to return.
      EXPECT_TRUE(said.empty()) << said.front();
      continue;
    }
    // Exactly one line per stopped reading, starting with the description's name, containing the
    // expected reason and holding no line feed.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].find(Described()), 0u) << said[0];
    EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
    EXPECT_EQ(said[0].find('\n'), std::string::npos) << said[0];
  }
  // The log is switched off and reset so later tests start without it.
  SetLogSwitch(false);
  ResetLog();
}

// What the reading loses or refuses is said, one line naming the line, and a statement cut short
// or refused registers nothing. A statement that gives fewer fields than its own is read as its
// fields are kept from the statement before, and said.
TEST_F(InstallDescriptionTest, WhatTheReadingLosesOrRefusesIsSaidWithItsLine) {
  const std::string a = "AddFile(\"A.TXT\",255,0)\n";
  std::string joined = "AddFile(\"A.TXT\",255,0)";
  // Statements joined by lone '\r' form a single line, because a line ends only at '\n'. Only the
  // first is read, and the other 59 are reported as lost.
  for (int i = 0; i < 59; ++i) joined += "\rAddFile(\"F" + std::to_string(i) + "\",255,0)";
  joined += "\r";
  std::string longJoined = "AddFile(\"A.TXT\",255,0)";
  // With 300 joined statements the line runs past 4095 characters, so a second problem line, about
  // the overlong piece, follows the first.
  for (int i = 0; i < 300; ++i) longJoined += "\rAddFile(\"F" + std::to_string(i) + "\",255,0)";
  struct Case {
    const char* name;
    std::string text;
    bool read;                       // what Init answers
    std::vector<std::string> found;  // registered
    std::vector<std::string> said;   // one line each, in order
  };
  // A refusal makes Init answer false, and a statement after the refused one is not registered. A
  // statement cut short registers nothing, but Init still answers true.
  const std::vector<Case> cases = {
      {"a name alone",
       a + "AddFile(\"B.TXT\")\n",
       true,
       {"A.TXT", "B.TXT"},
       {"line 2: \"AddFile(\"B.TXT\")\" is not whole: it gives its name alone, and the location "
        "and flag of the statement before it (255, 0) stand."}},
      {"no flag",
       "AddBigFile(\"x.bf\",1,0)\nAddBigFile(\"y.bf\",2,)\n" + a,
       true,
       {"A.TXT"},
       {"line 2: \"AddBigFile(\"y.bf\",2,)\" is not whole: it gives no flag, and the flag of "
        "the statement before it (0) stands."}},
      {"a version of one number",
       "SetGameVersion(7)\n" + a,
       true,
       {"A.TXT"},
       {"line 1: \"SetGameVersion(7)\" is not whole: it gives 1 of the 3 numbers of the "
        "version, and the others are 0."}},
      {"an archive on disc 3",
       "AddBigFile(\"a.bf\",2,1)\nAddBigFile(\"b.bf\",3,1)\n" + a,
       false,
       {},
       {"line 2: \"AddBigFile(\"b.bf\",3,1)\" is refused (disc 3: an archive is on disc 0, "
        "1 or 2); the description is read no further."}},
      {"a file at 7",
       a + "AddFile(\"B.TXT\",7,0)\nAddFile(\"C.TXT\",255,0)\n",
       false,
       {"A.TXT"},
       {"line 2: \"AddFile(\"B.TXT\",7,0)\" is refused (location 7: a data file is on disc 0, "
        "1 or 2, in the patch archive (254) or loose under the root (255))"}},
      {"a file at 253",
       a + "AddFile(\"B.TXT\",253,1)\n",
       false,
       {"A.TXT"},
       {"line 2: \"AddFile(\"B.TXT\",253,1)\" is refused (location 253:"}},
      {"a file of a name alone after an archive on disc 1",
       "AddBigFile(\"x.bf\",1,0)\nAddFile(\"B.TXT\")\n",
       true,
       {"B.TXT"},
       {"line 2: \"AddFile(\"B.TXT\")\" is not whole: it gives its name alone, and the "
        "location and flag of the statement before it (1, 0) stand."}},
      {"a file of a name alone after an archive on disc 3 refused there",
       "AddBigFile(\"x.bf\",3,0)\nAddFile(\"B.TXT\")\n",
       false,
       {},
       {"line 1: \"AddBigFile(\"x.bf\",3,0)\" is refused (disc 3"}},
      {"255 cut to 25",
       a + "AddFile(\"B.TXT\",25",
       true,
       {"A.TXT"},
       {"ends inside the statement of line 2: \"AddFile(\"B.TXT\",25\"; it is not read."}},
      {"a name cut",
       a + "AddFile(\"SCP\\GLO",
       true,
       {"A.TXT"},
       {"ends inside the statement of line 2: \"AddFile(\"SCP\\GLO\""}},
      {"a version cut",
       "SetGameVersion(1.2",
       true,
       {},
       {"ends inside the statement of line 1: \"SetGameVersion(1.2\"; it is not read."}},
      {"a keyword cut", a + "AddF", true, {"A.TXT"}, {"ends inside the statement of line 2"}},
      {"lone carriage returns",
       joined,
       true,
       {"A.TXT"},
       {"line 1: \"AddFile(\"A.TXT\",255,0)\" holds 59 more statements after lone carriage "
        "returns, where a line ends at a line feed: they are not read."}},
      {"lone carriage returns past 4095 characters",
       longJoined,
       true,
       {"A.TXT"},
       {"line 1: \"AddFile(\"A.TXT\",255,0)\" holds ",
        "stops at line 1 (a piece of a line longer than 4095 characters, its lines ending with "
        "lone carriage returns, where a line ends at a line feed)"}},
      {"an empty description", "", true, {}, {" lists no data file."}},
      {"archives and blank lines alone",
       "AddBigFile(\"x.bf\",0,1)\n\n\n",
       true,
       {},
       {" lists no data file."}},
      {"carriage returns before line feeds",
       "SetGameVersion(1.2.3)\r\n" + std::string("AddFile(\"A.TXT\",255,0)\r\n"),
       true,
       {"A.TXT"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Files.Reset();
    WriteInstall(c.text);
    EXPECT_EQ(m_Files.Init("INS\\Install.ins"), c.read);
    std::vector<std::string> registered;
    // Names are taken in the order Registered() lists them and compared with found in that order.
    for (const auto& [name, entry] : m_Files.Registered().files) registered.push_back(name);
    EXPECT_EQ(registered, c.found);
    const std::vector<std::string> said = m_Files.DescriptionProblems();
    // The ternary is needed here because said may be empty when its size differs from the expected
    // one.
    ASSERT_EQ(said.size(), c.said.size()) << (said.empty() ? "" : said.front());
    for (std::size_t i = 0; i < said.size(); ++i) {
      EXPECT_EQ(said[i].find(Described()), 0u) << said[i];
      // Problem lines are matched in order, each by a fragment of its text.
      EXPECT_NE(said[i].find(c.said[i]), std::string::npos) << said[i];
    }
  }
}

// Every cut of a description that the install writer wrote, at every byte: what is registered is
// exactly the whole statements before the cut (never a name or a number cut short, nor a
// statement under the numbers of the one before), and a cut inside a statement is said with its
// line. The numbers are chosen so that a cut one reads as another: 255 as 25, 254 as 2, 12 as 1.
TEST_F(InstallDescriptionTest, EveryCutRegistersTheWholeStatementsBeforeItAndSaysACutOne) {
  InstallStatements statements;
  // The numbers are chosen so that a cut one would read as a different whole one: 12 cut to 1, 456
  // cut to 45, 254 to 2 and 255 to 25. SND\A.WAV is listed twice, on discs 1 and 2.
  statements.version = InstallStatements::Version{12, 3, 456};
  statements.archives = {{"loc_FR_med.bf", 0, true}, {"cmn_cmn.bf", 1, false}, {"c.bf", 2, true}};
  statements.files = {{"SCP\\GLOBAL.SCP", 255, false}, {"Txt\\qzr_new.bin", 0, true},
                      {"SND\\A.WAV", 1, true},         {"SND\\A.WAV", 2, true},
                      {"LVL\\Demo.lvl", 254, false},   {"Pano\\Hall.jp6", 255, false},
                      {"MOVIES\\Intro.hnm", 2, false}};
  std::string error;
  // BuildInstallDescription returns the text, or nothing and the reason in error.
  const std::optional<std::string> text = BuildInstallDescription(statements, &error);
  ASSERT_TRUE(text) << error;
  // Each statement line: where it starts and where its closing parenthesis ends it.
  struct Line {
    std::size_t start;
    std::size_t whole;
  };
  std::vector<Line> lines;
  // whole is one past the line's closing parenthesis, so a cut there keeps the statement whole
  // even though its line end is lost.
  for (std::size_t at = 0; at < text->size(); at = text->find('\n', at) + 1) {
    lines.push_back({at, text->find(')', at) + 1});
  }
  // One version line, then 3 archives and 7 files: 11 lines.
  ASSERT_EQ(lines.size(), 1 + statements.archives.size() + statements.files.size());

  // The cut runs up to the full length, and at the full length no statement is cut at all.
  for (std::size_t cut = 0; cut <= text->size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + ": \"" + text->substr(0, cut) + "\"");
    // The whole statements before the cut, registered one by one.
    CFileManager expected;
    bool version = false;
    int files = 0;
    // A cut equal to a line's start falls between lines: the line has not begun.
    std::size_t inside = 0;  // the line the cut falls in, from 1; 0 when between lines
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Example: for a line starting at 0 and whole at 22, cuts 1 to 21 fall inside it, while a
      // cut of 22 or more registers it.
      if (cut > lines[i].start && cut < lines[i].whole) inside = i + 1;
      if (cut < lines[i].whole) continue;
      if (i == 0) {
        version = true;
      } else if (i <= statements.archives.size()) {
        const InstallStatements::Archive& archive = statements.archives[i - 1];
        ASSERT_TRUE(expected.AddBigFile(archive.name.c_str(), std::uint8_t(archive.disc),
                                        archive.installed ? 1 : 0));
      } else {
        const InstallStatements::File& file = statements.files[i - 1 - statements.archives.size()];
        ASSERT_TRUE(expected.AddFile(file.name.c_str(), std::uint8_t(file.location),
                                     file.inArchive ? 1 : 0));
        ++files;
      }
    }
    m_Files.Reset();
    // The version is zeroed so that a cut inside the version line can be seen not to set a part of
    // it.
    m_Engine->SetGameVersion(0, 0, 0);
    WriteInstall(text->substr(0, cut));
    ASSERT_TRUE(m_Files.Init("INS\\Install.ins"));
    EXPECT_TRUE(m_Files.Registered() == expected.Registered());
    EXPECT_EQ(m_Engine->GameVersion().m_Major, version ? 12 : 0);
    EXPECT_EQ(m_Engine->GameVersion().m_Build, version ? 456 : 0);
    const std::vector<std::string> said = m_Files.DescriptionProblems();
    // There are three outcomes. A cut inside a statement is reported; with no whole AddFile yet,
    // the description lists no data file even when archives are whole; otherwise nothing is said.
    if (inside != 0) {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_NE(
          said[0].find("ends inside the statement of line " + std::to_string(inside) + ": \"" +
                       text->substr(lines[inside - 1].start,
                                    std::min<std::size_t>(cut - lines[inside - 1].start, 80))),
          std::string::npos)
          << said[0];
    } else if (files == 0) {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_NE(said[0].find("lists no data file"), std::string::npos) << said[0];
    } else {
      EXPECT_TRUE(said.empty()) << said.front();
    }
    // The first failing cut ends the test, so one fault does not repeat across hundreds of cuts.
    if (HasFailure()) return;
  }
}

TEST_F(InstallDescriptionTest, InitFailures) {
  // SetUp writes no description, and outside development mode a null name fails too.
  EXPECT_FALSE(m_Files.Init("INS\\Install.ins"));  // no description anywhere
  EXPECT_FALSE(m_Files.Init(nullptr));

  WriteInstall("AddBigFile(\"a.bf\",2,1)\nAddBigFile(\"b.bf\",3,1)\nAddFile(\"A.TXT\",255,0)\n");
  // A refusal makes Init fail even though AddFile lines follow it.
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
  // Reading stops at the refused B, so C, listed after it, is never registered.
  EXPECT_EQ(ReadAll("C.TXT"), "<missing>");

  m_Files.Reset();
  WriteInstall("AddFile(\"A.TXT\",255,0)\n");
  // The name is matched whatever its case on disk. A second Init on the same manager without a
  // Reset fails.
  ASSERT_TRUE(m_Files.Init("ins\\install.INS"));   // any case on disk
  EXPECT_FALSE(m_Files.Init("INS\\Install.ins"));  // read once
}

TEST_F(InstallDescriptionTest, DescriptionIsFoundInTheFirstFolderThatHoldsIt) {
  // The FR language's common folder is searched before CMN\CMN, so only its description, listing
  // A, is applied.
  Write("LOC\\FR\\CMN\\INS\\Install.ins", "AddFile(\"A.TXT\",255,0)\n");
  WriteInstall("AddFile(\"B.TXT\",255,0)\n");
  ASSERT_TRUE(m_Files.Init("INS\\Install.ins"));
  EXPECT_EQ(ReadAll("A.TXT"), "a");
  EXPECT_EQ(ReadAll("B.TXT"), "<missing>");
}

TEST_F(InstallDescriptionTest, DevelopmentModeReadsNoDescription) {
  // Prepare replaces the engine, because an engine installs itself only over none.
  Prepare(true);
  WriteInstall("garbage");
  // With the flag set, the garbage description is never parsed: Init accepts a null name and
  // serves every file in the folders, even the unlisted C.
  EXPECT_TRUE(m_Files.Init(nullptr));
  EXPECT_EQ(ReadAll("C.TXT"), "c");  // every file in the folders
}

TEST_F(InstallDescriptionTest, AddRefusesBadArguments) {
  EXPECT_FALSE(m_Files.AddBigFile(nullptr, 0, 1));
  // An archive takes disc 0, 1 or 2.
  EXPECT_FALSE(m_Files.AddBigFile("a.bf", 3, 1));
  EXPECT_TRUE(m_Files.AddBigFile("a.bf", 2, 1));
  EXPECT_FALSE(m_Files.AddFile(nullptr, 255, 0));
  // A file takes discs 0 to 2, 254 or 255, so 3, 100 and 253 are refused.
  for (int location : {3, 100, 253}) {
    EXPECT_FALSE(m_Files.AddFile("A.TXT", static_cast<std::uint8_t>(location), 0)) << location;
  }
}

// One data file served by four places: the patch archive, an installed archive of disc 0, an
// archive read from disc 1 and a loose file. The AddFile calls and the mounted discs decide.
class PlacementTest : public GameFolderTest {
 protected:
  // Each place holds this one name with contents naming the place, so the text read shows which
  // place served it.
  static constexpr const char* kName = "SND\\A.WAV";

  void SetUp() override {
    Prepare(false);
    // The disc-1 archive sits in its own folder and is reachable only once MountDisc2 mounts it.
    // SetDiscDrive numbers that disc 2, while the Add calls call it 1.
    WriteArchive("LOC\\FR\\patch.bf", {{kName, "patch"}});
    WriteArchive("cd1\\loc_FR_med.bf", {{kName, "disc0"}});
    WriteArchiveAt(m_Dir.path() / "disc2" / "datas" / "loc_FR_med.bf", {{kName, "disc1"}});
    Write(std::string("LOC\\FR\\MED\\") + kName, "loose");
    // One archive name is registered twice: installed on disc 0 (flag 1) and on disc 1 without
    // being installed (flag 0).
    ASSERT_TRUE(m_Files.AddBigFile("loc_FR_med.bf", 0, 1));
    ASSERT_TRUE(m_Files.AddBigFile("loc_FR_med.bf", 1, 0));
  }
  // SetDiscDrive answers the number it mounted.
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
  // As the cases show, the patch location (254) replaces the list, and a loose location added
  // after it is ignored. A disc added after it wins only when mounted, and the in-archive flag of
  // the first add stays: loose first serves the loose file, but disc first then loose serves
  // nothing.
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
    // The archives are registered again after each Reset, as SetUp does.
    ASSERT_TRUE(m_Files.AddBigFile("loc_FR_med.bf", 0, 1));
    ASSERT_TRUE(m_Files.AddBigFile("loc_FR_med.bf", 1, 0));
    if (c.disc2Mounted) MountDisc2();
    for (const Add& add : c.adds) {
      ASSERT_TRUE(m_Files.AddFile(kName, static_cast<std::uint8_t>(add.location),
                                  static_cast<std::uint8_t>(add.inArchive)));
    }
    // The contents name the place that served the file, or the read reports "<missing>".
    EXPECT_EQ(ReadAll(kName), c.served);
  }
}

TEST_F(PlacementTest, ADiscMountedOnTheSameFolderAsAnotherTakesItsPlace) {
  ASSERT_TRUE(m_Files.AddFile(kName, 1, 1));
  MountDisc2();
  EXPECT_EQ(ReadAll(kName), "disc1");
  // Mounting drive 3 on the same folder takes it away from drive 2, so the file of disc 1 cannot
  // be read.
  EXPECT_EQ(m_Files.SetDiscDrive(3, (m_Dir / "disc2").string()), 3);  // disc 2 loses it
  EXPECT_EQ(ReadAll(kName), "<missing>");
  MountDisc2();
  // An empty path forgets the mount.
  EXPECT_EQ(m_Files.SetDiscDrive(2, ""), 2);  // forgotten
  EXPECT_EQ(ReadAll(kName), "<missing>");
  // Drive numbers 0 and 4 are refused, and the answer is 0.
  EXPECT_EQ(m_Files.SetDiscDrive(0, "x"), 0);
  EXPECT_EQ(m_Files.SetDiscDrive(4, "x"), 0);
}

TEST_F(PlacementTest, LooseFilesOfADiscAreReadFromItsDataFolder) {
  // A loose file of disc 1 is looked for in the disc's "datas" folder, under the common folder
  // CMN\CMN.
  m_Dir.Write("disc2/datas/CMN/CMN/MOVIE.HNM", "from disc");
  ASSERT_TRUE(m_Files.AddFile("MOVIE.HNM", 1, 0));
  // While the disc is not mounted, the file is neither read nor found.
  EXPECT_EQ(ReadAll("MOVIE.HNM"), "<missing>");
  std::string path;
  EXPECT_FALSE(m_Files.FindFile(path, "MOVIE.HNM"));
  MountDisc2();
  // A lower-case name finds the file once the disc is mounted.
  EXPECT_EQ(ReadAll("movie.hnm"), "from disc");
  ASSERT_TRUE(m_Files.FindFile(path, "MOVIE.HNM"));
  // FindFile gives the full path on the mounted disc.
  EXPECT_EQ(std::filesystem::path(path), m_Dir.path() / "disc2/datas/CMN/CMN/MOVIE.HNM");
}

}  // namespace
