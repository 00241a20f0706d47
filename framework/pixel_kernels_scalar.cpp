// The kernels written plainly, channel by channel.
#include <algorithm>
#include <array>

#include "framework/pixel_kernels.h"
#include "platform/system/unaligned.h"

// DitherRow reads row tableRow modulo 4 and, within it, position x modulo 4, and adds one offset
// to each channel. The header also gives this table to the vector kernels.
const std::uint8_t kDitherTable[4][4][3] = {
    {{2, 2, 5}, {4, 6, 3}, {7, 4, 7}, {1, 2, 1}},
    {{7, 6, 3}, {2, 2, 5}, {1, 2, 1}, {4, 6, 4}},
    {{7, 3, 7}, {0, 5, 0}, {5, 1, 2}, {3, 4, 6}},
    {{0, 5, 0}, {6, 3, 6}, {3, 7, 4}, {5, 1, 2}},
};

namespace {

// The enlargers read packed rows of this many pixels. It divides by both 4 and 5, so a row is 160
// groups for 5/4 and 128 for 8/5, with no pixels left over.
constexpr int kSourceWidth = 640;

// Pixels as three channels (blue, green, red) and back.
struct Channels {
  // The channels are blue, green and red in that order. They are held as int so that weighted sums
  // such as 8 * 255 fit.
  int c[3];
};

struct Layout555 {
  using Pixel = std::uint16_t;
  // Red is p >> 10 with no mask, so bit 15 rides along as a sixth red bit (up to 63). Join shifts
  // it back to bit 15.
  static Channels Split(Pixel p) { return {{p & 0x1f, (p >> 5) & 0x1f, p >> 10}}; }
  static Pixel Join(const Channels& c) { return Pixel(c.c[0] | c.c[1] << 5 | c.c[2] << 10); }
};

struct Layout565 {
  using Pixel = std::uint16_t;
  // Red needs no mask: a 16-bit pixel shifted right by 11 leaves at most 31.
  static Channels Split(Pixel p) { return {{p & 0x1f, (p >> 5) & 0x3f, p >> 11}}; }
  static Pixel Join(const Channels& c) { return Pixel(c.c[0] | c.c[1] << 5 | c.c[2] << 11); }
};

// The fourth byte of every enlarged 32-bit pixel is 0.
struct Layout32 {
  using Pixel = std::uint32_t;
  // The fourth byte is dropped here, and Join never sets it, so each enlarged 32-bit pixel ends
  // with a 0 byte.
  static Channels Split(Pixel p) {
    return {{int(p & 0xff), int((p >> 8) & 0xff), int((p >> 16) & 0xff)}};
  }
  static Pixel Join(const Channels& c) {
    return Pixel(c.c[0]) | Pixel(c.c[1]) << 8 | Pixel(c.c[2]) << 16;
  }
};

using platform::unaligned::Load;
using platform::unaligned::Load24;
using platform::unaligned::Store;

// Source readers: pixel x of a packed 640-pixel row, in the enlarger's layout.
struct From16 {
  static constexpr int kBytes = 2;
  static std::uint16_t Read(const std::uint8_t* row, int x) {
    return Load<std::uint16_t>(row + x * 2);
  }
};
// 24-bit pixels reduced to 5:6:5 by dropping low bits.
struct From24To565 {
  static constexpr int kBytes = 3;
  // For example, bytes (blue 0xff, green 0x80, red 0x10) give 31 | 32 << 5 | 2 << 11.
  static std::uint16_t Read(const std::uint8_t* row, int x) {
    const std::uint8_t* p = row + x * 3;
    return std::uint16_t((p[0] >> 3) | (p[1] >> 2) << 5 | (p[2] >> 3) << 11);
  }
};
struct From24 {
  static constexpr int kBytes = 3;
  // Split masks each channel to 8 bits, so only the three bytes read here reach the output.
  static std::uint32_t Read(const std::uint8_t* row, int x) { return Load24(row + x * 3); }
};
struct From32 {
  static constexpr int kBytes = 4;
  static std::uint32_t Read(const std::uint8_t* row, int x) {
    return Load<std::uint32_t>(row + x * 4);
  }
};

// One output of a group: (wa * s[a] + wb * s[b]) >> shift, channel by channel.
struct Tap {
  // a and b index the group's inputs (0 to kIn - 1). In every table here wa + wb is 1 << shift, so
  // no mixed channel leaves its range.
  int a, b, wa, wb;
};

// kIn source pixels or rows give kOut outputs. The same taps serve both the horizontal pass and
// the vertical one.
template <int kIn, int kOut, int kShift>
struct Scale {
  static constexpr int kGroupIn = kIn;
  static constexpr int kGroupOut = kOut;
  static constexpr int kShiftBits = kShift;
  std::array<Tap, kOut> taps;
};

// 5/4: s0, then the first weights 1 2 3 4 with the second 3 2 1 0.
constexpr Scale<4, 5, 2> kFiveFourths = {
    {{{0, 0, 4, 0}, {0, 1, 1, 3}, {1, 2, 2, 2}, {2, 3, 3, 1}, {3, 3, 4, 0}}}};
// 8/5: the left weights 8 5 8 1 7 0 3 0 with the right 0 3 0 7 1 8 5 8.
constexpr Scale<5, 8, 3> kEightFifths = {{{{0, 0, 8, 0},
                                           {0, 1, 5, 3},
                                           {1, 1, 8, 0},
                                           {1, 2, 1, 7},
                                           {2, 3, 7, 1},
                                           {3, 3, 8, 0},
                                           {3, 4, 3, 5},
                                           {4, 4, 8, 0}}}};
// The 32-bit 8/5 enlarger takes output 3 as (2 s1 + 6 s2) / 8.
constexpr Scale<5, 8, 3> kEightFifths32 = {{{{0, 0, 8, 0},
                                             {0, 1, 5, 3},
                                             {1, 1, 8, 0},
                                             {1, 2, 2, 6},
                                             {2, 3, 7, 1},
                                             {3, 3, 8, 0},
                                             {3, 4, 3, 5},
                                             {4, 4, 8, 0}}}};

// Each channel is mixed and rounded down on its own, so no carry crosses into a neighbouring
// channel.
template <class Layout, int kShift>
typename Layout::Pixel Mix(typename Layout::Pixel a, typename Layout::Pixel b, int wa, int wb) {
  const Channels ca = Layout::Split(a);
  const Channels cb = Layout::Split(b);
  Channels out;
  for (int i = 0; i < 3; ++i) out.c[i] = (wa * ca.c[i] + wb * cb.c[i]) >> kShift;
  return Layout::Join(out);
}

// Band by band, group by group: the group's columns of the band's rows are enlarged into a
// strip, and the strip's columns give the band's output rows.
template <class Layout, class Source, class ScaleT>
void Enlarge(const void* source, void* destination, std::uint32_t rows, std::int32_t pitch,
             const ScaleT& scale) {
  using Pixel = typename Layout::Pixel;
  constexpr int kIn = ScaleT::kGroupIn;
  constexpr int kOut = ScaleT::kGroupOut;
  constexpr int kShift = ScaleT::kShiftBits;
  // 640 / 4 = 160 groups of five outputs make 800 columns. 640 / 5 = 128 groups of eight make
  // 1024.
  constexpr int kGroups = kSourceWidth / kIn;
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  // Source rows are packed, so a row's size comes from the source's bytes per pixel. The
  // destination's pitch is counted in output pixels.
  const std::ptrdiff_t rowBytes = std::ptrdiff_t(kSourceWidth) * Source::kBytes;
  const std::ptrdiff_t pitchBytes = std::ptrdiff_t(pitch) * std::ptrdiff_t(sizeof(Pixel));
  // Only whole bands are done, and rows past the last full band are never read. For example, 480
  // rows give 120 bands (600 rows out) for 5/4, or 96 bands (768 rows out) for 8/5.
  for (std::uint32_t band = 0; band < rows / kIn; ++band) {
    const std::uint8_t* bandRows = src + std::ptrdiff_t(band) * kIn * rowBytes;
    std::uint8_t* out = dst + std::ptrdiff_t(band) * kOut * pitchBytes;
    for (int group = 0; group < kGroups; ++group) {
      // strip[r] holds band row r after the horizontal pass, restricted to this group's kOut
      // output columns.
      Pixel strip[kIn][kOut];
      for (int r = 0; r < kIn; ++r) {
        Pixel s[kIn];
        // These are the group's kIn consecutive source pixels, starting at group * kIn on band row
        // r.
        for (int i = 0; i < kIn; ++i) s[i] = Source::Read(bandRows + r * rowBytes, group * kIn + i);
        for (int o = 0; o < kOut; ++o) {
          const Tap& t = scale.taps[std::size_t(o)];
          strip[r][o] = Mix<Layout, kShift>(s[t.a], s[t.b], t.wa, t.wb);
        }
      }
      // The vertical pass uses the taps' a and b as strip rows, so each output column is
      // interpolated down the band.
      for (int column = 0; column < kOut; ++column) {
        for (int o = 0; o < kOut; ++o) {
          const Tap& t = scale.taps[std::size_t(o)];
          // The vertical pass mixes values that the horizontal pass already rounded down. The
          // vector version must round in that same order to match bit for bit.
          const Pixel v = Mix<Layout, kShift>(strip[t.a][column], strip[t.b][column], t.wa, t.wb);
          // Output row o of the band at column group * kOut + column. The store goes through the
          // unaligned helper.
          Store(out + o * pitchBytes +
                    std::ptrdiff_t(group * kOut + column) * std::ptrdiff_t(sizeof(Pixel)),
                v);
        }
      }
    }
  }
}

// f runs from 0 to 256: 0 keeps d and 256 gives s. For example, d = 100, s = 200, f = 128 gives
// (12800 + 25600) >> 8 = 150.
inline int Blend(int d, int s, int f) { return (d * (256 - f) + s * f) >> 8; }

// Only the low 16 bits count, and the result is capped at 256. So 0x10080 gives 128, and 300 gives
// 256.
std::uint32_t Factor(std::uint32_t factor) { return std::min<std::uint32_t>(factor & 0xffff, 256); }

// Channels widened to 8 bits: blue x8, green x4 (x8 for 5:5:5), red x8.
template <bool k565>
Channels Widen(std::uint16_t p) {
  // Each channel is scaled by a shift alone, so the widened values are multiples of 8 (or 4 for
  // 5:6:5 green) and stay at most 252 or 248.
  if constexpr (k565) return {{(p & 0x1f) << 3, ((p >> 5) & 0x3f) << 2, ((p >> 11) & 0x1f) << 3}};
  return {{(p & 0x1f) << 3, ((p >> 5) & 0x1f) << 3, ((p >> 10) & 0x1f) << 3}};
}

// Blended 8-bit channels divided by 8 and packed; 5:6:5 green keeps a zero low bit.
template <bool k565>
std::uint16_t Narrow(const Channels& c) {
  const int b = c.c[0] >> 3;
  const int g = c.c[1] >> 3;
  const int r = c.c[2] >> 3;
  // Each channel is at most 255 >> 3 = 31, so the sums never carry into the neighbouring field.
  if constexpr (k565) return std::uint16_t(b + g * 64 + r * 2048);
  // For example, b = 8, g = 16, r = 248 give 1 + 2 * 32 + 31 * 1024.
  return std::uint16_t(b + g * 32 + r * 1024);
}

template <bool k565>
void CrossFade16(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                 std::uint32_t rows, std::int32_t pitch) {
  const int f = int(Factor(factor));
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  // Blending is in place: each destination pixel is read, mixed with the source and written back.
  // Source rows are packed at width pixels, and destination rows advance by pitch.
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::uint8_t* d = dst + std::ptrdiff_t(y) * pitch * 2;
    const std::uint8_t* s = src + std::ptrdiff_t(y) * width * 2;
    for (std::uint32_t x = 0; x < width; ++x) {
      const Channels cd = Widen<k565>(Load<std::uint16_t>(d + x * 2));
      const Channels cs = Widen<k565>(Load<std::uint16_t>(s + x * 2));
      Channels out;
      for (int i = 0; i < 3; ++i) out.c[i] = Blend(cd.c[i], cs.c[i], f);
      Store(d + x * 2, Narrow<k565>(out));
    }
  }
}

