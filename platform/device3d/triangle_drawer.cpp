// The triangle drawer's rows go out in chunks of up to kLanes pixels, one lane a pixel. Each chunk
// passes through the operations chosen once per draw call for the states in force: the depth
// test, the texture sampling (by texel layout, filter and address modes), the stages' colour
// combination, the alpha test, the write into the target (by target layout and blend factors)
// and the depth write. Every kind of operation has a general form here, which reads the states
// it depends on lane by lane, and built forms in vector lanes (triangle_lanes.cpp) for the states
// the engine sets; a state without a built form takes the general one. The state most drawing
// uses has one more: a built chunk drawer that does all of it in one pass (ChooseChunkDrawer),
// and for flat-shaded triangles a queue of chunks whose ramps are made as their rows arrive and
// whose pixels are drawn a queue at a time (ChooseChunkQueue).
// The general forms are the reference the built ones must match exactly
// (DrawTriangleListGeneral).
#include "platform/device3d/triangle_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/device3d/triangle_chunk.h"

namespace platform {

namespace {

using namespace triangles;

// Sub-pixel bits of the snapped corners; pixel centres lie on whole coordinates, as this
// device's callers place their texels.
constexpr int kSubBits = 8;
constexpr std::int64_t kSub = 1 << kSubBits;
constexpr float kMaxCoordinate = 1048576.0f;

TexelLayout LayoutOf(const DDPixelFormat& f) {
  if (!(f.flags & DDPF_RGB)) return TexelLayout::kNone;
  const bool alpha = (f.flags & DDPF_ALPHAPIXELS) && f.mask4 != 0;
  if (f.bitCount == 32 && f.mask1 == 0xFF0000 && f.mask2 == 0xFF00 && f.mask3 == 0xFF) {
    return alpha && f.mask4 == 0xFF000000 ? TexelLayout::kA8R8G8B8 : TexelLayout::kX8R8G8B8;
  }
  if (f.bitCount == 16 && f.mask1 == 0xF800 && f.mask2 == 0x7E0 && f.mask3 == 0x1F) {
    return TexelLayout::kR5G6B5;
  }
  if (f.bitCount == 16 && f.mask1 == 0x7C00 && f.mask2 == 0x3E0 && f.mask3 == 0x1F) {
    return alpha && f.mask4 == 0x8000 ? TexelLayout::kA1R5G5B5 : TexelLayout::kNone;
  }
  return TexelLayout::kNone;
}

bool TargetOf(const DDPixelFormat& f, Target* target) {
  if (!(f.flags & DDPF_RGB)) return false;
  if (f.bitCount == 32 && f.mask1 == 0xFF0000 && f.mask2 == 0xFF00 && f.mask3 == 0xFF) {
    *target = Target::k8888;
  } else if (f.bitCount == 16 && f.mask1 == 0xF800 && f.mask2 == 0x7E0 && f.mask3 == 0x1F) {
    *target = Target::k565;
  } else if (f.bitCount == 16 && f.mask1 == 0x7C00 && f.mask2 == 0x3E0 && f.mask3 == 0x1F) {
    *target = Target::k555;
  } else {
    return false;
  }
  return true;
}

bool AnyKept(const Chunk& k) {
  for (int i = 0; i < kLanes; ++i) {
    if (k.keep[i]) return true;
  }
  return false;
}

// --- General forms ----------------------------------------------------------------------------

// The chunk's depths in the buffer's units (NaN, from a plane that overflowed, counts as 0), and
// the lanes whose depth passes the test against the buffer's.
template <int Bits>
bool TestDepth(Chunk& k, const std::uint8_t* depth, const DrawSetup& s) {
  for (int i = 0; i < kLanes; ++i) {
    const float clamped = k.z[i] > 0.0f ? std::min(k.z[i], 1.0f) : 0.0f;
    k.depth[i] = Bits == 32 ? std::uint32_t(double(clamped) * 4294967295.0)
                            : std::uint32_t(clamped * 65535.0f + 0.5f);
    std::uint32_t stored = 0;
    if (i < k.count) {
      stored = Bits == 32 ? Load<std::uint32_t>(depth + 4 * i) : Load<std::uint16_t>(depth + 2 * i);
    }
    k.keep[i] = i < k.count && s.zTest(k.depth[i], stored) ? 0xFFFF : 0;
  }
  return AnyKept(k);
}

template <int Bits>
void WriteDepth(const Chunk& k, std::uint8_t* depth) {
  for (int i = 0; i < k.count; ++i) {
    if (!k.keep[i]) continue;
    if constexpr (Bits == 32) {
      Store<std::uint32_t>(depth + 4 * i, k.depth[i]);
    } else {
      Store<std::uint16_t>(depth + 2 * i, std::uint16_t(k.depth[i]));
    }
  }
}

// Texel coordinates far outside the texture only need to stay far outside; NaN counts as 0.
std::int32_t FloorIndex(float f) {
  const float bounded = f == f ? std::min(std::max(f, -1e9f), 1e9f) : 0.0f;
  const std::int32_t truncated = static_cast<std::int32_t>(bounded);
  return truncated - (bounded < float(truncated) ? 1 : 0);
}

std::int32_t AddressAny(std::int32_t i, std::int32_t size, std::uint32_t mode) {
  switch (mode) {
    case D3DAddress::kMirror: {
      const std::int32_t period = 2 * size;
      std::int32_t m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case D3DAddress::kClamp:
      return std::clamp(i, 0, size - 1);
    default: {
      if ((size & (size - 1)) == 0) return i & (size - 1);
      const std::int32_t m = i % size;
      return m < 0 ? m + size : m;
    }
  }
}

struct Colour {
  std::uint32_t a, r, g, b;
};

Colour Texel(const Texture& t, std::int32_t x, std::int32_t y) {
  const std::uint8_t* row = t.image->pixels + std::int64_t(y) * t.image->pitch;
  switch (t.layout) {
    case TexelLayout::kA8R8G8B8: {
      const std::uint32_t p = Load<std::uint32_t>(row + 4 * std::int64_t(x));
      return {p >> 24, (p >> 16) & 255, (p >> 8) & 255, p & 255};
    }
    case TexelLayout::kX8R8G8B8: {
      const std::uint32_t p = Load<std::uint32_t>(row + 4 * std::int64_t(x));
      return {255, (p >> 16) & 255, (p >> 8) & 255, p & 255};
    }
    case TexelLayout::kR5G6B5: {
      const std::uint32_t p = Load<std::uint16_t>(row + 2 * std::int64_t(x));
      return {255, Expand5(p >> 11), Expand6((p >> 5) & 63), Expand5(p & 31)};
    }
    case TexelLayout::kA1R5G5B5: {
      const std::uint32_t p = Load<std::uint16_t>(row + 2 * std::int64_t(x));
      return {(p & 0x8000) ? 255u : 0u, Expand5((p >> 10) & 31), Expand5((p >> 5) & 31),
              Expand5(p & 31)};
    }
    case TexelLayout::kNone:
      break;
  }
  return {255, 255, 255, 255};
}

// The bilinear weight of a fraction, 0 to 256.
std::uint32_t Weight(float fraction) {
  return fraction >= 0.0f && fraction <= 1.0f ? std::uint32_t(fraction * 256.0f) : 0;
}

// Layout, filter and address modes read for each lane.
void SampleGeneral(const Texture& t, const Chunk& k, Channels& out) {
  for (int i = 0; i < kLanes; ++i) {
    if (t.layout == TexelLayout::kNone) {
      out.Set(i, 255, 255, 255, 255);
    } else if (t.filter == Filter::kPoint) {
      const std::int32_t x = AddressAny(FloorIndex(k.u[i] * float(t.width)), t.width, t.addressU);
      const std::int32_t y = AddressAny(FloorIndex(k.v[i] * float(t.height)), t.height, t.addressV);
      const Colour c = Texel(t, x, y);
      out.Set(i, c.a, c.r, c.g, c.b);
    } else {
      const float fu = k.u[i] * float(t.width) - 0.5f;
      const float fv = k.v[i] * float(t.height) - 0.5f;
      const std::int32_t x0 = FloorIndex(fu), y0 = FloorIndex(fv);
      const std::uint32_t wx = Weight(fu - float(x0)), wy = Weight(fv - float(y0));
      const std::int32_t xa = AddressAny(x0, t.width, t.addressU);
      const std::int32_t xb = AddressAny(x0 + 1, t.width, t.addressU);
      const std::int32_t ya = AddressAny(y0, t.height, t.addressV);
      const std::int32_t yb = AddressAny(y0 + 1, t.height, t.addressV);
      const Colour c00 = Texel(t, xa, ya), c10 = Texel(t, xb, ya);
      const Colour c01 = Texel(t, xa, yb), c11 = Texel(t, xb, yb);
      const std::uint32_t w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy);
      const std::uint32_t w01 = (256 - wx) * wy, w11 = wx * wy;
      const auto mix = [&](std::uint32_t Colour::*channel) {
        return (c00.*channel * w00 + c10.*channel * w10 + c01.*channel * w01 + c11.*channel * w11 +
                32768) >>
               16;
      };
      out.Set(i, mix(&Colour::a), mix(&Colour::r), mix(&Colour::g), mix(&Colour::b));
    }
  }
}

std::uint32_t Operate(std::uint32_t op, std::uint32_t a, std::uint32_t b) {
  switch (op) {
    case D3DOperation::kSelectArgument1:
      return a;
    case D3DOperation::kSelectArgument2:
      return b;
    case D3DOperation::kModulate:
      return MulDiv255(a, b);
    case D3DOperation::kModulate2x:
      return std::min(255u, 2 * MulDiv255(a, b));
    default:
      return a;
  }
}

// Every stage in turn, each operation and argument read per lane.
void CombineStages(Chunk& k, const DrawSetup& s) {
  k.colour = k.diffuse;
  for (std::uint32_t n = 0; n < s.stageCount; ++n) {
    const Stage& stage = s.stages[n];
    if (stage.samples) stage.sample(stage.texture, k, k.texel);
    Channels next;
    for (int i = 0; i < kLanes; ++i) {
      const Channels& c1 = Argument(k, stage.colourArg1, k.colour);
      const Channels& c2 = Argument(k, stage.colourArg2, k.colour);
      const std::uint32_t alpha =
          stage.alphaOp == D3DOperation::kDisable
              ? k.colour.a[i]
              : Operate(stage.alphaOp, Argument(k, stage.alphaArg1, k.colour).a[i],
                        Argument(k, stage.alphaArg2, k.colour).a[i]);
      next.Set(i, alpha, Operate(stage.colourOp, c1.r[i], c2.r[i]),
               Operate(stage.colourOp, c1.g[i], c2.g[i]),
               Operate(stage.colourOp, c1.b[i], c2.b[i]));
    }
    k.colour = next;
  }
}

bool TestAlpha(Chunk& k, const DrawSetup& s) {
  for (int i = 0; i < kLanes; ++i) {
    if (!s.alphaFunction(k.colour.a[i], s.alphaReference)) k.keep[i] = 0;
  }
  return AnyKept(k);
}

template <Target T>
constexpr std::int32_t kPixelBytes = T == Target::k8888 ? 4 : 2;

template <Target T>
Colour ReadPixel(const std::uint8_t* p) {
  if constexpr (T == Target::k565) {
    const std::uint32_t v = Load<std::uint16_t>(p);
    return {255, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31)};
  } else if constexpr (T == Target::k555) {
    const std::uint32_t v = Load<std::uint16_t>(p);
    return {255, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31)};
  } else {
    const std::uint32_t v = Load<std::uint32_t>(p);
    return {v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255};
  }
}

