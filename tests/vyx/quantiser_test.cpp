// Palettised bodies: the median cut's boxes, palette and map as the body shows them, and the
// progress marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "vyx/row_code.h"
#include "vyx_test_support.h"

namespace {

using namespace vyxtest;

struct Palettised {
  int32_t length = 0;
  std::array<std::uint32_t, 256> palette{};
  std::vector<int> indices;                     // per pixel; -1 where transparent
  std::vector<std::vector<std::uint8_t>> rows;  // each row's stream
};

// Encodes a width x height image and reads the body back.
Palettised Encode(const std::vector<std::uint32_t>& image, int width, int height) {
  std::vector<std::uint8_t> out(VYX_CREAT_BOUND(width, height));
  Palettised p;
  p.length = Vyx_CreatBlockPal(image.data(), out.data(), width, height, 0);
  if (p.length <= 0) return p;
  EXPECT_EQ(ReadLe32(out.data()), 0x68u);
  for (int i = 0; i < 256; ++i) p.palette[i] = ReadLe32(out.data() + 4 + 4 * i);
  EXPECT_EQ(ReadLe32(out.data() + 1028), 1u);
  EXPECT_EQ(ReadLe32(out.data() + 1032), 4u);
  const std::uint8_t* frame = out.data() + 1036;
  const std::uint8_t* rows = frame + 8 + 4 * height;
  for (int r = 0; r < height; ++r) {
    const std::uint8_t* s = rows + ReadLe32(frame + 8 + 4 * r);
    const std::uint8_t* start = s;
    vyx::RowDecoder<vyx::Coding::kPlain> decoder;
    std::vector<int> row;
    for (;;) {
      const vyx::RunCode run = decoder.Next(*s++);
      if (run.kind == vyx::RunKind::kEnd) break;
      for (int i = 0; i < run.length; ++i) {
        row.push_back(run.kind == vyx::RunKind::kCopy ? *s++ : -1);
      }
    }
    row.resize(static_cast<std::size_t>(width), -1);
    p.indices.insert(p.indices.end(), row.begin(), row.end());
    p.rows.emplace_back(start, s);
  }
  return p;
}

// 0x00RRGGBB from 5-bit channel values.
std::uint32_t Rgb5(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r << 19 | g << 11 | b << 3;
}

TEST(QuantiserTest, OneColourBecomesEntryZeroCutToFiveBits) {
  InitMode(2);
  const Palettised p = Encode(std::vector<std::uint32_t>(12, 0x00123456), 4, 3);
  // Frame: header, three row offsets, per row a copy code and four indices, an end code.
  EXPECT_EQ(p.length, 1036 + 8 + 12 + 3 * 6);
  EXPECT_EQ(p.palette[0], 0x00103050u);
  EXPECT_TRUE(
      std::all_of(p.palette.begin() + 1, p.palette.end(), [](std::uint32_t e) { return e == 0; }));
  EXPECT_EQ(p.indices, std::vector<int>(12, 0));
}

TEST(QuantiserTest, NearBlackImagesAreTransparentRows) {
  InitMode(2);
  const Palettised p = Encode(std::vector<std::uint32_t>(12, 0x00070707), 4, 3);
  EXPECT_EQ(p.length, 1036 + 8 + 12 + 3);
  for (const auto& row : p.rows) EXPECT_EQ(row, std::vector<std::uint8_t>{0x00});
}

TEST(QuantiserTest, TwoColoursAreOrderedOnTheWidestChannel) {
  InitMode(2);
  struct Case {
    const char* what;
    std::uint32_t low, high;  // on the channel that decides
  };
  const Case cases[] = {
      {"red spans 128, blue 64", 0x00000048, 0x00800008},
      {"red and blue span as much: red decides", Rgb5(0, 1, 31), Rgb5(31, 1, 0)},
      {"green and blue span as much: green decides", Rgb5(1, 0, 31), Rgb5(1, 31, 0)},
      {"red and green span as much: red decides", Rgb5(0, 31, 2), Rgb5(31, 0, 2)},
  };
  for (const Case& c : cases) {
    // The higher colour comes first in the image; the order follows the channel.
    const std::uint32_t a = c.high, b = c.low;
    const Palettised p = Encode({a, b, a, b, b, a}, 3, 2);
    EXPECT_EQ(p.palette[0], b) << c.what;
    EXPECT_EQ(p.palette[1], a) << c.what;
    EXPECT_EQ(p.indices, (std::vector<int>{1, 0, 1, 0, 0, 1})) << c.what;
  }
}

TEST(QuantiserTest, EachBoxIsSplitOnItsOwnWidestChannel) {
  InitMode(2);
  // Blue is widest first; the box of the two blue-0 colours is then widest in red, and is
  // split by red even though the blue sort may have left its colours in either order.
  const std::uint32_t c0 = Rgb5(0, 1, 0), c1 = Rgb5(8, 1, 0), c2 = Rgb5(0, 1, 31),
                      c3 = Rgb5(4, 1, 31);
  const Palettised p = Encode({c1, c3, c0, c2, c1, c3, c0, c2}, 4, 2);
  // Boxes by creation: {c0} (the lower half of the lower half), {c2}, {c1}, {c3}.
  EXPECT_EQ((std::vector<std::uint32_t>(p.palette.begin(), p.palette.begin() + 5)),
            (std::vector<std::uint32_t>{c0, c2, c1, c3, 0}));
  EXPECT_EQ(p.indices, (std::vector<int>{2, 3, 0, 1, 2, 3, 0, 1}));
}

TEST(QuantiserTest, ManyColoursCutTo256BoxesMappedToTheNearestEntry) {
  InitMode(2);
  // 300 distinct 5:5:5 colours.
  std::vector<std::uint32_t> image;
  for (std::uint32_t i = 0; i < 300; ++i)
    image.push_back(Rgb5(i % 32, (i / 32) * 3 + 1, (i * 7) % 32));
  testing::internal::CaptureStderr();
  const Palettised p = Encode(image, 30, 10);
  const std::string marks = testing::internal::GetCapturedStderr();
  ASSERT_GT(p.length, 0);
  EXPECT_EQ(marks, std::string(25 + 26, '.')) << "after boxes 10 to 250, then 0 to 250";
  std::set<std::uint32_t> entries(p.palette.begin(), p.palette.end());
  EXPECT_EQ(entries.size(), 256u) << "256 boxes, each of its own colour";
  auto distance = [](std::uint32_t x, std::uint32_t y) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int v = static_cast<int>(x >> shift & 0xFF) - static_cast<int>(y >> shift & 0xFF);
      d += v * v;
    }
    return d;
  };
  for (std::size_t i = 0; i < image.size(); ++i) {
    const int index = p.indices[i];
    ASSERT_GE(index, 0);
    for (int k = 0; k < 256; ++k) {
      const int mine = distance(image[i], p.palette[index]);
      const int other = distance(image[i], p.palette[k]);
      ASSERT_TRUE(mine < other || (mine == other && index <= k))
          << "pixel " << i << " maps to " << index << ", entry " << k << " is nearer";
    }
  }
}

TEST(QuantiserTest, EveryCallStartsAfresh) {
  InitMode(2);
  std::vector<std::uint32_t> many;
  for (std::uint32_t i = 0; i < 64; ++i) many.push_back(Rgb5(i % 32, i / 2, 5));
  testing::internal::CaptureStderr();
  Encode(many, 8, 8);
  testing::internal::GetCapturedStderr();
  const Palettised p = Encode(std::vector<std::uint32_t>(4, 0x00FFFFFF), 2, 2);
  EXPECT_EQ(p.palette[0], 0x00F8F8F8u);
  EXPECT_EQ(p.palette[1], 0u);
  EXPECT_EQ(p.indices, std::vector<int>(4, 0));
}

}  // namespace
