// panorama_gen: renders a place description into a JP6 panorama; --help describes the text.
#include "tools/panorama_gen.h"

#include <cstdint>
#include <string>

#include "tools/description_tool.h"

namespace {

constexpr char kUsage[] = "usage: panorama_gen PLACE OUTPUT.jp6 [FACE_SIZE]\n";
constexpr char kHelp[] =
    "Renders the six faces of a place (FACE_SIZE pixels square, 768 by default, 1 to 1024) into\n"
    "a version-2.1 JP6 panorama with an opaque alpha plane.\n"
    "\n"
    "PLACE holds one statement a line; '#' starts a comment:\n"
    "  sky R G B                      colour above the horizon\n"
    "  ground R G B                   colour below it\n"
    "  marker YAW PITCH SIZE R G B    a round spot, in degrees: yaw to the right, pitch up,\n"
    "                                 SIZE its angular diameter\n"
    "A marker at yaw 0, pitch 0 shows at the centre of the view ahead.\n";

}  // namespace

int main(int argc, char** argv) {
  const DescriptionTool tool{
      "panorama_gen", kUsage, kHelp, "PLACE",
      [](const std::string& text, std::uint32_t side, std::string& bytes, std::string& error) {
        PanoramaPlace description;
        if (!ParsePanoramaPlace(text, description, error)) return false;
        bytes = BuildPanoramaFile(description, side);
        return true;
      }};
  return RunDescriptionTool(tool, argc, argv);
}
