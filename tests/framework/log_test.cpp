#include "framework/log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/file_lock.h"
#include "platform/files/mapped_lock.h"
#include "support/child_processes.h"
#include "support/debug_capture.h"
#include "support/held_lock.h"
#include "support/planted_names.h"
#include "support/temp_dir.h"

namespace {

using testsupport::ReadFile;

// A game's start whose log is the file at `path`: the log's state of a process of its own.
void StartGame(const std::string& path) {
  ResetLog();
  SetLogSwitch(true);
  OpenLog(std::filesystem::path(path).parent_path().c_str(), true, false);
}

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
  // Another game started from the folder, a process of its own: it writes `line` after its start
  // and runs, holding the file as a game does, until it ends (End) or `game` goes.
  bool StartAnotherGame(testsupport::SteppedChild& game, const std::string& line = "") {
    return game.Start(
        [&] {
          StartGame(m_Path);
          if (!line.empty()) WriteLog("%s", line.c_str());
        },
        [] {});
  }

  testsupport::TempDir m_Dir;
  testsupport::DebugCapture m_Debugger;
  std::string m_Path;
};

TEST_F(LogTest, SwitchedOffWritesNothingAnywhere) {
  m_Dir.Write("report.log", "old");
  SetLogSwitch(false);
  EXPECT_TRUE(OpenLog(m_Dir.path().c_str(), true, true));
  WriteLog("hello %d\n", 1);
  EXPECT_EQ(ReadFile(m_Path), "old");
  EXPECT_EQ(m_Debugger.text(), "");
}

TEST_F(LogTest, OpenEmptiesTheFileAndWritesTheBanner) {
  m_Dir.Write("report.log", "left over from last time\n");
  EXPECT_TRUE(OpenLog(m_Dir.path().c_str(), true, true));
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
  const std::string notice = "Another game started from this folder writes to " + m_Path +
                             " too: its lines and this run's follow one another\n";
  m_Dir.Write("report.log", "left by an earlier run\n");
  testsupport::SteppedChild first;
  ASSERT_TRUE(StartAnotherGame(first, "the first game's line"));
  EXPECT_TRUE(OpenLog(m_Dir.path().c_str(), true, false));
  WriteLog("the second game's line");
  const std::string log = ReadFile(m_Path);
  EXPECT_EQ(log.find("left by an earlier run"), std::string::npos) << log;
  EXPECT_NE(log.find("the first game's line\n//===="), std::string::npos) << log;
  EXPECT_NE(log.find(notice + "the second game's line\n"), std::string::npos) << log;

  // Once the first game has gone, the next run empties the file again.
  ASSERT_TRUE(first.End());
  ResetLog();
  EXPECT_TRUE(OpenLog(m_Dir.path().c_str(), true, false));
  EXPECT_EQ(ReadFile(m_Path).find("the first game's line"), std::string::npos);
  // And holds it against the next one.
  testsupport::SteppedChild next;
  ASSERT_TRUE(StartAnotherGame(next, "the next game's line"));
  EXPECT_EQ(ReadFile(m_Path).rfind("//====", 0), 0u);
  EXPECT_NE(ReadFile(m_Path).find(notice + "the next game's line\n"), std::string::npos);
  EXPECT_TRUE(next.End());
}

