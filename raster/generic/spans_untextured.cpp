// One loop (DepthSpan) steps the integer z along the span; the three depth spans differ only in
// what a pixel does with it (the operations below). The untextured spans pass a pixel only when
// its z is strictly nearer than the stored one, compared unsigned.
#include "raster/generic/spans_untextured.h"

#include <cstdint>

#include "raster/generic/pixel_io.h"
#include "raster/span_state.h"
#include "raster/truncation.h"

namespace {

using raster_io::Load;
using raster_io::Store;

// ---- Pixel operations: Put(x, z) for column x with z value z ----

struct FlatZ32 {
  static void Put(std::int32_t x, std::uint32_t z) {
    std::uint8_t* stored = ZBufferLine + std::int64_t(x) * 4;
    if (z <= Load<std::uint32_t>(stored)) return;
    Store(stored, z);
    Store(TargetLine + std::int64_t(x) * 2, FlatColor);
  }
};

struct OnlyZ32 {
  static void Put(std::int32_t x, std::uint32_t z) {
    std::uint8_t* stored = ZBufferLine + std::int64_t(x) * 4;
    if (z > Load<std::uint32_t>(stored)) Store(stored, z);
  }
};

// The upper half of the 32-bit z.
struct OnlyZ16 {
  static void Put(std::int32_t x, std::uint32_t z) {
    std::uint8_t* stored = ZBufferLine + std::int64_t(x) * 2;
    const auto candidate = std::uint16_t(z >> 16);
    if (candidate > Load<std::uint16_t>(stored)) Store(stored, candidate);
  }
};

template <class Op>
void DepthSpan() {
  // The edge's x carries the +0.5 bias: d reaches the centre of the first pixel.
  const float d = float(SpanFirstX + 1) - SpanEdge->X;
  auto z = std::uint32_t(TruncateGeneric(SpanEdge->Z + d * DzDx));
  const auto step = std::uint32_t(DzDxFixed);
  for (std::int32_t x = SpanFirstX; x < SpanEndX; ++x, z += step) Op::Put(x, z);
}

// Where the stored depth lies in the light's shadow; false for a projection outside the light's
// view or outside the bound depth map.
bool InShadow(std::uint32_t storedZ, float u, float v, float w) {
  const float s = 1.0f / (float(storedZ) * 4.656612873077393e-10f);
  const float wp = s * w + ShadowOffsetW;
  const float up = s * u + ShadowOffsetU;
  // Strict comparisons: a bound, a non-number or an infinite depth leave the pixel.
  if (!(ShadowMinU * wp < up && ShadowMaxU * wp > up)) return false;
  const float vp = s * v + ShadowOffsetV;
  if (!(ShadowMinV * wp < vp && ShadowMaxV * wp > vp)) return false;
  const float r = 1.0f / wp;
  const std::int32_t row = TruncateGeneric(vp * r + ShadowRowOffset);
  const std::int32_t column = TruncateGeneric(up * r + ShadowColumnOffset);
  // The bounds alone need not keep the index inside the map.
  if (std::uint32_t(row) >= ShadowMapHeight || std::uint32_t(column) >= ShadowMapWidth)
    return false;
  const auto t = Load<std::uint16_t>(TextureBits + (std::int64_t(row) * TexturePitch + column) * 2);
  return t != 0 && TruncateGeneric(float(t) - 32767.0f * r) > ShadowDepthBias;
}

}  // namespace

void FlatC() {
  // Four pixels a store; locals, since stores through byte pointers would make every global be
  // read again per pixel.
  const std::uint16_t colour = FlatColor;
  const std::uint64_t four = colour * 0x0001000100010001ull;
  std::uint8_t* pixel = TargetLine + std::int64_t(SpanFirstX) * 2;
  std::int32_t n = SpanEndX - SpanFirstX;
  for (; n >= 4; n -= 4, pixel += 8) Store(pixel, four);
  for (; n > 0; --n, pixel += 2) Store(pixel, colour);
}

void Zi32FlatC() { DepthSpan<FlatZ32>(); }
void Zi32b32C() { DepthSpan<OnlyZ32>(); }
void Zi32b15C() { DepthSpan<OnlyZ16>(); }

void ShadowFlatC() {
  float u = float(SpanFirstX) * ShadowUDx + ShadowU;
  float v = float(SpanFirstX) * ShadowVDx + ShadowV;
  float w = float(SpanFirstX) * ShadowWDx + ShadowW;
  for (std::int32_t x = SpanFirstX; x < SpanEndX; ++x) {
    if (InShadow(Load<std::uint32_t>(ZBufferLine + std::int64_t(x) * 4), u, v, w))
      Store(TargetLine + std::int64_t(x) * 2, FlatColor);
    u += ShadowUDx;
    v += ShadowVDx;
    w += ShadowWDx;
  }
}