template <Target T>
void WritePixel(std::uint8_t* p, const Colour& c) {
  if constexpr (T == Target::k565) {
    Store<std::uint16_t>(p, std::uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3));
  } else if constexpr (T == Target::k555) {
    Store<std::uint16_t>(p, std::uint16_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3));
  } else {
    Store<std::uint32_t>(p, c.a << 24 | c.r << 16 | c.g << 8 | c.b);
  }
}

std::uint32_t BlendFactor(std::uint32_t blend, std::uint32_t sourceAlpha) {
  switch (blend) {
    case D3DBlend::kZero:
      return 0;
    case D3DBlend::kOne:
      return 255;
    case D3DBlend::kSourceAlpha:
      return sourceAlpha;
    case D3DBlend::kInverseSourceAlpha:
      return 255 - sourceAlpha;
    default:
      return 255;
  }
}

// The colour blended over the target with the factors read per lane (both-source-alpha takes the
// source alpha and its inverse, whatever the destination factor says).
template <Target T>
void WriteBlended(const Chunk& k, std::uint8_t* pixels, const DrawSetup& s) {
  for (int i = 0; i < k.count; ++i) {
    if (!k.keep[i]) continue;
    std::uint8_t* pixel = pixels + kPixelBytes<T> * i;
    const Colour back = ReadPixel<T>(pixel);
    const std::uint32_t alpha = k.colour.a[i];
    std::uint32_t fs, fd;
    if (s.sourceBlend == D3DBlend::kBothSourceAlpha) {
      fs = alpha;
      fd = 255 - alpha;
    } else {
      fs = BlendFactor(s.sourceBlend, alpha);
      fd = BlendFactor(s.destinationBlend, alpha);
    }
    const auto mix = [&](std::uint32_t source, std::uint32_t destination) {
      return std::min(255u, MulDiv255(source, fs) + MulDiv255(destination, fd));
    };
    WritePixel<T>(pixel, {mix(alpha, back.a), mix(k.colour.r[i], back.r),
                          mix(k.colour.g[i], back.g), mix(k.colour.b[i], back.b)});
  }
}

