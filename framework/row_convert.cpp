#include "framework/row_convert.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>

#include "framework/pixel_format.h"
#include "framework/pixel_kernels.h"
#include "framework/pixel_simd.h"
#include "platform/system/unaligned.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

using platform::unaligned::Load;
using platform::unaligned::Store;

enum class Target { k32, k565, k555 };

// One dithered channel: offset added and the bias taken, both saturating.
inline int Dithered(int value, int offset) {
  return std::max(std::min(value + offset, 255) - 3, 0);
}

// A dithered channel's bits in a 16-bit pixel.
template <Target Layout>
inline std::uint16_t Packed(int channel, int value) {
  constexpr int kGreenBits = Layout == Target::k565 ? 6 : 5;
  constexpr int kShifts[3] = {0, 5, 5 + kGreenBits};
  const int bits = channel == 1 ? kGreenBits : 5;
  return std::uint16_t((value >> (8 - bits)) << kShifts[channel]);
}

// The packed bits of every channel value, by column and channel, for one row of the dither.
// Building it costs about as much as converting a few thousand pixels one by one.
template <Target Layout, std::uint32_t ColumnMask>
struct RowTable {
  std::uint16_t bits[ColumnMask + 1][3][256];
  explicit RowTable(const std::uint8_t (&offsets)[4][3]) {
    for (std::uint32_t column = 0; column <= ColumnMask; ++column) {
      for (int channel = 0; channel < 3; ++channel) {
        for (int value = 0; value < 256; ++value) {
          bits[column][channel][value] =
              Packed<Layout>(channel, Dithered(value, offsets[column][channel]));
        }
      }
    }
  }
};
constexpr std::uint64_t kRowTablePixels = 16384;

// The four rows of the dither, made once for the run.
template <Target Layout, std::uint32_t ColumnMask>
const RowTable<Layout, ColumnMask>& TableOf(std::uint32_t phase) {
  using Table = RowTable<Layout, ColumnMask>;
  static const std::array<std::unique_ptr<const Table>, 4> tables = [] {
    std::array<std::unique_ptr<const Table>, 4> made;
    for (std::uint32_t row = 0; row < 4; ++row)
      made[row] = std::make_unique<const Table>(kDitherTable[row]);
    return made;
  }();
  return *tables[phase];
}

#if defined(__SSE2__) && defined(__GNUC__)
// Eight four-byte pixels dithered and packed into 16-bit pixels, one in the low half of each
// 32-bit lane. Each channel keeps its top bits in place; one byte multiply-add puts blue and green
// side by side in the low word, eight times their packed value, and a word multiply-add adds red
// moved to its place, also eight times: the pixel is the lane's sum shifted down by 3.
template <bool k565>
[[gnu::target("avx2")]] __m256i DitherAvx2(__m256i v, __m256i offset) {
  v = _mm256_subs_epu8(_mm256_adds_epu8(v, offset), _mm256_set1_epi32(0x00030303));
  // Bytes blue, green, red, unused: masks and multipliers in that order (green x 64 or x 32).
  const __m256i kept = _mm256_and_si256(v, _mm256_set1_epi32(k565 ? 0x00f8fcf8 : 0x00f8f8f8));
  const __m256i words =
      _mm256_maddubs_epi16(kept, _mm256_set1_epi32(k565 ? 0x00014001 : 0x00012001));
  // Low word x 1, red's word x 2048 or x 1024.
  const __m256i sum = _mm256_madd_epi16(words, _mm256_set1_epi32(k565 ? 0x08000001 : 0x04000001));
  return _mm256_srli_epi32(sum, 3);
}

// Four-byte pixels into a 16-bit layout sixteen at a time where the processor has 256-bit integer
// lanes: a decoder's bands wait on this step. Answers the pixels done.
template <bool k565>
[[gnu::target("avx2")]] std::uint32_t DitherRowAvx2(const std::uint8_t* source,
                                                    std::uint8_t* destination, std::uint32_t width,
                                                    __m128i offsets) {
  const __m256i offset = _mm256_broadcastsi128_si256(offsets);
  std::uint32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i low = DitherAvx2<k565>(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x * 4)), offset);
    const __m256i high = DitherAvx2<k565>(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x * 4 + 32)), offset);
    // The pack works within each 128-bit half; the quarters go back into order after it.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + x * 2),
                        _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xd8));
  }
  return x;
}

const bool kAvx2 = __builtin_cpu_supports("avx2");
#endif

std::atomic<RowConvertPath> s_WidestPath{RowConvertPath::kWide};

