/*
 * Parses a small text description into a ToneDescription and turns it into a WAV file: a sine tone
 * from ToneSamples, faded linearly to zero, then wrapped by WriteWav.
 */
#include "tools/tone_gen.h"

#include <vector>

#include "tools/description_tool.h"
#include "tools/wav_writer.h"

bool ParseToneDescription(const std::string& text, ToneDescription& tone, std::string& error) {
  return ReadStatements(
      text,
      [&](const std::string& keyword, std::istream& words) {
        if (keyword == "tone") {
          // Read as a signed long and range-checked before the unsigned cast, so text such as -5
          // is rejected instead of wrapping to a huge duration; the rate below is read the same
          // way.
          long milliseconds = 0;
          const bool ok = (words >> tone.hertz >> milliseconds >> tone.amplitude) &&
                          tone.hertz >= 20 && tone.hertz <= 20000 && milliseconds >= 1 &&
                          milliseconds <= 10000 && tone.amplitude > 0 && tone.amplitude <= 1;
          tone.milliseconds = std::uint32_t(milliseconds);
          return ok;
        }
        if (keyword == "rate") {
          long rate = 0;
          const bool ok = (words >> rate) && rate >= 8000 && rate <= 48000;
          tone.rate = std::uint32_t(rate);
          return ok;
        }
        return false;
      },
      error);
}

std::string BuildToneWav(const ToneDescription& tone) {
  // One frame past the duration, so the last frame falls exactly on the end: 22050 frames a second
  // for 250 ms gives 5512 + 1 = 5513 frames, and frame 5512 is scaled by 1 - 5512/5512 = 0.
  const std::uint32_t frames =
      std::uint32_t(std::uint64_t{tone.rate} * tone.milliseconds / 1000) + 1;
  std::vector<std::int16_t> samples = ToneSamples(frames, 1, tone.rate, tone.hertz, tone.amplitude);
  // A straight fade to the last frame, which is silent.
  const double last = double(frames - 1);
  for (std::uint32_t i = 0; i < frames; ++i)
    samples[i] = std::int16_t(double(samples[i]) * (1.0 - double(i) / last));
  WavFile header;
  header.rate = tone.rate;
  return WriteWav(header, PcmBytes(samples));
}
