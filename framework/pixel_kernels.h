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

// The enlargers. rows: source rows to use.
void ScaleVideoFrame555To800(const void* source, void* destination, std::uint32_t rows,
                             std::int32_t pitch);
void ScaleVideoFrame565To800(const void* source, void* destination, std::uint32_t rows,
                             std::int32_t pitch);  // 24-bit source
void ScaleVideoFrame32To800(const void* source, void* destination, std::uint32_t rows,
                            std::int32_t pitch);  // 24-bit source
void ScaleVideoFrame555To1024(const void* source, void* destination, std::uint32_t rows,
                              std::int32_t pitch);
void ScaleVideoFrame565To1024(const void* source, void* destination, std::uint32_t rows,
                              std::int32_t pitch);
void ScaleVideoFrame32To1024(const void* source, void* destination, std::uint32_t rows,
                             std::int32_t pitch);
void ScaleVideoFrame555To800Full(const void* source, void* destination, std::int32_t pitch);
void ScaleVideoFrame565To800Full(const void* source, void* destination, std::int32_t pitch);
void ScaleVideoFrame555To1024Full(const void* source, void* destination, std::int32_t pitch);
void ScaleVideoFrame565To1024Full(const void* source, void* destination, std::int32_t pitch);
void ScaleVideoFrame565To800From565(const void* source, void* destination, std::uint32_t rows,
                                    std::int32_t pitch);
void ScaleVideoFrame32To800From32(const void* source, void* destination, std::uint32_t rows,
                                  std::int32_t pitch);

// destination = destination + factor * (source - destination) / 256 on every byte (16-bit
// layouts: on channels widened to 8 bits, then narrowed to 5 bits each). The factor is the low
// 16 bits of its argument; above 256 it counts as 256.
void CrossFade32(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                 std::uint32_t rows, std::int32_t pitch);
void CrossFade565(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                  std::uint32_t rows, std::int32_t pitch);
void CrossFade555(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                  std::uint32_t rows, std::int32_t pitch);
// The same with the source pixel's fourth byte as the factor; a 32-bit destination's fourth
// byte becomes factor * factor / 256.
void AlphaBlend32(const void* source, void* destination, std::uint32_t width, std::uint32_t rows,
                  std::int32_t pitch);
void AlphaBlend32To565(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch);
// An ordered dither (4 x 4 offsets, the row chosen by the rows still to do) before the channels
// keep their top bits.
void ConvertRgb32To555(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch);
void ConvertRgb32To565(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch);

// The plain versions of every kernel: what the vector versions are checked against, and what
// runs on processors without them.
namespace ScalarKernels {
void ScaleVideoFrame555To800(const void* source, void* destination, std::uint32_t rows,
                             std::int32_t pitch);
void ScaleVideoFrame565To800(const void* source, void* destination, std::uint32_t rows,
                             std::int32_t pitch);
void ScaleVideoFrame32To800(const void* source, void* destination, std::uint32_t rows,
                            std::int32_t pitch);
void ScaleVideoFrame555To1024(const void* source, void* destination, std::uint32_t rows,
                              std::int32_t pitch);
void ScaleVideoFrame565To1024(const void* source, void* destination, std::uint32_t rows,
                              std::int32_t pitch);
void ScaleVideoFrame32To1024(const void* source, void* destination, std::uint32_t rows,
                             std::int32_t pitch);
void ScaleVideoFrame565To800From565(const void* source, void* destination, std::uint32_t rows,
                                    std::int32_t pitch);
void ScaleVideoFrame32To800From32(const void* source, void* destination, std::uint32_t rows,
                                  std::int32_t pitch);
void CrossFade32(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                 std::uint32_t rows, std::int32_t pitch);
void CrossFade565(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                  std::uint32_t rows, std::int32_t pitch);
void CrossFade555(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                  std::uint32_t rows, std::int32_t pitch);
void AlphaBlend32(const void* source, void* destination, std::uint32_t width, std::uint32_t rows,
                  std::int32_t pitch);
void AlphaBlend32To565(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch);
void ConvertRgb32To555(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch);
void ConvertRgb32To565(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch);
// Pixels first to last (not included) of one row of the dithered conversions, with the offsets
// of the given table row: how the vector versions finish a row.
void ConvertRgb32RowTo555(const void* sourceRow, void* destinationRow, std::uint32_t first,
                          std::uint32_t last, std::uint32_t tableRow);
void ConvertRgb32RowTo565(const void* sourceRow, void* destinationRow, std::uint32_t first,
                          std::uint32_t last, std::uint32_t tableRow);
}  // namespace ScalarKernels

// The dither offsets: [row][position] = {blue, green, red}.
extern const std::uint8_t kDitherTable[4][4][3];
