/*
 * Checks the pixel-format layer against fixed expectations: every row of PixelFormatTable, id
 * lookup from field values, text descriptions, colour packing, mask width and shift, and
 * conversion to and from the DirectDraw pixel-format record. The named-format test walks
 * kNamedCases in step with PixelFormatTable, so both must list the same formats in the same order.
 * Round trips compare against a row's roundTrip value wherever the record cannot carry all of a
 * format's fields. Record builds the DirectDraw side of the conversion cases by hand.
 */
#include "framework/pixel_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <thread>

namespace {

using namespace PixelFormatFlag;
using platform::DDPixelFormat;

constexpr std::uint32_t kColour = 0xA1B2C3D4;  // a = a1, r = b2, g = c3, b = d4

// What a row becomes after a trip through the DirectDraw record; nullopt: itself.
struct NamedCase {
  // Expected id; it must also equal the id of the PixelFormatTable row at the same index.
  std::uint32_t id;
  const char* name;
  // Expected m_BitsPerPixel; the DXT rows expect 0.
  std::uint32_t bits;
  std::uint32_t packed;  // kColour packed into the format
  std::optional<CPixelFormat> roundTrip;
};

// (bits, flags, FourCC, red, green, blue, alpha)
const CPixelFormat kRgb16NoMasks(16, kRgb, 0, 0, 0, 0, 0);
// Shared round-trip results: z16, z24 and z32 lose the integer flag through the record and come
// back as plain depth formats, and x8d24 comes back with 24 bits.
const CPixelFormat kDepth24(24, kDepth, 0, 0, 0, 0, 0xffffff);
const CPixelFormat kDepth32(32, kDepth, 0, 0, 0, 0, 0xffffffff);
const CPixelFormat kDepth16(16, kDepth, 0, 0, 0, 0, 0xffff);

// Packed values trace kColour through each layout: for r5g6b5, red b2 keeps its top five bits
// 10110 (22), green c3 its top six 110000 (48) and blue d4 its top five 11010 (26), so 22<<11 |
// 48<<5 | 26 = 0xb61a. Rows 0xad to 0xb0 are out of numeric order because the test follows table
// order. d24x8 returns with 24 bits because its record carries 24, and palette16 returns as plain
// 16-bit RGB because its record has no palette flag.
const NamedCase kNamedCases[] = {
    {0x80, "unknown", 0, 0, {}},
    {0x81, "palette1", 1, kColour, {}},
    {0x82, "palette2", 2, kColour, {}},
    {0x83, "palette4", 4, kColour, {}},
    {0x84, "palette8", 8, kColour, {}},
    {0x85, "palette16", 16, kColour, kRgb16NoMasks},
    {0x86, "r3g3b2", 8, 0xbb, {}},
    {0x87, "b3g3r2", 8, 0xda, {}},
    {0x88, "r5g5b5", 16, 0x5b1a, {}},
    {0x89, "b5g5r5", 16, 0x6b16, {}},
    {0x8a, "r5g6b5", 16, 0xb61a, {}},
    {0x8b, "b5g6r5", 16, 0xd616, {}},
    {0x8c, "a4r4g4b4", 16, 0xabcd, {}},
    {0x8d, "r4g4b4a4", 16, 0xbcda, {}},
    {0x8e, "a1r5g5b5", 16, 0xdb1a, {}},
    {0x94, "r8g8b8", 24, 0xb2c3d4, {}},
    {0x95, "b8g8r8", 24, 0xd4c3b2, {}},
    {0x96, "x8r8g8b8", 32, 0xb2c3d4, {}},
    {0x97, "x8b8g8r8", 32, 0xd4c3b2, {}},
    {0x98, "r8g8b8x8", 32, 0xb2c3d400, {}},
    {0x99, "b8g8r8x8", 32, 0xd4c3b200, {}},
    {0x9a, "a8r8g8b8", 32, 0xa1b2c3d4, {}},
    {0x9b, "a8b8g8r8", 32, 0xa1d4c3b2, {}},
    {0x9c, "r8g8b8a8", 32, 0xb2c3d4a1, {}},
    {0x9d, "b8g8r8a8", 32, 0xd4c3b2a1, {}},
    {0x9e, "l8", 8, 0, {}},
    {0x9f, "a8l8", 16, 0xa1d4, {}},
    {0xa0, "l8a8", 16, 0xd4a1, {}},
    {0xa1, "d16", 16, 0, {}},
    {0xa2, "d24", 24, 0, {}},
    {0xa3, "d24x8", 32, 0, CPixelFormat(24, kDepth, 0, 0, 0, 0, 0xffffff00)},
    {0xa4, "x8d24", 32, 0, kDepth24},
    {0xa5, "d32", 32, 0, {}},
    {0xa6, "z16", 16, 0, kDepth16},
    {0xa7, "z24", 24, 0, kDepth24},
    {0xa8, "z32", 32, 0, kDepth32},
    // The record carries no bit count for stencil-only formats.
    {0xa9, "s8", 8, 0, CPixelFormat(0, kStencil, 0, 0xff, 0, 0, 0)},
    {0xaa, "s16", 16, 0, CPixelFormat(0, kStencil, 0, 0xffff, 0, 0, 0)},
    {0xab, "s24", 24, 0, CPixelFormat(0, kStencil, 0, 0xffffff, 0, 0, 0)},
    {0xac, "s32", 32, 0, CPixelFormat(0, kStencil, 0, 0xffffffff, 0, 0, 0)},
    {0xaf, "d24s8", 32, 0, CPixelFormat(24, kDepth | kStencil, 0, 0xff, 0, 0, 0xffffff00)},
    {0xb0, "s8d24", 32, 0, CPixelFormat(24, kDepth | kStencil, 0, 0xff000000, 0, 0, 0xffffff)},
    {0xae, "s1d15", 16, 0, CPixelFormat(15, kDepth | kStencil, 0, 0x8000, 0, 0, 0x7fff)},
    {0xad, "d15s1", 16, 0, CPixelFormat(15, kDepth | kStencil, 0, 0x1, 0, 0, 0xfffe)},
    {0xb1, "dxt1", 0, 0, {}},
    {0xb2, "dxt2", 0, 0, {}},
    {0xb3, "dxt3", 0, 0, {}},
    {0xb4, "dxt4", 0, 0, {}},
    {0xb5, "dxt5", 0, 0, {}},
};

TEST(PixelFormat, EveryNamedFormat) {
  // ASSERT rather than EXPECT: on a size mismatch, the indexed loop would read past the end of
  // PixelFormatTable.
  ASSERT_EQ(std::size(kNamedCases), PixelFormatTable.size());
  for (std::size_t i = 0; i < std::size(kNamedCases); ++i) {
    const NamedCase& c = kNamedCases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PixelFormatTable[i].id, c.id);  // table order
    // Building from the id and then reading GetId back checks the lookup in both directions.
    const CPixelFormat format(c.id);
    EXPECT_EQ(format.GetId(), c.id);
    EXPECT_EQ(format.GetDescription(), c.name);
    EXPECT_EQ(format.m_BitsPerPixel, c.bits);
    EXPECT_EQ(CPixelFormat::PackColor(format, kColour), c.packed);
    const DDPixelFormat record = ToDDPixelFormat(format);
    EXPECT_EQ(record.size, 32u);
    // value_or(format): a row with no roundTrip must come back equal to the format it was built
    // from.
    EXPECT_EQ(FromDDPixelFormat(record), c.roundTrip.value_or(format));
  }
}

