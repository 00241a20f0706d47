#pragma once
// The span routines of the rasteriser's processor families: one loop (TunedSpan) over the span
// family (its arithmetic and run layout), the texel format, the target, Linear or FastPerspective
// stepping, the z-buffer, and the pixel mode with or without the colour key. The span family is
// the one axis the MMX / Pentium II/III spans and the K6-3D spans differ in; the pixel work, the
// two-pixel shade lanes and the colour table in front of 8-bit texels are common to both.
//
// The processors stepped two pixels per 64-bit register. The coordinates and z of a pixel pair
// step by exactly twice the per-pixel step, which is what stepping each pixel gives modulo 2^32,
// so they step per pixel here; the shade keeps its two saturating 16-bit lanes (even and odd
// pixel), whose saturation per lane is what the pair layout adds. The saturating channel modes
// combine a pair in SSE2 lanes as the MMX registers did (framework/pixel_simd.h); the others
// compute the same fields per pixel.
#include <algorithm>
#include <cstdint>

#include "framework/pixel_simd.h"
#include "raster/driver_globals.h"
#include "raster/generic/driver_table.h"
#include "raster/generic/pixel_io.h"
#include "raster/generic/pixel_modes.h"
#include "raster/tuned/tuned_arithmetic.h"
#include "raster/span_state.h"
#include "raster/tuned_state.h"

