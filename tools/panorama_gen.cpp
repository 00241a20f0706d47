#include "tools/panorama_gen.h"

#include <cmath>

#include "tools/description_tool.h"
#include "tools/jp6_builder.h"
#include "world/panorama_cube.h"

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

// The cube corner of a face whose texture coordinates take the bounds (u, v) (0 low, 1 high),
// read from the cube's own tables so the two cannot disagree.
C3DVector CornerAt(std::uint32_t face, int u, int v) {
  for (std::uint32_t k = 0; k < 4; ++k) {
    if (CPanoramaCube::kFaceBounds[face][k][0] == u &&
        CPanoramaCube::kFaceBounds[face][k][1] == v) {
      return CPanoramaCube::kCube[CPanoramaCube::kFaceCorners[face][k]];
    }
  }
  return {};
}

C3DVector Scaled(const C3DVector& p, float s) { return {p.x * s, p.y * s, p.z * s}; }

}  // namespace

bool ParsePanoramaPlace(const std::string& text, PanoramaPlace& place, std::string& error) {
  return ReadStatements(
      text,
      [&](const std::string& keyword, std::istream& words) {
        const auto colour = [&](std::array<std::uint8_t, 3>& out) {
          int r = 0, g = 0, b = 0;
          if (!(words >> r >> g >> b) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) {
            return false;
          }
          out = {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
          return true;
        };
        if (keyword == "sky") return colour(place.sky);
        if (keyword == "ground") return colour(place.ground);
        if (keyword == "marker") {
          PanoramaMarker marker;
          const bool ok = (words >> marker.yaw >> marker.pitch >> marker.size) && marker.size > 0 &&
                          colour(marker.rgb);
          if (ok) place.markers.push_back(marker);
          return ok;
        }
        return false;
      },
      error);
}

std::array<float, 3> PanoramaTexelDirection(std::uint32_t face, std::uint32_t side, std::uint32_t x,
                                            std::uint32_t y) {
  const C3DVector origin = CornerAt(face, 0, 0);
  const C3DVector alongU = CornerAt(face, 1, 0) - origin;
  const C3DVector alongV = CornerAt(face, 0, 1) - origin;
  const float u = (x + 0.5f) / side, v = (y + 0.5f) / side;
  const C3DVector p = origin + Scaled(alongU, u) + Scaled(alongV, v);
  const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return {p.x / length, p.y / length, p.z / length};
}

std::array<float, 3> PanoramaDirection(float yawDegrees, float pitchDegrees) {
  const float yaw = yawDegrees * kDegrees, pitch = pitchDegrees * kDegrees;
  return {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

std::vector<std::uint8_t> RenderPanoramaFace(const PanoramaPlace& place, std::uint32_t face,
                                             std::uint32_t side) {
  std::vector<std::array<float, 3>> markers;
  std::vector<float> cosines;
  for (const PanoramaMarker& m : place.markers) {
    markers.push_back(PanoramaDirection(m.yaw, m.pitch));
    cosines.push_back(std::cos(m.size * 0.5f * kDegrees));
  }
  std::vector<std::uint8_t> bgr(std::size_t{side} * side * 3);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const std::array<float, 3> d = PanoramaTexelDirection(face, side, x, y);
      // Camera space has y downwards: the sky is where y is negative.
      std::array<std::uint8_t, 3> rgb = d[1] < 0 ? place.sky : place.ground;
      for (std::size_t i = 0; i < markers.size(); ++i) {
        const std::array<float, 3>& m = markers[i];
        if (d[0] * m[0] + d[1] * m[1] + d[2] * m[2] >= cosines[i]) rgb = place.markers[i].rgb;
      }
      std::uint8_t* out = &bgr[(std::size_t{y} * side + x) * 3];
      out[0] = rgb[2];
      out[1] = rgb[1];
      out[2] = rgb[0];
    }
  }
  return bgr;
}

std::string BuildPanoramaFile(const PanoramaPlace& place, std::uint32_t side, int quality) {
  Jp6File file;
  file.width = file.height = static_cast<std::uint16_t>(side);
  const std::string opaque =
      EncodeAlphaRuns(std::vector<std::uint8_t>(std::size_t{side} * side, 255));
  for (std::uint32_t k = 0; k < 6; ++k) {
    const std::string jpeg = JpegFace(RenderPanoramaFace(place, k, side), side, side, quality);
    if (jpeg.empty()) return {};
    file.faces[k].chunks = {{"JPG", jpeg}, {"AL", opaque}};
  }
  return BuildJp6(file);
}
