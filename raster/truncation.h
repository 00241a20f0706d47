#pragma once
// The three float-to-integer conversions of the drawing routines. A raw cast of an out-of-range
// float is undefined in C++, so every routine converts through one of these, each giving what its
// processor family's instruction gives:
// - generic: through a 64-bit integer keeping the low 32 bits, so 2^31 to 2^32 - 1 give the
//   unsigned values the z-buffer needs (1/z between 1 and 2); NaN and beyond 64 bits give 0;
// - x87 / SSE: TruncateToInt32, -2^31 outside the 32-bit range;
// - 3DNow!: saturating at the 32-bit bounds, NaN 0 (the tuned K6-3D routines).
#include <cstdint>
#include <limits>

#include "framework/truncate.h"

constexpr std::int32_t TruncateGeneric(float value) {
  // -2^63 is a float and in range; 2^63 is the first float beyond it. NaN fails both compares.
  if (value >= -9223372036854775808.0f && value < 9223372036854775808.0f)
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))));
  return 0;
}

constexpr std::int32_t TruncateSaturating(float value) {
  if (value != value) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// The z-buffer value of a point: trunc(1/z x 2^31), larger is nearer; a 16-bit z-buffer keeps the
// upper half.
constexpr std::uint32_t ZBufferValue32(float inverseZ) {
  return static_cast<std::uint32_t>(TruncateGeneric(inverseZ * 2147483648.0f));
}
constexpr std::uint16_t ZBufferValue16(float inverseZ) {
  return static_cast<std::uint16_t>(ZBufferValue32(inverseZ) >> 16);
}
