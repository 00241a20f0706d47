/*
 * Copies and converts pixels between buffers whose top-left corners line up, and copies rectangles
 * while skipping a key colour. ConvertPixels chooses by the two formats: identical formats copy
 * rows, two RGB formats go through a ChannelPlan of grouped shifts and masks, 8-bit indices go
 * through a table built from a palette once per call, and depth formats turn float into integer or
 * into a packed code. RGB rows run eight pixels a step on SSE2 where the sizes allow, using
 * fixed-shift kernels for common layouts and a scalar loop for the rest. The public calls lock
 * each buffer for the call and release it explicitly.
 */
#include "framework/pixel_convert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "framework/pixel_access.h"
#include "framework/pixel_simd.h"

using namespace PixelBufferFlag;
using namespace PixelFormatFlag;

namespace {

using pixelaccess::BySize;
using pixelaccess::Read;
using pixelaccess::Write;
using platform::unaligned::Load;

// Bytes per pixel for the whole-byte sizes; 0 for any other size, which the converters treat as
// nothing to do.
int PixelBytes(const CPixelFormat& format) {
  const std::uint32_t bits = format.m_BitsPerPixel;
  return bits == 8 || bits == 16 || bits == 24 || bits == 32 ? int(bits / 8) : 0;
}

// ---- channel conversion

// A destination value is orMask | sum over groups of (p shifted by shift) & mask, where a
// positive shift goes right. Moving a channel so that the top bits of the two masks line up
// and keeping what falls inside both masks is the same as shifting the whole pixel and masking
// with the moved source mask AND the destination mask; channels that move alike share a group.
struct ChannelPlan {
  // Groups in use, in the order Add first met each shift; FixedShifts compares them in that order.
  int count = 0;
  std::array<int, 4> shift{};
  std::array<std::uint32_t, 4> mask{};
  std::uint32_t orMask = 0;

  void Add(std::uint32_t from, std::uint32_t to) {
    if (from == 0 || to == 0) return;  // contributes nothing
    // d is the distance between the tops of the two masks. For 5:6:5 red 0xF800 (top at 16) into
    // 0x00FF0000 (top at 24), d = -8 and moved = (0xF800 << 8) & 0xFF0000 = 0xF80000, so the
    // destination's low three red bits stay clear.
    const int d = (MaskShift(from) + MaskWidth(from)) - (MaskShift(to) + MaskWidth(to));
    const std::uint32_t moved = (d >= 0 ? from >> d : from << -d) & to;
    // A channel that moves by a shift already in use joins that group's mask, so four channels
    // never need more than four groups.
    for (int i = 0; i < count; ++i) {
      if (shift[std::size_t(i)] == d) {
        mask[std::size_t(i)] |= moved;
        return;
      }
    }
    shift[std::size_t(count)] = d;
    mask[std::size_t(count)] = moved;
    ++count;
  }

  // Each group shifts the whole pixel and masks it; the results are ORed onto the fixed bits, such
  // as an alpha that the source lacks.
  std::uint32_t Apply(std::uint32_t p) const {
    std::uint32_t v = orMask;
    for (int i = 0; i < count; ++i) {
      const int d = shift[std::size_t(i)];
      v |= (d >= 0 ? p >> d : p << -d) & mask[std::size_t(i)];
    }
    return v;
  }
};

// The three cases of an RGB conversion: both with alpha converts alpha too; alpha in the source
// only is dropped; no alpha in the source gives the destination's whole alpha mask.
ChannelPlan RgbPlan(const CPixelFormat& to, const CPixelFormat& from) {
  ChannelPlan plan;
  plan.Add(from.m_RedMask, to.m_RedMask);
  plan.Add(from.m_GreenMask, to.m_GreenMask);
  plan.Add(from.m_BlueMask, to.m_BlueMask);
  if (from.Has(kAlpha) && to.Has(kAlpha)) plan.Add(from.m_AlphaMask, to.m_AlphaMask);
  if (!from.Has(kAlpha)) plan.orMask = to.m_AlphaMask;
  return plan;
}

template <int kFrom, int kTo>
void ConvertRowScalar(std::uint8_t* dst, const std::uint8_t* src, std::size_t count,
                      const ChannelPlan& plan) {
  // Pixel by pixel through Read and Write, so every size pair from 1 to 4 bytes works, unaligned
  // rows included.
  for (std::size_t x = 0; x < count; ++x) {
    Write<kTo>(dst + x * kTo, plan.Apply(Read<kFrom>(src + x * kFrom)));
  }
}

#if defined(__SSE2__)

// Moving eight pixels a step in 32-bit lanes; the pixels left over go through the scalar loop.
template <int kFrom, int kTo>
struct Lanes {
  // Pixels a step must leave at the row's end: a 24-bit step reads two bytes past its last pixel.
  static constexpr std::size_t kSpare = kFrom == 3 ? 1 : 0;

