// All family spans are one loop (FamilySpan) over three axes: how a sample is divided (Sampling),
// how a run steps its coordinates into texel indices (the carry-table P5 stepper or the 16-bit
// coordinate words), and what a pixel does with its texels (the operations below).
#include "render3d/warp_family_spans.h"

#include <algorithm>
#include <cstdint>

#include "framework/truncate.h"
#include "raster/span_state.h"
#include "raster/tuned_state.h"
#include "render3d/warp_renderer.h"
#include "render3d/warp_texel_io.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QZR_WARP_SSE2 1
#endif

namespace {

using warp_io::Load;
using warp_io::Store;
using warp_io::Store24;

// ---- Sampling ----
// How a family divides: x87 families in double precision with the truncating conversion, the
// 3DNow! family with the approximate reciprocal and its saturating conversion.

struct X87 {
  static std::int32_t Divide(float numerator, float w) {
    return TruncateToInt32(double(numerator) * (1.0 / double(w)));
  }
  static std::int32_t Reciprocal(float x) { return TruncateToInt32(1.0 / double(x)); }
  static std::int32_t Scale(std::int64_t difference, float factor) {
    return TruncateToInt32(double(difference) * double(factor));
  }
};

struct Amd3DNow {
  static std::int32_t Divide(float numerator, float w) {
    return TruncateSaturating(numerator * ApproxReciprocal(w));
  }
  static std::int32_t Reciprocal(float x) { return TruncateSaturating(ApproxReciprocal(x)); }
  static std::int32_t Scale(std::int64_t difference, float factor) {
    return TruncateSaturating(float(difference) * factor);
  }
};

struct Sample {
  std::int32_t u;
  std::int32_t v;
  std::uint32_t d;
};

// One run: `count` pixels from sample s with per-pixel steps.
struct Run {
  int count;
  Sample s;
  std::int32_t du;
  std::int32_t dv;
  std::int32_t dd;
};

// ---- Pixel operations ----
// An operation knows its image and writes one pixel for a texel index i, the coordinate words
// (their low bits are the fraction) and the depth factor d.

// Neither neighbour read, no depth factor.
struct PointReach {
  static constexpr bool kDepthFactor = false;
  static constexpr int kRightTexels = 0;  // neighbours read beyond the texel
  static constexpr int kLowerRows = 0;
};

template <class T>
struct PointColour : warp_io::ColourTexels<T>, PointReach {};

template <class T, int kPixelBytes>
struct Copy : warp_io::CopyTexel<T, kPixelBytes>, PointReach {
  void Put(std::uint8_t* dst, std::int32_t i, std::uint32_t, std::uint32_t, std::uint32_t) const {
    this->PutTexel(dst, i);
  }
};

using Copy16 = Copy<std::uint16_t, 2>;
using Copy32 = Copy<std::uint32_t, 4>;
using Copy24 = Copy<std::uint32_t, 3>;

// 6-bit bilinear weights: (64 - fu)(64 - fv), fu(64 - fv), (64 - fu)fv, fu fv, summing to 4096.
struct Weights6 {
  Weights6(std::uint32_t uWord, std::uint32_t vWord) {
    const std::uint32_t fu = uWord & 63;
    const std::uint32_t fv = vWord & 63;
    w[0] = (64 - fu) * (64 - fv);
    w[1] = fu * (64 - fv);
    w[2] = (64 - fu) * fv;
    w[3] = fu * fv;
  }
  std::uint32_t w[4];
};

// 16-bit: blue and green blended in place through the target's masks, red shifted down by the
// target's red position and back; one loop serves 15 and 16-bit layouts. No edge rule: the run
// fitting keeps the lower and right neighbours inside the texture.
struct Filter16 : PointColour<std::uint16_t> {
  static constexpr int kBytes = 2;
  static constexpr int kRightTexels = 1;
  static constexpr int kLowerRows = 1;
  std::uint32_t blue = std::uint32_t(ChannelMask64 & 0xFFFF);
  std::uint32_t green = std::uint32_t((ChannelMask64 >> 32) & 0xFFFF);
  std::uint32_t redShift = std::uint32_t(std::min<std::uint64_t>(ChannelFill64, 15));
#if QZR_WARP_SSE2
  // Two texels as the word lanes (blue, blue, green, green, red, red, 0, 0), so that one signed
  // multiply-add per pair of texels sums a channel: the lanes must stay below 2^15.
  bool lanesFit = blue < 0x8000 && green < 0x8000 && redShift >= 1;
  __m128i inPlace =
      _mm_setr_epi16(short(blue), short(blue), short(green), short(green), 0, 0, 0, 0);
  __m128i redLanes = _mm_setr_epi16(0, 0, 0, 0, -1, -1, 0, 0);
  __m128i redCount = _mm_cvtsi32_si128(int(redShift));
  __m128i Lanes(std::uint32_t a, std::uint32_t b) const {
    const __m128i t = _mm_set1_epi32(int(a | b << 16));
    return _mm_or_si128(_mm_and_si128(t, inPlace),
                        _mm_and_si128(_mm_srl_epi16(t, redCount), redLanes));
  }
#endif
  void Put(std::uint8_t* dst, std::int32_t i, std::uint32_t uWord, std::uint32_t vWord,
           std::uint32_t) const {
    const Weights6 q(uWord, vWord);
    const std::int32_t pitch = extent.pitch;
    const std::uint32_t t[4] = {Fetch(i), Fetch(i + 1), Fetch(i + pitch), Fetch(i + pitch + 1)};
    std::uint32_t b = 0, g = 0, r = 0;
#if QZR_WARP_SSE2
    if (lanesFit) {
      const __m128i sum = _mm_add_epi32(
          _mm_madd_epi16(Lanes(t[0], t[1]), _mm_set1_epi32(int(q.w[0] | q.w[1] << 16))),
          _mm_madd_epi16(Lanes(t[2], t[3]), _mm_set1_epi32(int(q.w[2] | q.w[3] << 16))));
      b = std::uint32_t(_mm_cvtsi128_si32(sum));
      g = std::uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(sum, 1)));
      r = std::uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(sum, 2)));
    } else
