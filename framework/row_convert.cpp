#include "framework/row_convert.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>

#include "framework/pixel_kernels.h"

namespace {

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

// `rowsLeft`: the rows still to convert from the first one given, this one included (the rows
// of a band and those after it); the dither's row follows it.
template <std::size_t SourceBytes, Target Layout, std::uint32_t ColumnMask>
void ConvertRows(const void* source, void* destination, std::uint32_t width, std::uint32_t rows,
                 std::int32_t pitch, std::int32_t sourceStride, std::uint32_t rowsLeft) {
  if (sourceStride == 0) sourceStride = std::int32_t(width * SourceBytes);
  const auto* src = static_cast<const std::uint8_t*>(source);
  auto* dst = static_cast<std::uint8_t*>(destination);
  constexpr std::ptrdiff_t kTargetBytes = Layout == Target::k32 ? 4 : 2;
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::uint8_t* s = src + std::ptrdiff_t(y) * sourceStride;
    std::uint8_t* d = dst + std::ptrdiff_t(y) * pitch * kTargetBytes;
    const std::uint32_t phase = (rowsLeft - y) % 4;
    const auto& offsets = kDitherTable[phase];
    std::uint32_t x = 0;
    if constexpr (Layout == Target::k32) {
      // A whole-word read of each pixel but the row's last, which may end the source.
      for (; x + 1 < width; ++x, s += SourceBytes) {
        std::uint32_t v;
        std::memcpy(&v, s, 4);
        v |= 0xff000000u;
        std::memcpy(d + x * 4, &v, 4);
      }
    } else if (std::uint64_t{width} * rowsLeft >= kRowTablePixels) {
      const auto& bits = TableOf<Layout, ColumnMask>(phase).bits;
      for (; x < width; ++x, s += SourceBytes) {
        const auto& column = bits[x & ColumnMask];
        const auto v = std::uint16_t(column[0][s[0]] | column[1][s[1]] | column[2][s[2]]);
        std::memcpy(d + x * 2, &v, 2);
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
        std::memcpy(d + x * 2, &v, 2);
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

void ConvertRgb24To555(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride) {
  ConvertRows<3, Target::k555, 3>(source, destination, width, rows, pitch, sourceStride, rows);
}

void ConvertRgb24To555Band(const void* source, void* destination, std::uint32_t width,
                           std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride,
                           std::uint32_t rowsLeft) {
  ConvertRows<3, Target::k555, 3>(source, destination, width, rows, pitch, sourceStride, rowsLeft);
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
