#pragma once
// Float to 32-bit integer as the processor's truncating conversion gives it: toward zero, and
// -2^31 (the "integer indefinite") for NaN and for values outside the 32-bit range. The 3D code,
// the renderers and the rasteriser all convert through this one function, so a coordinate far off
// screen never becomes a C++ overflow.
#include <cstdint>
#include <limits>

constexpr std::int32_t TruncateToInt32(float value) {
  // -2^31 is a float and in range; 2^31 is the first float beyond it. NaN fails both compares.
  if (value >= -2147483648.0f && value < 2147483648.0f) return static_cast<std::int32_t>(value);
  return std::numeric_limits<std::int32_t>::min();
}

constexpr std::int32_t TruncateToInt32(double value) {
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<std::int32_t>(value);
  return std::numeric_limits<std::int32_t>::min();
}

// A sum taken 64 bits wide, back into 32 bits at the nearer end: the coordinates of an item of a
// script's absurd size (placed at -2^31 by the conversion above) add up without overflowing.
constexpr std::int32_t SaturateToInt32(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}
