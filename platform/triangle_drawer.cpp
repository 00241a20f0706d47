/*
 * A software rasterizer that draws lists of screen-space triangles into 16-bit 5:6:5, 16-bit 5:5:5
 * or 32-bit surfaces, with an optional 16- or 32-bit depth buffer, texture stages, alpha test and
 * blending. DrawTriangleList turns RasterStates into a DrawSetup, picks one fully specialized
 * DrawTriangle through the Select tables, then culls each triangle and hands it over. DrawTriangle
 * snaps corners to 1/256 pixel, finds each row's span from three edge functions and steps
 * attribute planes across it, correcting texture coordinates for perspective every kSegment
 * pixels. FillRect and FillDepth clear rectangles with the same pixel and depth encodings.
 */
#include "platform/triangle_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// Chosen by TargetOf; the same three layouts are accepted by IsDrawableTarget and FillRect.
enum class Target { k565, k555, k8888 };
enum class Filter { kPoint, kLinear };
enum class Blending { kOff, kOn };
enum class Depth { kNone, k16, k32 };
// One stage whose colour operation is known when the loop is chosen, or any stages (kStages).
enum class Combine { kStages, kSelect1, kSelect2, kModulate, kModulate2x };
enum class TexelLayout { kNone, kA8R8G8B8, kX8R8G8B8, kR5G6B5, kA1R5G5B5 };

// The per-pixel helpers are forced inline: each is small, and a call per pixel costs more than
// the work.
#define QZR_PIXEL_INLINE [[gnu::always_inline]] inline

// Sub-pixel bits of the snapped corners; pixel centres lie on whole coordinates, as this
// device's callers place their texels.
constexpr int kSubBits = 8;
// 256 sub-pixel steps per pixel.
constexpr std::int64_t kSub = 1 << kSubBits;
// Usable skips vertices beyond this, so snapped coordinates stay within 2^28 and the area's
// products within 2^59, inside int64.
constexpr float kMaxCoordinate = 1048576.0f;
// Pixels between two exact perspective divisions.
constexpr std::int64_t kSegment = 16;

struct Colour {
  std::uint32_t a, r, g, b;
};
constexpr Colour kWhite = {255, 255, 255, 255};

// Repeats the high bits in the low ones so full scale stays full: 31 becomes 248 | 7 = 255, and 0
// stays 0.
constexpr std::uint32_t Expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
constexpr std::uint32_t Expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }

// a * b / 255, rounded, for bytes.
constexpr std::uint32_t MulDiv255(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t x = a * b + 128;
  return (x + (x >> 8)) >> 8;
}

// A 32-bit texture has alpha only with the alpha flag and a 0xFF000000 mask; a 5:5:5 texture
// without a 0x8000 alpha bit gets kNone and so samples as white.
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

// Alpha masks are ignored here: a target is read and written only by its colour channels.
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

