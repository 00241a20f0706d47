/*
 * Formats printf-style text into a std::string, first into a 512-byte stack buffer and, only when
 * the text is longer, a second time straight into the string; an empty result or an error gives an
 * empty string.
 */
#include "framework/format_text.h"

#include <cstdio>

std::string FormatTextV(const char* format, va_list args) {
  va_list again;
  // The first vsnprintf consumes args, so the second pass needs this copy.
  va_copy(again, args);
  char first[512];
  const int length = std::vsnprintf(first, sizeof first, format, args);
  std::string text;
  if (length > 0 && static_cast<std::size_t>(length) < sizeof first) {
    text.assign(first, static_cast<std::size_t>(length));
  } else if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  return text;
}
