#pragma once
// The polygon and triangle routines of the rasteriser's processor families: one skeleton over the
// mode (which attributes a triangle carries) and a family policy (its arithmetic, shade clamp,
// span-end clipping, the span cells it publishes, and how it breaks ties between edges). The
// polygon routine walks the fan, classifies each triangle by the integer rows of its vertices
// (the thirteen orderings of three rows fall into four cases: all equal, three rows, flat top,
// flat bottom), sets up the edges in TunedEdges and calls TriangleRoutine; the triangle routine
// computes the gradients and fixed-point steps once and walks the lines. The shadow pairs use the
// same skeleton with edges that carry x only.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/driver_globals.h"
#include "raster/generic/driver_table.h"
#include "raster/generic/polygon.h"
#include "raster/tuned/tuned_arithmetic.h"
#include "raster/screen_vertex.h"
#include "raster/span_state.h"
#include "raster/tuned_state.h"

namespace tuned {

// What a pair carries; the blend variant lives in the span alone.
struct PairMode {
  bool perspective = false;
  bool z = false;  // 32-bit z-buffer
  bool shade = false;
  bool depthOnly = false;
  bool shadow = false;
  constexpr bool CarriesZ() const { return perspective || z || depthOnly; }
  constexpr bool CarriesTexture() const { return !depthOnly && !shadow; }
  constexpr bool SetsTargetLine() const { return !depthOnly; }
  constexpr bool SetsZLine() const { return z || depthOnly || shadow; }
  // Whether the vertex 1/z is scaled by 2^31 in place (the linear z and depth-only modes).
  constexpr bool ScalesZ() const { return depthOnly || (z && !perspective); }
};

struct Columns {
  std::int32_t first;
  std::int32_t end;
};

// How a family breaks the ties of its left and right choice.
enum class TieRules { kMmx, kPentium };

inline constexpr double kTwoPow31 = 2147483648.0;

template <class F>
using Real = typename F::Arithmetic::Real;

template <class F>
float Put(Real<F> value) {
  return F::Arithmetic::Store(value);
}

inline std::uint8_t* LinePointer(std::uint8_t* base, std::int32_t pitch, std::int32_t line) {
  return base == nullptr ? nullptr : base + std::int64_t(pitch) * line;
}

template <PairMode M, class F>
void PrepareVertex(ScreenVertex& p) {
  using R = Real<F>;
  p.x = Put<F>(R(p.x) + R(0.5));
  p.y = Put<F>(R(p.y) + R(0.5));
  if constexpr (M.shadow) return;
  if constexpr (M.CarriesTexture()) {
    const R u = R(p.u) * R(TextureUScale);
    const R v = R(p.v) * R(TextureVScale);
    p.u = Put<F>(M.perspective ? u * R(p.w) : u);
    p.v = Put<F>(M.perspective ? v * R(p.w) : v);
  }
  if constexpr (M.ScalesZ()) p.w = Put<F>(R(p.w) * R(kTwoPow31));
  if constexpr (M.shade) {
    R c = R(p.c2);
    if constexpr (F::kClampShade) c = std::min(c, R(1));
    p.c2 = Put<F>(c * R(32767));
  }
}

// The edge from a to b (a on the earlier row) over the lines [first, end), prestepped to the
// centre of line first; attributes false carries x only.
template <PairMode M, class F>
void BuildEdge(const ScreenVertex& a, const ScreenVertex& b, std::int32_t first, std::int32_t end,
               bool attributes, RasterEdge& e) {
  using R = Real<F>;
  const R inv = F::Arithmetic::Reciprocal(R(b.y) - R(a.y));
  const R prestep = R(std::int64_t(first) + 1) - R(a.y);
  e.FirstY = first;
  e.EndY = end;
  const R dxdy = (R(b.x) - R(a.x)) * inv;
  e.DxDy = Put<F>(dxdy);
  e.X = Put<F>(R(a.x) + dxdy * prestep);
  if (!attributes || M.shadow) return;
  const auto carry = [&](float qa, float qb, float& value, float& step) {
    const R d = (R(qb) - R(qa)) * inv;
    step = Put<F>(d);
    value = Put<F>(R(qa) + d * prestep);
  };
  if constexpr (M.CarriesZ()) carry(a.w, b.w, e.Z, e.DzDy);
  if constexpr (M.CarriesTexture()) {
    carry(a.u, b.u, e.U, e.DuDy);
    carry(a.v, b.v, e.V, e.DvDy);
  }
  if constexpr (M.shade) carry(a.c2, b.c2, e.C2, e.DC2Dy);
}

template <PairMode M, class F>
void StepLeft(RasterEdge& e) {
  using R = Real<F>;
  const auto step = [](float& value, float by) { value = Put<F>(R(value) + R(by)); };
  step(e.X, e.DxDy);
  if constexpr (M.shadow) return;
  if constexpr (M.CarriesZ()) step(e.Z, e.DzDy);
  if constexpr (M.CarriesTexture()) {
    step(e.U, e.DuDy);
    step(e.V, e.DvDy);
  }
  if constexpr (M.shade) step(e.C2, e.DC2Dy);
}

template <class F>
void StepShadowLine() {
  using R = Real<F>;
  ShadowU = Put<F>(R(ShadowU) + R(ShadowUDy));
  ShadowV = Put<F>(R(ShadowV) + R(ShadowVDy));
  ShadowW = Put<F>(R(ShadowW) + R(ShadowWDy));
}

template <PairMode M, class F>
void Gradients(const RasterEdge& left, const RasterEdge& right) {
  using R = Real<F>;
  using A = typename F::Arithmetic;
  const R k = A::Reciprocal(R(right.DxDy) - R(left.DxDy));
  const auto dx = [k](float r, float l) { return Put<F>((R(r) - R(l)) * k); };
  if constexpr (M.CarriesZ()) DzDx = dx(right.DzDy, left.DzDy);
  if constexpr (M.CarriesTexture()) {
    DuDx = dx(right.DuDy, left.DuDy);
    DvDx = dx(right.DvDy, left.DvDy);
    if constexpr (M.perspective) {
      DuDx32 = Put<F>(R(DuDx) * R(32));
      DvDx32 = Put<F>(R(DvDx) * R(32));
      DzDx32 = Put<F>(R(DzDx) * R(32));
    } else {
      // Shifted as unsigned: the steps wrap modulo 2^32 like the spans' accumulators.
      const auto u = std::uint32_t(A::Truncate(R(DuDx)));
      const auto v = std::uint32_t(A::Truncate(R(DvDx)));
      TunedDuDxFixed = std::int32_t(u << 6);
      TunedDvDxFixed = std::int32_t(v << 6);
      TunedDuDx2Fixed[0] = TunedDuDx2Fixed[1] = std::int32_t(u << 7);
      TunedDvDx2Fixed[0] = TunedDvDx2Fixed[1] = std::int32_t(v << 7);
    }
  }
  if constexpr (M.shade) {
    DcDx = dx(right.DC2Dy, left.DC2Dy);
    const auto step = std::uint32_t(A::Truncate(R(DcDx)));
    TunedDcDxFixed = step & 0xFFFFu;
    TunedDcDx2Packed = std::uint64_t((step * 2u) & 0xFFFFu) * 0x0001000100010001ull;
  }
  if constexpr (M.z || M.depthOnly) {
    // The perspective 1/z is not scaled in the vertices; the linear one is.
    TunedDzDxFixed = A::Truncate(M.perspective ? R(DzDx) * R(kTwoPow31) : R(DzDx));
    const bool swapped = M.perspective ? F::kSwappedInPerspective
                         : M.depthOnly ? F::kSwappedInDepthOnly
                                       : F::kSwappedInLinear;
    if (swapped) {
      const auto z = std::uint32_t(TunedDzDxFixed);
      TunedDzDxFixedSwapped = (z << 16) | (z >> 16);
    }
  }
}

template <PairMode M, class F>
void CallSpan(const Columns& c, RasterEdge* left, RasterEdge* right) {
  if constexpr (F::kPublishSpanX) {
    TunedSpanFirstX = c.first;
    TunedSpanEndX = c.end;
  }
  if (c.first >= c.end || SpanRoutine == nullptr) return;
  TunedSpanCall = {c.first, c.end};
  TunedLeftEdge = left;
  TunedRightEdge = right;
  SpanRoutine();
}

template <PairMode M>
void StepLines() {
  if constexpr (M.SetsTargetLine())
    if (TunedTargetLine != nullptr) TunedTargetLine += TargetPitch;
  if constexpr (M.SetsZLine())
    if (TunedZBufferLine != nullptr) TunedZBufferLine += ZBufferPitch;
}

// The line loop of both parts; the edges come through TunedLeftEdge and TunedRightEdge, the end
// of the upper part through TunedMidY.
template <PairMode M, class F>
void TunedTriangle() {
  using R = Real<F>;
  RasterEdge* left = TunedLeftEdge;
  RasterEdge* right = TunedRightEdge;
  if (left == nullptr || right == nullptr) return;
  if constexpr (M.shadow) {
    const R first = R(left->FirstY);
    ShadowU = Put<F>(first * R(ShadowUDy) + R(ShadowU0));
    ShadowV = Put<F>(first * R(ShadowVDy) + R(ShadowV0));
    ShadowW = Put<F>(first * R(ShadowWDy) + R(ShadowW0));
  } else {
    Gradients<M, F>(*left, *right);
  }
  TunedRowsLeft = TunedMidY - left->FirstY;
  while (TunedRowsLeft > 0) {
    for (;;) {
      CallSpan<M, F>(F::SpanColumns(*left, *right), left, right);
      StepLines<M>();
      if (--TunedRowsLeft <= 0) break;
      right->X = Put<F>(R(right->X) + R(right->DxDy));
      if constexpr (M.shadow) StepShadowLine<F>();
      StepLeft<M, F>(*left);
    }
    right->X = Put<F>(R(right->X) + R(right->DxDy));
    if constexpr (M.shadow) StepShadowLine<F>();
    if (TunedNextLeftEdge == nullptr) break;
    if (TunedNextLeftEdge == left) StepLeft<M, F>(*left);
    left = TunedNextLeftEdge;
    right = TunedNextRightEdge;
    TunedNextLeftEdge = nullptr;
    TunedRowsLeft = right->EndY - TunedMidY;
  }
}

// A vertex of the fan with its row and its age (0 the fan centre, 1 the previous vertex, 2 the
// new one).
struct FanVertex {
  const ScreenVertex* v;
  std::int32_t row;
  int age;
};

// The edge to which of two bottom vertices sharing x is the left one, by the family's rule.
template <class F>
bool FlatBottomTieTakesFirst(const FanVertex& first, const FanVertex& second) {
  const FanVertex& newer = first.age > second.age ? first : second;
  const FanVertex& older = first.age > second.age ? second : first;
  const bool newAmongThem = newer.age == 2;
  const FanVertex* chosen = nullptr;
  if (F::kTies == TieRules::kPentium || first.v->x >= 0.0f) {
    // The new vertex if it is one of the two, otherwise the fan centre.
    chosen = newAmongThem ? &newer : &older;
  } else {
    // Negative x: the fan centre if the pair is the centre and the new vertex, otherwise the
    // previous vertex.
    const bool centreAndNew = older.age == 0 && newer.age == 2;
    chosen = centreAndNew ? &older : (older.age == 1 ? &older : &newer);
  }
  return chosen == &first;
}

template <PairMode M, class F>
void DrawFanTriangle(FanVertex a, FanVertex b, FanVertex c) {
  // Stable by row: vertices sharing a row keep their fan order.
  if (b.row < a.row) std::swap(a, b);
  if (c.row < b.row) std::swap(b, c);
  if (b.row < a.row) std::swap(a, b);
  const FanVertex& top = a;
  const FanVertex& middle = b;
  const FanVertex& bottom = c;
  if (top.row == bottom.row) return;
  if (top.row >= ClipBottomEnd || bottom.row <= ClipTop) return;
  const std::int32_t first = std::max(top.row, ClipTop);
  const std::int32_t last = std::min(bottom.row, ClipBottomEnd);
  RasterEdge* const edges = TunedEdges;
  RasterEdge* left = nullptr;
  RasterEdge* right = nullptr;
  std::int32_t mid = last;
  TunedNextLeftEdge = nullptr;
  TunedNextRightEdge = nullptr;
  if (top.row == middle.row) {
    // Flat top: each top vertex to the bottom one.
    BuildEdge<M, F>(*top.v, *bottom.v, first, last, true, edges[0]);
    BuildEdge<M, F>(*middle.v, *bottom.v, first, last, true, edges[1]);
    const bool olderLeft =
        F::kTies == TieRules::kPentium ? !(edges[0].X > edges[1].X) : edges[0].X < edges[1].X;
    left = olderLeft ? &edges[0] : &edges[1];
    right = olderLeft ? &edges[1] : &edges[0];
  } else if (middle.row == bottom.row) {
    // Flat bottom: the top vertex to each bottom one, left by the bottom vertices' x.
    BuildEdge<M, F>(*top.v, *middle.v, first, last, true, edges[0]);
    BuildEdge<M, F>(*top.v, *bottom.v, first, last, true, edges[1]);
    const bool middleLeft = middle.v->x != bottom.v->x ? middle.v->x < bottom.v->x
                                                       : FlatBottomTieTakesFirst<F>(middle, bottom);
    left = middleLeft ? &edges[0] : &edges[1];
    right = middleLeft ? &edges[1] : &edges[0];
  } else if (middle.row > ClipTop) {
    mid = std::min(middle.row, ClipBottomEnd);
    BuildEdge<M, F>(*top.v, *bottom.v, first, last, true, edges[0]);
    BuildEdge<M, F>(*top.v, *middle.v, first, mid, true, edges[1]);
    const bool longRight = F::kTies == TieRules::kPentium ? !(edges[1].DxDy > edges[0].DxDy)
                                                          : edges[0].DxDy > edges[1].DxDy;
    left = longRight ? &edges[1] : &edges[0];
    right = longRight ? &edges[0] : &edges[1];
    if (mid != ClipBottomEnd) {
      // The lower short edge carries the attributes only where it is the left edge.
      BuildEdge<M, F>(*middle.v, *bottom.v, mid, last, longRight, edges[2]);
      TunedNextLeftEdge = longRight ? &edges[2] : &edges[0];
      TunedNextRightEdge = longRight ? &edges[0] : &edges[2];
    }
  } else {
    // The upper part lies above the clip rows: one part from ClipTop.
    BuildEdge<M, F>(*top.v, *bottom.v, first, last, true, edges[0]);
    BuildEdge<M, F>(*middle.v, *bottom.v, first, last, true, edges[1]);
    const bool longLeft =
        F::kTies == TieRules::kPentium ? edges[0].DxDy >= edges[1].DxDy : edges[0].X < edges[1].X;
    left = longLeft ? &edges[0] : &edges[1];
    right = longLeft ? &edges[1] : &edges[0];
  }
  TunedMidY = mid;
  if constexpr (M.SetsTargetLine())
    TunedTargetLine = LinePointer(TargetBits, TargetPitch, left->FirstY);
  if constexpr (M.SetsZLine())
    TunedZBufferLine = LinePointer(ZBufferBits, ZBufferPitch, left->FirstY);
  TunedLeftEdge = left;
  TunedRightEdge = right;
  if (TriangleRoutine != nullptr) TriangleRoutine();
  TunedLeftEdge = TunedRightEdge = TunedNextLeftEdge = TunedNextRightEdge = nullptr;
}

template <PairMode M, class F>
void TunedPolygon() {
  // Fewer than three vertices draw nothing; the fan would otherwise run past the batch.
  const std::size_t count = ScreenVertexCount();
  if (count < 3) return;
  using A = typename F::Arithmetic;
  ScreenVertex* const batch = ScreenVertexBatch;
  const auto row = [](const ScreenVertex& v) { return A::Truncate(Real<F>(v.y)); };
  PrepareVertex<M, F>(batch[0]);
  PrepareVertex<M, F>(batch[1]);
  const FanVertex centre{&batch[0], row(batch[0]), 0};
  FanVertex previous{&batch[1], row(batch[1]), 1};
  for (std::size_t i = 2; i < count; ++i) {
    PrepareVertex<M, F>(batch[i]);
    const FanVertex next{&batch[i], row(batch[i]), 2};
    DrawFanTriangle<M, F>(centre, previous, next);
    previous = {next.v, next.row, 1};
  }
}

// The pair of a record's state.
struct PairRoutines {
  RasterRoutine polygon;
  RasterRoutine triangle;
};

template <PairMode M, class F>
constexpr PairRoutines Pair() {
  return {&TunedPolygon<M, F>, &TunedTriangle<M, F>};
}

template <class F>
constexpr PairRoutines PairFor(std::uint32_t flags) {
  namespace rs = RenderState;
  if (flags & rs::kShadow) return Pair<PairMode{.shadow = true}, F>();
  if (!(flags & rs::kTexture)) return Pair<PairMode{.depthOnly = true}, F>();
  const bool p = flags & rs::kPerspective, z = flags & rs::kZBuffer, s = flags & rs::kGouraudMono;
  if (p) {
    if (z)
      return s ? Pair<PairMode{true, true, true}, F>() : Pair<PairMode{true, true, false}, F>();
    return s ? Pair<PairMode{true, false, true}, F>() : Pair<PairMode{true, false, false}, F>();
  }
  if (z)
    return s ? Pair<PairMode{false, true, true}, F>() : Pair<PairMode{false, true, false}, F>();
  return s ? Pair<PairMode{false, false, true}, F>() : Pair<PairMode{false, false, false}, F>();
}

}  // namespace tuned
