#pragma once
// The work area of the processor-tuned polygon, triangle and span routines (the rasteriser's
// drivers and the panorama warp's families alike): the three edges of the current triangle, the
// hand-over to its lower part, the current row pointers and span, and the constant tables and
// arithmetic those families share. A tuned span reads these cells, never the portable ones, so
// it runs only after a tuned triangle routine has filled them.
#include <array>
#include <cstdint>

#include "raster/span_state.h"
#include "raster/truncation.h"

// [0] the long edge, [1] the upper short edge (or the lower one when the upper part is clipped
// away), [2] the lower short edge.
extern RasterEdge TunedEdges[3];
extern RasterEdge* TunedNextLeftEdge;  // left edge of the lower part; null: no lower part
extern RasterEdge* TunedNextRightEdge;
extern std::int32_t TunedMidY;  // end row (exclusive) of the upper part
extern std::uint8_t* TunedTargetLine;
extern std::uint8_t* TunedZBufferLine;
extern std::int32_t TunedSpanFirstX;
extern std::int32_t TunedSpanEndX;  // exclusive
// The edges of the current part, as the triangle routine hands them to its span.
extern RasterEdge* TunedLeftEdge;
extern RasterEdge* TunedRightEdge;
extern std::int32_t TunedRowsLeft;  // lines left in the current part

// The span's pixels as the rasteriser's tuned triangle routines pass them, every family alike;
// the MMX and Pentium II/III routines publish them in TunedSpanFirstX and TunedSpanEndX as well.
struct TunedSpanArguments {
  std::int32_t first;
  std::int32_t end;  // exclusive, greater than first
};
extern TunedSpanArguments TunedSpanCall;

// The fixed-point steps the rasteriser's tuned triangle routines compute for their spans.
extern std::int32_t TunedDuDxFixed;  // trunc(DuDx) << 6
extern std::int32_t TunedDvDxFixed;
extern std::int32_t TunedDuDx2Fixed[2];  // trunc(DuDx) << 7, twice: the step over two pixels
extern std::int32_t TunedDvDx2Fixed[2];
extern std::uint32_t TunedDcDxFixed;     // trunc(DcDx) & 0xFFFF
extern std::uint64_t TunedDcDx2Packed;   // four 16-bit lanes of 2 x trunc(DcDx)
extern std::int32_t TunedDzDxFixed;      // 1/z per pixel in units of 2^-31
extern std::uint32_t TunedDzDxFixedSwapped;  // the same with its 16-bit halves exchanged

// Entry n holds n - 1 and 1 / (n - 1) in both halves, with 1/0 stored as 0: a span whose last run
// has r pixels steps by (end - start) x TailReciprocalTable[r]. Entry 0 is not read.
struct FloatPair {
  float low;
  float high;
};
inline constexpr int kTailTableSize = 65;
extern const std::array<FloatPair, kTailTableSize> TailLengthTable;
extern const std::array<FloatPair, kTailTableSize> TailReciprocalTable;

// The 3DNow! approximate reciprocal without its refinement steps: the exact reciprocal rounded
// to 14 significant bits (the instruction's documented precision), so that results do not depend
// on one chip's estimate tables. 1/0 is an infinity of the zero's sign.
float ApproxReciprocal(float x);
// The same at any precision: the exact reciprocal rounded to nearest at significantBits (1 to 24).
float RoundedReciprocal(float x, int significantBits);

