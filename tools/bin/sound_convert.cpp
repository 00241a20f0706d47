// sound_convert: makes the game's .ogg and .apc sounds from a 16-bit PCM WAV file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/apc_writer.h"
#include "tools/ogg_writer.h"
#include "tools/output_file.h"
#include "tools/wav_writer.h"

namespace {

constexpr char kUsage[] = "usage: sound_convert INPUT.wav OUTPUT.ogg|OUTPUT.apc\n";
constexpr char kHelp[] =
    "Encodes INPUT as Ogg Vorbis or as APC (IMA ADPCM), chosen by OUTPUT's extension.\n"
    "\n"
    "INPUT: RIFF WAVE, PCM, 16 bits, mono or stereo, any rate Vorbis takes.\n";

bool EndsWith(const std::string& text, const char* tail) {
  const std::size_t size = std::strlen(tail);
  return text.size() >= size && text.compare(text.size() - size, size, tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "%s(sound_convert --help describes INPUT)\n", kUsage);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WavFile header;
  std::string data, error;
  const bool read =
      in.is_open() ? ReadWav(file, &header, &data, &error) : (error = "cannot open", false);
  if (read && (header.bits != 16 || header.channels < 1 || header.channels > 2)) {
    error = "not 16-bit mono or stereo";
  } else if (read && header.rate == 0) {
    error = "sample rate 0";
  }
  if (!error.empty()) {
    std::fprintf(stderr, "sound_convert: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::vector<std::int16_t> samples(data.size() / 2);
  std::memcpy(samples.data(), data.data(), samples.size() * 2);
  const std::string output = argv[2];
  std::string encoded;
  if (EndsWith(output, ".ogg")) {
    encoded = EncodeOgg(samples, header.channels, header.rate);
  } else if (EndsWith(output, ".apc")) {
    ApcFile apc;
    apc.rate = header.rate;
    apc.stereo = header.channels == 2;
    encoded = EncodeApc(apc, samples).file;
  } else {
    std::fprintf(stderr, "sound_convert: %s: the extension must be .ogg or .apc\n", argv[2]);
    return 2;
  }
  if (encoded.empty()) {
    std::fprintf(stderr, "sound_convert: %s: cannot encode\n", argv[1]);
    return 1;
  }
  if (!WriteOutputFile(output, encoded, &error)) {
    std::fprintf(stderr, "sound_convert: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
