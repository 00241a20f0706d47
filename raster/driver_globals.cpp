/*
 * Storage for the shared selection words and routine pointers, all starting zero or null.
 */
#include "raster/driver_globals.h"

std::uint32_t CurrentRenderState = 0;
std::uint32_t CurrentDriverMask = 0;
RasterRoutine PolygonRoutine = nullptr;
RasterRoutine TriangleRoutine = nullptr;
RasterRoutine SpanRoutine = nullptr;
const char* RasterDriverName = nullptr;
