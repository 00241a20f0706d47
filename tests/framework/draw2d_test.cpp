/*
 * Tests the 2D drawing routines against memory pixel buffers whose every byte starts as a canary
 * value. Each test draws, then asks Canvas::Changed for the set of pixels that lost the canary and
 * compares it with a set built by Rectangle or GlyphPoints. Changed also fails the test if any
 * padding byte between rows was touched. Pixel values are then read back with Get and checked
 * against the packed colour each kLayouts entry expects, so one table runs the same cases through
 * 8-, 16-, 24- and 32-bit and palette layouts.
 */
#include "framework/draw2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "framework/bitmap_font.h"
#include "recording_buffer.h"

namespace {

using namespace PixelBufferFlag;
using Points = std::set<std::pair<int, int>>;

constexpr std::uint8_t kCanary = 0xa5;

// A buffer whose bytes (padding included) start as the canary.
struct Canvas : CMemoryPixelBuffer {
  Canvas(std::uint32_t width, std::uint32_t height, std::uint32_t formatId, std::int32_t pitch = 0)
      : Canvas(width, height, CPixelFormat(formatId), pitch) {}
  Canvas(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
         std::int32_t pitch = 0) {
    Create(width, height, format, pitch);
    // m_Pitch counts pixels, so the row size in bytes is rounded up from bits. For example, pitch
    // 8 at 16 bits per pixel gives (128 + 7) / 8 = 16 bytes, and 4 rows give 64 bytes.
    const std::size_t rowBytes = (std::size_t(m_Pitch) * format.m_BitsPerPixel + 7) / 8;
    bytes = std::max<std::size_t>(1, rowBytes * height);  // as much as Create allocates
    std::memset(m_Pixels, kCanary, bytes);
  }

  // Copies only BytesPerPixel bytes into a zeroed word, so a 3-byte R8G8B8 pixel reads as a 24-bit
  // value with its top byte 0.
  std::uint32_t Get(int x, int y) const {
    std::uint32_t v = 0;
    std::memcpy(&v, PixelAddress(x, y), BytesPerPixel());
    return v;
  }
  // The value Get returns for an untouched pixel of this width; a 2-byte pixel gives 0xa5a5.
  std::uint32_t Canary() const {
    std::uint32_t v = 0;
    std::memset(&v, kCanary, BytesPerPixel());
    return v;
  }
  // The pixels that no longer hold the canary; bytes between rows must keep it.
  Points Changed() const {
    Points points;
    for (std::uint32_t y = 0; y < m_Height; ++y) {
      for (std::uint32_t x = 0; x < m_Width; ++x) {
        if (Get(int(x), int(y)) != Canary()) points.insert({int(x), int(y)});
      }
      // The span from one past the last pixel of row y up to the first byte of row y + 1 is the
      // padding. With width 6 and pitch 8 it holds two pixels' worth of bytes.
      const std::uint8_t* padding = PixelAddress(int(m_Width), int(y));
      const std::uint8_t* next = m_Pixels + std::size_t(m_Pitch) * (y + 1) * BytesPerPixel();
      for (; padding < next; ++padding) EXPECT_EQ(*padding, kCanary) << "padding of row " << y;
    }
    return points;
  }

  std::size_t bytes = 0;
};

// Bounds are inclusive, so Rectangle(1, 1, 3, 2) holds 3 × 2 = 6 points, and left > right yields
// an empty set.
Points Rectangle(int left, int top, int right, int bottom) {
  Points points;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) points.insert({x, y});
  }
  return points;
}

// Every layout drawn, with the value a colour packs to.
struct Layout {
  std::uint32_t formatId;
  std::uint32_t colour;
  std::uint32_t packed;
};
// Red 0xffff0000 packs to the top three bits in R3G3B2 (0xe0) and to the top five in R5G6B5
// (0xf800). For the palette layouts the colour is an index that must be stored unchanged.
const Layout kLayouts[] = {
    {kPixelFormatR3G3B2, 0xffff0000, 0xe0},     {kPixelFormatR5G6B5, 0xffff0000, 0xf800},
    {kPixelFormatR8G8B8, 0xff123456, 0x123456}, {kPixelFormatA8R8G8B8, 0x80123456, 0x80123456},
    {kPixelFormatPalette8, 0x17, 0x17},         {kPixelFormatPalette16, 0x1234, 0x1234},
};