template <bool k565>
void DitherRow(const void* sourceRow, void* destinationRow, std::uint32_t first, std::uint32_t last,
               std::uint32_t tableRow) {
  const auto* s = static_cast<const std::uint8_t*>(sourceRow);
  auto* d = static_cast<std::uint8_t*>(destinationRow);
  // Only tableRow modulo 4 matters, so any count of remaining rows is a valid argument.
  const auto& offsets = kDitherTable[tableRow % 4];
  for (std::uint32_t x = first; x < last; ++x) {
    int c[3];
    for (int i = 0; i < 3; ++i)
      c[i] = std::max(std::min(s[x * 4 + i] + offsets[x % 4][i], 255) - 3, 0);
    const std::uint16_t v = k565
                                ? std::uint16_t((c[0] >> 3) | (c[1] >> 2) << 5 | (c[2] >> 3) << 11)
                                : std::uint16_t((c[0] >> 3) | (c[1] >> 3) << 5 | (c[2] >> 3) << 10);
    // Only pixels first to last - 1 are written. This lets the vector kernels finish a row they
    // started.
    Store(d + x * 2, v);
  }
}

// The table row is the number of rows still to do, this one included.
template <bool k565>
void Dither(const void* source, void* destination, std::uint32_t width, std::uint32_t rows,
            std::int32_t pitch) {
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  // With rows = 4, the rows use table rows 0, 3, 2 and 1 in turn. So the pattern a row gets
  // depends on how many rows follow it.
  for (std::uint32_t y = 0; y < rows; ++y) {
    DitherRow<k565>(src + std::ptrdiff_t(y) * width * 4, dst + std::ptrdiff_t(y) * pitch * 2, 0,
                    width, rows - y);
  }
}

}  // namespace

