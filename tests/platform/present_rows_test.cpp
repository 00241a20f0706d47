// The rows a 16-bit frame is presented through: every pixel value widens to its channels with
// their top bits repeated below them, whichever of the vector steps and the single pixels takes
// it (rows of every length from the start of a block to past its end, from every offset).
#include "platform/display/present_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::uint32_t Repeat(std::uint32_t value, int bits) {
  const std::uint32_t top = value << (8 - bits);
  return top | top >> bits;
}

std::uint32_t Expected(std::uint32_t pixel, int greenBits) {
  const std::uint32_t blue = pixel & 31;
  const std::uint32_t green = pixel >> 5 & ((1u << greenBits) - 1);
  const std::uint32_t red = pixel >> (5 + greenBits) & 31;
  return 0xff000000u | Repeat(red, 5) << 16 | Repeat(green, greenBits) << 8 | Repeat(blue, 5);
}

TEST(PresentRows, EveryPixelWidensAtEveryPlaceOfARow) {
  std::vector<std::uint16_t> source(65536 + 64);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = std::uint16_t(i * 40503u);
  for (const int greenBits : {6, 5}) {
    SCOPED_TRACE(greenBits);
    const auto widen = greenBits == 6 ? platform::WidenRow565 : platform::WidenRow555;
    std::vector<std::uint32_t> row(source.size());
    widen(source.data(), row.data(), source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
      ASSERT_EQ(row[i], Expected(source[i], greenBits)) << i;
    }
    for (std::size_t offset = 0; offset < 17; ++offset) {
      for (std::size_t count = 0; count < 40; ++count) {
        std::vector<std::uint32_t> part(count + 2, 0x12345678u);
        widen(source.data() + offset, part.data() + 1, count);
        ASSERT_EQ(part.front(), 0x12345678u);
        ASSERT_EQ(part.back(), 0x12345678u);
        for (std::size_t i = 0; i < count; ++i) {
          ASSERT_EQ(part[i + 1], Expected(source[offset + i], greenBits)) << offset << " " << count;
        }
      }
    }
  }
}

}  // namespace