// memcpy reads pixels at any alignment without breaking aliasing rules; Store does the same for
// writes.
template <class T>
T Load(const std::uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <class T>
void Store(std::uint8_t* p, T value) {
  std::memcpy(p, &value, sizeof value);
}

struct Texture {
  const RasterImage* image = nullptr;
  TexelLayout layout = TexelLayout::kNone;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t addressU = D3DAddress::kWrap;
  std::uint32_t addressV = D3DAddress::kWrap;

  // x and y are not range-checked; they must already be inside the image, as Address makes them.
  QZR_PIXEL_INLINE Colour Texel(std::int32_t x, std::int32_t y) const {
    const std::uint8_t* row = image->pixels + std::int64_t(y) * image->pitch;
    switch (layout) {
      case TexelLayout::kA8R8G8B8: {
        const std::uint32_t p = Load<std::uint32_t>(row + 4 * x);
        return {p >> 24, (p >> 16) & 255, (p >> 8) & 255, p & 255};
      }
      case TexelLayout::kX8R8G8B8: {
        const std::uint32_t p = Load<std::uint32_t>(row + 4 * x);
        return {255, (p >> 16) & 255, (p >> 8) & 255, p & 255};
      }
      case TexelLayout::kR5G6B5: {
        const std::uint32_t p = Load<std::uint16_t>(row + 2 * x);
        return {255, Expand5(p >> 11), Expand6((p >> 5) & 63), Expand5(p & 31)};
      }
      case TexelLayout::kA1R5G5B5: {
        const std::uint32_t p = Load<std::uint16_t>(row + 2 * x);
        return {(p & 0x8000) ? 255u : 0u, Expand5((p >> 10) & 31), Expand5((p >> 5) & 31),
                Expand5(p & 31)};
      }
      case TexelLayout::kNone:
        break;
    }
    return kWhite;
  }
};

// Texel coordinates far outside the texture only need to stay far outside.
QZR_PIXEL_INLINE std::int32_t FloorIndex(float f) {
  // NaN gives 0, and huge or infinite values give plus or minus 1e9, which keeps the casts below
  // defined.
  if (!(f > -1e9f && f < 1e9f)) return f > 0 ? 1000000000 : (f < 0 ? -1000000000 : 0);
  const std::int32_t truncated = static_cast<std::int32_t>(f);
  // Truncation rounds toward zero, so negative fractions need one less: -0.5 truncates to 0 and
  // becomes -1.
  return truncated - (f < float(truncated) ? 1 : 0);
}

QZR_PIXEL_INLINE std::int32_t Address(std::int32_t i, std::int32_t size, std::uint32_t mode) {
  switch (mode) {
    case D3DAddress::kMirror: {
      // Example, size 4: i = 5 gives 8 - 1 - 5 = 2, and i = -1 becomes 7 and then 0.
      const std::int32_t period = 2 * size;
      std::int32_t m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case D3DAddress::kClamp:
      return std::clamp(i, 0, size - 1);
    default: {
      // Wrap and any unknown mode land here; a power-of-two size uses a mask, which also wraps
      // negative indices.
      if ((size & (size - 1)) == 0) return i & (size - 1);
      const std::int32_t m = i % size;
      return m < 0 ? m + size : m;
    }
  }
}

template <Filter F>
QZR_PIXEL_INLINE Colour Sample(const Texture& t, float u, float v) {
  if (t.layout == TexelLayout::kNone) return kWhite;
  if constexpr (F == Filter::kPoint) {
    return t.Texel(Address(FloorIndex(u * float(t.width)), t.width, t.addressU),
                   Address(FloorIndex(v * float(t.height)), t.height, t.addressV));
  } else {
    // Linear filtering puts texel centres at half-texel positions, hence the 0.5 shift before
    // flooring.
    const float fu = u * float(t.width) - 0.5f;
    const float fv = v * float(t.height) - 0.5f;
    const std::int32_t x0 = FloorIndex(fu);
    const std::int32_t y0 = FloorIndex(fv);
    const float ru = fu - float(x0);
    const float rv = fv - float(y0);
    // Weights are 8-bit fractions; anything outside 0 to 1, such as NaN, weights the first texel
    // fully.
    const std::uint32_t wx = ru >= 0.0f && ru <= 1.0f ? std::uint32_t(ru * 256.0f) : 0;
    const std::uint32_t wy = rv >= 0.0f && rv <= 1.0f ? std::uint32_t(rv * 256.0f) : 0;
    const std::int32_t xa = Address(x0, t.width, t.addressU);
    const std::int32_t xb = Address(x0 + 1, t.width, t.addressU);
    const std::int32_t ya = Address(y0, t.height, t.addressV);
    const std::int32_t yb = Address(y0 + 1, t.height, t.addressV);
    const Colour c00 = t.Texel(xa, ya), c10 = t.Texel(xb, ya);
    const Colour c01 = t.Texel(xa, yb), c11 = t.Texel(xb, yb);
    const std::uint32_t w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy);
    const std::uint32_t w01 = (256 - wx) * wy, w11 = wx * wy;
    const auto mix = [&](std::uint32_t Colour::*channel) {
      // The four weights always sum to 65536, so adding 32768 and shifting by 16 rounds the
      // weighted mean.
      return (c00.*channel * w00 + c10.*channel * w10 + c01.*channel * w01 + c11.*channel * w11 +
              32768) >>
             16;
    };
    return {mix(&Colour::a), mix(&Colour::r), mix(&Colour::g), mix(&Colour::b)};
  }
}

// A comparison function as the outcomes it accepts: tested without a branch on the function.
struct Comparison {
  bool less = true, equal = true, greater = true;

  static Comparison Of(std::uint32_t function) {
    switch (function) {
      case D3DCompare::kNever:
        return {false, false, false};
      case D3DCompare::kLess:
        return {true, false, false};
      case D3DCompare::kEqual:
        return {false, true, false};
      case D3DCompare::kLessEqual:
        return {true, true, false};
      case D3DCompare::kGreater:
        return {false, false, true};
      case D3DCompare::kNotEqual:
        return {true, false, true};
      case D3DCompare::kGreaterEqual:
        return {false, true, true};
      default:
        // An unknown comparison function accepts everything.
        return {true, true, true};
    }
  }
  QZR_PIXEL_INLINE bool operator()(std::uint32_t value, std::uint32_t reference) const {
    return (less & (value < reference)) | (equal & (value == reference)) |
           (greater & (value > reference));
  }
};

struct Stage {
  std::uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
  Texture texture;
  bool samples = false;  // an argument reads the texture
};

QZR_PIXEL_INLINE std::uint32_t Operate(std::uint32_t op, std::uint32_t a, std::uint32_t b) {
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
      // An unknown operation passes the first argument through.
      return a;
  }
}