  // Eight source pixels widened to 32-bit lanes, four in lo and four in hi: 32 bytes of 4-byte
  // pixels, 16 zero-extended bytes of 2-byte pixels, or two 12-byte groups of 24-bit pixels.
  static void Read(const std::uint8_t* src, __m128i* lo, __m128i* hi) {
    using pixelsimd::Load;
    if constexpr (kFrom == 4) {
      *lo = Load(src);
      *hi = Load(src + 16);
    } else if constexpr (kFrom == 2) {
      const __m128i v = Load(src);
      *lo = _mm_unpacklo_epi16(v, _mm_setzero_si128());
      *hi = _mm_unpackhi_epi16(v, _mm_setzero_si128());
    } else {
      *lo = pixelsimd::Load24(src);
      *hi = pixelsimd::Load24(src + 12);
    }
  }

  // 32-bit results go out as 32 bytes; a 16-bit destination narrows both halves into one 16-byte
  // store.
  static void Write(std::uint8_t* dst, __m128i lo, __m128i hi) {
    if constexpr (kTo == 4) {
      pixelsimd::Store(dst, lo);
      pixelsimd::Store(dst + 16, hi);
    } else {
      pixelsimd::Store(dst, pixelsimd::Narrow32To16(lo, hi));
    }
  }

  template <class Convert>
  static void Rows(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src,
                   std::ptrdiff_t srcPitch, std::size_t width, std::size_t height,
                   const ChannelPlan& plan, const Convert& convert) {
    // The SIMD part of a row is the largest multiple of eight that still leaves kSpare pixels
    // behind. Width 21 from 24 bits gives (21-1)&~7 = 16 pixels plus five scalar ones; width 8
    // from 24 bits gives 0, so the whole row is scalar.
    const std::size_t whole = width > kSpare ? (width - kSpare) & ~std::size_t(7) : 0;
    for (std::size_t y = 0; y < height; ++y) {
      std::uint8_t* d = dst + std::ptrdiff_t(y) * dstPitch;
      const std::uint8_t* s = src + std::ptrdiff_t(y) * srcPitch;
      for (std::size_t x = 0; x < whole; x += 8) {
        __m128i lo;
        __m128i hi;
        Read(s + x * kFrom, &lo, &hi);
        Write(d + x * kTo, convert(lo), convert(hi));
      }
      // The rest of the row, possibly no pixels, goes through the scalar plan.
      ConvertRowScalar<kFrom, kTo>(d + whole * kTo, s + whole * kFrom, width - whole, plan);
    }
  }
};

// Any plan: each group shifts by counts held in registers, left then right.
template <int kGroups>
struct AnyShifts {
  __m128i left[kGroups];
  __m128i right[kGroups];
  __m128i mask[kGroups];
  __m128i orMask;

  // A group has at most one nonzero count, and a zero count leaves the lanes unchanged, so both
  // shifts can always run.
  explicit AnyShifts(const ChannelPlan& plan) {
    for (int i = 0; i < kGroups; ++i) {
      const int d = plan.shift[std::size_t(i)];
      left[i] = _mm_cvtsi32_si128(d < 0 ? -d : 0);
      right[i] = _mm_cvtsi32_si128(d > 0 ? d : 0);
      mask[i] = _mm_set1_epi32(static_cast<int>(plan.mask[std::size_t(i)]));
    }
    orMask = _mm_set1_epi32(static_cast<int>(plan.orMask));
  }

