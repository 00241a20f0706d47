#pragma once
// The world's log lines that carry names from a level file: one snprintf into the log's 260-byte
// line, so that a long name is cut instead of making a longer line.
#include <cstdio>

#include "framework/log.h"

// `format` takes one or two "%s".
inline void LogNamed(const char* format, const char* first, const char* second = "") {
  char line[260];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(line, sizeof line, format, first, second);
#pragma GCC diagnostic pop
  WriteLog("%s", line);
}
