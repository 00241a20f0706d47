#pragma once
// Pixel arithmetic shared by the drawing operations, and the plain drawing operations (which the
// plain and the zoomed entries share). In the 16-bit modes channels are scaled through the
// darkening tables; in the 32-bit mode the four bytes of a pixel are worked on together.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/system/unaligned.h"
#include "vyx/state.h"

namespace vyx {

// ---- 16-bit pixels ----

class Pixels16 {
 public:
  explicit Pixels16(const Library& lib)
      : m_Darken(lib.darken), m_Halving(lib.halvingMask), m_Wide(lib.format.mode == 0) {}

  // Each channel of p scaled by (31 - level) / 32.
  std::uint32_t Darken(unsigned level, std::uint32_t p) const {
    return m_Darken.high[level & 31][p >> 8 & 0xFF] + m_Darken.low[level & 31][p & 0xFF];
  }
  std::uint32_t Half(std::uint32_t p) const { return (p & m_Halving) >> 1; }

  // Each of n pixels darkened by one level.
  void DarkenRun(std::uint16_t* out, int n, unsigned level) const {
    int i = 0;
#if defined(__SSE2__)
    const __m128i k = Keep(level);
    for (; i + 8 <= n; i += 8) Store8(out + i, Darken8(Load8(out + i), k));
#endif
    for (; i < n; ++i) out[i] = static_cast<std::uint16_t>(Darken(level, out[i]));
  }

#if defined(__SSE2__)
  static __m128i Load8(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void Store8(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

  // The share 31 - level that Darken keeps, in every lane.
  static __m128i Keep(unsigned level) {
    return _mm_set1_epi16(static_cast<short>(31 - (level & 31)));
  }

  // The shares kept by eight levels, each taken mod 32 as Darken takes it.
  static __m128i KeepEach(const std::uint8_t* levels) {
    const __m128i raw = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels)),
                                          _mm_setzero_si128());
    return _mm_sub_epi16(_mm_set1_epi16(31), _mm_and_si128(raw, _mm_set1_epi16(31)));
  }

  // Eight pixels darkened as Darken does, each by the share k of its lane: the sums the tables
  // hold, computed in lanes (red, the green bits of each byte with the high ones rounded, blue).
  __m128i Darken8(__m128i p, __m128i k) const {
    const __m128i five = _mm_set1_epi16(31);
    const __m128i redShift = _mm_cvtsi32_si128(m_Wide ? 11 : 10);
    const __m128i red = _mm_and_si128(_mm_srl_epi16(p, redShift), five);
    const __m128i highGreen =
        _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(p, 8), _mm_set1_epi16(m_Wide ? 7 : 3)), 3);
    const __m128i lowGreen = _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(7));
    const __m128i blue = _mm_and_si128(p, five);
    const auto scale = [&](__m128i c) { return _mm_srli_epi16(_mm_mullo_epi16(c, k), 5); };
    const __m128i green = _mm_add_epi16(
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(highGreen, k), _mm_set1_epi16(16)), 5),
        scale(lowGreen));
    return _mm_or_si128(_mm_or_si128(_mm_sll_epi16(scale(red), redShift), _mm_slli_epi16(green, 5)),
                        scale(blue));
  }
#endif

 private:
  const DarkenTables& m_Darken;
  std::uint32_t m_Halving;
  bool m_Wide;  // 5:6:5 rather than 5:5:5
};

// ---- 32-bit pixels ----

namespace bytes {

// Applies f to each of the four bytes of a pixel (and of b).
template <class F>
inline std::uint32_t Each(std::uint32_t a, F f) {
  std::uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8) r |= (f(a >> shift & 0xFF) & 0xFF) << shift;
  return r;
}
template <class F>
inline std::uint32_t Each(std::uint32_t a, std::uint32_t b, F f) {
  std::uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    r |= (f(a >> shift & 0xFF, b >> shift & 0xFF) & 0xFF) << shift;
  }
  return r;
}

// Every byte times k / 32.
inline std::uint32_t Scale(std::uint32_t d, unsigned k) {
  return Each(d, [k](std::uint32_t c) { return c * k >> 5; });
}
inline std::uint32_t AddSaturated(std::uint32_t a, std::uint32_t b) {
  return Each(a, b,
              [](std::uint32_t x, std::uint32_t y) { return std::min<std::uint32_t>(255, x + y); });
}
// Colour channels halved, the top byte cleared.
inline std::uint32_t Half(std::uint32_t p) { return (p & 0x00FEFEFEu) >> 1; }

