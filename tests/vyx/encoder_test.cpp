// The encoders: exact bodies of small images, trimming, the classes of pixels by alpha, long
// runs, odd lengths, the bound on what they write, the data exports, allocation failures, and a
// round trip through a sprite file, a load and a drawing.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "vyx_test_support.h"

namespace {

using namespace vyxtest;

// Little-endian bytes, as a body holds them.
class Bytes {
 public:
  Bytes& U8(std::initializer_list<int> values) {
    for (int v : values) m_Data.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& U16(std::initializer_list<std::uint32_t> values) {
    for (std::uint32_t v : values)
      U8({static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF)});
    return *this;
  }
  Bytes& U32(std::initializer_list<std::uint32_t> values) {
    for (std::uint32_t v : values) U16({v & 0xFFFF, v >> 16});
    return *this;
  }
  const std::vector<std::uint8_t>& data() const { return m_Data; }

 private:
  std::vector<std::uint8_t> m_Data;
};

// An output buffer of exactly the documented bound, so that any write past it is seen.
std::vector<std::uint8_t> Output(int w, int h) {
  return std::vector<std::uint8_t>(VYX_CREAT_BOUND(w, h), 0xEE);
}

std::vector<std::uint8_t> Head(const std::vector<std::uint8_t>& out, int32_t length) {
  return std::vector<std::uint8_t>(out.begin(), out.begin() + length);
}

// The first n code bytes of row r of an encoded direct-colour body.
std::vector<std::uint8_t> RowCodes(const std::vector<std::uint8_t>& body, int r, int n) {
  const std::uint8_t* frame = body.data() + 12;
  const int height = frame[2] | frame[3] << 8;
  const std::uint8_t* rows = frame + 8 + 4 * height;
  const std::uint8_t* row = rows + ReadLe32(frame + 8 + 4 * r);
  const std::uint8_t* codes = row + ReadLe32(row);
  return std::vector<std::uint8_t>(codes, codes + n);
}

// The body of a 4 x 3 image of colours 0x1000 to 0x100B, opaque, in mode 0.
std::vector<std::uint8_t> BodyOf74Bytes() {
  Bytes expected;
  expected.U32({0xB0, 1, 4}).U16({4, 3, 0, 0}).U32({0, 12, 24});
  expected.U32({36}).U16({0x1000, 0x1001, 0x1002, 0x1003});
  expected.U32({26}).U16({0x1004, 0x1005, 0x1006, 0x1007});
  expected.U32({16}).U16({0x1008, 0x1009, 0x100A, 0x100B});
  expected.U8({0x1C, 0x00, 0x1C, 0x00, 0x1C, 0x00});
  return expected.data();
}

TEST(EncoderTest, OpaqueImageWithMaskGives74Bytes) {
  InitMode(0);
  std::array<std::uint16_t, 12> image;
  for (int i = 0; i < 12; ++i) image[i] = static_cast<std::uint16_t>(0x1000 + i);
  const std::array<std::uint8_t, 12> mask = {255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255};
  std::vector<std::uint8_t> out = Output(4, 3);
  ASSERT_EQ(Vyx_CreatVyx(image.data(), mask.data(), out.data(), 4, 3, 0), 74);
  EXPECT_EQ(Head(out, 74), BodyOf74Bytes());
}

// What a frame must hold is the box left after trimming: the 74-byte image inside a transparent
// one 65,536 wide or high, anywhere in it, gives its 74 bytes, and so does a box 65,535 wide; a
// box of 65,536 (visible pixels that far apart) is one a frame header cannot hold.
TEST(EncoderTest, TheTrimmedBoxIsWhatAFrameMustHold) {
  InitMode(0);
  const struct {
    const char* what;
    int width, height;
    int left, top;  // where the 4 x 3 opaque image lies
    int farColumn;  // one more opaque column of the image's rows, or -1
    int32_t answer;
  } cases[] = {
      {"at the left of 65,536 columns", 65536, 3, 0, 0, -1, 74},
      {"in the middle of 65,536 columns", 65536, 3, 30000, 0, -1, 74},
      {"at the right of 65,536 columns", 65536, 3, 65532, 0, -1, 74},
      {"in 65,536 rows", 4, 65536, 0, 40000, -1, 74},
      {"a box 65,535 wide", 70000, 3, 100, 0, 100 + 65534, -1},
      {"a box 65,536 wide", 70000, 3, 100, 0, 100 + 65535, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t pixels = std::size_t(c.width) * std::size_t(c.height);
    std::vector<std::uint16_t> image(pixels, 0x7777);
    std::vector<std::uint8_t> mask(pixels, 0);
    for (int y = 0; y < 3; ++y) {
      const std::size_t row = std::size_t(c.top + y) * std::size_t(c.width);
      for (int x = 0; x < 4; ++x) {
        image[row + std::size_t(c.left + x)] = static_cast<std::uint16_t>(0x1000 + 4 * y + x);
        mask[row + std::size_t(c.left + x)] = 255;
      }
      if (c.farColumn >= 0) mask[row + std::size_t(c.farColumn)] = 255;
    }
    std::vector<std::uint8_t> out = Output(c.width, c.height);
    const int32_t answer =
        Vyx_CreatVyx(image.data(), mask.data(), out.data(), c.width, c.height, 0);
    if (c.answer == 74) {
      ASSERT_EQ(answer, 74);
      EXPECT_EQ(Head(out, 74), BodyOf74Bytes());
    } else if (c.answer == 0) {
      EXPECT_EQ(answer, 0);
    } else {
      EXPECT_GT(answer, 0);
      EXPECT_EQ(out[12] | out[13] << 8, 65535) << "the frame's width";
    }
  }
}

TEST(EncoderTest, EveryPixelClassGives78Bytes) {
  InitMode(0);
  // "Any" colours are 0x1111 x the pixel's number; the rest as the classes need them.
  std::array<std::uint16_t, 18> image;
  for (int i = 0; i < 18; ++i) image[i] = static_cast<std::uint16_t>(0x1111 * (i % 15 + 1));
  image[2] = 0x0421;                        // a blend whose green (16) sets its level
  image[6] = image[7] = image[8] = 0x0000;  // shade pixels
  const std::array<std::uint8_t, 18> mask = {0,   0,   128, 255, 255, 0,  //
                                             64,  64,  100, 255, 0,   0,  //
                                             255, 255, 255, 255, 255, 255};
  std::vector<std::uint8_t> out = Output(6, 3);
  ASSERT_EQ(Vyx_CreatVyx(image.data(), mask.data(), out.data(), 6, 3, 6), 78)
      << "a frame of 65 bytes counts as 66";
  Bytes expected;
  expected.U32({0xB0, 1, 4}).U16({6, 3, 0, 0}).U32({0, 10, 16});
  expected.U32({32}).U16({0x0421, image[3], image[4]});
  expected.U32({27}).U16({image[9]});
  expected.U32({27}).U16({image[12], image[13], image[14], image[15], image[16], image[17]});
  expected.U8({0x03, 0x01, 16, 0x07, 0x00});     // skip 2, blend, copy 2
  expected.U8({0x0E, 8, 0x04, 12, 0x00, 0x00});  // shade 2, shade 1, copy 1
  expected.U8({0x2C, 0x00});                     // copy 6
  EXPECT_EQ(Head(out, 77), expected.data());
}

TEST(EncoderTest, AlphaDecidesEachPixelsClassAndLevel) {
  InitMode(0);
  struct Case {
    const char* what;
    std::uint8_t mask;
    std::uint16_t colour;
    std::vector<std::uint8_t> codes;  // of row 0, after its copy pixel
  };
  const Case cases[] = {
      {"alpha 7 is transparent", 7, 0x1234, {0x04, 0x00}},
      {"alpha 8 blends at level 1", 8, 0x0021, {0x04, 0x01, 1, 0x02}},
      {"a bright channel raises the level", 8, 0x001F, {0x04, 0x01, 31, 0x02}},
      {"black at alpha 8 shades at level 1", 8, 0x0000, {0x04, 0x02, 1, 0x02}},
      {"black at 254 shades at level 31", 254, 0x0000, {0x04, 0x02, 31, 0x02}},
      {"alpha 255 copies", 255, 0x0000, {0x0C, 0x00}},
  };
  for (const Case& c : cases) {
    const std::array<std::uint16_t, 4> image = {0x1234, c.colour, 0x1234, 0x1234};
    const std::array<std::uint8_t, 4> mask = {255, c.mask, 255, 255};
    std::vector<std::uint8_t> out = Output(2, 2);
    ASSERT_GT(Vyx_CreatVyx(image.data(), mask.data(), out.data(), 2, 2, 0), 0) << c.what;
    EXPECT_EQ(RowCodes(out, 0, static_cast<int>(c.codes.size())), c.codes) << c.what;
  }
}

TEST(EncoderTest, BrightnessIsAlpha) {
  InitMode(2);
  // Red at 248 is opaque; red at 16 blends at level 2; black is transparent.
  const std::array<std::uint32_t, 4> image = {0x00F80000, 0x00100000, 0x00F80000, 0x00000007};
  std::vector<std::uint8_t> out = Output(2, 2);
  ASSERT_GT(Vyx_CreatAlpha(image.data(), out.data(), 2, 2, 0), 0);
  EXPECT_EQ(RowCodes(out, 0, 4), (std::vector<std::uint8_t>{0x04, 0x01, 2, 0x02}));
  EXPECT_EQ(RowCodes(out, 1, 2), (std::vector<std::uint8_t>{0x04, 0x00}));
  EXPECT_EQ(ReadLe32(out.data()), 0x130u);
  // Row 0's pixels follow its code offset.
  EXPECT_EQ(ReadLe32(out.data() + 12 + 8 + 8 + 4), 0x00F80000u);
  EXPECT_EQ(ReadLe32(out.data() + 12 + 8 + 8 + 8), 0x00100000u);
}

TEST(EncoderTest, TransparentMarginsAreTrimmedAway) {
  InitMode(2);
  // A 2 x 2 visible square at (2, 1) of a 5 x 4 image; the frame starts at its corner.
  std::array<std::uint32_t, 20> image{};
  image[1 * 5 + 2] = image[1 * 5 + 3] = image[2 * 5 + 2] = 0x00FFFFFF;
  image[2 * 5 + 3] = 0x00800000;
  std::vector<std::uint8_t> out = Output(5, 4);
  ASSERT_GT(Vyx_CreatAlpha(image.data(), out.data(), 5, 4, 5), 0);
  const std::uint8_t* frame = out.data() + 12;
  EXPECT_EQ(ReadLe16(frame), 2);
  EXPECT_EQ(ReadLe16(frame + 2), 2);
  EXPECT_EQ(ReadLe32(frame + 4), 0u) << "hot spot (0, 0)";
  // The same image opaque keeps every pixel.
  ASSERT_GT(Vyx_CreatBlock(image.data(), out.data(), 5, 4, 5), 0);
  EXPECT_EQ(ReadLe16(frame), 5);
  EXPECT_EQ(ReadLe16(frame + 2), 4);
}

TEST(EncoderTest, FramesNarrowerOrLowerThanTwoPixelsFail) {
  InitMode(0);
  std::array<std::uint8_t, 12> ring = {0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0};
  std::array<std::uint8_t, 12> none{};
  std::array<std::uint8_t, 12> column = {0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0};
  std::array<std::uint16_t, 12> image;
  image.fill(0x7FFF);
  std::vector<std::uint8_t> out = Output(4, 3);
  EXPECT_EQ(Vyx_CreatVyx(image.data(), ring.data(), out.data(), 4, 3, 0), 0) << "one row high";
  EXPECT_EQ(Vyx_CreatVyx(image.data(), none.data(), out.data(), 4, 3, 0), 0) << "transparent";
  EXPECT_EQ(Vyx_CreatVyx(image.data(), column.data(), out.data(), 4, 3, 0), 0) << "one column";
  EXPECT_EQ(Vyx_CreatBlock(image.data(), out.data(), 1, 3, 4), 0);
  EXPECT_EQ(Vyx_CreatBlock(image.data(), out.data(), 4, 1, 4), 0);
  EXPECT_EQ(Vyx_CreatBlockPal(image.data(), out.data(), 1, 2, 0), 0);
  EXPECT_GT(Vyx_CreatBlock(image.data(), out.data(), 2, 2, 4), 0);
}

TEST(EncoderTest, BadArgumentsAreRefused) {
  InitMode(2);
  std::array<std::uint32_t, 4> image{};
  std::array<std::uint8_t, 4> mask{};
  std::vector<std::uint8_t> out = Output(2, 2);
  EXPECT_EQ(Vyx_CreatVyx(image.data(), nullptr, out.data(), 2, 2, 0), 0);
  EXPECT_EQ(Vyx_CreatVyx(nullptr, mask.data(), out.data(), 2, 2, 0), 0);
  EXPECT_EQ(Vyx_CreatBlock(image.data(), nullptr, 2, 2, 0), 0);
  EXPECT_EQ(Vyx_CreatBlock(image.data(), out.data(), 2, 2, -1), 0);
  EXPECT_EQ(Vyx_CreatAlpha(image.data(), out.data(), -2, 2, 0), 0);
  EXPECT_EQ(Vyx_CreatBlockPal(image.data(), out.data(), 2, 0, 0), 0);
  // Sizes a frame header cannot hold, or whose body length would not fit the answer.
  std::vector<std::uint32_t> wide(65536 * 2, 0x00808080);
  std::vector<std::uint8_t> wideOut = Output(65536, 2);
  EXPECT_EQ(Vyx_CreatBlock(wide.data(), wideOut.data(), 65536, 2, 0), 0);
  EXPECT_EQ(Vyx_CreatBlockPal(image.data(), out.data(), 30000, 30000, 0), 0);
}

TEST(EncoderTest, LongRowsSplitByTheLengthEachPrefixLeaves) {
  InitMode(2);
  std::vector<std::uint32_t> image(300 * 2, 0x00808080);
  std::vector<std::uint8_t> out = Output(300, 2);
  ASSERT_GT(Vyx_CreatBlock(image.data(), out.data(), 300, 2, 0), 0);
  // Copy 64 from the row start (k 2), then copies of 128 and 108 after a copy (k 1).
  EXPECT_EQ(RowCodes(out, 1, 4), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xD7, 0x00}));
  EXPECT_EQ(ReadLe32(out.data()), 0x120u);
}

