/*
 * Draws the convex polygon in ScreenVertexBatch as a fan of triangles that share its first vertex.
 * DrawTriangle sorts each triangle by y, builds its long and short edges with WarpEdgeSetup and
 * publishes them through LeftEdge, RightEdge, NextLeftEdge and NextRightEdge for TriangleRoutine.
 * WarpTriangleC derives column gradients from those edges, and DrawRows clips each row and calls
 * SpanRoutine. The edges live on DrawTriangle's stack, so the published pointers are cleared
 * before it returns.
 */
#include "render3d/warp_polygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "framework/truncate.h"
#include "raster/driver_globals.h"
#include "render3d/warp_renderer.h"

namespace {

// WarpEdgeSetup writes this sentinel before any early return, so the sentinel alone marks an edge
// with no row.
bool IsEmpty(const RasterEdge& edge) { return edge.DxDy == kEmptyEdge; }

void DrawTriangle(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c) {
  // Sort by y; the two ties put the left vertex on top and the left one at the bottom.
  if (b->y < a->y) std::swap(a, b);
  if (c->y < b->y) std::swap(b, c);
  if (b->y < a->y) std::swap(a, b);
  const ScreenVertex* top = a;
  const ScreenVertex* middle = b;
  const ScreenVertex* bottom = c;
  if (top->y == middle->y && middle->x < top->x) std::swap(top, middle);
  if (middle->y == bottom->y && middle->x < bottom->x) std::swap(middle, bottom);

  RasterEdge longEdge{};
  RasterEdge upper{};
  RasterEdge lower{};
  WarpEdgeSetup(*top, *bottom, longEdge, 0);
  if (IsEmpty(longEdge)) return;
  WarpEdgeSetup(*top, *middle, upper, 0);

  // Top and middle share a truncated row, or the upper rows lie above ClipTop. Either way both
  // remaining edges start on one row, so their X on that row picks the left one.
  if (IsEmpty(upper)) {
    WarpEdgeSetup(*middle, *bottom, lower, 0);
    const bool longLeft = longEdge.X < lower.X;
    LeftEdge = longLeft ? &longEdge : &lower;
    RightEdge = longLeft ? &lower : &longEdge;
    NextLeftEdge = nullptr;
    NextRightEdge = nullptr;
  } else {
    // Both edges leave the top vertex, so the one with the smaller slope is the left one.
    const bool longLeft = longEdge.DxDy < upper.DxDy;
    LeftEdge = longLeft ? &longEdge : &upper;
    RightEdge = longLeft ? &upper : &longEdge;
    // The short side lies on the right, where no attributes are read.
    const bool onRight = middle->x > top->x && middle->x > bottom->x;
    WarpEdgeSetup(*middle, *bottom, lower, onRight ? 1 : 0);
    if (IsEmpty(lower)) {
      NextLeftEdge = nullptr;
      NextRightEdge = nullptr;
    } else if (LeftEdge->EndY > RightEdge->EndY) {
      NextLeftEdge = LeftEdge;
      NextRightEdge = &lower;
    } else {
      NextLeftEdge = &lower;
      NextRightEdge = RightEdge;
    }
  }
  // A selection that ended in the wireframe record publishes no triangle routine.
  if (TriangleRoutine != nullptr) TriangleRoutine();
  // The edges live in this frame only.
  LeftEdge = RightEdge = NextLeftEdge = NextRightEdge = nullptr;
  SpanEdge = nullptr;
}

// One part of a triangle: rows [row, end) between two edges; the left edge's attributes step
// with it, the right edge's x only.
std::int32_t DrawRows(RasterEdge& left, RasterEdge& right, std::int32_t row, std::int32_t end) {
  const std::int32_t clipLeft = TruncateToInt32(ClipLeftF);
  const bool stepsZ = (CurrentRenderState & WarpState::kZBuffer) != 0;
  for (; row < end; ++row) {
    SpanEdge = &left;
    // Inside a wide clip, a left X of 3.7 and a right X of 9.2 give columns 3 to 8. An empty row
    // skips only the span call; the lines and edges still step, which keeps later rows aligned.
    SpanFirstX = std::max(clipLeft, TruncateToInt32(left.X));
    SpanEndX = std::min(TruncateToInt32(right.X), ClipRightEnd);
    if (SpanFirstX < SpanEndX && SpanRoutine != nullptr) SpanRoutine();
    if (TargetLine != nullptr) TargetLine += TargetPitch;
    if (stepsZ && ZBufferLine != nullptr) ZBufferLine += ZBufferPitch;
    // Only the left edge steps attributes, because the right one may have been built without them.
    left.X += left.DxDy;
    right.X += right.DxDy;
    left.Z += left.DzDy;
    left.U += left.DuDy;
    left.V += left.DvDy;
  }
  return row;
}

}  // namespace

