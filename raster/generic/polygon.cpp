// The fan, the vertex preparation and the wireframe. The prepared values (bias, scales, depth
// fixed point, shade scale) are what the edge set-up and the spans expect, so a batch is drawn
// once and refilled before the next call.
#include "raster/generic/polygon.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "framework/draw2d.h"
#include "raster/generic/driver_table.h"
#include "raster/screen_vertex.h"
#include "raster/span_state.h"
#include "raster/truncation.h"

namespace {

namespace rs = RenderState;

bool IsEmpty(const RasterEdge& edge) { return edge.DxDy == kEmptyEdge; }

bool PerspectiveState(std::uint32_t state) {
  return (state & (rs::kPerspective | rs::kInterpolateZ)) == (rs::kPerspective | rs::kInterpolateZ);
}

void PrepareVertex(ScreenVertex& p, std::uint32_t state) {
  // The bias makes truncation sample lines and columns at their centres.
  p.x += 0.5f;
  p.y += 0.5f;
  p.u *= TextureUScale;
  p.v *= TextureVScale;
  if (PerspectiveState(state)) {
    p.u *= p.w;
    p.v *= p.w;
  } else {
    p.w *= 2147483648.0f;
  }
  if (state & rs::kGouraudMono) {
    p.c2 = std::min(p.c2, 1.0f);
    for (float* c : {&p.c0, &p.c1, &p.c2, &p.c3}) *c *= 32767.0f;
  } else if (state & rs::kColorInterpolation) {
    for (float* c : {&p.c0, &p.c1, &p.c2, &p.c3}) *c = std::min(*c, 1.0f);
  }
}

// Whether a stands above b: by the line each truncates to, which is what the edges walk, then
// by y within a line. A float order alone differs from the lines' where a y far out of range
// wraps, and a part would then start below where the one above it ended.
bool Above(const ScreenVertex* a, const ScreenVertex* b) {
  const std::int32_t rowA = TruncateGeneric(a->y);
  const std::int32_t rowB = TruncateGeneric(b->y);
  return rowA != rowB ? rowA < rowB : a->y < b->y;
}

void DrawFanTriangle(const ScreenVertex* top, const ScreenVertex* middle,
                     const ScreenVertex* bottom) {
  if (Above(middle, top)) std::swap(top, middle);
  if (Above(bottom, middle)) std::swap(middle, bottom);
  if (Above(middle, top)) std::swap(top, middle);
  // The left one of a flat top is the top, the right one of a flat bottom the middle.
  if (middle->y == top->y && middle->x < top->x) std::swap(top, middle);
  if (middle->y == bottom->y && middle->x < bottom->x) std::swap(middle, bottom);

  RasterEdge a{};
  RasterEdge b{};
  RasterEdge c{};
  SetupEdgeC(*top, *bottom, a, false);
  if (IsEmpty(a)) return;
  SetupEdgeC(*top, *middle, b, false);
  NextLeftEdge = nullptr;
  NextRightEdge = nullptr;
  if (IsEmpty(b)) {
    SetupEdgeC(*middle, *bottom, c, false);
    if (IsEmpty(c)) return;
    const bool longLeft = a.X < c.X;
    LeftEdge = longLeft ? &a : &c;
    RightEdge = longLeft ? &c : &a;
  } else {
    const bool longLeft = a.DxDy < b.DxDy;
    LeftEdge = longLeft ? &a : &b;
    RightEdge = longLeft ? &b : &a;
    // Only a middle vertex right of both others surely puts C on the right, where the
    // interpolants are never read.
    const bool xOnly = top->x < middle->x && bottom->x < middle->x;
    SetupEdgeC(*middle, *bottom, c, xOnly);
    if (!IsEmpty(c)) {
      const bool leftGoesOn = LeftEdge->EndY > RightEdge->EndY;
      NextLeftEdge = leftGoesOn ? LeftEdge : &c;
      NextRightEdge = leftGoesOn ? &c : RightEdge;
    }
  }
  if (TriangleRoutine != nullptr) TriangleRoutine();
  // The edges live in this frame only.
  LeftEdge = RightEdge = NextLeftEdge = NextRightEdge = nullptr;
}

}  // namespace

std::size_t ScreenVertexCount() {
  // Compared as addresses: an end pointing elsewhere has no defined distance to the batch.
  const auto at = [](const ScreenVertex* p) { return reinterpret_cast<std::uintptr_t>(p); };
  const std::uintptr_t end = at(ScreenVertexEnd);
  const std::uintptr_t begin = at(ScreenVertexBatch);
  if (end < begin || end > at(ScreenVertexBatch + kScreenVertexBatchSize) ||
      (end - begin) % sizeof(ScreenVertex) != 0)
    return 0;
  return (end - begin) / sizeof(ScreenVertex);
}

void DrawPolygonC() {
  const std::size_t count = ScreenVertexCount();
  // An end pointing outside the batch describes no batch: nothing is touched.
  if (count == 0 && ScreenVertexEnd != ScreenVertexBatch) return;
  const std::uint32_t state = CurrentRenderState;
  // Vertices 0 and 1 are prepared before the count is looked at, even for a batch too short to
  // draw; both always lie inside the batch's storage.
  PrepareVertex(ScreenVertexBatch[0], state);
  PrepareVertex(ScreenVertexBatch[1], state);
  for (std::size_t i = 2; i < count; ++i) {
    PrepareVertex(ScreenVertexBatch[i], state);
    DrawFanTriangle(&ScreenVertexBatch[0], &ScreenVertexBatch[i - 1], &ScreenVertexBatch[i]);
  }
}

void DrawPolygonWireframe() {
  const std::size_t count = ScreenVertexCount();
  if (count < 3 || RenderTargetBuffer == nullptr) return;
  const CPixelRect clip(TruncateGeneric(ClipLeftF), ClipTop, ClipRightEnd - 1, ClipBottomEnd - 1);
  const auto point = [](const ScreenVertex& v) {
    return CPixelPoint{TruncateGeneric(v.x), TruncateGeneric(v.y)};
  };
  const ScreenVertex& first = ScreenVertexBatch[0];
  for (std::size_t i = 2; i < count; ++i) {
    const ScreenVertex& previous = ScreenVertexBatch[i - 1];
    const ScreenVertex& current = ScreenVertexBatch[i];
    DrawLineClipped(*RenderTargetBuffer, point(first), point(previous), clip, 0xFFFFFFFFu);
    DrawLineClipped(*RenderTargetBuffer, point(previous), point(current), clip, 0xFFFFFFFFu);
    DrawLineClipped(*RenderTargetBuffer, point(current), point(first), clip, 0xFFFFFFFFu);
  }
}
