#pragma once
// Shared by the warp's tests and benchmarks: a cube-face emitter that turns the panorama cube by a
// camera, clips each face at the near plane z = 2, fills the screen-vertex batch and calls the
// published polygon routine; and a naive perspective mapper in double precision (one division
// per pixel) to hold the warp's output against.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "raster/driver_globals.h"
#include "raster/screen_vertex.h"
#include "render3d/camera.h"

namespace warp_fixture {

// Texture-coordinate bounds of the warp cube: the faces are inset by 1/512.
inline constexpr float kLo = 0.001953125f;
inline constexpr float kHi = 0.998046875f;

struct Corner {
  float x, y, z;
};

inline constexpr std::array<Corner, 8> kCorners = {{{-10, 10, 10},
                                                    {10, 10, 10},
                                                    {10, -10, 10},
                                                    {-10, -10, 10},
                                                    {-10, 10, -10},
                                                    {10, 10, -10},
                                                    {10, -10, -10},
                                                    {-10, -10, -10}}};

struct Face {
  int corners[4];
  bool flipped;  // (hi, lo), (lo, lo), (lo, hi), (hi, hi) instead of (lo, hi), (hi, hi), ...
};
inline constexpr std::array<Face, 6> kFaces = {{{{0, 1, 2, 3}, false},
                                                {{7, 6, 5, 4}, true},
                                                {{3, 2, 6, 7}, false},
                                                {{4, 5, 1, 0}, false},
                                                {{3, 7, 4, 0}, true},
                                                {{6, 2, 1, 5}, true}}};

// A panorama camera: the view turned by yaw (about y), then pitch (about x); the lens (focal
// lengths and centre) is a real camera's with square pixels.
struct Camera {
  Camera(double yawAngle, double pitchAngle, float focal, std::int32_t width, std::int32_t height)
      : yaw(yawAngle), pitch(pitchAngle) {
    lens.SetFov(2.0f * std::atan(float(width) / (2.0f * focal)), width, height, width, height);
    lens.SetCenter(float(width) / 2.0f, float(height) / 2.0f);
  }

  double yaw;
  double pitch;
  C3DCamera lens;

  Corner Turn(const Corner& c) const {
    const double cy = std::cos(yaw), sy = std::sin(yaw);
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double x1 = c.x * cy - c.z * sy;
    const double z1 = c.x * sy + c.z * cy;
    const double y2 = c.y * cp - z1 * sp;
    const double z2 = c.y * sp + z1 * cp;
    return {float(x1), float(y2), float(z2)};
  }
};

struct Emitted {
  float x, y, z, u, v;  // turned point and texture coordinates
};

// The face's polygon in camera space, clipped at z = 2 (at most five vertices).
inline std::vector<Emitted> ClipFace(const Camera& camera, int face) {
  const Face& f = kFaces[face];
  const float uv[4][2] = {{kLo, kHi}, {kHi, kHi}, {kHi, kLo}, {kLo, kLo}};
  const float uvFlipped[4][2] = {{kHi, kLo}, {kLo, kLo}, {kLo, kHi}, {kHi, kHi}};
  Emitted in[4];
  for (int i = 0; i < 4; ++i) {
    const Corner t = camera.Turn(kCorners[f.corners[i]]);
    const float* c = f.flipped ? uvFlipped[i] : uv[i];
    in[i] = {t.x, t.y, t.z, c[0], c[1]};
  }
  const auto cross = [](const Emitted& from, const Emitted& to) {
    const float a = (2.0f - from.z) / (to.z - from.z);
    return Emitted{from.x + a * (to.x - from.x), from.y + a * (to.y - from.y), 2.0f,
                   from.u + a * (to.u - from.u), from.v + a * (to.v - from.v)};
  };
  std::vector<Emitted> out;
  for (int i = 0; i < 4; ++i) {
    const Emitted& previous = in[(i + 3) % 4];
    const Emitted& current = in[i];
    const bool previousIn = previous.z >= 2.0f;
    const bool currentIn = current.z >= 2.0f;
    if (currentIn && !previousIn) out.push_back(cross(current, previous));
    if (!currentIn && previousIn) out.push_back(cross(previous, current));
    if (currentIn) out.push_back(current);
  }
  return out;
}

// The face's screen vertices, as the cube emitter writes them.
inline std::vector<ScreenVertex> ProjectFace(const Camera& camera, int face) {
  std::vector<ScreenVertex> out;
  for (const Emitted& e : ClipFace(camera, face)) {
    const float w = 1.0f / e.z;
    out.push_back({e.x * camera.lens.m_FocalX * w + camera.lens.m_CenterX,
                   w * (e.y * camera.lens.m_FocalY) + camera.lens.m_CenterY, w, e.u, e.v, 0, 0, 0,
                   0});
  }
  return out;
}

// Fills the batch with the face and calls the published polygon routine; false when nothing was
// drawn.
inline bool EmitFace(const Camera& camera, int face) {
  const std::vector<ScreenVertex> vertices = ProjectFace(camera, face);
  ScreenVertexEnd = ScreenVertexBatch;
  for (const ScreenVertex& v : vertices) *ScreenVertexEnd++ = v;
  if (vertices.size() < 3 || PolygonRoutine == nullptr) return false;
  PolygonRoutine();
  return true;
}

// The naive mapper: 1/z, u/z and v/z are affine in the screen position; each pixel divides.
class NaiveMapper {
 public:
  // From the first three vertices of a polygon (before the polygon routine prepared them).
  explicit NaiveMapper(const std::vector<ScreenVertex>& p) {
    const double x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;
    const double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    const auto plane = [&](double a0, double a1, double a2, double out[3]) {
      out[0] = ((a1 - a0) * (y2 - y0) - (a2 - a0) * (y1 - y0)) / det;  // d/dx
      out[1] = ((a2 - a0) * (x1 - x0) - (a1 - a0) * (x2 - x0)) / det;  // d/dy
      out[2] = a0 - out[0] * x0 - out[1] * y0;
    };
    plane(p[0].w, p[1].w, p[2].w, m_W);
    plane(double(p[0].u) * p[0].w, double(p[1].u) * p[1].w, double(p[2].u) * p[2].w, m_U);
    plane(double(p[0].v) * p[0].w, double(p[1].v) * p[1].w, double(p[2].v) * p[2].w, m_V);
  }

  // Texture coordinates (0 to 1) at the centre of pixel (column, row).
  void At(int column, int row, double& u, double& v) const {
    const double x = column + 0.5, y = row + 0.5;
    const double w = m_W[0] * x + m_W[1] * y + m_W[2];
    u = (m_U[0] * x + m_U[1] * y + m_U[2]) / w;
    v = (m_V[0] * x + m_V[1] * y + m_V[2]) / w;
  }

 private:
  double m_W[3], m_U[3], m_V[3];
};

// The naive mapper along one row, with the spans' inputs: from the edge's 1/z, u/z and v/z
// (scaled by 256 per texel) pre-stepped to the first pixel's centre, one division per pixel.
template <class Texel, class Pixel = Texel>
void NaiveRow(Pixel* out, int count, double w, double u, double v, double dw, double du, double dv,
              const Texel* texels, int pitch) {
  for (int k = 0; k < count; ++k) {
    const double z = 1.0 / (w + k * dw);
    const int tu = int((u + k * du) * z) >> 8;
    const int tv = int((v + k * dv) * z) >> 8;
    out[k] = Pixel(texels[tv * pitch + tu]);
  }
}

}  // namespace warp_fixture