namespace tuned {

using raster_io::Load;
using raster_io::Store;

// ---- Span families ----

// The MMX and Pentium II/III spans: x87 start values from TunedSpanFirstX + 1, exact divisions,
// and the perspective runs cut so that the tail has 1 to 32 pixels.
struct X87Spans {
  using Arithmetic = X87Arithmetic;
  static constexpr bool kCountsFirstX = true;
  static constexpr bool kTailLast = true;
};

// The K6-3D spans: single precision, the reciprocal estimate, and the plain run layout (full runs
// of 32 from the first pixel, then what is left).
struct K63DSpans {
  using Arithmetic = K63DArithmetic;
  static constexpr bool kCountsFirstX = false;
  static constexpr bool kTailLast = false;
};

// ---- Texels ----

// The shade level of a shade lane: bits 10 to 15 (a shade past 32767 wraps in its lane).
inline std::uint32_t LaneLevel(std::uint16_t lane) { return lane >> 10u; }

struct Texel8 {
  static std::uint32_t Fetch(const std::uint8_t* texels, std::uint32_t n) { return texels[n]; }
  // The colour table lies in the texture's block, immediately before the first texel.
  static const std::uint8_t* Table(const std::uint8_t* texels) { return texels - kColorTableBytes; }
  static std::uint32_t Color(const std::uint8_t* texels, std::uint32_t raw) {
    return Load<std::uint16_t>(Table(texels) + raw * 2);
  }
  static std::uint32_t Shaded(const std::uint8_t* texels, std::uint32_t raw, std::uint16_t lane) {
    // Bits 10 to 14 only, so that the row stays within the table.
    const std::uint32_t row = ((lane >> 10u) & 31u) + kColorTableFirstShadeRow;
    return Load<std::uint16_t>(Table(texels) + (row * 256 + raw) * 2);
  }
};

struct Texel16 {
  static std::uint32_t Fetch(const std::uint8_t* texels, std::uint32_t n) {
    return Load<std::uint16_t>(texels + std::size_t(n) * 2);
  }
  static std::uint32_t Color(const std::uint8_t*, std::uint32_t raw) { return raw; }
  static std::uint32_t Shaded(const std::uint8_t*, std::uint32_t raw, std::uint16_t lane) {
    return pixel_mode::Shade1516(raw, LaneLevel(lane));
  }
};

struct Texel32 {
  static std::uint32_t Fetch(const std::uint8_t* texels, std::uint32_t n) {
    return Load<std::uint32_t>(texels + std::size_t(n) * 4);
  }
  static std::uint32_t Color(const std::uint8_t*, std::uint32_t raw) { return raw; }
  // Every byte, the spare one included, times level / 32, kept to its byte.
  static std::uint32_t Shaded(const std::uint8_t*, std::uint32_t raw, std::uint16_t lane) {
    const std::uint32_t m = LaneLevel(lane);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
      out |= ((((raw >> shift) & 0xFFu) * m) >> 5 & 0xFFu) << shift;
    return out;
  }
};

// ---- Targets ----

using raster_io::Target1516;
using raster_io::Target24;
using raster_io::Target32;

// ---- Pixel modes ----

// The Var modes' scaled source per field: green ceil(s x level / 16), red and blue
// 2 x floor(s x level / 32), as the lanes form them (the red and blue words are scaled by half
// the level and doubled). Each field stays in place: a multiple of its lowest bit.
template <class PerField>
std::uint32_t VarFields(std::uint32_t s, std::uint32_t d, PerField perField) {
  const auto field = [&](std::uint32_t mask, std::uint16_t level, bool green) {
    const std::uint64_t unit = mask & (0u - mask);
    const std::uint64_t product = std::uint64_t(s & mask) * level;
    const std::uint64_t scaled =
        green ? ((product + 16 * unit - 1) >> 4) & ~(unit - 1) : ((product >> 5) & ~(unit - 1)) * 2;
    return std::uint32_t(perField(std::uint64_t(d & mask), scaled, std::uint64_t(mask)));
  };
  return field(RedMask, TransparencyRed, false) | field(GreenMask, TransparencyGreen, true) |
         field(pixel_mode::kBlueMask, TransparencyBlue, false);
}
inline std::uint32_t AddVar(std::uint32_t s, std::uint32_t d) {
  return VarFields(s, d, [](std::uint64_t df, std::uint64_t x, std::uint64_t max) {
    return std::min(df + x, max);
  });
}
inline std::uint32_t SrcSubDestVar(std::uint32_t s, std::uint32_t d) {
  return VarFields(s, d, [](std::uint64_t df, std::uint64_t x, std::uint64_t max) {
    const std::uint64_t source = std::min(x, max);
    return source > df ? source - df : 0;
  });
}
inline std::uint32_t DestSubSrcVar(std::uint32_t s, std::uint32_t d) {
  return VarFields(s, d, [](std::uint64_t df, std::uint64_t x, std::uint64_t max) {
    const std::uint64_t source = std::min(x, max);
    return df > source ? df - source : 0;
  });
}

template <std::uint32_t State>
struct ModeBase {
  static constexpr bool kLanes = false;  // combined in spread lanes, two pixels at once
  static constexpr bool kShades = (State & 0x100000) != 0;
  // The transparency modes test the z-buffer but never write it.
  static constexpr bool kWritesZ = (State & 0x1E000000) == 0;
};

struct Copy : ModeBase<0> {
  template <class Texel, class Target>
  static void Put(std::uint8_t* at, const std::uint8_t* texels, std::uint32_t raw, std::uint16_t) {
    Target::Write(at, Texel::Color(texels, raw));
  }
};
struct Shade : ModeBase<0x100000> {
  template <class Texel, class Target>
  static void Put(std::uint8_t* at, const std::uint8_t* texels, std::uint32_t raw,
                  std::uint16_t lane) {
    Target::Write(at, Texel::Shaded(texels, raw, lane));
  }
};
// The plain (shaded for the Gouraudmono states) source combined with the 15/16-bit destination.
template <std::uint32_t State, std::uint32_t (*Combine)(std::uint32_t, std::uint32_t)>
struct Combined : ModeBase<State> {
  template <class Texel, class Target>
  static void Put(std::uint8_t* at, const std::uint8_t* texels, std::uint32_t raw,
                  std::uint16_t lane) {
    const std::uint32_t source =
        ModeBase<State>::kShades ? Texel::Shaded(texels, raw, lane) : Texel::Color(texels, raw);
    Target::Write(at, Combine(source, Target::Read(at)));
  }
};
// The saturating channel modes in the lanes: the source and the destination spread with
// ChannelMask64, the complement ORed into the operand whose carry must saturate.
struct LaneAdd {
  static __m128i Apply(__m128i s, __m128i d, __m128i mask) {
    const __m128i fill = _mm_andnot_si128(mask, _mm_set1_epi32(-1));
    return _mm_and_si128(pixelsimd::AddChannelsSaturated(_mm_or_si128(d, fill), s), mask);
  }
};
struct LaneSrcSubDest {
  static __m128i Apply(__m128i s, __m128i d, __m128i) {
    return pixelsimd::SubChannelsSaturated(s, d);
  }
};
struct LaneDestSubSrc {
  static __m128i Apply(__m128i s, __m128i d, __m128i) {
    return pixelsimd::SubChannelsSaturated(d, s);
  }
};

inline __m128i PairMask() {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&ChannelMask64));
}