TEST_F(LogTest, EveryMessageEndsWithExactlyOneNewline) {
  OpenLog(m_Dir.path().c_str(), true, false);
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
  OpenLog(m_Dir.path().c_str(), true, false);
  const std::size_t banner = ReadFile(m_Path).size();
  const std::string huge(100'000, 'x');
  WriteLog("%s", huge.c_str());
  const std::string added = ReadFile(m_Path).substr(banner);
  EXPECT_EQ(added, std::string(65535, 'x') + "\n");
}

// The log's ceiling, and the line that says it is reached, which ends the file there.
constexpr std::uint64_t kCeiling = std::uint64_t{64} << 20;
const std::string kNotice =
    "The log has reached 67108864 bytes: the lines that follow are not written to it\n";
// What lines may fill: the notice has its room after them.
const std::uint64_t kLineRoom = kCeiling - kNotice.size();

// The file made `size` bytes long, sparse (nothing written for it) but for `last` at its end.
void PlaceFile(const std::string& path, std::uint64_t size, const std::string& last) {
  std::filesystem::resize_file(path, 0);
  std::filesystem::resize_file(path, size - last.size());
  std::ofstream(path, std::ios::binary | std::ios::app) << last;
}

std::string TailFrom(const std::string& path, std::uint64_t start) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(static_cast<std::streamoff>(start));
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Games started side by side from one folder, each a process of its own that opens the log and
// writes its lines.
bool RunGames(const std::string& path, int games, int lines,
              const std::function<std::string(int, int)>& lineOf) {
  return testsupport::RunInChildren(games, [&](int game) {
    StartGame(path);
    for (int number = 0; number < lines; ++number) WriteLog("%s", lineOf(game, number).c_str());
    return true;
  });
}

// What a run added to a file that had room for it: every line whole and in order up to the one
// the notice cuts, the notice at the ceiling, and nothing after it. `whole` tells a line that
// may stand whole before the notice and moves on past it; `cut` tells the line the notice cut.
testing::AssertionResult EndsWithOneNoticeAtTheCeiling(
    const std::string& path, const std::string& added,
    const std::function<bool(const std::string&)>& whole,
    const std::function<bool(const std::string&)>& cut) {
  if (std::filesystem::file_size(path) != kCeiling) {
    return testing::AssertionFailure() << "the file ends at " << std::filesystem::file_size(path);
  }
  if (added.size() < kNotice.size() ||
      added.compare(added.size() - kNotice.size(), kNotice.size(), kNotice) != 0) {
    return testing::AssertionFailure() << "no notice at the end: " << added;
  }
  const std::string body = added.substr(0, added.size() - kNotice.size());
  std::size_t at = 0;
  while (at < body.size()) {
    const std::size_t end = body.find('\n', at);
    if (end == std::string::npos) return testing::AssertionFailure() << "no line's end: " << body;
    const std::string line = body.substr(at, end + 1 - at);
    at = end + 1;
    if (!whole(line) && !(at == body.size() && cut(line))) {
      return testing::AssertionFailure() << "a line out of place: " << line;
    }
  }
  return testing::AssertionSuccess();
}

// Whatever the file holds and whatever its lines say, the file takes each line whole until one
// does not fit in the room the notice leaves; that one is cut there, the notice follows, ending
// the file at the ceiling, and nothing is written after it, however short (a long line left out
// leaves room for short ones). A line holding the notice's text, at its end or inside, is a line
// as any other at every size, and a file past the room takes nothing, not a second notice. The
// debugger output gets every line, and the next run's emptied file takes lines again.
TEST_F(LogTest, TheFileIsFullOnlyOnceItsNoticeTakesItToTheCeiling) {
  const std::string said = "Erreur( script ) : " + kNotice;
  const std::string inside = "[" + kNotice.substr(0, kNotice.size() - 1) + "] said a script\n";
  const std::vector<std::string> lines = {
      "0123456789\n", said, inside, std::string(300, 'x') + "\n", "more\n", said, "m\n"};
  std::string all;
  for (const std::string& line : lines) all += line;
  const struct {
    const char* what;
    std::string last;  // what the file ends with
  } ends[] = {
      {"a file of lines", "a line\n"},
      {"a file ending with the notice's text", said},
      {"a file ending with the notice's text and one byte", kNotice + "x"},
      {"a file with the notice's text inside its last line", inside},
  };
  const std::uint64_t sizes[] = {
      0,  // the end's own size
      200,
      kLineRoom - all.size() - 1,
      kLineRoom - all.size(),
      kLineRoom - all.size() + 1,
      kLineRoom - 400,
      kLineRoom - 12,
      kLineRoom - 1,
      kLineRoom,
      kLineRoom + 1,
      kCeiling - 1,
      kCeiling,
      kCeiling + 1,
      kCeiling + 100,
  };

  OpenLog(m_Dir.path().c_str(), true, true);
  for (const auto& end : ends) {
    for (const std::uint64_t sizeOrZero : sizes) {
      const std::uint64_t size = std::max<std::uint64_t>(sizeOrZero, end.last.size());
      SCOPED_TRACE(std::string(end.what) + " of " + std::to_string(size) + " bytes");
      PlaceFile(m_Path, size, end.last);
      m_Debugger.clear();
      for (const std::string& line : lines) WriteLog("%s", line.c_str());
      EXPECT_EQ(m_Debugger.text(), all);
      const std::string added = TailFrom(m_Path, size);
      if (size > kLineRoom) {
        EXPECT_EQ(added, "");
      } else if (size + all.size() <= kLineRoom) {
        EXPECT_EQ(added, all);
      } else {
        // The lines of `all` in order, the last one the notice cut there.
        std::size_t next = 0;
        EXPECT_TRUE(EndsWithOneNoticeAtTheCeiling(
            m_Path, added,
            [&](const std::string& line) {
              if (all.compare(next, line.size(), line) != 0) return false;
              next += line.size();
              return true;
            },
            [&](const std::string& line) {
              return all.compare(next, line.size() - 1, line, 0, line.size() - 1) == 0;
            }));
      }
    }
  }

  OpenLog(m_Dir.path().c_str(), true, true);
  WriteLog("again");
  EXPECT_NE(ReadFile(m_Path).find("again\n"), std::string::npos);
}

// Games from one folder crossing the ceiling together, each a process of its own started while
// the first game holds the file: the file ends with one notice at the ceiling and nothing after
// it; before it, every game's lines are whole and in order with none left out (the line the
// notice cut alone is cut).
TEST_F(LogTest, GamesCrossingTheCeilingTogetherLeaveOneNoticeAndNothingAfterIt) {
  constexpr int kLines = 40;
  constexpr int kRounds = 5;
  const auto lineOf = [](int game, int number) {
    return "game " + std::to_string(game) + " line " + std::to_string(number) + " " +
           std::string(static_cast<std::size_t>(20 + (game * 7 + number * 13) % 90), '.') + "\n";
  };
  // The lines every game starts with, whole or cut anywhere: its banner (whose date line varies)
  // and that another game writes the file.
  const std::string shared = "Another game started from this folder writes to " + m_Path +
                             " too: its lines and this run's follow one another\n";
  const auto isStartLine = [&](const std::string& line) {
    return line.rfind("//", 0) == 0 || line == shared;
  };
  const auto beginsStartLine = [&](const std::string& kept) {
    return kept.rfind("//", 0) == 0 || std::string("//").rfind(kept, 0) == 0 ||
           shared.rfind(kept, 0) == 0;
  };
  testsupport::SteppedChild first;  // the game that started first, which holds the file
  ASSERT_TRUE(StartAnotherGame(first));
  for (const int games : {2, 8}) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::to_string(games) + " games, round " + std::to_string(round));
      // Room for about half of their lines: the games cross the ceiling while they all write.
      const std::uint64_t start = kLineRoom - static_cast<std::uint64_t>(games) * kLines * 40;
      PlaceFile(m_Path, start, "");
      ASSERT_TRUE(RunGames(m_Path, games, kLines, lineOf));
      std::vector<int> next(static_cast<std::size_t>(games), 0);
      EXPECT_TRUE(EndsWithOneNoticeAtTheCeiling(
          m_Path, TailFrom(m_Path, start),
          [&](const std::string& line) {
            if (isStartLine(line)) return true;
            for (int game = 0; game < games; ++game) {
              if (line == lineOf(game, next[game])) return ++next[game], true;
            }
            return false;
          },
          [&](const std::string& line) {
            const std::string kept = line.substr(0, line.size() - 1);
            if (beginsStartLine(kept)) return true;
            for (int game = 0; game < games; ++game) {
              if (lineOf(game, next[game]).rfind(kept, 0) == 0) return true;
            }
            return false;
          }));
    }
  }
}

