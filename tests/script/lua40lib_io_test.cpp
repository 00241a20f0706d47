// The 4.0 io functions where they keep a script inside the game: what they refuse to open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "script_fixture.h"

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

}  // namespace
