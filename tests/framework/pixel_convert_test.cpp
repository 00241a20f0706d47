/*
 * Checks the surface conversions and the colour-key blit against slow references and fixed
 * examples. Random buffers with gaps between their rows are converted. CheckConverted then reads
 * every pixel up to the pitch: the overlap of the two sizes must match a per-channel Reference,
 * and everything else must keep its old bytes. Further tests fix which format pairs are left
 * untouched, how depth values are coded, in what order buffers are locked and unlocked, and how a
 * refused lock undoes the locks already taken. RecordingBuffer subclasses log every Lock and
 * Unlock call.
 */
#include "framework/pixel_convert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording_buffer.h"

namespace {

using namespace PixelBufferFlag;
using namespace PixelFormatFlag;

std::uint32_t ReadPixel(const CPixelBuffer& buffer, int x, int y) {
  std::uint32_t v = 0;
  // The bytes fill a zeroed word from its lowest address. On a little-endian host, a 2-byte pixel
  // therefore reads back as its 16-bit value, with the upper bytes zero.
  std::memcpy(&v, buffer.PixelAddress(x, y), buffer.BytesPerPixel());
  return v;
}

void WritePixel(CPixelBuffer& buffer, int x, int y, std::uint32_t v) {
  std::memcpy(buffer.PixelAddress(x, y), &v, buffer.BytesPerPixel());
}

std::uint32_t SizeMask(const CPixelFormat& format) {
  // Covers the pixel's bits; 16 bits give 0xffff. The value 32 is handled apart because shifting
  // 1u by 32 places is undefined.
  return format.m_BitsPerPixel >= 32 ? 0xffffffffu : (1u << format.m_BitsPerPixel) - 1;
}

// ---- the slow reference: one channel at a time, as the rules say

int Top(std::uint32_t mask) {
  // Returns the bit just above the lowest run of set bits. For the 565 green mask 0x7e0, the run
  // starts at bit 5 and is 6 wide, giving 11. An empty mask returns 0 at once, since the shift
  // loop needs a set bit to stop.
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  int width = 0;
  while (shift + width < 32 && (mask >> (shift + width) & 1)) ++width;
  return shift + width;
}

// Aligns the tops of the two masks and shifts the masked value by their difference. Narrowing
// drops low bits and widening fills with zeros: 5-bit red 0xf800 into 0xff0000 shifts left 8 and
// gives 0xf80000. Tops lie between 0 and 32, so shifts go up to 32 places, which the 64-bit
// temporary keeps defined.
std::uint32_t Channel(std::uint32_t v, std::uint32_t from, std::uint32_t to) {
  const int d = Top(from) - Top(to);
  std::uint64_t t = v & from;
  t = d > 0 ? t >> d : t << -d;
  return static_cast<std::uint32_t>(t) & to;
}

std::uint32_t Colour(const CPixelFormat& to, const CPixelFormat& from, std::uint32_t p) {
  return Channel(p, from.m_RedMask, to.m_RedMask) | Channel(p, from.m_GreenMask, to.m_GreenMask) |
         Channel(p, from.m_BlueMask, to.m_BlueMask);
}

// Equal formats pass the pixel through unchanged. Otherwise alpha is carried only between two
// alpha formats, a source without alpha sets the destination alpha fully, and the result is cut to
// the destination's size.
std::uint32_t Reference(const CPixelFormat& to, const CPixelFormat& from, std::uint32_t p) {
  if (to == from) return p;
  std::uint32_t v = Colour(to, from, p);
  if (from.Has(kAlpha) && to.Has(kAlpha)) v |= Channel(p, from.m_AlphaMask, to.m_AlphaMask);
  if (!from.Has(kAlpha)) v |= to.m_AlphaMask;
  return v & SizeMask(to);
}

std::vector<CPixelFormat> RgbFormats() {
  // Takes every table format flagged kRgb, so each RGB row is converted to and from every other.
  std::vector<CPixelFormat> formats;
  for (const PixelFormatRow& row : PixelFormatTable) {
    if (row.format.Has(kRgb)) formats.push_back(row.format);
  }
  // Channels that do not end on byte boundaries, and a 16-bit alpha over colour.
  formats.push_back(CPixelFormat(32, kRgb | kAlpha, 0, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000));
  formats.push_back(CPixelFormat(16, kRgb, 0, 0xe000, 0x1f80, 0x7e, 0));
  formats.push_back(CPixelFormat(24, kRgb | kAlpha, 0, 0xf80000, 0x7e000, 0x1f80, 0x7f));
  return formats;
}

// Random pixels, the bytes between rows included.
void Randomise(CMemoryPixelBuffer& buffer, std::mt19937& random) {
  // Fills pitch × height pixels, so the gap columns past the width get random bytes too, and those
  // bytes must survive the conversion.
  const std::size_t bytes = std::size_t(buffer.m_Pitch) * buffer.m_Height * buffer.BytesPerPixel();
  for (std::size_t i = 0; i < bytes; ++i) buffer.m_Pixels[i] = std::uint8_t(random());
}

std::vector<std::uint8_t> Bytes(const CMemoryPixelBuffer& buffer) {
  // This snapshot is the expected value for everything outside the converted overlap.
  return std::vector<std::uint8_t>(
      buffer.m_Pixels,
      buffer.m_Pixels + std::size_t(buffer.m_Pitch) * buffer.m_Height * buffer.BytesPerPixel());
}

// A destination after the conversion: the overlap converted, everything else as it was.
template <class Expect>
void CheckConverted(const CMemoryPixelBuffer& destination, const std::vector<std::uint8_t>& before,
                    std::uint32_t width, std::uint32_t height, Expect expect,
                    const std::string& what) {
  // Rebuilds the old destination with the same pitch, so its pixels are read with the same
  // addressing.
  CMemoryPixelBuffer original(destination.m_Width, destination.m_Height, destination.m_Format,
                              destination.m_Pitch);
  std::memcpy(original.m_Pixels, before.data(), before.size());
  for (std::uint32_t y = 0; y < destination.m_Height; ++y) {
    // Runs to the pitch rather than the width, so the gap columns between rows are checked as
    // well.
    for (std::uint32_t x = 0; x < std::uint32_t(destination.m_Pitch); ++x) {
      // Only the top-left width × height area counts as converted. A 5 × 2 source into a 3 × 4
      // destination gives 3 × 2.
      const bool inside = x < width && y < height;
      const std::uint32_t got = ReadPixel(destination, int(x), int(y));
      const std::uint32_t want =
          inside ? expect(int(x), int(y)) : ReadPixel(original, int(x), int(y));
      ASSERT_EQ(got, want) << what << " at " << x << "," << y;
    }
  }
}

TEST(ConvertSurface, EveryPairAgreesWithTheReferenceOnRandomPixels) {
  // The fixed seed gives the same sizes and pixels on every run.
  std::mt19937 random(7);
  const std::vector<CPixelFormat> formats = RgbFormats();
  for (const CPixelFormat& from : formats) {
    for (const CPixelFormat& to : formats) {
      // Widths cross the vector width and leave tails; rows have gaps.
      const std::uint32_t sw = 1 + random() % 40;
      const std::uint32_t dw = 1 + random() % 40;
      const std::uint32_t sh = 1 + random() % 4;
      const std::uint32_t dh = 1 + random() % 4;
      // Each pitch exceeds its width by 0 to 3 pixels.
      CMemoryPixelBuffer source(sw, sh, from, std::int32_t(sw + random() % 4));
      CMemoryPixelBuffer destination(dw, dh, to, std::int32_t(dw + random() % 4));
      Randomise(source, random);
      Randomise(destination, random);
      const std::vector<std::uint8_t> before = Bytes(destination);
      // Only min(sw, dw) × min(sh, dh) pixels are converted; the rest of the destination must keep
      // its random bytes.
      ConvertSurface(destination, source);
      CheckConverted(
          destination, before, std::min(sw, dw), std::min(sh, dh),
          [&](int x, int y) { return Reference(to, from, ReadPixel(source, x, y)); },
          from.GetDescription() + " -> " + to.GetDescription());
    }
  }
}

TEST(ConvertSurface, LongRowsGoThroughTheVectorLoops) {
  std::mt19937 random(11);
  const std::uint32_t pairs[][2] = {
      {kPixelFormatX8R8G8B8, kPixelFormatR5G6B5}, {kPixelFormatR5G6B5, kPixelFormatX8R8G8B8},
      {kPixelFormatR8G8B8, kPixelFormatX8R8G8B8}, {kPixelFormatA8R8G8B8, kPixelFormatR5G5B5},
      {kPixelFormatR8G8B8, kPixelFormatA1R5G5B5}, {kPixelFormatA4R4G4B4, kPixelFormatA8B8G8R8}};
  for (const auto& [fromId, toId] : pairs) {
    // Width 643 leaves 3 pixels past 640, while 8 and 15 are short rows.
    for (const std::uint32_t width : {640u, 643u, 8u, 15u}) {
      const CPixelFormat from(fromId);
      const CPixelFormat to(toId);
      CMemoryPixelBuffer source(width, 3, from);  // packed rows: the last one ends the memory
      CMemoryPixelBuffer destination(width, 3, to);
      Randomise(source, random);
      ConvertSurface(destination, source);
      // The destination is not randomised, and its snapshot is taken after the conversion. With
      // packed rows every checked pixel lies inside the overlap, so the snapshot is never
      // compared.
      CheckConverted(
          destination, Bytes(destination), width, 3,
          [&](int x, int y) { return Reference(to, from, ReadPixel(source, x, y)); },
          from.GetDescription() + " -> " + to.GetDescription());
    }
  }
}

TEST(ConvertSurface, ChannelExamples) {
  // From 565 to 555, green keeps its top five bits, so 0xffff becomes 0x7fff. Widening 555 to 565
  // fills green's new low bit with zero: 0x3e0 becomes 0x7c0, giving 0xffdf rather than 0xffff.
  // From 8888 to 4444, each byte keeps its high nibble, so 0x89abcdef becomes 0x8ace. A one-bit
  // alpha of 0x8000 lands as 0x80 in the alpha byte, not 0xff.
  const struct {
    std::uint32_t from, to, pixel, expected;
  } cases[] = {
      {kPixelFormatR5G6B5, kPixelFormatR5G5B5, 0xffff, 0x7fff},
      {kPixelFormatR5G5B5, kPixelFormatR5G6B5, 0x7fff, 0xffdf},
      {kPixelFormatR8G8B8, kPixelFormatA8R8G8B8, 0x123456, 0xff123456},
      {kPixelFormatA8R8G8B8, kPixelFormatX8R8G8B8, 0x80123456, 0x00123456},
      {kPixelFormatA8R8G8B8, kPixelFormatA4R4G4B4, 0x89abcdef, 0x8ace},
      {kPixelFormatR5G6B5, kPixelFormatX8R8G8B8, 0xffff, 0xf8fcf8},
      {kPixelFormatX8R8G8B8, kPixelFormatR3G3B2, 0xff80ff, 0xf3},
      {kPixelFormatA1R5G5B5, kPixelFormatA8R8G8B8, 0x8000, 0x80000000},
  };
  for (const auto& c : cases) {
    CMemoryPixelBuffer source(1, 1, CPixelFormat(c.from));
    CMemoryPixelBuffer destination(1, 1, CPixelFormat(c.to));
    WritePixel(source, 0, 0, c.pixel);
    ConvertSurface(destination, source);
    EXPECT_EQ(ReadPixel(destination, 0, 0), c.expected) << std::hex << c.from << " " << c.to;
  }
}

TEST(ConvertSurface, WritesNothingForFormatsItDoesNotHandle) {
  // Equal formats alone are not enough: 4-bit and compressed pairs are also left alone, as are
  // luminance, stencil into depth and a 12-bit RGB layout.
  const struct {
    const char* what;
    CPixelFormat from, to;
  } cases[] = {
      {"indices without a palette", CPixelFormat(kPixelFormatPalette8),
       CPixelFormat(kPixelFormatR5G6B5)},
      {"equal 4-bit formats", CPixelFormat(kPixelFormatPalette4),
       CPixelFormat(kPixelFormatPalette4)},
      {"equal compressed formats", CPixelFormat(kPixelFormatDxt1), CPixelFormat(kPixelFormatDxt1)},
      {"luminance", CPixelFormat(kPixelFormatL8), CPixelFormat(kPixelFormatR3G3B2)},
      {"stencil into depth", CPixelFormat(kPixelFormatS16), CPixelFormat(kPixelFormatD16)},
      {"rgb of 12 bits", CPixelFormat(12, kRgb, 0, 0xf00, 0xf0, 0xf, 0),
       CPixelFormat(kPixelFormatR5G6B5)},
  };
  for (const auto& c : cases) {
    CMemoryPixelBuffer source(4, 2, c.from);
    CMemoryPixelBuffer destination(4, 2, c.to);
    // A compressed buffer holds a single byte.
    const std::size_t bytes = c.from.m_BitsPerPixel == 0 ? 1 : 4;
    std::memset(source.m_Pixels, 0x5a, bytes);
    std::memset(destination.m_Pixels, 0xc3, bytes);
    ConvertSurface(destination, source);
    // Each checked destination byte must still hold its 0xc3 fill.
    for (std::size_t i = 0; i < bytes; ++i) EXPECT_EQ(destination.m_Pixels[i], 0xc3) << c.what;
  }
}

// Rows from the bottom up: the first pixel is at the start of the last row in memory.
struct BottomUp : CPixelBuffer {
  // Views the same memory with its rows reversed. The pitch is negated and m_Pixels points at the
  // last row, so row y lies y rows before it in memory. Lock and Unlock do nothing, so the
  // conversion works on the wrapped buffer's memory.
  BottomUp(CMemoryPixelBuffer& memory) {
    Init(memory.m_Width, memory.m_Height, memory.m_Format, -std::int32_t(memory.m_Pitch), 0, 1);
    m_Pixels = memory.PixelAddress(0, std::int32_t(memory.m_Height) - 1);
  }
  void Lock(std::uint32_t) override {}
  void Unlock() override {}
};

TEST(ConvertSurface, FollowsANegativePitch) {
  CMemoryPixelBuffer memory(2, 2, CPixelFormat(kPixelFormatR5G6B5));
  WritePixel(memory, 0, 0, 0x1111);
  WritePixel(memory, 1, 1, 0x2222);
  BottomUp flipped(memory);
  CMemoryPixelBuffer same(2, 2, CPixelFormat(kPixelFormatR5G6B5));
  CMemoryPixelBuffer wide(2, 2, CPixelFormat(kPixelFormatX8R8G8B8));
  // Memory (0, 0) is row 1 of the flipped view and memory (1, 1) is its row 0. Both the
  // same-format copy and the widening conversion must therefore show the two pixels swapped.
  ConvertSurface(same, flipped);
  ConvertSurface(wide, flipped);
  EXPECT_EQ(ReadPixel(same, 0, 1), 0x1111u);
  EXPECT_EQ(ReadPixel(same, 1, 0), 0x2222u);
  EXPECT_EQ(ReadPixel(wide, 1, 0), Reference(wide.m_Format, same.m_Format, 0x2222));
}

TEST(ConvertSurface, LocksDestinationThenSourceAndUnlocksInTheSameOrder) {
  std::vector<std::string> order;
  // Each call is logged with the buffer's name into one shared list, so the order across buffers
  // shows. The list must outlive these buffers because they hold a reference to it.
  struct Logged : testsupport::RecordingBuffer {
    Logged(std::vector<std::string>& log, const char* name)
        : RecordingBuffer(2, 2, CPixelFormat(kPixelFormatR5G6B5)), m_Log(log), m_Name(name) {}
    void Lock(std::uint32_t level) override {
      RecordingBuffer::Lock(level);
      m_Log.push_back(m_Name + " " + calls.back());
    }
    void Unlock() override {
      RecordingBuffer::Unlock();
      m_Log.push_back(m_Name + " " + calls.back());
    }
    std::vector<std::string>& m_Log;
    std::string m_Name;
  };
  Logged destination(order, "destination");
  Logged source(order, "source");
  Logged palette(order, "palette");
  // Locks run destination then source, and unlocks follow the same order rather than the reverse.
  ConvertSurface(destination, source);
  EXPECT_EQ(order, (std::vector<std::string>{
                       "destination lock 0 flags 20000000", "source lock 0 flags 10000000",
                       "destination unlock flags 0", "source unlock flags 0"}));
  order.clear();
  // With kLockedSource already set, the source is neither locked nor unlocked and its flags stay
  // as they were. The palette is locked in its place.
  source.m_Flags = kLockedSource;  // the caller holds it
  ConvertSurfaceMasked(destination, source, palette);
  EXPECT_EQ(order, (std::vector<std::string>{
                       "destination lock 0 flags 20000000", "palette lock 0 flags 10000000",
                       "destination unlock flags 0", "palette unlock flags 0"}));
  EXPECT_EQ(source.m_Flags, kLockedSource);
}

// A lock refused part-way through: what the call locked is unlocked again before the failure
// goes on, and a destination the caller holds stays held.
TEST(ConvertLocks, ARefusedLockUnlocksWhatTheCallLocked) {
  // destination, source (or indices), palette
  using Call = void (*)(CPixelBuffer&, CPixelBuffer&, CPixelBuffer&);
  const struct {
    const char* what;
    std::uint32_t sourceFormat;
    bool paletteRefused;  // else the source is
    Call call;
  } cases[] = {
      {"ConvertSurface", kPixelFormatR5G6B5, false,
       [](CPixelBuffer& d, CPixelBuffer& s, CPixelBuffer&) { ConvertSurface(d, s); }},
      {"ConvertSurfaceMasked, indices refused", kPixelFormatPalette8, false,
       [](CPixelBuffer& d, CPixelBuffer& s, CPixelBuffer& p) { ConvertSurfaceMasked(d, s, p); }},
      {"ConvertSurfaceMasked, palette refused", kPixelFormatPalette8, true,
       [](CPixelBuffer& d, CPixelBuffer& s, CPixelBuffer& p) { ConvertSurfaceMasked(d, s, p); }},
      {"BlitRectColorKey", kPixelFormatR5G6B5, false,
       [](CPixelBuffer& d, CPixelBuffer& s, CPixelBuffer&) {
         BlitRectColorKey(d, CPixelRect(0, 0, 1, 1), s, CPixelRect(0, 0, 1, 1), 0);
       }},
  };
  // Each case runs once with the destination free and once held for a long sequence. When held,
  // the call must neither lock nor unlock it.
  for (const auto& c : cases) {
    for (const bool held : {false, true}) {
      const std::string what = std::string(c.what) + (held ? ", destination held" : "");
      testsupport::RecordingBuffer destination(2, 2, CPixelFormat(kPixelFormatR5G6B5));
      testsupport::RecordingBuffer source(2, 2, CPixelFormat(c.sourceFormat));
      testsupport::RecordingBuffer palette(4, 1, CPixelFormat(kPixelFormatR5G6B5));
      const std::uint32_t heldFlags = kLockedLong | kLockedDestination;
      if (held) destination.m_Flags = heldFlags;
      (c.paletteRefused ? palette : source).failLock = true;

      // The refusal is the runtime_error that the recording buffer's Lock throws when failLock is
      // set.
      EXPECT_THROW(c.call(destination, source, palette), std::runtime_error) << what;
      if (held) {
        EXPECT_TRUE(destination.calls.empty()) << what;
        EXPECT_EQ(destination.m_Flags, heldFlags) << what;
      } else {
        EXPECT_EQ(destination.calls,
                  (std::vector<std::string>{"lock 0 flags 20000000", "unlock flags 0"}))
            << what;
        EXPECT_FALSE(destination.IsLocked()) << what;
      }
      // When the palette is refused, the source was already locked and must have been unlocked
      // again.
      if (c.paletteRefused) {
        EXPECT_EQ(source.calls,
                  (std::vector<std::string>{"lock 0 flags 10000000", "unlock flags 0"}))
            << what;
      }
      EXPECT_FALSE(source.IsLocked()) << what;
      EXPECT_FALSE(palette.IsLocked()) << what;
    }
  }
}

TEST(ConvertSurfaceMasked, EveryPaletteAndDestinationAgreeWithTheReference) {
  std::mt19937 random(3);
  const std::uint32_t palettes[] = {kPixelFormatR5G6B5, kPixelFormatA1R5G5B5, kPixelFormatR8G8B8,
                                    kPixelFormatX8R8G8B8, kPixelFormatA8R8G8B8};
  for (const std::uint32_t paletteId : palettes) {
    for (const CPixelFormat& to : RgbFormats()) {
      const CPixelFormat entryFormat(paletteId);
      // Short palettes leave indices without an entry.
      const std::uint32_t entries = std::vector<std::uint32_t>{5, 100, 256, 300}[random() % 4];
      CMemoryPixelBuffer palette(entries, 1, entryFormat);
      Randomise(palette, random);
      const std::uint32_t width = 1 + random() % 30;
      // A pitch of width + 2 leaves two gap columns in each index row.
      CMemoryPixelBuffer indices(width, 3, CPixelFormat(kPixelFormatPalette8),
                                 std::int32_t(width + 2));
      Randomise(indices, random);
      // Index 0 and index 4 head every run, so the see-through index and an entry present even in
      // a five-entry palette are always exercised.
      indices.m_Pixels[0] = 0;
      indices.m_Pixels[1] = 4;
      // The destination is one column wider and one row shorter than the indices. One column stays
      // outside the overlap, and the third index row is unused.
      CMemoryPixelBuffer destination(width + 1, 2, to);
      Randomise(destination, random);
      const std::vector<std::uint8_t> before = Bytes(destination);
      ConvertSurfaceMasked(destination, indices, palette);
      CheckConverted(
          destination, before, width, 2,
          [&](int x, int y) -> std::uint32_t {
            const std::uint32_t index = indices.PixelAddress(x, y)[0];
            if (index >= entries) return 0;
            const std::uint32_t entry = ReadPixel(palette, int(index), 0);
            if (to == entryFormat) return entry;
            if (index == 0) return 0;
            return (Colour(to, entryFormat, entry) | to.m_AlphaMask) & SizeMask(to);
          },
          entryFormat.GetDescription() + " -> " + to.GetDescription());
    }
  }
}

TEST(ConvertSurfaceMasked, IndexZeroIsSeeThroughUnlessThePaletteIsTheDestinationFormat) {
  CMemoryPixelBuffer indices(3, 1, CPixelFormat(kPixelFormatPalette8));
  indices.m_Pixels[0] = 0;
  indices.m_Pixels[1] = 1;
  indices.m_Pixels[2] = 2;
  CMemoryPixelBuffer rgb(3, 1, CPixelFormat(kPixelFormatR8G8B8));
  WritePixel(rgb, 0, 0, 0xffffff);
  WritePixel(rgb, 1, 0, 0xff8000);
  WritePixel(rgb, 2, 0, 0x0000f8);
  CMemoryPixelBuffer out(3, 1, CPixelFormat(kPixelFormatA1R5G5B5));
  ConvertSurfaceMasked(out, indices, rgb);
  // Index 0 writes 0, not the white held in its entry.
  EXPECT_EQ(ReadPixel(out, 0, 0), 0x0000u);
  // For 0xff8000, red keeps five bits, giving 0x7c00. Green 0x80 keeps 0x10, which lands as 0x200.
  // Blue is 0, and the alpha bit is set.
  EXPECT_EQ(ReadPixel(out, 1, 0), 0x8000u | 0x7c00u | 0x200u);
  EXPECT_EQ(ReadPixel(out, 2, 0), 0x8000u | 0x1fu);

  CMemoryPixelBuffer same(3, 1, CPixelFormat(kPixelFormatA1R5G5B5));
  WritePixel(same, 0, 0, 0x1234);
  WritePixel(same, 1, 0, 0x8421);
  WritePixel(same, 2, 0, 0x7fff);
  // With the palette in the destination format, every entry is copied as it is, index 0 included.
  ConvertSurfaceMasked(out, indices, same);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadPixel(out, i, 0), ReadPixel(same, i, 0));
}

