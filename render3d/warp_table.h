#pragma once
// The warp's routine table: one constant row per choice of polygon, triangle and span routine by
// processor class, selection key and conditions, with the variant name it publishes. Rows name
// routines by id; an id resolves to the routine of that name.
#include <cstdint>

#include "raster/driver_globals.h"

enum class WarpRoutineId : std::uint8_t {
  kWarpPolygonC,
  kWarpPolygonP5,
  kWarpPolygonK6,
  kWarpPolygonPII,
  kWarpTriangleC,
  kWarpTriangleP5,
  kWarpTriangleP5Masked,
  kWarpTriangleK6,
  kWarpTriangleK6Masked,
  kWarpTrianglePII,
  kWarpTrianglePIIMasked,
  kWarpSpanC16,
  kWarpSpanC32,
  kWarpSpanC24,
  kWarpSpanC16BF,
  kWarpSpanC32BF,
  kWarpSpanC24BF,
  kWarpSpanCZ32,
  kWarpSpanCZ16,
  kWarpSpanP5,
  kWarpSpanMMX16,
  kWarpSpanMMX16BF,
  kWarpSpanPII32,
  kWarpSpanPII24,
  kWarpSpanPII32BF,
  kWarpSpanPII24BF,
  kWarpSpanK6,
  kWarpSpanK6_32,
  kWarpSpanK6_24,
  kWarpSpanMMXZ16,
  kWarpSpanMMXZ32,
  kWarpSpanMMXZ32Raw,
  kWarpSpanP4Z16,
  kWarpSpanK6Z16,
  kWarpSpanK6Z32,
  kCount,
};

// The routine's own name ("WarpSpanC16") and what a call through the published pointer runs.
const char* WarpRoutineName(WarpRoutineId id);
RasterRoutine WarpRoutine(WarpRoutineId id);

// Conditions of a row, from the flags word and the bound resources.
namespace WarpCondition {
inline constexpr std::uint8_t kFiltered = 0x1;     // flags bit 0x20000
inline constexpr std::uint8_t kTarget32 = 0x2;     // a 32-bit render target (else 24-bit spans)
inline constexpr std::uint8_t kZ32 = 0x4;          // a 32-bit z-buffer (else 16-bit depth spans)
inline constexpr std::uint8_t kMasked = 0x8;       // the masked-drawing flag
inline constexpr std::uint8_t kWholeDepth = 0x10;  // flags bit 0x20000000
}  // namespace WarpCondition

struct WarpRoutineRow {
  std::uint8_t processorClass;
  std::uint16_t key;
  std::uint8_t care;  // the conditions this row looks at
  std::uint8_t want;  // their values
  WarpRoutineId polygon;
  WarpRoutineId triangle;
  WarpRoutineId span;
  const char* name;
};

// The row for a processor class, key and conditions; null when that state has no routine.
// Classes the table does not name use the portable rows.
const WarpRoutineRow* FindWarpRoutineRow(std::uint32_t processorClass, std::uint32_t key,
                                         std::uint8_t conditions);
