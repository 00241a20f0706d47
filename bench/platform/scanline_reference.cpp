/*
 * Draws one triangle row by row into the 5:6:5 target. The vertices are sorted by y, and each
 * pixel row in range is clipped to the target and spanned between the long top-to-bottom edge and
 * whichever short edge that row crosses. Depth, rhw, u*rhw and v*rhw are each a plane over the
 * screen, solved once from the unsorted vertices. Each plane is evaluated at the start of a span
 * and then stepped by its dx per pixel. A pixel that passes the depth test is sampled from the
 * wrapped texture, modulated by the diffuse colour, optionally blended, and then written with its
 * depth.
 */
#include "scanline_reference.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace scanline {

namespace {

// Rounded a * b / 255: 255 * 255 gives 255, and 128 * 255 gives (32640 + 127) / 255 = 128.
std::uint32_t MulDiv255(std::uint32_t a, std::uint32_t b) { return (a * b + 127) / 255; }

// Repeats the top bits into the low ones so the full range maps onto 0..255: 31 becomes 248 | 7 =
// 255, and 63 becomes 252 | 3 = 255.
std::uint32_t Expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
std::uint32_t Expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }

// Keeps the top 5, 6 and 5 bits; inputs above 255 would spill into the neighbouring field.
std::uint16_t Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return std::uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

// A value over the screen: at (x, y) it is a + dx * x + dy * y.
struct Gradient {
  float a, dx, dy;
};

// Solves the plane through three points by Cramer's rule, with det twice the signed area. Example:
// p0 (0,0), p1 (1,0), p2 (0,1) with values 0, 2 and 3 give det 1, dx 2, dy 3 and a 0.
Gradient GradientOf(const Vertex& p0, const Vertex& p1, const Vertex& p2, float v0, float v1,
                    float v2) {
  const float x1 = p1.x - p0.x, y1 = p1.y - p0.y, x2 = p2.x - p0.x, y2 = p2.y - p0.y;
  const float det = x1 * y2 - x2 * y1;
  const float dx = ((v1 - v0) * y2 - (v2 - v0) * y1) / det;
  const float dy = ((v2 - v0) * x1 - (v1 - v0) * x2) / det;
  return {v0 - dx * p0.x - dy * p0.y, dx, dy};
}

// x where the edge from a to b crosses the row y.
float EdgeX(const Vertex& a, const Vertex& b, float y) {
  // Only called for rows strictly between the edge's end heights, so b.y never equals a.y here.
  return a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
}

}  // namespace

