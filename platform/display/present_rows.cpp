/*
 * Widens rows of 16-bit pixels, r5g6b5 or x1r5g5b5, into 32-bit pixels with an opaque top byte.
 * WidenRow makes up to three passes over a row, each starting where the last one stopped. The
 * first takes sixteen pixels a step with AVX2 where the processor has it, the second eight a step
 * with SSE2 where the build targets it, and the last takes one pixel at a time through WidenPixel.
 * The vector steps widen a channel with one high-half multiply per lane, which gives the same bits
 * as the scalar shifts.
 */
#include "platform/display/present_rows.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace platform {
namespace {

// Repeats a five-bit value's top bits below it: 31 becomes 248 | 7 = 255, 16 becomes 128 | 4 =
// 132, and 0 stays 0.
constexpr std::uint32_t Widen5(std::uint32_t v) { return v << 3 | v >> 2; }
constexpr std::uint32_t Widen6(std::uint32_t v) { return v << 2 | v >> 4; }

// kGreenBits 6: r5g6b5; 5: x1r5g5b5.
template <int kGreenBits>
std::uint32_t WidenPixel(std::uint32_t p) {
  if constexpr (kGreenBits == 6) {
    // In r5g6b5, red is bits 11-15, green bits 5-10 and blue bits 0-4, so 0xf800 gives 0xffff0000.
    return 0xff000000u | Widen5(p >> 11) << 16 | Widen6(p >> 5 & 0x3f) << 8 | Widen5(p & 0x1f);
  } else {
    // The top bit of x1r5g5b5 is masked off and never reaches red: 0xfc00 and 0x7c00 both give
    // 0xffff0000.
    return 0xff000000u | Widen5(p >> 10 & 0x1f) << 16 | Widen5(p >> 5 & 0x1f) << 8 |
           Widen5(p & 0x1f);
  }
}

#if defined(__SSE2__)
// The vector steps' constants, 16-bit lanes: a channel moved to the top of its lane times 8.25
// (or 4.0625 for six bits), high half: its bits followed by its top bits again.
template <int kGreenBits>
struct Widening {
  static constexpr short kRedMask = short(kGreenBits == 6 ? 0xf800 : 0x7c00);
  static constexpr short kGreenMask = kGreenBits == 6 ? 0x07e0 : 0x03e0;
  // Red 565 in its lane is r << 11; times 264, high half, it is r * 8.25 with the fraction
  // dropped, which equals r << 3 | r >> 2. Red 555 sits at r << 10, so its scale is twice as
  // large.
  static constexpr short kRedScale = kGreenBits == 6 ? 0x0108 : 0x0210;
  static constexpr short kGreenScale = kGreenBits == 6 ? 0x2080 : 0x4200;
  static constexpr short kBlueScale = 0x0108;
  static constexpr short kAlpha = short(0xff00);
};
#endif

#if defined(__SSE2__) && defined(__GNUC__)
// Where the processor has 256-bit integer lanes, sixteen pixels a step: the work per pixel, not
// the memory, is what a frame's widening waits on. Answers the pixels done.
template <int kGreenBits>
[[gnu::target("avx2")]] std::size_t WidenAvx2(const std::uint16_t* source,
                                              std::uint32_t* destination, std::size_t count) {
  using W = Widening<kGreenBits>;
  const __m256i redMask = _mm256_set1_epi16(W::kRedMask);
  const __m256i greenMask = _mm256_set1_epi16(W::kGreenMask);
  const __m256i redScale = _mm256_set1_epi16(W::kRedScale);
  const __m256i greenScale = _mm256_set1_epi16(W::kGreenScale);
  const __m256i blueScale = _mm256_set1_epi16(W::kBlueScale);
  const __m256i alpha = _mm256_set1_epi16(W::kAlpha);
  std::size_t x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
    const __m256i r = _mm256_mulhi_epu16(_mm256_and_si256(p, redMask), redScale);
    const __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(p, greenMask), greenScale);
    // Shifting left by 11 drops red and green and leaves blue at the top of the lane, so blue
    // needs no mask.
    const __m256i b = _mm256_mulhi_epu16(_mm256_slli_epi16(p, 11), blueScale);
    const __m256i gb = _mm256_or_si256(_mm256_slli_epi16(g, 8), b);
    // 0xff00 fills each lane's high byte, so interleaving gb with ar makes each little-endian word
    // 0xffRRGGBB.
    const __m256i ar = _mm256_or_si256(alpha, r);
    // The unpacks work within each 128-bit half: pixels 0-3 and 8-11, then 4-7 and 12-15.
    const __m256i low = _mm256_unpacklo_epi16(gb, ar), high = _mm256_unpackhi_epi16(gb, ar);
    auto* out = reinterpret_cast<__m256i*>(destination + x);
    // Selector 0x20 joins the low halves of both, pixels 0-7; 0x31 joins the high halves, pixels
    // 8-15.
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(low, high, 0x31));
  }
  return x;
}

const bool kAvx2 = __builtin_cpu_supports("avx2");
#endif

template <int kGreenBits>
void WidenRow(const std::uint16_t* source, std::uint32_t* destination, std::size_t count) {
  std::size_t x = 0;
#if defined(__SSE2__) && defined(__GNUC__)
  // The AVX2 steps leave at most fifteen pixels for the loops below: for 37 pixels, 32 are done
  // here, none in the eight-pixel loop and 5 one at a time.
  if (kAvx2) x = WidenAvx2<kGreenBits>(source, destination, count);
#endif
#if defined(__SSE2__)
  using W = Widening<kGreenBits>;
  const __m128i redMask = _mm_set1_epi16(W::kRedMask);
  const __m128i greenMask = _mm_set1_epi16(W::kGreenMask);
  const __m128i redScale = _mm_set1_epi16(W::kRedScale);
  const __m128i greenScale = _mm_set1_epi16(W::kGreenScale);
  const __m128i blueScale = _mm_set1_epi16(W::kBlueScale);
  const __m128i alpha = _mm_set1_epi16(W::kAlpha);
  for (; x + 8 <= count; x += 8) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    const __m128i r = _mm_mulhi_epu16(_mm_and_si128(p, redMask), redScale);
    const __m128i g = _mm_mulhi_epu16(_mm_and_si128(p, greenMask), greenScale);
    const __m128i b = _mm_mulhi_epu16(_mm_slli_epi16(p, 11), blueScale);
    const __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);
    const __m128i ar = _mm_or_si128(alpha, r);
    auto* out = reinterpret_cast<__m128i*>(destination + x);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(gb, ar));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(gb, ar));
  }
#endif
  // Where neither vector path is built, this loop does the whole row.
  for (; x < count; ++x) destination[x] = WidenPixel<kGreenBits>(source[x]);
}

}  // namespace

void WidenRow565(const std::uint16_t* source, std::uint32_t* destination, std::size_t count) {
  WidenRow<6>(source, destination, count);
}

void WidenRow555(const std::uint16_t* source, std::uint32_t* destination, std::size_t count) {
  WidenRow<5>(source, destination, count);
}

}  // namespace platform
