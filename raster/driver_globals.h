#pragma once
// The routines in force and the selection cache. The rasteriser's driver selection and the
// panorama warp's own selection both publish here; whichever selected last is drawn with, and a
// store by either makes the other select afresh unless the words happen to match.
#include <cstdint>

// Polygon, triangle and span routines take no arguments: they read the span state.
using RasterRoutine = void (*)();

// All bits set: nothing cached.
inline constexpr std::uint32_t kNoCachedSelection = 0xFFFFFFFFu;

extern std::uint32_t CurrentRenderState;
extern std::uint32_t CurrentDriverMask;
extern RasterRoutine PolygonRoutine;
extern RasterRoutine TriangleRoutine;
extern RasterRoutine SpanRoutine;
extern const char* RasterDriverName;
