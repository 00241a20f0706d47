/*
 * Turns a marker description into an SPW sprite. ParseSpwMarkerAnimation fills a
 * SpwMarkerAnimation from statements. BuildSpwMarkerFile then steps the marker's yaw, pitch and
 * size once per frame and asks FacePiece for each face's piece. FacePiece tests each texel's
 * direction against the marker's cone, as the panorama generator does, and encodes the covered box
 * as rows of skip and copy runs. Covered texels carry the value 1, the second entry of the palette
 * {0, colour} the file is built with.
 */
#include "tools/spw_gen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/description_tool.h"
#include "tools/panorama_gen.h"
#include "tools/vyx_builder.h"

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;
// Upper bound of the frames statement; larger counts are refused by the parse.
constexpr std::uint32_t kMaxFrames = 256;

// The piece of one face: the rows of the marker's bounding box, transparent outside it.
CVyxSlot FacePiece(const std::array<float, 3>& centre, float cosine, std::uint32_t face,
                   std::uint32_t side) {
  // One flag per texel, so the second pass can run-length the rows without computing directions
  // again.
  std::vector<std::uint8_t> covered(std::size_t{side} * side);
  int left = int(side), top = int(side), right = -1, bottom = -1;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const std::array<float, 3> d = PanoramaTexelDirection(face, side, x, y);
      // A texel is covered when the cosine of its angle to the centre is at least the cosine of
      // half the marker's size, that is, when it lies inside the cone.
      if (d[0] * centre[0] + d[1] * centre[1] + d[2] * centre[2] < cosine) continue;
      covered[std::size_t{y} * side + x] = 1;
      left = std::min(left, int(x));
      right = std::max(right, int(x));
      top = std::min(top, int(y));
      bottom = std::max(bottom, int(y));
    }
  }
  // No texel of this face is covered, so its slot stays empty.
  if (right < 0) return std::nullopt;
  const int width = right - left + 1;
  std::vector<CVyxRow> rows;
  for (int y = top; y <= bottom; ++y) {
    CVyxRow row;
    int x = left;
    while (x <= right) {
      const bool on = covered[std::size_t(y) * side + std::size_t(x)] != 0;
      int run = 0;
      // The run grows while texels keep the same covered state; a box row 0 1 1 0 gives skip 1,
      // copy 2, skip 1.
      while (x + run <= right && (covered[std::size_t(y) * side + std::size_t(x + run)] != 0) == on)
        ++run;
      row.push_back(on ? CVyxRun::Copy(std::vector<std::uint32_t>(std::size_t(run), 1))
                       : CVyxRun::Skip(run));
      x += run;
    }
    rows.push_back(row);
  }
  // The library draws a piece at minus its hot spot.
  return CVyxFrame::Of(width, rows, -left, -top);
}

}  // namespace

bool ParseSpwMarkerAnimation(const std::string& text, SpwMarkerAnimation& animation,
                             std::string& error) {
  return ReadStatements(
      text,
      [&](const std::string& keyword, std::istream& words) {
        if (keyword == "marker") {
          int r = 0, g = 0, b = 0;
          const bool ok =
              (words >> animation.yaw >> animation.pitch >> animation.size >> r >> g >> b) &&
              animation.size > 0 && r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255;
          animation.rgb = {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
          return ok;
        }
        if (keyword == "frames") {
          long frames = 0;
          // Read as a long so that a negative or huge number fails the range test instead of
          // wrapping in the unsigned field.
          const bool ok = (words >> frames) && frames >= 1 && frames <= long(kMaxFrames);
          animation.frames = std::uint32_t(frames);
          return ok;
        }
        // The step values take no range test; a negative stepSize shrinks the marker from frame to
        // frame.
        if (keyword == "step")
          return bool(words >> animation.stepYaw >> animation.stepPitch >> animation.stepSize);
        return false;
      },
      error);
}

std::string BuildSpwMarkerFile(const SpwMarkerAnimation& animation, std::uint32_t side) {
  std::vector<CVyxGroup> groups;
  for (std::uint32_t f = 0; f < animation.frames; ++f) {
    // Size is floored at 0.1 degree: with size 10 and stepSize -2, frame 5 would come to 0 and is
    // drawn at 0.1.
    const float size = std::max(animation.size + animation.stepSize * float(f), 0.1f);
    const std::array<float, 3> centre =
        PanoramaDirection(animation.yaw + animation.stepYaw * float(f),
                          animation.pitch + animation.stepPitch * float(f));
    const float cosine = std::cos(size * 0.5f * kDegrees);
    CVyxGroup group{};
    for (std::uint32_t face = 0; face < group.size(); ++face)
      group[face] = FacePiece(centre, cosine, face, side);
    groups.push_back(group);
  }
  // Packs the colour as 0xRRGGBB, so (255, 128, 0) becomes 0xFF8000.
  const std::uint32_t colour = std::uint32_t{animation.rgb[0]} << 16 |
                               std::uint32_t{animation.rgb[1]} << 8 | animation.rgb[2];
  return BuildVyxFile("SPWZELK ", {vyx::flag::kRows | vyx::flag::kIndexStream |
                                       vyx::flag::kPalette32 | vyx::flag::kGrouped,
                                   {0, colour},
                                   {},
                                   groups});
}
