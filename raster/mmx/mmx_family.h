#pragma once
// The MMX family's polygon and triangle policy: x87 arithmetic, shades scaled without a clamp
// (a shade above 1.0 leaves the 16-bit lanes and wraps there), span ends clipped as integers after
// truncation, and the tie rules under which a flat bottom with a vertical side is drawn in one
// vertex order only.
#include <algorithm>

#include "raster/tuned/tuned_polygon.h"

struct MmxFamily {
  using Arithmetic = X87Arithmetic;
  static constexpr bool kClampShade = false;
  static constexpr bool kPublishSpanX = true;
  static constexpr bool kSwappedInPerspective = true;
  static constexpr bool kSwappedInLinear = true;
  static constexpr bool kSwappedInDepthOnly = true;
  static constexpr tuned::TieRules kTies = tuned::TieRules::kMmx;
  static tuned::Columns SpanColumns(const RasterEdge& left, const RasterEdge& right) {
    return {std::max(Arithmetic::Truncate(left.X), ClipLeft),
            std::min(Arithmetic::Truncate(right.X), ClipRightEnd)};
  }
};
