// The triangle drawer's built operations: each is made for one state (a depth function, a texel
// layout with a filter and an address mode on both axes, a stage's operations, a target with its
// blend factors) and works in SSE2 vector lanes, eight channels or four coordinates at a time,
// where its general form in triangle_drawer.cpp takes a lane at a time; each gives exactly what
// the general form gives. Only the texel reads go lane by lane. Without SSE2 there is none built.
#include <cstring>
#include <iterator>

#include "platform/device3d/triangle_chunk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::triangles {

#if defined(__SSE2__)

namespace {

using V = __m128i;
using F = __m128;

V LoadV(const void* p) { return _mm_loadu_si128(static_cast<const V*>(p)); }
void StoreV(void* p, V v) { _mm_storeu_si128(static_cast<V*>(p), v); }
V Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
V Set32(int v) { return _mm_set1_epi32(v); }
V Select(V mask, V yes, V no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// --- Pixels in and out ------------------------------------------------------------------------

// A chunk's worth of pixels of `Bytes` each: a whole chunk is read and written as it lies, a
// shorter one through its own lanes only (the others read as 0).
template <int Bytes>
struct Pixels {
  alignas(16) std::uint8_t data[kLanes * Bytes];

  void Read(const Chunk& k, const std::uint8_t* from) {
    if (k.count == kLanes) {
      std::memcpy(data, from, sizeof data);
    } else {
      std::memset(data, 0, sizeof data);
      std::memcpy(data, from, std::size_t(k.count) * Bytes);
    }
  }
  void Write(const Chunk& k, std::uint8_t* to) const {
    if (k.count == kLanes) {
      std::memcpy(to, data, sizeof data);
    } else {
      std::memcpy(to, data, std::size_t(k.count) * Bytes);
    }
  }
  V Lanes(int q) const { return LoadV(data + 16 * q); }
  void SetLanes(int q, V v) { StoreV(data + 16 * q, v); }
};

// The keep mask of eight lanes as 0xFFFF or 0; of four 32-bit lanes as all ones or 0.
V Keep16(const Chunk& k, int h) { return LoadV(k.keep + 8 * h); }
V Keep32(const Chunk& k, int q) {
  const V keep = Keep16(k, q / 2);
  return q % 2 == 0 ? _mm_unpacklo_epi16(keep, keep) : _mm_unpackhi_epi16(keep, keep);
}

// Lanes 0..7 (h = 0) or 8..15 (h = 1) below the chunk's count.
V InChunk16(const Chunk& k, int h) {
  const V index = _mm_add_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), Set16(8 * h));
  return _mm_cmplt_epi16(index, Set16(k.count));
}

bool AnyKept(const Chunk& k) {
  return _mm_movemask_epi8(_mm_or_si128(Keep16(k, 0), Keep16(k, 1))) != 0;
}

// --- Depth ------------------------------------------------------------------------------------

// Comparisons of unsigned 16-bit lanes given with their top bit flipped, as signed ones.
template <std::uint32_t Function>
V Accepts16(V value, V stored) {
  const V all = _mm_cmpeq_epi16(value, value);
  if constexpr (Function == D3DCompare::kNever) return _mm_setzero_si128();
  if constexpr (Function == D3DCompare::kLess) return _mm_cmplt_epi16(value, stored);
  if constexpr (Function == D3DCompare::kEqual) return _mm_cmpeq_epi16(value, stored);
  if constexpr (Function == D3DCompare::kLessEqual) {
    return _mm_andnot_si128(_mm_cmpgt_epi16(value, stored), all);
  }
  if constexpr (Function == D3DCompare::kGreater) return _mm_cmpgt_epi16(value, stored);
  if constexpr (Function == D3DCompare::kNotEqual) {
    return _mm_andnot_si128(_mm_cmpeq_epi16(value, stored), all);
  }
  if constexpr (Function == D3DCompare::kGreaterEqual) {
    return _mm_andnot_si128(_mm_cmplt_epi16(value, stored), all);
  }
  return all;
}

// The depths of four lanes in 16-bit units, as the general test makes them: clamped to 0..1
// (the maximum and the minimum take their second operand for NaN), scaled and rounded.
V Depth16(const Chunk& k, int q) {
  F z = _mm_load_ps(k.z + 4 * q);
  z = _mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(z, _mm_set1_ps(65535.0f)), _mm_set1_ps(0.5f)));
}

// Eight 16-bit depths with their top bit flipped, from eight 32-bit ones below 65536.
V Flipped16(V low, V high) {
  const V bias = Set32(0x8000);
  return _mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias));
}

template <std::uint32_t Function>
bool TestDepth16(Chunk& k, const std::uint8_t* depth, const DrawSetup&) {
  Pixels<2> stored;
  stored.Read(k, depth);
  V values[4];
  for (int q = 0; q < 4; ++q) {
    values[q] = Depth16(k, q);
    StoreV(k.depth + 4 * q, values[q]);
  }
  for (int h = 0; h < 2; ++h) {
    const V value = Flipped16(values[2 * h], values[2 * h + 1]);
    const V reference = _mm_xor_si128(stored.Lanes(h), Set16(0x8000));
    StoreV(k.keep + 8 * h, _mm_and_si128(Accepts16<Function>(value, reference), InChunk16(k, h)));
  }
  return AnyKept(k);
}

void WriteDepth16(const Chunk& k, std::uint8_t* depth) {
  Pixels<2> buffer;
  buffer.Read(k, depth);
  for (int h = 0; h < 2; ++h) {
    const V value =
        _mm_xor_si128(Flipped16(LoadV(k.depth + 8 * h), LoadV(k.depth + 8 * h + 4)), Set16(0x8000));
    buffer.SetLanes(h, Select(Keep16(k, h), value, buffer.Lanes(h)));
  }
  buffer.Write(k, depth);
}

constexpr DepthTest kDepthTests16[] = {
    TestDepth16<D3DCompare::kNever>,        TestDepth16<D3DCompare::kLess>,
    TestDepth16<D3DCompare::kEqual>,        TestDepth16<D3DCompare::kLessEqual>,
    TestDepth16<D3DCompare::kGreater>,      TestDepth16<D3DCompare::kNotEqual>,
    TestDepth16<D3DCompare::kGreaterEqual>, TestDepth16<D3DCompare::kAlways>};