// Defined by qualified name: without a vector unit the namespace is inline (pixel_kernels.h).

void ScalarKernels::ScaleVideoFrame555To800(const void* source, void* destination,
                                            std::uint32_t rows, std::int32_t pitch) {
  Enlarge<Layout555, From16>(source, destination, rows, pitch, kFiveFourths);
}

void ScalarKernels::ScaleVideoFrame565To800(const void* source, void* destination,
                                            std::uint32_t rows, std::int32_t pitch) {
  // This reads 3-byte source pixels through From24To565, not 16-bit ones.
  Enlarge<Layout565, From24To565>(source, destination, rows, pitch, kFiveFourths);
}

void ScalarKernels::ScaleVideoFrame32To800(const void* source, void* destination,
                                           std::uint32_t rows, std::int32_t pitch) {
  // The source here is 3 bytes a pixel, while ScaleVideoFrame32To800From32 reads 4.
  Enlarge<Layout32, From24>(source, destination, rows, pitch, kFiveFourths);
}

void ScalarKernels::ScaleVideoFrame555To1024(const void* source, void* destination,
                                             std::uint32_t rows, std::int32_t pitch) {
  Enlarge<Layout555, From16>(source, destination, rows, pitch, kEightFifths);
}

void ScalarKernels::ScaleVideoFrame565To1024(const void* source, void* destination,
                                             std::uint32_t rows, std::int32_t pitch) {
  Enlarge<Layout565, From16>(source, destination, rows, pitch, kEightFifths);
}