// Games from one folder started and ended in every order of 2 and 3 games, and in orders of 4
// where each game overlaps only some others (games are named in the order they start, so each
// order stands for all its renamings), each a process of its own that writes a line at its start,
// after every other game's start or end, and at its end. A game started while none runs empties
// the file; one started while another runs, whichever started first and whichever ended since,
// adds its lines to theirs and says so. So the file holds every line of every game of the last
// run of games that overlapped, once, whole and in the order its game wrote it, and nothing from
// before. Among the orders: A starts, B starts, A ends, C starts, where C once found no game
// holding the file and emptied it under B.
TEST_F(LogTest, NoGameEmptiesTheFileWhileAnotherOneRuns) {
  constexpr int kMostGames = 4;
  struct Event {
    int game;
    bool start;
  };
  using Order = std::vector<Event>;
  // Every order of the starts and ends of `games` games, the starts in the games' order.
  std::vector<Order> orders;
  const std::function<void(int, Order&, std::vector<int>&, int)> extend =
      [&](int games, Order& order, std::vector<int>& state, int started) {
        if (static_cast<int>(order.size()) == 2 * games) {
          orders.push_back(order);
          return;
        }
        for (int game = 0; game < games; ++game) {
          // 0: not started, 1: running, 2: ended.
          const bool start = state[game] == 0 && game == started;
          if (!start && state[game] != 1) continue;
          order.push_back({game, start});
          ++state[game];
          extend(games, order, state, started + (start ? 1 : 0));
          --state[game];
          order.pop_back();
        }
      };
  for (const int games : {2, 3}) {
    Order order;
    std::vector<int> state(static_cast<std::size_t>(games), 0);
    extend(games, order, state, 0);
  }
  ASSERT_EQ(orders.size(), 3u + 15u);
  // "A" starts game A, "-A" ends it.
  for (const char* written : {"A B -A C -B D -C -D", "A B C -A D -B -C -D", "A -A B C -B D -C -D",
                              "A B C D -D -C -B -A"}) {
    Order order;
    for (const char* at = written; *at != '\0'; ++at) {
      if (*at != ' ' && *at != '-') order.push_back({*at - 'A', at == written || at[-1] != '-'});
    }
    orders.push_back(order);
  }

  const std::string notice = "Another game started from this folder writes to " + m_Path +
                             " too: its lines and this run's follow one another\n";
  const auto lineOf = [](int game, int number) {
    return "game " + std::string(1, static_cast<char>('A' + game)) + " line " +
           std::to_string(number) + "\n";
  };
  for (const Order& order : orders) {
    std::string named;
    for (const Event& event : order) {
      named += std::string(event.start ? " " : " -") + static_cast<char>('A' + event.game);
    }
    SCOPED_TRACE(named);
    m_Dir.Write("report.log", "left by an earlier run\n");
    std::array<testsupport::SteppedChild, kMostGames> games;
    std::array<int, kMostGames> written{};  // lines each game has written
    std::array<int, kMostGames> run{};      // the run of overlapping games each belongs to
    std::array<bool, kMostGames> joined{};  // started while another game ran
    std::vector<int> running;
    int runs = 0;
    for (const Event& event : order) {
      const int game = event.game;
      if (event.start) {
        if (running.empty()) ++runs;
        run[game] = runs;
        joined[game] = !running.empty();
        int next = 0;
        const auto line = [&] { WriteLog("%s", lineOf(game, next++).c_str()); };
        ASSERT_TRUE(games[game].Start(
            [&] {
              StartGame(m_Path);
              line();
            },
            line));
        running.push_back(game);
      } else {
        ASSERT_TRUE(games[game].End());
        std::erase(running, game);
      }
      ++written[game];
      for (const int other : running) {
        if (other == game) continue;
        ASSERT_TRUE(games[other].Step());
        ++written[other];
      }
    }

    // The file against what the last run's games wrote.
    const std::string file = ReadFile(m_Path);
    std::array<int, kMostGames> next{};
    int banners = 0;
    int notices = 0;
    std::string out;
    for (std::size_t at = 0; at < file.size() && out.empty();) {
      const std::size_t end = std::min(file.find('\n', at), file.size() - 1);
      const std::string line = file.substr(at, end + 1 - at);
      at = end + 1;
      int game = -1;
      if (line.rfind("//", 0) == 0) {
        ++banners;
      } else if (line == notice) {
        ++notices;
      } else if (line.size() > 6 && line.rfind("game ", 0) == 0 && (game = line[5] - 'A') >= 0 &&
                 game < kMostGames && run[game] == runs && line == lineOf(game, next[game])) {
        ++next[game];
      } else {
        out = line;
      }
    }
    EXPECT_EQ(out, "");
    int lastRun = 0;
    int joinedLastRun = 0;
    for (int game = 0; game < kMostGames; ++game) {
      const bool last = run[game] == runs && written[game] > 0;
      EXPECT_EQ(next[game], last ? written[game] : 0) << "game " << game;
      lastRun += last ? 1 : 0;
      joinedLastRun += last && joined[game] ? 1 : 0;
    }
    EXPECT_EQ(banners, 5 * lastRun);
    EXPECT_EQ(notices, joinedLastRun);
  }
}

