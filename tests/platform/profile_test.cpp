#include "platform/files/profile.h"

#include <gtest/gtest.h>

#include "platform/files/data_path.h"
#include "support/count_allocations.h"
#include "support/temp_dir.h"

namespace {

using platform::GetProfileString;
using platform::WriteProfileString;
using testsupport::ReadFile;

class ProfileTest : public testing::Test {
 protected:
  std::filesystem::path Ini(const std::string& contents) {
    return m_Dir.Write("config.ini", contents);
  }
  std::filesystem::path MissingIni() const { return m_Dir / "config.ini"; }

  testsupport::TempDir m_Dir;
};

TEST_F(ProfileTest, ReadsValuesByTheProfileRules) {
  struct Case {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"plain", "[OPTION]\nLOG=1\n", "OPTION", "LOG", "1"},
      {"names in any case", "[Option]\nlog=1\n", "OPTION", "LoG", "1"},
      {"blanks around names and value", "  [ OPTION ]  \n \t LOG  =   1 0 \t\n", "OPTION", "LOG",
       "1 0"},
      {"CRLF lines", "[OPTION]\r\nLOC=FR\r\n", "OPTION", "LOC", "FR"},
      {"last line without newline", "[OPTION]\nLOC=UK", "OPTION", "LOC", "UK"},
      {"empty value is a value", "[OPTION]\nLOG=\n", "OPTION", "LOG", ""},
      {"equals sign inside the value", "[A]\nK=a=b\n", "A", "K", "a=b"},
      {"double quotes removed", "[A]\nK= \"  a b \" \n", "A", "K", "  a b "},
      {"single quotes removed", "[A]\nK='x'\n", "A", "K", "x"},
      {"unmatched quotes kept", "[A]\nK=\"x'\n", "A", "K", "\"x'"},
      {"a lone quote kept", "[A]\nK=\"\n", "A", "K", "\""},
      {"first of two keys", "[A]\nK=1\nK=2\n", "A", "K", "1"},
      {"key in a repeated section", "[A]\nX=1\n[B]\nK=b\n[a]\nK=2\n", "A", "K", "2"},
      {"comment line is no key", "[A]\n;K=1\nK=2\n", "A", "K", "2"},
      {"text after the bracket", "[A] ; options\nK=1\n", "A", "K", "1"},
      {"UTF-8 mark before the first section", "\xEF\xBB\xBF[A]\nK=1\n", "A", "K", "1"},
      {"key of another section", "[A]\nK=1\n[B]\n", "B", "K", "default"},
      {"key before any section", "K=1\n[A]\n", "A", "K", "default"},
      {"section missing", "[A]\nK=1\n", "C", "K", "default"},
      {"line without equals sign", "[A]\nK\n", "A", "K", "default"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetProfileString(c.section, c.key, "default", Ini(c.file)), c.expected) << c.name;
  }
}

TEST_F(ProfileTest, DefaultLosesTrailingBlanksOnly) {
  EXPECT_EQ(GetProfileString("A", "K", " d \t ", MissingIni()), " d");
  EXPECT_EQ(GetProfileString("A", "K", "", MissingIni()), "");
}

TEST_F(ProfileTest, AnswersAreCutToTheBuffer) {
  const std::string longValue(300, 'v');
  const auto ini = Ini("[A]\nK=" + longValue + "\n");
  EXPECT_EQ(GetProfileString("A", "K", "", ini), std::string(259, 'v'));
  EXPECT_EQ(GetProfileString("A", "K", "", ini, 4), "vvv");
  EXPECT_EQ(GetProfileString("A", "K", "", ini, 1), "");
  EXPECT_EQ(GetProfileString("A", "K", "", ini, 0), "");
  EXPECT_EQ(GetProfileString("A", "missing", std::string(300, 'd'), ini), std::string(259, 'd'));
}

TEST_F(ProfileTest, WritesKeepEveryOtherLine) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  const Case cases[] = {
      {"key rewritten, its spelling kept",
       "; top\n[OPTION]\nLOG = 0 \nLOC=FR\n\n[INSTALL]\nPATH=C:\\x\n", "option", "log", "1",
       "; top\n[OPTION]\nLOG=1\nLOC=FR\n\n[INSTALL]\nPATH=C:\\x\n"},
      {"new key after the section's last line", "[A]\nX=1\n\n\n[B]\nY=2\n", "A", "Z", "3",
       "[A]\nX=1\nZ=3\n\n\n[B]\nY=2\n"},
      {"new key in an empty last section", "[A]", "a", "K", "v", "[A]\nK=v\n"},
      {"new section after a line without newline", "[A]\nX=1", "B", "K", "v",
       "[A]\nX=1\n[B]\nK=v\n"},
      {"CRLF file stays CRLF", "[A]\r\nX=1\r\n", "B", "K", "v", "[A]\r\nX=1\r\n[B]\r\nK=v\r\n"},
      {"UTF-8 mark kept", "\xEF\xBB\xBF[A]\nX=1\n", "A", "X", "2", "\xEF\xBB\xBF[A]\nX=2\n"},
      {"names written without their blanks", "", " A ", " K ", " v ", "[A]\nK= v \n"},
      {"empty value", "[A]\nK=1\n", "A", "K", "", "[A]\nK=\n"},
  };
  for (const Case& c : cases) {
    const auto ini = Ini(c.before);
    EXPECT_TRUE(WriteProfileString(c.section, c.key, c.value, ini)) << c.name;
    EXPECT_EQ(ReadFile(ini), c.after) << c.name;
  }
}

