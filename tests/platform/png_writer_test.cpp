/*
 * Round-trips pictures through WritePng and ReadPng for 16-, 24- and 32-bit layouts described by
 * channel masks. It also checks that bad sources, missing folders and files that are not PNG are
 * refused, and that writing to a name already held by something else neither writes through it nor
 * blocks. ReadPng hands back one 32-bit word per pixel, row after row, with 0xff in the top byte
 * and red, green and blue below it.
 */
#include "platform/picture/png_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_processes.h"
#include "support/planted_names.h"
#include "support/temp_dir.h"

namespace {

// One pixel layout: bytes per pixel and the mask each channel occupies within the pixel value.
struct Layout {
  const char* name;
  std::uint32_t bytes;
  std::uint32_t red, green, blue;
};

// Pixel values of one layout and the 8-bit colours they must come back as.
struct Sample {
  std::uint32_t value;
  std::uint32_t colour;
};

TEST(PngWriter, PicturesComeBackWithEachChannelScaledToEightBits) {
  const testsupport::TempDir dir;
  struct Case {
    Layout layout;
    std::vector<Sample> samples;
  };
  // The last r5g6b5 sample shows the scaling: 0x8410 holds red 16 of 31, green 32 of 63 and blue
  // 16 of 31, and 16*255/31 = 131.6 and 32*255/63 = 129.5 come back rounded down as 0x83 and 0x81.
  // The x1r5g5b5 and x8r8g8b8 samples show bits outside every mask are ignored.
  const Case cases[] = {
      {{"r5g6b5", 2, 0xf800, 0x7e0, 0x1f},
       {{0xf800, 0xff0000},
        {0x07e0, 0x00ff00},
        {0x001f, 0x0000ff},
        {0xffff, 0xffffff},
        {0x0000, 0x000000},
        {0x8410, 0x838183}}},
      {{"x1r5g5b5", 2, 0x7c00, 0x3e0, 0x1f}, {{0x7c00, 0xff0000}, {0x8000, 0x000000}}},
      {{"r8g8b8", 3, 0xff0000, 0xff00, 0xff}, {{0x123456, 0x123456}, {0xfedcba, 0xfedcba}}},
      {{"x8r8g8b8", 4, 0xff0000, 0xff00, 0xff}, {{0xff123456, 0x123456}, {0x00abcdef, 0xabcdef}}},
  };
  for (const Case& c : cases) {
    // One row of the samples, and a second row in reverse, with a pitch wider than the row.
    const std::int32_t width = std::int32_t(c.samples.size());
    // The five extra bytes per row stay 0xee, so a writer that stepped rows by width instead of
    // pitch would pick them up as pixels.
    const std::int32_t pitch = width * std::int32_t(c.layout.bytes) + 5;
    std::vector<std::uint8_t> pixels(std::size_t(pitch) * 2, 0xee);
    for (std::int32_t x = 0; x < width; ++x) {
      // memcpy takes the first bytes of the 32-bit value, which on a little-endian host are its
      // low-order bytes, the ones the masks cover.
      std::memcpy(&pixels[x * c.layout.bytes], &c.samples[x].value, c.layout.bytes);
      std::memcpy(&pixels[pitch + x * c.layout.bytes], &c.samples[width - 1 - x].value,
                  c.layout.bytes);
    }
    // Fields in order: pixels, width, height 2, pitch, bytes per pixel, then the red, green and
    // blue masks.
    platform::PngSource source{pixels.data(),  width,        2, pitch, c.layout.bytes, c.layout.red,
                               c.layout.green, c.layout.blue};
    const std::string path = (dir / (std::string(c.layout.name) + ".png")).string();
    ASSERT_TRUE(platform::WritePng(path, source)) << c.layout.name;

    std::vector<std::uint32_t> read;
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(platform::ReadPng(path, &read, &w, &h)) << c.layout.name;
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, 2);
    for (std::int32_t x = 0; x < width; ++x) {
      // Row 0 holds the samples in order and row 1 in reverse, so swapped or repeated rows fail.
      EXPECT_EQ(read[x], 0xff000000 | c.samples[x].colour) << c.layout.name << " " << x;
      EXPECT_EQ(read[width + x], 0xff000000 | c.samples[width - 1 - x].colour);
    }
  }
}

