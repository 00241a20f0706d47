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
  // The 18-byte TGA header holds the id length, colour-map type, image type, five colour-map bytes
  // and four origin bytes. Then come width and height as little-endian 16-bit values whose high
  // bytes stay 0, so sides above 255 need patching afterwards. Last come bits per pixel and the
  // descriptor.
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
  // The id field, here idLength bytes of 'x', sits between the header and the pixels, and the
  // reader must skip it.
  file.insert(file.end(), static_cast<std::size_t>(idLength), 'x');
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

TEST(PictureTest, TgaLayouts) {
  // Pixels (B, G, R): a = 1,2,3  b = 4,5,6  c = 7,8,9  d = 10,11,12, stored bottom row first
  // unless the descriptor says top-down.
  const std::vector<std::uint8_t> raw = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
  // Pixels read as 0xAARRGGBB: B, G, R of 1, 2, 3 give 0x030201, under an alpha of 0xFF when the
  // file holds none.
  const std::uint32_t a = 0xFF030201, b = 0xFF060504, c = 0xFF090807, d = 0xFF0C0B0A;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    std::vector<std::uint32_t> pixels;
    bool alpha;
  };
  // Descriptor bit 0x20 puts the first stored row at the top, and the low four bits count alpha
  // bits, so 0x28 keeps alpha 0x40 while 0x20 gives 0xFF. In type 10, packet 0x82 repeats one
  // pixel 3 times, running from row 0 into row 1, and 0x00 is a literal packet of one pixel.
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
  // Run packet 0x82 claims 3 pixels for a 2 x 1 picture, and literal packet 0x01 claims 2 pixels
  // but holds the bytes of only one. Palette type 1, 16 bits and a width of 0 are refused as well.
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

// A PNG of its signature and header chunk only, claiming the size given.
std::vector<std::uint8_t> PngHeader(std::uint32_t width, std::uint32_t height, int depth,
                                    int colourType) {
  // The PNG signature comes first, then the IHDR chunk's big-endian length 13 and its type.
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                    0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  for (std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8)
      file.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  file.insert(file.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colourType),
                           0, 0, 0, 0, 0, 0, 0});  // methods, then the chunk's check
  // The file holds 33 bytes at this point, so 36 zero bytes follow.
  file.resize(69, 0);                              // and a little more, as an IDAT would start
  return file;
}

TEST(PictureTest, HeadersClaimingMoreThanTheFileHoldsAreRefusedBeforeReading) {
  // Tiny files whose headers claim gigabytes: refused for their size, not read (which would
  // first allocate what the header claims).
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
  };
  // A 60000 x 60000 picture at four 8-bit channels claims 14.4 billion bytes, and 65535 x 65535 at
  // one bit claims about 537 million. Every file here is under 70 bytes; the 200 x 200 run-length
  // file holds a single 128-pixel packet for 40000 pixels.
  const Case cases[] = {
      {"PNG 60000 x 60000", PngHeader(60000, 60000, 8, 6)},
      {"PNG 65535 x 65535 at one bit", PngHeader(65535, 65535, 1, 0)},
      {"PNG 2000 x 2000 in 69 bytes", PngHeader(2000, 2000, 8, 2)},
      {"raw TGA 65535 x 65535", Tga(2, 0, 0, 32, 0, std::vector<std::uint8_t>(16, 0))},
      {"run-length TGA 65535 x 65535", Tga(10, 0, 0, 24, 0, std::vector<std::uint8_t>(16, 0))},
      {"run-length TGA 200 x 200 in 34 bytes", Tga(10, 200, 200, 24, 0, {0xFF, 1, 2, 3})},
  };
  // Each case is taken by value, so the side patch below changes only a copy.
  for (Case k : cases) {
    // Only TGA cases built with 0 x 0 sides qualify: a PNG starts with 0x89, and the 200 x 200
    // case has 200 at byte 12. Setting bytes 12 to 15 to 0xFF makes both sides 65535.
    if (k.file[0] != 0x89 && k.file[12] == 0) {  // TGA sides of 65535
      for (int at : {12, 13, 14, 15}) k.file[static_cast<std::size_t>(at)] = 0xFF;
    }
    std::string error;
    EXPECT_FALSE(ReadPicture(k.file, &error)) << k.what;
    // Checking the message makes a refusal for any other reason fail the test.
    EXPECT_NE(error.find("larger than its file can hold"), std::string::npos)
        << k.what << ": " << error;
  }
  // A plain picture of that shape still reads: a 128-pixel run fills 200 x 200 in 313 packets.
  std::vector<std::uint8_t> runs;
  // 0xFF repeats a pixel 128 times, so 312 packets give 39936 pixels, and 0xBF adds 64 to make
  // 40000, in a file of 18 + 313 x 4 = 1270 bytes.
  for (int i = 0; i < 312; ++i) runs.insert(runs.end(), {0xFF, 1, 2, 3});
  runs.insert(runs.end(), {0xBF, 1, 2, 3});  // the last 64 pixels
  std::string error;
  const std::optional<CPicture> picture = ReadPicture(Tga(10, 200, 200, 24, 0, runs), &error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->pixels.size(), 40000u);
}

TEST(PictureTest, PictureFilesNameWhatIsWrongWithThem) {
  testsupport::TempDir dir;
  std::string error;
  EXPECT_FALSE(ReadPictureFile(dir.path().string(), &error));
  EXPECT_EQ(error, "a folder, not a picture file");
  // Garbage named as a PNG is no TGA problem.
  const std::string garbage = dir.Write("hero.PNG", std::string(40, 'x')).string();
  EXPECT_FALSE(ReadPictureFile(garbage, &error));
  EXPECT_EQ(error, "not a PNG picture: its first bytes are not the PNG signature");
  EXPECT_FALSE(ReadPictureFile((dir.path() / "missing.png").string(), &error));
  EXPECT_EQ(error, "cannot open the picture");
}

// 7 x 5 pixels: an opaque frame whose corner pixels are transparent or half transparent.
CPicture Picture() {
  CPicture p;
  p.width = 7;
  p.height = 5;
  p.hasAlpha = true;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      // Only (0, 0) is fully transparent and only (6, 4) half transparent. Red grows by 0x10 per
      // column and blue by 0x18 per row without carrying, so (6, 4) is 0x8030A0.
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
  // The round trip through a PNG file must keep every pixel, alpha included.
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
      // The palette keeps five bits per channel, clearing each channel's low three bits.
      if (c.encoding == CVyxEncoding::kPalette) colour &= 0xF8F8F8;
      if (!wide) {
        // At 16 bits the colour is cut to 5:5:5, and the shift widens green to six bits with a 0
        // low bit. For example, 0x203040 gives 0x10C8 as 5:5:5 and 0x2188 as the drawn value.
        const std::uint32_t v555 =
            (colour >> 19 & 31) << 10 | (colour >> 11 & 31) << 5 | (colour >> 3 & 31);
        colour = (v555 & 0x1F) | ((v555 & 0xFFE0) << 1);
      }
      // Only the automatic encoding keeps the transparent corner out; the other encodings expect
      // pixel 0 drawn in its colour.
      const bool visible = !(masked && i == 0);
      const int x = i % 7, y = i / 7;
      VyxPoint point{x, y};
      // The collision test at the pixel must answer 1 exactly where the pixel is expected to be
      // drawn.
      EXPECT_EQ(Vyx_Collision(body.data(), &point, 0, 0, 0), visible ? 1 : 0) << i;
      if (wide) {
        // A fresh black 7 x 5 canvas is drawn for each pixel that is checked.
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
  // A one-row picture is refused even though every pixel in it is opaque.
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
