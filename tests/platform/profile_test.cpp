#include "platform/files/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/count_rule.h"
#include "platform/files/data_path.h"
#include "platform/files/file_lock.h"
#include "support/child_processes.h"
#include "support/count_allocations.h"
#include "support/network_file_lock.h"
#include "support/planted_names.h"
#include "support/temp_dir.h"

namespace {

using platform::GetProfileString;
using platform::WriteProfileString;
using testsupport::ReadFile;

constexpr std::chrono::milliseconds kOneSecond(1000);

class ProfileTest : public testing::Test {
 protected:
  std::filesystem::path Ini(const std::string& contents) {
    return m_Dir.Write("config.ini", contents);
  }
  std::filesystem::path MissingIni() const { return m_Dir / "config.ini"; }
  std::vector<std::string> FolderNames() const { return testsupport::FolderNames(m_Dir.path()); }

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
      {"names written without their blanks", "", " A ", " K ", "v", "[A]\nK=v\n"},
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
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"config.ini", "config.ini.lock"}));
}

TEST_F(ProfileTest, RefusesTextThatWouldNotReadBack) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view section;
    std::string_view key;
    std::string_view value;
  };
  const Case cases[] = {
      // A zero byte ends the text every caller reads back.
      {"A", "K", "a\0b"sv},
      {"A", "K\0one"sv, "1"},
      {"A\0B"sv, "K", "1"},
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

// A value is written only as it reads back: one that reading would change (blanks around it, one
// pair of enclosing quotes, more characters than a caller's buffer of 259 takes) is refused as a
// line break is, and the file keeps its old value. Quotes, blanks and lengths short of those
// shapes are written and read back whole.
TEST_F(ProfileTest, AValueIsWrittenOnlyAsItReadsBack) {
  const struct {
    const char* what;
    std::string value;
    bool written;
  } cases[] = {
      {"plain", "80", true},
      {"empty", "", true},
      {"blanks inside", "a b\tc", true},
      {"a quote at one end", "\"80", true},
      {"quotes of two kinds around", "\"80'", true},
      {"quotes inside", "a \"b\" c", true},
      {"one quote alone", "'", true},
      {"259 characters", std::string(259, 'v'), true},
      {"a blank before", " 80", false},
      {"a blank after", "80 ", false},
      {"a tab after", "80\t", false},
      {"double quotes around", "\"80\"", false},
      {"single quotes around", "'80'", false},
      {"quotes around nothing", "\"\"", false},
      {"blanks around quotes", " '80' ", false},
      {"260 characters", std::string(260, 'v'), false},
      {"a line break", "80\nK=1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = "[A]\nK=old\n";
    const auto ini = Ini(before);
    platform::ProfileRefusal why = platform::ProfileRefusal::kNone;
    EXPECT_EQ(WriteProfileString("A", "K", c.value, ini, &why), c.written);
    if (c.written) {
      EXPECT_EQ(GetProfileString("A", "K", "default", ini), c.value);
    } else {
      EXPECT_EQ(why, platform::ProfileRefusal::kWouldNotReadBack);
      EXPECT_EQ(ReadFile(ini), before);
    }
  }
}

TEST_F(ProfileTest, UnwritablePlacesFailWithoutHarm) {
  EXPECT_FALSE(WriteProfileString("A", "K", "1", m_Dir / "no-folder" / "config.ini"));
  EXPECT_FALSE(std::filesystem::exists(m_Dir / "no-folder"));

  std::filesystem::create_directory(m_Dir / "folder.ini");
  EXPECT_FALSE(WriteProfileString("A", "K", "1", m_Dir / "folder.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(m_Dir / "folder.ini"));
  EXPECT_EQ(GetProfileString("A", "K", "d", m_Dir / "folder.ini"), "d");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"folder.ini", "folder.ini.lock"}));
}

// The temporary a write goes through is this write's own and made new: a link planted at a name
// of temporaries is never written through, a temporary left by a write that was cut off does not
// block the next one and is cleared, and a link at the fixed name earlier writes used is left be.
TEST_F(ProfileTest, AWriteMakesItsTemporaryNewWhateverTheNameHolds) {
  struct Case {
    const char* name;
    const char* planted;
    bool link;     // a symbolic link to another file, or a leftover file of that name
    bool cleared;  // gone after the write
  };
  const Case cases[] = {
      {"a link at the fixed name", "config.ini.tmp", true, false},
      {"a link at a temporary's name", "config.ini.1-2.tmp", true, true},
      {"a leftover of a write cut off", "config.ini.1-2.tmp", false, true},
  };
  for (const Case& c : cases) {
    const std::filesystem::path ini = Ini("[A]\nK=old\n");
    const std::filesystem::path victim = m_Dir.Write("victim.txt", "untouched");
    const std::filesystem::path planted = m_Dir / c.planted;
    std::filesystem::remove(planted);
    if (c.link) {
      std::filesystem::create_symlink(victim, planted);
    } else {
      m_Dir.Write(c.planted, "[A]\nK=cut off\n");
    }
    EXPECT_TRUE(WriteProfileString("A", "K", "new", ini)) << c.name;
    EXPECT_EQ(ReadFile(ini), "[A]\nK=new\n") << c.name;
    EXPECT_FALSE(std::filesystem::is_symlink(ini)) << c.name;
    EXPECT_EQ(ReadFile(victim), "untouched") << c.name;
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(planted)), !c.cleared)
        << c.name;
    std::filesystem::remove(planted);
  }
}