// --- Texture coordinates ----------------------------------------------------------------------

// Four lanes rounded down, each known to lie strictly inside FloorIndex's bounds.
V FloorInside4(F f) {
  const V truncated = _mm_cvttps_epi32(f);
  return _mm_add_epi32(truncated, _mm_castps_si128(_mm_cmplt_ps(f, _mm_cvtepi32_ps(truncated))));
}

// Four lanes of FloorIndex: NaN as 0, bounded to a billion either way, rounded down.
V FloorIndex4(F f) {
  f = _mm_and_ps(f, _mm_cmpord_ps(f, f));
  return FloorInside4(_mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-1e9f)), _mm_set1_ps(1e9f)));
}

template <Address A>
V AddressLanes(V i, std::int32_t size) {
  const V last = Set32(size - 1);
  if constexpr (A == Address::kWrapPowerOfTwo) {
    return _mm_and_si128(i, last);
  } else {
    const V low = _mm_andnot_si128(_mm_cmplt_epi32(i, _mm_setzero_si128()), i);
    return Select(_mm_cmpgt_epi32(low, last), last, low);
  }
}

// The bilinear weight of four fractions, 0 to 256.
V Weight4(F fraction) {
  const F inside = _mm_and_ps(_mm_cmpge_ps(fraction, _mm_setzero_ps()),
                              _mm_cmple_ps(fraction, _mm_set1_ps(1.0f)));
  return _mm_and_si128(_mm_cvttps_epi32(_mm_mul_ps(fraction, _mm_set1_ps(256.0f))),
                       _mm_castps_si128(inside));
}

// --- Texels -----------------------------------------------------------------------------------

template <TexelLayout L>
constexpr int kTexelBytes = L == TexelLayout::kA8R8G8B8 || L == TexelLayout::kX8R8G8B8 ? 4 : 2;

// Each lane's texel bits, read lane by lane.
template <TexelLayout L>
void Gather(const Texture& t, const std::int32_t* xs, const std::int32_t* ys, std::uint32_t* raw) {
  const std::uint8_t* pixels = t.image->pixels;
  const std::int64_t pitch = t.image->pitch;
  for (int i = 0; i < kLanes; ++i) {
    const std::uint8_t* texel = pixels + ys[i] * pitch + std::int64_t(xs[i]) * kTexelBytes<L>;
    raw[i] = kTexelBytes<L> == 4 ? Load<std::uint32_t>(texel) : Load<std::uint16_t>(texel);
  }
}

// Four texels' channels in 32-bit lanes.
struct Channels4 {
  V a, r, g, b;
};

V Widen5(V v) { return _mm_or_si128(_mm_slli_epi32(v, 3), _mm_srli_epi32(v, 2)); }
V Widen6(V v) { return _mm_or_si128(_mm_slli_epi32(v, 2), _mm_srli_epi32(v, 4)); }

template <TexelLayout L>
Channels4 Unpack4(V t) {
  const V byte = Set32(255);
  if constexpr (L == TexelLayout::kA8R8G8B8 || L == TexelLayout::kX8R8G8B8) {
    const V alpha = L == TexelLayout::kA8R8G8B8 ? _mm_srli_epi32(t, 24) : byte;
    return {alpha, _mm_and_si128(_mm_srli_epi32(t, 16), byte),
            _mm_and_si128(_mm_srli_epi32(t, 8), byte), _mm_and_si128(t, byte)};
  } else if constexpr (L == TexelLayout::kR5G6B5) {
    return {byte, Widen5(_mm_srli_epi32(t, 11)),
            Widen6(_mm_and_si128(_mm_srli_epi32(t, 5), Set32(63))),
            Widen5(_mm_and_si128(t, Set32(31)))};
  } else {
    const V top = Set32(0x8000);
    return {_mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(t, top), top), byte),
            Widen5(_mm_and_si128(_mm_srli_epi32(t, 10), Set32(31))),
            Widen5(_mm_and_si128(_mm_srli_epi32(t, 5), Set32(31))),
            Widen5(_mm_and_si128(t, Set32(31)))};
  }
}

// Raw texels into channel planes.
template <TexelLayout L>
void Unpack(const std::uint32_t* raw, Channels& out) {
  for (int h = 0; h < 2; ++h) {
    const Channels4 low = Unpack4<L>(LoadV(raw + 8 * h));
    const Channels4 high = Unpack4<L>(LoadV(raw + 8 * h + 4));
    StoreV(out.a + 8 * h, _mm_packs_epi32(low.a, high.a));
    StoreV(out.r + 8 * h, _mm_packs_epi32(low.r, high.r));
    StoreV(out.g + 8 * h, _mm_packs_epi32(low.g, high.g));
    StoreV(out.b + 8 * h, _mm_packs_epi32(low.b, high.b));
  }
}

template <TexelLayout L, Address A>
void SamplePoint(const Texture& t, const Chunk& k, Channels& out) {
  alignas(16) std::int32_t xs[kLanes], ys[kLanes];
  const F width = _mm_set1_ps(float(t.width)), height = _mm_set1_ps(float(t.height));
  for (int q = 0; q < 4; ++q) {
    StoreV(xs + 4 * q,
           AddressLanes<A>(FloorIndex4(_mm_mul_ps(_mm_load_ps(k.u + 4 * q), width)), t.width));
    StoreV(ys + 4 * q,
           AddressLanes<A>(FloorIndex4(_mm_mul_ps(_mm_load_ps(k.v + 4 * q), height)), t.height));
  }
  alignas(16) std::uint32_t raw[kLanes];
  Gather<L>(t, xs, ys, raw);
  Unpack<L>(raw, out);
}

// (top * (256 - wy) + bottom * wy + 32768) >> 16 for eight lanes, through 32-bit products.
V MixRows(V top, V bottom, V wy) {
  const V inverse = _mm_sub_epi16(Set16(256), wy);
  const auto product = [](V a, V b, V* low, V* high) {
    const V lo = _mm_mullo_epi16(a, b), hi = _mm_mulhi_epu16(a, b);
    *low = _mm_unpacklo_epi16(lo, hi);
    *high = _mm_unpackhi_epi16(lo, hi);
  };
  V topLow, topHigh, bottomLow, bottomHigh;
  product(top, inverse, &topLow, &topHigh);
  product(bottom, wy, &bottomLow, &bottomHigh);
  const V round = Set32(32768);
  const V low = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(topLow, bottomLow), round), 16);
  const V high = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(topHigh, bottomHigh), round), 16);
  return _mm_packs_epi32(low, high);
}

