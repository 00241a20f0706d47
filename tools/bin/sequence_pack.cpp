// sequence_pack: builds an input sequence file (the recorded input the program replays) from a
// text source; --help describes the source format.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tools/input_sequence_writer.h"
#include "tools/output_file.h"

namespace {

constexpr char kUsage[] = "usage: sequence_pack SOURCE SEQUENCE\n";
constexpr char kHelp[] =
    "Builds an input sequence file (16-byte records ending with a record of type 0, replayed by\n"
    "the program's --replay and the script function PlaySequence) from SOURCE.\n"
    "\n"
    "SOURCE holds one step a line; '#' starts a comment:\n"
    "  wait MS                  the next steps come MS milliseconds later\n"
    "  move X Y                 the mouse to X, Y of the 800 x 600 replay area\n"
    "  press left|right         a mouse button down\n"
    "  release left|right       a mouse button up\n"
    "  click left|right         a press, 100 ms, a release\n"
    "  key down|up KEY          KEY: a key index (1 to 123), or space, escape, enter\n"
    "The sequence first moves the mouse to the top-left corner.\n"
    "\n"
    "Example:\n"
    "  wait 500\n"
    "  move 400 300\n"
    "  click right\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "%s(sequence_pack --help describes SOURCE)\n", kUsage);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sequence_pack: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string error;
  const std::optional<std::string> sequence = BuildInputSequence(source, &error);
  if (!sequence) {
    std::fprintf(stderr, "sequence_pack: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!WriteOutputFile(argv[2], *sequence, &error)) {
    std::fprintf(stderr, "sequence_pack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
