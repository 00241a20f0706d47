// The kernels in vector form (SSE2 on x86-64), giving exactly what the plain ones in
// pixel_kernels_scalar.cpp give. Pixels left over at the end of a row go through the plain code.
#include "framework/pixel_kernels.h"

#if defined(__SSE2__)

#include <algorithm>

#include "framework/pixel_simd.h"
#include "platform/system/unaligned.h"

namespace {

using pixelsimd::Load;
using pixelsimd::Narrow32To16;
using pixelsimd::Store;

constexpr int kSourceWidth = 640;

inline __m128i Lanes16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
inline __m128i Lanes32(std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }

// (a * wa + b * wb) >> shift on 16-bit lanes.
template <int kShift>
inline __m128i Mix(__m128i a, __m128i b, __m128i wa, __m128i wb) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), kShift);
}

// Eight 16-bit pixels split into channels (5:5:5 counts bit 15 with red).
template <bool k565>
struct Planes {
  __m128i b, g, r;

  explicit Planes(__m128i p)
      : b(_mm_and_si128(p, Lanes16(0x1f))),
        g(_mm_and_si128(_mm_srli_epi16(p, 5), Lanes16(k565 ? 0x3f : 0x1f))),
        r(_mm_srli_epi16(p, k565 ? 11 : 10)) {}
  Planes(__m128i b_, __m128i g_, __m128i r_) : b(b_), g(g_), r(r_) {}

  __m128i Join() const {
    return _mm_or_si128(_mm_or_si128(b, _mm_slli_epi16(g, 5)), _mm_slli_epi16(r, k565 ? 11 : 10));
  }
};

template <bool k565, int kShift>
inline __m128i Mix16(__m128i a, __m128i b, __m128i wa, __m128i wb) {
  const Planes<k565> pa(a);
  const Planes<k565> pb(b);
  return Planes<k565>(Mix<kShift>(pa.b, pb.b, wa, wb), Mix<kShift>(pa.g, pb.g, wa, wb),
                      Mix<kShift>(pa.r, pb.r, wa, wb))
      .Join();
}

// Per-channel averages rounding down, on packed pixels: bits that would cross into the channel
// below are cleared before the halving. Chains of them give every weight pair used here
// exactly: (a + 3b) / 4 = avg(avg(a, b), b), (5a + 3b) / 8 = avg(a, (a + 3b) / 4),
// (a + 7b) / 8 = avg((a + 3b) / 4, b).
template <bool k565>
inline __m128i Avg16(__m128i a, __m128i b) {
  // The lowest bit of each channel: 0, 5 and 11 (5:6:5) or 0, 5 and 10 (5:5:5 with red to 15).
  const __m128i keep = Lanes16(k565 ? 0xf7de : 0xfbde);
  return _mm_add_epi16(_mm_and_si128(a, b),
                       _mm_srli_epi16(_mm_and_si128(_mm_xor_si128(a, b), keep), 1));
}