TEST(PngWriter, PicturesItCannotDescribeAreRefused) {
  const testsupport::TempDir dir;
  const std::string path = (dir / "refused.png").string();
  std::uint8_t pixels[64] = {};
  // A valid 4 by 2 r5g6b5 picture with a pitch of exactly 8 bytes; each case changes one field,
  // and the last write shows the unchanged source is accepted.
  const platform::PngSource good{pixels, 4, 2, 8, 2, 0xf800, 0x7e0, 0x1f};
  struct Case {
    const char* what;
    platform::PngSource source;
  };
  std::vector<Case> cases;
  auto with = [&](const char* what, auto change) {
    platform::PngSource source = good;
    change(source);
    cases.push_back({what, source});
  };
  with("no pixels", [](auto& s) { s.pixels = nullptr; });
  with("no width", [](auto& s) { s.width = 0; });
  with("negative height", [](auto& s) { s.height = -2; });
  with("one byte a pixel", [](auto& s) { s.bytesPerPixel = 1; });
  with("five bytes a pixel", [](auto& s) { s.bytesPerPixel = 5; });
  // Seven bytes is one short of four 2-byte pixels.
  with("pitch below the row", [](auto& s) { s.pitch = 7; });
  for (const Case& c : cases) EXPECT_FALSE(platform::WritePng(path, c.source)) << c.what;
  // Writing into a folder that does not exist fails rather than creating it.
  EXPECT_FALSE(platform::WritePng((dir / "missing/folder/x.png").string(), good));
  EXPECT_TRUE(platform::WritePng(path, good));
}

TEST(PngWriter, FilesThatAreNotPngAreNotRead) {
  const testsupport::TempDir dir;
  std::vector<std::uint32_t> pixels;
  std::int32_t w = 0, h = 0;
  EXPECT_FALSE(platform::ReadPng((dir / "absent.png").string(), &pixels, &w, &h));
  const auto text = dir.Write("text.png", "this is not a picture");
  EXPECT_FALSE(platform::ReadPng(text.string(), &pixels, &w, &h));

  // A real file cut short after its header.
  std::uint8_t raw[4 * 4 * 2] = {};
  const std::string whole = (dir / "whole.png").string();
  ASSERT_TRUE(platform::WritePng(whole, {raw, 4, 4, 8, 2, 0xf800, 0x7e0, 0x1f}));
  const std::string bytes = testsupport::ReadFile(whole);
  // Forty bytes keep the 8-byte signature and the whole 25-byte IHDR chunk, 33 bytes, but none of
  // the image data.
  const auto cut = dir.Write("cut.png", bytes.substr(0, 40));
  EXPECT_FALSE(platform::ReadPng(cut.string(), &pixels, &w, &h));
}

// A snapshot is written whole beside its name and put there: a link at the name is replaced, not
// written through, a FIFO is not waited on, and a folder there fails the write, leaving nothing.
TEST(PngWriter, WhatStandsAtTheNameIsNeverWrittenThroughOrWaitedOn) {
  const testsupport::TempDir dir;
  std::uint8_t raw[2 * 2 * 4] = {};
  const platform::PngSource source{raw, 2, 2, 8, 4, 0xff0000, 0xff00, 0xff};
  for (const testsupport::PlantedCase& c : testsupport::kPlantedCases) {
    SCOPED_TRACE(c.what);
    const auto victim = dir.Write("victim.txt", "untouched");
    const std::filesystem::path shot = dir / "shot.png";
    std::filesystem::remove_all(shot);
    ASSERT_TRUE(testsupport::Plant(c.kind, shot, victim));
    const bool folder = c.kind == testsupport::Planted::kFolder;
    // The write runs in a child given kHangSeconds, so a write blocked on a FIFO fails the check
    // instead of hanging the test; the child succeeds when the write fails for the folder case and
    // only for it.
    EXPECT_TRUE(testsupport::RunInChildWithin(testsupport::kHangSeconds, [&] {
      return platform::WritePng(shot.string(), source) != folder;
    }));
    EXPECT_EQ(testsupport::ReadFile(victim), "untouched");
    // symlink_status looks at the name itself, so a link left in place would not count as a
    // regular file.
    const bool regular = std::filesystem::is_regular_file(std::filesystem::symlink_status(shot));
    EXPECT_EQ(regular, !folder);
    std::vector<std::uint32_t> pixels;
    if (regular) {
      // ReadPng accepts null width and height pointers.
      EXPECT_TRUE(platform::ReadPng(shot.string(), &pixels, nullptr, nullptr));
    }
    // Only these two names remain, so no temporary file is left beside the snapshot, even when the
    // write fails.
    EXPECT_EQ(testsupport::FolderNames(dir.path()),
              (std::vector<std::string>{"shot.png", "victim.txt"}));
  }
}

}  // namespace