// The first buffer is not locked, so FillRect must lock and unlock it once. The second already
// carries lock flags, so neither FillRect nor ClearSurface may lock it or change those flags.
TEST(FillRect, LocksOnlyAnUnlockedBuffer) {
  testsupport::RecordingBuffer unlocked(4, 4, CPixelFormat(kPixelFormatR5G6B5));
  FillRect(unlocked, CPixelRect(0, 0, 1, 1), 0xffffffff);
  EXPECT_EQ(unlocked.calls, (std::vector<std::string>{"lock 0 flags 20000000", "unlock flags 0"}));

  testsupport::RecordingBuffer held(4, 4, CPixelFormat(kPixelFormatR5G6B5));
  held.m_Flags = kLockedDestination | kLockedLong;
  FillRect(held, CPixelRect(0, 0, 1, 1), 0xffffffff);
  ClearSurface(held, 0);
  EXPECT_TRUE(held.calls.empty());
  EXPECT_EQ(held.m_Flags, kLockedDestination | kLockedLong);
}

// CPixelRect edges are inclusive: (0, 0, 5, 3) covers a 6 × 4 buffer exactly. The INT32 extremes
// check that clipping does not overflow, and swapped edges must draw nothing.
TEST(FillRect, WritesOnlyWhatLiesOnTheBuffer) {
  const struct {
    const char* what;
    CPixelRect rect;
    Points filled;
  } cases[] = {
      {"inside", CPixelRect(1, 1, 3, 2), Rectangle(1, 1, 3, 2)},
      {"whole", CPixelRect(0, 0, 5, 3), Rectangle(0, 0, 5, 3)},
      {"past the right and bottom", CPixelRect(4, 2, 9, 9), Rectangle(4, 2, 5, 3)},
      {"before the left and top", CPixelRect(-3, -2, 0, 1), Rectangle(0, 0, 0, 1)},
      {"all around", CPixelRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), Rectangle(0, 0, 5, 3)},
      {"wholly outside", CPixelRect(6, 0, 8, 3), {}},
      {"edges swapped", CPixelRect(3, 2, 1, 1), {}},
  };
  for (const Layout& layout : kLayouts) {
    for (const auto& c : cases) {
      // Pitch 8 on a width of 6 leaves two pixels of padding per row, which Changed verifies stays
      // untouched.
      Canvas canvas(6, 4, layout.formatId, 8);
      FillRect(canvas, c.rect, layout.colour);
      EXPECT_EQ(canvas.Changed(), c.filled) << c.what << " " << layout.formatId;
      for (const auto& [x, y] : c.filled) ASSERT_EQ(canvas.Get(x, y), layout.packed) << c.what;
    }
  }
}

// A 4-bit palette, a DXT1 block layout and a 12-bit RGB layout. Every routine must leave the whole
// allocation byte-for-byte as it was, so the bytes are compared directly rather than through
// Changed.
TEST(FillRect, LeavesOtherLayoutsAlone) {
  const CPixelFormat others[] = {CPixelFormat(kPixelFormatPalette4), CPixelFormat(kPixelFormatDxt1),
                                 CPixelFormat(12, PixelFormatFlag::kRgb, 0, 0xf00, 0xf0, 0xf, 0)};
  for (const CPixelFormat& format : others) {
    Canvas canvas(4, 4, format);
    const std::vector<std::uint8_t> before(canvas.m_Pixels, canvas.m_Pixels + canvas.bytes);
    FillRect(canvas, CPixelRect(0, 0, 3, 3), 0xffffffff);
    DrawLine(canvas, {0, 0}, {3, 3}, 0xffffffff);
    DrawText(canvas, {0, 0}, "W", 0xffffffff);
    DrawCheckerboard(canvas, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(canvas.m_Pixels, canvas.m_Pixels + canvas.bytes), before)
        << format.GetDescription();
  }
}