// The same on bytes: the rounding-up average less the bit it rounded up.
inline __m128i Avg8(__m128i a, __m128i b) {
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

// The vertical weights of a band as average chains: rows (a, b) give (wa a + wb b) / 8 or / 4.
template <class Avg>
struct Chains {
  Avg avg;
  __m128i Quarter13(__m128i a, __m128i b) const { return avg(avg(a, b), b); }  // (a + 3b) / 4
  __m128i Eighth53(__m128i a, __m128i b) const { return avg(a, Quarter13(a, b)); }
  __m128i Eighth17(__m128i a, __m128i b) const { return avg(Quarter13(a, b), b); }
};

template <bool k565>
struct Avg16Of {
  __m128i operator()(__m128i a, __m128i b) const { return Avg16<k565>(a, b); }
};
struct Avg8Of {
  __m128i operator()(__m128i a, __m128i b) const { return Avg8(a, b); }
};

// Enlarged rows (width bytes each, in the scratch area) to a band's output rows, 16 bytes a
// step: 4 rows give 5 (r0, (r0 + 3r1)/4, (r1 + r2)/2, (3r2 + r3)/4, r3).
template <class Avg>
void Vertical54(const std::uint8_t* rows, std::size_t rowBytes, std::uint8_t* out,
                std::ptrdiff_t pitchBytes) {
  const Chains<Avg> c{};
  for (std::size_t x = 0; x < rowBytes; x += 16) {
    const __m128i r0 = Load(rows + x);
    const __m128i r1 = Load(rows + rowBytes + x);
    const __m128i r2 = Load(rows + 2 * rowBytes + x);
    const __m128i r3 = Load(rows + 3 * rowBytes + x);
    Store(out + x, r0);
    Store(out + pitchBytes + x, c.Quarter13(r0, r1));
    Store(out + 2 * pitchBytes + x, c.avg(r1, r2));
    Store(out + 3 * pitchBytes + x, c.Quarter13(r3, r2));
    Store(out + 4 * pitchBytes + x, r3);
  }
}

// 5 rows give 8: r0, (5r0 + 3r1)/8, r1, (r1 + 7r2)/8 (the 32-bit form: (r1 + 3r2)/4),
// (7r2 + r3)/8, r3, (3r3 + 5r4)/8, r4.
template <class Avg, bool kThirtyTwo>
void Vertical85(const std::uint8_t* rows, std::size_t rowBytes, std::uint8_t* out,
                std::ptrdiff_t pitchBytes) {
  const Chains<Avg> c{};
  for (std::size_t x = 0; x < rowBytes; x += 16) {
    __m128i r[5];
    for (int i = 0; i < 5; ++i) r[i] = Load(rows + std::size_t(i) * rowBytes + x);
    Store(out + x, r[0]);
    Store(out + pitchBytes + x, c.Eighth53(r[0], r[1]));
    Store(out + 2 * pitchBytes + x, r[1]);
    Store(out + 3 * pitchBytes + x, kThirtyTwo ? c.Quarter13(r[1], r[2]) : c.Eighth17(r[1], r[2]));
    Store(out + 4 * pitchBytes + x, c.Eighth17(r[3], r[2]));
    Store(out + 5 * pitchBytes + x, r[3]);
    Store(out + 6 * pitchBytes + x, c.Eighth53(r[4], r[3]));
    Store(out + 7 * pitchBytes + x, r[4]);
  }
}

// Lanes of a 16-byte register by their place in a group of four pixels.
template <int kLaneBytes>
inline __m128i GroupLanes(bool p0, bool p1, bool p2, bool p3) {
  const auto lane = [](bool on) { return on ? -1 : 0; };
  if constexpr (kLaneBytes == 2) {
    return _mm_setr_epi16(short(lane(p0)), short(lane(p1)), short(lane(p2)), short(lane(p3)),
                          short(lane(p0)), short(lane(p1)), short(lane(p2)), short(lane(p3)));
  } else {
    return _mm_setr_epi32(lane(p0), lane(p1), lane(p2), lane(p3));
  }
}

// One register of source pixels s (whole groups of four) and its pixels moved down one place,
// t, to the group's last four outputs: (s0 + 3s1)/4, (s1 + s2)/2, (3s2 + s3)/4, s3.
template <int kLaneBytes, class Avg>
inline __m128i LastFour(__m128i s, __m128i t, const Avg& avg) {
  const __m128i m = avg(s, t);
  const __m128i first = GroupLanes<kLaneBytes>(true, false, false, false);
  const __m128i third = GroupLanes<kLaneBytes>(false, false, true, false);
  const __m128i q = avg(m, _mm_or_si128(_mm_and_si128(t, first), _mm_and_si128(s, third)));
  return _mm_or_si128(
      _mm_or_si128(_mm_and_si128(q, _mm_or_si128(first, third)),
                   _mm_and_si128(m, GroupLanes<kLaneBytes>(false, true, false, false))),
      _mm_and_si128(s, GroupLanes<kLaneBytes>(false, false, false, true)));
}

enum class Source16 { k16, k24To565 };

// Eight pixels of a 16-bit row, or of a 24-bit row reduced to 5:6:5 by dropping low bits.
template <Source16 kSource>
inline __m128i Eight(const std::uint8_t* row, int step) {
  if constexpr (kSource == Source16::k16) {
    return Load(row + step * 16);
  } else {
    const std::uint8_t* s = row + step * 24;
    const __m128i lo = pixelsimd::Load24(s);
    // The row's last pixels are read without going past its end.
    const __m128i hi =
        step + 1 < kSourceWidth / 8 ? pixelsimd::Load24(s + 12) : pixelsimd::Load24AtEnd(s + 12);
    // 16-bit lanes of blue and green, and of red.
    const __m128i blueGreen = Narrow32To16(lo, hi);
    const __m128i red = _mm_packs_epi32(_mm_srli_epi32(lo, 16), _mm_srli_epi32(hi, 16));
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi16(blueGreen, 3), Lanes16(0x1f)),
                                     _mm_and_si128(_mm_srli_epi16(blueGreen, 5), Lanes16(0x7e0))),
                        _mm_and_si128(_mm_slli_epi16(red, 8), Lanes16(0xf800)));
  }
}