TEST_F(ProfileTest, WriteCreatesTheFileAndReadsBack) {
  const auto ini = MissingIni();
  EXPECT_TRUE(WriteProfileString("OPTION", "bUse32BitsScreen", "1", ini));
  EXPECT_TRUE(WriteProfileString("INSTALL", "PATH", "/opt/game", ini));
  EXPECT_TRUE(WriteProfileString("Option", "nVolume", "80", ini));
  EXPECT_EQ(ReadFile(ini), "[OPTION]\nbUse32BitsScreen=1\nnVolume=80\n[INSTALL]\nPATH=/opt/game\n");
  EXPECT_EQ(GetProfileString("option", "BUSE32BITSSCREEN", "", ini), "1");
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "config.ini.tmp"));
}

TEST_F(ProfileTest, RefusesTextThatWouldNotReadBack) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"A", "K", "1\n[INSTALL]\nPATH=/elsewhere"},
      {"A", "K", "1\r"},
      {"A\nB", "K", "1"},
      {"A]", "K", "1"},
      {"A", "K\nL", "1"},
      {"A", "", "1"},
      {"A", "  ", "1"},
      {"A", "K=L", "1"},
      {"A", "[K", "1"},
      {"A", ";K", "1"},
  };
  const std::string before = "[A]\nK=0\n";
  const auto ini = Ini(before);
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteProfileString(c.section, c.key, c.value, ini))
        << c.section << "/" << c.key << "/" << c.value;
  }
  EXPECT_EQ(ReadFile(ini), before);
}

TEST_F(ProfileTest, UnwritablePlacesFailWithoutHarm) {
  EXPECT_FALSE(WriteProfileString("A", "K", "1", m_Dir / "no-folder" / "config.ini"));
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "no-folder"));

  std::filesystem::create_directory(m_Dir / "folder.ini");
  EXPECT_FALSE(WriteProfileString("A", "K", "1", m_Dir / "folder.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(m_Dir / "folder.ini"));
  EXPECT_EQ(GetProfileString("A", "K", "d", m_Dir / "folder.ini"), "d");
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "folder.ini.tmp"));
}

// The temporary a write goes through is made new: what its name already holds is never written
// through, and a temporary left by a write that was cut off does not block the next one.
TEST_F(ProfileTest, AWriteMakesItsTemporaryNewWhateverTheNameHolds) {
  struct Case {
    const char* name;
    bool link;  // a symbolic link to another file, or a leftover file of that name
  };
  for (const Case c : {Case{"a link to another file", true}, Case{"a leftover file", false}}) {
    const std::filesystem::path ini = Ini("[A]\nK=old\n");
    const std::filesystem::path victim = m_Dir.Write("victim.txt", "untouched");
    std::filesystem::path temporary = ini;
    temporary += ".tmp";
    std::filesystem::remove(temporary);
    if (c.link) {
      std::filesystem::create_symlink(victim, temporary);
    } else {
      m_Dir.Write("config.ini.tmp", "[A]\nK=cut off\n");
    }
    EXPECT_TRUE(WriteProfileString("A", "K", "new", ini)) << c.name;
    EXPECT_EQ(ReadFile(ini), "[A]\nK=new\n") << c.name;
    EXPECT_FALSE(std::filesystem::is_symlink(ini)) << c.name;
    EXPECT_EQ(ReadFile(victim), "untouched") << c.name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary))) << c.name;
  }
}

// Reading and writing cost a few times the file, however many lines it holds.
TEST_F(ProfileTest, AFileOfLineEndsCostsAFewTimesItsBytes) {
  for (const char* end : {"\n", "\r\n"}) {
    std::string text;
    while (text.size() < (1u << 16)) text += end;
    const std::filesystem::path ini = Ini(text + "[A]" + end + "K=v" + end);
    std::uint64_t read = 0, written = 0;
    {
      const CountedBytes counted;
      EXPECT_EQ(GetProfileString("A", "K", "", ini), "v");
      read = counted.Bytes();
    }
    {
      const CountedBytes counted;
      EXPECT_TRUE(WriteProfileString("A", "K", "w", ini));
      written = counted.Bytes();
    }
    EXPECT_LT(read, 2 * text.size()) << "reading";
    EXPECT_LT(written, 4 * text.size()) << "writing";
    EXPECT_EQ(ReadFile(ini), text + "[A]" + end + "K=w" + end);
  }
}

// What each sync finds on the disk: the new text is synced before it replaces the old file,
// and the folder after the rename.
std::vector<std::string> g_Syncs;
std::filesystem::path g_Watched;

void RecordSync(bool folder) {
  std::filesystem::path temporary = g_Watched;
  temporary += ".tmp";
  g_Syncs.push_back(std::string(folder ? "folder" : "file") + " " + ReadFile(g_Watched) + "|" +
                    (std::filesystem::exists(temporary) ? ReadFile(temporary) : "-"));
}

TEST_F(ProfileTest, AWriteIsSyncedBeforeAndAfterItReplacesTheFile) {
  g_Watched = Ini("[A]\nK=old\n");
  g_Syncs.clear();
  platform::SetSyncObserver(&RecordSync);
  EXPECT_TRUE(WriteProfileString("A", "K", "new", g_Watched));
  platform::SetSyncObserver(nullptr);
  EXPECT_EQ(g_Syncs,
            (std::vector<std::string>{"file [A]\nK=old\n|[A]\nK=new\n", "folder [A]\nK=new\n|-"}));
}

}  // namespace
