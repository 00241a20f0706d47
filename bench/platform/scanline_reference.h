#pragma once
// The reference the triangle drawer is measured against: a plain scalar scanline rasteriser of
// perspective-textured, depth-tested triangles into a 5:6:5 target with a 16-bit depth buffer,
// the texture a 32-bit ARGB picture of power-of-two sides, wrapped, its colour modulated by a
// flat diffuse colour. It is built at -O2 without vectorising (see bench/CMakeLists.txt).
#include <cstdint>

namespace scanline {

struct Vertex {
  float x, y, z, rhw, u, v;
};

enum class Mode { kNearest, kBilinear, kAlphaBlended };

struct Target {
  std::uint16_t* pixels;
  std::uint16_t* depth;
  int width, height;  // both buffers, rows of `width` entries
  const std::uint32_t* texels;
  int textureBits;        // the texture is (1 << bits) texels square
  std::uint32_t diffuse;  // ARGB
};

// Draws the triangle with every pixel whose centre is inside it (left and top edges included),
// where its depth is at most the buffer's; the texture's alpha times the diffuse alpha blends it
// over the target in kAlphaBlended.
void DrawTriangle(const Target& target, const Vertex& a, const Vertex& b, const Vertex& c,
                  Mode mode);

}  // namespace scanline
