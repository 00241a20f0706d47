// sequence_pack: builds an input sequence file (the recorded input the program replays) from a
// text source; --help describes the source format.
#include <cstdint>
#include <optional>
#include <string>

#include "tools/description_tool.h"
#include "tools/input_sequence_writer.h"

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
  // The lambda gets the SOURCE file's text and fills `bytes` with the packed sequence. It ignores
  // the unsigned argument, and the last field of the tool is false.
  const DescriptionTool tool{
      "sequence_pack",
      kUsage,
      kHelp,
      "SOURCE",
      [](const std::string& text, std::uint32_t, std::string& bytes, std::string& error) {
        // An empty result means BuildInputSequence refused the source, and the reason has been
        // written into `error`.
        const std::optional<std::string> sequence = BuildInputSequence(text, &error);
        // `bytes` is set only on success, so a refused source leaves it as the caller passed it,
        // and the false return carries the refusal.
        if (sequence) bytes = *sequence;
        return sequence.has_value();
      },
      false};
  return RunDescriptionTool(tool, argc, argv);
}