  __m128i operator()(__m128i p) const {
    __m128i v = orMask;
    for (int i = 0; i < kGroups; ++i) {
      const __m128i moved = _mm_srl_epi32(_mm_sll_epi32(p, left[i]), right[i]);
      v = _mm_or_si128(v, _mm_and_si128(moved, mask[i]));
    }
    return v;
  }
};

// The plans of the usual screen and picture formats, with their shifts as constants.
template <int kShift>
inline __m128i Shift(__m128i p) {
  // Counts fixed at compile time use the immediate shift forms; a shift of 0 returns the pixel
  // unchanged.
  if constexpr (kShift > 0) return _mm_srli_epi32(p, kShift);
  if constexpr (kShift < 0) return _mm_slli_epi32(p, -kShift);
  return p;
}

template <int... kShifts>
struct FixedShifts {
  static constexpr int kCount = sizeof...(kShifts);
  __m128i mask[kCount];
  __m128i orMask;

  explicit FixedShifts(const ChannelPlan& plan) {
    for (int i = 0; i < kCount; ++i) {
      mask[i] = _mm_set1_epi32(static_cast<int>(plan.mask[std::size_t(i)]));
    }
    orMask = _mm_set1_epi32(static_cast<int>(plan.orMask));
  }

  // The plan's groups must match kShifts in count and order; the masks come from the plan, so one
  // kernel serves any masks that move by these shifts.
  static bool Matches(const ChannelPlan& plan) {
    constexpr int shifts[] = {kShifts...};
    if (plan.count != kCount) return false;
    for (int i = 0; i < kCount; ++i) {
      if (plan.shift[std::size_t(i)] != shifts[i]) return false;
    }
    return true;
  }

