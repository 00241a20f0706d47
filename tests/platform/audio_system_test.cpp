/*
 * Tests the audio outputs: the offline system, whose device list is set by the test and whose
 * output is pulled by Render; the null output, which calls its renderer from its own thread at
 * real-time pace once started; and the SDL-backed AudioSystem() with its device order, its
 * behaviour when no driver loads, and a SoundMixer buffer played to its end. Every output renders
 * through a callback handed a sample pointer and a frame count.
 */
#include "platform/audio/audio_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "platform/audio/sound_mixer.h"
#include "platform/system/sync.h"

namespace {

using platform::AudioDeviceDesc;

// Devices lists the added devices in order with kNullAudioOutput appended last.
TEST(OfflineAudio, ListsItsDevicesThenTheNullOutput) {
  platform::OfflineAudioSystem system;
  const AudioDeviceDesc named{true, {7, 1, 2, {}}, "Speakers", "offline"};
  system.AddDevice({false, {}, "Primary Sound Driver", "offline"});
  system.AddDevice(named, true);
  const auto devices = system.Devices();
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_FALSE(devices[0].hasGuid);
  EXPECT_EQ(devices[1].description, "Speakers");
  EXPECT_TRUE(devices[2].guid == platform::kNullAudioOutput);

  EXPECT_FALSE(system.OpenOutput(&named.guid, [](std::int16_t*, std::uint32_t) {}));
  EXPECT_TRUE(system.Render(10).empty());  // nothing open
  // A null device pointer opens an output; the callback fills n frames of two samples each with 5.
  auto output = system.OpenOutput(nullptr, [](std::int16_t* s, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n * 2; ++i) s[i] = 5;
  });
  ASSERT_TRUE(output);
  EXPECT_TRUE(system.Render(10).empty());  // not started
  output->Start();
  // Render(10) pulls 10 frames, that is 20 samples.
  EXPECT_EQ(system.Render(10), std::vector<std::int16_t>(20, 5));
  EXPECT_FALSE(system.OpenOutput(&platform::kNullAudioOutput, nullptr));  // one at a time
  output.reset();
  EXPECT_FALSE(system.HasOpenOutput());
  EXPECT_TRUE(system.OpenOutput(&platform::kNullAudioOutput, nullptr));
  // Only one output is open at a time, and OpenCount counts both successful opens.
  EXPECT_EQ(system.OpenCount(), 2);
}

// 2048 frames is about 93 ms at 22050 Hz, well inside the 5000 ms wait; no frame is rendered
// before Start.
TEST(NullAudioOutput, ConsumesInRealTimeOnceStarted) {
  std::atomic<std::uint32_t> frames{0};
  platform::Event enough(platform::Event::Reset::kManual);
  auto output = platform::OpenNullOutput(22050, [&](std::int16_t*, std::uint32_t n) {
    EXPECT_LE(n, platform::kAudioMaxRenderFrames);
    if ((frames += n) >= 2048) enough.Set();
  });
  EXPECT_EQ(output->Rate(), 22050u);
  EXPECT_EQ(frames.load(), 0u);
  output->Start();
  EXPECT_TRUE(enough.Wait(5000));
  output.reset();  // joins its thread
}

// SDL's audio through its device-less driver (headless_audio.cpp chooses it).
TEST(SdlAudio, ListsTheDefaultOutputFirstAndTheNullOutputLast) {
  auto& system = platform::AudioSystem();
  const auto devices = system.Devices();
  ASSERT_GE(devices.size(), 2u);
  EXPECT_FALSE(devices.front().hasGuid);
  EXPECT_TRUE(devices.back().guid == platform::kNullAudioOutput);
  EXPECT_EQ(system.VersionText(), "4.08.00.0400");
}

// The previous driver setting is put back before any assertion could end the test, so later tests
// see it.
TEST(SdlAudio, WithoutAnAudioDriverOnlyTheNullOutputIsListed) {
  const char* chosen = std::getenv("SDL_AUDIODRIVER");
  const std::string previous = chosen ? chosen : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const auto devices = platform::AudioSystem().Devices();
  auto output = platform::AudioSystem().OpenOutput(nullptr, [](std::int16_t*, std::uint32_t) {});
  setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_TRUE(devices[0].guid == platform::kNullAudioOutput);
  EXPECT_FALSE(output);
  // With no driver loaded, the null output still opens.
  auto null = platform::AudioSystem().OpenOutput(&platform::kNullAudioOutput,
                                                 [](std::int16_t*, std::uint32_t) {});
  EXPECT_TRUE(null);
}

// The mixer's renderer feeds the output, and SetOutputRate matches the mixer to the rate the
// device chose.
TEST(SdlAudio, PlaysABufferToItsEnd) {
  platform::SoundMixer mixer;
  auto output = platform::AudioSystem().OpenOutput(nullptr, mixer.Renderer());
  ASSERT_TRUE(output);
  mixer.SetOutputRate(output->Rate());
  // One channel of 16-bit samples: 2205 frames x 2 bytes at 22050 Hz.
  auto buffer = mixer.CreateBuffer({1, 16, 22050}, 2205 * 2);  // a tenth of a second
  ASSERT_TRUE(buffer);
  buffer->Play(false);
  output->Start();
  // Polls every 5 ms for at most 5 s until the buffer reports status 0.
  for (int waited = 0; buffer->Status() != 0 && waited < 5000; waited += 5) {
    platform::SleepMilliseconds(5);
  }
  EXPECT_EQ(buffer->Status(), 0u);
  output.reset();
}

}  // namespace