// The general form's four-texel mix, row by row: each row's sum fits 16 bits.
V Mix(V c00, V c10, V c01, V c11, V wx, V wy) {
  const V inverse = _mm_sub_epi16(Set16(256), wx);
  const V top = _mm_add_epi16(_mm_mullo_epi16(c00, inverse), _mm_mullo_epi16(c10, wx));
  const V bottom = _mm_add_epi16(_mm_mullo_epi16(c01, inverse), _mm_mullo_epi16(c11, wx));
  return MixRows(top, bottom, wy);
}

template <TexelLayout L, Address A>
void SampleLinear(const Texture& t, const Chunk& k, Channels& out) {
  alignas(16) std::int32_t xa[kLanes], xb[kLanes], ya[kLanes], yb[kLanes];
  alignas(16) std::int32_t wx[kLanes], wy[kLanes];
  const F width = _mm_set1_ps(float(t.width)), height = _mm_set1_ps(float(t.height));
  const F half = _mm_set1_ps(0.5f);
  const V one = Set32(1);
  for (int q = 0; q < 4; ++q) {
    const F fu = _mm_sub_ps(_mm_mul_ps(_mm_load_ps(k.u + 4 * q), width), half);
    const F fv = _mm_sub_ps(_mm_mul_ps(_mm_load_ps(k.v + 4 * q), height), half);
    const V x0 = FloorIndex4(fu), y0 = FloorIndex4(fv);
    StoreV(wx + 4 * q, Weight4(_mm_sub_ps(fu, _mm_cvtepi32_ps(x0))));
    StoreV(wy + 4 * q, Weight4(_mm_sub_ps(fv, _mm_cvtepi32_ps(y0))));
    StoreV(xa + 4 * q, AddressLanes<A>(x0, t.width));
    StoreV(xb + 4 * q, AddressLanes<A>(_mm_add_epi32(x0, one), t.width));
    StoreV(ya + 4 * q, AddressLanes<A>(y0, t.height));
    StoreV(yb + 4 * q, AddressLanes<A>(_mm_add_epi32(y0, one), t.height));
  }
  alignas(16) std::uint32_t raw[kLanes];
  Channels c00, c10, c01, c11;
  Gather<L>(t, xa, ya, raw);
  Unpack<L>(raw, c00);
  Gather<L>(t, xb, ya, raw);
  Unpack<L>(raw, c10);
  Gather<L>(t, xa, yb, raw);
  Unpack<L>(raw, c01);
  Gather<L>(t, xb, yb, raw);
  Unpack<L>(raw, c11);
  for (int h = 0; h < 2; ++h) {
    const V wx16 = _mm_packs_epi32(LoadV(wx + 8 * h), LoadV(wx + 8 * h + 4));
    const V wy16 = _mm_packs_epi32(LoadV(wy + 8 * h), LoadV(wy + 8 * h + 4));
    const auto plane = [&](std::uint16_t* to, const std::uint16_t* p00, const std::uint16_t* p10,
                           const std::uint16_t* p01, const std::uint16_t* p11) {
      StoreV(to + 8 * h, Mix(LoadV(p00 + 8 * h), LoadV(p10 + 8 * h), LoadV(p01 + 8 * h),
                             LoadV(p11 + 8 * h), wx16, wy16));
    };
    plane(out.a, c00.a, c10.a, c01.a, c11.a);
    plane(out.r, c00.r, c10.r, c01.r, c11.r);
    plane(out.g, c00.g, c10.g, c01.g, c11.g);
    plane(out.b, c00.b, c10.b, c01.b, c11.b);
  }
}

// A stage without a texture reads white.
void SampleWhite(const Texture&, const Chunk&, Channels& out) {
  for (std::uint16_t* plane : {out.a, out.r, out.g, out.b}) {
    StoreV(plane, Set16(255));
    StoreV(plane + 8, Set16(255));
  }
}

// By filter, then address pair (wrap over a power of two, clamp).
template <TexelLayout L>
constexpr Sampler kSamplersOf[2][2] = {
    {SamplePoint<L, Address::kWrapPowerOfTwo>, SamplePoint<L, Address::kClamp>},
    {SampleLinear<L, Address::kWrapPowerOfTwo>, SampleLinear<L, Address::kClamp>}};

// --- Colour combination -----------------------------------------------------------------------