// The compile-time form of Operate for loops whose colour operation is fixed by CombineOf.
template <Combine C>
QZR_PIXEL_INLINE std::uint32_t OperateAs(std::uint32_t a, std::uint32_t b) {
  if constexpr (C == Combine::kSelect1) return a;
  if constexpr (C == Combine::kSelect2) return b;
  if constexpr (C == Combine::kModulate) return MulDiv255(a, b);
  if constexpr (C == Combine::kModulate2x) return std::min(255u, 2 * MulDiv255(a, b));
  return a;
}

// Everything a triangle's pixels need, fixed for one draw call.
struct DrawSetup {
  const RasterImage* target;
  const RasterImage* depth;  // null: no z test and no z write
  bool depth32;
  Comparison zTest;
  bool zWrite;
  bool alphaTest;
  Comparison alphaFunction;
  std::uint32_t alphaReference;
  std::uint32_t sourceBlend;
  std::uint32_t destinationBlend;
  Colour factor;
  std::array<Stage, kDrawnStages> stages;
  // At most kDrawnStages; 0 leaves the pixel colour as the diffuse colour.
  std::uint32_t stageCount;  // stages before the first disabled one
  bool texturing;
  // Already intersected with the target, so every pixel address inside it is valid.
  Rect clip;
};

// One attribute's plane over the screen: value at (x, y) = base + dx * x + dy * y.
struct Plane {
  double base = 0, dx = 0, dy = 0;
  float At(double x, double y) const { return float(base + dx * x + dy * y); }
};

// kUw and kVw hold u and v times rhw, which are linear in screen space; dividing by the
// interpolated rhw recovers perspective-correct u and v.
enum Attribute { kZ, kRhw, kUw, kVw, kA, kR, kG, kB, kAttributeCount };

std::uint32_t ChannelOf(std::uint32_t argb, int shift) { return (argb >> shift) & 255; }

QZR_PIXEL_INLINE std::uint32_t BlendFactor(std::uint32_t blend, std::uint32_t sourceAlpha) {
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
      // Unknown blend modes act as kOne.
      return 255;
  }
}

template <Target T>
QZR_PIXEL_INLINE Colour ReadPixel(const std::uint8_t* p) {
  // 16-bit targets have no alpha, so read pixels are opaque.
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
QZR_PIXEL_INLINE void WritePixel(std::uint8_t* p, const Colour& c) {
  if constexpr (T == Target::k565) {
    Store<std::uint16_t>(p, std::uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3));
  } else if constexpr (T == Target::k555) {
    Store<std::uint16_t>(p, std::uint16_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3));
  } else {
    Store<std::uint32_t>(p, c.a << 24 | c.r << 16 | c.g << 8 | c.b);
  }
}

template <Target T>
constexpr std::int32_t kPixelBytes = T == Target::k8888 ? 4 : 2;

QZR_PIXEL_INLINE std::uint32_t Channel(float value) {
  // Rounds to the nearest byte; NaN fails both comparisons and gives 0.
  return value >= 255.0f ? 255u : value > 0.0f ? std::uint32_t(value + 0.5f) : 0u;
}