template <Target T>
void WritePlain(const Chunk& k, std::uint8_t* pixels, const DrawSetup&) {
  for (int i = 0; i < k.count; ++i) {
    if (!k.keep[i]) continue;
    WritePixel<T>(pixels + kPixelBytes<T> * i,
                  {k.colour.a[i], k.colour.r[i], k.colour.g[i], k.colour.b[i]});
  }
}

constexpr Writer kGeneralWriters[2][3] = {
    {WritePlain<Target::k565>, WritePlain<Target::k555>, WritePlain<Target::k8888>},
    {WriteBlended<Target::k565>, WriteBlended<Target::k555>, WriteBlended<Target::k8888>}};

// --- Triangles --------------------------------------------------------------------------------

std::uint32_t ChannelOf(std::uint32_t argb, int shift) { return (argb >> shift) & 255; }

std::uint32_t Channel(float value) {
  return value >= 255.0f ? 255u : value > 0.0f ? std::uint32_t(value + 0.5f) : 0u;
}

// a / b rounded toward minus infinity, b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0)) ? q - 1 : q;
}

// a / kSub rounded down and up: kSub is a power of two, and a shift rounds toward minus infinity.
std::int64_t FloorSub(std::int64_t a) { return a >> kSubBits; }
std::int64_t CeilSub(std::int64_t a) { return -((-a) >> kSubBits); }

