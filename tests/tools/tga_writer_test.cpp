/*
 * Tests the TGA writer. BuildTga turns a TgaPicture into an 18-byte header, the image id, the
 * colour map and the pixels, or returns an empty string when the fields do not agree. Rows are
 * stored last-first unless topFirst is set. RunLengthEncode packs pixels into packets whose first
 * byte has the top bit set for a repeated pixel, and the pixel count minus one in the low seven
 * bits. WriteTga writes the bytes that BuildTga gives.
 */
#include "tools/tga_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

// Each int is narrowed to one char, so values must be 0 to 255.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(TgaWriter, HeaderIdAndColourMapPrecedeThePixels) {
  TgaPicture picture;
  picture.imageType = 1;
  picture.depth = 8;
  picture.width = 3;
  picture.height = 1;
  picture.topFirst = true;
  picture.imageId = "id";
  picture.mapEntryBits = 16;
  picture.mapFirst = 2;
  picture.mapEntries = Bytes({1, 2, 3, 4});
  picture.pixels = Bytes({7, 8, 9});
  const std::string file = BuildTga(picture);
  // The header bytes are: id length 2, a colour map present, image type 1, first map index 2, and
  // 2 map entries (4 bytes of 16-bit entries). Then 16 bits per entry, a zero origin, width 3,
  // height 1, depth 8, and descriptor 0x20 for top first.
  EXPECT_EQ(file, Bytes({2, 1, 1, 2, 0, 2, 0, 16, 0, 0, 0, 0, 3, 0, 1, 0, 8, 0x20}) + "id" +
                      Bytes({1, 2, 3, 4, 7, 8, 9}));
}

TEST(TgaWriter, BottomFirstStoresTheLastRowFirst) {
  TgaPicture picture;
  picture.depth = 16;
  picture.width = 1;
  picture.height = 3;
  picture.pixels = Bytes({1, 1, 2, 2, 3, 3});
  const std::string file = BuildTga(picture);
  ASSERT_EQ(file.size(), 18u + 6u);
  EXPECT_EQ(file[17], 0);  // no top-first bit
  // With three rows of one 2-byte pixel, bottom-first storage puts row 3 first.
  EXPECT_EQ(file.substr(18), Bytes({3, 3, 2, 2, 1, 1}));
}

// 130 equal pixels become a full run of 128 (0xff) plus a run of 2 (0x81). A lone pixel between
// runs becomes a one-pixel literal (0x00).
TEST(TgaWriter, RunLengthPackets) {
  const struct {
    const char* what;
    std::string pixels;
    std::string packets;
  } cases[] = {
      {"a run of four", "AAAA", Bytes({0x83}) + "A"},
      {"all different", "ABC", Bytes({0x02}) + "ABC"},
      {"runs around a single", "AABCC",
       Bytes({0x81}) + "A" + Bytes({0x00}) + "B" + Bytes({0x81}) + "C"},
      {"a run longer than a packet", std::string(130, 'Z'),
       Bytes({0xff}) + "Z" + Bytes({0x81}) + "Z"},
      {"nothing", std::string(), std::string()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunLengthEncode(c.pixels, 1), c.packets) << c.what;
  }
  std::string ramp;
  for (int i = 0; i < 129; ++i) ramp += static_cast<char>(i);
  // 129 distinct bytes give a literal of 128 (0x7f), then a literal of 1.
  EXPECT_EQ(RunLengthEncode(ramp, 1),
            Bytes({0x7f}) + ramp.substr(0, 128) + Bytes({0x00}) + ramp.substr(128));
  // Pixels of two bytes compare whole.
  EXPECT_EQ(RunLengthEncode("abab", 2), Bytes({0x81}) + "ab");
  EXPECT_EQ(RunLengthEncode("abac", 2), Bytes({0x01}) + "abac");
}

TEST(TgaWriter, RunLengthPicturesAreOneSequenceAcrossRows) {
  TgaPicture picture;
  picture.imageType = 10;
  picture.depth = 8;
  picture.width = 2;
  picture.height = 2;
  picture.topFirst = false;
  picture.pixels = "abbb";  // stored bottom row first: "bbab"
  // Stored bottom row first, the bytes "bbab" encode as a run of two b's and then a literal "ab".
  EXPECT_EQ(BuildTga(picture).substr(18), Bytes({0x81}) + "b" + Bytes({0x01}) + "ab");
}

TEST(TgaWriter, RefusesPicturesThatDoNotAddUp) {
  TgaPicture good;
  good.width = 2;
  good.height = 1;
  good.pixels = std::string(6, 'x');
  // With the picture's defaults, 2 by 1 pixels at 3 bytes each is accepted.
  ASSERT_FALSE(BuildTga(good).empty());

  TgaPicture shortPixels = good;
  shortPixels.pixels.pop_back();
  TgaPicture unknownType = good;
  unknownType.imageType = 3;
  TgaPicture badMap = good;
  badMap.mapEntries = "12";  // 24-bit entries take three bytes
  // The three pictures are refused for five pixel bytes instead of six, an image type of 3, and a
  // map of two bytes that is not whole entries.
  for (const TgaPicture* p : {&shortPixels, &unknownType, &badMap}) EXPECT_EQ(BuildTga(*p), "");

  testsupport::TempDir dir;
  EXPECT_TRUE(WriteTga(good, dir / "a.tga"));
  EXPECT_EQ(testsupport::ReadFile(dir / "a.tga"), BuildTga(good));
  // WriteTga also fails for a picture that BuildTga refuses.
  EXPECT_FALSE(WriteTga(shortPixels, dir / "b.tga"));
}

}  // namespace