// MulDiv255 of eight bytes: every step fits 16 bits.
V MulDiv255x8(V a, V b) {
  const V x = _mm_add_epi16(_mm_mullo_epi16(a, b), Set16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

template <std::uint32_t Op>
V Operate8(V a, V b) {
  if constexpr (Op == D3DOperation::kSelectArgument1) return a;
  if constexpr (Op == D3DOperation::kSelectArgument2) return b;
  if constexpr (Op == D3DOperation::kModulate) return MulDiv255x8(a, b);
  if constexpr (Op == D3DOperation::kModulate2x) {
    return _mm_min_epi16(_mm_slli_epi16(MulDiv255x8(a, b), 1), Set16(255));
  }
  return a;
}

// One stage: its colour operation on red, green and blue, its alpha operation (or the diffuse
// alpha when disabled) on alpha.
template <std::uint32_t ColourOp, std::uint32_t AlphaOp>
void CombineOne(Chunk& k, const DrawSetup& s) {
  const Stage& stage = s.stages[0];
  if (stage.samples) stage.sample(stage.texture, k, k.texel);
  // The stage's current colour is the diffuse one.
  const Channels& c1 = Argument(k, stage.colourArg1, k.diffuse);
  const Channels& c2 = Argument(k, stage.colourArg2, k.diffuse);
  const Channels& a1 = Argument(k, stage.alphaArg1, k.diffuse);
  const Channels& a2 = Argument(k, stage.alphaArg2, k.diffuse);
  for (int h = 0; h < 2; ++h) {
    const int at = 8 * h;
    StoreV(k.colour.r + at, Operate8<ColourOp>(LoadV(c1.r + at), LoadV(c2.r + at)));
    StoreV(k.colour.g + at, Operate8<ColourOp>(LoadV(c1.g + at), LoadV(c2.g + at)));
    StoreV(k.colour.b + at, Operate8<ColourOp>(LoadV(c1.b + at), LoadV(c2.b + at)));
    StoreV(k.colour.a + at, AlphaOp == D3DOperation::kDisable
                                ? LoadV(k.diffuse.a + at)
                                : Operate8<AlphaOp>(LoadV(a1.a + at), LoadV(a2.a + at)));
  }
}

// By colour operation (select 1, select 2, modulate, modulate 2x), then alpha operation
// (disabled, select 1, select 2, modulate, modulate 2x).
template <std::uint32_t ColourOp>
constexpr Combiner kCombinersOf[5] = {CombineOne<ColourOp, D3DOperation::kDisable>,
                                      CombineOne<ColourOp, D3DOperation::kSelectArgument1>,
                                      CombineOne<ColourOp, D3DOperation::kSelectArgument2>,
                                      CombineOne<ColourOp, D3DOperation::kModulate>,
                                      CombineOne<ColourOp, D3DOperation::kModulate2x>};

constexpr const Combiner* kCombiners[4] = {
    kCombinersOf<D3DOperation::kSelectArgument1>, kCombinersOf<D3DOperation::kSelectArgument2>,
    kCombinersOf<D3DOperation::kModulate>, kCombinersOf<D3DOperation::kModulate2x>};

// --- Writing ----------------------------------------------------------------------------------

template <Target T>
constexpr int kPixelBytes = T == Target::k8888 ? 4 : 2;

V Widen5x8(V v) { return _mm_or_si128(_mm_slli_epi16(v, 3), _mm_srli_epi16(v, 2)); }
V Widen6x8(V v) { return _mm_or_si128(_mm_slli_epi16(v, 2), _mm_srli_epi16(v, 4)); }

// The target's pixels as channel planes.
template <Target T>
void ReadPlanes(const Pixels<kPixelBytes<T>>& pixels, Channels& out) {
  if constexpr (T == Target::k8888) {
    Unpack<TexelLayout::kA8R8G8B8>(reinterpret_cast<const std::uint32_t*>(pixels.data), out);
  } else {
    for (int h = 0; h < 2; ++h) {
      const V v = pixels.Lanes(h);
      const V fives = Set16(31);
      StoreV(out.a + 8 * h, Set16(255));
      StoreV(out.b + 8 * h, Widen5x8(_mm_and_si128(v, fives)));
      if constexpr (T == Target::k565) {
        StoreV(out.r + 8 * h, Widen5x8(_mm_srli_epi16(v, 11)));
        StoreV(out.g + 8 * h, Widen6x8(_mm_and_si128(_mm_srli_epi16(v, 5), Set16(63))));
      } else {
        StoreV(out.r + 8 * h, Widen5x8(_mm_and_si128(_mm_srli_epi16(v, 10), fives)));
        StoreV(out.g + 8 * h, Widen5x8(_mm_and_si128(_mm_srli_epi16(v, 5), fives)));
      }
    }
  }
}

// The channel planes packed into the target's pixels where the chunk keeps them.
template <Target T>
void WritePlanes(const Chunk& k, const Channels& c, Pixels<kPixelBytes<T>>& pixels) {
  for (int h = 0; h < 2; ++h) {
    const int at = 8 * h;
    const V r = LoadV(c.r + at), g = LoadV(c.g + at), b = LoadV(c.b + at);
    if constexpr (T == Target::k8888) {
      const V a = LoadV(c.a + at);
      // Alpha with red and green with blue, the two halves of each 32-bit pixel.
      const V ar = _mm_or_si128(_mm_slli_epi16(a, 8), r);
      const V gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);
      const V low = _mm_unpacklo_epi16(gb, ar), high = _mm_unpackhi_epi16(gb, ar);
      pixels.SetLanes(2 * h, Select(Keep32(k, 2 * h), low, pixels.Lanes(2 * h)));
      pixels.SetLanes(2 * h + 1, Select(Keep32(k, 2 * h + 1), high, pixels.Lanes(2 * h + 1)));
    } else {
      const V packed = T == Target::k565
                           ? _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11),
                                                       _mm_slli_epi16(_mm_srli_epi16(g, 2), 5)),
                                          _mm_srli_epi16(b, 3))
                           : _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 10),
                                                       _mm_slli_epi16(_mm_srli_epi16(g, 3), 5)),
                                          _mm_srli_epi16(b, 3));
      pixels.SetLanes(h, Select(Keep16(k, h), packed, pixels.Lanes(h)));
    }
  }
}

template <std::uint32_t Blend>
V Factor8(V alpha) {
  if constexpr (Blend == D3DBlend::kZero) return _mm_setzero_si128();
  if constexpr (Blend == D3DBlend::kSourceAlpha) return alpha;
  if constexpr (Blend == D3DBlend::kInverseSourceAlpha) return _mm_sub_epi16(Set16(255), alpha);
  return Set16(255);
}

// kNoBlend writes the colour as it is.
constexpr std::uint32_t kNoBlend = 0;

template <Target T, std::uint32_t Source, std::uint32_t Destination>
void Write(const Chunk& k, std::uint8_t* to, const DrawSetup&) {
  Pixels<kPixelBytes<T>> pixels;
  pixels.Read(k, to);
  if constexpr (Source == kNoBlend) {
    WritePlanes<T>(k, k.colour, pixels);
  } else {
    Channels back, mixed;
    ReadPlanes<T>(pixels, back);
    for (int h = 0; h < 2; ++h) {
      const int at = 8 * h;
      const V alpha = LoadV(k.colour.a + at);
      const V fs = Factor8<Source>(alpha), fd = Factor8<Destination>(alpha);
      const auto mix = [&](std::uint16_t* into, const std::uint16_t* source,
                           const std::uint16_t* destination) {
        const V sum = _mm_add_epi16(MulDiv255x8(LoadV(source + at), fs),
                                    MulDiv255x8(LoadV(destination + at), fd));
        StoreV(into + at, _mm_min_epi16(sum, Set16(255)));
      };
      mix(mixed.a, k.colour.a, back.a);
      mix(mixed.r, k.colour.r, back.r);
      mix(mixed.g, k.colour.g, back.g);
      mix(mixed.b, k.colour.b, back.b);
    }
    WritePlanes<T>(k, mixed, pixels);
  }
  pixels.Write(k, to);
}