// A coordinate on the sub-pixel grid, rounded as llround rounds (halves away from zero) without
// the library call: exact for a usable corner, whose magnitude stays far below 2^52.
std::int64_t RoundToSub(double value) {
  const double scaled = value * kSub;
  const std::int64_t truncated = static_cast<std::int64_t>(scaled);
  const double fraction = scaled - double(truncated);
  return truncated + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
}

struct Edge {
  std::int64_t ax, ay, dx, dy;
  std::int64_t bias;  // 1 on top and left edges, which own their boundary pixels
};

// The corners snapped to the sub-pixel grid and wound one way for the edge tests (v swapped to
// match), with the first and last sub-pixel rows they reach. False for a triangle of no area.
struct Outline {
  Edge edges[3];
  std::int64_t minY = 0, maxY = 0;
};

bool OutlineOf(const TransformedVertex* v[3], Outline& outline) {
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = RoundToSub(v[i]->x);
    Y[i] = RoundToSub(v[i]->y);
  }
  const std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return false;
  if (area < 0) {
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    std::swap(v[1], v[2]);
  }
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    Edge& e = outline.edges[i];
    e.ax = X[i];
    e.ay = Y[i];
    e.dx = X[j] - X[i];
    e.dy = Y[j] - Y[i];
    e.bias = (e.dy < 0 || (e.dy == 0 && e.dx > 0)) ? 1 : 0;
  }
  outline.minY = std::min({Y[0], Y[1], Y[2]});
  outline.maxY = std::max({Y[0], Y[1], Y[2]});
  return true;
}

// An edge's inside test from row to row: pixel x of row y is inside when
// a * x * kSub + c > 0, where a = -dy and c grows by dx * kSub a row. The bound it puts on a row
// needs floor(-c / |a|), which is carried from row to row as a quotient and a remainder, so that
// a row costs no division.
struct EdgeWalk {
  std::int64_t a = 0;
  std::int64_t c = 0;                        // kept for a level edge only
  std::int64_t quotient = 0, remainder = 0;  // -c = quotient * |a| + remainder, 0 <= it < |a|
  std::int64_t stepQuotient = 0, stepRemainder = 0;  // the same of dx * kSub

  EdgeWalk() = default;
  EdgeWalk(const Edge& e, std::int32_t y) : a(-e.dy) {
    c = e.dx * (std::int64_t(y) * kSub - e.ay) + e.dy * e.ax + e.bias;
    if (a == 0) return;
    const std::int64_t size = a > 0 ? a : -a;
    quotient = FloorDiv(-c, size);
    remainder = -c - quotient * size;
    stepQuotient = FloorDiv(e.dx * kSub, size);
    stepRemainder = e.dx * kSub - stepQuotient * size;
  }

  // Cuts [left, right] to the edge's inside on the current row.
  void Bound(std::int64_t& left, std::int64_t& right) const {
    if (a > 0) {
      left = std::max(left, CeilSub(quotient + 1));
    } else if (a < 0) {
      right = std::min(right, FloorSub(-quotient - 1));
    } else if (c <= 0) {
      right = left - 1;
    }
  }

  void NextRow(std::int64_t dx) {
    if (a == 0) {
      c += dx * kSub;
      return;
    }
    quotient -= stepQuotient;
    remainder -= stepRemainder;
    if (remainder < 0) {
      remainder += a > 0 ? a : -a;
      --quotient;
    }
  }
};

// What a triangle's pixels interpolate: the attributes' planes (only those the draw call reads
// are made) and whether the diffuse colour varies over it.
struct Shading {
  Plane planes[kAttributeCount];
  bool gouraud = false;
};

// The planes from the unsnapped corners. False where the corners give no plane.
bool ShadingOf(const DrawSetup& s, const TransformedVertex* const v[3], Shading& shading) {
  const double x0 = v[0]->x, y0 = v[0]->y;
  const double e1x = v[1]->x - x0, e1y = v[1]->y - y0;
  const double e2x = v[2]->x - x0, e2y = v[2]->y - y0;
  const double det = e1x * e2y - e2x * e1y;
  if (det == 0.0 || !std::isfinite(det)) return false;
  shading.gouraud = v[0]->diffuse != v[1]->diffuse || v[0]->diffuse != v[2]->diffuse;
  bool read[kAttributeCount] = {};
  read[kZ] = s.depth != nullptr;
  read[kRhw] = read[kUw] = read[kVw] = s.texturing;
  read[kA] = read[kR] = read[kG] = read[kB] = shading.gouraud;
  double values[3][kAttributeCount];
  for (int i = 0; i < 3; ++i) {
    const double rhw = v[i]->rhw;
    values[i][kZ] = v[i]->z;
    values[i][kRhw] = rhw;
    values[i][kUw] = v[i]->u * rhw;
    values[i][kVw] = v[i]->v * rhw;
    values[i][kA] = ChannelOf(v[i]->diffuse, 24);
    values[i][kR] = ChannelOf(v[i]->diffuse, 16);
    values[i][kG] = ChannelOf(v[i]->diffuse, 8);
    values[i][kB] = ChannelOf(v[i]->diffuse, 0);
  }
  for (int a = 0; a < kAttributeCount; ++a) {
    if (!read[a]) continue;
    const double d1 = values[1][a] - values[0][a];
    const double d2 = values[2][a] - values[0][a];
    Plane& p = shading.planes[a];
    p.dx = (d1 * e2y - d2 * e1y) / det;
    p.dy = (d2 * e1x - d1 * e2x) / det;
    p.base = values[0][a] - p.dx * x0 - p.dy * y0;
  }
  return true;
}

