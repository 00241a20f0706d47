// Movies opened, played, paused and closed in a loop on the real clock, two players at a time:
// catches hangs and races between the decode thread, the frame timer and Close.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "hnm_fixture.h"

namespace {

using namespace hnmtest;

void CountSoakFrame(std::intptr_t user) { ++*reinterpret_cast<std::atomic<int>*>(user); }

TEST(HnmSoak, OpenPlayPauseCloseInALoop) {
  // 200 frames a second: a 5 ms period. The second player decodes MPEG-4 frames at the same
  // time, with a decoder of its own.
  const std::string movie = JpegMovie({.frames = 8, .timing = 1});
  CHnmVideoEncoder encoder;
  ASSERT_TRUE(encoder.Create(16, 16, 4));
  std::vector<std::string> mpeg4Frames;
  for (int i = 0; i < 8; ++i) {
    const auto pixels = SolidBgra(16, 16, ColourOf(i));
    mpeg4Frames.push_back(BuildHnmFrame(BuildHnmChunk("XV", 0, encoder.Encode(pixels.data(), 64))));
  }
  HnmHeaderFields fields;
  fields.width = fields.height = 16;
  fields.frameCount = 8;
  fields.timing = 1;
  const std::string mpeg4Movie = BuildHnmMovie(fields, mpeg4Frames);
  std::mt19937 random(7);
  std::vector<std::uint8_t> pixels(16 * 16 * 4 * 2, 0);
  CHnmPlayer looping;
  ASSERT_TRUE(looping.SetSource(2, nullptr, mpeg4Movie.size()));
  ASSERT_EQ(looping.Open(mpeg4Movie.data(), hnm::kPixel32), kHnmOk);
  ASSERT_TRUE(looping.SetLoop(true));
  std::atomic<int> loopingFrames{0};
  ASSERT_TRUE(
      looping.SetFrameCallback(&CountSoakFrame, reinterpret_cast<std::intptr_t>(&loopingFrames)));
  ASSERT_EQ(looping.Play(pixels.data() + 16 * 16 * 4, kHnmOutputMemory, nullptr, 4), kHnmOk);

  for (int round = 0; round < 40; ++round) {
    CHnmPlayer player;
    const std::string& played = round % 2 ? movie : mpeg4Movie;
    ASSERT_TRUE(player.SetSource(2, nullptr, played.size()));
    ASSERT_EQ(player.Open(played.data(), static_cast<std::int32_t>(random() % 4)), kHnmOk);
    player.SetLoop(random() % 2 == 0);
    const auto frameEvent = player.CreateFrameEvent();
    const auto slots = static_cast<std::int32_t>(1 + random() % 16);
    ASSERT_EQ(player.Play(pixels.data(), kHnmOutputMemory, nullptr, slots), kHnmOk) << round;
    frameEvent->Wait(static_cast<std::uint32_t>(random() % 20));
    if (random() % 2) {
      player.Pause();
      platform::SleepMilliseconds(static_cast<std::uint32_t>(random() % 10));
      player.Resume();
    }
    platform::SleepMilliseconds(static_cast<std::uint32_t>(random() % 30));
    if (random() % 3 == 0) {
      // Closing from another thread while this one reads the state.
      std::thread closer([&player] { player.Close(); });
      player.GetBufferedFrames();
      closer.join();
    } else {
      player.Close();
    }
    EXPECT_FALSE(player.IsRunning());
    EXPECT_FALSE(player.IsOpen());
    // The other player's movie is not stopped by this one's end or close.
    EXPECT_TRUE(looping.IsRunning()) << round;
  }
  const int shown = loopingFrames;
  EXPECT_GT(shown, 0);
  looping.Close();
  EXPECT_FALSE(looping.IsRunning());
}

}  // namespace
