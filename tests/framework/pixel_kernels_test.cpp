/*
 * Checks the frame enlargers, cross-fades, alpha blends and dithering converters. Most tests run
 * each vector kernel and its ScalarKernels counterpart on the same seeded random input and require
 * identical bytes. Hand-worked examples pin down exact pixel values. Destinations are Target
 * buffers filled with a canary byte, so a test can tell which pixels a kernel wrote. Enlarger
 * sources are 640 pixels wide and are processed in bands of bandIn source rows that become bandOut
 * output rows.
 */
#include "framework/pixel_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Default fill for every Target byte. A kernel may legitimately write a pixel whose bytes all
// equal it, which is why the first enlarger test also uses a second canary.
constexpr std::uint8_t kCanary = 0x5c;

// Only the low 8 bits of each generator output are kept. Each test seeds its own generator, so a
// failure repeats exactly.
std::vector<std::uint8_t> RandomBytes(std::size_t count, std::mt19937& random) {
  std::vector<std::uint8_t> bytes(count);
  for (auto& b : bytes) b = std::uint8_t(random());
  return bytes;
}

// A destination of rows x pitch pixels, every byte the canary to start with.
struct Target {
  // Size is rows * pitch * bytes, so pitch counts pixels, not bytes. For example, 17 rows at pitch
  // 813 with 2-byte pixels gives 27,642 bytes.
  Target(std::uint32_t rows, std::int32_t pitch, int bytes, std::uint8_t canary = kCanary)
      : pitch(pitch),
        bytes(bytes),
        canary(canary),
        pixels(std::size_t(rows) * pitch * bytes, canary) {}

  // Copies the pixel's bytes into the start of a zeroed word. A 2-byte pixel therefore reads with
  // the upper half of the result 0.
  std::uint32_t Get(int x, int y) const {
    std::uint32_t v = 0;
    std::memcpy(&v, pixels.data() + (std::size_t(y) * pitch + x) * bytes, std::size_t(bytes));
    return v;
  }
  // Rows and columns touched: the pixels whose bytes are no longer all the canary.
  bool Touched(int x, int y) const {
    // The offset is computed in size_t, as in Get, so large frames do not overflow int.
    const std::uint8_t* p = pixels.data() + (std::size_t(y) * pitch + x) * bytes;
    for (int i = 0; i < bytes; ++i) {
      if (p[i] != canary) return true;
    }
    return false;
  }

  // Counted in pixels. It may exceed the written width to leave a gap at the end of each row.
  std::int32_t pitch;
  int bytes;
  // Kept so Touched compares against the same value the buffer was filled with.
  std::uint8_t canary;
  std::vector<std::uint8_t> pixels;
};

using Enlarger = void (*)(const void*, void*, std::uint32_t, std::int32_t);

// Pairs a vector kernel with its plain twin. bandIn source rows become bandOut output rows: 4 to 5
// for the 800-wide forms (640 * 5 / 4 = 800) and 5 to 8 for the 1024-wide forms (640 * 8 / 5 =
// 1024). inBytes and outBytes are bytes per pixel.
struct EnlargerCase {
  const char* name;
  Enlarger vector;
  Enlarger plain;
  int inBytes;
  int outBytes;
  int outWidth;
  int bandIn;
  int bandOut;
};

const EnlargerCase kEnlargers[] = {
    {"555 to 800", ScaleVideoFrame555To800, ScalarKernels::ScaleVideoFrame555To800, 2, 2, 800, 4,
     5},
    {"24 to 565 800", ScaleVideoFrame565To800, ScalarKernels::ScaleVideoFrame565To800, 3, 2, 800, 4,
     5},
    {"24 to 32 800", ScaleVideoFrame32To800, ScalarKernels::ScaleVideoFrame32To800, 3, 4, 800, 4,
     5},
    {"555 to 1024", ScaleVideoFrame555To1024, ScalarKernels::ScaleVideoFrame555To1024, 2, 2, 1024,
     5, 8},
    {"565 to 1024", ScaleVideoFrame565To1024, ScalarKernels::ScaleVideoFrame565To1024, 2, 2, 1024,
     5, 8},
    {"32 to 1024", ScaleVideoFrame32To1024, ScalarKernels::ScaleVideoFrame32To1024, 4, 4, 1024, 5,
     8},
    {"565 to 800 from 565", ScaleVideoFrame565To800From565,
     ScalarKernels::ScaleVideoFrame565To800From565, 2, 2, 800, 4, 5},
    {"32 to 800 from 32", ScaleVideoFrame32To800From32, ScalarKernels::ScaleVideoFrame32To800From32,
     4, 4, 800, 4, 5},
};