#endif
    {
      for (int k = 0; k < 4; ++k) {
        b += q.w[k] * (t[k] & blue);
        g += q.w[k] * (t[k] & green);
        r += q.w[k] * (t[k] >> redShift);
      }
    }
    Store(dst, std::uint16_t(((b >> 12) & blue) | ((g >> 12) & green) | (r >> 12) << redShift));
  }
};

// Blue, green and red bytes blended, the fourth byte 0. Texels at or beyond the last row take
// the upper pair as their lower pair.
inline std::uint32_t Blend32(const std::uint32_t t[4], const Weights6& q) {
#if QZR_WARP_SSE2
  // Bytes of the left and right texel interleaved into words, then one multiply-add per pair.
  const __m128i zero = _mm_setzero_si128();
  const __m128i upper = _mm_unpacklo_epi8(
      _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(t[0])), _mm_cvtsi32_si128(int(t[1]))), zero);
  const __m128i lower = _mm_unpacklo_epi8(
      _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(t[2])), _mm_cvtsi32_si128(int(t[3]))), zero);
  const __m128i wUpper = _mm_set1_epi32(int(q.w[0] | q.w[1] << 16));
  const __m128i wLower = _mm_set1_epi32(int(q.w[2] | q.w[3] << 16));
  __m128i sum = _mm_add_epi32(_mm_madd_epi16(upper, wUpper), _mm_madd_epi16(lower, wLower));
  sum = _mm_srli_epi32(sum, 12);
  sum = _mm_packs_epi32(sum, sum);
  return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum))) & 0x00FFFFFFu;
#else
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    std::uint32_t sum = 0;
    for (int k = 0; k < 4; ++k) sum += q.w[k] * ((t[k] >> shift) & 0xFF);
    out |= (sum >> 12) << shift;
  }
  return out;
#endif
}

