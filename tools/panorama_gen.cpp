#include "tools/panorama_gen.h"

#include <algorithm>
#include <cmath>
#include <istream>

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

// The floor lies one unit below the eye; walls rise to two units above it.
constexpr float kWallTop = -2.0f;
// How far from the eye a floor reaches, in units.
constexpr float kFloorReach = 14.0f;
// Clouds float on a plane this far above the eye, in a field this wide.
constexpr float kCloudHeight = 8.0f;
constexpr float kCloudField = 120.0f;

using Direction = std::array<float, 3>;

// The direction through (u, v) of a face, both 0 to 1.
Direction FaceDirection(std::uint32_t face, float u, float v) {
  const C3DVector origin = CornerAt(face, 0, 0);
  const C3DVector alongU = CornerAt(face, 1, 0) - origin;
  const C3DVector alongV = CornerAt(face, 0, 1) - origin;
  const C3DVector p = origin + Scaled(alongU, u) + Scaled(alongV, v);
  const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return {p.x / length, p.y / length, p.z / length};
}

// A small integer hash: the same brick, plank or cloud always gets the same shade.
std::uint32_t Hash(std::int32_t a, std::int32_t b, std::uint32_t salt = 0) {
  std::uint32_t h = static_cast<std::uint32_t>(a) * 0x9E3779B1u ^
                    static_cast<std::uint32_t>(b) * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

PanoramaColour Mix(const PanoramaColour& a, const PanoramaColour& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  PanoramaColour out;
  for (int i = 0; i < 3; ++i) out[i] = std::uint8_t(std::lround(a[i] + (b[i] - a[i]) * t));
  return out;
}

// A shade of `colour` between 88% and 112%, chosen by the hash.
PanoramaColour Shade(const PanoramaColour& colour, std::uint32_t hash) {
  const float scale = 0.88f + float(hash % 25) / 100.0f;
  PanoramaColour out;
  for (int i = 0; i < 3; ++i) out[i] = std::uint8_t(std::min(255.0f, colour[i] * scale));
  return out;
}

// The pattern's colour at (u, v) of its plane.
PanoramaColour Pattern(const PanoramaSurface& surface, float u, float v) {
  const float size = surface.size;
  const float jointWidth = 0.06f * size;
  switch (surface.pattern) {
    case PanoramaSurface::kTiles: {
      const float fu = u / size - std::floor(u / size), fv = v / size - std::floor(v / size);
      if (fu * size < jointWidth || fv * size < jointWidth) return surface.joint;
      return Shade(surface.colour,
                   Hash(std::int32_t(std::floor(u / size)), std::int32_t(std::floor(v / size))));
    }
    case PanoramaSurface::kBricks: {
      // Courses of `size` units, bricks twice as long, every other course shifted by half.
      const float course = std::floor(v / size);
      const float along = u / (2 * size) + (std::int32_t(course) % 2 != 0 ? 0.5f : 0.0f);
      const float fv = v / size - course, fu = along - std::floor(along);
      if (fv * size < jointWidth || fu * 2 * size < jointWidth) return surface.joint;
      return Shade(surface.colour, Hash(std::int32_t(std::floor(along)), std::int32_t(course)));
    }
    case PanoramaSurface::kPlanks: {
      // Boards `size` wide along v, their ends staggered every 4 to 7 units.
      const float board = std::floor(u / size);
      const float length = 4.0f + float(Hash(std::int32_t(board), 0, 7) % 4);
      const float offset = float(Hash(std::int32_t(board), 1, 7) % 100) / 100.0f * length;
      const float piece = std::floor((v + offset) / length);
      const float fu = u / size - board, fv = (v + offset) / length - piece;
      if (fu * size < jointWidth * 0.5f || fv * length < jointWidth) return surface.joint;
      const PanoramaColour shade =
          Shade(surface.colour, Hash(std::int32_t(board), std::int32_t(piece), 3));
      // A faint grain across each board.
      const float grain = 0.5f + 0.5f * std::sin((u * 37.0f + std::sin(v * 3.0f) * 2.0f));
      return Mix(shade, surface.joint, 0.12f * grain);
    }
    case PanoramaSurface::kNone:
      break;
  }
  return surface.colour;
}

// The sky in direction d (d[1] < 0): the gradient, the hills along the horizon, the clouds.
PanoramaColour Sky(const PanoramaPlace& place, const Direction& d) {
  const float elevation = std::asin(std::clamp(-d[1], -1.0f, 1.0f));
  if (place.hills > 0) {
    const float yaw = std::atan2(d[0], d[2]);
    const float ridge =
        place.hills * kDegrees *
        (0.55f + 0.25f * std::sin(3 * yaw + 0.4f) + 0.2f * std::sin(7 * yaw + 1.3f));
    if (elevation < ridge) return place.hill;
  }
  PanoramaColour colour =
      place.skyFade ? Mix(place.horizon, place.sky, std::sqrt(std::max(0.0f, -d[1]))) : place.sky;
  if (place.clouds > 0) {
    // Clouds are soft discs on a plane above: nearer ones look larger, as they would.
    const float t = kCloudHeight / std::max(-d[1], 1e-3f);
    const float x = d[0] * t, z = d[2] * t;
    float cover = 0;
    for (int i = 0; i < place.clouds; ++i) {
      const std::uint32_t h = Hash(i, 11, 5);
      const float cx = (float(h % 1000) / 1000.0f - 0.5f) * kCloudField;
      const float cz = (float(h / 1000 % 1000) / 1000.0f - 0.5f) * kCloudField;
      const float r = 3.0f + float(h / 1000000 % 5);
      const float dx = (x - cx) / (r * 1.8f), dz = (z - cz) / r;
      cover = std::max(cover, 1.0f - (dx * dx + dz * dz));
    }
    colour = Mix(colour, place.cloud, std::min(1.0f, cover * 2.0f));
  }
  return colour;
}

// What the eye sees in direction d before the markers: walls, floor, sky or ground.
PanoramaColour Scenery(const PanoramaPlace& place, const Direction& d) {
  const bool hasFloor = place.floor.pattern != PanoramaSurface::kNone;
  const bool hasWalls = place.walls.pattern != PanoramaSurface::kNone;
  if (hasWalls) {
    // The nearest wall of the square room: the larger of |x| and |z| reaches it first.
    const float distance = place.walls.distance;
    const bool alongX = std::fabs(d[0]) > std::fabs(d[2]);
    const float t = distance / std::max(std::fabs(alongX ? d[0] : d[2]), 1e-6f);
    const float y = d[1] * t;
    if (y <= 1.0f && y >= kWallTop) {
      // u runs along the wall, v up it from the floor.
      const float u =
          (alongX ? d[2] : d[0]) * t + (alongX ? (d[0] > 0 ? 0 : 50) : (d[2] > 0 ? 100 : 150));
      return Pattern(place.walls, u, 1.0f - y);
    }
    if (y < kWallTop) return place.sky;  // the ceiling above the walls
  }
  if (d[1] > 0 && hasFloor) {
    // The floor ends where its pattern would only shimmer: beyond it lies the plain ground.
    const float t = 1.0f / d[1];
    if (t < kFloorReach) return Pattern(place.floor, d[0] * t, d[2] * t);
  }
  if (d[1] < 0) return Sky(place, d);
  return place.ground;
}

// The scenery of a texel, four samples averaged so that joints and edges do not stair-step.
PanoramaColour SceneryAt(const PanoramaPlace& place, std::uint32_t face, std::uint32_t side,
                         std::uint32_t x, std::uint32_t y) {
  int sum[3] = {0, 0, 0};
  for (const float dy : {0.25f, 0.75f}) {
    for (const float dx : {0.25f, 0.75f}) {
      const PanoramaColour c =
          Scenery(place, FaceDirection(face, (x + dx) / side, (y + dy) / side));
      for (int i = 0; i < 3; ++i) sum[i] += c[i];
    }
  }
  return {std::uint8_t((sum[0] + 2) / 4), std::uint8_t((sum[1] + 2) / 4),
          std::uint8_t((sum[2] + 2) / 4)};
}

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
        const auto surface = [&](PanoramaSurface& out, bool wall) {
          std::string pattern;
          if (!(words >> pattern >> out.size) || !(out.size > 0 && out.size < 1000)) return false;
          if (wall && (!(words >> out.distance) || !(out.distance > 0 && out.distance < 1000))) {
            return false;
          }
          out.pattern = pattern == "tiles"    ? PanoramaSurface::kTiles
                        : pattern == "bricks" ? PanoramaSurface::kBricks
                        : pattern == "planks" ? PanoramaSurface::kPlanks
                                              : PanoramaSurface::kNone;
          return out.pattern != PanoramaSurface::kNone && colour(out.colour) && colour(out.joint);
        };
        if (keyword == "sky") return colour(place.sky);
        if (keyword == "ground") return colour(place.ground);
        if (keyword == "skyfade") return place.skyFade = true, colour(place.horizon);
        if (keyword == "clouds") {
          return (words >> place.clouds) && place.clouds >= 0 && place.clouds <= 64 &&
                 colour(place.cloud);
        }
        if (keyword == "hills") {
          return (words >> place.hills) && place.hills >= 0 && place.hills < 45 &&
                 colour(place.hill);
        }
        if (keyword == "floor") return surface(place.floor, false);
        if (keyword == "walls") return surface(place.walls, true);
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
  return FaceDirection(face, (x + 0.5f) / side, (y + 0.5f) / side);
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
      std::array<std::uint8_t, 3> rgb = SceneryAt(place, face, side, x, y);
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
