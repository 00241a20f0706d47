#pragma once
// The world's log lines that carry names from a level file: cut to the log's 260-byte line, so
// that a long name is cut instead of making a longer line.
#include <cstdarg>

#include "framework/log.h"
#include "platform/system/format_text.h"

__attribute__((format(printf, 1, 2))) inline void LogNamed(const char* format, ...) {
  char line[260];
  va_list args;
  va_start(args, format);
  FormatTextIntoV(line, sizeof line, format, args);
  va_end(args);
  WriteLog("%s", line);
}
