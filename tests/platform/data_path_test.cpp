#include "platform/files/data_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/file_lock.h"
#include "support/child_processes.h"
#include "support/planted_names.h"
#include "support/temp_dir.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

class DataPathTest : public testing::Test {
 protected:
  std::string Under(const std::string& windowsTail) const {
    return m_Dir.path().string() + windowsTail;
  }
  TempDir m_Dir;
};

TEST_F(DataPathTest, MatchesEveryComponentWithoutRegardToCase) {
  m_Dir.Write("Data/LOC/FR/MED/SCP/Global.scp", "x");
  struct Case {
    const char* asked;
    const char* expected;
  };
  for (const Case c :
       {Case{"\\data\\loc\\fr\\med\\scp\\GLOBAL.SCP", "/Data/LOC/FR/MED/SCP/Global.scp"},
        Case{"/DATA/Loc/fr/MED/scp/global.Scp", "/Data/LOC/FR/MED/SCP/Global.scp"},
        Case{"\\Data\\LOC\\FR\\MED\\SCP\\Global.scp", "/Data/LOC/FR/MED/SCP/Global.scp"},
        Case{"\\data\\loc\\", "/Data/LOC/"},
        // Written as on disc or not, a path comes back the same: doubled separators
        // made one, "." and ".." kept, a folder's separator kept.
        Case{"\\Data\\\\LOC\\.\\FR\\..\\FR\\MED\\", "/Data/LOC/./FR/../FR/MED/"},
        Case{"\\data\\\\loc\\.\\fr\\..\\FR\\med\\", "/Data/LOC/./FR/../FR/MED/"},
        Case{"/Data//LOC/FR", "/Data/LOC/FR"}}) {
    EXPECT_EQ(platform::ResolveDataPath(Under(c.asked)).string(), Under(c.expected)) << c.asked;
  }
}

// A path costs the same calls under a shallow folder as under a deep one: found as written, by
// another case, missing, and after a folder is renamed.
TEST_F(DataPathTest, CallsDoNotGrowWithTheFoldersAbove) {
  struct Case {
    const char* asked;
    const char* expected;
  };
  const Case cases[] = {
      {"\\Data\\LOC\\FR\\SCP\\Global.scp", "/Data/LOC/FR/SCP/Global.scp"},
      {"\\data\\loc\\fr\\scp\\GLOBAL.SCP", "/Data/LOC/FR/SCP/Global.scp"},
      {"\\Data\\LOC\\FR\\SCP\\Missing.scp", "/Data/LOC/FR/SCP/Missing.scp"},
      {"\\Data\\LOC\\UK\\SCP\\Global.scp", "/Data/LOC/UK/SCP/Global.scp"},
  };
  const std::string roots[] = {"/s", "/d/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16"};
  std::vector<std::uint64_t> calls[2];
  for (int r = 0; r < 2; ++r) {
    m_Dir.Write(roots[r].substr(1) + "/Data/LOC/FR/SCP/Global.scp", "x");
    const auto resolve = [&](const Case& c) {
      const std::uint64_t before = platform::DataPathCallsSoFar();
      EXPECT_EQ(platform::ResolveDataPath(Under(roots[r] + c.asked)).string(),
                Under(roots[r] + c.expected))
          << c.asked;
      calls[r].push_back(platform::DataPathCallsSoFar() - before);
    };
    for (const Case& c : cases) resolve(c);
    // A folder renamed while the game runs is found under its new name.
    std::filesystem::rename(m_Dir / (roots[r].substr(1) + "/Data/LOC"),
                            m_Dir / (roots[r].substr(1) + "/Data/Loc"));
    resolve({"\\Data\\LOC\\FR\\SCP\\Global.scp", "/Data/Loc/FR/SCP/Global.scp"});
  }
  EXPECT_EQ(calls[0], calls[1]);
}

TEST_F(DataPathTest, ExactNameWinsThenFirstInByteOrder) {
  m_Dir.Write("dir/Readme", "1");
  m_Dir.Write("dir/README", "2");
  m_Dir.Write("dir/readme", "3");
  EXPECT_EQ(platform::ResolveDataPath(Under("/dir/readme")).string(), Under("/dir/readme"));
  EXPECT_EQ(platform::ResolveDataPath(Under("/DIR/ReadMe")).string(), Under("/dir/README"));
}