// Games from one folder writing at once, far below the ceiling, each a process of its own: every
// line of every game is in the file once, whole, and in the order its game wrote it, long lines
// among them.
TEST_F(LogTest, GamesWritingTogetherLeaveEveryLineOnceWholeAndInOrder) {
  constexpr int kLines = 300;
  const auto lineOf = [](int game, int number) {
    const std::size_t length = number % 50 == 0 ? 20000 : static_cast<std::size_t>(number % 70);
    return "game " + std::to_string(game) + " line " + std::to_string(number) + " " +
           std::string(length, static_cast<char>('a' + game)) + "\n";
  };
  testsupport::SteppedChild first;  // the game that started first, which holds the file
  ASSERT_TRUE(StartAnotherGame(first));
  for (const int games : {2, 8}) {
    SCOPED_TRACE(std::to_string(games) + " games");
    std::filesystem::resize_file(m_Path, 0);
    ASSERT_TRUE(RunGames(m_Path, games, kLines, lineOf));
    const std::string file = ReadFile(m_Path);
    std::vector<int> next(static_cast<std::size_t>(games), 0);
    std::size_t at = 0;
    std::string out;
    while (at < file.size() && out.empty()) {
      const std::size_t end = file.find('\n', at);
      const std::string line = file.substr(at, end == std::string::npos ? end : end + 1 - at);
      at = end == std::string::npos ? file.size() : end + 1;
      int game = -1;
      if (line.rfind("//", 0) == 0 || line.rfind("Another game", 0) == 0) continue;
      if (std::sscanf(line.c_str(), "game %d", &game) != 1 || game < 0 || game >= games ||
          line != lineOf(game, next[game])) {
        out = line.substr(0, 80);
        break;
      }
      ++next[game];
    }
    EXPECT_EQ(out, "");
    EXPECT_EQ(next, std::vector<int>(static_cast<std::size_t>(games), kLines));
  }
}

