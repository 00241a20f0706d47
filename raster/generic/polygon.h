#pragma once
// The generic polygon and triangle routines shared by every generic driver. The polygon routine
// prepares the screen-vertex batch in place and cuts it into a fan of triangles around vertex 0;
// the triangle routine computes the gradients once and walks the lines, calling the published
// span routine for every span that is not empty. They take no arguments: all values travel
// through the span state, so a processor family can swap any one level.
#include <cstddef>
#include <cstdint>

struct RasterEdge;
struct ScreenVertex;

void DrawPolygonC();
// White outlines of the fan's triangles from the unprepared vertices, into RenderTargetBuffer.
void DrawPolygonWireframe();

// Fills edge from a to b (prepared vertices); xOnly leaves the interpolants out. An empty or
// fully clipped edge gets DxDy = kEmptyEdge.
void SetupEdgeC(const ScreenVertex& a, const ScreenVertex& b, RasterEdge& edge, bool xOnly);
void DrawTriangleC();
// Lines first to end - 1 between the two edges, with the gradients in force.
void DrawTrianglePartC(std::int32_t first, std::int32_t end, RasterEdge& left, RasterEdge& right);

// The vertices in use, or 0 when ScreenVertexEnd does not point into the batch.
std::size_t ScreenVertexCount();
