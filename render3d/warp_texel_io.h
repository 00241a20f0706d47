#pragma once
// What the warp's two span families share: unaligned texel and pixel access (rows of 3-byte
// pixels and textures of any pitch leave no alignment to rely on), the bound colour and depth
// images with the point copy and the depth scaling, and the fitting of a run into its texture.
#include <algorithm>
#include <cstdint>

#include "platform/system/unaligned.h"
#include "raster/span_state.h"
#include "render3d/warp_renderer.h"

namespace warp_io {

using platform::unaligned::Load;
using platform::unaligned::Store;
using platform::unaligned::Store24;

// The bound colour texture, texels of type T by index. Its own pitch rather than the last one
// published, so that a depth texture set before a colour texture (or after) is never addressed
// with the other's rows.
template <class T>
struct ColourTexels {
  static constexpr bool kDepth = false;
  const std::uint8_t* texels = TextureBits;
  WarpTexelExtent extent = TextureExtent;
  T Fetch(std::int32_t i) const { return Load<T>(texels + std::int64_t(i) * sizeof(T)); }
};

// A point copy: texel i as a pixel of kPixelBytes, 3 bytes being its blue, green and red.
template <class T, int kPixelBytes>
struct CopyTexel : ColourTexels<T> {
  static constexpr int kBytes = kPixelBytes;
  void PutTexel(std::uint8_t* dst, std::int32_t i) const {
    if constexpr (kPixelBytes == 3) {
      Store24(dst, this->Fetch(i));
    } else {
      Store(dst, this->Fetch(i));
    }
  }
};

// The bound depth texture; depth is the upper half of a texel scaled by the depth factor.
struct DepthTexels {
  static constexpr bool kDepth = true;
  const std::uint8_t* texels = DepthPixels;
  WarpTexelExtent extent = DepthExtent;
  std::uint32_t Fetch(std::int32_t i) const {
    return Load<std::uint32_t>(texels + std::int64_t(i) * 4);
  }
  static std::uint32_t Scaled(std::uint32_t factor, std::uint32_t texel) {
    return factor * (texel >> 16);
  }
};

// Keeps a run's first and last sample within [0, high], so that every sample between them is
// too; a run inside is left exactly as it is.
template <class I>
void FitRun(int count, I& start, I& step, std::int64_t high) {
  const std::int64_t first = start;
  const std::int64_t last = first + std::int64_t(count - 1) * step;
  if (std::min(first, last) >= 0 && std::max(first, last) <= high) return;
  const std::int64_t a = std::clamp<std::int64_t>(first, 0, high);
  const std::int64_t b = std::clamp<std::int64_t>(last, 0, high);
  start = I(a);
  step = count > 1 ? I((b - a) / (count - 1)) : I(0);  // toward zero: never beyond b
}

}  // namespace warp_io
