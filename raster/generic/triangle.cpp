// Edge set-up and line walking of the generic drivers. Every value of an edge is taken at the
// centre of its first line and every line walked lies inside the clip rows, so the fill rule is
// the same for all triangles: a centre on a top or left edge is not drawn, one on a bottom or
// right edge is, and a shared edge gives each pixel centre to exactly one triangle.
#include <algorithm>
#include <cstdint>

#include "raster/generic/driver_table.h"
#include "raster/generic/polygon.h"
#include "raster/screen_vertex.h"
#include "raster/span_state.h"
#include "raster/truncation.h"

namespace {

namespace rs = RenderState;

// Pointer steps through integers: a target or z-buffer that is not bound stays null.
std::uint8_t* Advance(std::uint8_t* line, std::int64_t bytes) {
  return line == nullptr ? nullptr : line + bytes;
}

void Interpolate(float qa, float qb, float inv, float prestep, float& value, float& step) {
  step = (qb - qa) * inv;
  value = qa + prestep * step;
}

void LineStep(RasterEdge& left, RasterEdge& right, std::uint32_t state) {
  SpanFirstX = std::max(TruncateGeneric(ClipLeftF), TruncateGeneric(left.X));
  SpanEndX = std::min(TruncateGeneric(right.X), ClipRightEnd);
  if (SpanFirstX < SpanEndX && SpanRoutine != nullptr) SpanRoutine();
  TargetLine = Advance(TargetLine, TargetPitch);
  right.X += right.DxDy;
  left.X += left.DxDy;
  if (state & (rs::kInterpolateZ | rs::kZBuffer)) ZBufferLine = Advance(ZBufferLine, ZBufferPitch);
  if (state & rs::kInterpolateZ) left.Z += left.DzDy;
  if (state & rs::kTexture) {
    left.U += left.DuDy;
    left.V += left.DvDy;
  }
  if (state & rs::kGouraudMono) {
    left.C2 += left.DC2Dy;
  } else if (state & rs::kColorInterpolation) {
    left.C0 += left.DC0Dy;
    left.C1 += left.DC1Dy;
    left.C2 += left.DC2Dy;
  }
  if (state & rs::kShadow) {
    ShadowU += ShadowUDy;
    ShadowV += ShadowVDy;
    ShadowW += ShadowWDy;
  }
}

}  // namespace

void SetupEdgeC(const ScreenVertex& a, const ScreenVertex& b, RasterEdge& edge, bool xOnly) {
  edge.DxDy = kEmptyEdge;
  const std::int32_t rowA = TruncateGeneric(a.y);
  const std::int32_t rowB = TruncateGeneric(b.y);
  if (rowA == rowB) return;
  // Ordered by their lines, as the polygon routine orders the triangle, so that first < end
  // even where a y out of range wraps.
  const bool bUpper = rowB < rowA;
  const ScreenVertex& upper = bUpper ? b : a;
  const ScreenVertex& lower = bUpper ? a : b;
  std::int32_t first = bUpper ? rowB : rowA;
  if (first >= ClipBottomEnd) return;
  std::int32_t end = bUpper ? rowA : rowB;
  if (end <= ClipTop) return;
  const float inv = 1.0f / (lower.y - upper.y);
  const float dxdy = (lower.x - upper.x) * inv;
  end = std::min(end, ClipBottomEnd);
  first = std::max(first, ClipTop);
  // With the bias, the distance from the upper vertex to the centre of line first.
  const float prestep = float(first + 1) - upper.y;
  edge.FirstY = first;
  edge.EndY = end;
  edge.X = upper.x + prestep * dxdy;
  edge.DxDy = dxdy;
  if (xOnly) return;
  const std::uint32_t state = CurrentRenderState;
  if (state & rs::kInterpolateZ) Interpolate(upper.w, lower.w, inv, prestep, edge.Z, edge.DzDy);
  if (state & rs::kTexture) {
    Interpolate(upper.u, lower.u, inv, prestep, edge.U, edge.DuDy);
    Interpolate(upper.v, lower.v, inv, prestep, edge.V, edge.DvDy);
  }
  if (state & rs::kGouraudMono) {
    Interpolate(upper.c2, lower.c2, inv, prestep, edge.C2, edge.DC2Dy);
  } else if (state & rs::kColorInterpolation) {
    Interpolate(upper.c0, lower.c0, inv, prestep, edge.C0, edge.DC0Dy);
    Interpolate(upper.c1, lower.c1, inv, prestep, edge.C1, edge.DC1Dy);
    Interpolate(upper.c2, lower.c2, inv, prestep, edge.C2, edge.DC2Dy);
    Interpolate(upper.c3, lower.c3, inv, prestep, edge.C3, edge.DC3Dy);
  }
}

