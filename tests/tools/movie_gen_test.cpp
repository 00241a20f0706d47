/*
 * Tests the movie generator end to end. The first tests cover ParseMovieDescription's key-value
 * text, the per-frame colour ramp from MovieFrameColour, and the rate checks in BuildMovie. The
 * parameterised test builds a movie with each sound codec and opens the bytes in CHnmPlayer. While
 * the sound fixture pulls audio, it compares the colour on screen with the ramp and counts the
 * samples heard as loud.
 */
#include "tools/movie_gen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "media/hnm/hnm_player.h"
#include "tests/media/sound_fixture.h"

namespace {

// The accepted text mixes spaces around '=', a trailing comment, a CRLF ending and a whole-line
// comment, so all of these must parse; "codec = apc" leaves movie.ogg false.
TEST(MovieDescription, ReadsEveryKeyAndRefusesBadEntries) {
  MovieDescription movie;
  std::string error;
  ASSERT_TRUE(
      ParseMovieDescription("# intro\nwidth = 64\nheight=48\nframes = 40 # two passes\n"
                            "fps = 25\r\nfrom = 10, 20, 30\nto=200,100,0\n"
                            "sound = ../Ogg/theme.ogg.wav\ncodec = apc\n",
                            &movie, &error))
      << error;
  EXPECT_EQ(movie.width, 64);
  EXPECT_EQ(movie.height, 48);
  EXPECT_EQ(movie.frames, 40);
  EXPECT_EQ(movie.framesPerSecond, 25);
  EXPECT_EQ(movie.from[2], 30);
  EXPECT_EQ(movie.to[0], 200);
  EXPECT_EQ(movie.sound, "../Ogg/theme.ogg.wav");
  EXPECT_FALSE(movie.ogg);

  for (const char* bad : {"width = 0", "frames = x", "from = 1,2", "to = 1,2,300", "codec = mp3",
                          "colour = 1,2,3", "width 64", "fps = 0"}) {
    MovieDescription other;
    EXPECT_FALSE(ParseMovieDescription(bad, &other, &error)) << bad;
    EXPECT_NE(error.find("line 1"), std::string::npos) << bad;
  }
}

// The ramp is linear over frames 0 to frames-1: frame 2 of 5 gives 0 + 200 * 2 / 4 = 100, and the
// last frame reaches 'to' exactly.
TEST(MovieDescription, FramesRampFromFirstToLastColour) {
  MovieDescription movie;
  movie.frames = 5;
  movie.from[0] = 0;
  movie.to[0] = 200;
  std::uint8_t rgb[3];
  MovieFrameColour(movie, 0, rgb);
  EXPECT_EQ(rgb[0], 0);
  MovieFrameColour(movie, 2, rgb);
  EXPECT_EQ(rgb[0], 100);
  MovieFrameColour(movie, 4, rgb);
  EXPECT_EQ(rgb[0], 200);
}

TEST(MovieDescription, RefusesRatesTheHeaderCannotHold) {
  MovieDescription movie;
  std::string error;
  movie.framesPerSecond = 30;
  // A rate of 30 is refused even with no samples, and an error text is set.
  EXPECT_TRUE(BuildMovie(movie, {}, 1, 22050, &error).empty());
  EXPECT_FALSE(error.empty());
  movie.framesPerSecond = 20;
  error.clear();
  // 22050 Hz does not split into 20 whole frames a second.
  EXPECT_TRUE(BuildMovie(movie, std::vector<std::int16_t>(100, 1), 1, 22050, &error).empty());
  EXPECT_FALSE(error.empty());
}

// The built movie plays through the player and the Sound library: each frame's colour, and the
// sound heard.
class BuiltMovie : public soundtest::SoundFixture, public testing::WithParamInterface<bool> {};

TEST_P(BuiltMovie, PlaysItsPicturesAndSound) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  MovieDescription movie;
  movie.width = 32;
  movie.height = 16;
  movie.frames = 40;
  movie.from[0] = 20;
  movie.to[0] = 230;
  movie.from[2] = 200;
  movie.to[2] = 40;
  movie.ogg = GetParam();
  std::vector<std::int16_t> samples;
  // At the 15 frames a second the player reports, 22050 Hz gives 1470 samples a frame, so this is
  // 40 frames of sound. The sine has amplitude 9000 and a period of about 251 samples, so most
  // samples are above 1000 in size.
  for (int i = 0; i < 1470 * 40; ++i) {
    samples.push_back(std::int16_t(9000 * std::sin(i / 40.0)));
  }
  std::string error;
  const std::string hnm = BuildMovie(movie, samples, 1, 22050, &error);
  ASSERT_FALSE(hnm.empty()) << error;

  CHnmPlayer player;
  ASSERT_EQ(player.Init(kHnmLibraryVersion, 0, &m_Manager, nullptr), kHnmOk);
  ASSERT_TRUE(player.SetSource(2, nullptr, hnm.size()));
  ASSERT_EQ(player.Open(hnm.data(), hnm::kPixel32), kHnmOk);
  EXPECT_EQ(player.GetWidth(), 32);
  EXPECT_EQ(player.GetFramesPerSecond(), 15.0f);
  std::vector<std::uint8_t> pixels(32 * 16 * 4);
  ASSERT_EQ(player.Play(pixels.data(), kHnmOutputMemory, nullptr, 8), kHnmOk);
  EXPECT_TRUE(player.IsSoundThroughLibrary());
  int loud = 0, heard = 0, checked = 0;
  // The loop ends when playback stops or after 80 frames of samples, twice the movie, so a stalled
  // player cannot hang the test.
  while (player.IsRunning() && heard < 1470 * 80) {
    // The play index minus one is taken as the frame on screen; it is negative before the first
    // frame is shown.
    const std::int32_t shown = player.GetPlayIndex() - 1;
    if (shown >= 0 && shown < movie.frames) {
      std::uint8_t rgb[3];
      MovieFrameColour(movie, shown, rgb);
      // Blue, green, red in memory; the JPEG codec's tolerance.
      EXPECT_NEAR(pixels[2], rgb[0], 8) << shown;
      EXPECT_NEAR(pixels[0], rgb[2], 8) << shown;
      ++checked;
    }
    // Each pass pulls half a frame of samples and counts those louder than 1000.
    for (const std::int16_t s : Play(1470 / 2, 147)) loud += std::abs(s) > 1000, ++heard;
  }
  player.Close();
  // More than half of the 40 frames must have been compared, and more than half of the 58800
  // samples must have been loud.
  EXPECT_GT(checked, 20);
  EXPECT_GT(loud, 1470 * 20);
}

INSTANTIATE_TEST_SUITE_P(Codecs, BuiltMovie, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Ogg" : "Apc"; });

}  // namespace