// The factor pairs built, by the writers' index after the one without blending.
struct BlendPair {
  std::uint32_t source, destination;
};
constexpr BlendPair kBlendPairs[] = {{D3DBlend::kOne, D3DBlend::kZero},
                                     {D3DBlend::kOne, D3DBlend::kOne},
                                     {D3DBlend::kOne, D3DBlend::kInverseSourceAlpha},
                                     {D3DBlend::kSourceAlpha, D3DBlend::kInverseSourceAlpha}};

template <Target T>
constexpr Writer kWritersOf[1 + std::size(kBlendPairs)] = {
    Write<T, kNoBlend, kNoBlend>, Write<T, D3DBlend::kOne, D3DBlend::kZero>,
    Write<T, D3DBlend::kOne, D3DBlend::kOne>,
    Write<T, D3DBlend::kOne, D3DBlend::kInverseSourceAlpha>,
    Write<T, D3DBlend::kSourceAlpha, D3DBlend::kInverseSourceAlpha>};

constexpr const Writer* kWriters[3] = {kWritersOf<Target::k565>, kWritersOf<Target::k555>,
                                       kWritersOf<Target::k8888>};

// --- The common state in one pass ------------------------------------------------------------

// Up to eight 16-bit lanes from p, the rest 0, reading no byte past the lanes: pieces of four,
// two and one lanes put together in a register.
V LoadPart16(const std::uint8_t* p, int lanes) {
  if (lanes >= 8) return LoadV(p);
  V v = _mm_setzero_si128();
  if (lanes & 1) v = _mm_cvtsi32_si128(Load<std::uint16_t>(p + 2 * (lanes - 1)));
  if (lanes & 2) {
    v = _mm_or_si128(_mm_slli_si128(v, 4),
                     _mm_cvtsi32_si128(int(Load<std::uint32_t>(p + 2 * (lanes & 4)))));
  }
  if (lanes & 4)
    v = _mm_or_si128(_mm_slli_si128(v, 8),
                     _mm_loadl_epi64(static_cast<const V*>(static_cast<const void*>(p))));
  return v;
}

// The first `lanes` (up to eight) 16-bit lanes of v to p, no byte past them.
void StorePart16(std::uint8_t* p, V v, int lanes) {
  if (lanes >= 8) return StoreV(p, v);
  if (lanes & 4) {
    _mm_storel_epi64(static_cast<V*>(static_cast<void*>(p)), v);
    v = _mm_srli_si128(v, 8);
    p += 8;
  }
  if (lanes & 2) {
    Store<std::uint32_t>(p, std::uint32_t(_mm_cvtsi128_si32(v)));
    v = _mm_srli_si128(v, 4);
    p += 4;
  }
  if (lanes & 1) Store<std::uint16_t>(p, std::uint16_t(_mm_cvtsi128_si32(v)));
}

// A chunk's sixteen 16-bit values as two registers of eight, the first `Halves` of them read
// and written. Where the row has room for them (k.room), whole registers go in and out: the
// lanes past the count are written back as they were read. Elsewhere only the chunk's own
// lanes are touched, in pieces.
template <int Halves>
struct Lanes16 {
  V half[2] = {};

  static bool Roomy(const Chunk& k) { return k.room >= 8 * Halves; }
  void Read(const Chunk& k, const std::uint8_t* from) {
    if (Roomy(k)) {
      for (int h = 0; h < Halves; ++h) half[h] = LoadV(from + 16 * h);
    } else {
      half[0] = LoadPart16(from, k.count);
      if (k.count > 8) half[1] = LoadPart16(from + 16, k.count - 8);
    }
  }
  void Write(const Chunk& k, std::uint8_t* to) const {
    if (Roomy(k)) {
      for (int h = 0; h < Halves; ++h) StoreV(to + 16 * h, half[h]);
    } else {
      StorePart16(to, half[0], k.count);
      if (k.count > 8) StorePart16(to + 16, half[1], k.count - 8);
    }
  }
};

// Lanes 4q .. 4q + 3 of a ramp.
F RampLanes(float start, float step, int q) {
  const F index = _mm_add_ps(_mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f), _mm_set1_ps(float(4 * q)));
  return _mm_add_ps(_mm_set1_ps(start), _mm_mul_ps(_mm_set1_ps(step), index));
}

// Four texels at byte offsets from the texture's first one, the offsets read from memory into
// general registers: moving each out of a vector register would take the vector unit's time,
// which the chunk's other work keeps busy.
template <TexelLayout L>
V GatherOffsets(const std::uint8_t* texels, const std::int32_t* offsets) {
  const auto texel = [&](int i) {
    return _mm_cvtsi32_si128(kTexelBytes<L> == 4 ? int(Load<std::uint32_t>(texels + offsets[i]))
                                                 : int(Load<std::uint16_t>(texels + offsets[i])));
  };
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(texel(0), texel(1)),
                            _mm_unpacklo_epi32(texel(2), texel(3)));
}

// What every chunk of a draw call in the common state reads, made once: the depth function's
// outcomes as masks, the texture's sizes and its first texel.
struct CommonState {
  V less, equal, greater;
  F width, height;
  V pitch;
  std::int32_t textureWidth, textureHeight;
  const std::uint8_t* texels;
  bool writesDepth;

  explicit CommonState(const DrawSetup& s) {
    const Texture& t = s.stages[0].texture;
    less = Set16(s.zTest.less ? -1 : 0);
    equal = Set16(s.zTest.equal ? -1 : 0);
    greater = Set16(s.zTest.greater ? -1 : 0);
    width = _mm_set1_ps(float(t.width));
    height = _mm_set1_ps(float(t.height));
    pitch = Set32(t.image->pitch);
    textureWidth = t.width;
    textureHeight = t.height;
    texels = t.image->pixels;
    writesDepth = s.writeDepth != nullptr;
  }
};

