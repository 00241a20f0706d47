/*
 * Builds and shows the warning given when a library reports a version other than the one
 * indicated, and reads dotted version numbers into their parts.
 */
#include "framework/library_version.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/display/message_box.h"
#include "platform/system/format_text.h"

std::string LibraryVersionWarning(const char* header, std::int32_t reported,
                                  std::int32_t indicated) {
  return FormatText(
      "%s reports to be at version %d\nand LIBRARY indicates version %d.\n"
      "Check out for updated library\nat technical direction offices.",
      header, int(reported), int(indicated));
}

bool ShowLibraryVersionWarning(const char* header, std::int32_t reported, std::int32_t indicated) {
  return platform::ShowMessageBox("WARNING...",
                                  LibraryVersionWarning(header, reported, indicated).c_str());
}

// Reads up to four decimal parts separated by dots, zeroing any parts not read, and returns how
// many it read. Example: "2.10x" reads 2, steps past the dot, reads 10, stops at 'x' and returns 2
// with parts 2, 10, 0, 0. A string that starts with no number returns 0.
int ReadDottedVersion(const std::string& text, std::uint32_t (&parts)[4]) {
  std::fill(std::begin(parts), std::end(parts), 0u);
  const char* p = text.c_str();
  int read = 0;
  while (read < 4) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(p, &end, 10);
    if (end == p) break;
    parts[read++] = static_cast<std::uint32_t>(value);
    if (*end != '.') break;
    p = end + 1;
  }
  return read;
}