TEST(EncoderTest, OddFrameLengthsCountOneMoreByte) {
  InitMode(0);
  // Row 0: skip and copy (three code bytes); row 1: copy 2 (two): 35 bytes of frame.
  const std::array<std::uint16_t, 4> image = {0x1111, 0x2222, 0x3333, 0x4444};
  const std::array<std::uint8_t, 4> mask = {0, 255, 255, 255};
  std::vector<std::uint8_t> out = Output(2, 2);
  EXPECT_EQ(Vyx_CreatVyx(image.data(), mask.data(), out.data(), 2, 2, 0), 12 + 36);
  EXPECT_EQ(out[47], 0xEE) << "the counted byte is not written";
}

TEST(EncoderTest, WorstCaseImagesStayWithinTheBound) {
  std::mt19937 random(7);
  for (int mode : {0, 2}) {
    InitMode(mode);
    for (const auto& [w, h] :
         {std::pair{2, 2}, std::pair{7, 3}, std::pair{33, 9}, std::pair{300, 2}}) {
      // Every pixel of another class and alpha than its neighbours: the most runs and levels.
      std::vector<std::uint32_t> wide(static_cast<std::size_t>(w) * h);
      std::vector<std::uint16_t> narrow(wide.size());
      std::vector<std::uint8_t> mask(wide.size());
      for (std::size_t i = 0; i < wide.size(); ++i) {
        const std::uint32_t c = random();
        wide[i] = (i % 3 == 0) ? 0 : c & 0x00FFFFFF;
        narrow[i] = static_cast<std::uint16_t>(wide[i]);
        mask[i] = static_cast<std::uint8_t>(i % 2 == 0 ? 8 + i % 200 : 255);
      }
      mask[0] = mask[wide.size() - 1] = 255;  // no trimming
      const void* image = mode == 2 ? static_cast<const void*>(wide.data()) : narrow.data();
      const auto bound = static_cast<int32_t>(VYX_CREAT_BOUND(w, h));
      std::vector<std::uint8_t> out = Output(w, h);
      const int32_t results[] = {
          Vyx_CreatVyx(image, mask.data(), out.data(), w, h, 0),
          Vyx_CreatAlpha(image, out.data(), w, h, 0),
          Vyx_CreatBlock(image, out.data(), w, h, 0),
          Vyx_CreatBlockPal(wide.data(), out.data(), w, h, 0),
      };
      for (int32_t result : results) {
        EXPECT_GT(result, 0) << w << " x " << h << ", mode " << mode;
        EXPECT_LE(result, bound) << w << " x " << h << ", mode " << mode;
      }
    }
  }
}

