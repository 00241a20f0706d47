#pragma once
// Renders the six faces of a place from a short description into a version-2.1 JP6 file with an
// opaque "AL" plane: a sky above the horizon, a ground below it and round coloured markers placed
// by yaw, pitch and angular size. Texel directions follow the panorama cube's corners and texture
// coordinates, so a marker at yaw 0, pitch 0 shows at the screen centre under the identity view.
//
// Description, one statement a line ('#' starts a comment):
//   sky R G B
//   ground R G B
//   marker YAW PITCH SIZE R G B   (degrees: yaw positive to the right, pitch positive upwards)
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PanoramaMarker {
  float yaw = 0, pitch = 0, size = 10;
  std::array<std::uint8_t, 3> rgb{};
};

struct PanoramaPlace {
  std::array<std::uint8_t, 3> sky{96, 144, 224};
  std::array<std::uint8_t, 3> ground{72, 96, 48};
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
