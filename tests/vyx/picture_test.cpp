// The encoder's front end: PNG and TGA pictures read into pixels (orientation, run-length
// packets, damaged files), and a picture turned into a sprite file that loads and draws.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tools/image_reader.h"
#include "tools/vyx_encoder.h"
#include "vyx_test_support.h"

namespace {

using namespace vyxtest;

// A TGA file: header, then the given pixel bytes.
std::vector<std::uint8_t> Tga(int type, int width, int height, int bits, int descriptor,
                              std::vector<std::uint8_t> data, int idLength = 0) {
  std::vector<std::uint8_t> file = {static_cast<std::uint8_t>(idLength),
                                    0,
                                    static_cast<std::uint8_t>(type),
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    static_cast<std::uint8_t>(width),
                                    0,
                                    static_cast<std::uint8_t>(height),
                                    0,
                                    static_cast<std::uint8_t>(bits),
                                    static_cast<std::uint8_t>(descriptor)};
  file.insert(file.end(), static_cast<std::size_t>(idLength), 'x');
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

TEST(PictureTest, TgaLayouts) {
  // Pixels (B, G, R): a = 1,2,3  b = 4,5,6  c = 7,8,9  d = 10,11,12, stored bottom row first
  // unless the descriptor says top-down.
  const std::vector<std::uint8_t> raw = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
  const std::uint32_t a = 0xFF030201, b = 0xFF060504, c = 0xFF090807, d = 0xFF0C0B0A;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    std::vector<std::uint32_t> pixels;
    bool alpha;
  };
  const Case cases[] = {
      {"raw, bottom-up", Tga(2, 2, 2, 24, 0, raw), {a, b, c, d}, false},
      {"raw, top-down", Tga(2, 2, 2, 24, 0x20, raw), {c, d, a, b}, false},
      {"raw with an id field", Tga(2, 2, 2, 24, 0, raw, 5), {a, b, c, d}, false},
      {"run-length: a run across rows and a literal packet",
       Tga(10, 2, 2, 24, 0x20, {0x82, 1, 2, 3, 0x00, 4, 5, 6}),
       {a, a, a, b},
       false},
      {"32 bits with alpha", Tga(2, 1, 1, 32, 0x28, {1, 2, 3, 0x40}), {0x40030201}, true},
      {"32 bits without alpha bits", Tga(2, 1, 1, 32, 0x20, {1, 2, 3, 0x40}), {0xFF030201}, false},
  };
  for (const Case& k : cases) {
    std::string error;
    const std::optional<CPicture> picture = ReadPicture(k.file, &error);
    ASSERT_TRUE(picture) << k.what << ": " << error;
    EXPECT_EQ(picture->pixels, k.pixels) << k.what;
    EXPECT_EQ(picture->hasAlpha, k.alpha) << k.what;
  }
}

TEST(PictureTest, DamagedPicturesAreRefused) {
  const std::vector<std::uint8_t> raw = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
  };
  const Case cases[] = {
      {"short header", {0, 0, 2}},
      {"cut pixels", Tga(2, 2, 2, 24, 0, {7, 8, 9, 10, 11})},
      {"id field past the end", Tga(2, 1, 1, 24, 0, {}, 9)},
      {"run past the picture", Tga(10, 2, 1, 24, 0, {0x82, 1, 2, 3})},
      {"run data cut", Tga(10, 2, 1, 24, 0, {0x01, 1, 2, 3})},
      {"palettised", Tga(1, 2, 2, 8, 0, raw)},
      {"16 bits", Tga(2, 2, 1, 16, 0, {1, 2, 3, 4})},
      {"empty", Tga(2, 0, 2, 24, 0, {})},
      {"PNG signature only", png},
  };
  for (const Case& k : cases) {
    std::string error;
    EXPECT_FALSE(ReadPicture(k.file, &error)) << k.what;
    EXPECT_FALSE(error.empty()) << k.what;
  }
}

