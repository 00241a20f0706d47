// The 4.0 io functions where they keep a script inside the game: what they refuse to open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "script_fixture.h"
#include "support/child_processes.h"
#include "support/planted_names.h"
#include "support/temp_dir.h"

namespace {

using scripttest::ScriptTest;

// Every function that opens a file by its name, called on `name`; the results land in r, why.
constexpr const char* kOpeners[] = {
    "r, why = readfrom(NAME)",      "r, why = writeto(NAME)",       "r, why = appendto(NAME)",
    "r, why = openfile(NAME, 'r')", "r, why = openfile(NAME, 'w')", "r, why = openfile(NAME, 'a+')",
};

std::string WithName(const std::string& chunk, const std::string& name) {
  std::string text = chunk;
  text.replace(text.find("NAME"), 4, "'" + name + "'");
  return text;
}

// 4.0 ran a name with a leading '|' as a command; here no opener runs one, and none makes a
// file of that name either.
TEST_F(ScriptTest, NoOpenerRunsACommand) {
  const std::string name = "|qzr-io-command-test";
  for (const char* opener : kOpeners) {
    SCOPED_TRACE(opener);
    ASSERT_EQ(Run("input, output = _INPUT, _OUTPUT\n" + WithName(opener, name) +
                  "\nkept = _INPUT == input and _OUTPUT == output"),
              0)
        << Log();
    EXPECT_EQ(Global("r"), "nil");
    EXPECT_EQ(Global("why"), "commands are not run from scripts");
    EXPECT_EQ(Global("kept"), "1");
    EXPECT_FALSE(std::filesystem::exists(name));
    std::filesystem::remove(name);
  }
}

// What a second game or another user left at a name a script opens is refused at once, as
// dofile refuses it: a FIFO is never waited on, a link never followed, and the file a link
// leads to is left as it was.
TEST_F(ScriptTest, OnlyARegularFileOpensByName) {
  const std::filesystem::path name = m_Dir / "data.txt";
  for (const testsupport::PlantedCase& c : testsupport::kPlantedCases) {
    SCOPED_TRACE(c.what);
    const auto victim = m_Dir.Write("victim.txt", "untouched");
    ASSERT_TRUE(testsupport::Plant(c.kind, name, victim));
    const std::string why =
        c.kind == testsupport::Planted::kFolder ? "Is a directory" : "not a regular file";
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      bool refused = true;
      for (const char* opener : kOpeners) {
        refused = refused && Run(WithName(opener, name.string())) == 0 && Global("r") == "nil" &&
                  Global("why") == why;
      }
      return refused && Run(WithName("r = dofile(NAME)", name.string())) == 0 &&
             Global("r") == "nil";
    }));
    EXPECT_EQ(testsupport::ReadFile(victim), "untouched");
    std::filesystem::remove_all(name);
  }
  // A regular file at the name opens with each of them.
  m_Dir.Write("data.txt", "x");
  for (const char* opener : kOpeners) {
    ASSERT_EQ(Run(WithName(opener, name.string()) + " readfrom() writeto()"), 0) << Log();
    EXPECT_EQ(Global("r"), "userdata") << opener;
  }
}

// Makes the standard input a pipe that holds `text` and then ends.
bool FeedStandardInput(const std::string& text) {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  const bool written =
      ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(ends[1]);
  const bool moved = ::dup2(ends[0], 0) == 0;
  ::close(ends[0]);
  std::clearerr(stdin);
  return written && moved;
}

// A script never waits on the game's standard input, which a game started from a terminal
// would wait on: every way of reading it finds it empty, as if the game had none, whatever a
// player typed there, and debug() runs none of it.
TEST_F(ScriptTest, TheStandardInputReadsAsEmpty) {
  struct Case {
    const char* chunk;
    const char* typed;
    const char* result;
  };
  static constexpr Case kCases[] = {
      {"r = read()", "typed\n", "nil"},
      {"r = read('*l')", "typed\n", "nil"},
      {"r = read('*w')", "typed\n", "nil"},
      {"r = read('*n')", "12\n", "nil"},
      {"r = read(3)", "typed\n", "nil"},
      {"r = read('*a')", "typed\n", ""},
      {"r = read(0)", "typed\n", ""},
      {"r = read(_STDIN, '*l')", "typed\n", "nil"},
      {"readfrom(_STDIN) r = read()", "typed\n", "nil"},
      {"r = readfrom() and read()", "typed\n", "nil"},
      {"r = debug() or typed", "typed = 'line'\ncont\n", "nil"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.chunk);
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      return FeedStandardInput(c.typed) && Run(c.chunk) == 0 && Global("r") == c.result;
    }));
  }
}

}  // namespace
