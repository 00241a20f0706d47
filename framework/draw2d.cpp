/*
 * Draws into pixel buffers in software. Each public operation clips against the buffer through
 * Visible, packs the colour once into the buffer's format, then dispatches by pixel size through
 * BySize to a template for 1, 2, 3 or 4 bytes. Fills run through FillArea and FillRow, which merge
 * gapless rows into one span and use string stores or 16-byte vector stores. Lines are cut by
 * ClipLine and then stepped with integer error terms, and text is plotted bit by bit from the
 * built-in font.
 */
#include "framework/draw2d.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "framework/bitmap_font.h"
#include "framework/pixel_access.h"
#include "framework/pixel_simd.h"

using namespace PixelBufferFlag;

namespace {

// Bytes of a pixel for the layouts drawn here; 0 for the others.
int DrawnBytes(const CPixelFormat& format) {
  const std::uint32_t bits = format.m_BitsPerPixel;
  // Paletted buffers are drawn only at 8 or 16 bits; a 0 answer makes BySize call nothing, which
  // is how other formats stay untouched.
  if (format.Has(PixelFormatFlag::kPaletted)) return bits == 8 ? 1 : bits == 16 ? 2 : 0;
  return bits == 8 || bits == 16 || bits == 24 || bits == 32 ? int(bits / 8) : 0;
}

// Calls f with pixelaccess::Size<n> for the buffer's pixel size; nothing for layouts not drawn.
template <class F>
void BySize(const CPixelBuffer& buffer, F&& f) {
  pixelaccess::BySize(DrawnBytes(buffer.m_Format), std::forward<F>(f));
}

// A 24-bit pixel takes the low 16 bits of the value, then its third byte.
template <int kBytes>
inline void Put(std::uint8_t* p, std::uint32_t value) {
  pixelaccess::Write<kBytes>(p, value);
}

// The part of the clip rectangle that lies on the buffer; empty when nothing can be drawn.
CPixelRect Visible(const CPixelBuffer& buffer, const CPixelRect& clip) {
  // A buffer without a pixel pointer gets an inverted rectangle, which every caller treats as
  // empty.
  if (!buffer.m_Pixels) return CPixelRect(0, 0, -1, -1);
  return clip.Intersect(buffer.Bounds());
}

std::uint32_t Pack(const CPixelBuffer& buffer, std::uint32_t colour) {
  return CPixelFormat::PackColor(buffer.m_Format, colour);
}

// One span of count pixels of 2 or 4 bytes. A long span goes through the processor's string
// store, which writes whole cache lines without reading them first, as memset does; a short one
// sixteen bytes a store where the vector unit allows.
template <int kBytes>
void FillRow(std::uint8_t* row, std::size_t count, std::uint32_t packed) {
  std::size_t x = 0;
#if defined(__x86_64__)
  constexpr std::size_t kStringStoreBytes = 4096;
  // Example: 2049 two-byte pixels are 4098 bytes, so rep stosq writes 512 eight-byte words, x
  // becomes 2048, and the last pixel is left to the loops below.
  if (count * kBytes >= kStringStoreBytes) {
    // The 64-bit pattern repeats the packed pixel: four copies of its low 16 bits, or two copies
    // of the 32-bit value.
    const std::uint64_t pattern = kBytes == 2 ? 0x0001000100010001ull * (packed & 0xffff)
                                              : std::uint64_t(packed) << 32 | packed;
    std::size_t words = count * kBytes / 8;
    void* at = row;
    x = words * 8 / kBytes;
    asm volatile("rep stosq" : "+D"(at), "+c"(words) : "a"(pattern) : "memory");
  }
#endif
#if defined(__SSE2__)
  const __m128i pattern = kBytes == 2 ? _mm_set1_epi16(static_cast<short>(packed))
                                      : _mm_set1_epi32(static_cast<int>(packed));
  // Continues from wherever the string store stopped, eight 2-byte or four 4-byte pixels a store.
  for (; (x + 16 / kBytes) <= count; x += 16 / kBytes) pixelsimd::Store(row + x * kBytes, pattern);
#endif
  // The tail too short for one vector store, or the whole span where SSE2 is not available.
  for (; x < count; ++x) Put<kBytes>(row + x * kBytes, packed);
}

template <int kBytes>
void FillArea(CPixelBuffer& buffer, const CPixelRect& area, std::uint32_t packed) {
  // Callers pass an area already clipped and not empty, so both counts are at least 1.
  const std::size_t count = std::size_t(area.m_Right - area.m_Left + 1);
  const std::size_t rows = std::size_t(area.m_Bottom - area.m_Top + 1);
  // Rows that follow one another without a gap are one span.
  if constexpr (kBytes == 2 || kBytes == 4) {
    // Only an area exactly one pitch wide has touching rows: the last pixel of one row is followed
    // by the first of the next, so count * rows pixels are written from (left, top) in one call.
    // 1- and 3-byte layouts always go row by row.
    if (std::int64_t(count) == buffer.m_Pitch) {
      FillRow<kBytes>(buffer.PixelAddress(area.m_Left, area.m_Top), count * rows, packed);
      return;
    }
  }
  for (std::int32_t y = area.m_Top; y <= area.m_Bottom; ++y) {
    std::uint8_t* row = buffer.PixelAddress(area.m_Left, y);
    if constexpr (kBytes == 1) {
      // One-byte pixels take the low byte of the packed value, so a whole row is one memset.
      std::memset(row, static_cast<std::uint8_t>(packed), count);
    } else if constexpr (kBytes == 3) {
      for (std::size_t x = 0; x < count; ++x) Put<3>(row + x * 3, packed);
    } else {
      FillRow<kBytes>(row, count, packed);
    }
  }
}

void FillPacked(CPixelBuffer& buffer, const CPixelRect& area, std::uint32_t packed) {
  BySize(buffer, [&](auto bytes) {
    // 4-byte buffers go through Fill32, which clips again and checks the pixel size before calling
    // FillArea<4>.
    if constexpr (decltype(bytes)::value == 4) {
      Fill32(buffer, area, packed);
    } else {
      FillArea<decltype(bytes)::value>(buffer, area, packed);
    }
  });
}

template <int kBytes>
void DrawTextT(CPixelBuffer& buffer, std::int32_t x, std::int32_t y, const char* text,
               const CPixelRect& clip, std::uint32_t packed, int bold, int cellWidth,
               int glyphHeight) {
  const CPixelRect area = Visible(buffer, clip);
  if (area.IsEmpty() || !text) return;
  // Glyph rows beyond the font's height and columns beyond the 32 bits of a row word are never
  // read.
  const int rows = std::clamp(glyphHeight, 0, int(BuiltinFont.m_GlyphHeight));
  const int columns = std::clamp(cellWidth, 0, 32);
  for (std::int64_t i = 0; text[i] != '\0'; ++i) {
    // 64-bit so x plus cellWidth times a long index cannot overflow.
    const std::int64_t cell = x + std::int64_t(cellWidth) * i;
    // The leftmost pixel a glyph can reach is cell + 1, because k stays below cellWidth, so once
    // that lies past the right edge nothing more can be drawn. A cell width of 0 or less never
    // breaks.
    if (cellWidth > 0 && cell + 1 > area.m_Right) break;  // later cells lie further right
    const std::uint8_t* glyph = BuiltinFont.m_Glyphs[static_cast<std::uint8_t>(text[i])];
    for (int r = 0; r < rows; ++r) {
      const std::int64_t py = std::int64_t(y) + r;
      if (py < area.m_Top || py > area.m_Bottom) continue;
      std::uint32_t bits = glyph[r];
      // Shifting left raises each bit's k, so bold adds a copy one pixel to the left of every set
      // pixel.
      if (bold) bits |= bits << 1;
      for (int k = 0; k < columns; ++k) {
        if (!((bits >> k) & 1)) continue;
        // Bit k lands cellWidth - k pixels into the cell: with a 10-pixel cell, bit 7 goes to
        // column 3 and bit 0 to column 10.
        const std::int64_t px = cell + cellWidth - k;
        if (px < area.m_Left || px > area.m_Right) continue;
        Put<kBytes>(buffer.PixelAddress(std::int32_t(px), std::int32_t(py)), packed);
      }
    }
  }
}

// One crossing of the border: computed in double precision, rounded half up and truncated
// toward zero (kept inside the coordinate range).
std::int32_t Crossing(double value) {
  // Rounds half up: 2.5 becomes 3, while -2.5 becomes trunc(-2.0) = -2 and -2.7 becomes
  // trunc(-2.2) = -2.
  value = std::trunc(value + 0.5);
  // Clamping before the cast keeps a crossing far outside the int32 range defined.
  return static_cast<std::int32_t>(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

int Outcode(const CPixelRect& clip, std::int32_t x, std::int32_t y) {
  int code = 0;
  // Bits: 1 right of the rectangle, 2 left, 4 above, 8 below; two points sharing a bit lie on the
  // same outer side.
  if (x > clip.m_Right) code |= 1;
  if (x < clip.m_Left) code |= 2;
  if (y < clip.m_Top) code |= 4;
  if (y > clip.m_Bottom) code |= 8;
  return code;
}

// The point is within reach of the rectangle: a rounding at a corner can leave a clipped end one
// pixel off.
bool NearlyInside(const CPixelRect& area, std::int32_t x, std::int32_t y) {
  // Compared in 64 bits so a rectangle at the int32 limits does not overflow the two-pixel margin.
  return std::int64_t(x) >= std::int64_t(area.m_Left) - 2 &&
         std::int64_t(x) <= std::int64_t(area.m_Right) + 2 &&
         std::int64_t(y) >= std::int64_t(area.m_Top) - 2 &&
         std::int64_t(y) <= std::int64_t(area.m_Bottom) + 2;
}

template <int kBytes>
void DrawLineT(CPixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1,
               std::int32_t y1, const CPixelRect& clip, std::uint32_t packed) {
  const CPixelRect area = Visible(buffer, clip);
  // ClipLine moves the ends in place; the margin check then drops lines whose cut ends landed far
  // outside the rectangle, such as a clamped crossing.
  if (area.IsEmpty() || !ClipLine(area, x0, y0, x1, y1)) return;
  if (!NearlyInside(area, x0, y0) || !NearlyInside(area, x1, y1)) return;
  // Each pixel is still tested, since a cut end may lie up to two pixels outside.
  const auto plot = [&](std::int32_t x, std::int32_t y) {
    if (area.Contains(x, y)) Put<kBytes>(buffer.PixelAddress(x, y), packed);
  };
  const std::int64_t ax = std::abs(std::int64_t(x1) - x0);
  const std::int64_t ay = std::abs(std::int64_t(y1) - y0);
  // Steep lines step along y, the others, exact diagonals included, along x; the ends are swapped
  // so the loop always counts upward.
  if (ax < ay) {
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const std::int32_t step = x0 < x1 ? 1 : -1;
    const std::int64_t run = std::int64_t(y1) - y0;
    // Example (0,0) to (1,3): ax 1, run 3, error starts at -1. The loop plots (0,1), then error 1
    // moves x to give (1,2), then (1,3), ending on the far end point.
    std::int64_t error = 2 * ax - run;
    std::int32_t x = x0;
    plot(x0, y0);
    for (std::int32_t y = y0; y < y1;) {
      ++y;
      if (error < 0) {
        error += 2 * ax;
      } else {
        error += 2 * ax - 2 * run;
        x += step;
      }
      plot(x, y);
    }
  } else {
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const std::int32_t step = y0 < y1 ? 1 : -1;
    const std::int64_t run = std::int64_t(x1) - x0;
    // The same error scheme with the axes exchanged: an error below zero keeps y, otherwise y
    // moves one step toward y1.
    std::int64_t error = 2 * ay - run;
    std::int32_t y = y0;
    plot(x0, y0);
    for (std::int32_t x = x0; x < x1;) {
      ++x;
      if (error < 0) {
        error += 2 * ay;
      } else {
        error += 2 * ay - 2 * run;
        y += step;
      }
      plot(x, y);
    }
  }
}

}  // namespace

void Fill32(CPixelBuffer& buffer, const CPixelRect& rect, std::uint32_t packed) {
  const CPixelRect area = Visible(buffer, rect);
  // As a public entry it clips itself and ignores buffers that are not 4 bytes a pixel.
  if (area.IsEmpty() || buffer.BytesPerPixel() != 4) return;
  FillArea<4>(buffer, area, packed);
}

void FillRect(CPixelBuffer& buffer, const CPixelRect& rect, std::uint32_t colour) {
  CPixelBufferLock lock(buffer, kLockedDestination);
  const CPixelRect area = Visible(buffer, rect);
  if (!area.IsEmpty()) FillPacked(buffer, area, Pack(buffer, colour));
  lock.Release();
}

void ClearSurface(CPixelBuffer& buffer, std::uint32_t colour) {
  CPixelBufferLock lock(buffer, kLockedDestination);
  if (buffer.m_Pixels) {
    // A zero colour over gapless rows is one memset of width * bytes * height, writing zero bytes
    // without packing the colour; every other case fills the visible bounds through FillPacked.
    if (colour == 0 && buffer.m_Pitch == std::int64_t(buffer.m_Width)) {
      std::memset(buffer.m_Pixels, 0,
                  std::size_t(buffer.m_Width) * buffer.BytesPerPixel() * buffer.m_Height);
    } else {
      const CPixelRect area = Visible(buffer, buffer.Bounds());
      if (!area.IsEmpty()) FillPacked(buffer, area, Pack(buffer, colour));
    }
  }
  lock.Release();
}

void SetPixelClipped(CPixelBuffer& buffer, CPixelPoint point, const CPixelRect& clip,
                     std::uint32_t colour) {
  const CPixelRect area = Visible(buffer, clip);
  // Visible is empty for a buffer without pixels, so nothing is written then.
  if (!area.Contains(point.m_X, point.m_Y)) return;
  const std::uint32_t packed = Pack(buffer, colour);
  BySize(buffer, [&](auto bytes) {
    Put<decltype(bytes)::value>(buffer.PixelAddress(point.m_X, point.m_Y), packed);
  });
}

void SetPixel(CPixelBuffer& buffer, CPixelPoint point, std::uint32_t colour) {
  SetPixelClipped(buffer, point, buffer.Bounds(), colour);
}

void DrawText16(CPixelBuffer& buffer, std::int32_t x, std::int32_t y, const char* text,
                const CPixelRect& clip, std::uint32_t packed, std::uint32_t, int bold,
                int cellWidth, int glyphHeight) {
  // Draws only when the buffer's pixel size matches the function's width; otherwise nothing
  // happens.
  if (buffer.BytesPerPixel() != 2) return;
  DrawTextT<2>(buffer, x, y, text, clip, packed, bold, cellWidth, glyphHeight);
}

void DrawText24(CPixelBuffer& buffer, std::int32_t x, std::int32_t y, const char* text,
                const CPixelRect& clip, std::uint32_t packed, std::uint32_t, int bold,
                int cellWidth, int glyphHeight) {
  if (buffer.BytesPerPixel() != 3) return;
  DrawTextT<3>(buffer, x, y, text, clip, packed, bold, cellWidth, glyphHeight);
}

void DrawText32(CPixelBuffer& buffer, std::int32_t x, std::int32_t y, const char* text,
                const CPixelRect& clip, std::uint32_t packed, std::uint32_t, int bold,
                int cellWidth, int glyphHeight) {
  if (buffer.BytesPerPixel() != 4) return;
  DrawTextT<4>(buffer, x, y, text, clip, packed, bold, cellWidth, glyphHeight);
}

void DrawTextClipped(CPixelBuffer& buffer, CPixelPoint point, const char* text,
                     const CPixelRect& clip, std::uint32_t colour) {
  const std::uint32_t packed = Pack(buffer, colour);
  // The plain text entry: no bold, and the font's own cell width and glyph height.
  const int cell = int(BuiltinFont.m_CellWidth);
  const int height = int(BuiltinFont.m_GlyphHeight);
  BySize(buffer, [&](auto bytes) {
    DrawTextT<decltype(bytes)::value>(buffer, point.m_X, point.m_Y, text, clip, packed, 0, cell,
                                      height);
  });
}

void DrawText(CPixelBuffer& buffer, CPixelPoint point, const char* text, std::uint32_t colour) {
  DrawTextClipped(buffer, point, text, buffer.Bounds(), colour);
}

bool ClipLine(const CPixelRect& clip, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1,
              std::int32_t& y1) {
  const int code0 = Outcode(clip, x0, y0);
  const int code1 = Outcode(clip, x1, y1);
  // Both ends inside keeps the line unchanged; a side bit shared by both ends means it lies wholly
  // outside.
  if (code0 == 0 && code1 == 0) return true;
  if (code0 & code1) return false;

  // Moves the point (px, py) onto the border on its way to (qx, qy): an x crossing g and a y
  // crossing h, the y crossing winning when both are valid. first: the formulas of the first
  // point, which multiply before they divide.
  const auto clipPoint = [&](std::int32_t& px, std::int32_t& py, std::int32_t qx, std::int32_t qy,
                             bool first) {
    const double dx = static_cast<float>(std::int64_t(px) - qx);
    const double dy = static_cast<float>(std::int64_t(py) - qy);
    std::int32_t g = -1;
    std::int32_t h = -1;
    std::int32_t borderX = 0;
    std::int32_t borderY = 0;
    const bool crossX = px > clip.m_Right || px < clip.m_Left;
    const bool crossY = py > clip.m_Bottom || py < clip.m_Top;
    if (crossX) {
      borderX = px > clip.m_Right ? clip.m_Right : clip.m_Left;
      if (dx != 0) {
        const double run = double(borderX) - double(qx);
        g = Crossing(first ? qy + run * dy / dx : qy + dy / dx * run);
      }
    }
    if (crossY) {
      borderY = py > clip.m_Bottom ? clip.m_Bottom : clip.m_Top;
      if (dy != 0) {
        const double run = double(borderY) - double(qy);
        h = Crossing(first ? qx + run * dx / dy : qx + dx / dy * run);
      }
    }
    bool moved = false;
    // g and h stay -1 when the difference along their axis is 0. A crossing outside the other
    // extent is rejected; when both are valid, the y crossing, applied second, is the one kept.
    if (crossX && clip.m_Top <= g && g <= clip.m_Bottom) {
      px = borderX;
      py = g;
      moved = true;
    }
    if (crossY && clip.m_Left <= h && h <= clip.m_Right) {
      px = h;
      py = borderY;
      moved = true;
    }
    return moved;
  };

  // The second point, unless only the first one is outside. Its crossings are measured from
  // the first point: g = y0 + dy / dx * (border - x0).
  if (!(code0 != 0 && code1 == 0)) {
    // When the far end cannot be placed on the border, the line misses the rectangle.
    if (!clipPoint(x1, y1, x0, y0, false)) return false;
  }
  if (code0 == 0) return true;
  // The first point's result is not checked; DrawLineT's NearlyInside margin drops an end left far
  // off.
  clipPoint(x0, y0, x1, y1, true);
  return true;
}

void DrawLine8(CPixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1,
               std::int32_t y1, const CPixelRect& clip, std::uint32_t packed) {
  if (buffer.BytesPerPixel() == 1) DrawLineT<1>(buffer, x0, y0, x1, y1, clip, packed);
}

void DrawLine16(CPixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1, const CPixelRect& clip, std::uint32_t packed) {
  if (buffer.BytesPerPixel() == 2) DrawLineT<2>(buffer, x0, y0, x1, y1, clip, packed);
}

void DrawLine24(CPixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1, const CPixelRect& clip, std::uint32_t packed) {
  if (buffer.BytesPerPixel() == 3) DrawLineT<3>(buffer, x0, y0, x1, y1, clip, packed);
}

void DrawLine32(CPixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1, const CPixelRect& clip, std::uint32_t packed) {
  if (buffer.BytesPerPixel() == 4) DrawLineT<4>(buffer, x0, y0, x1, y1, clip, packed);
}

void DrawLineClipped(CPixelBuffer& buffer, CPixelPoint from, CPixelPoint to, const CPixelRect& clip,
                     std::uint32_t colour) {
  const std::uint32_t packed = Pack(buffer, colour);
  BySize(buffer, [&](auto bytes) {
    DrawLineT<decltype(bytes)::value>(buffer, from.m_X, from.m_Y, to.m_X, to.m_Y, clip, packed);
  });
}

void DrawLine(CPixelBuffer& buffer, CPixelPoint from, CPixelPoint to, std::uint32_t colour) {
  DrawLineClipped(buffer, from, to, buffer.Bounds(), colour);
}

void DrawRectClipped(CPixelBuffer& buffer, const CPixelRect& rect, const CPixelRect& clip,
                     std::uint32_t colour) {
  const CPixelPoint topLeft{rect.m_Left, rect.m_Top};
  const CPixelPoint topRight{rect.m_Right, rect.m_Top};
  const CPixelPoint bottomLeft{rect.m_Left, rect.m_Bottom};
  const CPixelPoint bottomRight{rect.m_Right, rect.m_Bottom};
  // Each corner is drawn by two edges, and a rectangle one row or column thick draws the same
  // pixels more than once.
  DrawLineClipped(buffer, bottomLeft, bottomRight, clip, colour);
  DrawLineClipped(buffer, bottomRight, topRight, clip, colour);
  DrawLineClipped(buffer, topRight, topLeft, clip, colour);
  DrawLineClipped(buffer, topLeft, bottomLeft, clip, colour);
}

void DrawRect(CPixelBuffer& buffer, const CPixelRect& rect, std::uint32_t colour) {
  DrawRectClipped(buffer, rect, buffer.Bounds(), colour);
}

void DrawCheckerboard(CPixelBuffer& buffer, std::int32_t cell) {
  // Needs a pixel pointer and a cell of at least 1, which also keeps the divisions below away from
  // zero.
  if (cell < 1 || !buffer.m_Pixels) return;
  const std::uint32_t white = Pack(buffer, 0xffffffff);
  const std::uint32_t black = Pack(buffer, 0xff000000);
  BySize(buffer, [&](auto bytes) {
    constexpr int kBytes = decltype(bytes)::value;
    for (std::uint32_t y = 0; y < buffer.m_Height; ++y) {
      std::uint8_t* row = buffer.PixelAddress(0, std::int32_t(y));
      const std::uint32_t rowCell = y / std::uint32_t(cell);
      for (std::uint32_t x = 0; x < buffer.m_Width; ++x) {
        // Parity of cell column plus cell row: with cell 4, pixel (5,2) is in cell (1,0), odd, so
        // black; (0,0) is even and white.
        const bool odd = ((x / std::uint32_t(cell) + rowCell) & 1) != 0;
        // No clip rectangle: every pixel of the buffer is written.
        Put<kBytes>(row + std::size_t(x) * kBytes, odd ? black : white);
      }
    }
  });
}