void ScalarKernels::ScaleVideoFrame32To1024(const void* source, void* destination,
                                            std::uint32_t rows, std::int32_t pitch) {
  // This uses kEightFifths32, whose output 3 weights differ from the 16-bit ones, in both the
  // horizontal and the vertical pass.
  Enlarge<Layout32, From32>(source, destination, rows, pitch, kEightFifths32);
}

void ScalarKernels::ScaleVideoFrame565To800From565(const void* source, void* destination,
                                                   std::uint32_t rows, std::int32_t pitch) {
  Enlarge<Layout565, From16>(source, destination, rows, pitch, kFiveFourths);
}

void ScalarKernels::ScaleVideoFrame32To800From32(const void* source, void* destination,
                                                 std::uint32_t rows, std::int32_t pitch) {
  Enlarge<Layout32, From32>(source, destination, rows, pitch, kFiveFourths);
}

void ScalarKernels::CrossFade32(const void* source, void* destination, std::uint32_t factor,
                                std::uint32_t width, std::uint32_t rows, std::int32_t pitch) {
  const int f = int(Factor(factor));
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::uint8_t* d = dst + std::ptrdiff_t(y) * pitch * 4;
    const std::uint8_t* s = src + std::ptrdiff_t(y) * width * 4;
    // Every byte is blended, the fourth one included, so it is mixed like the colour bytes.
    for (std::size_t i = 0; i < std::size_t(width) * 4; ++i) {
      d[i] = static_cast<std::uint8_t>(Blend(d[i], s[i], f));
    }
  }
}