// The lock file cut short by another program while the game writes: the game goes on, its lines
// still reach the file, and it shares the lock made again with the games that open it after.
TEST_F(LogTest, ALockFileCutShortUnderTheGameLosesNoLine) {
  EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
    platform::SetLockWaitBound(std::chrono::milliseconds(200));
    OpenLog(m_Dir.path().c_str(), true, false);
    WriteLog("before");
    std::filesystem::resize_file(m_Path + ".lock", 0);
    WriteLog("after");
    const pid_t other = testsupport::HoldMappedLockStopped(m_Path + ".lock");
    if (other < 0) return false;
    WriteLog("while another game holds the lock");
    ::kill(other, SIGCONT);
    ::waitpid(other, nullptr, 0);
    WriteLog("and after");
    const std::string file = ReadFile(m_Path);
    return file.find("before\nafter\nand after\n") != std::string::npos;
  }));
}

// A game that keeps the lines' lock (stopped in a debugger while it writes a line) holds another
// game's log up for one wait at most: that game's lines go on to the debugger and are left out
// of the file, as the game keeping the lock may still append what it measured, and they reach
// the file again once the lock is let go. Forty waits of the bound would outlast the child's. The
// same holds for a process that keeps the lock file's own lock while the line lock is made in it,
// and a game that died holding the lock keeps no line out.
TEST_F(LogTest, ALineLockKeptElsewhereHoldsTheLogUpForOneWaitAtMost) {
  const std::string lockPath = m_Path + ".lock";
  const struct {
    const char* what;
    std::function<pid_t()> hold;  // a child's id, or 0 when this process holds it
    std::function<void(pid_t)> letGo;
    bool keptOut;
  } holders[] = {
      {"a game stopped while it holds the line lock",
       [&] { return testsupport::HoldMappedLockStopped(lockPath); },
       [](pid_t child) {
         ::kill(child, SIGCONT);
         ::waitpid(child, nullptr, 0);
       },
       true},
      {"a game that died holding the line lock",
       [&] {
         const pid_t child = testsupport::HoldMappedLockStopped(lockPath);
         ::kill(child, SIGKILL);
         ::waitpid(child, nullptr, 0);
         return 0;
       },
       [](pid_t) {}, false},
  };
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.what);
    std::filesystem::remove(lockPath);
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      platform::SetLockWaitBound(std::chrono::seconds(1));
      OpenLog(m_Dir.path().c_str(), true, true);
      const pid_t child = holder.hold();
      if (child < 0) return false;
      std::string said;
      for (int number = 0; number < 40; ++number) {
        WriteLog("kept out %d", number);
        said += "kept out " + std::to_string(number) + "\n";
      }
      holder.letGo(child);
      WriteLog("let go");
      const std::string file = ReadFile(m_Path);
      return m_Debugger.text().find(said + "let go\n") != std::string::npos &&
             (file.find("kept out") == std::string::npos) == holder.keptOut &&
             (holder.keptOut || file.find(said) != std::string::npos) &&
             file.find("let go\n") != std::string::npos;
    }));
  }

  // The lock file's own lock, held from before the first line.
  std::filesystem::remove(lockPath);
  EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
    platform::SetLockWaitBound(std::chrono::seconds(1));
    platform::FileLock other;
    if (!other.Take(lockPath)) return false;
    OpenLog(m_Dir.path().c_str(), true, true);
    std::string said;
    for (int number = 0; number < 40; ++number) {
      WriteLog("kept out %d", number);
      said += "kept out " + std::to_string(number) + "\n";
    }
    other.Release();
    WriteLog("let go");
    // Once had again, the lock is mapped at the next line as the other games map it: the file's
    // own lock keeps no line out from then on.
    WriteLog("mapped");
    if (!other.Take(lockPath)) return false;
    WriteLog("under the map");
    const std::string file = ReadFile(m_Path);
    return m_Debugger.text().find(said + "let go\n") != std::string::npos &&
           file.find("kept out") == std::string::npos &&
           file.find("let go\nmapped\nunder the map\n") != std::string::npos;
  }));
}

