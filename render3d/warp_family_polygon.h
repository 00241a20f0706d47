#pragma once
// The polygon and triangle routines of the processor families. They follow the portable
// routines' coverage rules but classify a triangle by the rows of its vertices (flat tops and
// bottoms as one pair of edges, whole triangles outside the viewport rows skipped before any
// edge is built), keep their edges, row pointers and span in the tuned work area
// (raster/tuned_state.h), and differ among themselves in their arithmetic and column clamps:
// P5 clamps the first column after truncating, PII takes the larger of the left clip and the
// left x before truncating, K6-3D clamps both ends against the float clip pair and divides with
// the approximate reciprocal. No routine touches the floating-point environment: every
// conversion truncates by itself.
//
// The masked triangles draw a row only where its block mask allows: one 64-bit mask per target
// row, bit 63 - i for the block of columns [i << s, (i + 1) << s).
#include <cstdint>

void WarpPolygonP5();
void WarpPolygonPII();
void WarpPolygonK6();
void WarpTriangleP5();
void WarpTrianglePII();
void WarpTriangleK6();
void WarpTriangleP5Masked();
void WarpTrianglePIIMasked();
void WarpTriangleK6Masked();

// The row masks of the masked triangles; nothing but tests sets them. Rows without a mask (null
// table, or beyond its count) are not drawn.
extern const std::uint64_t* WarpRowMasks;
extern std::int32_t WarpRowMaskCount;
extern std::int32_t WarpBlockShift;  // a block is 2^shift columns
