// panorama_gen: renders a place description into a JP6 panorama; --help describes the text.
#include "tools/panorama_gen.h"

#include <cstdint>
#include <string>

#include "tools/description_tool.h"

namespace {

// FACE_SIZE is optional; the help gives its default and range.
constexpr char kUsage[] = "usage: panorama_gen PLACE OUTPUT.jp6 [FACE_SIZE]\n";
// The statements are only described here; reading them is ParsePanoramaPlace's job.
constexpr char kHelp[] =
    "Renders the six faces of a place (FACE_SIZE pixels square, 768 by default, 1 to 1024) into\n"
    "a version-2.1 JP6 panorama with an opaque alpha plane.\n"
    "\n"
    "PLACE holds one statement a line; '#' starts a comment:\n"
    "  sky R G B                      colour above the horizon (at the zenith with skyfade)\n"
    "  ground R G B                   colour below it\n"
    "  skyfade R G B                  the sky's colour at the horizon, fading up to sky's\n"
    "  clouds COUNT R G B             COUNT soft clouds (0 to 64) on a plane above\n"
    "  hills HEIGHT R G B             a range of hills along the horizon, HEIGHT degrees high\n"
    "  floor tiles|bricks|planks SIZE R G B R G B\n"
    "                                 a floor one unit below the eye, out to 14 units: tiles or\n"
    "                                 bricks SIZE units, or planks SIZE wide, of the first colour\n"
    "                                 with joints of the second\n"
    "  walls tiles|bricks|planks SIZE DISTANCE R G B R G B\n"
    "                                 a square room's walls DISTANCE units away, from the floor\n"
    "                                 to two units above the eye, patterned as a floor is; sky's\n"
    "                                 colour above them\n"
    "  marker YAW PITCH SIZE R G B    a round spot, in degrees: yaw to the right, pitch up,\n"
    "                                 SIZE its angular diameter\n"
    "A marker at yaw 0, pitch 0 shows at the centre of the view ahead.\n";

}  // namespace

int main(int argc, char** argv) {
  // No last member is given here, unlike in the movie and picture tools, so it takes its default.
  const DescriptionTool tool{
      "panorama_gen", kUsage, kHelp, "PLACE",
      [](const std::string& text, std::uint32_t side, std::string& bytes, std::string& error) {
        PanoramaPlace description;
        // Parse errors come back in error; the build itself has no failure path here, so any
        // description that parses becomes a file.
        if (!ParsePanoramaPlace(text, description, error)) return false;
        bytes = BuildPanoramaFile(description, side);
        return true;
      }};
  // The exit code is RunDescriptionTool's.
  return RunDescriptionTool(tool, argc, argv);
}
