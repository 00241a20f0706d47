// sound_convert: makes the game's .ogg and .apc sounds from a 16-bit PCM WAV file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/apc_writer.h"
#include "tools/description_tool.h"
#include "tools/ogg_writer.h"
#include "tools/wav_writer.h"

namespace {

constexpr char kUsage[] = "usage: sound_convert INPUT.wav OUTPUT.ogg|OUTPUT.apc\n";
constexpr char kHelp[] =
    "Encodes INPUT as Ogg Vorbis or as APC (IMA ADPCM), chosen by OUTPUT's extension.\n"
    "\n"
    "INPUT: RIFF WAVE, PCM, 16 bits, mono or stereo, any rate Vorbis takes.\n";

// True when `text` ends with `tail`. The size test runs first so that `compare` never starts
// before the string: "a.ogg" against ".ogg" compares from position 1, and an empty text gives
// false.
bool EndsWith(const std::string& text, const char* tail) {
  const std::size_t size = std::strlen(tail);
  return text.size() >= size && text.compare(text.size() - size, size, tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The output's extension chooses the codec: any other is a usage error.
  const std::string output = argc == 3 ? argv[2] : "";
  // The lambda below captures `ogg`, and a .apc output leaves it false. With any argument count
  // but three, `output` is empty and the extension check is skipped.
  const bool ogg = EndsWith(output, ".ogg");
  if (argc == 3 && !ogg && !EndsWith(output, ".apc")) {
    std::fprintf(stderr, "sound_convert: %s: the extension must be .ogg or .apc\n", argv[2]);
    // A bad extension exits with 2 before the input is read.
    return 2;
  }
  const DescriptionTool tool{
      "sound_convert",
      kUsage,
      kHelp,
      "INPUT",
      [ogg](const std::string& file, std::uint32_t, std::string& bytes, std::string& error) {
        WavFile header;
        std::string data;
        if (!ReadWav(file, &header, &data, &error)) return false;
        if (header.bits != 16 || header.channels < 1 || header.channels > 2) {
          error = "not 16-bit mono or stereo";
          return false;
        }
        if (header.rate == 0) {
          error = "sample rate 0";
          return false;
        }
        // Each sample is two bytes taken in the host's byte order, and an odd trailing byte is
        // dropped: 11 data bytes give 5 samples. Stereo samples stay interleaved as the WAV data
        // holds them.
        std::vector<std::int16_t> samples(data.size() / 2);
        std::memcpy(samples.data(), data.data(), samples.size() * 2);
        if (ogg) {
          bytes = EncodeOgg(samples, header.channels, header.rate);
        } else {
          // APC takes only the rate and a stereo flag, and the `file` member of EncodeApc's result
          // holds the bytes.
          ApcFile apc;
          apc.rate = header.rate;
          apc.stereo = header.channels == 2;
          bytes = EncodeApc(apc, samples).file;
        }
        // An empty output from either encoder is reported as a failure.
        if (bytes.empty()) error = "cannot encode";
        return !bytes.empty();
      },
      false};
  return RunDescriptionTool(tool, argc, argv);
}