// Quarters: of the chunk's four quarters of four lanes, how many hold lanes below the count; the
// lanes past the count are never written, so a short chunk skips the quarters past it. The
// depth buffer and the target go in and out a half (eight lanes) at a time.
// Where a chunk's diffuse red, green and blue lanes are: planes of sixteen, or eight lanes that
// both halves share (`half` 0).
struct DiffuseLanes {
  const std::uint16_t* red;
  const std::uint16_t* green;
  const std::uint16_t* blue;
  int half;
};

template <TexelLayout L, Address A, int Quarters>
[[gnu::always_inline]] inline void DrawQuarters(const Chunk& k, const ChunkRamps& ramps,
                                                const std::int32_t* offsets,
                                                const DiffuseLanes& diffuse, std::uint8_t* pixels,
                                                std::uint8_t* depth, const CommonState& c) {
  constexpr int halves = (Quarters + 1) / 2;
  // The depth test, as TestDepth16 makes it with the function's outcomes as masks.
  Lanes16<halves> stored;
  stored.Read(k, depth);
  V values[4] = {};
  for (int q = 0; q < Quarters; ++q) {
    F z = RampLanes(ramps.z, ramps.dz, q);
    z = _mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    values[q] =
        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(z, _mm_set1_ps(65535.0f)), _mm_set1_ps(0.5f)));
  }
  V keep[2] = {}, depths[2] = {};
  for (int h = 0; h < halves; ++h) {
    const V value = Flipped16(values[2 * h], values[2 * h + 1]);
    const V reference = _mm_xor_si128(stored.half[h], Set16(0x8000));
    const V accepted =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(c.less, _mm_cmplt_epi16(value, reference)),
                                  _mm_and_si128(c.equal, _mm_cmpeq_epi16(value, reference))),
                     _mm_and_si128(c.greater, _mm_cmpgt_epi16(value, reference)));
    keep[h] = _mm_and_si128(accepted, InChunk16(k, h));
    depths[h] = _mm_xor_si128(value, Set16(0x8000));
  }
  if (_mm_movemask_epi8(_mm_or_si128(keep[0], keep[1])) == 0) return;

  Channels4 texel[4] = {};
  for (int q = 0; q < Quarters; ++q) {
    texel[q] = Unpack4<L>(GatherOffsets<L>(c.texels, offsets + 4 * q));
  }

  // Modulated by the diffuse colour and packed, into the kept lanes.
  const bool whole =
      k.count == kLanes && _mm_movemask_epi8(_mm_and_si128(keep[0], keep[1])) == 0xFFFF;
  Lanes16<halves> target;
  if (!whole) target.Read(k, pixels);
  for (int h = 0; h < halves; ++h) {
    const int at = diffuse.half * h;
    const V r =
        MulDiv255x8(_mm_packs_epi32(texel[2 * h].r, texel[2 * h + 1].r), LoadV(diffuse.red + at));
    const V g = MulDiv255x8(_mm_packs_epi32(texel[2 * h].g, texel[2 * h + 1].g),
                            LoadV(diffuse.green + at));
    const V b =
        MulDiv255x8(_mm_packs_epi32(texel[2 * h].b, texel[2 * h + 1].b), LoadV(diffuse.blue + at));
    const V packed = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11),
                                               _mm_slli_epi16(_mm_srli_epi16(g, 2), 5)),
                                  _mm_srli_epi16(b, 3));
    target.half[h] = whole ? packed : Select(keep[h], packed, target.half[h]);
  }
  target.Write(k, pixels);
  if (c.writesDepth) {
    for (int h = 0; h < halves; ++h) stored.half[h] = Select(keep[h], depths[h], stored.half[h]);
    stored.Write(k, depth);
  }
}

template <TexelLayout L, Address A>
[[gnu::always_inline]] inline void DrawCommon(const Chunk& k, const ChunkRamps& ramps,
                                              const std::int32_t* offsets,
                                              const DiffuseLanes& diffuse, std::uint8_t* pixels,
                                              std::uint8_t* depth, const CommonState& c) {
  switch ((k.count + 3) / 4) {
    case 1:
      return DrawQuarters<L, A, 1>(k, ramps, offsets, diffuse, pixels, depth, c);
    case 2:
      return DrawQuarters<L, A, 2>(k, ramps, offsets, diffuse, pixels, depth, c);
    case 3:
      return DrawQuarters<L, A, 3>(k, ramps, offsets, diffuse, pixels, depth, c);
    default:
      return DrawQuarters<L, A, 4>(k, ramps, offsets, diffuse, pixels, depth, c);
  }
}

// The byte offsets from the texture's first texel of the texels the quarters of a chunk below
// its count read, as SamplePoint addresses them.
template <TexelLayout L, Address A, bool Inside>
[[gnu::always_inline]] inline void TexelOffsetsOf(const ChunkRamps& ramps, int quarters,
                                                  const CommonState& c, std::int32_t* offsets) {
  const auto floor = [](F f) { return Inside ? FloorInside4(f) : FloorIndex4(f); };
  for (int q = 0; q < quarters; ++q) {
    const V x = AddressLanes<A>(floor(_mm_mul_ps(RampLanes(ramps.u, ramps.du, q), c.width)),
                                c.textureWidth);
    const V y = AddressLanes<A>(floor(_mm_mul_ps(RampLanes(ramps.v, ramps.dv, q), c.height)),
                                c.textureHeight);
    // y and the pitch are below 32768 (TexelOffsetsFit): one 16-bit product a lane.
    StoreV(offsets + 4 * q, _mm_add_epi32(_mm_madd_epi16(y, c.pitch),
                                          _mm_slli_epi32(x, kTexelBytes<L> == 4 ? 2 : 1)));
  }
}