TEST(EncoderTest, DataExportsDescribeTheEncodedBody) {
  struct Case {
    int mode;
    int which;  // 0 mask, 1 brightness, 2 opaque, 3 palette
    std::uint8_t alpha, colour;
  };
  const Case cases[] = {{0, 0, 1, 1}, {2, 1, 1, 2}, {1, 2, 0, 1}, {2, 2, 0, 2}, {0, 3, 0, 0}};
  std::array<std::uint32_t, 4> image;
  image.fill(0x00FFFFFF);
  std::array<std::uint8_t, 4> mask;
  mask.fill(255);
  for (const Case& c : cases) {
    InitMode(c.mode);
    nbvyx = 77;
    vyxpal = vyxombre = vyxcoord = 9;
    std::vector<std::uint8_t> out = Output(2, 2);
    switch (c.which) {
      case 0:
        Vyx_CreatVyx(image.data(), mask.data(), out.data(), 2, 2, 0);
        break;
      case 1:
        Vyx_CreatAlpha(image.data(), out.data(), 2, 2, 0);
        break;
      case 2:
        Vyx_CreatBlock(image.data(), out.data(), 2, 2, 0);
        break;
      default:
        Vyx_CreatBlockPal(image.data(), out.data(), 2, 2, 0);
        break;
    }
    EXPECT_EQ(vyxalpha, c.alpha) << c.which;
    EXPECT_EQ(vyxcol, c.colour) << c.which;
    EXPECT_EQ(vyxcomp, 1) << c.which;
    EXPECT_EQ(vyxpal + vyxombre + vyxcoord, 0) << c.which;
    EXPECT_EQ(nbvyx, 77u) << "not changed by the encoders";
  }
}