// One 640-pixel row to 800 16-bit pixels: each group of four gives s0 and then LastFour. Eight
// source pixels (two groups) a step.
template <bool k565, Source16 kSource>
void Horizontal54(const std::uint8_t* in, std::uint8_t* out) {
  const Avg16Of<k565> avg;
  for (int step = 0; step < kSourceWidth / 8; ++step) {
    const __m128i s = Eight<kSource>(in, step);
    const __m128i last = LastFour<2>(s, _mm_srli_si128(s, 2), avg);
    // s0, four pixels, s4, four pixels.
    std::uint8_t* o = out + step * 20;
    const auto first0 = static_cast<std::uint16_t>(_mm_cvtsi128_si32(s));
    const auto first4 = static_cast<std::uint16_t>(_mm_extract_epi16(s, 4));
    platform::unaligned::Store(o, first0);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 2), last);
    platform::unaligned::Store(o + 10, first4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12), _mm_srli_si128(last, 8));
  }
}

// One 640-pixel row to 1024: groups of five give eight pixels with the left weights
// 8 5 8 1 7 0 3 0 on s0 s0 s1 s1 s2 s2 s3 s3 and the right 0 3 0 7 1 8 5 8 on s1 s1 s2 s2 s3
// s3 s4 s4.
template <bool k565>
void Horizontal85(const std::uint8_t* in, std::uint8_t* out) {
  const __m128i left = _mm_setr_epi16(8, 5, 8, 1, 7, 0, 3, 0);
  const __m128i right = _mm_setr_epi16(0, 3, 0, 7, 1, 8, 5, 8);
  constexpr int kGroups = kSourceWidth / 5;
  for (int group = 0; group < kGroups; ++group) {
    // Eight pixels from the group's first; the last group reads back from the row's end.
    const __m128i v = group + 1 < kGroups ? Load(in + group * 10)
                                          : _mm_srli_si128(Load(in + (kSourceWidth - 8) * 2), 6);
    const __m128i next = _mm_srli_si128(v, 2);
    Store(out + group * 16,
          Mix16<k565, 3>(_mm_unpacklo_epi16(v, v), _mm_unpacklo_epi16(next, next), left, right));
  }
}

// The work area: the band's rows enlarged horizontally, up to 5 rows of 1024 32-bit pixels.
// One per thread.
alignas(64) thread_local std::uint8_t t_Scratch[5 * 1024 * 4];

template <bool k565, Source16 kSource>
void Enlarge54x16(const void* source, void* destination, std::uint32_t rows, std::int32_t pitch) {
  constexpr std::size_t kRowBytes = 800 * 2;
  constexpr int kInBytes = kSource == Source16::k16 ? 2 : 3;
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  const std::ptrdiff_t pitchBytes = std::ptrdiff_t(pitch) * 2;
  for (std::uint32_t band = 0; band < rows / 4; ++band) {
    for (int i = 0; i < 4; ++i) {
      Horizontal54<k565, kSource>(src + (std::ptrdiff_t(band) * 4 + i) * kSourceWidth * kInBytes,
                                  t_Scratch + i * kRowBytes);
    }
    Vertical54<Avg16Of<k565>>(t_Scratch, kRowBytes, dst + std::ptrdiff_t(band) * 5 * pitchBytes,
                              pitchBytes);
  }
}

