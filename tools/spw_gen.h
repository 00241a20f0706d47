#pragma once
// Renders an animated marker onto the faces of a cube panorama as an SPW sprite file: one frame
// group per animation frame, in each group a piece for every face the marker covers, placed on
// its face by its hot spot. The geometry is the panorama generator's, so a marker at the same
// yaw, pitch and size covers the same texels as one painted into a JP6 place.
//
// Description, one statement a line ('#' starts a comment):
//   marker YAW PITCH SIZE R G B   (degrees, as the panorama generator's markers)
//   frames N                      (1 to 256 frame groups, 8 by default)
//   step DYAW DPITCH DSIZE        (what each frame adds to the marker, 0 0 0 by default)
#include <array>
#include <cstdint>
#include <string>

struct SpwMarkerAnimation {
  float yaw = 0, pitch = 0, size = 10;
  std::array<std::uint8_t, 3> rgb{255, 255, 255};
  std::uint32_t frames = 8;
  float stepYaw = 0, stepPitch = 0, stepSize = 0;
};

// False with a message naming the line for a statement it does not know or a bad number.
bool ParseSpwMarkerAnimation(const std::string& text, SpwMarkerAnimation& animation,
                             std::string& error);
// The SPW file for faces of `side` pixels.
std::string BuildSpwMarkerFile(const SpwMarkerAnimation& animation, std::uint32_t side);
