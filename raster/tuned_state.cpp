/*
 * Defines the shared tuned work area and builds both tail tables at compile time.
 * RoundedReciprocal rounds the bit pattern of the exact float reciprocal to the given number of
 * significant bits, and ApproxReciprocal fixes that at 14.
 */
#include "raster/tuned_state.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>

TunedWorkArea Tuned = {};

namespace {

template <bool kReciprocal>
constexpr std::array<FloatPair, kTailTableSize> TailTable() {
  std::array<FloatPair, kTailTableSize> table{};
  for (int n = 1; n < kTailTableSize; ++n) {
    // A one-pixel tail has length 0, and its reciprocal is stored as 0, not infinity.
    const float value = kReciprocal ? (n == 1 ? 0.0f : 1.0f / float(n - 1)) : float(n - 1);
    table[n] = {value, value};
  }
  return table;
}

}  // namespace

const std::array<FloatPair, kTailTableSize> TailLengthTable = TailTable<false>();
const std::array<FloatPair, kTailTableSize> TailReciprocalTable = TailTable<true>();

float ApproxReciprocal(float x) { return RoundedReciprocal(x, 14); }

float RoundedReciprocal(float x, int significantBits) {
  const float exact = 1.0f / x;
  if (!std::isfinite(exact) || exact == 0.0f || significantBits >= 24) return exact;
  // Round the 23-bit fraction to significantBits - 1 bits, to nearest; a carry moves into the
  // exponent.
  const int dropped = 24 - (significantBits < 1 ? 1 : significantBits);
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(exact);
  // With 14 bits, 10 bits are dropped: adding 512 before clearing them rounds to nearest.
  const std::uint32_t rounded = (bits + (1u << (dropped - 1))) & ~((1u << dropped) - 1);
  return std::bit_cast<float>(rounded);
}