TEST(ConvertDepth, FloatingAndIntegerDepths) {
  const CPixelFormat d32(kPixelFormatD32);
  // A float of 1.0 gives 65535 in 16-bit integer depth. In 32-bit integer depth it scales by 2^31,
  // so 0.25 gives 0x20000000. The D16 codes hold an exponent in the top five bits, 31 for 1.0,
  // over an 11-bit fraction. So 0.75 = 1.5 × 2^-1 gives 30 × 2048 + 0x400 = 0xf400, and 3 / 2^31 =
  // 1.5 × 2^-30 gives 1 × 2048 + 0x400.
  const struct {
    const char* what;
    CPixelFormat from, to;
    float value;
    std::uint32_t expected;
  } cases[] = {
      {"float into z16", d32, CPixelFormat(kPixelFormatZ16), 0.5f, 32767},
      {"float into z16, whole", d32, CPixelFormat(kPixelFormatZ16), 1.0f, 65535},
      {"float into z32", d32, CPixelFormat(kPixelFormatZ32), 0.25f, 0x20000000},
      {"float into z32, one", d32, CPixelFormat(kPixelFormatZ32), 1.0f, 0x80000000},
      {"code of one", d32, CPixelFormat(kPixelFormatD16), 1.0f, 0xf800},
      {"code of a half", d32, CPixelFormat(kPixelFormatD16), 0.5f, 0xf000},
      {"code of three quarters", d32, CPixelFormat(kPixelFormatD16), 0.75f, 0xf400},
      {"code of zero", d32, CPixelFormat(kPixelFormatD16), 0.0f, 0},
      {"code of a small value", d32, CPixelFormat(kPixelFormatD16), 3.0f / 2147483648.0f,
       1 * 2048 + 0x400},
      {"code from an integer source", CPixelFormat(kPixelFormatZ32), CPixelFormat(kPixelFormatD16),
       0.5f, 0xf000},
      {"both integer", CPixelFormat(kPixelFormatZ32), CPixelFormat(kPixelFormatZ16), 0.5f, 0xaaaa},
      {"float into z24", d32, CPixelFormat(kPixelFormatZ24), 0.5f, 0xaaaaaa},
      {"16-bit float source", CPixelFormat(kPixelFormatD16), CPixelFormat(kPixelFormatZ16), 0.5f,
       0xaaaa},
      {"not a number", d32, CPixelFormat(kPixelFormatZ32), std::bit_cast<float>(0x7fc00000u), 0},
  };
  for (const auto& c : cases) {
    CMemoryPixelBuffer source(1, 1, c.from);
    CMemoryPixelBuffer destination(1, 1, c.to);
    // A 2-byte source takes just the first two bytes of the float.
    std::memcpy(source.m_Pixels, &c.value, std::min<std::size_t>(4, source.BytesPerPixel()));
    // The 0xaa fill shows where nothing is written. Integer into integer, float into 24-bit and a
    // 16-bit float source all expect the fill back, while a float that is not a number gives 0.
    std::memset(destination.m_Pixels, 0xaa, destination.BytesPerPixel());
    ConvertSurface(destination, source);
    EXPECT_EQ(ReadPixel(destination, 0, 0), c.expected) << c.what;
  }
}