template <std::uint32_t State, class Lanes>
struct LaneCombined : ModeBase<State> {
  static constexpr bool kLanes = true;
  using Op = Lanes;
  template <class Texel>
  static std::uint32_t Source(const std::uint8_t* texels, std::uint32_t raw, std::uint16_t lane) {
    return ModeBase<State>::kShades ? Texel::Shaded(texels, raw, lane) : Texel::Color(texels, raw);
  }
  // One pixel: lane 0 of the pair.
  template <class Texel, class Target>
  static void Put(std::uint8_t* at, const std::uint8_t* texels, std::uint32_t raw,
                  std::uint16_t lane) {
    const __m128i mask = PairMask();
    const __m128i out =
        Lanes::Apply(pixelsimd::SpreadPixels(Source<Texel>(texels, raw, lane), 0, mask),
                     pixelsimd::SpreadPixels(Target::Read(at), 0, mask), mask);
    Target::Write(at, pixelsimd::MergeLane(out, 0));
  }
};
using Add = LaneCombined<0x2000000, LaneAdd>;
using AddShade = LaneCombined<0x2100000, LaneAdd>;
using SrcSubDest = LaneCombined<0x4000000, LaneSrcSubDest>;
using DestSubSrc = LaneCombined<0x8000000, LaneDestSubSrc>;
using AddVarMode = Combined<0x12000000, AddVar>;
using SrcSubDestVarMode = Combined<0x14000000, SrcSubDestVar>;
using DestSubSrcVarMode = Combined<0x18000000, DestSubSrcVar>;
using Blend = Combined<0x10100000, pixel_mode::Blend>;

// ---- The loop ----

struct Cursor {
  std::uint8_t* pixel;
  std::uint8_t* z;
  std::uint32_t depth;
  std::int16_t lanes[2];  // the shade of the even and the odd pixel of a pair
  std::int16_t laneStep;  // over two pixels
};

inline std::int16_t SaturatingAdd(std::int16_t a, std::int16_t b) {
  return std::int16_t(std::clamp(std::int32_t(a) + b, -32768, 32767));
}

template <class Texel, class Target, bool kZBuffer, class Mode, bool kKey>
struct PixelWork {
  static constexpr bool kZ = kZBuffer;
  std::uint32_t uMask, vMask, shift, key, zStep;
  const std::uint8_t* texels;

  PixelWork()
      : uMask(TextureUMask),
        vMask(TextureVMask),
        shift(TextureShift),
        key(ColorKey),
        zStep(std::uint32_t(TunedDzDxFixed)),
        texels(TextureBits),
        mask(PairMask()) {}
  __m128i mask;