void WarpEdgeSetup(const ScreenVertex& a, const ScreenVertex& b, RasterEdge& out,
                   std::uint8_t noAttributes) {
  out.DxDy = kEmptyEdge;
  if (TruncateToInt32(a.y) == TruncateToInt32(b.y)) return;
  const ScreenVertex& top = a.y <= b.y ? a : b;
  const ScreenVertex& bottom = a.y <= b.y ? b : a;
  std::int32_t first = TruncateToInt32(top.y);
  if (first >= ClipBottomEnd) return;
  std::int32_t end = TruncateToInt32(bottom.y);
  if (end <= ClipTop) return;
  end = std::min(end, ClipBottomEnd);
  first = std::max(first, ClipTop);

  // pre moves from the top vertex to the sample of row first, at y = first + 1. A top y of 10.7
  // gives row 10 and pre 0.3, or pre 10.3 when ClipTop is 20.
  const float k = 1.0f / (bottom.y - top.y);
  const float pre = float(first + 1) - top.y;
  out.FirstY = first;
  out.EndY = end;
  out.DxDy = (bottom.x - top.x) * k;
  out.X = top.x + out.DxDy * pre;
  if (noAttributes) return;
  out.DzDy = (bottom.w - top.w) * k;
  out.Z = top.w + out.DzDy * pre;
  out.DuDy = (bottom.u - top.u) * k;
  out.U = top.u + out.DuDy * pre;
  out.DvDy = (bottom.v - top.v) * k;
  out.V = top.v + out.DvDy * pre;
}

void WarpPrepareVertex(ScreenVertex& p) {
  p.x += 0.5f;
  p.y += 0.5f;
  // Multiplied by w, u and v interpolate linearly; the span later divides by the interpolated w.
  p.u = p.u * TextureUScale * p.w;
  p.v = p.v * TextureVScale * p.w;
}

bool WarpBatchIsWhole() {
  // Compared as addresses: an end pointing elsewhere has no defined distance to the batch.
  const auto at = [](const ScreenVertex* p) { return reinterpret_cast<std::uintptr_t>(p); };
  const std::uintptr_t end = at(ScreenVertexEnd);
  return end >= at(ScreenVertexBatch + 3) &&
         end <= at(ScreenVertexBatch + kScreenVertexBatchSize) &&
         (end - at(ScreenVertexBatch)) % sizeof(ScreenVertex) == 0;
}

void WarpPolygonC() {
  if (!WarpBatchIsWhole()) return;
  // Each vertex is prepared once, in place, before the first triangle that uses it, so n vertices
  // give n - 2 triangles.
  ScreenVertex* const first = ScreenVertexBatch;
  WarpPrepareVertex(first[0]);
  WarpPrepareVertex(first[1]);
  for (ScreenVertex* p = first + 2; p < ScreenVertexEnd; ++p) {
    WarpPrepareVertex(*p);
    DrawTriangle(first, p - 1, p);
  }
}

void WarpTriangleC() {
  RasterEdge& left = *LeftEdge;
  RasterEdge& right = *RightEdge;
  // A zero-area triangle has parallel sides: no finite gradient, nothing to draw.
  const float k = 1.0f / (right.DxDy - left.DxDy);
  if (!std::isfinite(k)) return;
  // Each gradient is the difference of the row steps divided by the difference of the x steps.
  // Left and right DxDy of 0 and 2 with DuDy of 0 and 64 give DuDx 32.
  DzDx = (right.DzDy - left.DzDy) * k;
  DuDx = (right.DuDy - left.DuDy) * k;
  DvDx = (right.DvDy - left.DvDy) * k;
  DzDx32 = DzDx * 32.0f;
  DuDx32 = DuDx * 32.0f;
  DvDx32 = DvDx * 32.0f;

  TargetLine = WarpRowPointer(TargetBits, TargetPitch, left.FirstY);
  ZBufferLine = WarpRowPointer(ZBufferBits, ZBufferPitch, left.FirstY);
  // The upper part ends where the first edge ends, and the lower part resumes at the row returned.
  const std::int32_t row = DrawRows(left, right, left.FirstY, std::min(left.EndY, right.EndY));
  if (NextLeftEdge != nullptr) DrawRows(*NextLeftEdge, *NextRightEdge, row, NextLeftEdge->EndY);
}