// For the 800-wide cases, 4 * 3 + 2 = 14 source rows form three whole bands and 15 output rows.
// The two leftover rows, the two extra target rows and the 13 pitch columns past outWidth must all
// stay canary.
TEST(Enlargers, VectorAndPlainAgreeOnRandomFramesAndWriteOnlyWholeBands) {
  std::mt19937 random(5);
  for (const EnlargerCase& c : kEnlargers) {
    // Two extra source rows that make no band; a pitch wider than the output.
    const std::uint32_t rows = std::uint32_t(c.bandIn * 3 + 2);
    // The source is 640 pixels wide with no row padding.
    const std::vector<std::uint8_t> frame =
        RandomBytes(std::size_t(640) * rows * c.inBytes, random);
    const std::int32_t pitch = c.outWidth + 13;
    const std::uint32_t outRows = std::uint32_t(c.bandOut * 3);
    Target fast(outRows + 2, pitch, c.outBytes);
    Target plain(outRows + 2, pitch, c.outBytes);
    Target other(outRows + 2, pitch, c.outBytes, 0xa3);  // no pixel can equal both canaries
    c.vector(frame.data(), fast.pixels.data(), rows, pitch);
    c.plain(frame.data(), plain.pixels.data(), rows, pitch);
    c.vector(frame.data(), other.pixels.data(), rows, pitch);
    EXPECT_EQ(fast.pixels, plain.pixels) << c.name;
    for (int y = 0; y < int(outRows) + 2; ++y) {
      for (int x = 0; x < pitch; ++x) {
        // A pixel counts as written if either canary was overwritten. Since vector and plain
        // output must be equal, a pixel matching one canary cannot hide. The written set must be
        // exactly the whole bands times outWidth columns.
        ASSERT_EQ(plain.Touched(x, y) || other.Touched(x, y), y < int(outRows) && x < c.outWidth)
            << c.name << " at " << x << "," << y;
      }
    }
  }
}

// Only the 4-byte outputs are checked. One band is enough, with the pitch equal to the output
// width, and every pixel's top byte must read 0.
TEST(Enlargers, ThirtyTwoBitOutputsHaveNoFourthByte) {
  std::mt19937 random(9);
  for (const EnlargerCase& c : kEnlargers) {
    if (c.outBytes != 4) continue;
    const std::vector<std::uint8_t> frame =
        RandomBytes(std::size_t(640) * c.bandIn * c.inBytes, random);
    Target out(std::uint32_t(c.bandOut), c.outWidth, 4);
    c.vector(frame.data(), out.pixels.data(), std::uint32_t(c.bandIn), c.outWidth);
    for (int y = 0; y < c.bandOut; ++y) {
      for (int x = 0; x < c.outWidth; ++x) ASSERT_EQ(out.Get(x, y) >> 24, 0u) << c.name;
    }
  }
}

// All four source rows are identical, so any vertical weighting leaves each column's value
// unchanged. The check then isolates how each group of four source pixels spreads over five output
// pixels.
TEST(Enlargers, FiveFourthsOf555Example) {
  // Every group: 0x0000 0x7fff 0x7fff 0x7fff.
  std::vector<std::uint16_t> frame(640 * 4);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = i % 4 == 0 ? 0 : 0x7fff;
  // The vector and plain kernels must both produce the same hand-written values.
  for (Enlarger enlarge : {ScaleVideoFrame555To800, ScalarKernels::ScaleVideoFrame555To800}) {
    Target out(5, 800, 2);
    enlarge(frame.data(), out.pixels.data(), 4, 800);
    for (int y = 0; y < 5; ++y) {
      // 160 groups of five output pixels fill the 800-pixel row.
      for (int group = 0; group < 160; ++group) {
        // Output 0 keeps the black pixel, outputs 2 to 4 carry the white pixels, and output 1
        // falls between black and white.
        const std::uint32_t expected[] = {0x0000, 0x5ef7, 0x7fff, 0x7fff, 0x7fff};
        for (int k = 0; k < 5; ++k) ASSERT_EQ(out.Get(group * 5 + k, y), expected[k]) << y;
      }
    }
  }
}