// `rowsLeft`: the rows still to convert from the first one given, this one included (the rows
// of a band and those after it); the dither's row follows it.
template <std::size_t SourceBytes, Target Layout, std::uint32_t ColumnMask>
void ConvertRows(const void* source, void* destination, std::uint32_t width, std::uint32_t rows,
                 std::int32_t pitch, std::int32_t sourceStride, std::uint32_t rowsLeft) {
  if (sourceStride == 0) sourceStride = std::int32_t(width * SourceBytes);
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  constexpr std::ptrdiff_t kTargetBytes = Layout == Target::k32 ? 4 : 2;
  const RowConvertPath widest = s_WidestPath.load(std::memory_order_relaxed);
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::uint8_t* s = src + std::ptrdiff_t(y) * sourceStride;
    std::uint8_t* d = dst + std::ptrdiff_t(y) * pitch * kTargetBytes;
    const std::uint32_t phase = (rowsLeft - y) % 4;
    const auto& offsets = kDitherTable[phase];
    std::uint32_t x = 0;
#if defined(__SSE2__)
    // Four-byte pixels, eight at a time: the offsets of a column stay with it, every step being
    // a whole number of the dither's columns.
    if constexpr (SourceBytes == 4 && Layout != Target::k32) {
      const __m128i offset = pixelsimd::DitherOffsets(offsets, ColumnMask);
#if defined(__GNUC__)
      if (kAvx2 && widest == RowConvertPath::kWide) {
        x = DitherRowAvx2<Layout == Target::k565>(s, d, width, offset);
        s += x * 4;
      }
#endif
      for (; widest != RowConvertPath::kPixelLoop && x + 8 <= width; x += 8, s += 32) {
        pixelsimd::Store(d + x * 2, pixelsimd::DitherTo16<Layout == Target::k565>(
                                        pixelsimd::Load(s), pixelsimd::Load(s + 16), offset));
      }
    }
#endif
    if constexpr (Layout == Target::k32) {
      // A whole-word read of each pixel but the row's last, which may end the source.
      for (; x + 1 < width; ++x, s += SourceBytes) {
        Store(d + x * 4, Load<std::uint32_t>(s) | 0xff000000u);
      }
    } else if (x < width && widest != RowConvertPath::kPixelLoop &&
               std::uint64_t{width} * rowsLeft >= kRowTablePixels) {
      const auto& bits = TableOf<Layout, ColumnMask>(phase).bits;
      for (; x < width; ++x, s += SourceBytes) {
        const auto& column = bits[x & ColumnMask];
        Store(d + x * 2, std::uint16_t(column[0][s[0]] | column[1][s[1]] | column[2][s[2]]));
      }
    }
    for (; x < width; ++x, s += SourceBytes) {
      if constexpr (Layout == Target::k32) {
        d[x * 4] = s[0], d[x * 4 + 1] = s[1], d[x * 4 + 2] = s[2], d[x * 4 + 3] = 0xff;
      } else {
        const auto& o = offsets[x & ColumnMask];
        const int b = Dithered(s[0], o[0]), g = Dithered(s[1], o[1]), r = Dithered(s[2], o[2]);
        const std::uint16_t v = Layout == Target::k565
                                    ? std::uint16_t(b >> 3 | (g >> 2) << 5 | (r >> 3) << 11)
                                    : std::uint16_t(b >> 3 | (g >> 3) << 5 | (r >> 3) << 10);
        Store(d + x * 2, v);
      }
    }
  }
}

}  // namespace

void ConvertRgb24To32(const void* source, void* destination, std::uint32_t width,
                      std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride) {
  ConvertRows<3, Target::k32, 3>(source, destination, width, rows, pitch, sourceStride, rows);
}

void ConvertRgb24To565(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride) {
  ConvertRows<3, Target::k565, 1>(source, destination, width, rows, pitch, sourceStride, rows);
}

void ConvertRgb24To565Band(const void* source, void* destination, std::uint32_t width,
                           std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride,
                           std::uint32_t rowsLeft) {
  ConvertRows<3, Target::k565, 1>(source, destination, width, rows, pitch, sourceStride, rowsLeft);
}

void ConvertRgbx32To565Band(const void* source, void* destination, std::uint32_t width,
                            std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride,
                            std::uint32_t rowsLeft) {
  ConvertRows<4, Target::k565, 1>(source, destination, width, rows, pitch, sourceStride, rowsLeft);
}

void ConvertRgb24To555(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride) {
  ConvertRows<3, Target::k555, 3>(source, destination, width, rows, pitch, sourceStride, rows);
}

Rgb24RowConverter Rgb24ConverterFor(const CPixelFormat& format) {
  switch (GetMaskBitCount(format.m_GreenMask)) {
    case 5:
      return ConvertRgb24To555;
    case 6:
      return ConvertRgb24To565;
    case 8:
      return ConvertRgb24To32;
    default:
      return nullptr;
  }
}

void ConvertRgb24To555Band(const void* source, void* destination, std::uint32_t width,
                           std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride,
                           std::uint32_t rowsLeft) {
  ConvertRows<3, Target::k555, 3>(source, destination, width, rows, pitch, sourceStride, rowsLeft);
}

void ConvertRgbx32To555Band(const void* source, void* destination, std::uint32_t width,
                            std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride,
                            std::uint32_t rowsLeft) {
  ConvertRows<4, Target::k555, 3>(source, destination, width, rows, pitch, sourceStride, rowsLeft);
}

void ConvertArgb32To32(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride) {
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  if (sourceStride == 0) sourceStride = std::int32_t(width * 4);
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::memcpy(dst + std::ptrdiff_t(y) * pitch * 4, src + std::ptrdiff_t(y) * sourceStride,
                std::size_t(width) * 4);
  }
}

// The 32-bit sources dither exactly as the framework's 32- to 16-bit kernels, which are vector
// code where the processor has it.
void ConvertArgb32To565(const void* source, void* destination, std::uint32_t width,
                        std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride) {
  if (sourceStride == 0 || sourceStride == std::int32_t(width * 4)) {
    ConvertRgb32To565(source, destination, width, rows, pitch);
  } else {
    ConvertRows<4, Target::k565, 3>(source, destination, width, rows, pitch, sourceStride, rows);
  }
}

void ConvertArgb32To555(const void* source, void* destination, std::uint32_t width,
                        std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride) {
  if (sourceStride == 0 || sourceStride == std::int32_t(width * 4)) {
    ConvertRgb32To555(source, destination, width, rows, pitch);
  } else {
    ConvertRows<4, Target::k555, 3>(source, destination, width, rows, pitch, sourceStride, rows);
  }
}

RowConvertPath LimitRowConvertPath(RowConvertPath widest) {
  return s_WidestPath.exchange(widest, std::memory_order_relaxed);
}
