/*
 * Reads a movie description and turns it into an HNM file. ParseMovieDescription fills a
 * MovieDescription line by line from "key = value" text, keeping defaults for keys not given.
 * BuildMovie then checks the frame rate, encodes the whole sound once with the chosen codec and
 * cuts it per frame, and builds one frame record per picture: a JPEG of one flat colour from
 * MovieFrameColour, plus that frame's sound chunk. The header's timing and audio flag come from
 * the same description.
 */
#include "tools/movie_gen.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tools/apc_writer.h"
#include "tools/hnm_writer.h"
#include "tools/ogg_writer.h"

namespace {

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  // Cuts blanks and carriage returns at both ends; a text of blanks only gives an empty string.
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool ParseNumber(const std::string& value, int low, int high, int* out) {
  char* end = nullptr;
  const long number = std::strtol(value.c_str(), &end, 10);
  // Rejects empty text, anything after the digits and values outside low..high, so "12px" fails,
  // and so does "0" with a low of 1.
  if (value.empty() || *end != '\0' || number < low || number > high) return false;
  *out = static_cast<int>(number);
  return true;
}

bool ParseColour(const std::string& value, std::uint8_t rgb[3]) {
  int r, g, b;
  char tail;
  // The trailing %c only matches when something besides blanks follows the third number, so a
  // count of exactly 3 means nothing does: "10, 20,30" passes and "10,20,30x" fails.
  if (std::sscanf(value.c_str(), "%d , %d , %d %c", &r, &g, &b, &tail) != 3) return false;
  for (const int c : {r, g, b}) {
    if (c < 0 || c > 255) return false;
  }
  rgb[0] = std::uint8_t(r), rgb[1] = std::uint8_t(g), rgb[2] = std::uint8_t(b);
  return true;
}

}  // namespace

bool ParseMovieDescription(const std::string& text, MovieDescription* movie, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    // Drops everything from the first '#' on, then the surrounding blanks.
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const auto equals = line.find('=');
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = equals == std::string::npos ? "" : Trim(line.substr(equals + 1));
    int number = 0;
    // A line without '=' is bad whatever its key.
    bool good = equals != std::string::npos;
    if (!good) {
    } else if (key == "width" || key == "height" || key == "frames") {
      good = ParseNumber(value, 1, key == "frames" ? 65535 : 4096, &number);
      (key == "width"    ? movie->width
       : key == "height" ? movie->height
                         : movie->frames) = std::uint16_t(number);
    } else if (key == "fps") {
      good = ParseNumber(value, 1, 200, &number);
      movie->framesPerSecond = std::uint16_t(number);
    } else if (key == "from" || key == "to") {
      good = ParseColour(value, key == "from" ? movie->from : movie->to);
    } else if (key == "sound") {
      // The sound path is kept as given, even empty; nothing checks it here.
      movie->sound = value;
    } else if (key == "codec") {
      good = value == "ogg" || value == "apc";
      movie->ogg = value == "ogg";
    } else {
      good = false;
    }
    if (!good) {
      *error = "line " + std::to_string(lineNumber) + ": bad entry \"" + line + "\"";
      return false;
    }
  }
  return true;
}

void MovieFrameColour(const MovieDescription& movie, int frame, std::uint8_t rgb[3]) {
  // A one-frame movie still divides by 1, never by 0.
  const int steps = movie.frames > 1 ? movie.frames - 1 : 1;
  for (int c = 0; c < 3; ++c) {
    // A linear ramp rounded to the nearest value: with 30 frames (29 steps) from 0 to 255, frame 1
    // gives (255 + 14) / 29 = 9 and frame 29 gives 255.
    rgb[c] =
        std::uint8_t((movie.from[c] * (steps - frame) + movie.to[c] * frame + steps / 2) / steps);
  }
}

std::string BuildMovie(const MovieDescription& movie, const std::vector<std::int16_t>& samples,
                       std::uint16_t channels, std::uint32_t rate, std::string* error) {
  const int frames = movie.frames;
  // The header keeps 200 / fps, whole; 0 stands for 15.
  if (movie.framesPerSecond != 15 && 200 % movie.framesPerSecond != 0) {
    *error = "the frame rate must be 15 or divide 200";
    return {};
  }
  std::vector<std::string> sound(static_cast<std::size_t>(frames));
  const char* tag = movie.ogg ? "OG" : "AA";
  if (!samples.empty()) {
    if (channels < 1 || channels > 2 || rate % movie.framesPerSecond != 0) {
      *error = "the sound's rate must be a multiple of the frame rate, mono or stereo";
      return {};
    }
    // Samples per channel in one frame: 22050 Hz at 15 fps gives 1470.
    const std::uint32_t perFrame = rate / movie.framesPerSecond;
    if (movie.ogg) {
      const std::string ogg = EncodeOgg(samples, channels, rate);
      if (ogg.empty()) {
        *error = "the Ogg Vorbis encoder refused the sound";
        return {};
      }
      sound = SplitHnmOggSound(ogg, frames, perFrame);
    } else {
      ApcFile apc;
      apc.rate = rate;
      apc.stereo = channels == 2;
      // 4-bit codes: a frame's block is half a byte a sample.
      sound = SplitHnmApcSound(EncodeApc(apc, samples).file, frames, perFrame * channels / 2);
    }
  }
  std::vector<std::string> records;
  // One picture of width × height × 3 bytes, refilled with each frame's colour.
  std::vector<std::uint8_t> rows(std::size_t(movie.width) * movie.height * 3);
  for (int i = 0; i < frames; ++i) {
    std::uint8_t rgb[3];
    MovieFrameColour(movie, i, rgb);
    for (std::size_t p = 0; p < rows.size(); p += 3) {
      // Bytes go blue, green, red to match the kBgr layout passed to the JPEG encoder.
      rows[p] = rgb[2], rows[p + 1] = rgb[1], rows[p + 2] = rgb[0];
    }
    std::string chunks = BuildHnmChunk(
        "JP", 0,
        BuildHnmJpegPayload(rows.data(), movie.width, movie.height, std::size_t(movie.width) * 3,
                            platform::JpegColor::kBgr, 90));
    // Every frame carries its sound chunk, empty or not: a frame without one is silent.
    if (!samples.empty()) chunks += BuildHnmChunk(tag, 0, sound[std::size_t(i)]);
    records.push_back(BuildHnmFrame(chunks));
  }
  HnmHeaderFields fields;
  fields.width = movie.width;
  fields.height = movie.height;
  fields.frameCount = movie.frames;
  // 20 fps gives a timing of 10, while 15 is written as 0; 7 fps never gets here, since 200 % 7 is
  // 6.
  fields.timing = movie.framesPerSecond == 15 ? 0 : std::uint16_t(200 / movie.framesPerSecond);
  fields.audio = !samples.empty();
  return BuildHnmMovie(fields, records);
}
