#pragma once
// The screen vertices through which every caller hands one convex polygon to the published
// polygon routine: a process-wide batch, filled from its start, and a pointer past the last
// vertex written. The polygon routines rewrite the vertices in place, so a batch is drawn once.
#include <cstddef>

struct ScreenVertex {
  float x;  // column; pixel i covers [i, i + 1)
  float y;  // row
  float w;  // 1/z of the point
  float u;  // texture coordinates before the renderer's scales
  float v;
  float c0;  // colour channels, 1.0 full; c2 is the mono shade
  float c1;
  float c2;
  float c3;
};
static_assert(sizeof(ScreenVertex) == 36);

inline constexpr std::size_t kScreenVertexBatchSize = 64;

extern ScreenVertex ScreenVertexBatch[kScreenVertexBatchSize];
extern ScreenVertex* ScreenVertexEnd;

// Appends a vertex to the batch; the 65th is refused with a log line and false, since the
// polygon routines never check the count themselves.
bool AppendScreenVertex(const ScreenVertex& vertex);