TEST(EncoderTest, AllocationFailuresAnswer7AndALaterCallSucceeds) {
  for (int mode : {0, 2}) {
    const VyxPixelFormat format = Format(mode);
    ASSERT_EQ(Vyx_Init(VYX_VERSION, &format, &Arena::Allocate), VYX_OK);
    std::array<std::uint32_t, 16> image;
    image.fill(0x00FFFFFF);
    std::array<std::uint8_t, 16> mask;
    mask.fill(255);
    std::vector<std::uint8_t> out = Output(4, 4);
    auto encode = [&](int which) {
      switch (which) {
        case 0:
          return Vyx_CreatVyx(image.data(), mask.data(), out.data(), 4, 4, 0);
        case 1:
          return Vyx_CreatAlpha(image.data(), out.data(), 4, 4, 0);
        case 2:
          return Vyx_CreatBlock(image.data(), out.data(), 4, 4, 0);
        default:
          return Vyx_CreatBlockPal(image.data(), out.data(), 4, 4, 0);
      }
    };
    for (int which = 0; which < 4; ++which) {
      Arena::fail = true;
      EXPECT_EQ(encode(which), VYX_ERR_MEMORY) << which << ", mode " << mode;
      Arena::fail = false;
      EXPECT_GT(encode(which), VYX_ERR_MEMORY) << which << ", mode " << mode;
    }
  }
  InitMode(0);
}

