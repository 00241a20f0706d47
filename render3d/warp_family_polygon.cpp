// The three families are one polygon routine and one triangle routine over a family policy
// (its number type, reciprocal, conversion and column clamp) and the masked-row switch.
#include "render3d/warp_family_polygon.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "framework/truncate.h"
#include "raster/driver_globals.h"
#include "raster/screen_vertex.h"
#include "raster/span_state.h"
#include "raster/tuned_state.h"
#include "render3d/warp_polygon.h"

const std::uint64_t* WarpRowMasks = nullptr;
std::int32_t WarpRowMaskCount = 0;
std::int32_t WarpBlockShift = 0;

namespace {

// ---- Families ----
// What the x87 families keep in registers is double; what they store is float.

struct Columns {
  std::int32_t first;
  std::int32_t end;
};

struct P5 {
  using Real = double;
  static Real Reciprocal(Real x) { return 1.0 / x; }
  static Columns Clamp(const RasterEdge& left, const RasterEdge& right) {
    return {std::max(TruncateToInt32(left.X), ClipLeft),
            std::min(TruncateToInt32(right.X), ClipRightEnd)};
  }
};

struct PII {
  using Real = double;
  static Real Reciprocal(Real x) { return 1.0 / x; }
  static Columns Clamp(const RasterEdge& left, const RasterEdge& right) {
    const double x = left.X > ClipLeftF ? double(left.X) : double(ClipLeftF);
    return {TruncateToInt32(x), std::min(TruncateToInt32(right.X), ClipRightEnd)};
  }
};

struct K6 {
  using Real = float;
  static Real Reciprocal(Real x) { return ApproxReciprocal(x); }
  // Both ends against the pair (right + 1, -left): the left end as -min(-x, -left).
  static Columns Clamp(const RasterEdge& left, const RasterEdge& right) {
    const float negLeft = std::min(-left.X, ClipLeftNegF);
    const float end = std::min(right.X, ClipRightEndF[0]);
    return {TruncateSaturating(-negLeft), TruncateSaturating(end)};
  }
};

template <class F>
std::int32_t Row(float y) {
  if constexpr (std::is_same_v<typename F::Real, float>) {
    return TruncateSaturating(y);
  } else {
    return TruncateToInt32(y);
  }
}

// The edge from a to b (a on an earlier row) over the rows [first, end), pre-stepped to the
// centre of its first row.
template <class F>
void BuildEdge(const ScreenVertex& a, const ScreenVertex& b, std::int32_t first, std::int32_t end,
               bool attributes, RasterEdge& out) {
  using Real = typename F::Real;
  const Real k = F::Reciprocal(Real(b.y) - Real(a.y));
  const Real pre = Real(first + 1) - Real(a.y);
  out.FirstY = first;
  out.EndY = end;
  out.DxDy = float((Real(b.x) - Real(a.x)) * k);
  out.X = float(Real(a.x) + Real(out.DxDy) * pre);
  if (!attributes) return;
  out.DzDy = float((Real(b.w) - Real(a.w)) * k);
  out.Z = float(Real(a.w) + Real(out.DzDy) * pre);
  out.DuDy = float((Real(b.u) - Real(a.u)) * k);
  out.U = float(Real(a.u) + Real(out.DuDy) * pre);
  out.DvDy = float((Real(b.v) - Real(a.v)) * k);
  out.V = float(Real(a.v) + Real(out.DvDy) * pre);
}

template <class F>
void DrawFamilyTriangle(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c) {
  std::int32_t ra = Row<F>(a->y), rb = Row<F>(b->y), rc = Row<F>(c->y);
  if (rb < ra) std::swap(a, b), std::swap(ra, rb);
  if (rc < rb) std::swap(b, c), std::swap(rb, rc);
  if (rb < ra) std::swap(a, b), std::swap(ra, rb);
  const ScreenVertex& top = *a;
  const ScreenVertex& middle = *b;
  const ScreenVertex& bottom = *c;
  if (ra == rc || ra >= ClipBottomEnd || rc <= ClipTop) return;
  const std::int32_t first = std::max(ra, ClipTop);
  const std::int32_t mid = std::min(rb, ClipBottomEnd);
  const std::int32_t end = std::min(rc, ClipBottomEnd);

  RasterEdge& longEdge = TunedEdges[0];
  RasterEdge& shortEdge = TunedEdges[1];
  RasterEdge& lowerEdge = TunedEdges[2];
  BuildEdge<F>(top, bottom, first, end, true, longEdge);
  TunedNextLeftEdge = nullptr;
  TunedNextRightEdge = nullptr;
  TunedMidY = end;
  if (ra == rb || rb <= ClipTop) {
    // A flat top, or an upper part wholly above the viewport: one part beside the long edge,
    // the left one by its x at the first row (the short edge on equal x).
    BuildEdge<F>(middle, bottom, first, end, true, shortEdge);
    const bool longLeft = longEdge.X < shortEdge.X;
    TunedLeftEdge = longLeft ? &longEdge : &shortEdge;
    TunedRightEdge = longLeft ? &shortEdge : &longEdge;
  } else {
    // Left and right by slope (the short edge on equal slopes); a flat bottom is one part.
    BuildEdge<F>(top, middle, first, rb == rc ? end : mid, true, shortEdge);
    const bool longRight = longEdge.DxDy >= shortEdge.DxDy;
    TunedLeftEdge = longRight ? &shortEdge : &longEdge;
    TunedRightEdge = longRight ? &longEdge : &shortEdge;
    if (rb != rc) {
      TunedMidY = mid;
      if (mid < ClipBottomEnd) {
        // The lower short edge carries attributes only where it is the left one.
        BuildEdge<F>(middle, bottom, mid, end, longRight, lowerEdge);
        TunedNextLeftEdge = longRight ? &lowerEdge : &longEdge;
        TunedNextRightEdge = longRight ? &longEdge : &lowerEdge;
      }
    }
  }
  TunedTargetLine = WarpRowPointer(TargetBits, TargetPitch, first);
  TunedZBufferLine = WarpRowPointer(ZBufferBits, ZBufferPitch, first);
  TriangleRoutine();
  TunedLeftEdge = TunedRightEdge = TunedNextLeftEdge = TunedNextRightEdge = nullptr;
}

template <class F>
void FamilyPolygon() {
  if (!WarpBatchIsWhole()) return;
  ScreenVertex* const first = ScreenVertexBatch;
  WarpPrepareVertex(first[0]);
  WarpPrepareVertex(first[1]);
  for (ScreenVertex* p = first + 2; p != ScreenVertexEnd; ++p) {
    WarpPrepareVertex(*p);
    DrawFamilyTriangle<F>(first, p - 1, p);
  }
}

// The mask bit of block i; blocks beyond the 64 a mask holds are never drawn.
bool BlockSet(std::uint64_t mask, std::int32_t block) {
  return block >= 0 && block < 64 && ((mask >> (63 - block)) & 1) != 0;
}

void DrawSpan(std::int32_t first, std::int32_t end) {
  TunedSpanFirstX = first;
  TunedSpanEndX = end;
  SpanRoutine();
}

// Runs of set blocks, each one span clipped to [first, end); a run does not cross from the
// first 32 blocks (the mask's upper word) into the last 32.
void DrawMaskedRow(std::int32_t row, std::int32_t first, std::int32_t end) {
  if (WarpRowMasks == nullptr || row < 0 || row >= WarpRowMaskCount) return;
  const std::uint64_t mask = WarpRowMasks[row];
  const std::int32_t shift = std::clamp(WarpBlockShift, 0, 30);
  const std::int32_t firstBlock = first >> shift;
  const std::int32_t lastBlock = (end - 1) >> shift;
  bool all = true;
  for (std::int32_t i = firstBlock; i <= lastBlock && all; ++i) all = BlockSet(mask, i);
  if (all) {
    DrawSpan(first, end);
    return;
  }
  for (std::int32_t i = firstBlock; i <= lastBlock;) {
    if (!BlockSet(mask, i)) {
      ++i;
      continue;
    }
    std::int32_t j = i + 1;
    while (j <= lastBlock && j != 32 && BlockSet(mask, j)) ++j;
    DrawSpan(std::max(first, i << shift), std::min<std::int64_t>(end, std::int64_t(j) << shift));
    i = j;
  }
}

template <class F, bool kMasked>
void FamilyTriangle() {
  RasterEdge* left = TunedLeftEdge;
  RasterEdge* right = TunedRightEdge;
  if (left == nullptr || right == nullptr) return;
  using Real = typename F::Real;
  // A zero-area triangle has parallel sides: no finite gradient, nothing to draw.
  const Real k = F::Reciprocal(Real(right->DxDy) - Real(left->DxDy));
  if (!std::isfinite(k)) return;
  DzDx = float((Real(right->DzDy) - Real(left->DzDy)) * k);
  DuDx = float((Real(right->DuDy) - Real(left->DuDy)) * k);
  DvDx = float((Real(right->DvDy) - Real(left->DvDy)) * k);
  DzDx32 = DzDx * 32.0f;
  DuDx32 = DuDx * 32.0f;
  DvDx32 = DvDx * 32.0f;

  std::int32_t row = left->FirstY;
  std::int32_t end = TunedMidY;
  for (;;) {
    for (; row < end; ++row) {
      const Columns columns = F::Clamp(*left, *right);
      if (columns.first < columns.end) {
        TunedLeftEdge = left;
        TunedRightEdge = right;
        if constexpr (kMasked) {
          DrawMaskedRow(row, columns.first, columns.end);
        } else {
          DrawSpan(columns.first, columns.end);
        }
      }
      if (TunedTargetLine != nullptr) TunedTargetLine += TargetPitch;
      if (TunedZBufferLine != nullptr) TunedZBufferLine += ZBufferPitch;
      left->X += left->DxDy;
      right->X += right->DxDy;
      left->Z += left->DzDy;
      left->U += left->DuDy;
      left->V += left->DvDy;
    }
    if (TunedNextLeftEdge == nullptr) break;
    // The edge that continues carries on from where it was stepped to.
    left = TunedNextLeftEdge;
    right = TunedNextRightEdge;
    TunedNextLeftEdge = TunedNextRightEdge = nullptr;
    end = left->EndY;
  }
}

}  // namespace

void WarpPolygonP5() { FamilyPolygon<P5>(); }
void WarpPolygonPII() { FamilyPolygon<PII>(); }
void WarpPolygonK6() { FamilyPolygon<K6>(); }
void WarpTriangleP5() { FamilyTriangle<P5, false>(); }
void WarpTrianglePII() { FamilyTriangle<PII, false>(); }
void WarpTriangleK6() { FamilyTriangle<K6, false>(); }
void WarpTriangleP5Masked() { FamilyTriangle<P5, true>(); }
void WarpTrianglePIIMasked() { FamilyTriangle<PII, true>(); }
void WarpTriangleK6Masked() { FamilyTriangle<K6, true>(); }
