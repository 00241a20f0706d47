/*
 * Holds the warp's routines by id, with the name each publishes, and the table that chooses a
 * polygon, triangle and span routine for a processor class, a render-state key and a byte of
 * condition bits. FindWarpRoutineRow takes the first row whose class and key equal those asked for
 * and whose care bits of the conditions equal its want bits. A class with no rows falls back to
 * the portable rows. Where rows overlap, the one with more care bits comes first, so the order of
 * kRows is part of the selection.
 */
#include "render3d/warp_table.h"

#include <array>

#include "render3d/warp_family_polygon.h"
#include "render3d/warp_family_spans.h"
#include "render3d/warp_polygon.h"
#include "render3d/warp_spans.h"

namespace {

using Id = WarpRoutineId;
namespace C = WarpCondition;

// kRoutines is indexed by WarpRoutineId, so its entries must follow the order of the enumerators.
struct RoutineEntry {
  const char* name;
  RasterRoutine routine;
};

// By id: the name is the routine that runs.
constexpr std::array<RoutineEntry, std::size_t(Id::kCount)> kRoutines = {{
    {"WarpPolygonC", WarpPolygonC},
    {"WarpPolygonP5", WarpPolygonP5},
    {"WarpPolygonK6", WarpPolygonK6},
    {"WarpPolygonPII", WarpPolygonPII},
    {"WarpTriangleC", WarpTriangleC},
    {"WarpTriangleP5", WarpTriangleP5},
    {"WarpTriangleP5Masked", WarpTriangleP5Masked},
    {"WarpTriangleK6", WarpTriangleK6},
    {"WarpTriangleK6Masked", WarpTriangleK6Masked},
    {"WarpTrianglePII", WarpTrianglePII},
    {"WarpTrianglePIIMasked", WarpTrianglePIIMasked},
    {"WarpSpanC16", WarpSpanC16},
    {"WarpSpanC32", WarpSpanC32},
    {"WarpSpanC24", WarpSpanC24},
    {"WarpSpanC16BF", WarpSpanC16BF},
    {"WarpSpanC32BF", WarpSpanC32BF},
    {"WarpSpanC24BF", WarpSpanC24BF},
    {"WarpSpanCZ32", WarpSpanCZ32},
    {"WarpSpanCZ16", WarpSpanCZ16},
    {"WarpSpanP5", WarpSpanP5},
    {"WarpSpanMMX16", WarpSpanMMX16},
    {"WarpSpanMMX16BF", WarpSpanMMX16BF},
    {"WarpSpanPII32", WarpSpanPII32},
    {"WarpSpanPII24", WarpSpanPII24},
    {"WarpSpanPII32BF", WarpSpanPII32BF},
    {"WarpSpanPII24BF", WarpSpanPII24BF},
    {"WarpSpanK6", WarpSpanK6},
    {"WarpSpanK6_32", WarpSpanK6_32},
    {"WarpSpanK6_24", WarpSpanK6_24},
    {"WarpSpanMMXZ16", WarpSpanMMXZ16},
    {"WarpSpanMMXZ32", WarpSpanMMXZ32},
    {"WarpSpanMMXZ32Raw", WarpSpanMMXZ32Raw},
    {"WarpSpanP4Z16", WarpSpanP4Z16},
    {"WarpSpanK6Z16", WarpSpanK6Z16},
    {"WarpSpanK6Z32", WarpSpanK6Z32},
}};

// Keys are m_State masked by kKeyMask: 0x28 is kTarget with kTexture, 0x4028 adds kTexture32, and
// 0x2006 is kZBuffer with kDepthOther. The key must equal one of them whole.
constexpr std::uint16_t kColour16 = 0x28;
constexpr std::uint16_t kColour32 = 0x4028;
// The depth key has neither kTarget nor kTexture, so the depth rows match only while both bits are
// clear.
constexpr std::uint16_t kDepth = 0x2006;

// For the colour keys, kBF and kT32 pick among four spans: a 32-bit target gets the 32-bit span
// and any other target the 24-bit one, each filtered when kBF is set. A row that leaves kBF out of
// its care mask, like the P5, MMX and K6-3D rows, serves filtered drawing with its point span.
constexpr std::uint8_t kBF = C::kFiltered;
constexpr std::uint8_t kT32 = C::kTarget32;
// kZ32 chooses the 16-bit or 32-bit depth span. kM picks the masked triangle routines on the
// classes that have them, and kRaw counts only on the PII and P4 rows with a 32-bit z-buffer.
constexpr std::uint8_t kZ32 = C::kZ32;
// SelectRoutines sets kM from m_Masked and kRaw from WarpFlag::kWholeDepth.
constexpr std::uint8_t kM = C::kMasked;
// Take class 8, key 0x4028 and conditions kBF, kT32 and kZ32. The first kColour32 row masks these
// to kBF | kT32 against want kT32 and fails, the second fails against 0, and the third matches and
// gives warp32BFPII; kZ32 lies outside these care masks. Class 4 has no kColour32 row, so a 32-bit
// texture there finds no row and is not sent to the portable rows.
constexpr std::uint8_t kRaw = C::kWholeDepth;

// First match wins; a row looks only at the conditions in its care mask.
constexpr WarpRoutineRow kRows[] = {
    // 1, portable (and every class the table does not name)
    {1, kColour16, kBF, 0, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC16, "warpC"},
    {1, kColour16, kBF, kBF, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC16BF, "warpC"},
    {1, kColour32, kBF | kT32, kT32, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC32,
     "warp32C"},
    {1, kColour32, kBF | kT32, 0, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC24,
     "warp24C"},
    {1, kColour32, kBF | kT32, kBF | kT32, Id::kWarpPolygonC, Id::kWarpTriangleC,
     Id::kWarpSpanC32BF, "warp32BFC"},
    {1, kColour32, kBF | kT32, kBF, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC24BF,
     "warp24BFC"},
    {1, kDepth, kZ32, kZ32, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanCZ32, "warpZC"},
    {1, kDepth, kZ32, 0, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanCZ16, "warpZC"},

    // 2, P5: its own 16-bit routines, the portable rows otherwise
    {2, kColour16, 0, 0, Id::kWarpPolygonP5, Id::kWarpTriangleP5, Id::kWarpSpanP5, "warpP5"},
    {2, kColour32, kBF | kT32, kT32, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC32,
     "warp32C"},
    {2, kColour32, kBF | kT32, 0, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC24,
     "warp24C"},
    {2, kColour32, kBF | kT32, kBF | kT32, Id::kWarpPolygonC, Id::kWarpTriangleC,
     Id::kWarpSpanC32BF, "warp32BFC"},
    {2, kColour32, kBF | kT32, kBF, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanC24BF,
     "warp24BFC"},
    {2, kDepth, kZ32, kZ32, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanCZ32, "warpZC"},
    {2, kDepth, kZ32, 0, Id::kWarpPolygonC, Id::kWarpTriangleC, Id::kWarpSpanCZ16, "warpZC"},

    // 4, MMX: no routine for 32-bit texels
    {4, kColour16, 0, 0, Id::kWarpPolygonP5, Id::kWarpTriangleP5, Id::kWarpSpanMMX16, "warpMMX"},
    {4, kDepth, kM | kZ32, kM | kZ32, Id::kWarpPolygonP5, Id::kWarpTriangleP5Masked,
     Id::kWarpSpanMMXZ32, "warpZMMX"},
    {4, kDepth, kM | kZ32, kM, Id::kWarpPolygonP5, Id::kWarpTriangleP5Masked, Id::kWarpSpanMMXZ16,
     "warpZMMX"},
    {4, kDepth, kM | kZ32, kZ32, Id::kWarpPolygonP5, Id::kWarpTriangleP5, Id::kWarpSpanMMXZ32,
     "warpZMMX"},
    {4, kDepth, kM | kZ32, 0, Id::kWarpPolygonP5, Id::kWarpTriangleP5, Id::kWarpSpanMMXZ16,
     "warpZMMX"},

    // 8, PII
    {8, kColour16, kBF, 0, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMX16,
     "warp16PII"},
    {8, kColour16, kBF, kBF, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMX16BF,
     "warp16BFPII"},
    {8, kColour32, kBF | kT32, kT32, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanPII32,
     "warp32PII"},
    {8, kColour32, kBF | kT32, 0, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanPII24,
     "warp24PII"},
    {8, kColour32, kBF | kT32, kBF | kT32, Id::kWarpPolygonPII, Id::kWarpTrianglePII,
     Id::kWarpSpanPII32BF, "warp32BFPII"},
    {8, kColour32, kBF | kT32, kBF, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanPII24BF,
     "warp24BFPII"},
    {8, kDepth, kM | kZ32 | kRaw, kM | kZ32 | kRaw, Id::kWarpPolygonPII, Id::kWarpTrianglePIIMasked,
     Id::kWarpSpanMMXZ32Raw, "warpZPII"},
    {8, kDepth, kM | kZ32, kM | kZ32, Id::kWarpPolygonPII, Id::kWarpTrianglePIIMasked,
     Id::kWarpSpanMMXZ32, "warpZPII"},
    {8, kDepth, kM | kZ32, kM, Id::kWarpPolygonPII, Id::kWarpTrianglePIIMasked, Id::kWarpSpanMMXZ16,
     "warpZPII"},
    {8, kDepth, kM | kZ32 | kRaw, kZ32 | kRaw, Id::kWarpPolygonPII, Id::kWarpTrianglePII,
     Id::kWarpSpanMMXZ32Raw, "warpZPII"},
    {8, kDepth, kM | kZ32, kZ32, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMXZ32,
     "warpZPII"},
    {8, kDepth, kM | kZ32, 0, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMXZ16,
     "warpZPII"},

    // 16, K6-3D: no filtered routines
    {16, kColour16, 0, 0, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6, "warpK63D"},
    {16, kColour32, kT32, kT32, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6_32,
     "warp32K63D"},
    {16, kColour32, kT32, 0, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6_24,
     "warp24K63D"},
    {16, kDepth, kM | kZ32, kM | kZ32, Id::kWarpPolygonK6, Id::kWarpTriangleK6Masked,
     Id::kWarpSpanK6Z32, "warpZK63D"},
    {16, kDepth, kM | kZ32, kM, Id::kWarpPolygonK6, Id::kWarpTriangleK6Masked, Id::kWarpSpanK6Z16,
     "warpZK63D"},
    {16, kDepth, kM | kZ32, kZ32, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6Z32,
     "warpZK63D"},
    {16, kDepth, kM | kZ32, 0, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6Z16,
     "warpZK63D"},

    // 64, K7: the K6-3D routines, the PII ones when filtered
    {64, kColour16, kBF, 0, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6, "warpK63D"},
    {64, kColour16, kBF, kBF, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMX16BF,
     "warpBFPII(OnK7)"},
    {64, kColour32, kBF | kT32, kT32, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6_32,
     "warp32K63D"},
    {64, kColour32, kBF | kT32, 0, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6_24,
     "warp24K63D"},
    {64, kColour32, kBF | kT32, kBF | kT32, Id::kWarpPolygonPII, Id::kWarpTrianglePII,
     Id::kWarpSpanPII32BF, "warp32BFPII"},
    {64, kColour32, kBF | kT32, kBF, Id::kWarpPolygonPII, Id::kWarpTrianglePII,
     Id::kWarpSpanPII24BF, "warp24BFPII"},
    {64, kDepth, kM | kZ32, kM | kZ32, Id::kWarpPolygonK6, Id::kWarpTriangleK6Masked,
     Id::kWarpSpanK6Z32, "warpZK63D"},
    {64, kDepth, kM | kZ32, kM, Id::kWarpPolygonK6, Id::kWarpTriangleK6Masked, Id::kWarpSpanK6Z16,
     "warpZK63D"},
    {64, kDepth, kM | kZ32, kZ32, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6Z32,
     "warpZK63D"},
    {64, kDepth, kM | kZ32, 0, Id::kWarpPolygonK6, Id::kWarpTriangleK6, Id::kWarpSpanK6Z16,
     "warpZK63D"},

    // 128, P4: the PII routines, its own SSE2 span for 16-bit depth
    {128, kColour16, kBF, 0, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMX16,
     "warpPII"},
    {128, kColour16, kBF, kBF, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMX16BF,
     "warpBFPII"},
    {128, kColour32, kBF | kT32, kT32, Id::kWarpPolygonPII, Id::kWarpTrianglePII,
     Id::kWarpSpanPII32, "warp32PII"},
    {128, kColour32, kBF | kT32, 0, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanPII24,
     "warp24PII"},
    {128, kColour32, kBF | kT32, kBF | kT32, Id::kWarpPolygonPII, Id::kWarpTrianglePII,
     Id::kWarpSpanPII32BF, "warp32BFPII"},
    {128, kColour32, kBF | kT32, kBF, Id::kWarpPolygonPII, Id::kWarpTrianglePII,
     Id::kWarpSpanPII24BF, "warp24BFPII"},
    {128, kDepth, kM | kZ32 | kRaw, kM | kZ32 | kRaw, Id::kWarpPolygonPII,
     Id::kWarpTrianglePIIMasked, Id::kWarpSpanMMXZ32Raw, "warpZPII"},
    {128, kDepth, kM | kZ32, kM | kZ32, Id::kWarpPolygonPII, Id::kWarpTrianglePIIMasked,
     Id::kWarpSpanMMXZ32, "warpZPII"},
    {128, kDepth, kM | kZ32 | kRaw, kZ32 | kRaw, Id::kWarpPolygonPII, Id::kWarpTrianglePII,
     Id::kWarpSpanMMXZ32Raw, "warpZPII"},
    {128, kDepth, kM | kZ32, kZ32, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanMMXZ32,
     "warpZPII"},
    {128, kDepth, kM | kZ32, kM, Id::kWarpPolygonPII, Id::kWarpTrianglePIIMasked,
     Id::kWarpSpanP4Z16, "warpZPIV"},
    {128, kDepth, kM | kZ32, 0, Id::kWarpPolygonPII, Id::kWarpTrianglePII, Id::kWarpSpanP4Z16,
     "warpZPIV"},
};

// True when at least one row carries the class.
bool NamedClass(std::uint32_t processorClass) {
  for (const WarpRoutineRow& row : kRows) {
    if (row.processorClass == processorClass) return true;
  }
  return false;
}

}  // namespace

// Both look up kRoutines by the id's value, so the id must be below kCount.
const char* WarpRoutineName(WarpRoutineId id) { return kRoutines[std::size_t(id)].name; }

RasterRoutine WarpRoutine(WarpRoutineId id) { return kRoutines[std::size_t(id)].routine; }

const WarpRoutineRow* FindWarpRoutineRow(std::uint32_t processorClass, std::uint32_t key,
                                         std::uint8_t conditions) {
  // A class with no rows, such as 0 or 32, uses the portable rows. A named class never falls back,
  // even when none of its rows matches.
  if (!NamedClass(processorClass)) processorClass = 1;
  for (const WarpRoutineRow& row : kRows) {
    // Conditions outside a row's care mask do not affect the match.
    if (row.processorClass == processorClass && row.key == key &&
        (conditions & row.care) == row.want) {
      return &row;
    }
  }
  // With no row, SelectRoutines clears PolygonRoutine.
  return nullptr;
}
