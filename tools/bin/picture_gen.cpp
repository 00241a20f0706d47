// picture_gen: makes a demo JPEG background, a vertical ramp of colour, from a description in
// the movies' form (frames, fps and sound are not read).
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/picture/jpeg.h"
#include "tools/description_tool.h"
#include "tools/movie_gen.h"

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
  const DescriptionTool tool{
      "picture_gen",
      kUsage,
      kHelp,
      "INPUT",
      [](const std::string& text, std::uint32_t, std::string& bytes, std::string& error) {
        MovieDescription picture;
        if (!ParseMovieDescription(text, &picture, &error)) return false;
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
        bytes = platform::JpegCompress(
            reinterpret_cast<const std::uint8_t*>(rgb.data()), picture.width, picture.height,
            std::size_t(picture.width) * 3, platform::JpegColor::kRgb, kQuality);
        if (bytes.empty()) error = "cannot compress";
        return !bytes.empty();
      },
      false};
  return RunDescriptionTool(tool, argc, argv);
}
