#pragma once
// printf-style text: the one way every layer builds text from a format, from the platform's
// services to the game, so a format is checked against its arguments wherever it is written.
// FormatText answers the whole text. FormatTextInto is for a field whose size is part of what it
// means (a caller's buffer of a stated size, a chunk's name, a log line of its own length): the
// text is cut to fit, as the C library cuts it. Header only, on the C library alone, so the
// sprite library compiles it in as well.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

__attribute__((format(printf, 1, 0))) inline std::string FormatTextV(const char* format,
                                                                     va_list args) {
  va_list again;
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

__attribute__((format(printf, 1, 2))) inline std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  return text;
}

// Into `size` bytes at `buffer`, cut to fit and ended by a zero byte (nothing is written when
// `size` is 0). Answers the length of the whole text, as the C library does, or a negative
// number when the format cannot be written.
__attribute__((format(printf, 3, 0))) inline int FormatTextIntoV(char* buffer, std::size_t size,
                                                                 const char* format, va_list args) {
  return std::vsnprintf(buffer, size, format, args);
}

__attribute__((format(printf, 3, 4))) inline int FormatTextInto(char* buffer, std::size_t size,
                                                                const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = FormatTextIntoV(buffer, size, format, args);
  va_end(args);
  return length;
}
