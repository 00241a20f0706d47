#pragma once
// Software drawing on pixel buffers: fills, pixels, text in the built-in bitmap font, clipped
// lines, rectangle outlines and a checkerboard. Colours are a8r8g8b8 values (a palette index for
// paletted buffers) packed into the buffer's format. Layouts drawn: paletted 8 and 16 bits,
// others 8, 16, 24 and 32 bits; other formats are left untouched.
//
// FillRect and ClearSurface lock the buffer themselves (pixel_buffer.h); everything else draws
// into a buffer that is already locked. Nothing is ever written outside the buffer, whatever
// rectangle or clip rectangle is given.
#include <cstdint>

#include "framework/pixel_buffer.h"
#include "framework/pixel_rect.h"

void FillRect(CPixelBuffer& buffer, const CPixelRect& rect, std::uint32_t colour);
// A zero colour on rows without gaps clears the whole block at once.
void ClearSurface(CPixelBuffer& buffer, std::uint32_t colour);

void SetPixelClipped(CPixelBuffer& buffer, CPixelPoint point, const CPixelRect& clip,
                     std::uint32_t colour);
void SetPixel(CPixelBuffer& buffer, CPixelPoint point, std::uint32_t colour);

// A zero-terminated text, one 10-pixel cell a character, glyph bit 7 in the cell's column 3.
void DrawTextClipped(CPixelBuffer& buffer, CPixelPoint point, const char* text,
                     const CPixelRect& clip, std::uint32_t colour);
void DrawText(CPixelBuffer& buffer, CPixelPoint point, const char* text, std::uint32_t colour);

// Cuts a line to the rectangle; false when nothing of it is left.
bool ClipLine(const CPixelRect& clip, std::int32_t& x0, std::int32_t& y0, std::int32_t& x1,
              std::int32_t& y1);
// Both end points are drawn.
void DrawLineClipped(CPixelBuffer& buffer, CPixelPoint from, CPixelPoint to, const CPixelRect& clip,
                     std::uint32_t colour);
void DrawLine(CPixelBuffer& buffer, CPixelPoint from, CPixelPoint to, std::uint32_t colour);

// Bottom, right, top and left edges, in that order.
void DrawRectClipped(CPixelBuffer& buffer, const CPixelRect& rect, const CPixelRect& clip,
                     std::uint32_t colour);
void DrawRect(CPixelBuffer& buffer, const CPixelRect& rect, std::uint32_t colour);

// White and black squares of the cell size, white at (0, 0). A cell below 1 draws nothing.
void DrawCheckerboard(CPixelBuffer& buffer, std::int32_t cell);

// The per-size members behind the operations above, taking packed pixel values.
void Fill32(CPixelBuffer& buffer, const CPixelRect& rect, std::uint32_t packed);
// The second colour is not used; bold ORs each glyph row with itself shifted one pixel left.
void DrawText16(CPixelBuffer& buffer, std::int32_t x, std::int32_t y, const char* text,
                const CPixelRect& clip, std::uint32_t packed, std::uint32_t packed2, int bold,
                int cellWidth, int glyphHeight);
void DrawText24(CPixelBuffer& buffer, std::int32_t x, std::int32_t y, const char* text,
                const CPixelRect& clip, std::uint32_t packed, std::uint32_t packed2, int bold,
                int cellWidth, int glyphHeight);
void DrawText32(CPixelBuffer& buffer, std::int32_t x, std::int32_t y, const char* text,
                const CPixelRect& clip, std::uint32_t packed, std::uint32_t packed2, int bold,
                int cellWidth, int glyphHeight);
void DrawLine8(CPixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1,
               std::int32_t y1, const CPixelRect& clip, std::uint32_t packed);
void DrawLine16(CPixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1, const CPixelRect& clip, std::uint32_t packed);
void DrawLine24(CPixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1, const CPixelRect& clip, std::uint32_t packed);
void DrawLine32(CPixelBuffer& buffer, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1, const CPixelRect& clip, std::uint32_t packed);