TEST(PixelFormat, FourCCCodesStartAtTheLowestByte) {
  // The first character lands in the lowest byte, so the hex value reads the code back to front.
  EXPECT_EQ(CPixelFormat(kPixelFormatDxt1).m_FourCC, 0x31545844u);  // 'D' 'X' 'T' '1'
  EXPECT_EQ(CPixelFormat(kPixelFormatDxt5).m_FourCC, 0x35545844u);
}

TEST(PixelFormat, IdsAndEquality) {
  // The default constructor, id 0x80 and any id with no row (0x8f, 0x7f) all give the same zero
  // format.
  EXPECT_EQ(CPixelFormat(), CPixelFormat(kPixelFormatUnknown));
  EXPECT_EQ(CPixelFormat().GetId(), 0x80u);
  EXPECT_EQ(CPixelFormat(0x8f), CPixelFormat());  // an id without a row: the zero format
  EXPECT_EQ(CPixelFormat(0x8f).GetDescription(), "unknown");
  EXPECT_EQ(CPixelFormat(0x7f), CPixelFormat());
  // Only the flags tell a plain depth format from an integer one.
  EXPECT_EQ(CPixelFormat(16, kDepth | kInteger, 0, 0, 0, 0, 0xffff).GetId(), 0xa6u);
  EXPECT_EQ(CPixelFormat(16, kDepth, 0, 0, 0, 0, 0xffff).GetId(), 0xa1u);
  // Any differing word, even an unused mask, makes another format.
  const CPixelFormat withStrayMask(32, kRgb, 0, 0xff0000, 0xff00, 0xff, 0xff000000);
  // GetId finds no row that matches all seven words, so it falls back to 0x80.
  EXPECT_NE(withStrayMask, CPixelFormat(kPixelFormatX8R8G8B8));
  EXPECT_EQ(withStrayMask.GetId(), 0x80u);
}

