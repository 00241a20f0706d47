#pragma once
// The software route between pixel formats: copies one pixel buffer into another, converting
// every pixel; converts colour-mapped pixels through a palette; copies a rectangle leaving out a
// colour key. Channels line up by their top bits: a narrower channel keeps its top bits, a
// wider one gains zero low bits. A combination of formats that is not handled writes nothing.
//
// The three public operations lock what is not locked (the destination first, for writing; then
// the source and the palette, for reading) and unlock it again afterwards (pixel_buffer.h).
#include <cstdint>

#include "framework/pixel_buffer.h"
#include "framework/pixel_rect.h"

// Converts the overlap of the two buffers, anchored at their top-left pixels.
void ConvertSurface(CPixelBuffer& destination, CPixelBuffer& source);
// The same for 8-bit indices through a palette buffer (entry i is its pixel (i, 0)). With a
// destination format other than the palette's, index 0 becomes 0 (fully transparent), and so
// does an index the palette has no entry for.
void ConvertSurfaceMasked(CPixelBuffer& destination, CPixelBuffer& indices, CPixelBuffer& palette);
// 16- or 32-bit buffers of one format: both rectangles are clipped to their buffers and the
// smaller size is copied from their top-left corners, except pixels equal to the key colour
// (an a8r8g8b8 colour packed into the source format).
void BlitRectColorKey(CPixelBuffer& destination, const CPixelRect& destinationRect,
                      CPixelBuffer& source, const CPixelRect& sourceRect, std::uint32_t key);

// The converter behind the first two operations, on buffers that are already locked.
void ConvertPixels(CPixelBuffer& destination, const CPixelBuffer& source,
                   const CPixelBuffer* palette);
// Its depth-buffer branch: floating depths to integer ones, and 32-bit depths to a 16-bit
// exponent-and-mantissa code.
void ConvertDepth(CPixelBuffer& destination, const CPixelBuffer& source);