  // Two pixels of a lane mode: both combined at once, each written when it passes its own z and
  // key tests.
  void Pair(Cursor& c, std::uint32_t u, std::uint32_t v, std::uint32_t du, std::uint32_t dv) const {
    const std::uint32_t raw0 = Texel::Fetch(texels, ((u & uMask) | (v & vMask)) >> shift);
    const std::uint32_t raw1 =
        Texel::Fetch(texels, (((u + du) & uMask) | ((v + dv) & vMask)) >> shift);
    bool pass0 = true, pass1 = true;
    if constexpr (kZ) {
      pass0 = c.depth >= Load<std::uint32_t>(c.z);
      pass1 = c.depth + zStep >= Load<std::uint32_t>(c.z + 4);
    }
    if constexpr (kKey) {
      pass0 = pass0 && raw0 != key;
      pass1 = pass1 && raw1 != key;
    }
    const __m128i source = pixelsimd::SpreadPixels(
        Mode::template Source<Texel>(texels, raw0, std::uint16_t(c.lanes[0])),
        Mode::template Source<Texel>(texels, raw1, std::uint16_t(c.lanes[1])), mask);
    const __m128i dest =
        pixelsimd::SpreadPixels(Target::Read(c.pixel), Target::Read(c.pixel + 2), mask);
    const __m128i out = Mode::Op::Apply(source, dest, mask);
    if (pass0) Target::Write(c.pixel, pixelsimd::MergeLane(out, 0));
    if (pass1) Target::Write(c.pixel + 2, pixelsimd::MergeLane(out, 1));
    if constexpr (kZ && Mode::kWritesZ) {
      if (pass0) Store(c.z, c.depth);
      if (pass1) Store(c.z + 4, c.depth + zStep);
    }
    c.pixel += 2 * Target::kBytes;
    if constexpr (kZ) {
      c.z += 8;
      c.depth += 2 * zStep;
    }
  }

  void One(Cursor& c, std::uint32_t u, std::uint32_t v, std::uint16_t lane) const {
    // An equal z passes.
    if (!kZ || c.depth >= Load<std::uint32_t>(c.z)) {
      const std::uint32_t raw = Texel::Fetch(texels, ((u & uMask) | (v & vMask)) >> shift);
      if (!kKey || raw != key) {
        Mode::template Put<Texel, Target>(c.pixel, texels, raw, lane);
        if constexpr (kZ && Mode::kWritesZ) Store(c.z, c.depth);
      }
    }
    c.pixel += Target::kBytes;
    if constexpr (kZ) {
      c.z += 4;
      c.depth += zStep;
    }
  }

  // count pixels from u, v: pairs on the even and odd shade lanes, an odd last pixel on the even
  // lane.
  void Run(Cursor& c, std::int64_t count, std::uint32_t u, std::uint32_t v, std::uint32_t du,
           std::uint32_t dv) const {
    for (; count >= 2; count -= 2) {
      if constexpr (Mode::kLanes) {
        Pair(c, u, v, du, dv);
      } else {
        One(c, u, v, std::uint16_t(c.lanes[0]));
        One(c, u + du, v + dv, std::uint16_t(c.lanes[1]));
      }
      u += 2 * du;
      v += 2 * dv;
      if constexpr (Mode::kShades) {
        c.lanes[0] = SaturatingAdd(c.lanes[0], c.laneStep);
        c.lanes[1] = SaturatingAdd(c.lanes[1], c.laneStep);
      }
    }
    if (count == 1) One(c, u, v, std::uint16_t(c.lanes[0]));
  }
};

inline std::uint32_t Fixed(std::int32_t coordinate) { return std::uint32_t(coordinate) << 6; }

// The start values' distance from the edge's x to the centre of the first pixel.
template <class SF>
typename SF::Arithmetic::Real StartDistance(std::int32_t first, const RasterEdge& edge) {
  using R = typename SF::Arithmetic::Real;
  if constexpr (SF::kCountsFirstX) {
    TunedSpanFirstX = std::int32_t(std::uint32_t(TunedSpanFirstX) + 1u);
    return R(TunedSpanFirstX) - R(edge.X);
  } else {
    return R(std::int64_t(first) + 1) - R(edge.X);
  }
}

