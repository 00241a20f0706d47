#pragma once
// The display, input and 3D services here are our own; they stand for this DirectX version.
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kInstalledDirectXVersion = 0x700;
// The display driver file's version text at that version (major.minor.sub.build).
inline constexpr const char* kDisplayDriverFileVersion = "4.07.00.0700";

}  // namespace platform
