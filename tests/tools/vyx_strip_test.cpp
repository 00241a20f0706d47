// Animated sprites from a strip of equal frames: each frame as the one-frame encoder makes it,
// joined into one body the sprite library reads frame by frame; strips that do not cut evenly
// and palette frames of different palettes are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tools/vyx_encoder.h"
#include "vyx/body.h"
#include "vyx/vyx.h"

namespace {

// A strip of `frames` frames of 8 x 6 pixels; frame i shows an opaque bar of i + 2 columns on
// black, which the block encoding leaves transparent; `step` changes the bar's colour by frame.
CPicture Strip(int frames, std::uint32_t step = 0) {
  CPicture picture;
  picture.width = 8 * frames;
  picture.height = 6;
  picture.pixels.assign(std::size_t(picture.width) * 6, 0xFF000000);
  for (int frame = 0; frame < frames; ++frame) {
    for (int y = 1; y < 5; ++y) {
      for (int x = 0; x < frame + 2; ++x) {
        picture.pixels[std::size_t(y * picture.width + frame * 8 + 1 + x)] =
            0xFF20A040 + step * std::uint32_t(frame);
      }
    }
  }
  return picture;
}

// The record of frame `index`, from its header to the next frame's or the end.
std::string Record(const std::string& file, std::int32_t index) {
  const auto* body = reinterpret_cast<const std::uint8_t*>(file.data() + 8);
  const vyx::BodyTables tables = vyx::ReadTables(body);
  const std::size_t table = tables.countOffset + 4;
  const std::size_t start = table + ReadLe32(tables.table + 4 * index);
  const std::size_t end = std::uint32_t(index + 1) < tables.count
                              ? table + ReadLe32(tables.table + 4 * (index + 1))
                              : file.size() - 8;
  return file.substr(8 + start, end - start);
}

TEST(VyxStrip, EveryFrameIsTheOneFrameEncodingOfItsCut) {
  for (const int depth : {32, 16}) {
    std::string error;
    const auto file = EncodeVyxStrip(Strip(4), 4, CVyxEncoding::kOpaque, depth, &error);
    ASSERT_TRUE(file) << error;
    const void* body = file->data() + 8;
    ASSERT_EQ(Vyx_GetNb(body), 4u) << depth;
    for (std::int32_t frame = 0; frame < 4; ++frame) {
      VyxSize size{};
      Vyx_Gett(body, frame, &size);
      EXPECT_EQ(size.width, 8) << depth << " frame " << frame;
      EXPECT_EQ(size.height, 6) << depth << " frame " << frame;
      CPicture cut = Strip(4);
      CPicture single{8, 6, {}, false};
      for (int y = 0; y < 6; ++y) {
        const auto row = cut.pixels.begin() + y * cut.width + frame * 8;
        single.pixels.insert(single.pixels.end(), row, row + 8);
      }
      const auto alone = EncodeVyxFile(single, CVyxEncoding::kOpaque, depth, &error);
      ASSERT_TRUE(alone) << error;
      EXPECT_EQ(Record(*file, frame), Record(*alone, 0)) << depth << " frame " << frame;
    }
  }
}

TEST(VyxStrip, OneFrameIsThePlainEncodingAndBadStripsAreRefused) {
  std::string error;
  EXPECT_EQ(EncodeVyxStrip(Strip(1), 1, CVyxEncoding::kOpaque, 32, &error),
            EncodeVyxFile(Strip(1), CVyxEncoding::kOpaque, 32, &error));
  EXPECT_FALSE(EncodeVyxStrip(Strip(3), 5, CVyxEncoding::kOpaque, 32, &error));
  EXPECT_NE(error.find("does not divide"), std::string::npos) << error;
  EXPECT_FALSE(EncodeVyxStrip(Strip(3), 0, CVyxEncoding::kOpaque, 32, &error));
  // Palette frames join only over one palette.
  EXPECT_TRUE(EncodeVyxStrip(Strip(3), 3, CVyxEncoding::kPalette, 32, &error)) << error;
  EXPECT_FALSE(EncodeVyxStrip(Strip(3, 0x400000), 3, CVyxEncoding::kPalette, 32, &error));
  EXPECT_NE(error.find("different palettes"), std::string::npos) << error;
}

}  // namespace