void DrawTriangleC() {
  RasterEdge& left = *LeftEdge;
  RasterEdge& right = *RightEdge;
  const std::uint32_t state = CurrentRenderState;
  SpanEdge = &left;
  const std::int32_t y0 = left.FirstY;
  TargetLine = Advance(TargetBits, std::int64_t(y0) * TargetPitch);
  ZBufferLine = Advance(ZBufferBits, std::int64_t(y0) * ZBufferPitch);

  // Coinciding edges hold no pixel; the previous triangle's gradients stay.
  if (right.DxDy != left.DxDy) {
    const float inv = 1.0f / (right.DxDy - left.DxDy);
    const auto dx = [inv](float rightStep, float leftStep) { return (rightStep - leftStep) * inv; };
    const bool perspective =
        (state & (rs::kPerspective | rs::kInterpolateZ)) == (rs::kPerspective | rs::kInterpolateZ);
    if (state & rs::kInterpolateZ) {
      DzDx = dx(right.DzDy, left.DzDy);
      DzDx32 = DzDx * 32.0f;
      DzDxFixed = TruncateGeneric(perspective ? DzDx * 2147483648.0f : DzDx);
    }
    if (state & rs::kTexture) {
      DuDx = dx(right.DuDy, left.DuDy);
      DvDx = dx(right.DvDy, left.DvDy);
      if (perspective) {
        DuDx32 = DuDx * 32.0f;
        DvDx32 = DvDx * 32.0f;
      } else {
        // The accumulators wrap modulo 2^32 like the steps.
        DuDxFixed = std::int32_t(std::uint32_t(TruncateGeneric(DuDx)) * 64u);
        DvDxFixed = std::int32_t(std::uint32_t(TruncateGeneric(DvDx)) * 64u);
      }
    }
    if (state & rs::kGouraudMono) {
      DcDx = dx(right.DC2Dy, left.DC2Dy);
      DcDxFixed = TruncateGeneric(DcDx);
    } else if (state & rs::kColorInterpolation) {
      DC0Dx = dx(right.DC0Dy, left.DC0Dy);
      DC1Dx = dx(right.DC1Dy, left.DC1Dy);
      DcDx = dx(right.DC2Dy, left.DC2Dy);
    }
  }
  if (state & rs::kShadow) {
    ShadowU = float(y0) * ShadowUDy + ShadowU0;
    ShadowV = float(y0) * ShadowVDy + ShadowV0;
    ShadowW = float(y0) * ShadowWDy + ShadowW0;
  }
  const std::int32_t end = std::min(left.EndY, right.EndY);
  for (std::int32_t y = y0; y < end; ++y) LineStep(left, right, state);
  if (NextLeftEdge != nullptr) {
    SpanEdge = NextLeftEdge;
    DrawTrianglePartC(end, NextLeftEdge->EndY, *NextLeftEdge, *NextRightEdge);
  }
}

void DrawTrianglePartC(std::int32_t first, std::int32_t end, RasterEdge& left, RasterEdge& right) {
  const std::uint32_t state = CurrentRenderState;
  for (std::int32_t y = first; y < end; ++y) LineStep(left, right, state);
}