template <bool k565>
void Enlarge85x16(const void* source, void* destination, std::uint32_t rows, std::int32_t pitch) {
  constexpr std::size_t kRowBytes = 1024 * 2;
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  const std::ptrdiff_t pitchBytes = std::ptrdiff_t(pitch) * 2;
  for (std::uint32_t band = 0; band < rows / 5; ++band) {
    for (int i = 0; i < 5; ++i) {
      Horizontal85<k565>(src + (std::ptrdiff_t(band) * 5 + i) * kSourceWidth * 2,
                         t_Scratch + i * kRowBytes);
    }
    Vertical85<Avg16Of<k565>, false>(t_Scratch, kRowBytes,
                                     dst + std::ptrdiff_t(band) * 8 * pitchBytes, pitchBytes);
  }
}

// ---- 32-bit enlargers. Every output's fourth byte is 0.

inline __m128i Bytes16Lo(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Bytes16Hi(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
inline __m128i Weights(int first, int second) {
  return _mm_setr_epi16(short(first), short(first), short(first), 0, short(second), short(second),
                        short(second), 0);
}

// Four source pixels of group m as 32-bit lanes with a fourth byte of 0.
template <int kBytes>
inline __m128i Group4(const std::uint8_t* row, int m) {
  if constexpr (kBytes == 4) {
    return _mm_and_si128(Load(row + m * 16), _mm_set1_epi32(0xffffff));
  } else {
    // The row's last group is read without going past its end.
    return m + 1 < kSourceWidth / 4 ? pixelsimd::Load24(row + m * 12)
                                    : pixelsimd::Load24AtEnd(row + m * 12);
  }
}

// One row to 800 pixels: each group gives s0 and LastFour.
template <int kBytes>
void Horizontal54x32(const std::uint8_t* in, std::uint8_t* out) {
  const Avg8Of avg;
  for (int m = 0; m < kSourceWidth / 4; ++m) {
    const __m128i s = Group4<kBytes>(in, m);
    std::uint8_t* o = out + m * 20;
    platform::unaligned::Store(o, _mm_cvtsi128_si32(s));
    Store(o + 4, LastFour<4>(s, _mm_srli_si128(s, 4), avg));
  }
}

// One 32-bit row to 1024 pixels: pairs of outputs (o0 o1) (o2 o3) (o4 o5) (o6 o7) from the left
// pixel repeated times the left weights plus the right pixel repeated times the right weights.
void Horizontal85x32(const std::uint8_t* in, std::uint8_t* out) {
  const __m128i left[4] = {Weights(8, 5), Weights(8, 2), Weights(7, 0), Weights(3, 0)};
  const __m128i right[4] = {Weights(0, 3), Weights(0, 6), Weights(1, 8), Weights(5, 8)};
  for (int m = 0; m < kSourceWidth / 5; ++m) {
    const std::uint8_t* s = in + m * 20;
    const __m128i p = Load(s);
    const int last = platform::unaligned::Load<int>(s + 16);
    const __m128i twice[5] = {
        Bytes16Lo(_mm_shuffle_epi32(p, 0x00)), Bytes16Lo(_mm_shuffle_epi32(p, 0x55)),
        Bytes16Lo(_mm_shuffle_epi32(p, 0xaa)), Bytes16Lo(_mm_shuffle_epi32(p, 0xff)),
        Bytes16Lo(_mm_shuffle_epi32(_mm_cvtsi32_si128(last), 0x00))};
    __m128i pairs[4];
    for (int pair = 0; pair < 4; ++pair) {
      pairs[pair] = Mix<3>(twice[pair], twice[pair + 1], left[pair], right[pair]);
    }
    Store(out + m * 32, _mm_packus_epi16(pairs[0], pairs[1]));
    Store(out + m * 32 + 16, _mm_packus_epi16(pairs[2], pairs[3]));
  }
}

template <int kBytes>
void Enlarge54x32(const void* source, void* destination, std::uint32_t rows, std::int32_t pitch) {
  constexpr std::size_t kRowBytes = 800 * 4;
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  const std::ptrdiff_t pitchBytes = std::ptrdiff_t(pitch) * 4;
  for (std::uint32_t band = 0; band < rows / 4; ++band) {
    for (int i = 0; i < 4; ++i) {
      Horizontal54x32<kBytes>(src + (std::ptrdiff_t(band) * 4 + i) * kSourceWidth * kBytes,
                              t_Scratch + i * kRowBytes);
    }
    Vertical54<Avg8Of>(t_Scratch, kRowBytes, dst + std::ptrdiff_t(band) * 5 * pitchBytes,
                       pitchBytes);
  }
}

void Enlarge85x32(const void* source, void* destination, std::uint32_t rows, std::int32_t pitch) {
  constexpr std::size_t kRowBytes = 1024 * 4;
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  const std::ptrdiff_t pitchBytes = std::ptrdiff_t(pitch) * 4;
  for (std::uint32_t band = 0; band < rows / 5; ++band) {
    for (int i = 0; i < 5; ++i) {
      Horizontal85x32(src + (std::ptrdiff_t(band) * 5 + i) * kSourceWidth * 4,
                      t_Scratch + i * kRowBytes);
    }
    Vertical85<Avg8Of, true>(t_Scratch, kRowBytes, dst + std::ptrdiff_t(band) * 8 * pitchBytes,
                             pitchBytes);
  }
}

// ---- blends and dithering

std::uint32_t Factor(std::uint32_t factor) { return std::min<std::uint32_t>(factor & 0xffff, 256); }

// (d * (256 - f) + s * f) >> 8: both products and their sum stay below 65536.
inline __m128i Blend(__m128i d, __m128i s, __m128i f, __m128i rest) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, rest), _mm_mullo_epi16(s, f)), 8);
}