TEST(ClearSurface, ZeroClearsRowByRowWhenRowsHaveGaps) {
  // Pitch 7 on width 5 leaves a two-pixel gap per row, so a single block fill would overwrite the
  // gaps.
  Canvas gaps(5, 3, kPixelFormatR5G6B5, 7);
  ClearSurface(gaps, 0);
  EXPECT_EQ(gaps.Changed(), Rectangle(0, 0, 4, 2));  // Changed checks the gaps kept the canary
  for (const auto& [x, y] : Rectangle(0, 0, 4, 2)) EXPECT_EQ(gaps.Get(x, y), 0u);

  // With the default pitch, every allocated byte must end up zero.
  Canvas packed(5, 3, kPixelFormatR8G8B8);
  ClearSurface(packed, 0);
  for (std::size_t i = 0; i < packed.bytes; ++i) ASSERT_EQ(packed.m_Pixels[i], 0);

  // Long rows fill many pixels a store, then the rest one by one.
  for (const Layout& layout : kLayouts) {
    // Width 37 with pitch 41 gives long rows plus four pixels of padding, in every layout.
    Canvas coloured(37, 3, layout.formatId, 41);
    ClearSurface(coloured, layout.colour);
    EXPECT_EQ(coloured.Changed(), Rectangle(0, 0, 36, 2)) << layout.formatId;
    for (const auto& [x, y] : Rectangle(0, 0, 36, 2)) ASSERT_EQ(coloured.Get(x, y), layout.packed);
  }
}

// x = 4 lies just past a width of 4, and y = -1 lies above the buffer. A clip that excludes (3, 3)
// must stop that write, and a clip wider than the buffer must still not let (5, 1) through.
TEST(SetPixel, OnlyInsideBothClipAndBuffer) {
  Canvas canvas(4, 4, kPixelFormatR8G8B8);
  SetPixel(canvas, {1, 2}, 0xff102030);
  SetPixel(canvas, {4, 0}, 0xffffffff);
  SetPixel(canvas, {0, -1}, 0xffffffff);
  SetPixelClipped(canvas, {3, 3}, CPixelRect(0, 0, 2, 2), 0xffffffff);
  SetPixelClipped(canvas, {5, 1}, CPixelRect(-10, -10, 10, 10), 0xffffffff);  // clip too big
  EXPECT_EQ(canvas.Changed(), (Points{{1, 2}}));
  const std::uint8_t* p = canvas.PixelAddress(1, 2);
  // The alpha byte of 0xff102030 is dropped, and the remaining 0x102030 is stored with 0x30 at the
  // lowest address.
  EXPECT_EQ(p[0], 0x30);  // low 16 bits first, then the third byte
  EXPECT_EQ(p[1], 0x20);
  EXPECT_EQ(p[2], 0x10);
}

// Cells are 10 pixels wide and glyphs 16 rows tall. Every code except 0, 32 and 255 sets some bit,
// and every glyph leaves its last two rows empty.
TEST(BuiltinFont, HasTheGlyphsItPromises) {
  EXPECT_EQ(BuiltinFont.m_CellWidth, 10u);
  EXPECT_EQ(BuiltinFont.m_GlyphHeight, 16u);
  for (int code = 0; code < 256; ++code) {
    const std::uint8_t* glyph = BuiltinFont.m_Glyphs[code];
    bool any = false;
    for (int row = 0; row < 16; ++row) any = any || glyph[row] != 0;
    EXPECT_EQ(any, code != 0 && code != 32 && code != 255) << code;
    EXPECT_EQ(glyph[14], 0) << code;
    EXPECT_EQ(glyph[15], 0) << code;
  }
  // Distinct shapes where text needs them.
  std::set<std::vector<std::uint8_t>> shapes;
  // Codes 33 to 126 are the 94 printable non-space characters, so the count proves that no two
  // share a shape.
  for (int code = 33; code < 127; ++code) {
    shapes.insert(
        std::vector<std::uint8_t>(BuiltinFont.m_Glyphs[code], BuiltinFont.m_Glyphs[code] + 16));
  }
  EXPECT_EQ(shapes.size(), 94u);
}

// Where the glyph of a character drawn at x, y sets pixels.
Points GlyphPoints(std::uint8_t code, int x, int y, bool bold = false) {
  Points points;
  for (int r = 0; r < 16; ++r) {
    std::uint32_t bits = BuiltinFont.m_Glyphs[code][r];
    if (bold) bits |= bits << 1;
    for (int k = 0; k < 10; ++k) {
      if (bits >> k & 1) points.insert({x + 10 - k, y + r});
    }
  }
  return points;
}