struct Filtered32 : PointColour<std::uint32_t> {
  static constexpr int kRightTexels = 1;
  static constexpr int kLowerRows = 0;  // the last row stands in for the row below it
  std::int32_t lastRow = (extent.height - 1) * extent.pitch;
  std::uint32_t Blend(std::int32_t i, std::uint32_t uWord, std::uint32_t vWord) const {
    const std::int32_t below = i >= lastRow ? 0 : extent.pitch;
    const std::uint32_t t[4] = {Fetch(i), Fetch(i + 1), Fetch(i + below), Fetch(i + below + 1)};
    return Blend32(t, Weights6(uWord, vWord));
  }
};

struct Filter32 : Filtered32 {
  static constexpr int kBytes = 4;
  void Put(std::uint8_t* dst, std::int32_t i, std::uint32_t u, std::uint32_t v,
           std::uint32_t) const {
    Store(dst, Blend(i, u, v));
  }
};

struct Filter24 : Filtered32 {
  static constexpr int kBytes = 3;
  void Put(std::uint8_t* dst, std::int32_t i, std::uint32_t u, std::uint32_t v,
           std::uint32_t) const {
    Store24(dst, Blend(i, u, v));
  }
};

struct DepthImage : warp_io::DepthTexels {
  static constexpr int kRightTexels = 0;
  static constexpr int kLowerRows = 0;
};

struct Depth32 : DepthImage {
  static constexpr int kBytes = 4;
  static constexpr bool kDepthFactor = true;
  const WarpDepthPlane& plane = DepthPlane32;
  void Put(std::uint8_t* dst, std::int32_t i, std::uint32_t, std::uint32_t, std::uint32_t d) const {
    Store(dst, Scaled(d, Fetch(i)));
  }
};

// The product's upper half by an arithmetic shift (the portable span's shift is logical).
struct Depth16 : DepthImage {
  static constexpr int kBytes = 2;
  static constexpr bool kDepthFactor = true;
  const WarpDepthPlane& plane = DepthPlane16;
  void Put(std::uint8_t* dst, std::int32_t i, std::uint32_t, std::uint32_t, std::uint32_t d) const {
    const std::int32_t scaled = std::int32_t(Scaled(d, Fetch(i))) >> 16;
    Store(dst, std::uint16_t(std::uint32_t(plane.Bias) + std::uint32_t(scaled)));
  }
};

struct DepthRaw32 : DepthImage {
  static constexpr int kBytes = 4;
  static constexpr bool kDepthFactor = false;
  const WarpDepthPlane& plane = DepthPlane32;
  void Put(std::uint8_t* dst, std::int32_t i, std::uint32_t, std::uint32_t, std::uint32_t) const {
    Store(dst, Fetch(i));
  }
};

// ---- Steppers: a run's pixels as texel indices ----

constexpr int kMaxRun = 32;

// 8 fractional bits: the index steps by the integer step, plus the pitch on a v carry (the
// two-entry table) and one on a u carry.
struct CarrySteps {
  template <class Op>
  static bool Usable(const Op&) {
    return true;
  }
  template <class Op>
  static void Draw(const Op& op, std::uint8_t* dst, const Run& run) {
    const WarpTexelExtent& e = op.extent;
    std::int32_t su = run.s.u, du = run.du;
    std::int32_t sv = run.s.v, dv = run.dv;
    warp_io::FitRun(run.count, su, du,
                    std::min<std::int64_t>(std::int64_t(e.width) << 8, 1ll << 31) - 1);
    warp_io::FitRun(run.count, sv, dv,
                    std::min<std::int64_t>(std::int64_t(e.height) << 8, 1ll << 31) - 1);
    std::int32_t index = (sv >> 8) * e.pitch + (su >> 8);
    const std::int32_t integerStep = (dv >> 8) * e.pitch + (du >> 8);
    const std::int32_t steps[2] = {integerStep, integerStep + e.pitch};
    std::uint32_t fu = std::uint32_t(su) & 0xFF;
    std::uint32_t fv = std::uint32_t(sv) & 0xFF;
    const std::uint32_t fdu = std::uint32_t(du) & 0xFF;
    const std::uint32_t fdv = std::uint32_t(dv) & 0xFF;
    for (int k = 0; k < run.count; ++k) {
      op.Put(dst, index, 0, 0, 0);
      dst += Op::kBytes;
      fu += fdu;
      fv += fdv;
      index += steps[fv >> 8] + std::int32_t(fu >> 8);
      fu &= 0xFF;
      fv &= 0xFF;
    }
  }
};

