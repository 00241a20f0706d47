#pragma once
// Reading and writing single pixels of 1 to 4 bytes (a 24-bit pixel is three bytes, lowest
// first), and choosing a loop by pixel size once per call.
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace pixelaccess {

template <int kBytes>
inline std::uint32_t Read(const std::uint8_t* p) {
  if constexpr (kBytes == 1) {
    return *p;
  } else if constexpr (kBytes == 2) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  } else if constexpr (kBytes == 3) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
  } else {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
}

// Stores the low bits of the value that the pixel size holds.
template <int kBytes>
inline void Write(std::uint8_t* p, std::uint32_t v) {
  if constexpr (kBytes == 1) {
    *p = static_cast<std::uint8_t>(v);
  } else if constexpr (kBytes == 2) {
    const auto w = static_cast<std::uint16_t>(v);
    std::memcpy(p, &w, 2);
  } else if constexpr (kBytes == 3) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
  } else {
    std::memcpy(p, &v, 4);
  }
}

template <int kBytes>
using Size = std::integral_constant<int, kBytes>;

// Calls f(Size<n>) for 1 to 4 bytes; nothing for other sizes.
template <class F>
void BySize(int bytes, F&& f) {
  switch (bytes) {
    case 1:
      f(Size<1>{});
      break;
    case 2:
      f(Size<2>{});
      break;
    case 3:
      f(Size<3>{});
      break;
    case 4:
      f(Size<4>{});
      break;
    default:
      break;
  }
}

}  // namespace pixelaccess
