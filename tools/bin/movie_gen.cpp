// movie_gen: makes a demo HNM movie from a description and a WAV.
#include "tools/movie_gen.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/description_tool.h"
#include "tools/wav_writer.h"

namespace {

constexpr char kUsage[] = "usage: movie_gen INPUT.movie OUTPUT.hnm\n";
constexpr char kHelp[] =
    "INPUT: \"key = value\" lines ('#' starts a comment):\n"
    "  width, height     the picture's size (320 x 240)\n"
    "  frames, fps       the frame count (30) and rate (15, or a divisor of 200)\n"
    "  from, to          r,g,b of the first and the last frame; the frames ramp between them\n"
    "  sound             a 16-bit WAV beside INPUT (none: a silent movie); its rate must be a\n"
    "                    multiple of fps\n"
    "  codec             ogg (default) or apc\n";

// ok reports whether the file opened; a stream that did not open yields an empty string.
std::string ReadAll(const std::filesystem::path& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = in.is_open();
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  // The sound file is named relative to the description's folder.
  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]).parent_path() : std::filesystem::path();
  const DescriptionTool tool{
      "movie_gen",
      kUsage,
      kHelp,
      "INPUT",
      [&folder](const std::string& text, std::uint32_t, std::string& bytes, std::string& error) {
        MovieDescription movie;
        // A parse failure leaves its reason in error; on success error is cleared, since from here
        // on only an empty error means success.
        if (!ParseMovieDescription(text, &movie, &error)) return false;
        error.clear();
        std::vector<std::int16_t> samples;
        WavFile header;
        // Without a sound, samples stay empty and header keeps its defaults, which are what
        // BuildMovie then gets for channels and rate.
        if (!movie.sound.empty()) {
          const std::filesystem::path wavPath = folder / movie.sound;
          bool ok = false;
          const std::string wav = ReadAll(wavPath, &ok);
          std::string data;
          if (!ok) {
            error = wavPath.string() + ": cannot open";
          } else if (!ReadWav(wav, &header, &data, &error)) {
            error = wavPath.string() + ": " + error;
          } else if (header.bits != 16) {
            error = wavPath.string() + ": not 16-bit";
          }
          // Only one check's message is kept: a file that does not open is never parsed, and the
          // bit depth is checked only after a good parse.
          if (!error.empty()) return false;
          // Two bytes make one sample, copied as they lie in the data: 10 bytes give 5 samples,
          // and an 11th byte would be dropped.
          samples.resize(data.size() / 2);
          std::memcpy(samples.data(), data.data(), samples.size() * 2);
        }
        // BuildMovie's result is kept even on failure; success is judged by error alone.
        bytes = BuildMovie(movie, samples, header.channels, header.rate, &error);
        return error.empty();
      },
      false};
  return RunDescriptionTool(tool, argc, argv);
}
