// spw_gen: renders an animated marker into an SPW sprite of cube-face pieces; --help describes it.
#include "tools/spw_gen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "%s(spw_gen --help describes MARKER)\n", kUsage);
    return 2;
  }
  const long side = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 768;
  if (side < 1 || side > 1024) {
    std::fprintf(stderr, "spw_gen: face size %s is not 1 to 1024\n", argv[3]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "spw_gen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  SpwMarkerAnimation animation;
  std::string error;
  if (!ParseSpwMarkerAnimation(text.str(), animation, error)) {
    std::fprintf(stderr, "spw_gen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string file = BuildSpwMarkerFile(animation, static_cast<std::uint32_t>(side));
  std::ofstream out(argv[2], std::ios::binary);
  if (file.empty() || !(out << file) || !out.flush()) {
    std::fprintf(stderr, "spw_gen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