struct Linear {
  template <class SF, class Work>
  static void Draw(const Work& work, Cursor& c, const RasterEdge& edge,
                   typename SF::Arithmetic::Real d, std::int64_t count) {
    using A = typename SF::Arithmetic;
    using R = typename A::Real;
    if constexpr (Work::kZ) c.depth = std::uint32_t(A::Truncate(R(edge.Z) + d * R(DzDx)));
    const std::uint32_t u = Fixed(A::Truncate(R(edge.U) + d * R(DuDx)));
    const std::uint32_t v = Fixed(A::Truncate(R(edge.V) + d * R(DvDx)));
    work.Run(c, count, u, v, std::uint32_t(TunedDuDxFixed), std::uint32_t(TunedDvDxFixed));
  }
};

struct FastPerspective {
  template <class SF, class Work>
  static void Draw(const Work& work, Cursor& c, const RasterEdge& edge,
                   typename SF::Arithmetic::Real d, std::int64_t count) {
    using A = typename SF::Arithmetic;
    using R = typename A::Real;
    R w = R(edge.Z) + d * R(DzDx);
    R uw = R(edge.U) + d * R(DuDx);
    R vw = R(edge.V) + d * R(DvDx);
    if constexpr (Work::kZ) c.depth = std::uint32_t(A::Truncate(w * R(2147483648.0)));
    R r = A::Reciprocal(w);
    if constexpr (SF::kTailLast) {
      DrawTailLast<A>(work, c, count, w, uw, vw, r);
    } else {
      DrawPlainRuns<A>(work, c, count, w, uw, vw, r);
    }
  }

  // Runs of 32 and a tail of 1 to 32 pixels ending on the span's last pixel; the boundaries of a
  // batch of runs are all divided out before its first pixel.
  template <class A, class Work, class R>
  static void DrawTailLast(const Work& work, Cursor& c, std::int64_t count, R w, R uw, R vw, R r) {
    std::int64_t runs = 0;
    std::int64_t tail = count;
    if (count > 32) {
      tail = count & 31;
      runs = count >> 5;
      if (tail == 0) tail = 32, --runs;
    }
    struct Boundary {
      std::int32_t u, v;
    };
    constexpr int kBatch = 32;
    Boundary bounds[kBatch + 1];
    bounds[0] = {A::Truncate(uw * r), A::Truncate(vw * r)};
    while (runs > 0) {
      const int batch = int(std::min<std::int64_t>(runs, kBatch));
      for (int j = 1; j <= batch; ++j) {
        w += R(DzDx32);
        uw += R(DuDx32);
        vw += R(DvDx32);
        r = A::Reciprocal(w);
        bounds[j] = {A::Truncate(uw * r), A::Truncate(vw * r)};
      }
      for (int j = 0; j < batch; ++j) {
        // Logical shifts of the two values, then their difference.
        const std::uint32_t du =
            ((std::uint32_t(bounds[j + 1].u) >> 5) - (std::uint32_t(bounds[j].u) >> 5)) << 6;
        const std::uint32_t dv =
            ((std::uint32_t(bounds[j + 1].v) >> 5) - (std::uint32_t(bounds[j].v) >> 5)) << 6;
        work.Run(c, 32, Fixed(bounds[j].u), Fixed(bounds[j].v), du, dv);
      }
      bounds[0] = bounds[batch];
      runs -= batch;
    }
    // The tail steps from its first pixel's value, rounded to a float, to its last pixel's.
    const float uFirst = A::Store(uw * r);
    const float vFirst = A::Store(vw * r);
    const R length = R(TailLengthTable[tail].low);
    const R reciprocal = R(TailReciprocalTable[tail].low);
    const R re = A::Reciprocal(w + length * R(DzDx));
    const R ue = (uw + length * R(DuDx)) * re;
    const R ve = (vw + length * R(DvDx)) * re;
    const std::uint32_t du = Fixed(A::Truncate((ue - R(uFirst)) * reciprocal));
    const std::uint32_t dv = Fixed(A::Truncate((ve - R(vFirst)) * reciprocal));
    work.Run(c, tail, Fixed(bounds[0].u), Fixed(bounds[0].v), du, dv);
  }