// An unnamed format prints as unknown, then the names of its set flags in bit order, the flags
// word in hex in parentheses, the bit count and each mask in hex with no prefix. A flag bit with
// no name shows only in the hex, and a FourCC format shows its code as text in place of the flag
// list.
TEST(PixelFormat, DescriptionsOfUnnamedFormats) {
  const struct {
    CPixelFormat format;
    const char* text;
  } cases[] = {
      {CPixelFormat(16, kRgb, 0, 0x7c00, 0x3e0, 0x1f, 0x8000),
       "unknown : rgb (1), bpp 16, r 7c00, g 3e0, b 1f, a 8000"},
      {CPixelFormat(24, kDepth | kStencil, 0, 0xff, 0, 0, 0xffffff00),
       "unknown : depth stencil (208), bpp 24, r ff, g 0, b 0, a ffffff00"},
      {CPixelFormat(16, 0xfdf, 0, 1, 2, 3, 4),  // every flag but FourCC, in bit order
       "unknown : rgb yuv alpha depth compressed paletted intensity luminance stencil bump "
       "integer (fdf), bpp 16, r 1, g 2, b 3, a 4"},
      {CPixelFormat(8, 0x1000, 0, 0, 0, 0, 0), "unknown : (1000), bpp 8, r 0, g 0, b 0, a 0"},
      {CPixelFormat(16, kFourCC, 0x32595559 /* YUY2 */, 0, 0, 0, 0),
       "unknown : bpp 16, fourCC YUY2, r 0, g 0, b 0, a 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.format.GetDescription(), c.text);

  std::ostringstream out;
  // The stream operator writes the same text as GetDescription; for a named format, that is just
  // its name.
  out << CPixelFormat(kPixelFormatA8R8G8B8) << '|' << CPixelFormat(8, 0x1000, 0, 0, 0, 0, 0);
  EXPECT_EQ(out.str(), "a8r8g8b8|unknown : (1000), bpp 8, r 0, g 0, b 0, a 0");
}

// Two threads each describe a different format 500 times. Any result that differs from the text
// built before the threads started would show that calls share state.
TEST(PixelFormat, DescriptionsBuiltAtOnceDoNotMix) {
  const CPixelFormat a(16, kRgb, 0, 0x7c00, 0x3e0, 0x1f, 0x8000);
  const CPixelFormat b(32, kDepth, 0, 0, 0, 0, 0xff);
  const std::string textA = a.GetDescription();
  const std::string textB = b.GetDescription();
  bool mixed = false;
  // Each caller passes its own flag, so the two threads never write to the same bool.
  auto describe = [&](const CPixelFormat& format, const std::string& expected, bool& flag) {
    for (int i = 0; i < 500; ++i) flag |= format.GetDescription() != expected;
  };
  bool mixedB = false;
  // std::thread copies its arguments, so cref and ref are needed for the worker to read the
  // originals and write its result into mixedB.
  std::thread other(describe, std::cref(b), std::cref(textB), std::ref(mixedB));
  describe(a, textA, mixed);
  // Joining before reading mixedB ensures the worker's writes are finished and visible.
  other.join();
  EXPECT_FALSE(mixed || mixedB);
}

// Each channel byte keeps its top bits down to the mask width, and palette formats return the
// colour unchanged. For a4r4g4b4, 0x80ffffff gives alpha 8 and f for each colour, so 0x8fff.
TEST(PixelFormat, PackColor) {
  const struct {
    CPixelFormat format;
    std::uint32_t colour;
    std::uint32_t packed;
  } cases[] = {
      {CPixelFormat(kPixelFormatR5G6B5), 0xffff0000, 0xf800},
      {CPixelFormat(kPixelFormatA1R5G5B5), 0xffff0000, 0xfc00},
      {CPixelFormat(kPixelFormatX8R8G8B8), 0xffff0000, 0xff0000},
      {CPixelFormat(kPixelFormatX8R8G8B8), 0xff000000, 0},  // bits outside the masks stay 0
      {CPixelFormat(kPixelFormatPalette8), 0xffff0000, 0xffff0000},
      {CPixelFormat(kPixelFormatD16), 0xffff0000, 0},
      {CPixelFormat(kPixelFormatA4R4G4B4), 0x80ffffff, 0x8fff},
      {CPixelFormat(kPixelFormatR5G6B5), 0x00070307, 0},  // truncated, never rounded
      {CPixelFormat(kPixelFormatR5G6B5), 0x00f8fcf8, 0xffff},
      // A channel wider than its byte gains zero low bits.
      {CPixelFormat(32, kRgb, 0, 0, 0, 0xffff, 0), 0x000000d4, 0xd400},
      {CPixelFormat(32, kRgb, 0, 0xffffff00, 0, 0, 0), 0x00b20000, 0xb2000000},
      // The alpha flag with an empty alpha mask adds nothing.
      {CPixelFormat(16, kRgb | kAlpha, 0, 0xf800, 0x7e0, 0x1f, 0), 0xffffffff, 0xffff},
      {CPixelFormat(32, kAlpha, 0, 0, 0, 0, 0xff), 0xa1ffffff, 0xa1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format.GetDescription());
    EXPECT_EQ(CPixelFormat::PackColor(c.format, c.colour), c.packed);
  }
}

// MaskShift is the index of the lowest set bit, and MaskWidth is the length of the run of ones
// that starts there. So 0xf0f gives width 4, not 8, and an empty mask gives 0 and 0.
TEST(PixelFormat, MaskWidthAndShift) {
  const struct {
    std::uint32_t mask;
    int width;
    int shift;
  } cases[] = {{0, 0, 0},           {0xff, 8, 0},        {0xffffff00, 24, 8}, {0xf0f, 4, 0},
               {0x80000000, 1, 31}, {0xffffffff, 32, 0}, {0x7e0, 6, 5},       {0xfffe, 15, 1},
               {1, 1, 0},           {0x3e0, 5, 5},       {0x7c00, 5, 10},     {0xf800, 5, 11},
               {0xff0000, 8, 16}};
  for (const auto& c : cases) {
    EXPECT_EQ(MaskWidth(c.mask), c.width) << std::hex << c.mask;
    EXPECT_EQ(MaskShift(c.mask), c.shift) << std::hex << c.mask;
  }
}

// Builds a record field by field. For RGB records, m1 to m4 are red, green, blue and alpha; depth,
// stencil and luminance records use the same slots differently, as the cases below show.
DDPixelFormat Record(std::uint32_t flags, std::uint32_t bits, std::uint32_t m1 = 0,
                     std::uint32_t m2 = 0, std::uint32_t m3 = 0, std::uint32_t m4 = 0,
                     std::uint32_t fourCC = 0) {
  DDPixelFormat r;
  r.flags = flags;
  r.bitCount = bits;
  r.mask1 = m1;
  r.mask2 = m2;
  r.mask3 = m3;
  r.mask4 = m4;
  r.fourCC = fourCC;
  return r;
}

// Palette formats keep only their bit count plus a palette flag for 1, 2, 4 or 8 bits, and
// palette16 gets no palette flag. Depth goes in the second mask slot and luminance in the first.
TEST(PixelFormat, ToDirectDrawRecord) {
  using namespace platform;
  const struct {
    std::uint32_t id;
    DDPixelFormat record;
  } cases[] = {
      {kPixelFormatR5G6B5, Record(DDPF_RGB, 16, 0xf800, 0x7e0, 0x1f)},
      {kPixelFormatA8R8G8B8,
       Record(DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xff0000, 0xff00, 0xff, 0xff000000)},
      {kPixelFormatA8L8, Record(DDPF_LUMINANCE | DDPF_ALPHAPIXELS, 16, 0xff, 0, 0, 0xff00)},
      {kPixelFormatD24X8, Record(DDPF_ZBUFFER, 24, 0, 0xffffff00)},
      {kPixelFormatD24S8, Record(DDPF_ZBUFFER | DDPF_STENCILBUFFER, 24, 8, 0xffffff00, 0xff)},
      {kPixelFormatPalette1, Record(DDPF_RGB | DDPF_PALETTEINDEXED1, 1)},
      {kPixelFormatPalette2, Record(DDPF_RGB | DDPF_PALETTEINDEXED2, 2)},
      {kPixelFormatPalette4, Record(DDPF_RGB | DDPF_PALETTEINDEXED4, 4)},
      {kPixelFormatPalette8, Record(DDPF_RGB | DDPF_PALETTEINDEXED8, 8)},
      {kPixelFormatPalette16, Record(DDPF_RGB, 16)},
      {kPixelFormatDxt3, Record(DDPF_FOURCC, 0, 0, 0, 0, 0, 0x33545844)},
      {kPixelFormatUnknown, Record(0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CPixelFormat(c.id).GetDescription());
    EXPECT_EQ(ToDDPixelFormat(CPixelFormat(c.id)), c.record);
  }
}

// When reading a record, a z-pixels record takes its depth format from the bit count, and any
// palette flag skips the masks. The third slot fills red as the stencil mask and the second fills
// alpha as the depth mask, replacing whatever was there.
TEST(PixelFormat, FromDirectDrawRecord) {
  using namespace platform;
  const struct {
    const char* what;
    DDPixelFormat record;
    CPixelFormat format;
  } cases[] = {
      {"a 16-bit depth buffer is d16, never z16", Record(DDPF_ZBUFFER, 16, 0, 0xffff),
       CPixelFormat(kPixelFormatD16)},
      {"depth from the pixel size", Record(DDPF_ZPIXELS, 16), CPixelFormat(kPixelFormatD16)},
      {"depth from a 32-bit pixel", Record(DDPF_ZPIXELS, 32), CPixelFormat(kPixelFormatD32)},
      {"any palette flag reads nothing else", Record(DDPF_RGB | DDPF_PALETTEINDEXEDTO8, 8, 0xe0),
       CPixelFormat(8, kPaletted, 0, 0, 0, 0, 0)},
      {"a FourCC with a palette keeps its code",
       Record(DDPF_FOURCC | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0, 0x31545844),
       CPixelFormat(8, kFourCC | kPaletted, 0x31545844, 0, 0, 0, 0)},
      {"alpha-only", Record(DDPF_ALPHA, 8, 0, 0, 0, 0xff),
       CPixelFormat(8, kAlpha, 0, 0, 0, 0, 0xff)},
      {"bump with luminance", Record(DDPF_BUMPLUMINANCE, 16),
       CPixelFormat(16, kBump | kLuminance, 0, 0, 0, 0, 0)},
      {"bump du/dv", Record(DDPF_BUMPDUDV, 16), CPixelFormat(16, kBump, 0, 0, 0, 0, 0)},
      {"the stencil mask overwrites red",
       Record(DDPF_RGB | DDPF_STENCILBUFFER, 16, 0xf800, 0x7e0, 0x1f),
       CPixelFormat(16, kRgb | kStencil, 0, 0x1f, 0x7e0, 0x1f, 0)},
      {"the depth mask overwrites alpha",
       Record(DDPF_ALPHAPIXELS | DDPF_ZBUFFER, 16, 0, 0xfff0, 0, 0xf),
       CPixelFormat(16, kAlpha | kDepth, 0, 0, 0, 0, 0xfff0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Streaming the format shows the actual result when the comparison fails.
    EXPECT_EQ(FromDDPixelFormat(c.record), c.format) << FromDDPixelFormat(c.record);
  }
}

}  // namespace
