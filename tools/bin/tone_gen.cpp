// tone_gen: makes a short sound effect, a fading sine tone, as a WAV file; --help describes it.
#include "tools/tone_gen.h"

#include <cstdint>
#include <string>

#include "tools/description_tool.h"

namespace {

constexpr char kUsage[] = "usage: tone_gen TONE OUTPUT.wav\n";
constexpr char kHelp[] =
    "Writes a 16-bit mono PCM WAV of a sine tone that fades out to silence.\n"
    "\n"
    "TONE holds one statement a line; '#' starts a comment:\n"
    "  tone HERTZ MILLISECONDS AMPLITUDE   20 to 20000 Hz, 1 to 10000 ms, up to 1 (full scale)\n"
    "  rate N                              8000 to 48000 frames a second (22050 by default)\n";

}  // namespace

int main(int argc, char** argv) {
  const DescriptionTool tool{
      "tone_gen",
      kUsage,
      kHelp,
      "TONE",
      [](const std::string& text, std::uint32_t, std::string& bytes, std::string& error) {
        ToneDescription tone;
        // A refused description stops here with `error` set and `bytes` untouched.
        if (!ParseToneDescription(text, tone, error)) return false;
        // BuildToneWav makes the complete WAV file from the parsed tone, and its result is not
        // checked before success is reported.
        bytes = BuildToneWav(tone);
        return true;
      },
      false};
  return RunDescriptionTool(tool, argc, argv);
}
