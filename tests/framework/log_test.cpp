#include "framework/log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files/file_lock.h"
#include "support/child_processes.h"
#include "support/debug_capture.h"
#include "support/planted_names.h"
#include "support/temp_dir.h"

namespace {

using testsupport::ReadFile;

class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLog();
    SetLogSwitch(true);
    m_Path = (m_Dir / "report.log").string();
  }
  void TearDown() override {
    SetLogSwitch(false);
    ResetLog();
  }

  testsupport::TempDir m_Dir;
  testsupport::DebugCapture m_Debugger;
  std::string m_Path;
};

TEST_F(LogTest, SwitchedOffWritesNothingAnywhere) {
  m_Dir.Write("report.log", "old");
  SetLogSwitch(false);
  EXPECT_TRUE(OpenLog(m_Path.c_str(), true, true));
  WriteLog("hello %d\n", 1);
  EXPECT_EQ(ReadFile(m_Path), "old");
  EXPECT_EQ(m_Debugger.text(), "");
}

TEST_F(LogTest, OpenEmptiesTheFileAndWritesTheBanner) {
  m_Dir.Write("report.log", "left over from last time\n");
  EXPECT_TRUE(OpenLog(m_Path.c_str(), true, true));
  const std::string log = ReadFile(m_Path);
  EXPECT_EQ(log.find("left over"), std::string::npos);
  EXPECT_EQ(log.rfind("//=========================================//\n"
                      "//          Hexal Engine - Tarvel          //\n"
                      "//=========================================//\n"
                      "// Debugging : ",
                      0),
            0u);
  // ctime's own newline ends the date line: no blank line follows it.
  EXPECT_NE(log.find("\n//=========================================//\n", 150), std::string::npos);
  EXPECT_EQ(log.find("\n\n"), std::string::npos);
  EXPECT_EQ(m_Debugger.text(), log);
}

