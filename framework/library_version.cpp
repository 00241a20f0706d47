#include "framework/library_version.h"

#include <cstdio>

#include "platform/display/message_box.h"

std::string LibraryVersionWarning(const char* header, std::int32_t reported,
                                  std::int32_t indicated) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%s reports to be at version %d\nand LIBRARY indicates version %d.\n"
                "Check out for updated library\nat technical direction offices.",
                header, int(reported), int(indicated));
  return text;
}

bool ShowLibraryVersionWarning(const char* header, std::int32_t reported, std::int32_t indicated) {
  return platform::ShowMessageBox("WARNING...",
                                  LibraryVersionWarning(header, reported, indicated).c_str());
}