// Writers of one file at once, threads of one game or games side by side, each set keys of
// their own: every key whose write answered true is in the file.
TEST_F(ProfileTest, ManyWritersOfOneFileLoseNoKey) {
  constexpr int kWriters = 8;
  constexpr int kKeys = 12;
  const auto ini = Ini("[OPTION]\nLOG=1\n");
  // What is checked is that no key is lost: a loaded machine may keep a writer in the queue past
  // the game's bound, which would refuse its write.
  platform::SetLockWaitBound(std::chrono::minutes(1));
  const auto writeKeys = [&](const std::string& who, int writer) {
    bool all = true;
    for (int key = 0; key < kKeys; ++key) {
      const std::string name = who + std::to_string(writer) + "_" + std::to_string(key);
      all =
          WriteProfileString(key % 2 == 0 ? "OPTION" : who, name, std::to_string(key), ini) && all;
    }
    return all;
  };
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int writer = 0; writer < kWriters; ++writer) {
    threads.emplace_back([&, writer] {
      if (!writeKeys("thread", writer)) ++refused;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(refused, 0);
  EXPECT_TRUE(testsupport::RunInChildren(kWriters,
                                         [&](int writer) { return writeKeys("process", writer); }));

  for (const std::string who : {"thread", "process"}) {
    for (int writer = 0; writer < kWriters; ++writer) {
      for (int key = 0; key < kKeys; ++key) {
        const std::string name = who + std::to_string(writer) + "_" + std::to_string(key);
        EXPECT_EQ(GetProfileString(key % 2 == 0 ? "OPTION" : who, name, "lost", ini),
                  std::to_string(key))
            << name;
      }
    }
  }
  platform::SetLockWaitBound(std::chrono::milliseconds(kCeilingLockWaitMilliseconds));
  EXPECT_EQ(GetProfileString("OPTION", "LOG", "lost", ini), "1");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"config.ini", "config.ini.lock"}));
}

// On a network file system an exclusive whole-file lock needs a descriptor open for writing: the
// file's lock is taken there, a dead writer's leftover is cleared, and the write goes through.
TEST_F(ProfileTest, AWriteTakesItsLocksWhereTheyNeedADescriptorOpenForWriting) {
  const auto ini = Ini("[A]\nK=old\n");
  m_Dir.Write("config.ini.1-000000000001.tmp", "the partial file of a write cut off");
  bool written = false;
  {
    const testsupport::NetworkFileSystemLocks network;
    written = WriteProfileString("A", "K", "new", ini);
  }
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadFile(ini), "[A]\nK=new\n");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"config.ini", "config.ini.lock"}));
}