// The values of a plane along a chunk from x, lane by lane.
void Along(const Plane& p, std::int64_t x, std::int32_t y, float* out) {
  Ramp(p.At(double(x), double(y)), float(p.dx), out);
}

// The operations one after another on a chunk whose ramps and diffuse colour are made.
void RunOperations(const DrawSetup& s, Chunk& k, const ChunkRamps& ramps, std::uint8_t* pixels,
                   std::uint8_t* depth) {
  if (s.depth) {
    Ramp(ramps.z, ramps.dz, k.z);
    if (!s.testDepth(k, depth, s)) return;
  } else {
    for (int i = 0; i < kLanes; ++i) k.keep[i] = i < k.count ? 0xFFFF : 0;
  }
  if (s.texturing) {
    Ramp(ramps.u, ramps.du, k.u);
    Ramp(ramps.v, ramps.dv, k.v);
  }
  s.combine(k, s);
  if (s.alphaTest && !TestAlpha(k, s)) return;
  s.write(k, pixels, s);
  if (s.writeDepth) s.writeDepth(k, depth);
}

// Pixels left to right of row y, chunk by chunk.
void DrawRow(const DrawSetup& s, Chunk& k, const Shading& shading, std::int32_t y,
             std::int64_t left, std::int64_t right) {
  const Plane* planes = shading.planes;
  const RasterImage& target = *s.target;
  std::uint8_t* pixel = target.pixels + std::int64_t(y) * target.pitch + left * s.pixelBytes;
  std::uint8_t* depthPixel =
      s.depth ? s.depth->pixels + std::int64_t(y) * s.depth->pitch + left * s.depthBytes : nullptr;
  // u and v are exact at both ends of each chunk and linear between them; a chunk's end is the
  // next one's start.
  const auto texel = [&](double at, float* tu, float* tv) {
    const float rhw = planes[kRhw].At(at, double(y));
    const float w = rhw != 0.0f ? 1.0f / rhw : 0.0f;
    *tu = planes[kUw].At(at, double(y)) * w;
    *tv = planes[kVw].At(at, double(y)) * w;
  };
  ChunkRamps ramps;
  float u0 = 0.0f, v0 = 0.0f;  // where the last chunk ended
  for (std::int64_t x = left; x <= right; x += kLanes) {
    k.count = int(std::min<std::int64_t>(kLanes, right + 1 - x));
    k.room = s.rowEnd - x;
    if (s.depth) {
      ramps.z = planes[kZ].At(double(x), double(y));
      ramps.dz = float(planes[kZ].dx);
    }
    float u1 = 0.0f, v1 = 0.0f;
    if (s.texturing) {
      if (x == left) texel(double(x), &u0, &v0);
      texel(double(x + k.count), &u1, &v1);
      ramps.u = u0;
      ramps.v = v0;
      // A whole chunk divides by a power of two: the same as multiplying by its inverse.
      ramps.du = k.count == kLanes ? (u1 - u0) * (1.0f / kLanes) : (u1 - u0) / float(k.count);
      ramps.dv = k.count == kLanes ? (v1 - v0) * (1.0f / kLanes) : (v1 - v0) / float(k.count);
    }
    if (shading.gouraud) {
      float channel[4][kLanes];
      for (int c = 0; c < 4; ++c) Along(planes[kA + c], x, y, channel[c]);
      for (int i = 0; i < kLanes; ++i) {
        k.diffuse.Set(i, Channel(channel[0][i]), Channel(channel[1][i]), Channel(channel[2][i]),
                      Channel(channel[3][i]));
      }
    }
    if (s.drawChunk) {
      s.drawChunk(k, ramps, pixel, depthPixel, s);
    } else {
      RunOperations(s, k, ramps, pixel, depthPixel);
    }
    pixel += std::int64_t(k.count) * s.pixelBytes;
    if (depthPixel) depthPixel += std::int64_t(k.count) * s.depthBytes;
    u0 = u1;
    v0 = v1;
  }
}

