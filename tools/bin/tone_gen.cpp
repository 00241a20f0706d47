// tone_gen: makes a short sound effect, a fading sine tone, as a WAV file; --help describes it.
#include "tools/tone_gen.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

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
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "%s(tone_gen --help describes TONE)\n", kUsage);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ToneDescription tone;
  std::string error = in ? "" : "cannot open";
  if (error.empty()) ParseToneDescription(text, tone, error);
  if (!error.empty()) {
    std::fprintf(stderr, "tone_gen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string wav = BuildToneWav(tone);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(wav.data(), std::streamsize(wav.size()));
  if (!out) {
    std::fprintf(stderr, "tone_gen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
