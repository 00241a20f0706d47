#pragma once
// Unaligned loads and stores of pixels, z values and texels: targets, z-buffers and textures are
// addressed by byte, so every access goes through memcpy.
#include <cstdint>
#include <cstring>

namespace raster_io {

template <class T>
T Load(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

template <class T>
void Store(std::uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof(T));
}

// Blue, green, red of a 24-bit pixel from the low three bytes.
inline void Store24(std::uint8_t* at, std::uint32_t value) {
  at[0] = std::uint8_t(value);
  at[1] = std::uint8_t(value >> 8);
  at[2] = std::uint8_t(value >> 16);
}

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