// 16-bit pixels with channels widened to 8 bits, and back with every channel divided by 8.
template <bool k565>
struct Wide {
  __m128i b, g, r;

  explicit Wide(__m128i p)
      : b(_mm_slli_epi16(_mm_and_si128(p, Lanes16(0x1f)), 3)),
        g(k565 ? _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(p, 5), Lanes16(0x3f)), 2)
               : _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(p, 5), Lanes16(0x1f)), 3)),
        r(_mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(p, k565 ? 11 : 10), Lanes16(0x1f)), 3)) {}
  Wide(__m128i b_, __m128i g_, __m128i r_) : b(b_), g(g_), r(r_) {}

  __m128i Narrow() const {
    const __m128i nb = _mm_srli_epi16(b, 3);
    const __m128i ng = _mm_srli_epi16(g, 3);
    const __m128i nr = _mm_srli_epi16(r, 3);
    return _mm_or_si128(_mm_or_si128(nb, _mm_slli_epi16(ng, k565 ? 6 : 5)),
                        _mm_slli_epi16(nr, k565 ? 11 : 10));
  }
};

template <bool k565>
void CrossFade16(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                 std::uint32_t rows, std::int32_t pitch) {
  const int f = int(Factor(factor));
  // (d * (256 - f) + s * f) >> 8 is d + ((s - d) * f >> 8): one signed high multiply a channel,
  // with the difference and the factor scaled so that their product carries 256 more.
  const __m128i scaled2 = Lanes16(f << 6);  // against a difference times 4
  const __m128i scaled5 = Lanes16(f << 3);  // against a difference times 32
  const __m128i five = Lanes16(0x1f);
  const __m128i green = Lanes16(k565 ? 0x7e0 : 0x3e0);
  // 5:6:5 green keeps a zero low bit; 5:5:5 drops bit 15.
  const __m128i keep = Lanes16(k565 ? 0xffdf : 0x7fff);
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  const std::uint32_t whole = width & ~7u;
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::uint8_t* d = dst + std::ptrdiff_t(y) * pitch * 2;
    const std::uint8_t* s = src + std::ptrdiff_t(y) * width * 2;
    for (std::uint32_t x = 0; x < whole; x += 8) {
      const __m128i vd = Load(d + x * 2);
      const __m128i vs = Load(s + x * 2);
      const __m128i b = _mm_mulhi_epi16(
          _mm_slli_epi16(_mm_sub_epi16(_mm_and_si128(vs, five), _mm_and_si128(vd, five)), 2),
          scaled2);
      const __m128i g = _mm_slli_epi16(
          _mm_mulhi_epi16(_mm_sub_epi16(_mm_and_si128(vs, green), _mm_and_si128(vd, green)),
                          scaled5),
          5);
      const int redShift = k565 ? 11 : 10;
      const __m128i rd = _mm_and_si128(_mm_srli_epi16(vd, redShift), five);
      const __m128i rs = _mm_and_si128(_mm_srli_epi16(vs, redShift), five);
      const __m128i r = _mm_slli_epi16(
          _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(rs, rd), 2), scaled2), redShift);
      const __m128i sum = _mm_add_epi16(_mm_add_epi16(vd, b), _mm_add_epi16(g, r));
      Store(d + x * 2, _mm_and_si128(sum, keep));
    }
    if (whole < width) {
      if constexpr (k565) {
        ScalarKernels::CrossFade565(s + whole * 2, d + whole * 2, factor, width - whole, 1, pitch);
      } else {
        ScalarKernels::CrossFade555(s + whole * 2, d + whole * 2, factor, width - whole, 1, pitch);
      }
    }
  }
}