void DrawTriangle(const Target& t, const Vertex& a, const Vertex& b, const Vertex& c, Mode mode) {
  const Vertex* v[3] = {&a, &b, &c};
  // Only the pointers are sorted. The planes below use a, b and c as given, since a plane does not
  // depend on vertex order.
  std::sort(v, v + 3, [](const Vertex* p, const Vertex* q) { return p->y < q->y; });
  const Vertex &top = *v[0], &middle = *v[1], &bottom = *v[2];
  // Returns early for a flat triangle. The row loop then always has bottom.y above top.y.
  if (bottom.y == top.y) return;
  const Gradient z = GradientOf(a, b, c, a.z, b.z, c.z);
  // rhw, u*rhw and v*rhw are linear in screen space; the division by rhw at each pixel restores
  // perspective-correct u and v.
  const Gradient q = GradientOf(a, b, c, a.rhw, b.rhw, c.rhw);
  const Gradient s = GradientOf(a, b, c, a.u * a.rhw, b.u * b.rhw, c.u * c.rhw);
  const Gradient r = GradientOf(a, b, c, a.v * a.rhw, b.v * b.rhw, c.v * c.rhw);
  // textureBits 8 gives size 256 and mask 255. Masking wraps any coordinate, so -1 & 255 = 255.
  const int size = 1 << t.textureBits;
  const int mask = size - 1;
  const std::uint32_t da = t.diffuse >> 24, dr = (t.diffuse >> 16) & 255;
  const std::uint32_t dg = (t.diffuse >> 8) & 255, db = t.diffuse & 255;
  const auto texel = [&](int x, int y) {
    return t.texels[(y & mask) << t.textureBits | (x & mask)];
  };

  // Rows from ceil(top.y) up to but excluding ceil(bottom.y): a top at 2.0 includes row 2, and a
  // bottom at 5.0 excludes row 5.
  const int y0 = std::max(0, int(std::ceil(top.y)));
  const int y1 = std::min(t.height, int(std::ceil(bottom.y)));
  for (int y = y0; y < y1; ++y) {
    const float fy = float(y);
    float xa = EdgeX(top, bottom, fy);
    // Rows above the middle vertex meet the top-to-middle edge; the rest meet the middle-to-bottom
    // edge.
    float xb = fy < middle.y ? EdgeX(top, middle, fy) : EdgeX(middle, bottom, fy);
    if (xa > xb) std::swap(xa, xb);
    // Same rule across a row: xa 2.0 includes column 2, and xb 5.0 excludes column 5.
    const int x0 = std::max(0, int(std::ceil(xa)));
    const int x1 = std::min(t.width, int(std::ceil(xb)));
    if (x0 >= x1) continue;
    std::uint16_t* pixel = t.pixels + y * t.width;
    std::uint16_t* depth = t.depth + y * t.width;
    float zx = z.a + z.dx * float(x0) + z.dy * fy;
    float qx = q.a + q.dx * float(x0) + q.dy * fy;
    float sx = s.a + s.dx * float(x0) + s.dy * fy;
    float rx = r.a + r.dx * float(x0) + r.dy * fy;
    for (int x = x0; x < x1; ++x, zx += z.dx, qx += q.dx, sx += s.dx, rx += r.dx) {
      // Depth is clamped to 0..1 and rounded to 16 bits. Only a greater value is skipped, so an
      // equal depth draws over the pixel.
      const float clamped = std::min(std::max(zx, 0.0f), 1.0f);
      const auto depthValue = std::uint16_t(clamped * 65535.0f + 0.5f);
      if (depthValue > depth[x]) continue;
      const float w = 1.0f / qx;
      // Scaling by the texture size puts u and v in texels.
      const float u = sx * w * float(size);
      const float vv = rx * w * float(size);
      std::uint32_t ta, tr, tg, tb;
      if (mode == Mode::kBilinear) {
        // Moving by half a texel centres the samples. The weights are in 256ths: fu 3.25 gives ix
        // 3 and wx 64. The final shift by 16 removes both 256 factors, and adding 32768 rounds the
        // result.
        const float fu = u - 0.5f, fv = vv - 0.5f;
        const int ix = int(std::floor(fu)), iy = int(std::floor(fv));
        const std::uint32_t wx = std::uint32_t((fu - float(ix)) * 256.0f);
        const std::uint32_t wy = std::uint32_t((fv - float(iy)) * 256.0f);
        const std::uint32_t c00 = texel(ix, iy), c10 = texel(ix + 1, iy);
        const std::uint32_t c01 = texel(ix, iy + 1), c11 = texel(ix + 1, iy + 1);
        const auto mix = [&](int shift) {
          const std::uint32_t top =
              ((c00 >> shift) & 255) * (256 - wx) + ((c10 >> shift) & 255) * wx;
          const std::uint32_t low =
              ((c01 >> shift) & 255) * (256 - wx) + ((c11 >> shift) & 255) * wx;
          return (top * (256 - wy) + low * wy + 32768) >> 16;
        };
        ta = mix(24), tr = mix(16), tg = mix(8), tb = mix(0);
      } else {
        const std::uint32_t c = texel(int(std::floor(u)), int(std::floor(vv)));
        ta = c >> 24, tr = (c >> 16) & 255, tg = (c >> 8) & 255, tb = c & 255;
      }
      // Texture colour times diffuse colour. In blended mode the coverage is texture alpha times
      // diffuse alpha, and the pixel already there is widened back to 8 bits per channel before
      // mixing.
      std::uint32_t cr = MulDiv255(tr, dr), cg = MulDiv255(tg, dg), cb = MulDiv255(tb, db);
      if (mode == Mode::kAlphaBlended) {
        const std::uint32_t alpha = MulDiv255(ta, da);
        const std::uint32_t back = pixel[x];
        cr = MulDiv255(cr, alpha) + MulDiv255(Expand5(back >> 11), 255 - alpha);
        cg = MulDiv255(cg, alpha) + MulDiv255(Expand6((back >> 5) & 63), 255 - alpha);
        cb = MulDiv255(cb, alpha) + MulDiv255(Expand5(back & 31), 255 - alpha);
      }
      pixel[x] = Pack(cr, cg, cb);
      // Depth is written for blended pixels too.
      depth[x] = depthValue;
    }
  }
}

}  // namespace scanline