TEST(Enlargers, FiveFourthsBlendsRowsAndKeepsBit15WithRed) {
  // Rows 0 and 3 of the band are black, 1 and 2 white with bit 15: the vertical weights show.
  std::vector<std::uint16_t> frame(640 * 4, 0);
  // Rows 1 and 2 of the band start at pixel offsets 640 and 1280. 0xffff sets bit 15 along with
  // all three channels.
  for (int x = 0; x < 640; ++x) frame[640 + x] = frame[1280 + x] = 0xffff;
  for (Enlarger enlarge : {ScaleVideoFrame555To800, ScalarKernels::ScaleVideoFrame555To800}) {
    Target out(5, 800, 2);
    enlarge(frame.data(), out.pixels.data(), 4, 800);
    // Channels (blue, green, red of 6 bits): R1 = 3/4 white, R2 white, R3 = 3/4 white.
    const std::uint32_t threeQuarters = 23 | 23 << 5 | 47 << 10;
    // Output rows 0 and 4 stay black, and row 2 keeps 0xffff, bit 15 included. Rows 1 and 3 both
    // take the same partial blend.
    const std::uint32_t expected[] = {0, threeQuarters, 0xffff, threeQuarters, 0};
    // Every source row is uniform, so column 17 stands for any column.
    for (int y = 0; y < 5; ++y) EXPECT_EQ(out.Get(17, y), expected[y]) << y;
  }
}

// Only output columns 0, 2, 5 and 7 of each eight, in output rows 0, 2, 5 and 7 of each band, must
// equal a source pixel exactly. The other positions are not checked here.
TEST(Enlargers, EightFifthsCopiesFourOfEveryFivePixels) {
  std::mt19937 random(1);
  const std::vector<std::uint8_t> bytes = RandomBytes(640 * 480 * 2, random);
  std::vector<std::uint16_t> frame(640 * 480);
  // The random bytes are reused as 16-bit pixels in host byte order.
  std::memcpy(frame.data(), bytes.data(), bytes.size());
  for (Enlarger enlarge : {ScaleVideoFrame555To1024, ScalarKernels::ScaleVideoFrame555To1024,
                           ScaleVideoFrame565To1024, ScalarKernels::ScaleVideoFrame565To1024}) {
    Target out(768, 1024, 2);
    enlarge(frame.data(), out.pixels.data(), 480, 1024);
    // Rows 0, 2, 5 and 7 of a band copy enlarged rows 0, 1, 3 and 4 (source rows likewise).
    const int copiedRows[][2] = {{0, 0}, {2, 1}, {5, 3}, {7, 4}};
    // Band 95 is the last: 96 bands * 5 = 480 source rows and 96 * 8 = 768 output rows. Group 127
    // is likewise the last of 128 groups, since 128 * 5 = 640 and 128 * 8 = 1024.
    for (int band : {0, 37, 95}) {
      for (const auto& [outRow, inRow] : copiedRows) {
        for (int group : {0, 1, 64, 127}) {
          // For example, band 37, source row 3, group 64 starts at pixel (185 + 3) * 640 + 320.
          const std::uint16_t* row = frame.data() + (band * 5 + inRow) * 640 + group * 5;
          const int y = band * 8 + outRow;
          EXPECT_EQ(out.Get(group * 8 + 0, y), row[0]);
          EXPECT_EQ(out.Get(group * 8 + 2, y), row[1]);
          EXPECT_EQ(out.Get(group * 8 + 5, y), row[3]);
          EXPECT_EQ(out.Get(group * 8 + 7, y), row[4]);
        }
      }
    }
  }
}

