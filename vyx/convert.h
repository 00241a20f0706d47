#pragma once
// In-place conversion of direct-colour frames to the screen's format.
#include <cstdint>

namespace vyx {

// Packs every 32-bit pixel of a body (4-byte cells kept) into the 16-bit screen pixel; bodies
// without run-length rows of 32-bit pixels are left alone.
void PackBody32To16(std::uint8_t* body);

// Turns every 5:5:5 pixel of a body of 16-bit pixels into 5:6:5.
void WidenBody555(std::uint8_t* body);

// Converts one uncompressed frame record as loading converts a body in the current mode; used
// on compressed frames once they are unpacked.
void ConvertFrameRecord(std::uint8_t* header, std::uint32_t flags);

}  // namespace vyx
