// spw_gen: renders an animated marker into an SPW sprite of cube-face pieces; --help describes it.
#include "tools/spw_gen.h"

#include <cstdint>
#include <string>

#include "tools/description_tool.h"

namespace {

constexpr char kUsage[] = "usage: spw_gen MARKER OUTPUT.spw [FACE_SIZE]\n";
constexpr char kHelp[] =
    "Renders an animated marker onto the six faces of a cube (FACE_SIZE pixels square, 768 by\n"
    "default, 1 to 1024) as an SPW sprite: one frame group per frame, one piece per covered face.\n"
    "\n"
    "MARKER holds one statement a line; '#' starts a comment:\n"
    "  marker YAW PITCH SIZE R G B    the spot in degrees, as panorama_gen's markers\n"
    "  frames N                       frame groups, 1 to 256 (8 by default)\n"
    "  step DYAW DPITCH DSIZE         what each frame adds to the spot\n";

}  // namespace

int main(int argc, char** argv) {
  // The trailing flag the other tools pass is omitted here, so it keeps its default. `side` is the
  // face size passed in, which the help puts at 1 to 1024 and 768 by default.
  const DescriptionTool tool{
      "spw_gen", kUsage, kHelp, "MARKER",
      [](const std::string& text, std::uint32_t side, std::string& bytes, std::string& error) {
        SpwMarkerAnimation description;
        // Parsing may refuse the description with `error` set. Once it has parsed,
        // BuildSpwMarkerFile's output is not checked and the lambda reports success.
        if (!ParseSpwMarkerAnimation(text, description, error)) return false;
        bytes = BuildSpwMarkerFile(description, side);
        return true;
      }};
  return RunDescriptionTool(tool, argc, argv);
}
