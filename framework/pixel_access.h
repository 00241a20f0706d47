#pragma once
// Reading and writing single pixels of 1 to 4 bytes by size, through the one unaligned access
// header (a 24-bit pixel is three bytes, lowest first), and choosing a loop by pixel size once
// per call.
#include <cstdint>
#include <type_traits>

#include "platform/system/unaligned.h"

namespace pixelaccess {

template <int kBytes>
inline std::uint32_t Read(const std::uint8_t* p) {
  if constexpr (kBytes == 1) {
    return *p;
  } else if constexpr (kBytes == 2) {
    return platform::unaligned::Load<std::uint16_t>(p);
  } else if constexpr (kBytes == 3) {
    return platform::unaligned::Load24(p);
  } else {
    return platform::unaligned::Load<std::uint32_t>(p);
  }
}

// Stores the low bits of the value that the pixel size holds.
template <int kBytes>
inline void Write(std::uint8_t* p, std::uint32_t v) {
  if constexpr (kBytes == 1) {
    *p = static_cast<std::uint8_t>(v);
  } else if constexpr (kBytes == 2) {
    platform::unaligned::Store(p, static_cast<std::uint16_t>(v));
  } else if constexpr (kBytes == 3) {
    platform::unaligned::Store24(p, v);
  } else {
    platform::unaligned::Store(p, v);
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
