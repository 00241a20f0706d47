#pragma once
// printf-style text into a string: the one way the libraries' traces and descriptions build a
// line from a format (the log keeps its own fixed buffer so that logging never allocates).
#include <cstdarg>
#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);
