#pragma once
// Stand-in for the shared float-to-integer truncation until it lands in framework/.
#include <cstdint>
#include <limits>

constexpr std::int32_t TruncateToInt32(float value) {
  if (value >= -2147483648.0f && value < 2147483648.0f) return static_cast<std::int32_t>(value);
  return std::numeric_limits<std::int32_t>::min();
}

constexpr std::int32_t TruncateToInt32(double value) {
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<std::int32_t>(value);
  return std::numeric_limits<std::int32_t>::min();
}
