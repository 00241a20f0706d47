#pragma once
// Loads and stores of values at any byte address: pictures, depth buffers and textures of any
// pitch and rows of 3-byte pixels leave no alignment to rely on, and a cast would break the
// aliasing rules. memcpy of a fixed size compiles to one plain move. The one way for every layer.
#include <cstdint>
#include <cstring>

namespace platform::unaligned {

template <class T>
T Load(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T>
void Store(std::uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// A 24-bit pixel's blue, green and red bytes, in this order, as the value's low three bytes.
inline std::uint32_t Load24(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16;
}

// The same bytes from the value's low three bytes.
inline void Store24(std::uint8_t* at, std::uint32_t value) {
  at[0] = std::uint8_t(value);
  at[1] = std::uint8_t(value >> 8);
  at[2] = std::uint8_t(value >> 16);
}

}  // namespace platform::unaligned
