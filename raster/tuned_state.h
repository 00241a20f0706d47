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

// The span's pixels as the rasteriser's tuned triangle routines pass them, every family alike;
// the MMX and Pentium II/III routines publish them in TunedSpanFirstX and TunedSpanEndX as well.
struct TunedSpanArguments {
  std::int32_t first;
  std::int32_t end;  // exclusive, greater than first
};

// The cells as one record, each also under its own name below, the names the routines use.
struct TunedWorkArea {
  // [0] the long edge, [1] the upper short edge (or the lower one when the upper part is clipped
  // away), [2] the lower short edge.
  RasterEdge Edges[3];
  RasterEdge* NextLeftEdge;  // left edge of the lower part; null: no lower part
  RasterEdge* NextRightEdge;
  std::int32_t MidY;      // end row (exclusive) of the upper part
  std::int32_t RowsLeft;  // lines left in the current part
  std::uint8_t* TargetLine;
  std::uint8_t* ZBufferLine;
  std::int32_t SpanFirstX;
  std::int32_t SpanEndX;  // exclusive
  // The edges of the current part, as the triangle routine hands them to its span.
  RasterEdge* LeftEdge;
  RasterEdge* RightEdge;
  TunedSpanArguments SpanCall;
  // The fixed-point steps the rasteriser's tuned triangle routines compute for their spans.
  std::int32_t DuDxFixed;  // trunc(DuDx) << 6
  std::int32_t DvDxFixed;
  std::int32_t DuDx2Fixed[2];  // trunc(DuDx) << 7, twice: the step over two pixels
  std::int32_t DvDx2Fixed[2];
  std::uint32_t DcDxFixed;         // trunc(DcDx) & 0xFFFF
  std::uint64_t DcDx2Packed;       // four 16-bit lanes of 2 x trunc(DcDx)
  std::int32_t DzDxFixed;          // 1/z per pixel in units of 2^-31
  std::uint32_t DzDxFixedSwapped;  // the same with its 16-bit halves exchanged
};
extern TunedWorkArea Tuned;

inline RasterEdge (&TunedEdges)[3] = Tuned.Edges;
inline RasterEdge*& TunedNextLeftEdge = Tuned.NextLeftEdge;
inline RasterEdge*& TunedNextRightEdge = Tuned.NextRightEdge;
inline std::int32_t& TunedMidY = Tuned.MidY;
inline std::int32_t& TunedRowsLeft = Tuned.RowsLeft;
inline std::uint8_t*& TunedTargetLine = Tuned.TargetLine;
inline std::uint8_t*& TunedZBufferLine = Tuned.ZBufferLine;
inline std::int32_t& TunedSpanFirstX = Tuned.SpanFirstX;
inline std::int32_t& TunedSpanEndX = Tuned.SpanEndX;
inline RasterEdge*& TunedLeftEdge = Tuned.LeftEdge;
inline RasterEdge*& TunedRightEdge = Tuned.RightEdge;
inline TunedSpanArguments& TunedSpanCall = Tuned.SpanCall;
inline std::int32_t& TunedDuDxFixed = Tuned.DuDxFixed;
inline std::int32_t& TunedDvDxFixed = Tuned.DvDxFixed;
inline std::int32_t (&TunedDuDx2Fixed)[2] = Tuned.DuDx2Fixed;
inline std::int32_t (&TunedDvDx2Fixed)[2] = Tuned.DvDx2Fixed;
inline std::uint32_t& TunedDcDxFixed = Tuned.DcDxFixed;
inline std::uint64_t& TunedDcDx2Packed = Tuned.DcDx2Packed;
inline std::int32_t& TunedDzDxFixed = Tuned.DzDxFixed;
inline std::uint32_t& TunedDzDxFixedSwapped = Tuned.DzDxFixedSwapped;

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
