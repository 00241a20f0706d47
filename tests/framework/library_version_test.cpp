/*
 * Tests ReadDottedVersion, which reads up to four dot-separated numbers and returns how many it
 * read. Also checks the exact text of LibraryVersionWarning.
 */
#include "framework/library_version.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The dotted version of the display driver and the sound system, read by one rule.
TEST(LibraryVersion, ADottedVersionReadsUpToFourNumbers) {
  const struct {
    const char* text;
    int read;
    std::array<std::uint32_t, 4> parts;
  } cases[] = {
      {"4.07.00.0700", 4, {4, 7, 0, 700}},
      {"4.08.00.0400.9", 4, {4, 8, 0, 400}},
      {"4.06", 2, {4, 6, 0, 0}},
      {"5", 1, {5, 0, 0, 0}},
      {"4.x.1", 1, {4, 0, 0, 0}},
      {"3.9 build 1", 2, {3, 9, 0, 0}},
      {" 4. 6", 2, {4, 6, 0, 0}},
      {"", 0, {0, 0, 0, 0}},
      {"DirectX", 0, {0, 0, 0, 0}},
      {".4", 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // The 9s show that every part not read is set to 0. For example, "4.06" reads 2 and gives {4,
    // 6, 0, 0}, not {4, 6, 9, 9}.
    std::uint32_t parts[4] = {9, 9, 9, 9};
    EXPECT_EQ(ReadDottedVersion(c.text, parts), c.read) << c.text;
    EXPECT_EQ(std::to_array(parts), c.parts) << c.text;
  }
}

TEST(LibraryVersion, TheWarningNamesBothVersions) {
  EXPECT_EQ(LibraryVersionWarning("ZELKSND.H", 3, 2),
            "ZELKSND.H reports to be at version 3\nand LIBRARY indicates version 2.\n"
            "Check out for updated library\nat technical direction offices.");
}

}  // namespace
