#include "raster/tuned_state.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>

RasterEdge TunedEdges[3] = {};
RasterEdge* TunedNextLeftEdge = nullptr;
RasterEdge* TunedNextRightEdge = nullptr;
std::int32_t TunedMidY = 0;
std::uint8_t* TunedTargetLine = nullptr;
std::uint8_t* TunedZBufferLine = nullptr;
std::int32_t TunedSpanFirstX = 0;
std::int32_t TunedSpanEndX = 0;
RasterEdge* TunedLeftEdge = nullptr;
RasterEdge* TunedRightEdge = nullptr;

namespace {

template <bool kReciprocal>
constexpr std::array<FloatPair, kTailTableSize> TailTable() {
  std::array<FloatPair, kTailTableSize> table{};
  for (int n = 1; n < kTailTableSize; ++n) {
    const float value = kReciprocal ? (n == 1 ? 0.0f : 1.0f / float(n - 1)) : float(n - 1);
    table[n] = {value, value};
  }
  return table;
}

}  // namespace

const std::array<FloatPair, kTailTableSize> TailLengthTable = TailTable<false>();
const std::array<FloatPair, kTailTableSize> TailReciprocalTable = TailTable<true>();

float ApproxReciprocal(float x) {
  const float exact = 1.0f / x;
  if (!std::isfinite(exact) || exact == 0.0f) return exact;
  // Round the 23-bit fraction to 13 bits, to nearest; a carry moves into the exponent.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(exact);
  const std::uint32_t rounded = (bits + (1u << 9)) & ~((1u << 10) - 1);
  return std::bit_cast<float>(rounded);
}

