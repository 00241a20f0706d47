#pragma once
// The pixel modes of the textured spans on 15/16-bit pixels: each field (red and green under
// RedMask and GreenMask, blue the low five bits) saturated or clamped without comparisons, by
// reading the carry or borrow out of the field from the bits above it. The Var modes scale the
// source by a 16-bit level; their sums are formed in 64 bits so that the per-field results hold
// for every level.
#include <algorithm>
#include <cstdint>

#include "raster/span_state.h"

namespace pixel_mode {

inline constexpr std::uint32_t kBlueMask = 0x1f;

// All ones where the 32-bit sum or difference t left its field (upper half not 0xffff / not 0).
inline std::uint32_t SaturatedAdd(std::uint32_t d, std::uint32_t s, std::uint32_t mask) {
  const std::uint32_t t = (d & mask) + (s | ~mask);
  const std::uint32_t upper = t >> 16;
  return (t | (~upper & 0xFFFFu)) & mask;
}

inline std::uint32_t ClampedSub(std::uint32_t a, std::uint32_t b, std::uint32_t mask) {
  const std::uint32_t t = (a & mask) - (b & mask);
  const std::uint32_t upper = t >> 16;  // 0xffff exactly when negative
  return t & ~upper & mask;
}

// x is the source field scaled by level / 16 with its fraction bits below the field; the ones
// below the field on the destination side carry a fraction into it (the ceiling), except for blue.
inline std::uint32_t SaturatedAddScaled(std::uint32_t d, std::uint64_t x, std::uint32_t mask) {
  const std::uint64_t t = (std::uint64_t(d & mask) | ~std::uint64_t(mask)) + x;
  const std::uint32_t kept = std::uint32_t(t >> 32) + 1u;  // 0 when no carry left the field
  return (std::uint32_t(t) | (0u - std::uint32_t(kept != 0))) & mask;
}

inline std::uint64_t Scaled(std::uint32_t s, std::uint32_t mask, std::uint16_t level) {
  return (std::uint64_t(s & mask) * level) >> 4;
}

// perField(mask, level) for red, green and blue with their Var levels.
inline std::uint32_t ForFields(auto perField) {
  return perField(RedMask, TransparencyRed) | perField(GreenMask, TransparencyGreen) |
         perField(kBlueMask, TransparencyBlue);
}

// The per-field operations, each over the three fields.
inline std::uint32_t Add(std::uint32_t s, std::uint32_t d) {
  return ForFields([&](std::uint32_t m, std::uint16_t) { return SaturatedAdd(d, s, m); });
}
inline std::uint32_t SrcSubDest(std::uint32_t s, std::uint32_t d) {
  return ForFields([&](std::uint32_t m, std::uint16_t) { return ClampedSub(s, d, m); });
}
inline std::uint32_t DestSubSrc(std::uint32_t s, std::uint32_t d) {
  return ForFields([&](std::uint32_t m, std::uint16_t) { return ClampedSub(d, s, m); });
}

inline std::uint32_t AddVar(std::uint32_t s, std::uint32_t d) {
  return ForFields(
      [&](std::uint32_t m, std::uint16_t a) { return SaturatedAddScaled(d, Scaled(s, m, a), m); });
}
inline std::uint32_t SrcSubDestVar(std::uint32_t s, std::uint32_t d) {
  return ForFields([&](std::uint32_t m, std::uint16_t a) {
    const std::uint32_t source = SaturatedAddScaled(0, Scaled(s, m, a), m);
    return ClampedSub(source, d, m);
  });
}
inline std::uint32_t DestSubSrcVar(std::uint32_t s, std::uint32_t d) {
  return ForFields([&](std::uint32_t m, std::uint16_t a) {
    const std::int64_t t = std::int64_t(d & m) - std::int64_t(Scaled(s, m, a));
    // The borrow of fraction bits below the field takes one unit: the ceiling.
    return std::uint32_t(std::uint64_t(t) & ~std::uint64_t(t >> 63)) & m;
  });
}
// d + floor((s - d) x level / 32) per field, modulo the field for levels above 32.
inline std::uint32_t Blend(std::uint32_t s, std::uint32_t d) {
  return ForFields([&](std::uint32_t m, std::uint16_t a) {
    const std::int64_t difference = std::int64_t(s & m) - std::int64_t(d & m);
    return std::uint32_t(((difference * a) >> 5) + (d & m)) & m;
  });
}

// Each field times level / 32 (level 0 to 31: full shade is 31/32).
inline std::uint32_t Shade1516(std::uint32_t s, std::uint32_t level) {
  return ForFields([&](std::uint32_t m, std::uint16_t) { return (((s & m) * level) >> 5) & m; });
}
inline std::uint32_t Shade32(std::uint32_t s, std::uint32_t level) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= ((((s >> shift) & 0xFF) * level) >> 5) << shift;
  return out;
}

// The shade level of a running shade; the table rows of 8-bit texels exist for 0 to 31 only.
inline std::uint32_t ShadeLevel(std::uint32_t shade) { return shade >> 10; }
inline std::uint32_t TableLevel(std::uint32_t shade) {
  return std::uint32_t(std::clamp(std::int32_t(shade) >> 10, 0, 31));
}

}  // namespace pixel_mode
