#pragma once
// The Pentium II/III family's polygon and triangle policy: the MMX family's x87 arithmetic with
// the shade clamped to 1.0, the first column taken as the larger of ClipLeftF and the left x
// before truncating (and clamped to ClipLeft again after), and its own tie rules (the older edge
// on the left on equal positions).
#include <algorithm>

#include "raster/tuned/tuned_polygon.h"

struct PentiumFamily {
  using Arithmetic = X87Arithmetic;
  static constexpr bool kClampShade = true;
  static constexpr bool kPublishSpanX = true;
  static constexpr bool kSwappedInPerspective = true;
  static constexpr bool kSwappedInLinear = true;
  static constexpr bool kSwappedInDepthOnly = true;
  static constexpr tuned::TieRules kTies = tuned::TieRules::kPentium;
  // Clamped again after truncating: an x of 2^31 or more truncates to -2^31, left of any clip.
  static tuned::Columns SpanColumns(const RasterEdge& left, const RasterEdge& right) {
    const float x = left.X > ClipLeftF ? left.X : ClipLeftF;
    return {std::max(Arithmetic::Truncate(x), ClipLeft),
            std::min(ClipRightEnd, Arithmetic::Truncate(right.X))};
  }
};
