#pragma once
// The display formats the platform tests name, defined once: the test sources of a program are
// compiled together in batches, where a second definition would clash.
#include "platform/display/directx_types.h"

namespace testformats {

inline constexpr platform::DDPixelFormat k555 = platform::RgbPixelFormat(16, 0x7c00, 0x3e0, 0x1f);
inline constexpr platform::DDPixelFormat k565 = platform::RgbPixelFormat(16, 0xf800, 0x7e0, 0x1f);
inline constexpr platform::DDPixelFormat k888 =
    platform::RgbPixelFormat(24, 0xff0000, 0xff00, 0xff);
inline constexpr platform::DDPixelFormat k8888 =
    platform::RgbPixelFormat(32, 0xff0000, 0xff00, 0xff);

}  // namespace testformats