// A second game's cleaner may remove the lock file between writers: it takes the lock before it
// removes the name, as every holder does, so a writer that waited on the removed file and one
// that made the new file never write at once. Every key whose write answered true is kept.
TEST_F(ProfileTest, WritersLoseNoKeyWhileTheLockFileIsRemovedBetweenThem) {
  constexpr int kWriters = 6;
  constexpr int kKeys = 20;
  const auto ini = Ini("[OPTION]\nLOG=1\n");
  std::filesystem::path lockPath = ini;
  lockPath += ".lock";
  // Shared with the children: how many writers are done.
  void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* done = new (shared) std::atomic<int>(0);
  EXPECT_TRUE(testsupport::RunInChildren(kWriters + 1, [&](int child) {
    if (child == kWriters) {
      while (done->load() < kWriters) {
        platform::FileLock lock;
        if (!lock.Wait(lockPath)) return false;
        std::filesystem::remove(lockPath);
      }
      return true;
    }
    bool all = true;
    for (int key = 0; key < kKeys; ++key) {
      const std::string name = "writer" + std::to_string(child) + "_" + std::to_string(key);
      all = WriteProfileString("OPTION", name, std::to_string(key), ini) && all;
    }
    ++*done;
    return all;
  }));
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int key = 0; key < kKeys; ++key) {
      const std::string name = "writer" + std::to_string(writer) + "_" + std::to_string(key);
      EXPECT_EQ(GetProfileString("OPTION", name, "lost", ini), std::to_string(key)) << name;
    }
  }
  ::munmap(shared, sizeof(std::atomic<int>));
}

// A second game or another user may leave anything at the file or at its lock: a write there
// is refused at once, without waiting on a FIFO or writing through a link, and reads give the
// default.
TEST_F(ProfileTest, WhatStandsAtTheFileOrItsLockIsRefusedWithoutWaiting) {
  for (const char* name : {"config.ini.lock", "config.ini"}) {
    for (const testsupport::PlantedCase& c : testsupport::kPlantedCases) {
      SCOPED_TRACE(std::string(name) + ": " + c.what);
      const auto victim = m_Dir.Write("victim.txt", "[A]\nK=victim\n");
      const std::filesystem::path planted = m_Dir / name;
      const std::filesystem::path ini = m_Dir / "config.ini";
      if (planted != ini) Ini("[A]\nK=old\n");
      ASSERT_TRUE(testsupport::Plant(c.kind, planted, victim));
      EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
        return !WriteProfileString("A", "K", "new", ini) &&
               GetProfileString("A", "K", "default", ini) == (planted == ini ? "default" : "old");
      }));
      EXPECT_EQ(ReadFile(victim), "[A]\nK=victim\n");
      EXPECT_EQ(std::filesystem::symlink_status(planted).type(),
                c.kind == testsupport::Planted::kFifo   ? std::filesystem::file_type::fifo
                : c.kind == testsupport::Planted::kLink ? std::filesystem::file_type::symlink
                                                        : std::filesystem::file_type::directory);
      for (const std::filesystem::path& path : {ini, std::filesystem::path(ini) += ".lock"}) {
        std::filesystem::remove_all(path);
      }
    }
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
  std::string temporaries;
  for (const auto& entry : std::filesystem::directory_iterator(g_Watched.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("config.ini.") && name.ends_with(".tmp")) {
      temporaries += ReadFile(entry.path());
    }
  }
  g_Syncs.push_back(std::string(folder ? "folder" : "file") + " " + ReadFile(g_Watched) + "|" +
                    (temporaries.empty() ? "-" : temporaries));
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

// A line ends at "\n" or the end of the file, and the '\r's right before its end are no part of
// it, on the last line as on any other: a write that adds a line after the last one changes no
// value the file held.
TEST_F(ProfileTest, ALineEndsAtItsNewlineOrTheFilesEndWithoutItsReturn) {
  struct Case {
    const char* name;
    std::string before;
    const char* value;  // of [A] K, before and after the write of [A] L
    std::string after;
  };
  const Case cases[] = {
      {"last line ending in a return", "[A]\nK=3\r", "3", "[A]\nK=3\r\nL=4\n"},
      {"same in a CRLF file", "[A]\r\nK=3\r", "3", "[A]\r\nK=3\r\nL=4\r\n"},
      {"CRLF last line", "[A]\r\nK=3\r\n", "3", "[A]\r\nK=3\r\nL=4\r\n"},
      {"CRCRLF lines", "[A]\r\r\nK=3\r\r\n", "3", "[A]\r\r\nK=3\r\r\nL=4\r\n"},
      {"last line ending in two returns", "[A]\nK=3\r\r", "3", "[A]\nK=3\r\r\nL=4\n"},
      {"LF last line", "[A]\nK=3\n", "3", "[A]\nK=3\nL=4\n"},
      {"last line without an end", "[A]\nK=3", "3", "[A]\nK=3\nL=4\n"},
      {"a return inside a line ends nothing", "[A]\nK=3\rX\n", "3\rX", "[A]\nK=3\rX\nL=4\n"},
      {"a last section line ending in a return", "[B]\nK=1\n[A]\r", "default",
       "[B]\nK=1\n[A]\r\nL=4\n"},
  };
  for (const Case& c : cases) {
    const auto ini = Ini(c.before);
    EXPECT_EQ(GetProfileString("A", "K", "default", ini), c.value) << c.name;
    EXPECT_TRUE(WriteProfileString("A", "L", "4", ini)) << c.name;
    EXPECT_EQ(ReadFile(ini), c.after) << c.name;
    EXPECT_EQ(GetProfileString("A", "K", "default", ini), c.value) << c.name;
    EXPECT_EQ(GetProfileString("A", "L", "default", ini), "4") << c.name;
  }
  // The key's own line rewritten keeps its end.
  const auto ini = Ini("[A]\nK=3\r");
  EXPECT_TRUE(WriteProfileString("A", "K", "5", ini));
  EXPECT_EQ(ReadFile(ini), "[A]\nK=5\r");
  EXPECT_EQ(GetProfileString("A", "K", "default", ini), "5");
}

