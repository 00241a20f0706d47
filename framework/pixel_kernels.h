#pragma once
// Pixel kernels too heavy for the general converter: enlarging a 640-pixel-wide video frame by
// 5/4 (to 800) or 8/5 (to 1024) while converting it to the screen format, cross-fades, alpha
// blends and dithered 32- to 16-bit conversion. Vector code on x86-64, plain code elsewhere;
// both give the same results, bit for bit.
//
// Sources are packed rows (640 pixels for the enlargers, width for the others); destinations
// advance by pitch pixels a row. Layouts: 5:5:5 (the enlargers count bit 15 with red, the
// blends ignore it), 5:6:5, 24-bit (blue, green, red bytes) and 32-bit (blue, green, red and a
// fourth byte without colour). Channels are interpolated separately, every division rounding
// down. The enlargers work on bands (4 source rows giving 5, or 5 giving 8) in a scratch area
// of their thread; leftover source rows are not used.
#include <cstdint>

// Every kernel is declared once, in pixel_kernel_list.h, read here twice: for the kernels in
// use (the vector ones) and, in ScalarKernels, for the plain ones, which the vector ones are
// checked against and finish their rows with. Without a vector unit the plain ones are the ones
// in use: their namespace is inline.
#if defined(__SSE2__)
#include "framework/pixel_kernel_list.h"
namespace ScalarKernels {
#else
inline namespace ScalarKernels {
#endif
#include "framework/pixel_kernel_list.h"
// Pixels first to last (not included) of one row of the dithered conversions, with the offsets
// of the given table row: how the vector versions finish a row.
void ConvertRgb32RowTo555(const void* sourceRow, void* destinationRow, std::uint32_t first,
                          std::uint32_t last, std::uint32_t tableRow);
void ConvertRgb32RowTo565(const void* sourceRow, void* destinationRow, std::uint32_t first,
                          std::uint32_t last, std::uint32_t tableRow);
}  // namespace ScalarKernels

// The enlargers over a whole 640 x 480 frame.
void ScaleVideoFrame555To800Full(const void* source, void* destination, std::int32_t pitch);
void ScaleVideoFrame565To800Full(const void* source, void* destination, std::int32_t pitch);
void ScaleVideoFrame555To1024Full(const void* source, void* destination, std::int32_t pitch);
void ScaleVideoFrame565To1024Full(const void* source, void* destination, std::int32_t pitch);

// The dither offsets: [row][position] = {blue, green, red}.
extern const std::uint8_t kDitherTable[4][4][3];
