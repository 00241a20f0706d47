// Bitmap files: the picture their headers announce must fit the bytes after the headers before
// the loader makes a surface of it.
#include "platform/picture/bitmap_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/temp_dir.h"

namespace {

// Header bytes in BMP layout: pixel data offset 54, info header size 40, then width, height, one
// plane, bits per pixel and compression. A negative height is stored in two's complement, marking
// rows from the top.
struct Header {
  std::uint8_t bytes[platform::kBitmapHeaderBytes] = {};

  Header(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression) {
    bytes[0] = 'B', bytes[1] = 'M';
    Put(10, 54, 4);
    Put(14, 40, 4);
    Put(18, std::uint32_t(width), 4);
    Put(22, std::uint32_t(height), 4);
    Put(26, 1, 2);
    Put(28, bits, 2);
    Put(30, compression, 4);
  }
  // Writes count bytes of value little-endian, lowest byte first.
  void Put(std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
  }
};

// Five 24-bit pixels take 15 bytes, padded to 16, so three rows need 48 bytes after the 54. For
// run-length data each row needs at least one two-byte code of up to 255 pixels: 4 rows of 255
// pixels fit in 8 bytes, while 256 pixels need two codes per row.
TEST(BitmapFile, APictureMustFitTheBytesAfterItsHeaders) {
  const struct {
    const char* what;
    Header header;
    std::uint64_t fileSize;
    bool fits;
  } cases[] = {
      // 24 bits: rows of 3 x width bytes padded to four.
      {"exactly the rows", Header(5, 3, 24, 0), 54 + 3 * 16, true},
      {"a byte short", Header(5, 3, 24, 0), 54 + 3 * 16 - 1, false},
      {"rows from the top", Header(5, -3, 24, 0), 54 + 3 * 16, true},
      {"a few bytes claiming gigabytes", Header(30000, 30000, 32, 0), 60, false},
      {"no width", Header(0, 3, 24, 0), 1000, false},
      {"no height", Header(5, 0, 24, 0), 1000, false},
      {"a file shorter than its header", Header(1, 1, 8, 0), 40, false},
      // Run-length codes: at most 255 pixels for two bytes.
      {"run-length, enough codes", Header(255, 4, 8, 1), 54 + 8, true},
      {"run-length, too few codes", Header(256, 4, 8, 1), 54 + 8, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::BitmapSizeFits(c.header.bytes, c.fileSize), c.fits) << c.what;
  }
}

// 30000 x 30000 pixels of 4 bytes claim about 3.6 GB in a 60-byte file; the refused load leaves
// the image's width at 7.
TEST(BitmapFile, AFileClaimingMoreThanItHoldsIsNotLoaded) {
  testsupport::TempDir dir;
  const Header header(30000, 30000, 32, 0);
  std::string file(reinterpret_cast<const char*>(header.bytes), sizeof header.bytes);
  file.resize(60, '\0');
  platform::BitmapImage image;
  image.width = 7;
  EXPECT_FALSE(platform::LoadBitmapFile(dir.Write("huge.bmp", file).string(), &image));
  EXPECT_EQ(image.width, 7);
}

}  // namespace