void ScalarKernels::CrossFade565(const void* source, void* destination, std::uint32_t factor,
                                 std::uint32_t width, std::uint32_t rows, std::int32_t pitch) {
  CrossFade16<true>(source, destination, factor, width, rows, pitch);
}

void ScalarKernels::CrossFade555(const void* source, void* destination, std::uint32_t factor,
                                 std::uint32_t width, std::uint32_t rows, std::int32_t pitch) {
  CrossFade16<false>(source, destination, factor, width, rows, pitch);
}

void ScalarKernels::AlphaBlend32(const void* source, void* destination, std::uint32_t width,
                                 std::uint32_t rows, std::int32_t pitch) {
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::uint8_t* d = dst + std::ptrdiff_t(y) * pitch * 4;
    const std::uint8_t* s = src + std::ptrdiff_t(y) * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      // The weight is the source pixel's fourth byte, so 255 gives (d + 255 s) >> 8 rather than
      // exactly s.
      const int a = s[x * 4 + 3];
      for (int i = 0; i < 3; ++i) {
        d[x * 4 + i] = static_cast<std::uint8_t>(Blend(d[x * 4 + i], s[x * 4 + i], a));
      }
      // The fourth destination byte becomes a * a >> 8, as if blended with a zero destination. For
      // example, 128 gives 64 and 255 gives 254.
      d[x * 4 + 3] = static_cast<std::uint8_t>(a * a >> 8);
    }
  }
}

void ScalarKernels::AlphaBlend32To565(const void* source, void* destination, std::uint32_t width,
                                      std::uint32_t rows, std::int32_t pitch) {
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::uint8_t* d = dst + std::ptrdiff_t(y) * pitch * 2;
    const std::uint8_t* s = src + std::ptrdiff_t(y) * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      const int a = s[x * 4 + 3];
      const Channels cd = Widen<true>(Load<std::uint16_t>(d + x * 2));
      Channels out;
      // The destination is widened to 8 bits, mixed with the source's full 8-bit channels, then
      // narrowed back to 5:6:5.
      for (int i = 0; i < 3; ++i) out.c[i] = Blend(cd.c[i], s[x * 4 + i], a);
      Store(d + x * 2, Narrow<true>(out));
    }
  }
}

void ScalarKernels::ConvertRgb32To555(const void* source, void* destination, std::uint32_t width,
                                      std::uint32_t rows, std::int32_t pitch) {
  Dither<false>(source, destination, width, rows, pitch);
}

void ScalarKernels::ConvertRgb32To565(const void* source, void* destination, std::uint32_t width,
                                      std::uint32_t rows, std::int32_t pitch) {
  Dither<true>(source, destination, width, rows, pitch);
}

void ScalarKernels::ConvertRgb32RowTo555(const void* sourceRow, void* destinationRow,
                                         std::uint32_t first, std::uint32_t last,
                                         std::uint32_t tableRow) {
  // These two row functions let the vector dithering finish a row from the first pixel it did not
  // cover, with the same table row.
  DitherRow<false>(sourceRow, destinationRow, first, last, tableRow);
}

void ScalarKernels::ConvertRgb32RowTo565(const void* sourceRow, void* destinationRow,
                                         std::uint32_t first, std::uint32_t last,
                                         std::uint32_t tableRow) {
  DitherRow<true>(sourceRow, destinationRow, first, last, tableRow);
}