TEST_F(DataPathTest, MissingPartsAreKeptAsWrittenInsideExistingFolders) {
  m_Dir.Write("Users/keep", "");
  EXPECT_EQ(platform::ResolveDataPath(Under("\\users\\Player\\Save.000")).string(),
            Under("/Users/Player/Save.000"));

  std::FILE* f = platform::OpenDataFile(Under("\\USERS\\Save.tmp"), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("saved", f);
  std::fclose(f);
  EXPECT_EQ(ReadFile(m_Dir / "Users/Save.tmp"), "saved");
}

TEST_F(DataPathTest, SeesFilesCreatedAfterAnEarlierLookup) {
  m_Dir.Write("Scp/a.scp", "");
  EXPECT_FALSE(platform::DataFileExists(Under("\\scp\\B.SCP")));
  m_Dir.Write("Scp/b.scp", "");
  EXPECT_TRUE(platform::DataFileExists(Under("\\scp\\B.SCP")));
  std::filesystem::remove(m_Dir / "Scp/b.scp");
  EXPECT_FALSE(platform::DataFileExists(Under("\\scp\\B.SCP")));
}

TEST_F(DataPathTest, RelativePathsStartAtTheCurrentFolder) {
  m_Dir.Write("game/Data/Txt/Bank.bin", "bank");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(m_Dir / "game");
  std::FILE* f = platform::OpenDataFile("..\\GAME\\data\\TXT\\bank.BIN", "rb");
  std::filesystem::current_path(cwd);
  ASSERT_NE(f, nullptr);
  char text[5] = {};
  EXPECT_EQ(std::fread(text, 1, 4, f), 4u);
  std::fclose(f);
  EXPECT_STREQ(text, "bank");
}

// A data name stays inside the folder it is looked for in, whatever its form: ".." at its start,
// in its middle or at its end, after ".", between separators of either kind, in names of any
// case. One that climbs out names nothing; one that comes back in names what it reaches. The
// root's own ".." is the root's.
TEST_F(DataPathTest, ADataNameStaysInsideItsRoot) {
  m_Dir.Write("game/data/Root/A.TXT", "a");
  m_Dir.Write("game/data/Root/Scp/Global.scp", "g");
  m_Dir.Write("game/data/secret.txt", "out");
  m_Dir.Write("game/outside.txt", "out");
  const std::string root = Under("\\game\\data\\Root\\");
  const std::string real = Under("/game/data/Root/");
  struct Case {
    const char* name;
    const char* reaches;  // under the root; null: names nothing
  };
  const Case cases[] = {
      {"..\\secret.txt", nullptr},
      {"..\\..\\outside.txt", nullptr},
      {"..\\..\\..\\..\\..\\..\\..\\..\\etc\\hostname", nullptr},
      {"Scp\\..\\..\\secret.txt", nullptr},
      {"Scp\\Global.scp\\..\\..\\..\\secret.txt", nullptr},
      {".\\..\\secret.txt", nullptr},
      {"Scp/..\\../secret.txt", nullptr},
      {"\\..\\secret.txt", nullptr},
      {"/../secret.txt", nullptr},
      {"SCP\\..\\..\\ROOT\\A.TXT", nullptr},  // leaves, even to come back
      {"..", nullptr},
      {"Scp\\..\\A.TXT", "A.TXT"},
      {"scp\\..\\a.txt", "A.TXT"},
      {"Scp\\.\\..\\.\\A.TXT", "A.TXT"},
      {"SCP/./GLOBAL.SCP", "Scp/Global.scp"},
      {"Scp\\Global.scp\\..", "Scp"},
      {"Scp\\..", ""},
      {"...\\A.TXT", ".../A.TXT"},  // three dots are a name
      {"C:\\..\\A.TXT", "A.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::filesystem::path> path = platform::ResolveDataName(root, c.name);
    if (c.reaches == nullptr) {
      EXPECT_FALSE(path.has_value()) << *path;
    } else {
      ASSERT_TRUE(path.has_value());
      EXPECT_EQ(*path, std::filesystem::path(real + c.reaches));
    }
  }
  // The root's own ".." climbs as written; the name under it stays inside.
  const std::string up = Under("\\game\\data\\..\\data\\root\\");
  EXPECT_EQ(platform::ResolveDataName(up, "a.txt"),
            std::filesystem::path(Under("/game/data/../data/Root/A.TXT")));
  EXPECT_FALSE(platform::ResolveDataName(up, "..\\secret.txt").has_value());
}

TEST_F(DataPathTest, NothingToOpenIsAFailureNotACrash) {
  EXPECT_EQ(platform::OpenDataFile(Under("\\nowhere\\x"), "rb"), nullptr);
  EXPECT_EQ(platform::OpenDataFile(Under("\\x"), nullptr), nullptr);
  EXPECT_EQ(platform::ResolveDataPath("").string(), "");
}

// Every open by name, for reading, writing, appending or locking, opens only a regular file:
// what a second game or another user left at the name is refused at once, a FIFO never waited
// on, a link never followed, and nothing is created or emptied elsewhere.
TEST_F(DataPathTest, OnlyARegularFileOpensByName) {
  const std::filesystem::path name = m_Dir / "data.bin";
  for (const testsupport::PlantedCase& c : testsupport::kPlantedCases) {
    SCOPED_TRACE(c.what);
    const auto victim = m_Dir.Write("victim.txt", "untouched");
    ASSERT_TRUE(testsupport::Plant(c.kind, name, victim));
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      bool refused = true;
      for (const char* mode : {"rb", "rt", "r+", "wb", "ab", "a+"}) {
        std::FILE* file = platform::OpenRegularFile(name, mode);
        refused = refused && file == nullptr;
        if (file != nullptr) std::fclose(file);
      }
      platform::FileLock lock;
      return refused && platform::OpenDataFile(name.string(), "rb") == nullptr &&
             platform::OpenRegularStream(name, std::ios::binary) == nullptr && !lock.Wait(name);
    }));
    EXPECT_EQ(ReadFile(victim), "untouched");
    std::filesystem::remove_all(name);
  }

  // A regular file opens with each mode as fopen would: emptied by "w", added to by "a".
  m_Dir.Write("data.bin", "abc");
  for (const char* mode : {"rb", "r+", "ab"}) {
    std::FILE* file = platform::OpenRegularFile(name, mode);
    ASSERT_NE(file, nullptr) << mode;
    std::fclose(file);
  }
  std::FILE* file = platform::OpenRegularFile(name, "ab");
  ASSERT_NE(file, nullptr);
  std::fputs("d", file);
  std::fclose(file);
  auto stream = platform::OpenRegularStream(name, std::ios::binary);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), {}), "abcd");
  file = platform::OpenRegularFile(name, "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(ReadFile(name), "");
  EXPECT_EQ(platform::OpenRegularFile(name, "q"), nullptr);
}

}  // namespace
