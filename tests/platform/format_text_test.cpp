#include "platform/system/format_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// Texts past the first pass's 512 bytes take the second pass, whole and without a stray byte.
TEST(FormatText, AnyLengthComesBackWhole) {
  for (const std::size_t length : {0u, 1u, 510u, 511u, 512u, 513u, 5000u}) {
    const std::string word(length, 'w');
    const std::string text = FormatText("<%s|%d>", word.c_str(), 42);
    EXPECT_EQ(text, "<" + word + "|42>") << length;
  }
  EXPECT_EQ(FormatText("%s", ""), "");
}

// A fixed field keeps its meaning: the text is cut to the field and ended by a zero byte, the
// answer is the whole text's length, and a field of no bytes is not touched.
TEST(FormatText, IntoAFieldCutsToItsSize) {
  const struct {
    std::size_t size;
    const char* stored;
  } cases[] = {{16, "Save.007 of 12"}, {15, "Save.007 of 12"}, {9, "Save.007"}, {1, ""}};
  for (const auto& c : cases) {
    char field[16];
    std::fill(std::begin(field), std::end(field), '#');
    EXPECT_EQ(FormatTextInto(field, c.size, "Save.%03d of %d", 7, 12), 14) << c.size;
    EXPECT_STREQ(field, c.stored) << c.size;
  }
  char untouched = '#';
  EXPECT_EQ(FormatTextInto(&untouched, 0, "%d", 12345), 5);
  EXPECT_EQ(untouched, '#');
}

}  // namespace
