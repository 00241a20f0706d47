// movie_gen: makes a demo HNM movie from a description and a WAV.
#include "tools/movie_gen.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/wav_writer.h"
#include "tools/output_file.h"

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

std::string ReadAll(const std::filesystem::path& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = in.is_open();
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "%s(movie_gen --help describes INPUT)\n", kUsage);
    return 2;
  }
  bool ok = false;
  const std::string text = ReadAll(argv[1], &ok);
  MovieDescription movie;
  std::string error = ok ? "" : "cannot open";
  if (ok && ParseMovieDescription(text, &movie, &error)) error.clear();
  std::vector<std::int16_t> samples;
  WavFile header;
  if (error.empty() && !movie.sound.empty()) {
    const auto wavPath = std::filesystem::path(argv[1]).parent_path() / movie.sound;
    const std::string wav = ReadAll(wavPath, &ok);
    std::string data;
    if (!ok) {
      error = wavPath.string() + ": cannot open";
    } else if (!ReadWav(wav, &header, &data, &error)) {
      error = wavPath.string() + ": " + error;
    } else if (header.bits != 16) {
      error = wavPath.string() + ": not 16-bit";
    } else {
      samples.resize(data.size() / 2);
      std::memcpy(samples.data(), data.data(), samples.size() * 2);
    }
  }
  std::string hnm;
  if (error.empty()) hnm = BuildMovie(movie, samples, header.channels, header.rate, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "movie_gen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!WriteOutputFile(argv[2], hnm, &error)) {
    std::fprintf(stderr, "movie_gen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
