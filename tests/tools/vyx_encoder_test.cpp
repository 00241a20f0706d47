// The sprite encoder's multi-frame form: bands of the picture become frames, each with the place
// its offset gives it when drawn at the origin.
#include "tools/vyx_encoder.h"

#include <gtest/gtest.h>

#include <limits>

#include "vyx/vyx.h"

namespace {

// A picture of `frames` bands of 6 x 4 pixels; the first column of every row is transparent.
CPicture Bands(int frames) {
  CPicture picture;
  picture.width = 6;
  picture.height = 4 * frames;
  picture.hasAlpha = true;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      picture.pixels.push_back(x == 0 ? 0u : 0xFF000000u | std::uint32_t(y / 4 + 1) * 0x40);
    }
  }
  return picture;
}

TEST(VyxEncodeFrames, BandsBecomeFramesWithTheirOffsets) {
  std::string error;
  const auto file = EncodeVyxFrames(Bands(3), 3, {{290, 175}, {290, 175}}, &error);
  ASSERT_TRUE(file) << error;
  ASSERT_EQ(file->substr(0, 8), "VYXZELK ");
  const void* body = file->data() + 8;
  ASSERT_EQ(Vyx_GetNb(body), 3u);
  const VyxPoint expected[] = {{-290, -175}, {-290, -175}, {0, 0}};
  for (int frame = 0; frame < 3; ++frame) {
    VyxSize size{};
    Vyx_Gett(body, frame, &size);
    EXPECT_EQ(size.width, 6) << frame;
    EXPECT_EQ(size.height, 4) << frame;
    VyxPoint hot{};
    Vyx_Getoff(body, frame, &hot);
    EXPECT_EQ(hot.x, expected[frame].x) << frame;
    EXPECT_EQ(hot.y, expected[frame].y) << frame;
  }
}

TEST(VyxEncodeFrames, APictureThatDoesNotSplitEvenlyIsRefused) {
  std::string error;
  EXPECT_FALSE(EncodeVyxFrames(Bands(3), 5, {}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(EncodeVyxFrames(Bands(1), 0, {}, &error));
}

// The hot spot is the offset negated, and -2^31 has none; the largest offsets either way do.
TEST(VyxEncodeFrames, AnOffsetWithoutANegationIsRefused) {
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  for (const CVyxFrameOffset offset : {CVyxFrameOffset{0, kMin}, CVyxFrameOffset{kMin, 0}}) {
    std::string error;
    EXPECT_FALSE(EncodeVyxFrames(Bands(2), 2, {{1, 1}, offset}, &error));
    EXPECT_EQ(error, "an offset of -2147483648 has no hot spot");
  }
  std::string error;
  EXPECT_TRUE(EncodeVyxFrames(Bands(2), 2, {{kMin + 1, kMax}, {kMax, kMin + 1}}, &error)) << error;
}

}  // namespace