// a / b rounded toward minus infinity, b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  // Example: FloorDiv(-7, 2) gives -3 with remainder -1, so -4; CeilDiv(7, 2) is -FloorDiv(-7, 2)
  // = 4.
  return (a % b != 0 && (a < 0)) ? q - 1 : q;
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

struct Edge {
  std::int64_t ax, ay, dx, dy;
  // Points exactly on the edge count as inside only for these edges; two triangles sharing an edge
  // run it in opposite directions, so its pixels go to just one of them.
  std::int64_t bias;  // 1 on top and left edges, which own their boundary pixels
};

template <Target T, Filter F, Blending B, Depth D, Combine C>
void DrawTriangle(const DrawSetup& s, const TransformedVertex* v[3]) {
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = std::llround(double(v[i]->x) * kSub);
    Y[i] = std::llround(double(v[i]->y) * kSub);
  }
  // Twice the signed area in sub-pixel units; zero means the snapped triangle covers nothing.
  const std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return;
  if (area < 0) {  // one winding for the edge tests
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    std::swap(v[1], v[2]);
  }
  Edge edges[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    Edge& e = edges[i];
    e.ax = X[i];
    e.ay = Y[i];
    e.dx = X[j] - X[i];
    e.dy = Y[j] - Y[i];
    e.bias = (e.dy < 0 || (e.dy == 0 && e.dx > 0)) ? 1 : 0;
  }

  // Attribute planes from the unsnapped corners.
  const double x0 = v[0]->x, y0 = v[0]->y;
  const double e1x = v[1]->x - x0, e1y = v[1]->y - y0;
  const double e2x = v[2]->x - x0, e2y = v[2]->y - y0;
  const double det = e1x * e2y - e2x * e1y;
  // The planes are solved by Cramer's rule, which needs a non-zero, finite determinant of the
  // unsnapped corners.
  if (det == 0.0 || !std::isfinite(det)) return;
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
  Plane planes[kAttributeCount];
  for (int a = 0; a < kAttributeCount; ++a) {
    const double d1 = values[1][a] - values[0][a];
    const double d2 = values[2][a] - values[0][a];
    Plane& p = planes[a];
    // Gradients of the attribute in x and y from its differences along the two edges from corner
    // 0.
    p.dx = (d1 * e2y - d2 * e1y) / det;
    p.dy = (d2 * e1x - d1 * e2x) / det;
    p.base = values[0][a] - p.dx * x0 - p.dy * y0;
  }

  // One diffuse colour for the whole triangle needs no interpolation.
  const bool gouraud = v[0]->diffuse != v[1]->diffuse || v[0]->diffuse != v[2]->diffuse;
  const std::uint32_t d = v[0]->diffuse;
  const Colour flat = {ChannelOf(d, 24), ChannelOf(d, 16), ChannelOf(d, 8), ChannelOf(d, 0)};

  const std::int64_t minY = std::min({Y[0], Y[1], Y[2]});
  const std::int64_t maxY = std::max({Y[0], Y[1], Y[2]});
  // First row whose centre y * 256 is at or below minY; for minY = 300, CeilDiv(300, 256) = 2.
  const std::int32_t top = std::max<std::int64_t>(CeilDiv(minY, kSub), s.clip.top);
  // clip.bottom is exclusive, hence the minus one.
  const std::int32_t bottom = std::min<std::int64_t>(FloorDiv(maxY, kSub), s.clip.bottom - 1);

  const RasterImage& target = *s.target;
  for (std::int32_t y = top; y <= bottom; ++y) {
    const std::int64_t py = std::int64_t(y) * kSub;
    std::int64_t left = s.clip.left;
    std::int64_t right = s.clip.right - 1;
    for (const Edge& e : edges) {
      // Inside: A * px + K > 0 with px = x * kSub.
      const std::int64_t a = -e.dy;
      // Edge function dx * (py - ay) - dy * (px - ax), with the constant part folded into k; it is
      // positive inside once the winding is normalized.
      const std::int64_t k = e.dx * (py - e.ay) + e.dy * e.ax + e.bias;
      if (a > 0) {
        // For a > 0 the smallest px with a * px + k > 0 is FloorDiv(-k, a) + 1, rounded up to a
        // whole pixel.
        left = std::max(left, CeilDiv(FloorDiv(-k, a) + 1, kSub));
      } else if (a < 0) {
        // For a < 0 the largest inside px is CeilDiv(k, -a) - 1, rounded down to a whole pixel.
        right = std::min(right, FloorDiv(CeilDiv(k, -a) - 1, kSub));
      } else if (k <= 0) {
        // A horizontal edge with k <= 0 rules out the whole row.
        right = left - 1;
      }
    }
    if (left > right) continue;

    float attr[kAttributeCount], step[kAttributeCount];
    for (int a = 0; a < kAttributeCount; ++a) {
      attr[a] = planes[a].At(double(left), double(y));
      // Only z and colour are stepped per pixel; rhw, uw and vw are read from the planes at
      // segment ends.
      step[a] = float(planes[a].dx);
    }
    std::uint8_t* pixel = target.pixels + std::int64_t(y) * target.pitch + left * kPixelBytes<T>;
    const std::int32_t depthBytes = s.depth32 ? 4 : 2;
    std::uint8_t* depthPixel =
        s.depth ? s.depth->pixels + std::int64_t(y) * s.depth->pitch + left * depthBytes : nullptr;
    // u and v are exact at the start of every segment and linear inside it.
    float u = 0.0f, v = 0.0f, du = 0.0f, dv = 0.0f;
    std::int64_t segmentEnd = left;
    for (std::int64_t x = left; x <= right; ++x) {
      // At each segment start u and v are computed exactly here and at the point one past the
      // segment, so du and dv reach the next exact value in length steps.
      if (s.texturing && x == segmentEnd) {
        const std::int64_t length = std::min<std::int64_t>(kSegment, right + 1 - x);
        const auto texel = [&](double at, float* tu, float* tv) {
          const float rhw = planes[kRhw].At(at, double(y));
          // rhw of 0 gives w = 0, so u and v become 0 instead of infinite.
          const float w = rhw != 0.0f ? 1.0f / rhw : 0.0f;
          *tu = planes[kUw].At(at, double(y)) * w;
          *tv = planes[kVw].At(at, double(y)) * w;
        };
        float u1, v1;
        texel(double(x), &u, &v);
        texel(double(x + length), &u1, &v1);
        du = (u1 - u) / float(length);
        dv = (v1 - v) / float(length);
        segmentEnd = x + length;
      }
      bool draw = true;
      std::uint32_t z = 0;
      if constexpr (D != Depth::kNone) {
        // NaN (from a plane that overflowed) counts as 0.
        const float clamped = attr[kZ] > 0.0f ? std::min(attr[kZ], 1.0f) : 0.0f;
        if constexpr (D == Depth::k32) {
          // Depth 1.0 maps to the largest stored value; the 16-bit path rounds and the 32-bit one
          // truncates.
          z = std::uint32_t(double(clamped) * 4294967295.0);
          // The new z is the value and the stored one the reference, so kLess draws nearer pixels.
          draw = s.zTest(z, Load<std::uint32_t>(depthPixel));
        } else {
          z = std::uint32_t(clamped * 65535.0f + 0.5f);
          draw = s.zTest(z, Load<std::uint16_t>(depthPixel));
        }
      }
      if (draw) {
        const Colour diffuse = gouraud ? Colour{Channel(attr[kA]), Channel(attr[kR]),
                                                Channel(attr[kG]), Channel(attr[kB])}
                                       : flat;
        Colour current;
        if constexpr (C == Combine::kStages) {
          // Arguments by their code: diffuse, current, texture, texture factor.
          Colour args[4] = {diffuse, diffuse, kWhite, s.factor};
          for (std::uint32_t i = 0; i < s.stageCount; ++i) {
            const Stage& stage = s.stages[i];
            // Only a sampling stage replaces the texture slot; otherwise it stays white or keeps
            // an earlier stage's texel.
            if (stage.samples) args[D3DArgument::kTexture] = Sample<F>(stage.texture, u, v);
            const Colour& c1 = args[stage.colourArg1];
            const Colour& c2 = args[stage.colourArg2];
            Colour next;
            next.r = Operate(stage.colourOp, c1.r, c2.r);
            next.g = Operate(stage.colourOp, c1.g, c2.g);
            next.b = Operate(stage.colourOp, c1.b, c2.b);
            // With alpha disabled, the alpha of the current colour carries through unchanged.
            next.a = stage.alphaOp == D3DOperation::kDisable
                         ? args[D3DArgument::kCurrent].a
                         : Operate(stage.alphaOp, args[stage.alphaArg1].a, args[stage.alphaArg2].a);
            args[D3DArgument::kCurrent] = next;
          }
          current = args[D3DArgument::kCurrent];
        } else {
          // One stage whose colour operation is fixed: only its alpha operation is looked up,
          // and the arguments are picked by value rather than from an array in memory.
          const Stage& stage = s.stages[0];
          const Colour texel = stage.samples ? Sample<F>(stage.texture, u, v) : kWhite;
          const auto pick = [&](std::uint32_t code) {
            // Any other code, current included, picks diffuse, since a single stage's current
            // colour is the diffuse colour.
            return code == D3DArgument::kTexture         ? texel
                   : code == D3DArgument::kTextureFactor ? s.factor
                                                         : diffuse;
          };
          const Colour c1 = pick(stage.colourArg1), c2 = pick(stage.colourArg2);
          Colour next;
          next.r = OperateAs<C>(c1.r, c2.r);
          next.g = OperateAs<C>(c1.g, c2.g);
          next.b = OperateAs<C>(c1.b, c2.b);
          next.a = stage.alphaOp == D3DOperation::kDisable
                       ? diffuse.a
                       : Operate(stage.alphaOp, pick(stage.alphaArg1).a, pick(stage.alphaArg2).a);
          current = next;
        }
        // The alpha test runs on the combined colour before blending, and a rejected pixel writes
        // neither colour nor depth.
        if (s.alphaTest && !s.alphaFunction(current.a, s.alphaReference)) draw = false;
        if (draw) {
          if constexpr (B == Blending::kOn) {
            const Colour back = ReadPixel<T>(pixel);
            std::uint32_t fs, fd;
            // This mode uses source alpha and its inverse and ignores the destination blend
            // setting.
            if (s.sourceBlend == D3DBlend::kBothSourceAlpha) {
              fs = current.a;
              fd = 255 - current.a;
            } else {
              fs = BlendFactor(s.sourceBlend, current.a);
              fd = BlendFactor(s.destinationBlend, current.a);
            }
            const auto mix = [&](std::uint32_t src, std::uint32_t dst) {
              // Each product is rounded, and the sum is clamped so kOne + kOne cannot pass 255.
              return std::min(255u, MulDiv255(src, fs) + MulDiv255(dst, fd));
            };
            current = {mix(current.a, back.a), mix(current.r, back.r), mix(current.g, back.g),
                       mix(current.b, back.b)};
          }
          WritePixel<T>(pixel, current);
          if constexpr (D == Depth::k32) {
            if (s.zWrite) Store<std::uint32_t>(depthPixel, z);
          } else if constexpr (D == Depth::k16) {
            if (s.zWrite) Store<std::uint16_t>(depthPixel, std::uint16_t(z));
          }
        }
      }
      // Pointers and attributes advance for every pixel, drawn or not, so they stay in step with
      // x.
      pixel += kPixelBytes<T>;
      if constexpr (D != Depth::kNone) depthPixel += depthBytes;
      u += du;
      v += dv;
      attr[kZ] += step[kZ];
      if (gouraud) {
        for (int a = kA; a <= kB; ++a) attr[a] += step[a];
      }
    }
  }
}

