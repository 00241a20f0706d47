#pragma once
// Builds the demo's HNM movies from a small text description: generated pictures (one "JP"
// colour per frame, ramping from one colour to another) and a 16-bit WAV's sound cut into the
// frames as APC ("AA") or Ogg Vorbis ("OG") chunks, 32 frames ahead as the player expects.
#include <cstdint>
#include <string>
#include <vector>

struct MovieDescription {
  std::uint16_t width = 320;
  std::uint16_t height = 240;
  std::uint16_t frames = 30;
  std::uint16_t framesPerSecond = 15;  // 15 or a divisor of 200 (the header's timing)
  std::uint8_t from[3] = {0, 0, 0};    // red, green, blue of the first frame
  std::uint8_t to[3] = {255, 255, 255};
  std::string sound;  // a WAV file's path, relative to the description; empty: silent
  bool ogg = true;    // else APC
};

// "key = value" lines: width, height, frames, fps, from (r,g,b), to (r,g,b), sound, codec
// (ogg or apc); '#' starts a comment. False with a message on an unknown key or a bad value.
bool ParseMovieDescription(const std::string& text, MovieDescription* movie, std::string* error);

// The colour of a frame: the ramp's step, rounded.
void MovieFrameColour(const MovieDescription& movie, int frame, std::uint8_t rgb[3]);

// The whole .hnm file. samples: interleaved 16-bit PCM (empty: no sound). Empty with a message
// when the sound cannot be cut (a rate not divisible by the frame rate, an encoder refusal).
std::string BuildMovie(const MovieDescription& movie, const std::vector<std::int16_t>& samples,
                       std::uint16_t channels, std::uint32_t rate, std::string* error);