// The 32-bit source bytes at shift as 16-bit lanes, eight pixels from two registers.
inline __m128i SourceByte(__m128i lo, __m128i hi, int shift) {
  const __m128i mask = Lanes32(0xff);
  const __m128i count = _mm_cvtsi32_si128(shift);
  return _mm_packs_epi32(_mm_and_si128(_mm_srl_epi32(lo, count), mask),
                         _mm_and_si128(_mm_srl_epi32(hi, count), mask));
}

template <bool k565>
void Dither(const void* source, void* destination, std::uint32_t width, std::uint32_t rows,
            std::int32_t pitch) {
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  const std::uint32_t whole = width & ~7u;
  for (std::uint32_t y = 0; y < rows; ++y) {
    const __m128i offset = pixelsimd::DitherOffsets(kDitherTable[(rows - y) % 4], 3);
    std::uint8_t* d = dst + std::ptrdiff_t(y) * pitch * 2;
    const std::uint8_t* s = src + std::ptrdiff_t(y) * width * 4;
    for (std::uint32_t x = 0; x < whole; x += 8) {
      Store(d + x * 2, pixelsimd::DitherTo16<k565>(Load(s + x * 4), Load(s + x * 4 + 16), offset));
    }
    if constexpr (k565) {
      ScalarKernels::ConvertRgb32RowTo565(s, d, whole, width, rows - y);
    } else {
      ScalarKernels::ConvertRgb32RowTo555(s, d, whole, width, rows - y);
    }
  }
}

}  // namespace

void ScaleVideoFrame555To800(const void* source, void* destination, std::uint32_t rows,
                             std::int32_t pitch) {
  Enlarge54x16<false, Source16::k16>(source, destination, rows, pitch);
}

void ScaleVideoFrame565To800(const void* source, void* destination, std::uint32_t rows,
                             std::int32_t pitch) {
  Enlarge54x16<true, Source16::k24To565>(source, destination, rows, pitch);
}

void ScaleVideoFrame32To800(const void* source, void* destination, std::uint32_t rows,
                            std::int32_t pitch) {
  Enlarge54x32<3>(source, destination, rows, pitch);
}

void ScaleVideoFrame555To1024(const void* source, void* destination, std::uint32_t rows,
                              std::int32_t pitch) {
  Enlarge85x16<false>(source, destination, rows, pitch);
}

void ScaleVideoFrame565To1024(const void* source, void* destination, std::uint32_t rows,
                              std::int32_t pitch) {
  Enlarge85x16<true>(source, destination, rows, pitch);
}

void ScaleVideoFrame32To1024(const void* source, void* destination, std::uint32_t rows,
                             std::int32_t pitch) {
  Enlarge85x32(source, destination, rows, pitch);
}

void ScaleVideoFrame565To800From565(const void* source, void* destination, std::uint32_t rows,
                                    std::int32_t pitch) {
  Enlarge54x16<true, Source16::k16>(source, destination, rows, pitch);
}

void ScaleVideoFrame32To800From32(const void* source, void* destination, std::uint32_t rows,
                                  std::int32_t pitch) {
  Enlarge54x32<4>(source, destination, rows, pitch);
}

void CrossFade32(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                 std::uint32_t rows, std::int32_t pitch) {
  const int f = int(Factor(factor));
  const __m128i vf = Lanes16(f);
  const __m128i rest = Lanes16(256 - f);
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  const std::uint32_t whole = width & ~3u;
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::uint8_t* d = dst + std::ptrdiff_t(y) * pitch * 4;
    const std::uint8_t* s = src + std::ptrdiff_t(y) * width * 4;
    for (std::uint32_t x = 0; x < whole; x += 4) {
      const __m128i vd = Load(d + x * 4);
      const __m128i vs = Load(s + x * 4);
      Store(d + x * 4, _mm_packus_epi16(Blend(Bytes16Lo(vd), Bytes16Lo(vs), vf, rest),
                                        Blend(Bytes16Hi(vd), Bytes16Hi(vs), vf, rest)));
    }
    if (whole < width) {
      ScalarKernels::CrossFade32(s + whole * 4, d + whole * 4, factor, width - whole, 1, pitch);
    }
  }
}