  // The fold runs left to right through the comma operator, so mask[i] pairs with the i-th shift.
  __m128i operator()(__m128i p) const {
    int i = 0;
    __m128i v = orMask;
    ((v = _mm_or_si128(v, _mm_and_si128(Shift<kShifts>(p), mask[i++]))), ...);
    return v;
  }
};

template <int kFrom, int kTo, class Convert>
bool TryRows(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src,
             std::ptrdiff_t srcPitch, std::size_t width, std::size_t height,
             const ChannelPlan& plan) {
  // Only kernels that have Matches can refuse a plan; AnyShifts always runs.
  if constexpr (requires { Convert::Matches(plan); }) {
    if (!Convert::Matches(plan)) return false;
  }
  Lanes<kFrom, kTo>::Rows(dst, dstPitch, src, srcPitch, width, height, plan, Convert(plan));
  return true;
}

template <int kFrom, int kTo>
bool ConvertRowsSimd(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src,
                     std::ptrdiff_t srcPitch, std::size_t width, std::size_t height,
                     const ChannelPlan& plan) {
  // There is no lane reader for 1-byte pixels and no lane writer for 1- or 3-byte pixels;
  // returning false sends the caller to the scalar loop.
  if constexpr ((kFrom == 2 || kFrom == 3 || kFrom == 4) && (kTo == 2 || kTo == 4)) {
    const auto run = [&]<class Convert>() {
      return TryRows<kFrom, kTo, Convert>(dst, dstPitch, src, srcPitch, width, height, plan);
    };
    // Same places (24 and 32 bits of one layout); 8:8:8 to 5:6:5, 5:5:5 and 1:5:5:5, and back;
    // 5:6:5 and 5:5:5 into each other.
    if constexpr (kFrom != 2 && kTo == 4) {
      // Every channel keeps its place, giving one group with shift 0, as from 24 bits to 32 bits
      // of one layout.
      if (run.template operator()<FixedShifts<0>>()) return true;
    }
    if constexpr (kFrom != 2 && kTo == 2) {
      // 8:8:8 into 5:6:5 moves red, green and blue by 8, 5 and 3 (tops 24 to 16, 16 to 11, 8 to
      // 5); into 5:5:5 by 9, 6 and 3; 1:5:5:5 adds alpha going from top 32 to top 16, a shift of
      // 16.
      if (run.template operator()<FixedShifts<8, 5, 3>>() ||
          run.template operator()<FixedShifts<9, 6, 3>>() ||
          run.template operator()<FixedShifts<9, 6, 3, 16>>()) {
        return true;
      }
    }
    if constexpr (kFrom == 2 && kTo == 4) {
      // The same layouts widened back to 32-bit lanes; negative shifts go left.
      if (run.template operator()<FixedShifts<-8, -5, -3>>() ||
          run.template operator()<FixedShifts<-9, -6, -3>>() ||
          run.template operator()<FixedShifts<-9, -6, -3, -16>>()) {
        return true;
      }
    }
    if constexpr (kFrom == 2 && kTo == 2) {
      // 5:6:5 to 5:5:5 moves red and green one bit right, so they share a group, and blue stays
      // put; <-1, 0> is the way back.
      if (run.template operator()<FixedShifts<1, 0>>() ||
          run.template operator()<FixedShifts<-1, 0>>()) {
        return true;
      }
    }
    // Other plans run by group count. A plan with no groups, where no channel is in both formats,
    // returns false, and the scalar loop then writes only orMask.
    switch (plan.count) {
      case 1:
        return run.template operator()<AnyShifts<1>>();
      case 2:
        return run.template operator()<AnyShifts<2>>();
      case 3:
        return run.template operator()<AnyShifts<3>>();
      case 4:
        return run.template operator()<AnyShifts<4>>();
      default:
        return false;
    }
  }
  return false;
}

#else

template <int kFrom, int kTo>
bool ConvertRowsSimd(std::uint8_t*, std::ptrdiff_t, const std::uint8_t*, std::ptrdiff_t,
                     std::size_t, std::size_t, const ChannelPlan&) {
  // Without SSE2, every conversion takes the scalar loop.
  return false;
}

#endif

struct Area {
  std::size_t width;
  std::size_t height;
};

// Row stride in bytes from a pitch counted in pixels; a negative pitch gives a negative stride.
std::ptrdiff_t BytePitch(const CPixelBuffer& buffer, int bytes) {
  return std::ptrdiff_t(buffer.m_Pitch) * bytes;
}

void ConvertRgb(CPixelBuffer& destination, const CPixelBuffer& source, Area area) {
  const int from = PixelBytes(source.m_Format);
  const int to = PixelBytes(destination.m_Format);
  // Only 8-, 16-, 24- and 32-bit formats convert; any other size leaves the destination untouched.
  if (from == 0 || to == 0) return;
  const ChannelPlan plan = RgbPlan(destination.m_Format, source.m_Format);
  std::uint8_t* dst = destination.m_Pixels;
  const std::uint8_t* src = source.m_Pixels;
  const std::ptrdiff_t dstPitch = BytePitch(destination, to);
  const std::ptrdiff_t srcPitch = BytePitch(source, from);
  BySize(from, [&](auto f) {
    BySize(to, [&](auto t) {
      constexpr int kFrom = decltype(f)::value;
      constexpr int kTo = decltype(t)::value;
      // When the SIMD path takes the area, it does all of it; otherwise every row goes through the
      // scalar loop.
      if (ConvertRowsSimd<kFrom, kTo>(dst, dstPitch, src, srcPitch, area.width, area.height,
                                      plan)) {
        return;
      }
      for (std::size_t y = 0; y < area.height; ++y) {
        ConvertRowScalar<kFrom, kTo>(dst + std::ptrdiff_t(y) * dstPitch,
                                     src + std::ptrdiff_t(y) * srcPitch, area.width, plan);
      }
    });
  });
}

// Every destination value an index can give, worked out once per call.
void ConvertIndexed(CPixelBuffer& destination, const CPixelBuffer& source,
                    const CPixelBuffer& palette, Area area) {
  const int entryBytes = PixelBytes(palette.m_Format);
  const int to = PixelBytes(destination.m_Format);
  // Needs 8-bit indices, palette entries of 2 to 4 bytes, a whole-byte destination and palette
  // pixels.
  if (source.m_Format.m_BitsPerPixel != 8 || entryBytes < 2 || to == 0 || !palette.m_Pixels) {
    return;
  }
  const bool same = destination.m_Format == palette.m_Format;
  // The palette's own alpha is not converted: an entry is opaque where the destination has
  // alpha.
  ChannelPlan plan;
  plan.Add(palette.m_Format.m_RedMask, destination.m_Format.m_RedMask);
  plan.Add(palette.m_Format.m_GreenMask, destination.m_Format.m_GreenMask);
  plan.Add(palette.m_Format.m_BlueMask, destination.m_Format.m_BlueMask);
  plan.orMask = destination.m_Format.m_AlphaMask;
  // Entries come from the palette's first row, one for each pixel of its width, capped at 256.
  const std::size_t entries = std::min<std::size_t>(256, palette.m_Width);
  std::array<std::uint32_t, 256> table{};  // indices without an entry stay 0
  BySize(entryBytes, [&](auto e) {
    constexpr int kEntry = decltype(e)::value;
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint32_t entry = Read<kEntry>(palette.m_Pixels + i * kEntry);
      // With identical formats an entry is copied raw, its own alpha included. Otherwise index 0
      // is skipped and stays 0, and every other entry gets its converted channels plus the
      // destination's full alpha mask.
      if (same) {
        table[i] = entry;
      } else if (i != 0) {
        table[i] = plan.Apply(entry);
      }
    }
  });
  const std::ptrdiff_t dstPitch = BytePitch(destination, to);
  const std::ptrdiff_t srcPitch = BytePitch(source, 1);
  BySize(to, [&](auto t) {
    constexpr int kTo = decltype(t)::value;
    for (std::size_t y = 0; y < area.height; ++y) {
      std::uint8_t* d = destination.m_Pixels + std::ptrdiff_t(y) * dstPitch;
      const std::uint8_t* s = source.m_Pixels + std::ptrdiff_t(y) * srcPitch;
      // Each index byte is a single table lookup; nothing is converted per pixel.
      for (std::size_t x = 0; x < area.width; ++x) Write<kTo>(d + x * kTo, table[s[x]]);
    }
  });
}