// 16-bit words with `shift` fractional bits, the upper half of the doubled 32-bit value; texel
// indices by one multiply-add of the shifted (u, v) word pair with (1, pitch).
template <int kFixedShift>  // 0: TexelShift
struct WordSteps {
  static int Shift() {
    return kFixedShift ? kFixedShift : int(std::min<std::uint64_t>(TexelShift, 15));
  }

  // The filters read one texel to the right and, but for the bottom-row rule, one row below.
  template <class Op>
  static bool Usable(const Op& op) {
    return op.extent.width > Op::kRightTexels && op.extent.height > Op::kLowerRows &&
           op.extent.pitch <= 0x7FFF;
  }

  static std::int32_t WordOf(std::int32_t sample) { return std::max(sample, 0) >> 15; }
  static std::int64_t WordHigh(std::int32_t texels, int shift) {
    return std::min<std::int64_t>((std::int64_t(texels) << shift) - 1, 0xFFFF);
  }

  template <class Op>
  static void Draw(const Op& op, std::uint8_t* dst, const Run& run) {
    const int shift = Shift();
    const WarpTexelExtent& e = op.extent;
    std::int32_t su = WordOf(run.s.u), du = run.du >> 15;
    std::int32_t sv = WordOf(run.s.v), dv = run.dv >> 15;
    warp_io::FitRun(run.count, su, du, WordHigh(e.width - Op::kRightTexels, shift));
    warp_io::FitRun(run.count, sv, dv, WordHigh(e.height - Op::kLowerRows, shift));

    const std::int32_t pitch = e.pitch;
    std::uint32_t d = run.s.d;
    // Four pixels a step: the words of four pixels in one register, stepped by four steps, their
    // indices by one multiply-add; each group is drawn as soon as it is known.
    std::int32_t index[4];
    std::uint16_t words[8] = {};
    const auto put = [&](int n) {
      for (int j = 0; j < n; ++j) {
        op.Put(dst, index[j], words[2 * j], words[2 * j + 1], d);
        dst += Op::kBytes;
        d += std::uint32_t(run.dd);
      }
    };
#if QZR_WARP_SSE2
    const auto w = [](std::int32_t x) { return short(std::uint16_t(x)); };
    __m128i uv = _mm_setr_epi16(w(su), w(sv), w(su + du), w(sv + dv), w(su + 2 * du),
                                w(sv + 2 * dv), w(su + 3 * du), w(sv + 3 * dv));
    const __m128i step = _mm_setr_epi16(w(4 * du), w(4 * dv), w(4 * du), w(4 * dv), w(4 * du),
                                        w(4 * dv), w(4 * du), w(4 * dv));
    const __m128i pitchPair = _mm_set1_epi32(int(std::uint32_t(pitch) << 16 | 1));
    const __m128i count128 = _mm_cvtsi32_si128(shift);
    for (int k = 0; k < run.count; k += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(index),
                       _mm_madd_epi16(_mm_srl_epi16(uv, count128), pitchPair));
      if constexpr (Op::kRightTexels > 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words), uv);
      }
      uv = _mm_add_epi16(uv, step);
      put(std::min(4, run.count - k));
    }
#else
    std::uint16_t u = std::uint16_t(su);
    std::uint16_t v = std::uint16_t(sv);
    for (int k = 0; k < run.count; k += 4) {
      const int n = std::min(4, run.count - k);
      for (int j = 0; j < n; ++j) {
        index[j] = (u >> shift) + (v >> shift) * pitch;
        words[2 * j] = u;
        words[2 * j + 1] = v;
        u = std::uint16_t(u + du);
        v = std::uint16_t(v + dv);
      }
      put(n);
    }
#endif
  }
};

// ---- The loop ----