void DrawTriangle(const DrawSetup& s, Chunk& k, ChunkQueue& queue, const TransformedVertex* v[3]) {
  Outline outline;
  if (!OutlineOf(v, outline)) return;
  Shading shading;
  if (!ShadingOf(s, v, shading)) return;
  // One diffuse colour for the whole triangle needs no interpolation.
  if (!shading.gouraud) k.diffuse.Fill(v[0]->diffuse);

  const std::int32_t top = std::max<std::int64_t>(CeilSub(outline.minY), s.clip.top);
  const std::int32_t bottom = std::min<std::int64_t>(FloorSub(outline.maxY), s.clip.bottom - 1);
  if (top > bottom) return;
  EdgeWalk walks[3];
  for (int i = 0; i < 3; ++i) walks[i] = EdgeWalk(outline.edges[i], top);
  // A flat triangle in the common state goes into the queue a batch of rows at a time; anything
  // else is drawn after what the queue holds.
  const bool batched = s.queueRows != nullptr && !shading.gouraud;
  if (!batched && queue.count > 0) s.drawQueue(queue, s);
  constexpr int kBatch = 32;
  RowSpan rows[kBatch];
  int pending = 0;
  for (std::int32_t y = top; y <= bottom; ++y) {
    std::int64_t left = s.clip.left;
    std::int64_t right = s.clip.right - 1;
    for (const EdgeWalk& walk : walks) walk.Bound(left, right);
    if (left <= right) {
      if (!batched) {
        DrawRow(s, k, shading, y, left, right);
      } else {
        // Inside the clip, so both ends fit 32 bits.
        rows[pending++] = {y, std::int32_t(left), std::int32_t(right)};
        if (pending == kBatch) {
          s.queueRows(queue, shading.planes, v[0]->diffuse, rows, pending, s);
          pending = 0;
        }
      }
    }
    for (int i = 0; i < 3; ++i) walks[i].NextRow(outline.edges[i].dx);
  }
  if (pending > 0) s.queueRows(queue, shading.planes, v[0]->diffuse, rows, pending, s);
}

bool Usable(const TransformedVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.rhw) &&
         std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate;
}

bool ReadsTexture(std::uint32_t argument) { return (argument & 0xF) == D3DArgument::kTexture; }

bool PowerOfTwo(std::int32_t size) { return (size & (size - 1)) == 0; }

Address AddressOf(const Texture& t) {
  if (t.addressU == D3DAddress::kClamp && t.addressV == D3DAddress::kClamp) return Address::kClamp;
  if (t.addressU == D3DAddress::kWrap && t.addressV == D3DAddress::kWrap && PowerOfTwo(t.width) &&
      PowerOfTwo(t.height)) {
    return Address::kWrapPowerOfTwo;
  }
  return Address::kAny;
}

// The operation built for the states, or the general one: always with `general`, and where none
// is built.
template <class Operation>
Operation Choose(bool general, Operation built, Operation fallback) {
  return !general && built != nullptr ? built : fallback;
}

// The one-pass drawer where the states are those it is built for (BuiltChunkDrawer), else null.
ChunkDrawer ChooseChunkDrawer(const DrawSetup& s, Target format, bool blending) {
  if (format != Target::k565 || blending || s.alphaTest || s.depth == nullptr ||
      s.depthBytes != 2 || s.stageCount != 1) {
    return nullptr;
  }
  // The first stage's current colour is the diffuse one.
  const auto diffuse = [](std::uint32_t argument) {
    return argument == D3DArgument::kDiffuse || argument == D3DArgument::kCurrent;
  };
  const Stage& stage = s.stages[0];
  const bool modulated =
      stage.colourOp == D3DOperation::kModulate &&
      ((stage.colourArg1 == D3DArgument::kTexture && diffuse(stage.colourArg2)) ||
       (diffuse(stage.colourArg1) && stage.colourArg2 == D3DArgument::kTexture));
  const Texture& t = stage.texture;
  if (!modulated || t.layout == TexelLayout::kNone || t.filter != Filter::kPoint ||
      !TexelOffsetsFit(*t.image)) {
    return nullptr;
  }
  return BuiltChunkDrawer(t.layout, AddressOf(t));
}

// The one-pass drawer's queue of chunks where the states are those it is built for.
void ChooseChunkQueue(DrawSetup& s) {
  const Texture& t = s.stages[0].texture;
  if (s.drawChunk == nullptr ||
      !BuiltChunkQueue(t.layout, AddressOf(t), &s.queueRows, &s.drawQueue)) {
    s.queueRows = nullptr;
    s.drawQueue = nullptr;
  }
}

