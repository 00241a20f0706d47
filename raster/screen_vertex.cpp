#include "raster/screen_vertex.h"

ScreenVertex ScreenVertexBatch[kScreenVertexBatchSize] = {};
ScreenVertex* ScreenVertexEnd = ScreenVertexBatch;