// A game stopped while it waits its turn for the lines' lock (in a debugger, or by Ctrl+Z) keeps
// its place for one bound from its coming, not for as long as it stays stopped: another game's
// lines after it all reach the file, in order. Had each of them waited half a bound behind it, the
// last would come long after the child's bound.
TEST_F(LogTest, AGameStoppedWhileItWaitsForTheLockHoldsTheOthersUpForOneWaitAtMost) {
  constexpr int kLines = 200;
  EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
    platform::SetLockWaitBound(std::chrono::milliseconds(500));
    OpenLog(m_Dir.path().c_str(), true, false);
    const std::string lockPath = m_Path + ".lock";
    platform::MappedLock holder;
    if (!holder.Open(lockPath) || !holder.Wait()) return false;
    const pid_t waiter = testsupport::WaitForMappedLockStopped(lockPath, holder);
    if (waiter < 0) return false;
    holder.Release();
    std::string said;
    for (int number = 0; number < kLines; ++number) {
      WriteLog("after the stopped game %d", number);
      said += "after the stopped game " + std::to_string(number) + "\n";
    }
    ::kill(waiter, SIGKILL);
    ::waitpid(waiter, nullptr, 0);
    const std::string file = ReadFile(m_Path);
    return file.size() >= said.size() &&
           file.compare(file.size() - said.size(), said.size(), said) == 0;
  }));
}