template <TexelLayout L, Address A>
[[gnu::always_inline]] inline void TexelOffsets(const ChunkRamps& ramps, int count,
                                                const CommonState& c, std::int32_t* offsets) {
  const int quarters = (count + 3) / 4;
  // Texel coordinates of the first lane and the last one read, made as RampLanes makes them:
  // each lane's lies between those two (every step of a ramp rounds monotonically), so when both
  // are numbers inside FloorIndex's bounds, no lane needs them.
  const F ends = _mm_mul_ps(
      _mm_add_ps(_mm_setr_ps(ramps.u, ramps.u, ramps.v, ramps.v),
                 _mm_mul_ps(_mm_setr_ps(ramps.du, ramps.du, ramps.dv, ramps.dv),
                            _mm_setr_ps(0.0f, float(4 * quarters - 1), 0.0f,
                                        float(4 * quarters - 1)))),
      _mm_shuffle_ps(c.width, c.height, 0));
  const F magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), ends);
  if (_mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(1e9f))) == 0xF) {
    TexelOffsetsOf<L, A, true>(ramps, quarters, c, offsets);
  } else {
    TexelOffsetsOf<L, A, false>(ramps, quarters, c, offsets);
  }
}

template <TexelLayout L, Address A>
void DrawChunkCommon(Chunk& k, const ChunkRamps& ramps, std::uint8_t* pixels, std::uint8_t* depth,
                     const DrawSetup& s) {
  const CommonState c(s);
  alignas(16) std::int32_t offsets[kLanes];
  TexelOffsets<L, A>(ramps, k.count, c, offsets);
  DrawCommon<L, A>(k, ramps, offsets, {k.diffuse.r, k.diffuse.g, k.diffuse.b, 8}, pixels, depth,
                   c);
}

// Two ends of a row's span of one plane at once, in double as Plane::At evaluates them:
// (base + dx * x) + dy * y, with dy * y made once a row.
struct PlanePair {
  __m128d base, dx, dy;
  explicit PlanePair(const Plane& p)
      : base(_mm_set1_pd(p.base)), dx(_mm_set1_pd(p.dx)), dy(_mm_set1_pd(p.dy)) {}
  __m128d Row(__m128d y) const { return _mm_mul_pd(dy, y); }
  // The two ends in float, in the two low lanes.
  F At(__m128d xs, __m128d row) const {
    return _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(base, _mm_mul_pd(dx, xs)), row));
  }
};

// The queue's chunks in two passes: every chunk's texel offsets, then the chunks. Made and
// drawn in turn, each chunk would wait through the whole chain from its ramps to its texels
// before the next could start.
template <TexelLayout L, Address A>
void DrawQueueCommon(ChunkQueue& queue, const DrawSetup& s) {
  const CommonState c(s);
  Chunk k;
  for (int j = 0; j < queue.count; ++j) {
    QueuedChunk& chunk = queue.chunks[j];
    TexelOffsets<L, A>(chunk.ramps, chunk.count, c, chunk.offsets);
  }
  for (int j = 0; j < queue.count; ++j) {
    const QueuedChunk& chunk = queue.chunks[j];
    k.count = chunk.count;
    k.room = chunk.room;
    DrawCommon<L, A>(k, chunk.ramps, chunk.offsets,
                     {chunk.diffuse[0], chunk.diffuse[1], chunk.diffuse[2], 0}, chunk.pixels,
                     chunk.depth, c);
  }
  queue.count = 0;
}

// The chunks' ramps, whose divisions do not wait on one another, made as their rows arrive,
// with a prefetch of their pixels and depths.
template <TexelLayout L, Address A>
void QueueRowsCommon(ChunkQueue& queue, const Plane* planes, std::uint32_t diffuse,
                     const RowSpan* rows, int count, const DrawSetup& s) {
  const RasterImage& target = *s.target;
  const RasterImage& depthImage = *s.depth;
  const PlanePair rhw(planes[kRhw]), uw(planes[kUw]), vw(planes[kVw]);
  const Plane z = planes[kZ];
  const float dz = float(z.dx);
  const std::int64_t rowEnd = s.rowEnd;
  const V red = Set16(int((diffuse >> 16) & 255)), green = Set16(int((diffuse >> 8) & 255));
  const V blue = Set16(int(diffuse & 255));
  for (int n = 0; n < count; ++n) {
    const RowSpan row = rows[n];
    const double y = double(row.y);
    const __m128d ys = _mm_set1_pd(y);
    const __m128d rhwRow = rhw.Row(ys), uwRow = uw.Row(ys), vwRow = vw.Row(ys);
    std::uint8_t* pixel = target.pixels + std::int64_t(row.y) * target.pitch + 2 * row.left;
    std::uint8_t* depth = depthImage.pixels + std::int64_t(row.y) * depthImage.pitch + 2 * row.left;
    for (std::int32_t x = row.left; x <= row.right; x += kLanes) {
      QueuedChunk& chunk = queue.chunks[queue.count];
      chunk.count = std::min(kLanes, row.right + 1 - x);
      chunk.room = rowEnd - x;
      chunk.pixels = pixel;
      chunk.depth = depth;
      StoreV(chunk.diffuse[0], red);
      StoreV(chunk.diffuse[1], green);
      StoreV(chunk.diffuse[2], blue);
      for (const std::uint8_t* line : {pixel, pixel + 2 * chunk.count - 1, depth,
                                       depth + 2 * chunk.count - 1}) {
        _mm_prefetch(reinterpret_cast<const char*>(line), _MM_HINT_T0);
      }
      // DrawRow's ramps: u and v exact at both ends of the chunk (one division gives both ends'
      // 1/rhw, one both steps), linear between them.
      const __m128d xs = _mm_setr_pd(double(x), double(x + chunk.count));
      const F ends = rhw.At(xs, rhwRow);  // at the start, at the end
      const F both = _mm_movelh_ps(ends, ends);
      const F w = _mm_and_ps(_mm_cmpneq_ps(both, _mm_setzero_ps()),
                             _mm_div_ps(_mm_set1_ps(1.0f), both));
      const F uv = _mm_mul_ps(_mm_movelh_ps(uw.At(xs, uwRow), vw.At(xs, vwRow)), w);
      const F starts = _mm_shuffle_ps(uv, uv, _MM_SHUFFLE(2, 0, 2, 0));
      const F difference = _mm_sub_ps(_mm_shuffle_ps(uv, uv, _MM_SHUFFLE(3, 1, 3, 1)), starts);
      // A whole chunk divides by a power of two: the same as multiplying by its inverse.
      const F steps = chunk.count == kLanes
                          ? _mm_mul_ps(difference, _mm_set1_ps(1.0f / kLanes))
                          : _mm_div_ps(difference, _mm_set1_ps(float(chunk.count)));
      ChunkRamps& ramps = chunk.ramps;
      ramps.z = z.At(double(x), y);
      ramps.dz = dz;
      ramps.u = _mm_cvtss_f32(starts);
      ramps.v = _mm_cvtss_f32(_mm_shuffle_ps(starts, starts, _MM_SHUFFLE(1, 1, 1, 1)));
      ramps.du = _mm_cvtss_f32(steps);
      ramps.dv = _mm_cvtss_f32(_mm_shuffle_ps(steps, steps, _MM_SHUFFLE(1, 1, 1, 1)));
      if (++queue.count == ChunkQueue::kCapacity) DrawQueueCommon<L, A>(queue, s);
      pixel += 2 * kLanes;
      depth += 2 * kLanes;
    }
  }
}