TEST(BlitRectColorKey, CopiesAllButTheKeyInsideBothBuffers) {
  // Source 4 x 3 counting up from 1; pixel value 5 is the key (blue 5 in r5g6b5: 0x00000028).
  const std::uint32_t key = 0x28;
  // Rects include their right and bottom edges, so (1, 1, 4, 3) is 4 × 3. The copied size is the
  // smaller of the two rects, cut at the destination's edges. Source pixel 5 at (0, 1) matches the
  // key, so its destination pixel stays 0.
  const struct {
    const char* what;
    CPixelRect to, from;
    std::vector<std::uint16_t> rows;  // the 5 x 4 destination afterwards, row by row
  } cases[] = {
      {"whole source at (1, 1)",
       CPixelRect(1, 1, 4, 3),
       CPixelRect(0, 0, 3, 2),
       {0, 0, 0,  0,  0,  //
        0, 1, 2,  3,  4,  //
        0, 0, 6,  7,  8,  //
        0, 9, 10, 11, 12}},
      {"cut at the right and bottom",
       CPixelRect(3, 2, 9, 9),
       CPixelRect(0, 0, 3, 2),
       {0, 0, 0, 0, 0,  //
        0, 0, 0, 0, 0,  //
        0, 0, 0, 1, 2,  //
        0, 0, 0, 0, 6}},
      {"the smaller of the two sizes",
       CPixelRect(0, 0, 1, 3),
       CPixelRect(1, 1, 3, 2),
       {6,  7,  0, 0, 0,  //
        10, 11, 0, 0, 0,  //
        0,  0,  0, 0, 0,  //
        0,  0,  0, 0, 0}},
      {"wholly outside", CPixelRect(5, 0, 8, 2), CPixelRect(0, 0, 3, 2),
       std::vector<std::uint16_t>(20)},
      {"above", CPixelRect(0, -5, 3, -1), CPixelRect(0, 0, 3, 2), std::vector<std::uint16_t>(20)},
  };
  for (const auto& c : cases) {
    CMemoryPixelBuffer source(4, 3, CPixelFormat(kPixelFormatR5G6B5));
    for (int i = 0; i < 12; ++i) WritePixel(source, i % 4, i / 4, std::uint32_t(i + 1));
    // Pitch 6 puts a gap column after each row of 5, which reading by coordinates skips.
    CMemoryPixelBuffer destination(5, 4, CPixelFormat(kPixelFormatR5G6B5), 6);
    BlitRectColorKey(destination, c.to, source, c.from, key);
    std::vector<std::uint16_t> rows;
    for (int i = 0; i < 20; ++i)
      rows.push_back(std::uint16_t(ReadPixel(destination, i % 5, i / 5)));
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}

TEST(BlitRectColorKey, NeedsOneFormatOf16Or32Bits) {
  const struct {
    const char* what;
    std::uint32_t from, to;
    bool copied;
  } cases[] = {{"32-bit", kPixelFormatX8R8G8B8, kPixelFormatX8R8G8B8, true},
               {"alpha 16-bit", kPixelFormatA1R5G5B5, kPixelFormatA1R5G5B5, true},
               {"565 onto 555", kPixelFormatR5G6B5, kPixelFormatR5G5B5, false},
               {"16 onto 32", kPixelFormatR5G6B5, kPixelFormatX8R8G8B8, false},
               {"24-bit", kPixelFormatR8G8B8, kPixelFormatR8G8B8, false},
               {"8-bit", kPixelFormatR3G3B2, kPixelFormatR3G3B2, false}};
  // A copy needs one shared format of 16 or 32 bits. The rect (0, 0, 1, 0) covers two pixels in
  // one row. Key 0 matches none of the 0x11 pixels, and the zeroed destination shows whether
  // anything was written.
  for (const auto& c : cases) {
    CMemoryPixelBuffer source(2, 1, CPixelFormat(c.from));
    CMemoryPixelBuffer destination(2, 1, CPixelFormat(c.to));
    std::memset(source.m_Pixels, 0x11, source.BytesPerPixel() * 2);
    BlitRectColorKey(destination, CPixelRect(0, 0, 1, 0), source, CPixelRect(0, 0, 1, 0), 0);
    EXPECT_EQ(destination.m_Pixels[0], c.copied ? 0x11 : 0) << c.what;
  }
}

TEST(BlitRectColorKey, A32BitKeyWithoutAlphaHasATopByteOfZero) {
  CMemoryPixelBuffer source(3, 1, CPixelFormat(kPixelFormatX8R8G8B8));
  WritePixel(source, 0, 0, 0x00ff00ff);  // the key
  WritePixel(source, 1, 0, 0xffff00ff);  // the key's colour with a top byte
  WritePixel(source, 2, 0, 0x00123456);
  CMemoryPixelBuffer destination(3, 1, CPixelFormat(kPixelFormatX8R8G8B8));
  // The key's top byte is dropped for a format without alpha, but pixels are compared whole. So
  // 0x00ff00ff matches and leaves 0, while 0xffff00ff differs and is copied as it is.
  BlitRectColorKey(destination, CPixelRect(0, 0, 2, 0), source, CPixelRect(0, 0, 2, 0), 0xffff00ff);
  EXPECT_EQ(ReadPixel(destination, 0, 0), 0u);
  EXPECT_EQ(ReadPixel(destination, 1, 0), 0xffff00ffu);
  EXPECT_EQ(ReadPixel(destination, 2, 0), 0x00123456u);
}

}  // namespace
