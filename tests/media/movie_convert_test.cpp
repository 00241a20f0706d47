#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/row_convert.h"

namespace {

// The ordered dither as the movies were made with it: [row][column] = {blue, green, red}.
constexpr int kTable[4][4][3] = {
    {{2, 2, 5}, {4, 6, 3}, {7, 4, 7}, {1, 2, 1}},
    {{7, 6, 3}, {2, 2, 5}, {1, 2, 1}, {4, 6, 4}},
    {{7, 3, 7}, {0, 5, 0}, {5, 1, 2}, {3, 4, 6}},
    {{0, 5, 0}, {6, 3, 6}, {3, 7, 4}, {5, 1, 2}},
};

int Channel(int value, int offset) { return std::max(std::min(value + offset, 255) - 3, 0); }

using Converter = void (*)(const void*, void*, std::uint32_t, std::uint32_t, std::int32_t,
                           std::int32_t);

struct Dithered {
  const char* name;
  Converter convert;
  int sourceBytes;
  bool green6;
  int columns;  // columns of the table used
};

const Dithered kDithered[] = {
    {"Rgb24To565", ConvertRgb24To565, 3, true, 2},
    {"Rgb24To555", ConvertRgb24To555, 3, false, 4},
    {"Argb32To565", ConvertArgb32To565, 4, true, 4},
    {"Argb32To555", ConvertArgb32To555, 4, false, 4},
    // A decoder's bands of four-byte pixels, dithered as the three-byte ones.
    {"Rgbx32To565Band",
     [](const void* s, void* d, std::uint32_t w, std::uint32_t r, std::int32_t p, std::int32_t st) {
       ConvertRgbx32To565Band(s, d, w, r, p, st, r);
     },
     4, true, 2},
    {"Rgbx32To555Band",
     [](const void* s, void* d, std::uint32_t w, std::uint32_t r, std::int32_t p, std::int32_t st) {
       ConvertRgbx32To555Band(s, d, w, r, p, st, r);
     },
     4, false, 4},
};

// Every table entry shows in a picture whose channels sit just below a step of the 16-bit
// target: each offset decides whether the channel goes up one step. A picture as large as a
// background takes the converters' per-row tables, a small one their pixel loop; rows of an odd
// length take every vector step and the pixels after them.
TEST(MovieConvert, DitherTableRowByRow) {
  const int values[] = {0, 1, 4, 124, 125, 129, 250, 252, 255};
  const std::uint32_t sizes[][2] = {{8, 8}, {160, 128}, {61, 9}};
  for (const auto& [kWidth, kRows] : sizes) {
    for (const Dithered& d : kDithered) {
      for (int value : values) {
        SCOPED_TRACE(testing::Message() << d.name << " value " << value << " width " << kWidth);
        std::vector<std::uint8_t> source(kWidth * kRows * d.sourceBytes);
        for (std::size_t i = 0; i < source.size(); ++i) {
          const int c = int(i % d.sourceBytes);
          // The large picture walks every value too.
          const std::size_t step = kWidth > 8 ? i / d.sourceBytes : 0;
          source[i] = std::uint8_t(c == 3 ? 0x5a : (value + c * 3 + step) % 256);
        }
        std::vector<std::uint16_t> target(kWidth * kRows, 0xdead);
        d.convert(source.data(), target.data(), kWidth, kRows, kWidth, 0);
        for (std::uint32_t y = 0; y < kRows; ++y) {
          for (std::uint32_t x = 0; x < kWidth; ++x) {
            const auto& o = kTable[(kRows - y) % 4][x % d.columns];
            const std::uint8_t* s = &source[(y * kWidth + x) * d.sourceBytes];
            const int b = Channel(s[0], o[0]), g = Channel(s[1], o[1]), r = Channel(s[2], o[2]);
            const int expected = d.green6 ? (b >> 3 | (g >> 2) << 5 | (r >> 3) << 11)
                                          : (b >> 3 | (g >> 3) << 5 | (r >> 3) << 10);
            ASSERT_EQ(target[y * kWidth + x], expected) << "row " << y << " column " << x;
          }
        }
      }
    }
  }
}

// A picture converted band by band, each band told the rows left from it, is the picture
// converted whole.
TEST(MovieConvert, BandsConvertAsTheWholePicture) {
  using Band = void (*)(const void*, void*, std::uint32_t, std::uint32_t, std::int32_t,
                        std::int32_t, std::uint32_t);
  const struct {
    Band band;
    int sourceBytes;
  } bands[] = {{ConvertRgb24To565Band, 3},
               {ConvertRgb24To555Band, 3},
               {ConvertRgbx32To565Band, 4},
               {ConvertRgbx32To555Band, 4}};
  constexpr std::uint32_t kWidth = 45, kRows = 23, kBand = 5;
  for (const auto& b : bands) {
    std::vector<std::uint8_t> source(kWidth * kRows * b.sourceBytes);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = std::uint8_t(i * 131 + 7);
    const std::int32_t stride = std::int32_t(kWidth) * b.sourceBytes;
    std::vector<std::uint16_t> whole(kWidth * kRows), banded(kWidth * kRows);
    b.band(source.data(), whole.data(), kWidth, kRows, kWidth, stride, kRows);
    for (std::uint32_t first = 0; first < kRows; first += kBand) {
      b.band(source.data() + first * stride, banded.data() + first * kWidth, kWidth,
             std::min(kBand, kRows - first), kWidth, stride, kRows - first);
    }
    EXPECT_EQ(banded, whole) << b.sourceBytes;
  }
}

TEST(MovieConvert, PitchAndBottomUpRows) {
  constexpr std::uint32_t kWidth = 4, kRows = 3;
  std::vector<std::uint8_t> rgb(kWidth * kRows * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = std::uint8_t(i * 7);
  std::vector<std::uint8_t> argb(kWidth * kRows * 4);
  for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = std::uint8_t(i * 5 + 1);

  for (const std::int32_t pitch : {6, -6}) {
    SCOPED_TRACE(pitch);
    std::vector<std::uint32_t> target(6 * kRows, 0x12345678);
    std::uint32_t* first = pitch > 0 ? target.data() : target.data() + 6 * (kRows - 1);
    ConvertRgb24To32(rgb.data(), first, kWidth, kRows, pitch);
    for (std::uint32_t y = 0; y < kRows; ++y) {
      for (std::uint32_t x = 0; x < 6; ++x) {
        const std::uint32_t got = first[std::ptrdiff_t(y) * pitch + x];
        if (x >= kWidth) {
          EXPECT_EQ(got, 0x12345678u);  // past the picture: untouched
          continue;
        }
        const std::uint8_t* s = &rgb[(y * kWidth + x) * 3];
        EXPECT_EQ(got, 0xff000000u | s[2] << 16 | s[1] << 8 | s[0]);
      }
    }
    std::vector<std::uint32_t> copy(6 * kRows, 0);
    first = pitch > 0 ? copy.data() : copy.data() + 6 * (kRows - 1);
    ConvertArgb32To32(argb.data(), first, kWidth, kRows, pitch);
    for (std::uint32_t y = 0; y < kRows; ++y) {
      EXPECT_EQ(std::memcmp(first + std::ptrdiff_t(y) * pitch, &argb[y * kWidth * 4], kWidth * 4),
                0);
    }
  }
}

}  // namespace