// 7 x 5 pixels: an opaque frame whose corner pixels are transparent or half transparent.
CPicture Picture() {
  CPicture p;
  p.width = 7;
  p.height = 5;
  p.hasAlpha = true;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      const std::uint32_t alpha = (x == 0 && y == 0) ? 0 : (x == 6 && y == 4) ? 0x80 : 0xFF;
      p.pixels.push_back(alpha << 24 |
                         static_cast<std::uint32_t>(0x203040 + x * 0x100000 + y * 0x18));
    }
  }
  return p;
}

TEST(PictureTest, PngPicturesBecomeSpritesThatDrawAsThePicture) {
  testsupport::TempDir dir;
  const std::string path = (dir / "picture.png").string();
  const CPicture original = Picture();
  ASSERT_TRUE(WritePngFile(path, original));
  std::string error;
  const std::optional<CPicture> read = ReadPictureFile(path, &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->pixels, original.pixels);
  EXPECT_TRUE(read->hasAlpha);

  struct Case {
    CVyxEncoding encoding;
    int depth, loadMode;
  };
  const Case cases[] = {{CVyxEncoding::kAuto, 32, 2},
                        {CVyxEncoding::kAuto, 16, 0},
                        {CVyxEncoding::kOpaque, 32, 2},
                        {CVyxEncoding::kPalette, 32, 2},
                        {CVyxEncoding::kBrightness, 32, 2}};
  for (const Case& c : cases) {
    const std::optional<std::string> file = EncodeVyxFile(*read, c.encoding, c.depth, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->substr(0, 8), "VYXZELK ");
    InitMode(c.loadMode);
    std::vector<std::uint8_t> body;
    ASSERT_EQ(LoadFile(*file, body, false), VYX_OK);
    // Drawn over black: every pixel that is not transparent shows its colour (a blend pixel
    // adds nothing to black). The mask keeps the transparent corner.
    const bool masked = c.encoding == CVyxEncoding::kAuto;
    const bool wide = c.loadMode == 2;
    for (int i = 0; i < 35; ++i) {
      std::uint32_t colour = original.pixels[i] & 0xFFFFFF;
      if (c.encoding == CVyxEncoding::kPalette) colour &= 0xF8F8F8;
      if (!wide) {
        const std::uint32_t v555 =
            (colour >> 19 & 31) << 10 | (colour >> 11 & 31) << 5 | (colour >> 3 & 31);
        colour = (v555 & 0x1F) | ((v555 & 0xFFE0) << 1);
      }
      const bool visible = !(masked && i == 0);
      const int x = i % 7, y = i / 7;
      VyxPoint point{x, y};
      EXPECT_EQ(Vyx_Collision(body.data(), &point, 0, 0, 0), visible ? 1 : 0) << i;
      if (wide) {
        Canvas<std::uint32_t> canvas(7, 5, 0);
        Vyx_Aff(body.data(), canvas.Whole(), 0, 0, 0);
        EXPECT_EQ(canvas.At(x, y), visible ? colour : 0u) << i;
      } else {
        Canvas<std::uint16_t> canvas(7, 5, 0);
        Vyx_Aff(body.data(), canvas.Whole(), 0, 0, 0);
        EXPECT_EQ(canvas.At(x, y), visible ? colour : 0u) << i;
      }
    }
  }
}

TEST(PictureTest, PicturesWithoutAFrameAreRefused) {
  CPicture line;
  line.width = 5;
  line.height = 1;
  line.pixels.assign(5, 0xFFFFFFFF);
  std::string error;
  EXPECT_FALSE(EncodeVyxFile(line, CVyxEncoding::kOpaque, 32, &error));
  EXPECT_FALSE(error.empty());
  CPicture clear = Picture();
  for (std::uint32_t& p : clear.pixels) p &= 0x00FFFFFF;
  EXPECT_FALSE(EncodeVyxFile(clear, CVyxEncoding::kMask, 32, &error)) << "no visible pixel";
  EXPECT_FALSE(EncodeVyxFile(Picture(), CVyxEncoding::kMask, 24, &error)) << "depth 24";
}

}  // namespace