using TriangleFunction = void (*)(const DrawSetup&, const TransformedVertex* v[3]);

// Every span loop the drawer has: by target, filter, blending, depth buffer and the stages'
// combination, so that a pixel tests none of them.
template <Target T, Filter F, Blending B, Depth D>
constexpr TriangleFunction kByCombine[5] = {
    &DrawTriangle<T, F, B, D, Combine::kStages>, &DrawTriangle<T, F, B, D, Combine::kSelect1>,
    &DrawTriangle<T, F, B, D, Combine::kSelect2>, &DrawTriangle<T, F, B, D, Combine::kModulate>,
    &DrawTriangle<T, F, B, D, Combine::kModulate2x>};

// Indexed by int(Depth), so this order must match the Depth enumeration, just as kByCombine's
// order must match Combine.
template <Target T, Filter F, Blending B>
constexpr const TriangleFunction* kByDepth[3] = {kByCombine<T, F, B, Depth::kNone>,
                                                 kByCombine<T, F, B, Depth::k16>,
                                                 kByCombine<T, F, B, Depth::k32>};

template <Target T>
constexpr const TriangleFunction* const* kByFilterAndBlend[2][2] = {
    {kByDepth<T, Filter::kPoint, Blending::kOff>, kByDepth<T, Filter::kPoint, Blending::kOn>},
    {kByDepth<T, Filter::kLinear, Blending::kOff>, kByDepth<T, Filter::kLinear, Blending::kOn>}};