  // Full runs of 32 from the first pixel, each divided when it begins, then what is left.
  template <class A, class Work, class R>
  static void DrawPlainRuns(const Work& work, Cursor& c, std::int64_t count, R w, R uw, R vw, R r) {
    R uf = uw * r;
    R vf = vw * r;
    std::int32_t u = A::Truncate(uf);
    std::int32_t v = A::Truncate(vf);
    for (std::int64_t run = 0; run < count >> 5; ++run) {
      w += R(DzDx32);
      uw += R(DuDx32);
      vw += R(DvDx32);
      r = A::Reciprocal(w);
      const R ub = uw * r;
      const R vb = vw * r;
      // Arithmetic shifts of the truncated difference.
      const std::uint32_t du = std::uint32_t(A::Truncate(ub - uf) >> 5) << 6;
      const std::uint32_t dv = std::uint32_t(A::Truncate(vb - vf) >> 5) << 6;
      work.Run(c, 32, Fixed(u), Fixed(v), du, dv);
      uf = ub;
      vf = vb;
      u = A::Truncate(ub);
      v = A::Truncate(vb);
    }
    const std::int64_t tail = count & 31;
    if (tail == 0) return;
    std::uint32_t du = 0, dv = 0;
    if (tail > 1) {
      const R length = R(TailLengthTable[tail].low);
      const R reciprocal = R(TailReciprocalTable[tail].low);
      const R re = A::Reciprocal(w + length * R(DzDx));
      const R ue = (uw + length * R(DuDx)) * re;
      const R ve = (vw + length * R(DvDx)) * re;
      du = Fixed(A::Truncate((ue - uf) * reciprocal));
      dv = Fixed(A::Truncate((ve - vf) * reciprocal));
    }
    work.Run(c, tail, Fixed(u), Fixed(v), du, dv);
  }
};

template <class SF, class Texel, class Target, class Interp, bool kZ, class Mode, bool kKey>
void TunedSpan() {
  using A = typename SF::Arithmetic;
  using R = typename A::Real;
  const RasterEdge* edge = TunedLeftEdge;
  const std::int32_t first = TunedSpanCall.first;
  const std::int64_t count = std::int64_t(TunedSpanCall.end) - first;
  // Nothing to read without a bound texture.
  if (edge == nullptr || count <= 0 || TextureBits == nullptr) return;
  const R d = StartDistance<SF>(first, *edge);
  const PixelWork<Texel, Target, kZ, Mode, kKey> work;
  Cursor c{TunedTargetLine + std::int64_t(first) * Target::kBytes,
           kZ ? TunedZBufferLine + std::int64_t(first) * 4 : nullptr,
           0,
           {0, 0},
           0};
  if constexpr (Mode::kShades) {
    const auto shade = std::uint32_t(A::Truncate(R(edge->C2) + d * R(DcDx)));
    c.lanes[0] = std::int16_t(std::uint16_t(shade));
    c.lanes[1] = std::int16_t(std::uint16_t(shade + TunedDcDxFixed));
    c.laneStep = std::int16_t(std::uint16_t(TunedDcDx2Packed));
  }
  Interp::template Draw<SF>(work, c, *edge, d, count);
}

// ---- Depth only and shadow ----

