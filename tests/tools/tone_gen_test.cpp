// The demo's generated sound effects: the description's statements and their ranges, and a WAV
// that the converters read back as a tone fading to silence.
#include "tools/tone_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/wav_writer.h"

namespace {

TEST(ToneDescription, ReadsItsStatementsAndRefusesBadOnes) {
  ToneDescription tone;
  std::string error;
  ASSERT_TRUE(
      ParseToneDescription("# chime\ntone 880 120 0.25 # short\n\nrate 11025\r\n", tone, error))
      << error;
  EXPECT_DOUBLE_EQ(tone.hertz, 880);
  EXPECT_EQ(tone.milliseconds, 120u);
  EXPECT_DOUBLE_EQ(tone.amplitude, 0.25);
  EXPECT_EQ(tone.rate, 11025u);
  for (const char* bad :
       {"tone 880 120", "tone 10 120 0.5", "tone 880 0 0.5", "tone 880 20000 0.5", "tone 880 120 0",
        "tone 880 120 1.5", "rate 4000", "rate 96000", "rate 22050 1", "volume 3"}) {
    ToneDescription other;
    EXPECT_FALSE(ParseToneDescription(bad, other, error)) << bad;
    EXPECT_NE(error.find("line 1"), std::string::npos) << bad;
  }
}

TEST(ToneWav, IsMono16BitPcmThatFadesToSilence) {
  ToneDescription tone;
  tone.hertz = 500;
  tone.milliseconds = 200;
  tone.amplitude = 0.5;
  tone.rate = 8000;
  WavFile header;
  std::string data, error;
  ASSERT_TRUE(ReadWav(BuildToneWav(tone), &header, &data, &error)) << error;
  EXPECT_EQ(header.rate, 8000u);
  EXPECT_EQ(header.channels, 1);
  EXPECT_EQ(header.bits, 16);
  std::vector<std::int16_t> samples(data.size() / 2);
  std::memcpy(samples.data(), data.data(), data.size());
  ASSERT_EQ(samples.size(), 1601u);
  // The loudest sample of each tenth of the tone falls from the amplitude to nothing.
  auto peak = [&](std::size_t tenth) {
    int loudest = 0;
    for (std::size_t i = tenth * 160; i < (tenth + 1) * 160; ++i)
      loudest = std::max(loudest, std::abs(int(samples[i])));
    return loudest;
  };
  EXPECT_GT(peak(0), int(0.5 * 32767 * 0.85));
  EXPECT_LE(peak(0), int(0.5 * 32767) + 1);
  for (std::size_t tenth = 1; tenth < 10; ++tenth) EXPECT_LE(peak(tenth), peak(tenth - 1));
  EXPECT_LT(peak(9), int(0.5 * 32767 * 0.11));
  EXPECT_EQ(samples.back(), 0);
}

}  // namespace
