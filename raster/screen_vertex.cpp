/*
 * Holds the batch and its end pointer, starting empty, and appends by copying a vertex through the
 * end pointer.
 */
#include "raster/screen_vertex.h"

#include "framework/log.h"

ScreenVertex ScreenVertexBatch[kScreenVertexBatchSize] = {};
ScreenVertex* ScreenVertexEnd = ScreenVertexBatch;

bool AppendScreenVertex(const ScreenVertex& vertex) {
  // An end pointer outside the array, not only a full batch, is refused before anything is
  // written.
  if (ScreenVertexEnd < ScreenVertexBatch ||
      ScreenVertexEnd >= ScreenVertexBatch + kScreenVertexBatchSize) {
    WriteLog("ScreenVertexBatch: vertex refused, the batch holds %zu", kScreenVertexBatchSize);
    return false;
  }
  *ScreenVertexEnd++ = vertex;
  return true;
}