// The Full forms take no row count and must match their banded counterpart given all 480 rows. The
// 565-to-800 Full form is paired with the From565 variant, whose input is 2-byte pixels like the
// others here.
TEST(Enlargers, FullFormsUseTheWholeFrame) {
  std::mt19937 random(2);
  const std::vector<std::uint8_t> frame = RandomBytes(640 * 480 * 2, random);
  const struct {
    void (*full)(const void*, void*, std::int32_t);
    Enlarger counterpart;
    int width, height;
  } cases[] = {{ScaleVideoFrame555To800Full, ScaleVideoFrame555To800, 800, 600},
               {ScaleVideoFrame565To800Full, ScaleVideoFrame565To800From565, 800, 600},
               {ScaleVideoFrame555To1024Full, ScaleVideoFrame555To1024, 1024, 768},
               {ScaleVideoFrame565To1024Full, ScaleVideoFrame565To1024, 1024, 768}};
  for (const auto& c : cases) {
    Target full(std::uint32_t(c.height), c.width, 2);
    Target counterpart(std::uint32_t(c.height), c.width, 2);
    c.full(frame.data(), full.pixels.data(), c.width);
    c.counterpart(frame.data(), counterpart.pixels.data(), 480, c.width);
    EXPECT_EQ(full.pixels, counterpart.pixels);
  }
}

// Two threads each run the vector kernel 20 times on different frames at once. If concurrent calls
// interfered, an output would differ from its precomputed plain result.
TEST(Enlargers, EachThreadHasItsOwnWorkArea) {
  std::mt19937 random(4);
  const std::vector<std::uint8_t> a = RandomBytes(640 * 480 * 2, random);
  const std::vector<std::uint8_t> b = RandomBytes(640 * 480 * 2, random);
  Target expectedA(600, 800, 2), expectedB(600, 800, 2);
  ScalarKernels::ScaleVideoFrame555To800(a.data(), expectedA.pixels.data(), 480, 800);
  ScalarKernels::ScaleVideoFrame555To800(b.data(), expectedB.pixels.data(), 480, 800);
  bool sameA = true;
  bool sameB = true;
  // Each thread writes only its own flag, and the loop stops at the first mismatch.
  const auto run = [](const std::vector<std::uint8_t>& frame, const Target& expected, bool& same) {
    for (int i = 0; i < 20 && same; ++i) {
      Target out(600, 800, 2);
      ScaleVideoFrame555To800(frame.data(), out.pixels.data(), 480, 800);
      same = out.pixels == expected.pixels;
    }
  };
  std::thread first(run, std::cref(a), std::cref(expectedA), std::ref(sameA));
  std::thread second(run, std::cref(b), std::cref(expectedB), std::ref(sameB));
  first.join();
  second.join();
  EXPECT_TRUE(sameA);
  EXPECT_TRUE(sameB);
}

using Blend = void (*)(const void*, void*, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::int32_t);

