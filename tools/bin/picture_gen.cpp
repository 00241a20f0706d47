// picture_gen: makes a demo JPEG background, a vertical ramp of colour, from a description in
// the movies' form (frames, fps and sound are not read), with frames that show where a place's
// zones are.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/picture/jpeg.h"
#include "tools/description_tool.h"
#include "tools/movie_gen.h"

namespace {

constexpr char kUsage[] = "usage: picture_gen INPUT.picture OUTPUT.jpg\n";
constexpr char kHelp[] =
    "INPUT: \"key = value\" lines ('#' starts a comment):\n"
    "  width, height     the picture's size, 1 to 4096 (default 320 x 240)\n"
    "  from, to          r,g,b of the top and the bottom row; the rows ramp between them\n"
    "                    (default 0,0,0 to 255,255,255)\n"
    "  zone              left,top,right,bottom,r,g,b: a frame of that colour drawn just inside\n"
    "                    the rectangle (pixels, right and bottom excluded), where a zone is;\n"
    "                    as many as wanted\n"
    "  fill              left,top,right,bottom,r,g,b: the rectangle filled with that colour\n"
    "                    (a shape of the picture: a pot, a flame); drawn in their order,\n"
    "                    before the zones' frames\n";
constexpr int kQuality = 90;
constexpr int kFrameInset = 8;  // the zone's own edge stays the ramp's
constexpr int kFrameWidth = 3;

struct ZoneFrame {
  int left, top, right, bottom;
  std::uint8_t rgb[3];
  bool filled;  // a "fill" line: the whole rectangle
};

// Takes the "zone" and "fill" lines out of the text; false with the line's number on a bad one.
bool TakeZones(std::string& text, std::vector<ZoneFrame>* zones, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  std::string rest;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const std::string entry = line.substr(0, line.find('#'));
    const std::size_t key = entry.find_first_not_of(" \t");
    const bool filled = key != std::string::npos && entry.compare(key, 4, "fill") == 0;
    if (key == std::string::npos || (!filled && entry.compare(key, 4, "zone") != 0)) {
      rest += line + "\n";
      continue;
    }
    const std::size_t equals = entry.find('=', key + 4);
    int v[7];
    char end = 0;
    const bool read = equals != std::string::npos &&
                      entry.find_first_not_of(" \t", key + 4) == equals &&
                      std::sscanf(entry.c_str() + equals + 1, "%d , %d , %d , %d , %d , %d , %d %c",
                                  &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &end) == 7;
    bool good = read && v[0] >= 0 && v[1] >= 0 && v[0] < v[2] && v[1] < v[3] && v[2] <= 4096 &&
                v[3] <= 4096;
    for (int i = 4; i < 7; ++i) good = good && v[i] >= 0 && v[i] <= 255;
    if (!good) {
      *error = "line " + std::to_string(number) + ": bad entry \"" + line + "\"";
      return false;
    }
    zones->push_back({v[0],
                      v[1],
                      v[2],
                      v[3],
                      {std::uint8_t(v[4]), std::uint8_t(v[5]), std::uint8_t(v[6])},
                      filled});
    rest += "\n";  // the other lines keep their numbers
  }
  text = rest;
  return true;
}

// The frame's band: inside the rectangle by the inset, the frame's width thick; a fill takes
// the whole rectangle.
void DrawZone(const ZoneFrame& zone, int width, int height, std::string& rgb) {
  const int inset = zone.filled ? 0 : kFrameInset;
  const int left = zone.left + inset, top = zone.top + inset;
  const int right = zone.right - inset, bottom = zone.bottom - inset;
  for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
      const bool band = zone.filled || x < left + kFrameWidth || x >= right - kFrameWidth ||
                        y < top + kFrameWidth || y >= bottom - kFrameWidth;
      if (band)
        std::memcpy(&rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3], zone.rgb, 3);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const DescriptionTool tool{
      "picture_gen",
      kUsage,
      kHelp,
      "INPUT",
      [](const std::string& input, std::uint32_t, std::string& bytes, std::string& error) {
        std::string text = input;
        std::vector<ZoneFrame> zones;
        MovieDescription picture;
        if (!TakeZones(text, &zones, &error) || !ParseMovieDescription(text, &picture, &error))
          return false;
        // The ramp runs down the rows: one "frame" per row.
        picture.frames = picture.height;
        std::string rgb(std::size_t(picture.width) * picture.height * 3, '\0');
        for (int row = 0; row < picture.height; ++row) {
          std::uint8_t colour[3];
          MovieFrameColour(picture, row, colour);
          for (int x = 0; x < picture.width; ++x) {
            std::memcpy(&rgb[(std::size_t(row) * picture.width + x) * 3], colour, 3);
          }
        }
        // Shapes first, in their order; the zones' frames over them.
        std::stable_partition(zones.begin(), zones.end(),
                              [](const ZoneFrame& zone) { return zone.filled; });
        for (const ZoneFrame& zone : zones) DrawZone(zone, picture.width, picture.height, rgb);
        bytes = platform::JpegCompress(
            reinterpret_cast<const std::uint8_t*>(rgb.data()), picture.width, picture.height,
            std::size_t(picture.width) * 3, platform::JpegColor::kRgb, kQuality);
        if (bytes.empty()) error = "cannot compress";
        return !bytes.empty();
      },
      false};
  return RunDescriptionTool(tool, argc, argv);
}
