/*
 * Tests FullPath, which gives an absolute, upper-cased path with backslashes, folding ".", ".."
 * and empty parts, and refuses a result longer than the field.
 */
#include "platform/debugger/full_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace {

// Expected form of the working directory: slashes become backslashes, and each byte is upper-cased
// through unsigned char so toupper always gets a valid value.
std::string Capitalised(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(FullPath, AbsoluteCapitalisedWithBackslashesAndFolded) {
  const std::string here = Capitalised(std::filesystem::current_path().string());
  struct Case {
    const char* path;
    std::string full;
  } cases[] = {
      {"/tmp/Data/CMN\\CMN\\Scp\\Global.scp", "\\TMP\\DATA\\CMN\\CMN\\SCP\\GLOBAL.SCP"},
      {"\\a\\.\\b\\..\\c.lua", "\\A\\C.LUA"},
      {"/a//b/", "\\A\\B"},
      {"/..", "\\"},
      {"Scp\\x.scp", here + "\\SCP\\X.SCP"},
      {"./y/../z", here + "\\Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::FullPath(c.path), c.full) << c.path;
}

TEST(FullPath, LongerThanTheFieldIsRefused) {
  // One slash plus 258 letters makes 259 characters, the longest accepted; one more letter is
  // refused.
  const std::string fits = "/" + std::string(258, 'a');
  ASSERT_TRUE(platform::FullPath(fits).has_value());
  EXPECT_EQ(platform::FullPath(fits)->size(), 259u);
  EXPECT_FALSE(platform::FullPath(fits + "a").has_value());
  // Folding comes first: a long path that folds short is kept.
  EXPECT_TRUE(platform::FullPath("/" + std::string(300, 'b') + "/../c").has_value());
}

}  // namespace