// Covers the cross-fades, which take a factor, and the alpha blends and dithering converters,
// which do not. Every width here must give identical bytes from both forms, including widths that
// leave a tail after the vector steps.
TEST(Blends, VectorAndPlainAgreeOnEveryWidth) {
  std::mt19937 random(6);
  const struct {
    const char* name;
    Blend vector;
    Blend plain;
    int inBytes, outBytes;
  } fades[] = {{"fade 32", CrossFade32, ScalarKernels::CrossFade32, 4, 4},
               {"fade 565", CrossFade565, ScalarKernels::CrossFade565, 2, 2},
               {"fade 555", CrossFade555, ScalarKernels::CrossFade555, 2, 2}};
  const struct {
    const char* name;
    void (*vector)(const void*, void*, std::uint32_t, std::uint32_t, std::int32_t);
    void (*plain)(const void*, void*, std::uint32_t, std::uint32_t, std::int32_t);
    int inBytes, outBytes;
  } others[] = {
      {"alpha 32", AlphaBlend32, ScalarKernels::AlphaBlend32, 4, 4},
      {"alpha 565", AlphaBlend32To565, ScalarKernels::AlphaBlend32To565, 4, 2},
      {"dither 555", ConvertRgb32To555, ScalarKernels::ConvertRgb32To555, 4, 2},
      {"dither 565", ConvertRgb32To565, ScalarKernels::ConvertRgb32To565, 4, 2},
  };
  // Widths that are no multiple of the vector width end in the plain code.
  for (const std::uint32_t width : {1u, 2u, 3u, 7u, 8u, 13u, 64u, 641u}) {
    const std::uint32_t rows = 6;
    // Five spare pixels per row leave a gap after each row's width.
    const std::int32_t pitch = std::int32_t(width) + 5;
    for (const auto& f : fades) {
      const std::vector<std::uint8_t> source =
          RandomBytes(std::size_t(width) * rows * f.inBytes, random);
      const std::vector<std::uint8_t> start =
          RandomBytes(std::size_t(pitch) * rows * f.outBytes, random);
      // Includes factors above 256 and values with bits above the low 16. Whatever a kernel does
      // with them, both forms must agree.
      for (const std::uint32_t factor : {0u, 1u, 128u, 255u, 256u, 0x10080u, 4000u}) {
        std::vector<std::uint8_t> fast = start;
        std::vector<std::uint8_t> plain = start;
        f.vector(source.data(), fast.data(), factor, width, rows, pitch);
        f.plain(source.data(), plain.data(), factor, width, rows, pitch);
        ASSERT_EQ(fast, plain) << f.name << " width " << width << " factor " << factor;
        // Bytes between rows are left alone.
        for (std::uint32_t y = 0; y < rows; ++y) {
          // The gap bytes run from width * outBytes up to pitch * outBytes in each row and must
          // keep their random starting values.
          for (std::size_t i = std::size_t(width) * f.outBytes; i < std::size_t(pitch) * f.outBytes;
               ++i) {
            ASSERT_EQ(plain[y * pitch * f.outBytes + i], start[y * pitch * f.outBytes + i]);
          }
        }
      }
    }
    // These kernels have no factor. Their row gaps are covered by comparing the whole buffers.
    for (const auto& o : others) {
      const std::vector<std::uint8_t> source =
          RandomBytes(std::size_t(width) * rows * o.inBytes, random);
      const std::vector<std::uint8_t> start =
          RandomBytes(std::size_t(pitch) * rows * o.outBytes, random);
      std::vector<std::uint8_t> fast = start;
      std::vector<std::uint8_t> plain = start;
      o.vector(source.data(), fast.data(), width, rows, pitch);
      o.plain(source.data(), plain.data(), width, rows, pitch);
      ASSERT_EQ(fast, plain) << o.name << " width " << width;
    }
  }
}

// Fades one pixel with width, rows and pitch all 1. For 2-byte formats the mask drops whatever the
// upper half of the 32-bit d holds.
std::uint32_t FadeOne(Blend fade, std::uint32_t source, std::uint32_t destination,
                      std::uint32_t factor, int bytes) {
  std::uint32_t s = source;
  std::uint32_t d = destination;
  fade(&s, &d, factor, 1, 1, 1);
  return bytes == 2 ? d & 0xffff : d;
}

// In the factor 128 case, each channel ends at 0x7f whether it rises from 0 or falls from 255.
TEST(Blends, CrossFadeExamples) {
  const struct {
    const char* what;
    Blend fade;
    int bytes;
    std::uint32_t source, destination, factor, expected;
  } cases[] = {
      {"32, factor 0 keeps", CrossFade32, 4, 0xffffffff, 0x12345678, 0, 0x12345678},
      {"32, factor 128 between 0 and 255", CrossFade32, 4, 0x00ff00ff, 0xff00ff00, 128, 0x7f7f7f7f},
      {"32, factor 256 gives the source", CrossFade32, 4, 0x89abcdef, 0x01020304, 256, 0x89abcdef},
      {"32, factors above 256 count as 256", CrossFade32, 4, 0x89abcdef, 0x01020304, 999,
       0x89abcdef},
      {"32, only the low 16 bits of the factor", CrossFade32, 4, 0xffffffff, 0, 0x10000, 0},
      {"565, factor 0 clears green's low bit", CrossFade565, 2, 0, 0xffff, 0, 0xffdf},
      {"555, factor 255 from white", CrossFade555, 2, 0x7fff, 0x0000, 255, 0x7bde},
      {"555, bit 15 is dropped", CrossFade555, 2, 0xffff, 0xffff, 0, 0x7fff},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FadeOne(c.fade, c.source, c.destination, c.factor, c.bytes), c.expected) << c.what;
  }
}