struct CommonDrawers {
  ChunkDrawer chunk;
  RowsQueuer queueRows;
  QueueDrawer drawQueue;
};

// By texel layout, then address pair (wrap over a power of two, clamp).
template <TexelLayout L, Address A>
constexpr CommonDrawers kCommonDrawersOf = {DrawChunkCommon<L, A>, QueueRowsCommon<L, A>,
                                            DrawQueueCommon<L, A>};
template <TexelLayout L>
constexpr CommonDrawers kCommonDrawersByAddress[2] = {kCommonDrawersOf<L, Address::kWrapPowerOfTwo>,
                                                      kCommonDrawersOf<L, Address::kClamp>};

// The common state's drawers for a texel layout and an address pair, or null.
const CommonDrawers* CommonDrawersFor(TexelLayout layout, Address address) {
  if (address == Address::kAny) return nullptr;
  const int a = address == Address::kWrapPowerOfTwo ? 0 : 1;
  switch (layout) {
    case TexelLayout::kA8R8G8B8:
      return &kCommonDrawersByAddress<TexelLayout::kA8R8G8B8>[a];
    case TexelLayout::kX8R8G8B8:
      return &kCommonDrawersByAddress<TexelLayout::kX8R8G8B8>[a];
    case TexelLayout::kR5G6B5:
      return &kCommonDrawersByAddress<TexelLayout::kR5G6B5>[a];
    case TexelLayout::kA1R5G5B5:
      return &kCommonDrawersByAddress<TexelLayout::kA1R5G5B5>[a];
    case TexelLayout::kNone:
      break;
  }
  return nullptr;
}

}  // namespace

DepthTest BuiltDepthTest(std::int32_t bits, std::uint32_t function) {
  if (bits != 16 || function < D3DCompare::kNever || function > D3DCompare::kAlways) return nullptr;
  return kDepthTests16[function - D3DCompare::kNever];
}

DepthWriter BuiltDepthWriter(std::int32_t bits) { return bits == 16 ? WriteDepth16 : nullptr; }

Sampler BuiltSampler(TexelLayout layout, Filter filter, Address address) {
  if (layout == TexelLayout::kNone) return SampleWhite;
  if (address == Address::kAny) return nullptr;
  const int a = address == Address::kWrapPowerOfTwo ? 0 : 1;
  const int f = filter == Filter::kLinear ? 1 : 0;
  switch (layout) {
    case TexelLayout::kA8R8G8B8:
      return kSamplersOf<TexelLayout::kA8R8G8B8>[f][a];
    case TexelLayout::kX8R8G8B8:
      return kSamplersOf<TexelLayout::kX8R8G8B8>[f][a];
    case TexelLayout::kR5G6B5:
      return kSamplersOf<TexelLayout::kR5G6B5>[f][a];
    case TexelLayout::kA1R5G5B5:
      return kSamplersOf<TexelLayout::kA1R5G5B5>[f][a];
    case TexelLayout::kNone:
      break;
  }
  return nullptr;
}

Combiner BuiltCombiner(std::uint32_t colourOp, std::uint32_t alphaOp) {
  if (colourOp < D3DOperation::kSelectArgument1 || colourOp > D3DOperation::kModulate2x ||
      alphaOp < D3DOperation::kDisable || alphaOp > D3DOperation::kModulate2x) {
    return nullptr;
  }
  return kCombiners[colourOp - D3DOperation::kSelectArgument1][alphaOp - D3DOperation::kDisable];
}

Writer BuiltWriter(Target target, bool blending, std::uint32_t source, std::uint32_t destination) {
  const Writer* writers = kWriters[int(target)];
  if (!blending) return writers[0];
  for (std::size_t i = 0; i < std::size(kBlendPairs); ++i) {
    if (kBlendPairs[i].source == source && kBlendPairs[i].destination == destination) {
      return writers[1 + i];
    }
  }
  return nullptr;
}

ChunkDrawer BuiltChunkDrawer(TexelLayout layout, Address address) {
  const CommonDrawers* drawers = CommonDrawersFor(layout, address);
  return drawers ? drawers->chunk : nullptr;
}

bool BuiltChunkQueue(TexelLayout layout, Address address, RowsQueuer* queueRows,
                     QueueDrawer* drawQueue) {
  const CommonDrawers* drawers = CommonDrawersFor(layout, address);
  if (drawers == nullptr) return false;
  *queueRows = drawers->queueRows;
  *drawQueue = drawers->drawQueue;
  return true;
}

#else  // no vector unit: every operation takes its general form

DepthTest BuiltDepthTest(std::int32_t, std::uint32_t) { return nullptr; }
DepthWriter BuiltDepthWriter(std::int32_t) { return nullptr; }
Sampler BuiltSampler(TexelLayout, Filter, Address) { return nullptr; }
Combiner BuiltCombiner(std::uint32_t, std::uint32_t) { return nullptr; }
Writer BuiltWriter(Target, bool, std::uint32_t, std::uint32_t) { return nullptr; }
ChunkDrawer BuiltChunkDrawer(TexelLayout, Address) { return nullptr; }
bool BuiltChunkQueue(TexelLayout, Address, RowsQueuer*, QueueDrawer*) { return false; }

#endif

bool TexelOffsetsFit(const RasterImage& texture) {
  return texture.pitch > 0 && texture.pitch < 32768 && texture.height <= 32768 &&
         std::int64_t(texture.pitch) * texture.height + 4 * std::int64_t(texture.width) <
             (std::int64_t(1) << 31);
}

}  // namespace platform::triangles