// Every argument is only a table index, so choosing a loop costs no branching per pixel.
TriangleFunction Select(Target target, Filter filter, Blending blending, Depth depth,
                        Combine combine) {
  const int f = filter == Filter::kLinear ? 1 : 0;
  const int b = blending == Blending::kOn ? 1 : 0;
  const int d = int(depth), c = int(combine);
  switch (target) {
    case Target::k565:
      return kByFilterAndBlend<Target::k565>[f][b][d][c];
    case Target::k555:
      return kByFilterAndBlend<Target::k555>[f][b][d][c];
    case Target::k8888:
      return kByFilterAndBlend<Target::k8888>[f][b][d][c];
  }
  // Not reached for a valid Target.
  return nullptr;
}

// The colour operation a single stage's loop is built for; any other stays with kStages.
Combine CombineOf(const DrawSetup& s) {
  // Two or more stages, or none, always take the general loop.
  if (s.stageCount != 1) return Combine::kStages;
  switch (s.stages[0].colourOp) {
    case D3DOperation::kSelectArgument1:
      return Combine::kSelect1;
    case D3DOperation::kSelectArgument2:
      return Combine::kSelect2;
    case D3DOperation::kModulate:
      return Combine::kModulate;
    case D3DOperation::kModulate2x:
      return Combine::kModulate2x;
    default:
      return Combine::kStages;
  }
}

