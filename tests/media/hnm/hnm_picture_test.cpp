/*
 * Tests the picture helpers that the player builds on: mapping green bit counts to pixel types,
 * widening 24-bit rows, filling the per-level blend tables, blending a source through a run-coded
 * alpha plane, copying with clipping onto a surface, choosing an enlarger, and an MPEG-4 encode
 * and decode round trip. A 16-bit blend reads the tables that BuildBlendTables filled for the same
 * green width, so the tables are rebuilt whenever that width changes. The 32-bit blends pass
 * nullptr. The alpha planes come from BuildHnmAlphaRuns. As the traces below show, each pair gives
 * a run length minus one and a level, where 31 takes the source and 0 keeps the destination.
 */
#include "media/hnm/hnm_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/pixel_kernels.h"
#include "tools/hnm_writer.h"

namespace {

using hnm::BlendTarget;

// Only the green widths 0, 8, 5 and 6 name a layout; a width such as 4 gets -1, which the caller
// has to treat as no valid type.
TEST(HnmPicture, LayoutsByGreenBits) {
  EXPECT_EQ(hnm::PixelTypeOfGreenBits(0), hnm::kPixelNone);
  EXPECT_EQ(hnm::PixelTypeOfGreenBits(8), hnm::kPixel32);
  EXPECT_EQ(hnm::PixelTypeOfGreenBits(5), hnm::kPixel555);
  EXPECT_EQ(hnm::PixelTypeOfGreenBits(6), hnm::kPixel565);
  EXPECT_EQ(hnm::PixelTypeOfGreenBits(4), -1);
}

TEST(HnmPicture, TwentyFourBitRowsToEachPixelType) {
  // Two pixels of three bytes each, stored blue first, so the converter is asked for a count of 2,
  // not 6.
  const std::uint8_t rows[6] = {0xff, 0x84, 0x10, 0x07, 0xfc, 0xf8};  // blue, green, red
  std::uint32_t wide[2];
  // kPixel32 packs red << 16 | green << 8 | blue: pixel 0 has blue 0xff, green 0x84 and red 0x10,
  // which gives 0x1084ff.
  hnm::ConvertFrom24(rows, 2, reinterpret_cast<std::uint8_t*>(wide), hnm::kPixel32);
  EXPECT_EQ(wide[0], 0x1084ffu);
  EXPECT_EQ(wide[1], 0xf8fc07u);
  std::uint16_t narrow[2];
  hnm::ConvertFrom24(rows, 2, reinterpret_cast<std::uint8_t*>(narrow), hnm::kPixel565);
  // 565 keeps the top 5, 6 and 5 bits: red 0x10 >> 3 = 2, green 0x84 >> 2 = 0x21, blue 0xff >> 3 =
  // 0x1f.
  EXPECT_EQ(narrow[0], 0x2 << 11 | 0x21 << 5 | 0x1f);
  EXPECT_EQ(narrow[1], 0x1f << 11 | 0x3f << 5 | 0x0);
  hnm::ConvertFrom24(rows, 2, reinterpret_cast<std::uint8_t*>(narrow), hnm::kPixel555);
  // 555 keeps one green bit fewer and moves red down to bit 10: green 0x84 >> 3 = 0x10.
  EXPECT_EQ(narrow[0], 0x2 << 10 | 0x10 << 5 | 0x1f);
  EXPECT_EQ(narrow[1], 0x1f << 10 | 0x1f << 5 | 0x0);
}

TEST(HnmPicture, BlendTableRows) {
  auto tables = std::make_unique<hnm::BlendTables>();
  // There are 32 rows, one per alpha level. Row L scales each channel of a destination byte by (31
  // - L) / 32, so a row's high-byte entry plus its low-byte entry gives the scaled 16-bit pixel.
  hnm::BuildBlendTables(tables.get(), 5);
  // Row 0 keeps 31/32 of each channel; row 31 keeps nothing.
  EXPECT_EQ(tables->m_High[0][0x7f], (31u * 31 >> 5) << 10 | 23u << 5);  // g = 24*31>>4 = 46
  // In 555 the low byte 0xff holds the three low green bits (7) and blue 31: 7 * 31 >> 5 = 6 and
  // 31 * 31 >> 5 = 30.
  EXPECT_EQ(tables->m_Low[0][0xff], (7u * 31 >> 5) << 5 | (31u * 31 >> 5));
  EXPECT_EQ(tables->m_High[31][0x7f], 0u);
  EXPECT_EQ(tables->m_Low[31][0xff], 0u);
  // Level 16 scales by 15/32: red 31 -> 14, the top green bits 3 * 8 = 24 -> 22 / 2 = 11.
  EXPECT_EQ(tables->m_High[16][0x7f], 14u << 10 | 11u << 5);
  // An odd doubled value rounds up: 8 * 1 * 15 >> 4 = 7 -> 4.
  EXPECT_EQ(tables->m_High[16][0x01] >> 5, 4u);

  // The same tables are refilled for 565, so the green bits now split differently between the high
  // and low bytes.
  hnm::BuildBlendTables(tables.get(), 6);
  // In 565 the high byte 0xff holds red 31 and the top three green bits 7, which weigh 7 * 8 = 56
  // in the 6-bit channel.
  EXPECT_EQ(tables->m_High[16][0xff], 14u << 11 | 26u << 5);  // g = 56 * 15 >> 4 = 52 -> 26
  EXPECT_EQ(tables->m_High[0][0x07] >> 5, 54u);               // 56*31>>4 = 108 -> 54
  // The low byte 0xe0 holds only the three low green bits 7 and blue 0: 7 * 15 >> 5 = 3 at shift
  // 5.
  EXPECT_EQ(tables->m_Low[16][0xe0], (7u * 15 >> 5) << 5);
}

// One pair {255, 31} is a run of 256 at full level, which covers every pixel of the 16 x 16
// picture. The result must therefore equal the source bit for bit, and no trace of 0x1234 may
// stay.
TEST(HnmPicture, OneOpaqueRunCopiesTheWholePicture) {
  std::vector<std::uint16_t> source(256), destination(256, 0x1234);
  for (int i = 0; i < 256; ++i) source[i] = static_cast<std::uint16_t>(i * 3);
  auto tables = std::make_unique<hnm::BlendTables>();
  hnm::BuildBlendTables(tables.get(), 6);
  const std::string plane = BuildHnmAlphaRuns({{255, 31}});
  hnm::BlendAlpha(reinterpret_cast<const std::uint8_t*>(source.data()), 16, 16,
                  BlendTarget{reinterpret_cast<std::uint8_t*>(destination.data()), 16, 16, 16}, 2,
                  {reinterpret_cast<const std::uint8_t*>(plane.data()), plane.size()},
                  tables.get());
  EXPECT_EQ(destination, source);
}

TEST(HnmPicture, RunsCrossRowsAndStopAtThePicture) {
  // 4 x 2 source into a target with a pitch of 6: a run of 3 from column 2 goes on at row 1.
  std::vector<std::uint32_t> source(8), destination(12, 0);
  for (int i = 0; i < 8; ++i) source[i] = 0x01010101u * static_cast<std::uint32_t>(i + 1);
  // skip 2, copy 3, skip 1, then a run far past the end (cut at the picture), then more pairs.
  const std::string plane = BuildHnmAlphaRuns({{1, 0}, {2, 31}, {0, 0}, {200, 31}, {5, 31}});
  hnm::BlendAlpha(reinterpret_cast<const std::uint8_t*>(source.data()), 4, 2,
                  BlendTarget{reinterpret_cast<std::uint8_t*>(destination.data()), 6, 6, 2}, 4,
                  {reinterpret_cast<const std::uint8_t*>(plane.data()), plane.size()}, nullptr);
  // Trace: the skip of 2 passes source 0 and 1. The copy of 3 writes source 2 and 3 into row 0,
  // then source 4 into row 1 at index 6. The skip of 1 passes source 5. The long run writes source
  // 6 and 7 at indices 8 and 9 and then stops at the picture's end. The last pair is never
  // reached.
  const std::vector<std::uint32_t> expected = {0,         0, source[2], source[3], 0, 0,
                                               source[4], 0, source[6], source[7], 0, 0};
  EXPECT_EQ(destination, expected);
  // A plane with an odd trailing byte is read up to its last whole pair.
  std::vector<std::uint32_t> again(12, 0);
  // The plane is one pair {0, 31}, a copy of a single pixel, followed by a single stray byte that
  // must not be read as half a pair.
  const std::string odd = BuildHnmAlphaRuns({{0, 31}}) + "\x05";
  hnm::BlendAlpha(reinterpret_cast<const std::uint8_t*>(source.data()), 4, 2,
                  BlendTarget{reinterpret_cast<std::uint8_t*>(again.data()), 6, 6, 2}, 4,
                  {reinterpret_cast<const std::uint8_t*>(odd.data()), odd.size()}, nullptr);
  EXPECT_EQ(again[0], source[0]);
  EXPECT_EQ(again[1], 0u);
}

// One pixel at level 16 mixes each byte about half and half. 200 over 100 gives 150, 200 over 0
// gives 100, 0 over 200 gives 100, and 255 over 255 stays 255.
TEST(HnmPicture, ThirtyTwoBitMixIsLinear) {
  std::uint8_t source[4] = {200, 200, 0, 255};
  std::uint8_t destination[4] = {100, 0, 200, 255};
  const std::string plane = BuildHnmAlphaRuns({{0, 16}});
  hnm::BlendAlpha(source, 1, 1, BlendTarget{destination, 1, 1, 1}, 4,
                  {reinterpret_cast<const std::uint8_t*>(plane.data()), plane.size()}, nullptr);
  EXPECT_EQ(destination[0], 150);
  EXPECT_EQ(destination[1], 100);
  EXPECT_EQ(destination[2], 100);
  EXPECT_EQ(destination[3], 255);
}

// In the 16-bit path the source pixel is added as it is, and the destination is scaled through the
// two table lookups of its high and low bytes.
TEST(HnmPicture, SixteenBitMixAddsTheScaledDestination) {
  auto tables = std::make_unique<hnm::BlendTables>();
  hnm::BuildBlendTables(tables.get(), 6);
  const std::uint16_t source = 0x0841;  // 1, 2, 1
  std::uint16_t destination = 0xffff;
  const std::string plane = BuildHnmAlphaRuns({{0, 16}});
  hnm::BlendAlpha(reinterpret_cast<const std::uint8_t*>(&source), 1, 1,
                  BlendTarget{reinterpret_cast<std::uint8_t*>(&destination), 1, 1, 1}, 2,
                  {reinterpret_cast<const std::uint8_t*>(plane.data()), plane.size()},
                  tables.get());
  EXPECT_EQ(destination, 0x0841 + tables->m_High[16][0xff] + tables->m_Low[16][0xff]);
  // Red: source 1 plus the destination's 31 * 15 >> 5 = 14. Blue is the same. Green: 2 plus 26
  // from the high byte plus 3 from the low byte.
  EXPECT_EQ(destination >> 11, 1 + 14);
  EXPECT_EQ(destination & 31, 1 + 14);
  EXPECT_EQ((destination >> 5) & 63, 2 + 26 + 3);
}

// The source is 4 x 4 and the target 3 x 2. The run of 16 at level 31 covers the whole source, but
// only the 3 x 2 overlap is written, so all six destination pixels take 0x7777.
TEST(HnmPicture, BlendClipsToASmallerTarget) {
  std::vector<std::uint16_t> source(16, 0x7777), destination(6, 0);
  auto tables = std::make_unique<hnm::BlendTables>();
  hnm::BuildBlendTables(tables.get(), 5);
  const std::string plane = BuildHnmAlphaRuns({{15, 31}});
  hnm::BlendAlpha(reinterpret_cast<const std::uint8_t*>(source.data()), 4, 4,
                  BlendTarget{reinterpret_cast<std::uint8_t*>(destination.data()), 3, 3, 2}, 2,
                  {reinterpret_cast<const std::uint8_t*>(plane.data()), plane.size()},
                  tables.get());
  EXPECT_EQ(destination, std::vector<std::uint16_t>(6, 0x7777));
}

// A case gives the expected copy for each row: count pixels from source column firstSource to
// surface column firstDestination.
struct ClipCase {
  const char* name;
  std::int32_t sourceWidth, x, y, surfaceWidth, bytes;
  std::int32_t firstSource, firstDestination, count;
};

TEST(HnmPicture, ClippedCopy) {
  // "left" drops the first 10 source columns (x = -10), so 630 pixels remain. "odd" puts a
  // 641-wide source on a wider surface and copies it whole. "right" at x = 100 keeps 640 - 100 =
  // 540 columns. "outside" at x = 640 copies nothing.
  const ClipCase cases[] = {
      {"left", 640, -10, 0, 640, 2, 10, 0, 630},
      {"odd", 641, 0, 0, 700, 2, 0, 0, 641},
      {"right", 640, 100, 0, 640, 4, 0, 100, 540},
      {"outside", 640, 640, 0, 640, 4, 0, 0, 0},
  };
  for (const ClipCase& c : cases) {
    const std::int32_t height = 3;
    std::vector<std::uint8_t> source(std::size_t(c.sourceWidth) * height * c.bytes);
    for (std::size_t i = 0; i < source.size(); ++i)
      source[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::vector<std::uint8_t> surface(std::size_t(c.surfaceWidth) * height * c.bytes, 0);
    hnm::CopyRecord record;
    record.m_Source = source.data();
    // The whole source is copied, clipped on the right at the surface width and at the bottom at
    // the picture height.
    record.m_SourceWidth = record.m_CopyWidth = c.sourceWidth;
    record.m_SourceHeight = record.m_CopyHeight = height;
    record.m_DestinationPitch = c.surfaceWidth;
    record.m_ClipRight = c.surfaceWidth;
    record.m_ClipBottom = height;
    hnm::CopyClipped(record, c.x, c.y, surface.data(), c.bytes);
    std::vector<std::uint8_t> expected(surface.size(), 0);
    // Each expected row is rebuilt with memcpy. A count of 0 leaves the row all zero.
    for (int row = 0; row < height; ++row) {
      std::memcpy(&expected[(std::size_t(row) * c.surfaceWidth + c.firstDestination) * c.bytes],
                  &source[(std::size_t(row) * c.sourceWidth + c.firstSource) * c.bytes],
                  std::size_t(c.count) * c.bytes);
    }
    EXPECT_EQ(surface, expected) << c.name;
  }
}

TEST(HnmPicture, ClippedCopyOnTheVerticalSides) {
  std::vector<std::uint32_t> source(4 * 4), surface(4 * 4, 0);
  for (std::uint32_t i = 0; i < 16; ++i) source[i] = i + 1;
  hnm::CopyRecord record{
      reinterpret_cast<const std::uint8_t*>(source.data()), 4, 4, 4, 0, 0, 4, 4, 0, 0, 4, 4};
  // y = -2 drops source rows 0 and 1. Rows 2 and 3 (values 9 to 16) land in surface rows 0 and 1,
  // and surface row 2 stays 0.
  hnm::CopyClipped(record, 0, -2, reinterpret_cast<std::uint8_t*>(surface.data()), 4);
  EXPECT_EQ(surface[0], 9u);
  EXPECT_EQ(surface[7], 16u);
  EXPECT_EQ(surface[8], 0u);
  std::fill(surface.begin(), surface.end(), 0);
  // At (1, 3) only source row 0 fits, in surface row 3. Values 1 to 3 land at indices 13 to 15,
  // source column 3 is cut at the right edge, and surface column 0 of that row stays 0.
  hnm::CopyClipped(record, 1, 3, reinterpret_cast<std::uint8_t*>(surface.data()), 4);
  EXPECT_EQ(surface[13], 1u);
  EXPECT_EQ(surface[15], 3u);
  EXPECT_EQ(surface[12], 0u);
}

// The green width and the output width (800 or 1024) together pick the scaling kernel. Of the
// sizes tried, CanEnlarge accepts only 640 x 480; 320 x 240 and 640 x 488 are refused.
TEST(HnmPicture, EnlargerForEachGreenLayout) {
  EXPECT_EQ(hnm::EnlargerFor(5, 800), &ScaleVideoFrame555To800);
  EXPECT_EQ(hnm::EnlargerFor(5, 1024), &ScaleVideoFrame555To1024);
  EXPECT_EQ(hnm::EnlargerFor(6, 800), &ScaleVideoFrame565To800From565);
  EXPECT_EQ(hnm::EnlargerFor(6, 1024), &ScaleVideoFrame565To1024);
  EXPECT_EQ(hnm::EnlargerFor(8, 800), &ScaleVideoFrame32To800From32);
  EXPECT_EQ(hnm::EnlargerFor(8, 1024), &ScaleVideoFrame32To1024);
  EXPECT_TRUE(hnm::CanEnlarge(640, 480, 800));
  EXPECT_TRUE(hnm::CanEnlarge(640, 480, 1024));
  EXPECT_FALSE(hnm::CanEnlarge(320, 240, 800));
  EXPECT_FALSE(hnm::CanEnlarge(640, 488, 800));
}

TEST(HnmPicture, Mpeg4FramesRoundTripAndRefuseOtherSizes) {
  const int width = 64, height = 48;
  std::vector<std::uint8_t> picture(width * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &picture[(y * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 4), p[1] = static_cast<std::uint8_t>(y * 5), p[2] = 128;
    }
  }
  CHnmVideoEncoder encoder;
  ASSERT_TRUE(encoder.Create(width, height));
  std::string frame = encoder.Encode(picture.data(), width * 4);
  ASSERT_FALSE(frame.empty());
  // The decoder may read up to kMpeg4ReadPadding bytes past the data, so zero bytes are appended,
  // while the length it is given excludes them.
  frame.append(platform::kMpeg4ReadPadding, '\0');
  const auto* data = reinterpret_cast<const std::uint8_t*>(frame.data());
  const std::size_t length = frame.size() - platform::kMpeg4ReadPadding;

  platform::Mpeg4Decoder decoder;
  ASSERT_TRUE(decoder.Create());
  std::vector<std::uint8_t> output(width * height * 4, 0);
  platform::Mpeg4Image image{platform::Mpeg4ColorSpace::kBgra, {output.data()}, {width * 4}};
  ASSERT_TRUE(decoder.Decode(data, length, width, height, &image));
  int worst = 0;
  for (std::size_t i = 0; i < output.size(); i += 4) {
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(output[i + c] - picture[i + c]));
  }
  // Lossy coding: each BGR byte must stay within 24 of the smooth gradient it was made from.
  EXPECT_LT(worst, 24);

  // The same stream where a picture of another size is expected writes nothing, and its layer
  // header is not even read: the decoder would make its pictures of that size first.
  platform::Mpeg4Decoder other;
  ASSERT_TRUE(other.Create());
  std::vector<std::uint8_t> untouched(width * height * 4, 0x5a);
  platform::Mpeg4Image wrong{platform::Mpeg4ColorSpace::kBgra, {untouched.data()}, {width * 4}};
  // Asking for half the encoded size fails at once. The failure leaves CodedWidth at 0 and the
  // BGRA target unchanged.
  EXPECT_FALSE(other.Decode(data, length, width / 2, height / 2, &wrong));
  EXPECT_EQ(other.CodedWidth(), 0);
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(width * height * 4, 0x5a));
  // With the internal colour space the image receives plane pointers instead of filling a buffer,
  // and a failed decode leaves them null.
  platform::Mpeg4Image planes{platform::Mpeg4ColorSpace::kInternal, {}, {}};
  EXPECT_FALSE(other.Decode(data, length, width / 2, height / 2, &planes));
  EXPECT_EQ(planes.m_Planes[0], nullptr);
}

}  // namespace