// Each colour channel here lands halfway between source and destination, rounded down. Red 50 and
// 10 give 30, green 100 and 255 give 177, and blue 200 and 0 give 100.
TEST(Blends, AlphaBlendExamples) {
  std::uint32_t source = 0x803264c8;  // alpha 128; red 50, green 100, blue 200
  std::uint32_t destination = 0x4d0aff00;
  AlphaBlend32(&source, &destination, 1, 1, 1);
  EXPECT_EQ(destination, (64u << 24) | (30u << 16) | (177u << 8) | 100u);

  std::uint16_t screen = 0xffff;  // widened: 248, 252, 248
  std::uint32_t opaque = 0xff000000;
  AlphaBlend32To565(&opaque, &screen, 1, 1, 1);
  // (248 * 1 + 0 * 255) / 256 = 0 for every channel.
  EXPECT_EQ(screen, 0);
}

// Every source pixel is the same, so the outputs differ only by their dither offsets. The table
// row depends on how many rows remain, and the column on the pixel's position in the row.
TEST(Dither, OffsetsFollowTheRowsLeftAndThePosition) {
  // One pixel (blue 100, green 150, red 200) in rows of four, three rows.
  std::vector<std::uint32_t> source(12, 0x00c89664);
  std::vector<std::uint16_t> out555(12), out565(12);
  ConvertRgb32To555(source.data(), out555.data(), 4, 3, 4);
  ConvertRgb32To565(source.data(), out565.data(), 4, 3, 4);
  for (int y = 0; y < 3; ++y) {
    // With three rows, row 0 reads table row 3, row 1 reads table row 2 and row 2 reads table row
    // 1.
    const auto& offsets = kDitherTable[(3 - y) % 4];
    for (int x = 0; x < 4; ++x) {
      const int b = 100 + offsets[x][0] - 3;
      const int g = 150 + offsets[x][1] - 3;
      const int r = 200 + offsets[x][2] - 3;
      // For example, row 2, pixel 0 has offsets 7, 6 and 3. Blue gives 100 + 7 - 3 = 104 and 104
      // >> 3 = 13; green gives 153 >> 3 = 19; red gives 200 >> 3 = 25.
      EXPECT_EQ(out555[y * 4 + x], (b >> 3) | (g >> 3) << 5 | (r >> 3) << 10) << x << "," << y;
      EXPECT_EQ(out565[y * 4 + x], (b >> 3) | (g >> 2) << 5 | (r >> 3) << 11) << x << "," << y;
    }
  }
  // Row 1 of the table, position 0: 7/6/3.
  EXPECT_EQ(out555[2 * 4], 13 | 19 << 5 | 25 << 10);

  // The sum stops at 255 before 3 is taken off; 0 stays 0.
  std::uint32_t white = 0xffffff;
  std::uint32_t black = 0;
  std::uint16_t result = 1;
  ConvertRgb32To565(&white, &result, 1, 1, 1);
  EXPECT_EQ(result, (252 >> 3) | (252 >> 2) << 5 | (252 >> 3) << 11);
  ConvertRgb32To565(&black, &result, 1, 1, 1);
  // A single row reads table row 1, whose first entry is 7, 6, 3. Black gives 4 >> 3 = 0, 3 >> 2 =
  // 0 and 0, so the result is 0.
  EXPECT_EQ(result, (7 - 3) >> 3 | ((6 - 3) >> 2) << 5 | 0);
}

// The memcmp needs kDitherTable to be laid out as 4 x 4 x 3 bytes, in the order listed.
TEST(Dither, TheTableHoldsTheOffsets) {
  const std::uint8_t expected[4][4][3] = {
      {{2, 2, 5}, {4, 6, 3}, {7, 4, 7}, {1, 2, 1}},
      {{7, 6, 3}, {2, 2, 5}, {1, 2, 1}, {4, 6, 4}},
      {{7, 3, 7}, {0, 5, 0}, {5, 1, 2}, {3, 4, 6}},
      {{0, 5, 0}, {6, 3, 6}, {3, 7, 4}, {5, 1, 2}},
  };
  EXPECT_EQ(std::memcmp(kDitherTable, expected, sizeof expected), 0);
}

}  // namespace