// 32-bit: z where it is not below the stored value; 16-bit: its upper half the same way.
template <class SF, int kZBytes>
void TunedDepthSpan() {
  using A = typename SF::Arithmetic;
  using R = typename A::Real;
  const RasterEdge* edge = TunedLeftEdge;
  const std::int32_t first = TunedSpanCall.first;
  const std::int64_t count = std::int64_t(TunedSpanCall.end) - first;
  if (edge == nullptr || count <= 0) return;
  const R d = StartDistance<SF>(first, *edge);
  auto z = std::uint32_t(A::Truncate(R(edge->Z) + d * R(DzDx)));
  const auto step = std::uint32_t(TunedDzDxFixed);
  std::uint8_t* at = TunedZBufferLine + std::int64_t(first) * kZBytes;
  for (std::int64_t i = 0; i < count; ++i, at += kZBytes, z += step) {
    if constexpr (kZBytes == 4) {
      if (z >= Load<std::uint32_t>(at)) Store(at, z);
    } else {
      const auto high = std::uint16_t(z >> 16);
      if (high >= Load<std::uint16_t>(at)) Store(at, high);
    }
  }
}

// The shadow spans' arithmetic: the number type, the conversion, the reciprocal (exact, or an
// estimate of so many significant bits) and whether a stored z of 0 is left alone.
template <class A, int kReciprocalBits, bool kSkipZeroZ>
struct ShadowArithmetic {
  using Real = typename A::Real;
  static constexpr bool kSkipsZeroZ = kSkipZeroZ;
  static std::int32_t Truncate(Real x) { return A::Truncate(x); }
  static Real Reciprocal(Real x) {
    if constexpr (kReciprocalBits == 0) {
      return Real(1) / x;
    } else {
      return Real(RoundedReciprocal(float(x), kReciprocalBits));
    }
  }
};

// SSE conversions: truncating, -2^31 outside the range.
struct SseArithmetic {
  using Real = float;
  static std::int32_t Truncate(float value) { return TruncateToInt32(value); }
};

// Marks with FlatColor the pixels whose stored depth lies in the light's shadow. The depth map
// is reached only through the reject masks and the row shift of the validated binding.
template <class S>
void TunedShadowSpan() {
  using R = typename S::Real;
  const std::int32_t first = TunedSpanCall.first;
  const std::int64_t count = std::int64_t(TunedSpanCall.end) - first;
  // No bound map, no masks to keep the reads inside it.
  if (count <= 0 || ShadowMapWidth == 0 || ShadowMapHeight == 0) return;
  R u = R(ShadowU) + R(first) * R(ShadowUDx);
  R v = R(ShadowV) + R(first) * R(ShadowVDx);
  R w = R(ShadowW) + R(first) * R(ShadowWDx);
  const std::uint8_t* zAt = TunedZBufferLine + std::int64_t(first) * 4;
  std::uint8_t* pixel = TunedTargetLine + std::int64_t(first) * 2;
  for (std::int64_t i = 0; i < count; ++i, zAt += 4, pixel += 2) {
    const auto z = Load<std::int32_t>(zAt);
    const R uHere = u, vHere = v, wHere = w;
    u += R(ShadowUDx);
    v += R(ShadowVDx);
    w += R(ShadowWDx);
    if (S::kSkipsZeroZ && z == 0) continue;
    const R s = R(2147483520.0) * S::Reciprocal(R(z));
    const R r = S::Reciprocal(wHere * s + R(ShadowOffsetW));
    const std::int32_t column =
        S::Truncate((uHere * s + R(ShadowOffsetU)) * r + R(ShadowColumnOffset));
    if (std::uint32_t(column) & ShadowColumnReject) continue;
    const std::int32_t row = S::Truncate((vHere * s + R(ShadowOffsetV)) * r + R(ShadowRowOffset));
    if (std::uint32_t(row) & ShadowRowReject) continue;
    const std::uint64_t offset =
        (std::uint64_t(std::uint32_t(row)) << ShadowRowShift) + 2 * std::uint64_t(column);
    const std::int32_t texel = Load<std::uint16_t>(TextureBits + offset);
    const std::int32_t light = S::Truncate(r * R(32767.0));
    if (std::int64_t(texel) - light > ShadowDepthBias) Store(pixel, FlatColor);
  }
}

// ---- Selection by state ----

