#pragma once
// The display, input and 3D services here are our own; they stand for this DirectX version.
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kInstalledDirectXVersion = 0x700;

}  // namespace platform