bool Usable(const TransformedVertex& v) {
  // Rejects non-finite values and far coordinates before snapping, so llround and the int64 edge
  // arithmetic stay in range.
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.rhw) &&
         std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate;
}

// Only the low four bits are the argument; bits above them are ignored.
bool ReadsTexture(std::uint32_t argument) { return (argument & 0xF) == D3DArgument::kTexture; }

}  // namespace

// Stage 0 modulates texture by diffuse colour and takes texture alpha; all later stages start
// disabled.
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
  // Any z-buffer format of 16 or 32 bits; the masks are not checked.
  return (format.flags & DDPF_ZBUFFER) && (format.bitCount == 16 || format.bitCount == 32);
}

void DrawTriangleList(const RasterStates& states, const RasterImage& target,
                      const RasterImage* depth, Rect clip, const TransformedVertex* vertices,
                      std::uint32_t count) {
  Target format;
  if (vertices == nullptr || target.pixels == nullptr || !TargetOf(target.format, &format)) {
    return;
  }
  DrawSetup s{};
  s.target = &target;
  s.clip.left = std::max(clip.left, 0);
  s.clip.top = std::max(clip.top, 0);
  // Clip is intersected with the target; an empty result draws nothing.
  s.clip.right = std::min<std::int64_t>(clip.right, target.width);
  s.clip.bottom = std::min<std::int64_t>(clip.bottom, target.height);
  if (s.clip.left >= s.clip.right || s.clip.top >= s.clip.bottom) return;

  // A depth buffer smaller than the clip is not used at all, and triangles are then drawn with no
  // depth test.
  const bool depthUsable = depth && depth->pixels && IsDrawableDepth(depth->format) &&
                           depth->width >= std::uint32_t(s.clip.right) &&
                           depth->height >= std::uint32_t(s.clip.bottom);
  if (states.Render(D3DRenderState::kZEnable) != 0 && depthUsable) {
    s.depth = depth;
    s.depth32 = depth->format.bitCount == 32;
  }
  s.zTest = Comparison::Of(states.Render(D3DRenderState::kZFunction));
  s.zWrite = states.Render(D3DRenderState::kZWriteEnable) != 0;
  s.alphaTest = states.Render(D3DRenderState::kAlphaTestEnable) != 0;
  s.alphaFunction = Comparison::Of(states.Render(D3DRenderState::kAlphaFunction));
  // Only the low byte is compared against the pixel's alpha.
  s.alphaReference = states.Render(D3DRenderState::kAlphaReference) & 255;
  s.sourceBlend = states.Render(D3DRenderState::kSourceBlend);
  s.destinationBlend = states.Render(D3DRenderState::kDestinationBlend);
  const std::uint32_t factor = states.Render(D3DRenderState::kTextureFactor);
  // The factor is read as 0xAARRGGBB.
  s.factor = {factor >> 24, (factor >> 16) & 255, (factor >> 8) & 255, factor & 255};

  for (std::uint32_t i = 0; i < kDrawnStages; ++i) {
    const std::uint32_t op = states.Stage(i, D3DStageState::kColourOperation);
    // The first disabled stage, or an operation of 0, ends the list; stages after it are ignored.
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
    // Without a usable image, the texture keeps layout kNone and every sample is white.
    if (image && image->pixels && image->width > 0 && image->height > 0) {
      stage.texture.image = image;
      stage.texture.layout = LayoutOf(image->format);
      stage.texture.width = std::int32_t(image->width);
      stage.texture.height = std::int32_t(image->height);
      stage.texture.addressU = states.Stage(i, D3DStageState::kAddressU);
      stage.texture.addressV = states.Stage(i, D3DStageState::kAddressV);
    }
    // Alpha arguments count only when the alpha operation is on, since only then are they read.
    stage.samples = ReadsTexture(stage.colourArg1) || ReadsTexture(stage.colourArg2) ||
                    (stage.alphaOp != D3DOperation::kDisable &&
                     (ReadsTexture(stage.alphaArg1) || ReadsTexture(stage.alphaArg2)));
    s.texturing = s.texturing || stage.samples;
    s.stageCount = i + 1;
  }

  // Only stage 0's magnification filter is read, and it picks the filter for every stage.
  const Filter filter = states.Stage(0, D3DStageState::kMagnificationFilter) == D3DFilter::kLinear
                            ? Filter::kLinear
                            : Filter::kPoint;
  const Blending blending =
      states.Render(D3DRenderState::kAlphaBlendEnable) ? Blending::kOn : Blending::kOff;
  const Depth depthMode = !s.depth ? Depth::kNone : s.depth32 ? Depth::k32 : Depth::k16;
  const TriangleFunction draw = Select(format, filter, blending, depthMode, CombineOf(s));
  const std::uint32_t cull = states.Render(D3DRenderState::kCullMode);

  // Vertices past the last full group of three are ignored.
  for (std::uint32_t i = 0; i + 3 <= count; i += 3) {
    const TransformedVertex* corners[3] = {&vertices[i], &vertices[i + 1], &vertices[i + 2]};
    if (!Usable(*corners[0]) || !Usable(*corners[1]) || !Usable(*corners[2])) continue;
    // Screen y runs down, so a positive area turns clockwise as seen.
    const double area =
        (double(corners[1]->x) - corners[0]->x) * (double(corners[2]->y) - corners[0]->y) -
        (double(corners[2]->x) - corners[0]->x) * (double(corners[1]->y) - corners[0]->y);
    // Clockwise culling drops positive areas and counter-clockwise culling drops negative ones;
    // zero-area triangles reach DrawTriangle, which returns at once.
    if (cull == D3DCull::kClockwise && area > 0) continue;
    if (cull == D3DCull::kCounterClockwise && area < 0) continue;
    draw(s, corners);
  }
}

void FillRect(const RasterImage& target, Rect rect, std::uint32_t argb) {
  Target format;
  if (target.pixels == nullptr || !TargetOf(target.format, &format)) return;
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min<std::int64_t>(rect.right, target.width);
  rect.bottom = std::min<std::int64_t>(rect.bottom, target.height);
  // On 16-bit targets alpha is dropped and the colour channels are truncated to 5 or 6 bits.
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
  // NaN clears to 0; values are scaled as DrawTriangle scales z, with 32-bit truncated and 16-bit
  // rounded.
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