// Truncation toward zero to a 64-bit integer; what has no such integer gives the lowest one.
std::int64_t Truncate(double value) {
  // NaN also fails this test, so it gives INT64_MIN, like any value of size 2^63 or more.
  if (!(std::fabs(value) < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<std::int64_t>(value);
}

// A 5-bit exponent (the position of the highest set bit) above the 11 bits below that bit.
std::uint16_t DepthCode(float f) {
  // The value is scaled by 2^31 and kept to its low 32 bits. f = 0.75 gives v = 0x60000000, e = 30
  // and below & 0x7ff = 0x400, so the code is 30*2048 + 1024 = 62464; f = 0.5 gives 61440. The top
  // bit itself is left out, since the exponent implies it.
  const auto v = static_cast<std::uint32_t>(Truncate(double(f) * 2147483648.0));
  if (v == 0) return 0;
  const int e = 31 - std::countl_zero(v);
  const std::uint32_t below = e >= 11 ? v >> (e - 11) : v << (11 - e);
  return static_cast<std::uint16_t>(std::uint32_t(e) * 2048 + (below & 0x7ff));
}

Area Overlap(const CPixelBuffer& destination, const CPixelBuffer& source) {
  // Both buffers start at their top-left corner; a buffer without pixels gives an empty area.
  if (!destination.m_Pixels || !source.m_Pixels) return {0, 0};
  return {std::min(destination.m_Width, source.m_Width),
          std::min(destination.m_Height, source.m_Height)};
}

template <class F>
void EachPixel(CPixelBuffer& destination, int to, const CPixelBuffer& source, int from, Area area,
               F&& f) {
  for (std::size_t y = 0; y < area.height; ++y) {
    std::uint8_t* d = destination.m_Pixels + std::ptrdiff_t(y) * BytePitch(destination, to);
    const std::uint8_t* s = source.m_Pixels + std::ptrdiff_t(y) * BytePitch(source, from);
    for (std::size_t x = 0; x < area.width; ++x)
      f(d + x * std::size_t(to), s + x * std::size_t(from));
  }
}

void CopyRows(CPixelBuffer& destination, const CPixelBuffer& source, Area area) {
  const std::size_t bytes = destination.m_Format.m_BitsPerPixel / 8;
  // Formats below a byte a pixel give 0 bytes and copy nothing.
  if (bytes == 0 || area.width == 0 || area.height == 0) return;
  const std::size_t rowBytes = area.width * bytes;
  // When both buffers' rows follow one another with no gap, one call moves the whole block;
  // memmove allows the source and destination to overlap.
  if (std::int64_t(destination.m_Pitch) == std::int64_t(area.width) &&
      std::int64_t(source.m_Pitch) == std::int64_t(area.width)) {
    std::memmove(destination.m_Pixels, source.m_Pixels, rowBytes * area.height);
    return;
  }
  for (std::size_t y = 0; y < area.height; ++y) {
    std::memmove(
        destination.m_Pixels + std::ptrdiff_t(y) * destination.m_Pitch * std::ptrdiff_t(bytes),
        source.m_Pixels + std::ptrdiff_t(y) * source.m_Pitch * std::ptrdiff_t(bytes), rowBytes);
  }
}

}  // namespace

void ConvertDepth(CPixelBuffer& destination, const CPixelBuffer& source) {
  const CPixelFormat& to = destination.m_Format;
  const CPixelFormat& from = source.m_Format;
  if (!to.Has(kDepth) || !from.Has(kDepth)) return;
  const Area area = Overlap(destination, source);
  const bool fromInteger = from.Has(kInteger);
  const bool toInteger = to.Has(kInteger);
  // Depth values that are integers on both sides are left as they are.
  if (fromInteger && toInteger) return;
  if (!fromInteger && toInteger) {
    if (from.m_BitsPerPixel != 32) return;
    if (to.m_BitsPerPixel == 32) {
      EachPixel(destination, 4, source, 4, area, [](std::uint8_t* d, const std::uint8_t* s) {
        // A float depth is scaled to the full 31-bit range: 0.5 gives 0x40000000.
        Write<4>(d, static_cast<std::uint32_t>(Truncate(double(Load<float>(s)) * 2147483648.0)));
      });
    } else if (to.m_BitsPerPixel == 16) {
      EachPixel(destination, 2, source, 4, area, [](std::uint8_t* d, const std::uint8_t* s) {
        // Scaled to 16 bits: 1.0 gives 65535, and 0.5 gives 32767 after truncation.
        Write<2>(d, static_cast<std::uint32_t>(Truncate(double(Load<float>(s)) * 65535.0)));
      });
    }
    return;
  }
  // Every remaining pair with a 32-bit source and a 16-bit destination stores DepthCode of each
  // source value read as a float.
  if (from.m_BitsPerPixel != 32 || to.m_BitsPerPixel != 16) return;
  EachPixel(destination, 2, source, 4, area,
            [](std::uint8_t* d, const std::uint8_t* s) { Write<2>(d, DepthCode(Load<float>(s))); });
}

void ConvertPixels(CPixelBuffer& destination, const CPixelBuffer& source,
                   const CPixelBuffer* palette) {
  const Area area = Overlap(destination, source);
  if (area.width == 0 || area.height == 0) return;
  const CPixelFormat& to = destination.m_Format;
  const CPixelFormat& from = source.m_Format;
  // The tests run in order: identical formats copy rows, even when paletted, before any palette is
  // looked at.
  if (to == from) {
    CopyRows(destination, source, area);
  } else if (to.Has(kRgb) && from.Has(kRgb)) {
    ConvertRgb(destination, source, area);
  } else if (palette && palette->m_Format.Has(kRgb) && from.Has(kPaletted) && to.Has(kRgb)) {
    ConvertIndexed(destination, source, *palette, area);
  } else if (to.Has(kDepth) && from.Has(kDepth)) {
    ConvertDepth(destination, source);
  }
}

void ConvertSurface(CPixelBuffer& destination, CPixelBuffer& source) {
  // The destination is locked first; if both are one buffer, the second lock finds it held and
  // leaves it to the first.
  CPixelBufferLock destinationLock(destination, kLockedDestination);
  CPixelBufferLock sourceLock(source, kLockedSource);
  ConvertPixels(destination, source, nullptr);
  // The destination is released first; if its unlock throws, the source lock's destructor still
  // releases the source.
  destinationLock.Release();
  sourceLock.Release();
}

void ConvertSurfaceMasked(CPixelBuffer& destination, CPixelBuffer& indices, CPixelBuffer& palette) {
  CPixelBufferLock destinationLock(destination, kLockedDestination);
  CPixelBufferLock sourceLock(indices, kLockedSource);
  // The palette is only read, so it takes the source lock bit.
  CPixelBufferLock paletteLock(palette, kLockedSource);
  ConvertPixels(destination, indices, &palette);
  destinationLock.Release();
  sourceLock.Release();
  paletteLock.Release();
}

namespace {

// The rectangle's part inside the buffer; empty when it misses the buffer.
CPixelRect ClipToBuffer(const CPixelBuffer& buffer, const CPixelRect& rect) {
  return rect.Intersect(buffer.Bounds());
}

template <int kBytes>
void CopyKeyed(CPixelBuffer& destination, const CPixelRect& to, const CPixelBuffer& source,
               const CPixelRect& from, std::size_t columns, std::size_t rows, std::uint32_t key) {
  // A 16-bit copy keeps the key's low 16 bits, so it can equal a pixel read from 2 bytes.
  if constexpr (kBytes == 2) key &= 0xffff;
  for (std::size_t y = 0; y < rows; ++y) {
    std::uint8_t* d = destination.PixelAddress(to.m_Left, to.m_Top + std::int32_t(y));
    const std::uint8_t* s = source.PixelAddress(from.m_Left, from.m_Top + std::int32_t(y));
    for (std::size_t x = 0; x < columns; ++x) {
      const std::uint32_t pixel = Read<kBytes>(s + x * kBytes);
      // Pixels equal to the key are skipped, and the destination keeps what it had there.
      if (pixel != key) Write<kBytes>(d + x * kBytes, pixel);
    }
  }
}

}  // namespace

void BlitRectColorKey(CPixelBuffer& destination, const CPixelRect& destinationRect,
                      CPixelBuffer& source, const CPixelRect& sourceRect, std::uint32_t key) {
  CPixelBufferLock destinationLock(destination, kLockedDestination);
  CPixelBufferLock sourceLock(source, kLockedSource);
  const CPixelFormat& to = destination.m_Format;
  const CPixelFormat& from = source.m_Format;
  const auto keyedSize = [](const CPixelFormat& f) {
    return f.m_BitsPerPixel == 16 || f.m_BitsPerPixel == 32;
  };
  // Keyed copies need the same RGB format of 16 or 32 bits on both sides; anything else copies
  // nothing but still takes and releases the locks.
  if (to.Has(kRgb) && from.Has(kRgb) && keyedSize(to) && keyedSize(from) && to == from &&
      destination.m_Pixels && source.m_Pixels) {
    const CPixelRect into = ClipToBuffer(destination, destinationRect);
    const CPixelRect out = ClipToBuffer(source, sourceRect);
    if (!into.IsEmpty() && !out.IsEmpty()) {
      // The key is packed for the source format by CPixelFormat::PackColor, then compared with raw
      // pixels.
      const std::uint32_t packed = CPixelFormat::PackColor(from, key);
      // Rectangles are inclusive, so each count is the smaller span of the two clipped rectangles
      // plus one. into {0,0,9,9} and out {5,5,7,20} give 3 columns and 10 rows, and each side
      // starts at its clipped rectangle's top-left.
      const std::size_t columns = std::size_t(std::min(std::int64_t(into.m_Right) - into.m_Left,
                                                       std::int64_t(out.m_Right) - out.m_Left) +
                                              1);
      const std::size_t rows = std::size_t(std::min(std::int64_t(into.m_Bottom) - into.m_Top,
                                                    std::int64_t(out.m_Bottom) - out.m_Top) +
                                           1);
      if (from.m_BitsPerPixel == 16) {
        CopyKeyed<2>(destination, into, source, out, columns, rows, packed);
      } else {
        CopyKeyed<4>(destination, into, source, out, columns, rows, packed);
      }
    }
  }
  destinationLock.Release();
  sourceLock.Release();
}
