#pragma once
// A number as 4.0 writes it: the text of "%.16g". Integers and numbers with a short fraction
// (every number from 1e-4 up to 1e16) are written here, digit by digit; the others (huge, tiny,
// not finite) by the C library. And a short whole numeral read, which scripts write most.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lua40 {

// Room for the longest text, "-1.234567890123456e-308", and its ending zero.
inline constexpr std::size_t kNumberTextSize = 32;

// Writes the text and an ending zero into `out`; answers the text's length.
std::size_t WriteNumberText(double number, char (&out)[kNumberTextSize]);

// A numeral of decimal digits alone, at most 15 of them, read without the C library: every such
// text is a whole number that a double holds exactly, as strtod reads it.
inline bool ReadSmallInteger(std::string_view text, double* value) {
  if (text.empty() || text.size() > 15) return false;
  std::int64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *value = static_cast<double>(n);
  return true;
}

}  // namespace lua40