// Whether the file is full is read from the file, which every game from the folder writes (each a
// run of its own, while the first game holds the file): below the ceiling the lines of every game
// are all there; the game that wrote the notice writes again into a file emptied since, and a game
// started after the notice finds it and adds nothing, not even its banner.
TEST_F(LogTest, TheNoticeEndsTheFileForEveryGameThatWritesIt) {
  testsupport::SteppedChild first;  // the game that started first, which holds the file
  ASSERT_TRUE(StartAnotherGame(first));
  const auto startGame = [&] { StartGame(m_Path); };

  startGame();
  WriteLog("the first game's line");
  startGame();
  WriteLog("the second game's line");
  const std::string both = ReadFile(m_Path);
  EXPECT_NE(both.find("the first game's line\n"), std::string::npos) << both;
  EXPECT_NE(both.find("the second game's line\n"), std::string::npos) << both;

  const std::uint64_t start = kLineRoom - 11;
  const auto fill = [&] {
    PlaceFile(m_Path, start, "");
    WriteLog("0123456789");  // 11 bytes, which fill the room
    WriteLog("refused");
  };
  fill();
  ASSERT_EQ(TailFrom(m_Path, start), "0123456789\n" + kNotice);
  std::filesystem::resize_file(m_Path, 0);  // as a new run empties it
  WriteLog("after the file was emptied");
  EXPECT_EQ(ReadFile(m_Path), "after the file was emptied\n");

  fill();
  startGame();
  WriteLog("m");
  EXPECT_EQ(TailFrom(m_Path, start), "0123456789\n" + kNotice);
}

// The file is kept open between lines while its name leads to it: a file removed since the last
// line, moved away under another name or into another folder (a log rotation), or replaced by
// another renamed over it, gives way to the file at the name, opened as one of its own only, and a
// file moved away keeps the lines written before it went, a full one too. A file moved away and
// back is the same file.
TEST_F(LogTest, AFileRemovedMovedOrReplacedGivesWayToTheFileAtTheName) {
  const std::string moved = (m_Dir / "report.log.1").string();
  const std::string elsewhere = (m_Dir / "old" / "report.log").string();
  const std::string target = (m_Dir / "target").string();
  std::filesystem::create_directory(m_Dir / "old");
  const struct {
    const char* what;
    std::function<void()> change;
    std::optional<std::string> atName;  // the lines at the name, the banner's left out; none: no
                                        // file of its own there
    std::string movedTo;                // where the file went, which keeps the first line
  } cases[] = {
      {"removed", [&] { std::filesystem::remove(m_Path); }, "after\n", ""},
      {"replaced by a file renamed over it",
       [&] { std::filesystem::rename(m_Dir.Write("new.log", "another file\n"), m_Path); },
       "another file\nafter\n", ""},
      {"moved away", [&] { std::filesystem::rename(m_Path, moved); }, "after\n", moved},
      {"moved into another folder", [&] { std::filesystem::rename(m_Path, elsewhere); }, "after\n",
       elsewhere},
      {"moved away and back",
       [&] {
         std::filesystem::rename(m_Path, moved);
         std::filesystem::rename(moved, m_Path);
       },
       "before\nafter\n", ""},
      {"removed, a link put at its name",
       [&] {
         std::filesystem::remove(m_Path);
         std::filesystem::create_symlink(m_Dir.Write("target", "kept\n"), m_Path);
       },
       std::nullopt, ""},
  };
  const auto lines = [](const std::string& path) -> std::optional<std::string> {
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path))) {
      return std::nullopt;
    }
    std::string kept;
    std::istringstream file(ReadFile(path));
    for (std::string line; std::getline(file, line);) {
      if (line.rfind("//", 0) != 0) kept += line + "\n";
    }
    return kept;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenLog(m_Dir.path().c_str(), true, false);
    WriteLog("before");
    c.change();
    WriteLog("after");
    EXPECT_EQ(lines(m_Path), c.atName);
    if (!c.movedTo.empty()) {
      EXPECT_EQ(lines(c.movedTo), "before\n");
    }
    if (!c.atName) {
      EXPECT_EQ(ReadFile(target), "kept\n");
    }
    for (const std::string& path : {m_Path, moved, elsewhere, target}) {
      std::filesystem::remove(path);
    }
  }

  // A full file moved away, as a rotation of a long run's log does: the next line starts the new
  // file.
  OpenLog(m_Dir.path().c_str(), true, false);
  PlaceFile(m_Path, kCeiling, kNotice);
  WriteLog("refused");
  std::filesystem::rename(m_Path, moved);
  WriteLog("after");
  EXPECT_EQ(ReadFile(m_Path), "after\n");
  EXPECT_EQ(std::filesystem::file_size(moved), kCeiling);
}

TEST_F(LogTest, UnwritableFileLosesOnlyThatMessage) {
  OpenLog((m_Dir / "missing-folder").c_str(), true, true);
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
      OpenLog(m_Dir.path().c_str(), true, true);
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