#if defined(__SSE2__)
// The bytes of four pixels widened to 16-bit lanes: pixels 0 and 1, pixels 2 and 3.
struct Lanes {
  __m128i lo, hi;
};
inline Lanes Widen(__m128i v) {
  const __m128i zero = _mm_setzero_si128();
  return Lanes{_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)};
}
inline __m128i Narrow(Lanes l) { return _mm_packus_epi16(l.lo, l.hi); }
// Per-pixel weights of four pixels as lanes: w(0) .. w(3) each on its pixel's four bytes.
template <class W>
inline Lanes Weights(W w) {
  const auto s = [&](int j) { return static_cast<short>(w(j)); };
  return Lanes{_mm_set_epi16(s(1), s(1), s(1), s(1), s(0), s(0), s(0), s(0)),
               _mm_set_epi16(s(3), s(3), s(3), s(3), s(2), s(2), s(2), s(2))};
}
inline Lanes Uniform(unsigned w) {
  const __m128i v = _mm_set1_epi16(static_cast<short>(w));
  return Lanes{v, v};
}
// (d x kd) >> 5 per lane.
inline Lanes Scale(Lanes d, Lanes kd) {
  return Lanes{_mm_srli_epi16(_mm_mullo_epi16(d.lo, kd.lo), 5),
               _mm_srli_epi16(_mm_mullo_epi16(d.hi, kd.hi), 5)};
}
// (d x kd + s x ks) >> 5 per lane; kd + ks at most 32 keeps lanes within 16 bits.
inline Lanes Mix(Lanes d, Lanes kd, Lanes s, Lanes ks) {
  return Lanes{
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d.lo, kd.lo), _mm_mullo_epi16(s.lo, ks.lo)), 5),
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d.hi, kd.hi), _mm_mullo_epi16(s.hi, ks.hi)), 5)};
}
inline __m128i Load4(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store4(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
#endif

}  // namespace bytes

// ---- Plain drawing ----

// Shade runs as plain drawing treats them: darkened by their level in alpha frames, halved in
// shadow frames.
class PlainShades16 : public Pixels16 {
 public:
  using Pixels16::Pixels16;

  void Shade(std::uint16_t* out, int n, unsigned level) const { DarkenRun(out, n, level); }
  void Shadow(std::uint16_t* out, int n) const {
    for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint16_t>(Half(out[i]));
  }
};

class PlainShades32 {
 public:
  void Shade(std::uint32_t* out, int n, unsigned level) const {
    ScaleRun(out, n, 31 - (level & 31));
  }
  void Shadow(std::uint32_t* out, int n) const {
    for (int i = 0; i < n; ++i) out[i] = bytes::Half(out[i]);
  }

  // Every byte of n pixels times k / 32.
  static void ScaleRun(std::uint32_t* out, int n, unsigned k) {
    int i = 0;
#if defined(__SSE2__)
    const bytes::Lanes kv = bytes::Uniform(k);
    for (; i + 4 <= n; i += 4) {
      bytes::Store4(out + i, bytes::Narrow(bytes::Scale(bytes::Widen(bytes::Load4(out + i)), kv)));
    }
#endif
    for (; i < n; ++i) out[i] = bytes::Scale(out[i], k);
  }
};

// 16-bit modes: a blend adds the colour to the destination darkened by the pixel's level; sums
// are not saturated.
class PlainOp16 : public PlainShades16 {
 public:
  using Pixel = std::uint16_t;
  static constexpr bool kReadsColours = true;
  static constexpr bool kStoresCopies = true;
  static constexpr bool kFillsGaps = false;

  explicit PlainOp16(const Library& lib) : PlainShades16(lib) {}

  void Copy(Pixel* out, const std::uint8_t* colours, int n) const {
    std::memcpy(out, colours, sizeof(Pixel) * static_cast<std::size_t>(n));
  }
  void Blend(Pixel* out, const std::uint8_t* colours, const std::uint8_t* levels, int n) const {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
      Store8(out + i,
             _mm_add_epi16(Load8(colours + 2 * i), Darken8(Load8(out + i), KeepEach(levels + i))));
    }
#endif
    for (; i < n; ++i) {
      const auto c = platform::unaligned::Load<Pixel>(colours + 2 * i);
      out[i] = static_cast<Pixel>(c + Darken(levels[i], out[i]));
    }
  }
};

// 32-bit mode: each byte scaled by (31 - L) / 32, a blend colour added with unsigned saturation.
class PlainOp32 : public PlainShades32 {
 public:
  using Pixel = std::uint32_t;
  static constexpr bool kReadsColours = true;
  static constexpr bool kStoresCopies = true;
  static constexpr bool kFillsGaps = false;

  explicit PlainOp32(const Library&) {}

  void Copy(Pixel* out, const std::uint8_t* colours, int n) const {
    std::memcpy(out, colours, sizeof(Pixel) * static_cast<std::size_t>(n));
  }
  void Blend(Pixel* out, const std::uint8_t* colours, const std::uint8_t* levels, int n) const {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
      const bytes::Lanes k = bytes::Weights([&](int j) { return 31 - (levels[i + j] & 31); });
      const __m128i d = bytes::Narrow(bytes::Scale(bytes::Widen(bytes::Load4(out + i)), k));
      bytes::Store4(out + i, _mm_adds_epu8(d, bytes::Load4(colours + 4 * i)));
    }
#endif
    for (; i < n; ++i) {
      const auto c = platform::unaligned::Load<Pixel>(colours + 4 * i);
      out[i] = bytes::AddSaturated(c, bytes::Scale(out[i], 31 - (levels[i] & 31)));
    }
  }
};

}  // namespace vyx