// Of a file beyond the ceiling only the first kCeilingProfileBytes bytes are read, as far as
// their last whole line, and reading it costs nothing more of its size: a key on a line past the
// ceiling, or across it, gives the default. Writes to it answer false and leave it as it was.
// One at the ceiling is read and written as any other.
TEST_F(ProfileTest, AFileBeyondTheCeilingIsReadUpToItsLastWholeLineBeforeIt) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::string tail;  // written at the end of the file's size
    bool whole;
  };
  const Case cases[] = {
      {"at the ceiling", kCeilingProfileBytes, "\nL=late\n", true},
      {"a byte beyond it", kCeilingProfileBytes + 1, "", false},
      {"a sparse terabyte", std::uint64_t{1} << 40, "", false},
      {"a key past it", kCeilingProfileBytes + 100000, "\nL=late\n", false},
      {"a key across it", kCeilingProfileBytes + 3, "\nL=late\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comment lines, then zeros up to the tail: a last line before it that holds no key.
    std::string head = "[A]\nK=v\n";
    while (head.size() < 600000) head += "; a comment a player added\n";
    const auto ini = Ini(head);
    std::filesystem::resize_file(ini, c.size - c.tail.size());
    std::ofstream(ini, std::ios::binary | std::ios::app) << c.tail;
    ASSERT_EQ(std::filesystem::file_size(ini), c.size);
    std::uint64_t allocated = 0;
    {
      const CountedBytes counted;
      EXPECT_EQ(GetProfileString("A", "K", "default", ini), "v");
      EXPECT_EQ(GetProfileString("A", "L", "default", ini), c.tail.empty() ? "default"
                                                            : c.whole      ? "late"
                                                                           : "default");
      allocated = counted.Bytes();
    }
    EXPECT_FALSE(platform::ProfileRefused(ini));
    EXPECT_LT(allocated, 2 * kCeilingProfileBytes + 8192);
    EXPECT_EQ(WriteProfileString("A", "K", "w", ini), c.whole);
    EXPECT_EQ(std::filesystem::file_size(ini), c.size);
    EXPECT_EQ(GetProfileString("A", "K", "default", ini), c.whole ? "w" : "v");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"config.ini", "config.ini.lock"}));
    std::filesystem::remove(ini);
  }
  EXPECT_FALSE(platform::ProfileRefused(MissingIni()));
}

// A write that would take the file past the ceiling is refused and leaves it as it was: the file
// would otherwise be refused by every later read and write. One that ends at the ceiling, or
// makes the file smaller, is written.
TEST_F(ProfileTest, AWriteThatWouldPassTheCeilingIsRefused) {
  struct Case {
    const char* name;
    std::uint64_t size;  // of the file before the write
    const char* key;
    const char* value;
    bool written;
  };
  const Case cases[] = {
      {"a new key past it", kCeilingProfileBytes - 3, "N", "1", false},
      {"a new key up to it", kCeilingProfileBytes - 4, "N", "1", true},
      {"a longer value past it", kCeilingProfileBytes, "K", "vv", false},
      {"a value as long at it", kCeilingProfileBytes, "K", "w", true},
      {"a shorter value at it", kCeilingProfileBytes, "P", "", true},
  };
  for (const Case& c : cases) {
    // "P=" and its filler take the bytes the case's size leaves after the key.
    const std::string head = "[A]\nK=v\nP=";
    const std::string text = head + std::string(c.size - head.size() - 1, 'x') + "\n";
    const auto ini = Ini(text);
    EXPECT_EQ(WriteProfileString("A", c.key, c.value, ini), c.written) << c.name;
    if (c.written) {
      EXPECT_EQ(GetProfileString("A", c.key, "lost", ini), c.value) << c.name;
      EXPECT_LE(std::filesystem::file_size(ini), kCeilingProfileBytes) << c.name;
    } else {
      EXPECT_TRUE(ReadFile(ini) == text) << c.name;
      EXPECT_EQ(GetProfileString("A", "K", "default", ini), "v") << c.name;
    }
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"config.ini", "config.ini.lock"})) << c.name;
  }
}

