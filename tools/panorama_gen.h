#pragma once
// Renders the six faces of a place from a short description into a version-2.1 JP6 file with an
// opaque "AL" plane: a sky above the horizon (a gradient, clouds, a range of hills), a ground
// below it, the floor and walls of a room, and round coloured markers placed by yaw, pitch and
// angular size. Floors, walls and clouds are textures on planes around the eye, so their straight
// edges stay straight in every view the warp makes. Texel directions follow the panorama cube's
// corners and texture coordinates, so a marker at yaw 0, pitch 0 shows at the screen centre under
// the identity view. panorama_gen --help lists the statements.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PanoramaMarker {
  float yaw = 0, pitch = 0, size = 10;
  std::array<std::uint8_t, 3> rgb{};
};

using PanoramaColour = std::array<std::uint8_t, 3>;

// A pattern on a plane: tiles or bricks of `size` units (one unit is the eye's height above the
// floor) with joints of the second colour, or planks `size` wide.
struct PanoramaSurface {
  enum Pattern { kNone, kTiles, kBricks, kPlanks } pattern = kNone;
  float size = 1;
  float distance = 0;  // walls: how far they stand from the eye
  PanoramaColour colour{}, joint{};
};

struct PanoramaPlace {
  PanoramaColour sky{96, 144, 224};
  PanoramaColour ground{72, 96, 48};
  bool skyFade = false;  // the sky blends from `horizon` up to `sky`
  PanoramaColour horizon{};
  int clouds = 0;
  PanoramaColour cloud{255, 255, 255};
  float hills = 0;  // degrees above the horizon at their highest; 0: none
  PanoramaColour hill{};
  PanoramaSurface floor;  // one unit below the eye
  PanoramaSurface walls;  // a square room's walls, up to two units above the eye
  std::vector<PanoramaMarker> markers;
};

// False with a message naming the line for a statement it does not know or a bad number.
bool ParsePanoramaPlace(const std::string& text, PanoramaPlace& place, std::string& error);
// Face k (panorama order) as rows of blue, green, red, top first.
std::vector<std::uint8_t> RenderPanoramaFace(const PanoramaPlace& place, std::uint32_t face,
                                             std::uint32_t side);
// The direction (unit length, camera space: x right, y down, z ahead) through the centre of
// texel (x, y) of face k of a cube of `side` pixels, and the direction of a yaw and pitch in
// degrees; shared with the sprite generator so markers land alike.
std::array<float, 3> PanoramaTexelDirection(std::uint32_t face, std::uint32_t side, std::uint32_t x,
                                            std::uint32_t y);
std::array<float, 3> PanoramaDirection(float yawDegrees, float pitchDegrees);
// The whole file; empty when a face does not compress.
std::string BuildPanoramaFile(const PanoramaPlace& place, std::uint32_t side, int quality = 90);