// The draw call's setup with its operations.
bool Prepare(const RasterStates& states, const RasterImage& target, const RasterImage* depth,
             Rect clip, bool general, DrawSetup& s) {
  Target format;
  if (target.pixels == nullptr || !TargetOf(target.format, &format)) return false;
  s.target = &target;
  s.pixelBytes = format == Target::k8888 ? 4 : 2;
  s.clip.left = std::max(clip.left, 0);
  s.clip.top = std::max(clip.top, 0);
  s.clip.right = std::min<std::int64_t>(clip.right, target.width);
  s.clip.bottom = std::min<std::int64_t>(clip.bottom, target.height);
  if (s.clip.left >= s.clip.right || s.clip.top >= s.clip.bottom) return false;
  s.rowEnd = target.width;

  const bool depthUsable = depth && depth->pixels && IsDrawableDepth(depth->format) &&
                           depth->width >= std::uint32_t(s.clip.right) &&
                           depth->height >= std::uint32_t(s.clip.bottom);
  s.zTest = Comparison::Of(states.Render(D3DRenderState::kZFunction));
  if (states.Render(D3DRenderState::kZEnable) != 0 && depthUsable) {
    s.depth = depth;
    s.rowEnd = std::min(s.rowEnd, std::int64_t(depth->width));
    const std::int32_t bits = std::int32_t(depth->format.bitCount);
    s.depthBytes = bits / 8;
    s.testDepth = Choose(general, BuiltDepthTest(bits, states.Render(D3DRenderState::kZFunction)),
                         bits == 32 ? TestDepth<32> : TestDepth<16>);
    if (states.Render(D3DRenderState::kZWriteEnable) != 0) {
      s.writeDepth =
          Choose(general, BuiltDepthWriter(bits), bits == 32 ? WriteDepth<32> : WriteDepth<16>);
    }
  }
  s.alphaTest = states.Render(D3DRenderState::kAlphaTestEnable) != 0;
  s.alphaFunction = Comparison::Of(states.Render(D3DRenderState::kAlphaFunction));
  s.alphaReference = states.Render(D3DRenderState::kAlphaReference) & 255;
  s.sourceBlend = states.Render(D3DRenderState::kSourceBlend);
  s.destinationBlend = states.Render(D3DRenderState::kDestinationBlend);
  s.factor = states.Render(D3DRenderState::kTextureFactor);

  const Filter filter = states.Stage(0, D3DStageState::kMagnificationFilter) == D3DFilter::kLinear
                            ? Filter::kLinear
                            : Filter::kPoint;
  for (std::uint32_t i = 0; i < kDrawnStages; ++i) {
    const std::uint32_t op = states.Stage(i, D3DStageState::kColourOperation);
    if (op == D3DOperation::kDisable || op == 0) break;
    Stage& stage = s.stages[i];
    stage.colourOp = op;
    // Arguments the drawer does not know (specular among them) read the current colour.
    const auto argument = [&](D3DStageState state) {
      const std::uint32_t code = states.Stage(i, state) & 0xF;
      return code <= D3DArgument::kTextureFactor ? code : D3DArgument::kCurrent;
    };
    stage.colourArg1 = argument(D3DStageState::kColourArgument1);
    stage.colourArg2 = argument(D3DStageState::kColourArgument2);
    stage.alphaOp = states.Stage(i, D3DStageState::kAlphaOperation);
    stage.alphaArg1 = argument(D3DStageState::kAlphaArgument1);
    stage.alphaArg2 = argument(D3DStageState::kAlphaArgument2);
    const RasterImage* image = states.textures[i];
    Texture& texture = stage.texture;
    if (image && image->pixels && image->width > 0 && image->height > 0) {
      texture.image = image;
      texture.layout = LayoutOf(image->format);
      texture.width = std::int32_t(image->width);
      texture.height = std::int32_t(image->height);
      texture.addressU = states.Stage(i, D3DStageState::kAddressU);
      texture.addressV = states.Stage(i, D3DStageState::kAddressV);
    }
    texture.filter = filter;
    stage.samples = ReadsTexture(stage.colourArg1) || ReadsTexture(stage.colourArg2) ||
                    (stage.alphaOp != D3DOperation::kDisable &&
                     (ReadsTexture(stage.alphaArg1) || ReadsTexture(stage.alphaArg2)));
    stage.sample =
        Choose(general, BuiltSampler(texture.layout, filter, AddressOf(texture)), SampleGeneral);
    s.texturing = s.texturing || stage.samples;
    s.stageCount = i + 1;
  }
  s.combine =
      s.stageCount == 1
          ? Choose(general, BuiltCombiner(s.stages[0].colourOp, s.stages[0].alphaOp), CombineStages)
          : CombineStages;
  const bool blending = states.Render(D3DRenderState::kAlphaBlendEnable) != 0;
  // Both-source-alpha takes the source alpha and its inverse, whatever the destination says.
  const bool both = s.sourceBlend == D3DBlend::kBothSourceAlpha;
  s.write = Choose(general,
                   BuiltWriter(format, blending, both ? D3DBlend::kSourceAlpha : s.sourceBlend,
                               both ? D3DBlend::kInverseSourceAlpha : s.destinationBlend),
                   kGeneralWriters[blending][int(format)]);
  if (!general) {
    s.drawChunk = ChooseChunkDrawer(s, format, blending);
    ChooseChunkQueue(s);
  }
  return true;
}

void DrawList(const RasterStates& states, const RasterImage& target, const RasterImage* depth,
              Rect clip, const TransformedVertex* vertices, std::uint32_t count, bool general) {
  DrawSetup s;
  if (vertices == nullptr || !Prepare(states, target, depth, clip, general, s)) return;
  const std::uint32_t cull = states.Render(D3DRenderState::kCullMode);
  Chunk chunk;
  chunk.factor.Fill(s.factor);
  ChunkQueue queue;
  for (std::uint32_t i = 0; i + 3 <= count; i += 3) {
    const TransformedVertex* corners[3] = {&vertices[i], &vertices[i + 1], &vertices[i + 2]};
    if (!Usable(*corners[0]) || !Usable(*corners[1]) || !Usable(*corners[2])) continue;
    // Screen y runs down, so a positive area turns clockwise as seen.
    const double area =
        (double(corners[1]->x) - corners[0]->x) * (double(corners[2]->y) - corners[0]->y) -
        (double(corners[2]->x) - corners[0]->x) * (double(corners[1]->y) - corners[0]->y);
    if (cull == D3DCull::kClockwise && area > 0) continue;
    if (cull == D3DCull::kCounterClockwise && area < 0) continue;
    DrawTriangle(s, chunk, queue, corners);
  }
  if (queue.count > 0) s.drawQueue(queue, s);
}

}  // namespace

