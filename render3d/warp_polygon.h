#pragma once
// The warp's portable polygon and triangle routines. The polygon routine cuts the convex polygon
// in ScreenVertexBatch into a fan of triangles and builds each triangle's edges, clipped to the
// viewport rows; the triangle routine walks the rows, clips each to the viewport columns and
// calls the span routine once per non-empty row. Edges carry 1/z, u/z and v/z linearly; the spans
// divide.
//
// Coordinates: every vertex is first moved by +0.5, so that row r is sampled at y = r + 1 and
// column c at x = c + 1 (the pixel centres), and rows and columns come from truncation: a centre
// on a left or top edge is not drawn, one on a right or bottom edge is.
#include <cstdint>

#include "raster/screen_vertex.h"
#include "raster/span_state.h"

void WarpPolygonC();
void WarpTriangleC();

// Fills `out` for the edge from a to b (either order) clipped to the viewport rows; an empty edge
// gets only DxDy = kEmptyEdge. Without attributes only the rows, X and DxDy are set.
void WarpEdgeSetup(const ScreenVertex& a, const ScreenVertex& b, RasterEdge& out,
                   std::uint8_t noAttributes);

// x and y move by +0.5; u and v become scaled u/z and v/z.
void WarpPrepareVertex(ScreenVertex& p);

// Row `row` of a target or z-buffer; null stays null (a scene begun without one).
inline std::uint8_t* WarpRowPointer(std::uint8_t* base, std::int32_t pitch, std::int32_t row) {
  return base == nullptr ? nullptr : base + std::int64_t(pitch) * row;
}

// The batch ends inside itself on a whole vertex, after at least three: anything else draws
// nothing.
bool WarpBatchIsWhole();
