// picture_gen: makes a demo JPEG background, a vertical ramp of colour, from a description in
// the movies' form (frames, fps and sound are not read).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/picture/jpeg.h"
#include "tools/movie_gen.h"
#include "tools/output_file.h"

namespace {

constexpr char kUsage[] = "usage: picture_gen INPUT.picture OUTPUT.jpg\n";
constexpr char kHelp[] =
    "INPUT: \"key = value\" lines ('#' starts a comment):\n"
    "  width, height     the picture's size, 1 to 4096 (default 320 x 240)\n"
    "  from, to          r,g,b of the top and the bottom row; the rows ramp between them\n"
    "                    (default 0,0,0 to 255,255,255)\n";
constexpr int kQuality = 90;

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "%s(picture_gen --help describes INPUT)\n", kUsage);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MovieDescription picture;
  std::string error = in ? "" : "cannot open";
  if (error.empty()) ParseMovieDescription(text, &picture, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "picture_gen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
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
  const std::string jpeg = platform::JpegCompress(
      reinterpret_cast<const std::uint8_t*>(rgb.data()), picture.width, picture.height,
      std::size_t(picture.width) * 3, platform::JpegColor::kRgb, kQuality);
  if (jpeg.empty()) {
    std::fprintf(stderr, "picture_gen: %s: cannot compress\n", argv[1]);
    return 1;
  }
  if (!WriteOutputFile(argv[2], jpeg, &error)) {
    std::fprintf(stderr, "picture_gen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
