/*
 * Reads the leading signed decimal integer of a text and holds it at the 32-bit limits.
 */
#include "framework/config_number.h"

#include <algorithm>
#include <limits>

namespace {

// Counts blank, tab, line feed, vertical tab, form feed and carriage return as space.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::int32_t ConfigNumber(std::string_view text) {
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The value stops at 2^31, so it can never overflow. Negated, 2^31 gives exactly INT32_MIN
    // ("-99999999999" gives -2147483648); a positive value is cut to 2^31 - 1 below.
    value = std::min(value * 10 + (text[i] - '0'), kLimit);
  }
  if (negative) return static_cast<std::int32_t>(-value);
  return static_cast<std::int32_t>(std::min(value, kLimit - 1));
}