// The size a player is told of: only that of a file beyond the ceiling.
TEST_F(ProfileTest, TheSizeBeyondTheCeilingIsToldOfThatFileAlone) {
  EXPECT_EQ(platform::ProfileSizeBeyondCeiling(MissingIni()), std::nullopt);
  const auto ini = Ini("[A]\nK=v\n");
  for (const std::uint64_t size : {kCeilingProfileBytes, kCeilingProfileBytes + 1}) {
    std::filesystem::resize_file(ini, size);
    EXPECT_EQ(platform::ProfileSizeBeyondCeiling(ini),
              size > kCeilingProfileBytes ? std::optional<std::uint64_t>(size) : std::nullopt);
  }
  std::filesystem::remove(ini);
  std::filesystem::create_directory(ini);
  EXPECT_TRUE(platform::ProfileRefused(ini));
  EXPECT_EQ(platform::ProfileSizeBeyondCeiling(ini), std::nullopt);
}

// Another process that holds the lock file (a game stopped in a debugger, a tool) keeps a write
// waiting only up to the bound, whatever it does meanwhile (touching the file included): past it
// the write answers false and leaves the file as it was, and the game goes on. A lock let go
// within the bound lets the write through, and so does one that writers pass on to each other
// for longer than the bound: the waiter's turn comes before theirs.
TEST_F(ProfileTest, ALockHeldElsewhereKeepsAWriteWaitingOnlyUpToTheBound) {
  enum class Hold { kPastTheBound, kTouchedPastTheBound, kWithinTheBound, kPassedOn };
  struct Case {
    const char* name;
    Hold hold;
    std::chrono::milliseconds bound;  // the writer's
    bool written;
  };
  const Case cases[] = {
      {"held past the bound", Hold::kPastTheBound, std::chrono::milliseconds(100), false},
      {"held and touched past the bound", Hold::kTouchedPastTheBound,
       std::chrono::milliseconds(1000), false},
      {"let go within the bound", Hold::kWithinTheBound,
       std::chrono::milliseconds(kCeilingLockWaitMilliseconds), true},
      {"passed on past the bound", Hold::kPassedOn, std::chrono::milliseconds(300), true},
  };
  for (const Case& c : cases) {
    const auto ini = Ini("[A]\nK=old\n");
    std::filesystem::path lockPath = ini;
    lockPath += ".lock";
    int held[2], started[2], done[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(started), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
      // As a tool holds a file: flock(1) on it.
      const int descriptor = ::open(lockPath.c_str(), O_RDONLY | O_CREAT, 0644);
      char signal = 0;
      const bool locked = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0;
      bool ok = locked && ::write(held[1], "h", 1) == 1 && ::read(started[0], &signal, 1) == 1;
      if (c.hold == Hold::kPastTheBound) {
        ok = ok && ::read(done[0], &signal, 1) == 1;
      } else if (c.hold == Hold::kTouchedPastTheBound) {
        // Ten times a bound, until the writer is done.
        pollfd writerDone{done[0], POLLIN, 0};
        while (ok && ::poll(&writerDone, 1, 100) == 0) ok = ::futimens(descriptor, nullptr) == 0;
      } else {
        ::usleep(20000);
      }
      ::close(descriptor);
      // Other writers, one after the other, each taking it back at once: about four bounds.
      for (int turn = 0; c.hold == Hold::kPassedOn && turn < 48; ++turn) {
        platform::FileLock lock;
        ok = ok && lock.Wait(lockPath);
        ::usleep(25000);
      }
      ::_exit(ok ? 0 : 1);
    }
    ASSERT_GT(holder, 0);
    char signal = 0;
    ASSERT_EQ(::read(held[0], &signal, 1), 1) << c.name;
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      platform::SetLockWaitBound(c.bound);
      if (::write(started[1], "s", 1) != 1) return false;
      const auto start = std::chrono::steady_clock::now();
      const bool written = WriteProfileString("A", "K", "new", ini);
      // Generous: a loaded machine may be late, but not by a whole second bound.
      return written == c.written &&
             std::chrono::steady_clock::now() - start < 2 * std::max(c.bound, kOneSecond);
    })) << c.name;
    EXPECT_EQ(::write(done[1], "d", 1), 1);
    int status = 0;
    EXPECT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    EXPECT_EQ(ReadFile(ini), c.written ? "[A]\nK=new\n" : "[A]\nK=old\n") << c.name;
    for (int* pipe : {held, started, done}) {
      ::close(pipe[0]);
      ::close(pipe[1]);
    }
  }
}