// The second character starts one cell width (10 pixels) to the right of the first.
TEST(DrawText, PlacesGlyphBitsInTheirCells) {
  Canvas canvas(40, 20, kPixelFormatX8R8G8B8);
  DrawText(canvas, {0, 0}, "AB", 0xffffffff);
  Points expected = GlyphPoints('A', 0, 0);
  const Points b = GlyphPoints('B', 10, 0);
  expected.insert(b.begin(), b.end());
  const Points drawn = canvas.Changed();
  EXPECT_EQ(drawn, expected);
  for (const auto& [x, y] : drawn) {
    // Set bits fall in columns 3–10 of each cell, which is bits 0–7 under the x + 10 − k mapping.
    // Rows stay at 13 or below because rows 14 and 15 are empty.
    EXPECT_TRUE((x >= 3 && x <= 10) || (x >= 13 && x <= 20)) << x;
    EXPECT_LE(y, 13);
    // X8R8G8B8 keeps only the low 24 bits of the colour, leaving the top byte 0.
    EXPECT_EQ(canvas.Get(x, y), 0xffffffu);
  }
}

TEST(DrawText, UsesTheCodeAsAnUnsignedByteAndClips) {
  Canvas canvas(30, 20, kPixelFormatR5G6B5);
  // 200 becomes negative where char is signed, so the glyph must be looked up through an unsigned
  // byte.
  const char text[] = {static_cast<char>(200), 0};
  DrawTextClipped(canvas, {-4, -3}, text, CPixelRect(0, 0, 5, 8), 0xffffffff);
  Points expected;
  for (const auto& point : GlyphPoints(200, -4, -3)) {
    // The glyph is drawn at (−4, −3), so only the points inside the clip rectangle should be set.
    if (CPixelRect(0, 0, 5, 8).Contains(point.first, point.second)) expected.insert(point);
  }
  // Ensures the clip actually keeps some of the glyph, so the comparison below checks real pixels.
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(canvas.Changed(), expected);
}

TEST(DrawText, BoldWidensEveryRowByOnePixel) {
  Canvas canvas(20, 20, kPixelFormatA8R8G8B8);
  // This call must produce the widened glyph from GlyphPoints with bold on.
  DrawText32(canvas, 2, 1, "H", canvas.Bounds(), 0x11223344, 0, 1, 10, 16);
  EXPECT_EQ(canvas.Changed(), GlyphPoints('H', 2, 1, true));

  Canvas wrong(20, 20, kPixelFormatR5G6B5);
  DrawText32(wrong, 2, 1, "H", wrong.Bounds(), 0x1234, 0, 0, 10, 16);  // not a 32-bit buffer
  EXPECT_TRUE(wrong.Changed().empty());
}

// ClipLine rewrites the endpoints in place and returns whether any part remains. The endpoints are
// compared only for kept lines. For "steep through top and right", slope 1 from (2, −3) meets y =
// 0 at x = 5 and x = 7 at y = 2.
TEST(ClipLine, CutsLinesToTheRectangle) {
  const CPixelRect clip(0, 0, 7, 7);
  const struct {
    const char* what;
    int x0, y0, x1, y1;
    bool kept;
    int cx0, cy0, cx1, cy1;
  } cases[] = {
      {"inside", 1, 1, 6, 5, true, 1, 1, 6, 5},
      {"both left", -5, 1, -1, 6, false, -5, 1, -1, 6},
      {"both below", 2, 9, 6, 12, false, 2, 9, 6, 12},
      {"across horizontally", -10, 5, 10, 5, true, 0, 5, 7, 5},
      {"down past the bottom", 3, 2, 3, 20, true, 3, 2, 3, 7},
      {"first point outside", 3, -4, 3, 4, true, 3, 0, 3, 4},
      {"diagonal through corners", -2, -2, 10, 10, true, 0, 0, 7, 7},
      {"steep through top and right", 2, -3, 12, 7, true, 5, 0, 7, 2},
      {"misses a corner", -1, 3, 3, -1, true, 0, 2, 2, 0},
      // The crossing at -1 rounds (-0.5 truncated) onto the top row: one corner pixel is left.
      {"grazes the corner", 5, -3, 12, 4, true, 7, 0, 7, 0},
      {"passes outside the corner", 5, -5, 12, 2, false, 5, -5, 12, 2},
  };
  for (const auto& c : cases) {
    int x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
    EXPECT_EQ(ClipLine(clip, x0, y0, x1, y1), c.kept) << c.what;
    if (c.kept) {
      EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{c.cx0, c.cy0, c.cx1, c.cy1}))
          << c.what;
    }
  }
}