// Writes a body after a magic and loads it in the given mode.
std::vector<std::uint8_t> LoadEncoded(const std::vector<std::uint8_t>& out, int32_t length,
                                      int mode) {
  InitMode(mode);
  const std::string file = "VYXZELK " + std::string(out.begin(), out.begin() + length);
  std::vector<std::uint8_t> body;
  EXPECT_EQ(LoadFile(file, body, false), VYX_OK);
  return body;
}

TEST(EncoderTest, EncodedBodiesLoadAndDrawAsTheirImage) {
  // 6 x 4 pixels of many colours; alpha 0, a level between, or opaque.
  std::array<std::uint32_t, 24> image;
  std::array<std::uint8_t, 24> mask;
  for (int i = 0; i < 24; ++i) {
    image[i] = 0x00102030u * static_cast<std::uint32_t>(i % 7 + 1) + 0x00050505u * (i % 3);
    mask[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 0 : i % 5 == 1 ? 100 : 255);
  }
  mask[0] = 255;  // column 0 and row 0 stay: the frame starts at the image's corner
  struct Case {
    int encodeMode, loadMode;
    bool palette;
  };
  const Case cases[] = {{2, 2, false}, {2, 0, false}, {1, 0, false},
                        {1, 1, false}, {2, 2, true},  {0, 1, true}};
  for (const Case& c : cases) {
    InitMode(c.encodeMode);
    std::array<std::uint16_t, 24> narrow;
    for (int i = 0; i < 24; ++i) {
      const std::uint32_t p = image[i];
      narrow[i] =
          static_cast<std::uint16_t>((p >> 19 & 31) << 10 | (p >> 11 & 31) << 5 | (p >> 3 & 31));
    }
    std::vector<std::uint8_t> out = Output(6, 4);
    const int32_t length =
        c.palette ? Vyx_CreatBlockPal(image.data(), out.data(), 6, 4, 0)
                  : Vyx_CreatVyx(
                        c.encodeMode == 2 ? static_cast<const void*>(image.data()) : narrow.data(),
                        mask.data(), out.data(), 6, 4, 0);
    ASSERT_GT(length, 0);
    const std::vector<std::uint8_t> body = LoadEncoded(out, length, c.loadMode);
    // Over black a blend pixel shows its colour: each visible pixel is the image's, in the
    // loading mode's format; 8 distinct 5:5:5 colours quantise without loss.
    auto screen = [&](std::uint32_t p) -> std::uint32_t {
      if (c.loadMode == 2) return p;
      if (c.loadMode == 1 || c.encodeMode == 1) {
        const std::uint32_t v = (p >> 19 & 31) << 10 | (p >> 11 & 31) << 5 | (p >> 3 & 31);
        return c.loadMode == 0 ? ((v & 0x1F) | ((v & 0xFFE0) << 1)) : v;
      }
      return (p >> 19 & 31) << 11 | (p >> 10 & 63) << 5 | (p >> 3 & 31);
    };
    std::vector<std::uint32_t> drawn, expected;
    for (int i = 0; i < 24; ++i) {
      const bool visible = c.palette || mask[i] >= 8;
      const std::uint32_t colour = c.palette ? (image[i] & 0x00F8F8F8) : image[i];
      expected.push_back(visible ? screen(colour) : 0);
    }
    if (c.loadMode == 2) {
      Canvas<std::uint32_t> canvas(6, 4, 0);
      ASSERT_EQ(Vyx_Aff(body.data(), canvas.Whole(), 0, 0, 0), VYX_OK);
      drawn = canvas.All();
    } else {
      Canvas<std::uint16_t> canvas(6, 4, 0);
      ASSERT_EQ(Vyx_Aff(body.data(), canvas.Whole(), 0, 0, 0), VYX_OK);
      const std::vector<std::uint16_t> all = canvas.All();
      drawn.assign(all.begin(), all.end());
    }
    EXPECT_EQ(drawn, expected) << "encoded in mode " << c.encodeMode << ", loaded in mode "
                               << c.loadMode << (c.palette ? ", palettised" : "");
  }
}

}  // namespace
