// panorama_gen: renders a place description into a JP6 panorama; --help describes the text.
#include "tools/panorama_gen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "%s(panorama_gen --help describes PLACE)\n", kUsage);
    return 2;
  }
  const long side = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 768;
  if (side < 1 || side > 1024) {
    std::fprintf(stderr, "panorama_gen: face size %s is not 1 to 1024\n", argv[3]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "panorama_gen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  PanoramaPlace place;
  std::string error;
  if (!ParsePanoramaPlace(text.str(), place, error)) {
    std::fprintf(stderr, "panorama_gen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string file = BuildPanoramaFile(place, static_cast<std::uint32_t>(side));
  std::ofstream out(argv[2], std::ios::binary);
  if (file.empty() || !(out << file) || !out.flush()) {
    std::fprintf(stderr, "panorama_gen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
