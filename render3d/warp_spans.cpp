// All spans are one loop (WarpSpan) over two axes: how a 32-bit sample becomes a texel and its
// fraction (Fixed8), and what a pixel does with the texels (the operations below).
#include "render3d/warp_spans.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/truncate.h"
#include "raster/span_state.h"
#include "render3d/warp_renderer.h"
#include "render3d/warp_texel_io.h"

namespace {

using warp_io::Load;
using warp_io::Store;
using warp_io::Store24;

// ---- Coordinates ----
// Texel(c) is the whole texel of a sample, Frac8(c) its fraction in 8 bits, Unit() a texel's
// width in sample units.

// Portable: 8 fractional bits.
struct Fixed8 {
  explicit Fixed8(int) {}
  std::int32_t Texel(std::int32_t c) const { return c >> 8; }
  std::uint32_t Frac8(std::int32_t c) const { return std::uint32_t(c) & 0xFF; }
  std::int64_t Unit() const { return 256; }
};

// ---- Pixel operations ----
// Each reads its texels from the cells once per span; Put writes one pixel for the sample
// (u, v) with depth factor d at dst.

// Point copies take the texel under the sample.
template <class T, int kPixelBytes>
struct Copy : warp_io::CopyTexel<T, kPixelBytes> {
  template <class C>
  void Put(std::uint8_t* dst, const C& c, std::int32_t u, std::int32_t v, std::uint32_t) const {
    this->PutTexel(dst, c.Texel(v) * this->extent.pitch + c.Texel(u));
  }
};

using Copy16 = Copy<std::uint16_t, 2>;
using Copy32 = Copy<std::uint32_t, 4>;
using Copy24 = Copy<std::uint32_t, 3>;

// The four texels around a sample and their weights, which sum to 65536. A channel may hold two
// channels 32 bits apart in one 64-bit value: their weighted sums stay below 2^24 and do not
// meet.
template <class T>
struct Quad {
  T t[4];
  std::uint32_t w[4];
  template <class Channel>
  auto Sum(Channel channel) const {
    return w[0] * channel(t[0]) + w[1] * channel(t[1]) + w[2] * channel(t[2]) +
           w[3] * channel(t[3]);
  }
};

inline std::uint64_t Pair(std::uint32_t low, std::uint32_t high) {
  return low | std::uint64_t(high) << 32;
}

template <class T>
struct Filtered : warp_io::ColourTexels<T> {
  std::int32_t pitch = this->extent.pitch;
  std::int32_t lastU = this->extent.width - 1;
  std::int32_t lastV = this->extent.height - 1;
  // A texel of the last column or row is its own right or lower neighbour.
  template <class C>
  Quad<T> Gather(const C& c, std::int32_t u, std::int32_t v) const {
    const std::int32_t tu = c.Texel(u);
    const std::int32_t tv = c.Texel(v);
    const std::int32_t i = tv * this->pitch + tu;
    const std::int32_t right = tu < this->lastU ? 1 : 0;
    const std::int32_t below = tv < this->lastV ? this->pitch : 0;
    const std::uint32_t fu = c.Frac8(u);
    const std::uint32_t fv = c.Frac8(v);
    return {{this->Fetch(i), this->Fetch(i + right), this->Fetch(i + below),
             this->Fetch(i + below + right)},
            {(256 - fu) * (256 - fv), fu * (256 - fv), (256 - fu) * fv, fu * fv}};
  }
};

// r5g6b5 whatever the target; red loses its lowest bit (mask 0x1E) so that its sum stays in 21
// bits.
struct Filter16 : Filtered<std::uint16_t> {
  static constexpr int kBytes = 2;
  template <class C>
  void Put(std::uint8_t* dst, const C& c, std::int32_t u, std::int32_t v, std::uint32_t) const {
    const Quad<std::uint16_t> q = Gather(c, u, v);
    const std::uint64_t rb =
        q.Sum([](std::uint32_t t) { return Pair((t >> 11) & 0x1E, t & 0x1F); });
    const std::uint32_t g = q.Sum([](std::uint32_t t) { return (t >> 5) & 0x3F; });
    const std::uint32_t r = std::uint32_t(rb);
    const std::uint32_t b = std::uint32_t(rb >> 32);
    Store(dst, std::uint16_t(((r >> 5) & 0xF800) | ((g >> 11) & 0x07E0) | (b >> 16)));
  }
};

// Blue, green and red bytes blended, the fourth byte 0.
inline std::uint32_t Blend32(const Quad<std::uint32_t>& q) {
  const std::uint64_t br = q.Sum([](std::uint32_t t) { return Pair(t & 0xFF, (t >> 16) & 0xFF); });
  const std::uint32_t g = q.Sum([](std::uint32_t t) { return (t >> 8) & 0xFF; });
  return (std::uint32_t(br) >> 16) | (g >> 16) << 8 | std::uint32_t(br >> 32) >> 16 << 16;
}

struct Filter32 : Filtered<std::uint32_t> {
  static constexpr int kBytes = 4;
  template <class C>
  void Put(std::uint8_t* dst, const C& c, std::int32_t u, std::int32_t v, std::uint32_t) const {
    Store(dst, Blend32(Gather(c, u, v)));
  }
};

struct Filter24 : Filtered<std::uint32_t> {
  static constexpr int kBytes = 3;
  template <class C>
  void Put(std::uint8_t* dst, const C& c, std::int32_t u, std::int32_t v, std::uint32_t) const {
    Store24(dst, Blend32(Gather(c, u, v)));
  }
};

struct DepthSource : warp_io::DepthTexels {
  template <class C>
  std::uint32_t At(const C& c, std::int32_t u, std::int32_t v) const {
    return Fetch(c.Texel(v) * extent.pitch + c.Texel(u));
  }
};

struct Depth32 : DepthSource {
  static constexpr int kBytes = 4;
  const WarpDepthPlane& plane = DepthPlane32;
  template <class C>
  void Put(std::uint8_t* dst, const C& c, std::int32_t u, std::int32_t v, std::uint32_t d) const {
    Store(dst, Scaled(d, At(c, u, v)));
  }
};

// The product's upper half by a logical shift.
struct Depth16 : DepthSource {
  static constexpr int kBytes = 2;
  const WarpDepthPlane& plane = DepthPlane16;
  template <class C>
  void Put(std::uint8_t* dst, const C& c, std::int32_t u, std::int32_t v, std::uint32_t d) const {
    Store(dst, std::uint16_t(std::uint32_t(plane.Bias) + (Scaled(d, At(c, u, v)) >> 16)));
  }
};

struct DepthWhole32 : DepthSource {
  static constexpr int kBytes = 4;
  const WarpDepthPlane& plane = DepthPlane32;
  template <class C>
  void Put(std::uint8_t* dst, const C& c, std::int32_t u, std::int32_t v, std::uint32_t) const {
    Store(dst, At(c, u, v));
  }
};

// ---- The loop ----

struct Sample {
  std::int32_t u;
  std::int32_t v;
  std::uint32_t d;
};

// The samples along one axis that address texels inside the texture: [0, high].
struct Range {
  std::int64_t high;
  void Fit(int count, std::int32_t& start, std::int32_t& step) const {
    warp_io::FitRun(count, start, step, high);
  }
};

inline Range AxisRange(std::int64_t texels, std::int64_t unit) {
  return {std::min<std::int64_t>(texels * unit, std::int64_t(1) << 31) - 1};
}

template <class Coord, class Op>
void WarpSpan() {
  const Op op;
  if (op.texels == nullptr || op.extent.width <= 0 || op.extent.height <= 0) return;
  const Coord coord(int(std::min<std::uint64_t>(TexelShift, 16)));
  const Range ru = AxisRange(op.extent.width, coord.Unit());
  const Range rv = AxisRange(op.extent.height, coord.Unit());

  const auto at = [&](float w, float u, float v) {
    const double z = 1.0 / w;
    Sample s{TruncateToInt32(u * z), TruncateToInt32(v * z), 0};
    if constexpr (Op::kDepth) {
      const WarpDepthPlane& p = op.plane;
      s.d = std::uint32_t(TruncateToInt32(1.0f / (p.Pv * float(s.v) + p.Pu * float(s.u) + p.Pc)));
    }
    return s;
  };

  // A scene begun without its target or z-buffer has no row to write.
  std::uint8_t* const line = Op::kDepth ? ZBufferLine : TargetLine;
  // Only the portable triangle publishes the span's edge; under another triangle there is none.
  if (line == nullptr || SpanEdge == nullptr) return;
  const RasterEdge& edge = *SpanEdge;
  const std::int32_t first = SpanFirstX;
  const std::int32_t n = SpanEndX - SpanFirstX;
  std::uint8_t* dst = line + std::int64_t(first) * Op::kBytes;

  // From the edge to the centre of the first pixel.
  const float o = float(first + 1) - edge.X;
  float w = edge.Z + o * DzDx;
  float u = edge.U + o * DuDx;
  float v = edge.V + o * DvDx;
  Sample s = at(w, u, v);

  // Coordinates step modulo 2^32 past a run's last pixel, as the depth factor always does.
  const auto draw = [&](int count, std::int32_t du, std::int32_t dv, std::int32_t dd) {
    std::int32_t su = s.u;
    std::int32_t sv = s.v;
    ru.Fit(count, su, du);
    rv.Fit(count, sv, dv);
    std::uint32_t pu = std::uint32_t(su);
    std::uint32_t pv = std::uint32_t(sv);
    std::uint32_t pd = s.d;
    for (int k = 0; k < count; ++k) {
      op.Put(dst, coord, std::int32_t(pu), std::int32_t(pv), pd);
      dst += Op::kBytes;
      pu += std::uint32_t(du);
      pv += std::uint32_t(dv);
      pd += std::uint32_t(dd);
    }
  };
  const auto diff = [](auto end, auto start) { return std::int64_t(end) - std::int64_t(start); };
  const auto wrapped = [](std::uint32_t end, std::uint32_t start) {
    return std::int64_t(std::int32_t(end - start));
  };

  for (std::int32_t run = n >> 5; run > 0; --run) {
    w += DzDx32;
    u += DuDx32;
    v += DvDx32;
    const Sample e = at(w, u, v);
    draw(32, std::int32_t(diff(e.u, s.u) >> 5), std::int32_t(diff(e.v, s.v) >> 5),
         std::int32_t(wrapped(e.d, s.d) >> 5));
    s = e;  // the run ends on the sample: stepping errors do not carry over
  }
  if (const std::int32_t r = n & 31) {
    const Sample e = at(w + float(r) * DzDx, u + float(r) * DuDx, v + float(r) * DvDx);
    const float inv = 1.0f / float(r);
    draw(r, TruncateToInt32(float(diff(e.u, s.u)) * inv),
         TruncateToInt32(float(diff(e.v, s.v)) * inv),
         TruncateToInt32(float(wrapped(e.d, s.d)) * inv));
  }
}

}  // namespace

void WarpSpanC16() { WarpSpan<Fixed8, Copy16>(); }
void WarpSpanC32() { WarpSpan<Fixed8, Copy32>(); }
void WarpSpanC24() { WarpSpan<Fixed8, Copy24>(); }
void WarpSpanC16BF() { WarpSpan<Fixed8, Filter16>(); }
void WarpSpanC32BF() { WarpSpan<Fixed8, Filter32>(); }
void WarpSpanC24BF() { WarpSpan<Fixed8, Filter24>(); }
void WarpSpanCZ32() { WarpSpan<Fixed8, Depth32>(); }
void WarpSpanCZ16() { WarpSpan<Fixed8, Depth16>(); }