// Both clipped endpoints are drawn. "one point" checks that a zero-length line still sets its
// single pixel, and "far away" checks that INT32 extremes clip to row 3 without overflow.
TEST(DrawLine, DrawsBothEndsOfWhatIsLeftAfterClipping) {
  const struct {
    const char* what;
    CPixelPoint from, to;
    Points drawn;
  } cases[] = {
      {"across", {-10, 5}, {10, 5}, Rectangle(0, 5, 7, 5)},
      {"left of the buffer", {-10, 1}, {-2, 6}, {}},
      {"cut at the bottom row", {3, 2}, {3, 20}, Rectangle(3, 2, 3, 7)},
      {"one point", {4, 4}, {4, 4}, {{4, 4}}},
      {"shallow", {0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {"steep upwards", {1, 6}, {2, 1}, {{1, 6}, {1, 5}, {1, 4}, {2, 3}, {2, 2}, {2, 1}}},
      {"far away", {INT32_MIN, 3}, {INT32_MAX, 3}, Rectangle(0, 3, 7, 3)},
  };
  for (const Layout& layout : kLayouts) {
    for (const auto& c : cases) {
      Canvas canvas(8, 8, layout.formatId);
      DrawLine(canvas, c.from, c.to, layout.colour);
      EXPECT_EQ(canvas.Changed(), c.drawn) << c.what << " " << layout.formatId;
      for (const auto& [x, y] : c.drawn) EXPECT_EQ(canvas.Get(x, y), layout.packed);
    }
  }
}

TEST(DrawLine, TheClipRectangleNeverReachesPastTheBuffer) {
  // Pitch 10 on width 8 leaves padding right after column 7. The ±100 clip must be cut to the
  // buffer, or the line would spill into that padding.
  Canvas canvas(8, 8, kPixelFormatR5G6B5, 10);
  DrawLineClipped(canvas, {-5, 2}, {20, 2}, CPixelRect(-100, -100, 100, 100), 0xffffffff);
  EXPECT_EQ(canvas.Changed(), Rectangle(0, 2, 7, 2));
}

TEST(DrawRect, OutlinesTheRectangleInsideTheClip) {
  Canvas canvas(8, 6, kPixelFormatX8R8G8B8);
  // Only the border of the inclusive rectangle is drawn; the inner pixels (2, 2) and (3, 2) keep
  // the canary.
  DrawRect(canvas, CPixelRect(1, 1, 4, 3), 0xffffffff);
  Points outline = Rectangle(1, 1, 4, 3);
  for (const auto& inner : Rectangle(2, 2, 3, 2)) outline.erase(inner);
  EXPECT_EQ(canvas.Changed(), outline);

  Canvas clipped(8, 6, kPixelFormatX8R8G8B8);
  // The right edge at x = 12 lies outside the clip, so it vanishes. The top and bottom edges are
  // cut at x = 5, and the left edge stays whole.
  DrawRectClipped(clipped, CPixelRect(2, 1, 12, 4), CPixelRect(0, 0, 5, 5), 0xffffffff);
  Points expected = Rectangle(2, 1, 5, 1);
  const Points bottom = Rectangle(2, 4, 5, 4);
  const Points left = Rectangle(2, 1, 2, 4);
  expected.insert(bottom.begin(), bottom.end());
  expected.insert(left.begin(), left.end());
  EXPECT_EQ(clipped.Changed(), expected);
}

TEST(DrawCheckerboard, StartsWhiteInTheFormatsBlackAndWhite) {
  const struct {
    std::uint32_t formatId;
    std::uint32_t white;
    std::uint32_t black;
  } cases[] = {{kPixelFormatX8R8G8B8, 0xffffff, 0},
               {kPixelFormatA8R8G8B8, 0xffffffff, 0xff000000},
               {kPixelFormatR5G6B5, 0xffff, 0}};
  for (const auto& c : cases) {
    Canvas canvas(4, 4, c.formatId, 6);
    DrawCheckerboard(canvas, 2);
    for (const auto& [x, y] : Rectangle(0, 0, 3, 3)) {
      // Squares are 2 pixels wide, and the square at the origin is white.
      const bool white = ((x / 2 + y / 2) % 2) == 0;
      EXPECT_EQ(canvas.Get(x, y), white ? c.white : c.black) << x << "," << y;
    }
    EXPECT_EQ(canvas.Get(2, 0), c.black);
    EXPECT_EQ(canvas.Changed().size(), 16u);  // and the gaps kept the canary
  }
  Canvas none(4, 4, kPixelFormatX8R8G8B8);
  // Square sizes of zero or below must draw nothing.
  DrawCheckerboard(none, 0);
  DrawCheckerboard(none, -3);
  EXPECT_TRUE(none.Changed().empty());
}

}  // namespace
