#pragma once
// The K6-3D family's polygon and triangle policy: single precision with the 3DNow! reciprocal
// estimate and saturating conversions, the shade clamped to 1.0, both span ends clipped as floats
// against the pair (ClipRightEndF, ClipLeftNegF), and no TunedSpanFirstX: its spans take their
// pixels from TunedSpanCall alone.
#include <algorithm>

#include "raster/tuned/tuned_polygon.h"

struct K63DFamily {
  using Arithmetic = K63DArithmetic;
  static constexpr bool kClampShade = true;
  static constexpr bool kPublishSpanX = false;
  static constexpr bool kSwappedInPerspective = false;
  static constexpr bool kSwappedInLinear = true;
  static constexpr bool kSwappedInDepthOnly = false;
  static constexpr tuned::TieRules kTies = tuned::TieRules::kMmx;
  // The left end as -min(-x, -left); a NaN x passes through the min and saturates to 0, so the
  // truncated end is kept inside the clip rectangle too.
  static tuned::Columns SpanColumns(const RasterEdge& left, const RasterEdge& right) {
    const float negativeFirst = std::min(-left.X, ClipLeftNegF);
    return {std::max(Arithmetic::Truncate(-negativeFirst), ClipLeft),
            std::min(Arithmetic::Truncate(std::min(right.X, ClipRightEndF[0])), ClipRightEnd)};
  }
};