RasterStates RasterStates::Defaults() {
  RasterStates states;
  const auto render = [&](D3DRenderState state, std::uint32_t value) {
    states.render[static_cast<std::uint32_t>(state)] = value;
  };
  render(D3DRenderState::kZEnable, 1);
  render(D3DRenderState::kZWriteEnable, 1);
  render(D3DRenderState::kSourceBlend, D3DBlend::kOne);
  render(D3DRenderState::kDestinationBlend, D3DBlend::kZero);
  render(D3DRenderState::kCullMode, D3DCull::kCounterClockwise);
  render(D3DRenderState::kZFunction, D3DCompare::kLessEqual);
  render(D3DRenderState::kAlphaFunction, D3DCompare::kAlways);
  render(D3DRenderState::kTextureFactor, 0xFFFFFFFF);
  for (std::uint32_t i = 0; i < kDrawnStages; ++i) {
    auto& stage = states.stages[i];
    const auto set = [&](D3DStageState state, std::uint32_t value) {
      stage[static_cast<std::uint32_t>(state)] = value;
    };
    set(D3DStageState::kColourOperation, i == 0 ? D3DOperation::kModulate : D3DOperation::kDisable);
    set(D3DStageState::kColourArgument1, D3DArgument::kTexture);
    set(D3DStageState::kColourArgument2, D3DArgument::kCurrent);
    set(D3DStageState::kAlphaOperation,
        i == 0 ? D3DOperation::kSelectArgument1 : D3DOperation::kDisable);
    set(D3DStageState::kAlphaArgument1, D3DArgument::kTexture);
    set(D3DStageState::kAlphaArgument2, D3DArgument::kCurrent);
    set(D3DStageState::kAddressU, D3DAddress::kWrap);
    set(D3DStageState::kAddressV, D3DAddress::kWrap);
    set(D3DStageState::kMagnificationFilter, D3DFilter::kPoint);
    set(D3DStageState::kMinificationFilter, D3DFilter::kPoint);
  }
  return states;
}

bool IsDrawableTarget(const DDPixelFormat& format) {
  Target target;
  return TargetOf(format, &target);
}

bool IsDrawableDepth(const DDPixelFormat& format) {
  return (format.flags & DDPF_ZBUFFER) && (format.bitCount == 16 || format.bitCount == 32);
}

void DrawTriangleList(const RasterStates& states, const RasterImage& target,
                      const RasterImage* depth, Rect clip, const TransformedVertex* vertices,
                      std::uint32_t count) {
  DrawList(states, target, depth, clip, vertices, count, false);
}

void DrawTriangleListGeneral(const RasterStates& states, const RasterImage& target,
                             const RasterImage* depth, Rect clip, const TransformedVertex* vertices,
                             std::uint32_t count) {
  DrawList(states, target, depth, clip, vertices, count, true);
}

void FillRect(const RasterImage& target, Rect rect, std::uint32_t argb) {
  Target format;
  if (target.pixels == nullptr || !TargetOf(target.format, &format)) return;
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min<std::int64_t>(rect.right, target.width);
  rect.bottom = std::min<std::int64_t>(rect.bottom, target.height);
  const Colour colour = {argb >> 24, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255};
  for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
    std::uint8_t* row = target.pixels + std::int64_t(y) * target.pitch;
    for (std::int32_t x = rect.left; x < rect.right; ++x) {
      switch (format) {
        case Target::k565:
          WritePixel<Target::k565>(row + 2 * x, colour);
          break;
        case Target::k555:
          WritePixel<Target::k555>(row + 2 * x, colour);
          break;
        case Target::k8888:
          WritePixel<Target::k8888>(row + 4 * x, colour);
          break;
      }
    }
  }
}

void FillDepth(const RasterImage& depth, Rect rect, float z) {
  if (depth.pixels == nullptr || !IsDrawableDepth(depth.format)) return;
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min<std::int64_t>(rect.right, depth.width);
  rect.bottom = std::min<std::int64_t>(rect.bottom, depth.height);
  const double clamped = std::isnan(z) ? 0.0 : std::clamp(double(z), 0.0, 1.0);
  for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
    std::uint8_t* row = depth.pixels + std::int64_t(y) * depth.pitch;
    for (std::int32_t x = rect.left; x < rect.right; ++x) {
      if (depth.format.bitCount == 32) {
        Store<std::uint32_t>(row + 4 * x, std::uint32_t(clamped * 4294967295.0));
      } else {
        Store<std::uint16_t>(row + 2 * x, std::uint16_t(clamped * 65535.0 + 0.5));
      }
    }
  }
}

}  // namespace platform