// Another game started from the same folder holds the file: this run appends after its lines
// and says so, instead of emptying the file under it.
TEST_F(LogTest, AFileAnotherGameWritesIsAppendedToAndTheLogSaysSo) {
  m_Dir.Write("report.log", "the first game's lines\n");
  platform::FileLock first;
  ASSERT_TRUE(first.Take(m_Path));
  EXPECT_TRUE(OpenLog(m_Path.c_str(), true, false));
  WriteLog("the second game's line");
  const std::string log = ReadFile(m_Path);
  EXPECT_EQ(log.rfind("the first game's lines\n//====", 0), 0u) << log;
  EXPECT_NE(log.find("Another game started from this folder writes to " + m_Path +
                     " too: its lines and this run's follow one another\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("the second game's line\n"), std::string::npos) << log;

  // Once the first game has gone, the next run empties the file again.
  first.Release();
  ResetLog();
  EXPECT_TRUE(OpenLog(m_Path.c_str(), true, false));
  EXPECT_EQ(ReadFile(m_Path).find("the first game's lines"), std::string::npos);
  // And holds it against the next one.
  platform::FileLock next;
  EXPECT_FALSE(next.Take(m_Path));
}

TEST_F(LogTest, EveryMessageEndsWithExactlyOneNewline) {
  OpenLog(m_Path.c_str(), true, false);
  const std::size_t banner = ReadFile(m_Path).size();
  WriteLog("Erreur( CCore \\ Create ) : %s !\n", "fenetre");
  WriteLog("no newline %d", 7);
  const std::string added = ReadFile(m_Path).substr(banner);
  EXPECT_EQ(added, "Erreur( CCore \\ Create ) : fenetre !\nno newline 7\n");
  EXPECT_EQ(m_Debugger.text(), "");
}

TEST_F(LogTest, DebuggerGetsTheSameLines) {
  OpenLog(nullptr, true, true);  // no file: the debugger output goes on
  WriteLog("a");
  WriteLog("b\n");
  EXPECT_EQ(m_Debugger.text(), "a\nb\n");
  EXPECT_FALSE(std::filesystem::exists(m_Path));
}

TEST_F(LogTest, EmptyOrNullFormatIsIgnored) {
  WriteLog(nullptr);
  WriteLog("%s", "");  // an empty message still gets its newline
  EXPECT_EQ(m_Debugger.text(), "\n");
}

TEST_F(LogTest, OverlongMessageIsCut) {
  OpenLog(m_Path.c_str(), true, false);
  const std::size_t banner = ReadFile(m_Path).size();
  const std::string huge(100'000, 'x');
  WriteLog("%s", huge.c_str());
  const std::string added = ReadFile(m_Path).substr(banner);
  EXPECT_EQ(added, std::string(65535, 'x') + "\n");
}

// A file grown to its ceiling (a script error every frame for hours) takes no more lines: the
// first one left out writes one line that says so, no line after it is written however short
// (a long line left out leaves room for short ones), the debugger still gets them all, and the
// next run's emptied file takes lines again.
TEST_F(LogTest, AFileAtItsCeilingTakesNoMoreLinesAndSaysSoOnce) {
  constexpr std::uint64_t kCeiling = std::uint64_t{64} << 20;
  const std::string notice =
      "The log has reached 67108864 bytes: the lines that follow are not written to it\n";
  const struct {
    const char* what;
    std::uint64_t room;   // what the file lacks of its ceiling at the start
    std::string refused;  // the first line that does not fit
  } cases[] = {
      {"a short line at the ceiling", 12, "next"},
      {"a long line with room for short ones", 200, std::string(300, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenLog(m_Path.c_str(), true, true);
    const std::uint64_t start = kCeiling - c.room;
    std::filesystem::resize_file(m_Path, start);  // sparse: nothing is written for it
    const auto tail = [&] {
      std::ifstream file(m_Path, std::ios::binary);
      file.seekg(static_cast<std::streamoff>(start));
      return std::string(std::istreambuf_iterator<char>(file), {});
    };
    m_Debugger.clear();
    WriteLog("0123456789");  // 11 bytes, which fit
    WriteLog("%s", c.refused.c_str());
    WriteLog("more\n");
    WriteLog("m");
    EXPECT_EQ(tail(), "0123456789\n" + notice);
    EXPECT_EQ(m_Debugger.text(), "0123456789\n" + c.refused + "\nmore\nm\n");
  }

  OpenLog(m_Path.c_str(), true, true);
  WriteLog("again");
  EXPECT_NE(ReadFile(m_Path).find("again\n"), std::string::npos);
}

// Whether the file is full is read from the file, which every game from the folder writes (each a
// run of its own, while the first game holds the file): below the ceiling the lines of every game
// are all there; the game that wrote the notice writes again into a file emptied since, and a game
// started after the notice finds it and adds nothing, not even its banner.
TEST_F(LogTest, TheNoticeEndsTheFileForEveryGameThatWritesIt) {
  constexpr std::uint64_t kCeiling = std::uint64_t{64} << 20;
  const std::string notice =
      "The log has reached 67108864 bytes: the lines that follow are not written to it\n";
  platform::FileLock first;  // the game that started first, which holds the file
  ASSERT_TRUE(first.Take(m_Path));
  const auto startGame = [&] {
    ResetLog();  // the log's state of a process of its own
    SetLogSwitch(true);
    OpenLog(m_Path.c_str(), true, false);
  };

  startGame();
  WriteLog("the first game's line");
  startGame();
  WriteLog("the second game's line");
  const std::string both = ReadFile(m_Path);
  EXPECT_NE(both.find("the first game's line\n"), std::string::npos) << both;
  EXPECT_NE(both.find("the second game's line\n"), std::string::npos) << both;

  const std::uint64_t start = kCeiling - 12;
  const auto fill = [&] {
    std::filesystem::resize_file(m_Path, start);  // sparse: nothing is written for it
    WriteLog("0123456789");                       // 11 bytes, which fit
    WriteLog("refused");
  };
  const auto tail = [&] {
    std::ifstream file(m_Path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(start));
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  fill();
  ASSERT_EQ(tail(), "0123456789\n" + notice);
  std::filesystem::resize_file(m_Path, 0);  // as a new run empties it
  WriteLog("after the file was emptied");
  EXPECT_EQ(ReadFile(m_Path), "after the file was emptied\n");

  fill();
  startGame();
  WriteLog("m");
  EXPECT_EQ(tail(), "0123456789\n" + notice);
}

TEST_F(LogTest, UnwritableFileLosesOnlyThatMessage) {
  OpenLog((m_Dir / "missing-folder" / "report.log").c_str(), true, true);
  WriteLog("still reaches the debugger");
  EXPECT_NE(m_Debugger.text().find("still reaches the debugger\n"), std::string::npos);
  EXPECT_EQ(m_Debugger.text().find("Another game"), std::string::npos) << m_Debugger.text();
}

// What a second game or another user left at report.log is neither written through nor waited
// on: a link's target (here the configuration) keeps its text, a FIFO does not hold the start-up,
// and the lines still reach the debugger.
TEST_F(LogTest, TheLogOpensOnlyAFileOfItsOwn) {
  for (const testsupport::PlantedCase& c : testsupport::kPlantedCases) {
    SCOPED_TRACE(c.what);
    const auto config = m_Dir.Write("config.ini", "[OPTION]\nLOG=1\n");
    ASSERT_TRUE(testsupport::Plant(c.kind, m_Path, config));
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      OpenLog(m_Path.c_str(), true, true);
      WriteLog("still reaches the debugger");
      return m_Debugger.text().find("still reaches the debugger\n") != std::string::npos &&
             m_Debugger.text().find("Another game") == std::string::npos;
    }));
    EXPECT_EQ(ReadFile(config), "[OPTION]\nLOG=1\n");
    EXPECT_NE(std::filesystem::symlink_status(m_Path).type(), std::filesystem::file_type::regular);
    std::filesystem::remove_all(m_Path);
  }
}

std::string g_Lines;
void CollectLine(const char* text) { g_Lines += std::string("[") + text + "]"; }

TEST(DebugStreamTest, HandsOnCompleteLinesOnly) {
  g_Lines.clear();
  SetDebugStreamOutput(CollectLine);
  DebugStream << "Mode " << 640 << "x" << 480;
  DebugStream.flush();
  EXPECT_EQ(g_Lines, "");
  DebugStream << " ok" << std::endl;
  DebugStream << "next\n";
  EXPECT_EQ(g_Lines, "[Mode 640x480 ok\n][next\n]");

  g_Lines.clear();
  DebugStream << std::string(1500, 'y');
  EXPECT_EQ(g_Lines, "[" + std::string(1024, 'y') + "]");
  DebugStream << "\n";
  SetDebugStreamOutput(nullptr);
}

TEST(DebugStreamTest, IgnoresTheLogSwitch) {
  SetLogSwitch(false);
  testsupport::DebugCapture capture;
  DebugStream << "report line\n";
  EXPECT_EQ(capture.text(), "report line\n");
}

}  // namespace