// Six games that write in loops pass the lock on to each other without a pause: a seventh's
// write still waits only for those that came before it, each write within its bound (a second
// here) however often the others take the lock again, and every key whose write answered true is
// in the file.
TEST_F(ProfileTest, WritersInLoopsLetAWaiterThroughInItsTurn) {
  constexpr int kLoopers = 6;
  constexpr int kMostLoops = 1000;
  constexpr int kWaiterWrites = 16;
  const auto ini = Ini("[OPTION]\nLOG=1\n");
  struct Shared {
    std::atomic<int> looping{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> written[kLoopers][kMostLoops];
  };
  void* memory =
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* shared = new (memory) Shared;
  const auto keyOf = [](int writer, int n) {
    return "w" + std::to_string(writer) + "_" + std::to_string(n);
  };
  EXPECT_TRUE(testsupport::RunInChildren(kLoopers + 1, [&](int child) {
    if (child < kLoopers) {
      for (int n = 0; n < kMostLoops && !shared->stop; ++n) {
        shared->written[child][n] = WriteProfileString("OPTION", keyOf(child, n), "1", ini);
        if (n == 0) ++shared->looping;
      }
      return true;
    }
    while (shared->looping < kLoopers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    platform::SetLockWaitBound(kOneSecond);
    bool all = true;
    for (int n = 0; n < kWaiterWrites; ++n) {
      const auto start = std::chrono::steady_clock::now();
      all = WriteProfileString("OPTION", keyOf(child, n), "1", ini) && all;
      const auto took = std::chrono::steady_clock::now() - start;
      all = all && took < 2 * kOneSecond;
    }
    shared->stop = true;
    return all;
  }));
  for (int writer = 0; writer <= kLoopers; ++writer) {
    for (int n = 0; n < (writer < kLoopers ? kMostLoops : kWaiterWrites); ++n) {
      if (writer < kLoopers && !shared->written[writer][n]) continue;
      EXPECT_EQ(GetProfileString("OPTION", keyOf(writer, n), "lost", ini), "1")
          << keyOf(writer, n);
    }
  }
  ::munmap(memory, sizeof(Shared));
}

// The writes a caller makes together under one SharedLockDeadline wait no longer in all than one
// write would: each one after the deadline tries the lock once.
TEST_F(ProfileTest, WritesUnderOneSharedDeadlineWaitOneBoundTogether) {
  constexpr std::chrono::milliseconds kBound(500);
  const auto ini = Ini("[A]\nK=old\n");
  std::filesystem::path lockPath = ini;
  lockPath += ".lock";
  platform::FileLock holder;  // another open of the lock: a second holder, as another game
  ASSERT_TRUE(holder.Take(lockPath));
  platform::SetLockWaitBound(kBound);
  const auto start = std::chrono::steady_clock::now();
  {
    const platform::SharedLockDeadline together;
    for (const char* key : {"K", "L", "M", "N"}) {
      EXPECT_FALSE(WriteProfileString("A", key, "new", ini)) << key;
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * kBound);
  EXPECT_EQ(ReadFile(ini), "[A]\nK=old\n");
  holder.Release();
  {
    const platform::SharedLockDeadline together;
    EXPECT_TRUE(WriteProfileString("A", "K", "new", ini));
  }
  platform::SetLockWaitBound(std::chrono::milliseconds(kCeilingLockWaitMilliseconds));
  EXPECT_EQ(ReadFile(ini), "[A]\nK=new\n");
}

}  // namespace
