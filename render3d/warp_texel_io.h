#pragma once
// Unaligned texel and pixel access shared by the warp's span families: rows of 3-byte pixels and
// textures of any pitch leave no alignment to rely on.
#include <cstdint>
#include <cstring>

namespace warp_io {

template <class T>
T Load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void Store(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// The texel's blue, green and red bytes, in this order.
inline void Store24(std::uint8_t* dst, std::uint32_t texel) {
  dst[0] = std::uint8_t(texel);
  dst[1] = std::uint8_t(texel >> 8);
  dst[2] = std::uint8_t(texel >> 16);
}

}  // namespace warp_io
