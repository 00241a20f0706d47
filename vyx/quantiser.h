#pragma once
// Median-cut colour reduction of a 32-bit image over its 5:5:5 histogram. Its buffers are the
// library's own and are overwritten by every call.
#include <cstdint>

namespace vyx {

inline constexpr int kPaletteEntries = 256;

// Cuts the colours of a width x height image (4 bytes a pixel: blue, green, red, unused; rows
// `pitch` pixels apart) into at most 256 boxes. Fills `palette` (blue, green, red, 0; entries
// past the boxes 0) and answers the number of boxes. Writes a progress mark to the standard
// error stream after every tenth box cut and mapped.
int Quantise(const std::uint8_t* image, int width, int height, int pitch,
             std::uint32_t (&palette)[kPaletteEntries]);

// The palette index of a pixel of the image quantised last.
std::uint8_t QuantisedIndex(const std::uint8_t* pixel);

}  // namespace vyx
