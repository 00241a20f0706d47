#pragma once
// Pixels, z values and texels of the span targets: targets, z-buffers and textures are addressed
// by byte, so every access is an unaligned one (platform/system/unaligned.h).
#include <cstdint>

#include "platform/system/unaligned.h"

namespace raster_io {

using platform::unaligned::Load;
using platform::unaligned::Store;
using platform::unaligned::Store24;

// The span targets by pixel size: only the 15/16-bit target is read back (the combining modes).
struct Target1516 {
  static constexpr int kBytes = 2;
  static std::uint32_t Read(const std::uint8_t* at) { return Load<std::uint16_t>(at); }
  static void Write(std::uint8_t* at, std::uint32_t pixel) { Store(at, std::uint16_t(pixel)); }
};
struct Target24 {
  static constexpr int kBytes = 3;
  static void Write(std::uint8_t* at, std::uint32_t pixel) { Store24(at, pixel); }
};
struct Target32 {
  static constexpr int kBytes = 4;
  static void Write(std::uint8_t* at, std::uint32_t pixel) { Store(at, pixel); }
};

}  // namespace raster_io
