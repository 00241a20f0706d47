#include "framework/row_convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Band = void (*)(const void*, void*, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t,
                      std::uint32_t);

// Every narrower path finishes what a wider one leaves of a row, so each path gives the pixel
// loop's bytes only if every vector step, every table and every tail after them do: rows of
// every width up to two 256-bit steps and a pixel, every phase of the dither, a source stride
// wider than the row and a target pitch wider still (the gaps must stay untouched), and pictures
// small enough for the pixel loop and large enough for the per-row tables.
TEST(RowConvert, EveryPathGivesThePixelLoopsBytes) {
  const struct {
    const char* name;
    Band band;
    std::uint32_t sourceBytes;
  } bands[] = {{"Rgb24To565Band", ConvertRgb24To565Band, 3},
               {"Rgb24To555Band", ConvertRgb24To555Band, 3},
               {"Rgbx32To565Band", ConvertRgbx32To565Band, 4},
               {"Rgbx32To555Band", ConvertRgbx32To555Band, 4}};
  constexpr std::uint32_t kRows = 5;
  constexpr std::uint32_t kSourceSlack = 7, kTargetSlack = 3;
  const RowConvertPath paths[] = {RowConvertPath::kNarrow, RowConvertPath::kWide};
  for (const auto& b : bands) {
    for (std::uint32_t width = 1; width <= 33; ++width) {
      const std::uint32_t stride = width * b.sourceBytes + kSourceSlack;
      const std::uint32_t pitch = width + kTargetSlack;
      std::vector<std::uint8_t> source(stride * kRows);
      // Every byte value, and runs at each end of the range where the dither saturates.
      for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = std::uint8_t(i % 5 == 0 ? 255 - i % 4 : i % 7 == 0 ? i % 3 : i * 151 + width);
      }
      for (const std::uint32_t rowsLeft : {kRows, kRows + 1, kRows + 2, kRows + 3, 100000u}) {
        SCOPED_TRACE(testing::Message()
                     << b.name << " width " << width << " rows left " << rowsLeft);
        const auto convert = [&](RowConvertPath path) {
          std::vector<std::uint16_t> target(pitch * kRows, 0xdead);
          const RowConvertPath before = LimitRowConvertPath(path);
          b.band(source.data(), target.data(), width, kRows, std::int32_t(pitch),
                 std::int32_t(stride), rowsLeft);
          LimitRowConvertPath(before);
          return target;
        };
        const std::vector<std::uint16_t> expected = convert(RowConvertPath::kPixelLoop);
        for (std::uint32_t y = 0; y < kRows; ++y) {
          for (std::uint32_t x = width; x < pitch; ++x) ASSERT_EQ(expected[y * pitch + x], 0xdead);
        }
        for (const RowConvertPath path : paths) {
          ASSERT_EQ(convert(path), expected) << "path " << int(path);
        }
      }
    }
  }
}

}  // namespace