void CrossFade565(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                  std::uint32_t rows, std::int32_t pitch) {
  CrossFade16<true>(source, destination, factor, width, rows, pitch);
}

void CrossFade555(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                  std::uint32_t rows, std::int32_t pitch) {
  CrossFade16<false>(source, destination, factor, width, rows, pitch);
}

void AlphaBlend32(const void* source, void* destination, std::uint32_t width, std::uint32_t rows,
                  std::int32_t pitch) {
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  const std::uint32_t whole = width & ~3u;
  const __m128i colour = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
  const __m128i full = Lanes16(256);
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::uint8_t* d = dst + std::ptrdiff_t(y) * pitch * 4;
    const std::uint8_t* s = src + std::ptrdiff_t(y) * width * 4;
    for (std::uint32_t x = 0; x < whole; x += 4) {
      const __m128i vd = Load(d + x * 4);
      const __m128i vs = Load(s + x * 4);
      // The fourth lane mixes the source alpha with a zero destination: a * a / 256.
      const auto blend = [&](__m128i dd, __m128i ss) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(ss, 0xff), 0xff);
        return Blend(_mm_and_si128(dd, colour), ss, a, _mm_sub_epi16(full, a));
      };
      Store(d + x * 4, _mm_packus_epi16(blend(Bytes16Lo(vd), Bytes16Lo(vs)),
                                        blend(Bytes16Hi(vd), Bytes16Hi(vs))));
    }
    if (whole < width) {
      ScalarKernels::AlphaBlend32(s + whole * 4, d + whole * 4, width - whole, 1, pitch);
    }
  }
}

void AlphaBlend32To565(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch) {
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  const std::uint32_t whole = width & ~7u;
  const __m128i full = Lanes16(256);
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::uint8_t* d = dst + std::ptrdiff_t(y) * pitch * 2;
    const std::uint8_t* s = src + std::ptrdiff_t(y) * width * 4;
    for (std::uint32_t x = 0; x < whole; x += 8) {
      const __m128i lo = Load(s + x * 4);
      const __m128i hi = Load(s + x * 4 + 16);
      const __m128i a = SourceByte(lo, hi, 24);
      const __m128i rest = _mm_sub_epi16(full, a);
      const Wide<true> wd(Load(d + x * 2));
      Store(d + x * 2, Wide<true>(Blend(wd.b, SourceByte(lo, hi, 0), a, rest),
                                  Blend(wd.g, SourceByte(lo, hi, 8), a, rest),
                                  Blend(wd.r, SourceByte(lo, hi, 16), a, rest))
                           .Narrow());
    }
    if (whole < width) {
      ScalarKernels::AlphaBlend32To565(s + whole * 4, d + whole * 2, width - whole, 1, pitch);
    }
  }
}

void ConvertRgb32To555(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch) {
  Dither<false>(source, destination, width, rows, pitch);
}

void ConvertRgb32To565(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch) {
  Dither<true>(source, destination, width, rows, pitch);
}

#endif  // without a vector unit the plain kernels are the ones in use (pixel_kernels.h)

void ScaleVideoFrame555To800Full(const void* source, void* destination, std::int32_t pitch) {
  ScaleVideoFrame555To800(source, destination, 480, pitch);
}

void ScaleVideoFrame565To800Full(const void* source, void* destination, std::int32_t pitch) {
  ScaleVideoFrame565To800From565(source, destination, 480, pitch);
}

void ScaleVideoFrame555To1024Full(const void* source, void* destination, std::int32_t pitch) {
  ScaleVideoFrame555To1024(source, destination, 480, pitch);
}

void ScaleVideoFrame565To1024Full(const void* source, void* destination, std::int32_t pitch) {
  ScaleVideoFrame565To1024(source, destination, 480, pitch);
}