template <class SF, class Texel, class Target, class Interp, bool kZ, class Mode>
constexpr RasterRoutine Keyed(bool key) {
  return key ? &TunedSpan<SF, Texel, Target, Interp, kZ, Mode, true>
             : &TunedSpan<SF, Texel, Target, Interp, kZ, Mode, false>;
}

template <class SF, class Texel, class Target, class Interp, bool kZ>
constexpr RasterRoutine ByMode(std::uint32_t flags) {
  const bool key = (flags & RenderState::kColorKey) != 0;
  switch (flags & 0x1E100000u) {
    case 0:
      return Keyed<SF, Texel, Target, Interp, kZ, Copy>(key);
    case 0x100000:
      return Keyed<SF, Texel, Target, Interp, kZ, Shade>(key);
    default:
      break;
  }
  if constexpr (Target::kBytes == 2) {
    switch (flags & 0x1E100000u) {
      case 0x10100000:
        return Keyed<SF, Texel, Target, Interp, kZ, Blend>(key);
      case 0x2000000:
        return &TunedSpan<SF, Texel, Target, Interp, kZ, Add, false>;
      case 0x2100000:
        return &TunedSpan<SF, Texel, Target, Interp, kZ, AddShade, false>;
      case 0x4000000:
        return &TunedSpan<SF, Texel, Target, Interp, kZ, SrcSubDest, false>;
      case 0x8000000:
        return &TunedSpan<SF, Texel, Target, Interp, kZ, DestSubSrc, false>;
      case 0x12000000:
        return &TunedSpan<SF, Texel, Target, Interp, kZ, AddVarMode, false>;
      case 0x14000000:
        return &TunedSpan<SF, Texel, Target, Interp, kZ, SrcSubDestVarMode, false>;
      case 0x18000000:
        return &TunedSpan<SF, Texel, Target, Interp, kZ, DestSubSrcVarMode, false>;
      default:
        break;
    }
  }
  return nullptr;
}

template <class SF, class Texel, class Target>
constexpr RasterRoutine ByStepping(std::uint32_t flags) {
  const bool z = (flags & RenderState::kZBuffer) != 0;
  if (flags & RenderState::kPerspective)
    return z ? ByMode<SF, Texel, Target, FastPerspective, true>(flags)
             : ByMode<SF, Texel, Target, FastPerspective, false>(flags);
  return z ? ByMode<SF, Texel, Target, Linear, true>(flags)
           : ByMode<SF, Texel, Target, Linear, false>(flags);
}

// The textured and depth-only span of a record of the family (the shadow spans are named
// below).
template <class SF>
constexpr RasterRoutine TexturedSpanFor(std::uint32_t flags, std::uint32_t mask) {
  namespace rs = RenderState;
  if (!(flags & rs::kTexture))
    return (flags & rs::kZFormatZ16From32) ? &TunedDepthSpan<SF, 2> : &TunedDepthSpan<SF, 4>;
  if (flags & rs::kTexels8) return ByStepping<SF, Texel8, Target1516>(flags);
  if (!(flags & rs::kTexels32)) return ByStepping<SF, Texel16, Target1516>(flags);
  if (mask & DriverMask::kTarget32) return ByStepping<SF, Texel32, Target32>(flags);
  return ByStepping<SF, Texel32, Target24>(flags);
}

}  // namespace tuned

// The three shadow spans: the Pentium II's divides exactly, the Pentium III's takes a 12-bit
// reciprocal estimate, the K6-3D's a 14-bit one and leaves pixels whose stored z is 0.
inline constexpr RasterRoutine ShadowFlatPII =
    &tuned::TunedShadowSpan<tuned::ShadowArithmetic<X87Arithmetic, 0, false>>;
inline constexpr RasterRoutine ShadowFlatPIII =
    &tuned::TunedShadowSpan<tuned::ShadowArithmetic<tuned::SseArithmetic, 12, false>>;
inline constexpr RasterRoutine ShadowFlatK63D =
    &tuned::TunedShadowSpan<tuned::ShadowArithmetic<K63DArithmetic, 14, true>>;
