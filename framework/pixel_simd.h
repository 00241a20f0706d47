#pragma once
// SSE2 helpers shared by the pixel converter, the pixel kernels and the rasteriser's spans.
#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

namespace pixelsimd {

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Four 24-bit pixels (12 bytes) as 32-bit lanes with a top byte of 0. Reads two bytes past them.
inline __m128i Load24(const std::uint8_t* p) {
  const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 6)));
  // Each qword holds two pixels; the second moves up one byte.
  const __m128i low = _mm_set_epi32(0, 0xffffff, 0, 0xffffff);
  const __m128i high = _mm_set_epi32(0xffffff, 0, 0xffffff, 0);
  return _mm_or_si128(_mm_and_si128(v, low), _mm_and_si128(_mm_slli_epi64(v, 8), high));
}

// The same for the last four pixels of a memory area: reads nothing past them (p - 4 must be
// readable).
inline __m128i Load24AtEnd(const std::uint8_t* p) {
  const __m128i v = _mm_srli_si128(Load(p - 4), 4);
  const __m128i ab = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
  const __m128i cd = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
  return _mm_and_si128(_mm_unpacklo_epi64(ab, cd), _mm_set1_epi32(0xffffff));
}

// The low halves of eight 32-bit lanes as eight 16-bit lanes.
inline __m128i Narrow32To16(__m128i lo, __m128i hi) {
  // Sign-extending the low halves lets the saturating pack keep them exactly.
  lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
  hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
  return _mm_packs_epi32(lo, hi);
}

// 15/16-bit pixels spread over 32-bit lanes as the saturating channel arithmetic wants them: the
// pixel in both 16-bit words, masked with mask (the red and blue fields in the low word, green in
// the high one). Lane 0 holds a, lane 1 b.
inline __m128i SpreadPixels(std::uint32_t a, std::uint32_t b, __m128i mask) {
  return _mm_and_si128(_mm_set_epi32(0, 0, int(b * 0x10001u), int(a * 0x10001u)), mask);
}
// The pixel of a spread lane: its two words merged.
inline std::uint32_t MergeLane(__m128i lanes, int lane) {
  const auto value = std::uint32_t(_mm_cvtsi128_si32(lane == 0 ? lanes : _mm_srli_si128(lanes, 4)));
  return (value | value >> 16) & 0xFFFFu;
}
// Per spread lane: bytes saturate in the low word (blue low, red high), the whole word in the
// high one (green); with the complement mask ORed into one operand the carry leaves each field
// at its maximum.
inline __m128i AddChannelsSaturated(__m128i a, __m128i b) {
  const __m128i lowWords = _mm_set1_epi32(0xFFFF);
  return _mm_or_si128(_mm_and_si128(_mm_adds_epu8(a, b), lowWords),
                      _mm_andnot_si128(lowWords, _mm_adds_epu16(a, b)));
}
inline __m128i SubChannelsSaturated(__m128i a, __m128i b) {
  const __m128i lowWords = _mm_set1_epi32(0xFFFF);
  return _mm_or_si128(_mm_and_si128(_mm_subs_epu8(a, b), lowWords),
                      _mm_andnot_si128(lowWords, _mm_subs_epu16(a, b)));
}

// The dither bytes of four pixels in a row of the ordered dither: position p takes the offsets of
// column p & columnMask.
inline __m128i DitherOffsets(const std::uint8_t (&row)[4][3], std::uint32_t columnMask) {
  alignas(16) std::uint8_t bytes[16] = {};
  for (std::uint32_t position = 0; position < 4; ++position) {
    for (int c = 0; c < 3; ++c) bytes[position * 4 + c] = row[position & columnMask][c];
  }
  return Load(bytes);
}

// Eight 32-bit pixels (blue, green, red and a byte that is not read; two registers) dithered by
// the offsets of four pixels (raised, then lowered by 3, saturating) and packed into eight 5:6:5
// or 5:5:5 pixels.
template <bool k565>
inline __m128i DitherTo16(__m128i low, __m128i high, __m128i offset) {
  const __m128i three = _mm_set1_epi32(0x00030303);
  const auto pack = [](__m128i v) {
    const auto lanes = [](int bits) { return _mm_set1_epi32(bits); };
    // Blue bits 3-7, green 11-15 (10-15), red 19-23 moved to their places.
    if constexpr (k565) {
      return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 3), lanes(0x1f)),
                                       _mm_and_si128(_mm_srli_epi32(v, 5), lanes(0x7e0))),
                          _mm_and_si128(_mm_srli_epi32(v, 8), lanes(0xf800)));
    } else {
      return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 3), lanes(0x1f)),
                                       _mm_and_si128(_mm_srli_epi32(v, 6), lanes(0x3e0))),
                          _mm_and_si128(_mm_srli_epi32(v, 9), lanes(0x7c00)));
    }
  };
  return Narrow32To16(pack(_mm_subs_epu8(_mm_adds_epu8(low, offset), three)),
                      pack(_mm_subs_epu8(_mm_adds_epu8(high, offset), three)));
}

}  // namespace pixelsimd

#endif
