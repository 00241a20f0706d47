#pragma once
// Makes the demo's short sound effects as WAV files from a small description, so the data needs
// no recorded sound: a 16-bit mono sine tone that fades out to silence, so a looped effect
// starts and ends without a click.
//
// Description, one statement a line ('#' starts a comment):
//   tone HERTZ MILLISECONDS AMPLITUDE   (20 to 20000 Hz, 1 to 10000 ms, above 0 to 1 of full scale)
//   rate N                              (8000 to 48000 frames a second, 22050 by default)
#include <cstdint>
#include <string>

struct ToneDescription {
  double hertz = 440;
  std::uint32_t milliseconds = 250;
  double amplitude = 0.5;
  std::uint32_t rate = 22050;
};

// False with a message naming the line for a statement it does not know or a value out of range.
bool ParseToneDescription(const std::string& text, ToneDescription& tone, std::string& error);
// The whole WAV file.
std::string BuildToneWav(const ToneDescription& tone);
