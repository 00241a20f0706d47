#pragma once
// The movie's row converters: packed 24-bit (blue, green, red) or 32-bit pictures into a 32-bit,
// 5:6:5 or 5:5:5 target, rows advancing by `pitch` target pixels (negative: upwards). The 16-bit
// targets take framework/pixel_kernels.h's ordered dither (row: rows still to convert, this one
// included, modulo 4), raised then lowered by 3, saturating; 24-bit to 5:6:5 uses the table's
// first two columns only. One row loop over the source size and the target layout; the panorama
// draws its pictures through the same functions.
//
// Source rows are packed (width pixels) unless a source stride in bytes is given.
#include <cstdint>

class CPixelFormat;

void ConvertRgb24To32(const void* source, void* destination, std::uint32_t width,
                      std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride = 0);
void ConvertRgb24To565(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride = 0);
void ConvertRgb24To555(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride = 0);

using Rgb24RowConverter = void (*)(const void* source, void* destination, std::uint32_t width,
                                   std::uint32_t rows, std::int32_t pitch,
                                   std::int32_t sourceStride);
// The one of the three above for a target of `format`, by the length of its green run; null for
// a format none of them writes.
Rgb24RowConverter Rgb24ConverterFor(const CPixelFormat& format);
// A band of a picture: `rows` rows of the `rowsLeft` still to convert, so that converting a
// picture band by band gives what one call over the whole picture gives.
void ConvertRgb24To565Band(const void* source, void* destination, std::uint32_t width,
                           std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride,
                           std::uint32_t rowsLeft);
void ConvertRgb24To555Band(const void* source, void* destination, std::uint32_t width,
                           std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride,
                           std::uint32_t rowsLeft);
// The same bands with a fourth byte after each pixel's three (not read), dithered as the 24-bit
// ones; a decoder writes them as fast as three-byte ones, and they convert in vector lanes.
void ConvertRgbx32To565Band(const void* source, void* destination, std::uint32_t width,
                            std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride,
                            std::uint32_t rowsLeft);
void ConvertRgbx32To555Band(const void* source, void* destination, std::uint32_t width,
                            std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride,
                            std::uint32_t rowsLeft);
// The widest path the dithered converters may take, so that tests hold each one to the pixel
// loop on the same processor: kPixelLoop alone; kNarrow adds the per-row tables of large pictures
// and 128-bit lanes; kWide (the default) adds 256-bit lanes where the processor has them. Answers
// the limit before.
enum class RowConvertPath { kPixelLoop, kNarrow, kWide };
RowConvertPath LimitRowConvertPath(RowConvertPath widest);

void ConvertArgb32To32(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride = 0);
void ConvertArgb32To565(const void* source, void* destination, std::uint32_t width,
                        std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride = 0);
void ConvertArgb32To555(const void* source, void* destination, std::uint32_t width,
                        std::uint32_t rows, std::int32_t pitch, std::int32_t sourceStride = 0);