template <class Sampling, class Steps, class Op>
void FamilySpan() {
  const Op op;
  std::uint8_t* const line = Op::kDepth ? TunedZBufferLine : TunedTargetLine;
  if (line == nullptr || TunedLeftEdge == nullptr || op.texels == nullptr || op.extent.width <= 0 ||
      op.extent.height <= 0 || !Steps::Usable(op)) {
    return;
  }
  const RasterEdge& edge = *TunedLeftEdge;
  const std::int32_t first = TunedSpanFirstX;
  std::int32_t n = TunedSpanEndX - first;
  if (n <= 0) return;

  const auto at = [&](float w, float u, float v) {
    Sample s{Sampling::Divide(u, w), Sampling::Divide(v, w), 0};
    if constexpr (Op::kDepthFactor) {
      const WarpDepthPlane& p = op.plane;
      s.d = std::uint32_t(Sampling::Reciprocal(p.Pv * float(s.v) + p.Pu * float(s.u) + p.Pc));
    }
    return s;
  };
  const auto wide = [](auto end, auto start) { return std::int64_t(end) - std::int64_t(start); };
  const auto wrapped = [](std::uint32_t end, std::uint32_t start) {
    return std::int64_t(std::int32_t(end - start));
  };

  // From the edge to the centre of the first pixel.
  const float o = float(first + 1) - edge.X;
  float w = edge.Z + o * DzDx;
  float u = edge.U + o * DuDx;
  float v = edge.V + o * DvDx;
  Sample s = at(w, u, v);
  std::uint8_t* dst = line + std::int64_t(first) * Op::kBytes;

  // Full runs end on the next sample; the last run (1 to 32 pixels) on its own last pixel.
  for (; n > kMaxRun; n -= kMaxRun) {
    w += DzDx32;
    u += DuDx32;
    v += DvDx32;
    const Sample e = at(w, u, v);
    Steps::Draw(op, dst,
                Run{kMaxRun, s, std::int32_t(wide(e.u, s.u) >> 5),
                    std::int32_t(wide(e.v, s.v) >> 5), std::int32_t(wrapped(e.d, s.d) >> 5)});
    dst += kMaxRun * Op::kBytes;
    s = e;
  }
  const float length = TailLengthTable[n].low;
  const float reciprocal = TailReciprocalTable[n].low;
  const Sample e = at(w + length * DzDx, u + length * DuDx, v + length * DvDx);
  Steps::Draw(op, dst,
              Run{n, s, Sampling::Scale(wide(e.u, s.u), reciprocal),
                  Sampling::Scale(wide(e.v, s.v), reciprocal),
                  Sampling::Scale(wrapped(e.d, s.d), reciprocal)});
}

using Words = WordSteps<0>;
using Words7 = WordSteps<7>;  // the 3DNow! depth spans' fixed shift: depth textures 512 wide

}  // namespace

void WarpSpanP5() { FamilySpan<X87, CarrySteps, Copy16>(); }
void WarpSpanMMX16() { FamilySpan<X87, Words, Copy16>(); }
void WarpSpanMMX16BF() { FamilySpan<X87, Words, Filter16>(); }
void WarpSpanPII32() { FamilySpan<X87, Words, Copy32>(); }
void WarpSpanPII24() { FamilySpan<X87, Words, Copy24>(); }
void WarpSpanPII32BF() { FamilySpan<X87, Words, Filter32>(); }
void WarpSpanPII24BF() { FamilySpan<X87, Words, Filter24>(); }
void WarpSpanK6() { FamilySpan<Amd3DNow, Words, Copy16>(); }
void WarpSpanK6_32() { FamilySpan<Amd3DNow, Words, Copy32>(); }
void WarpSpanK6_24() { FamilySpan<Amd3DNow, Words, Copy24>(); }
void WarpSpanMMXZ16() { FamilySpan<X87, Words, Depth16>(); }
void WarpSpanMMXZ32() { FamilySpan<X87, Words, Depth32>(); }
void WarpSpanMMXZ32Raw() { FamilySpan<X87, Words, DepthRaw32>(); }
void WarpSpanP4Z16() { FamilySpan<X87, Words, Depth16>(); }
void WarpSpanK6Z16() { FamilySpan<Amd3DNow, Words7, Depth16>(); }
void WarpSpanK6Z32() { FamilySpan<Amd3DNow, Words7, Depth32>(); }
