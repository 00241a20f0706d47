/*
 * Tests the software sound mixer by rendering it offline. The fixture installs an
 * OfflineAudioSystem with one device as the process audio system, opens an output fed by the
 * mixer's renderer and starts it, so each m_System.Render(n) pulls n frames through every playing
 * buffer and returns them as interleaved 16-bit stereo, left sample first. The tests cover
 * one-shots and loops and when a one-shot counts as ended, volume, pan and master gain, frequency
 * limits and resampling, 8-bit and stereo data, duplicates, wrapping locks, saturation, 3D gains
 * and Doppler, wave-out block queues and a timer-fed stream. TearDown drops the output before
 * uninstalling the system.
 */
#include "platform/audio/sound_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/system/timer.h"

namespace {

using platform::PcmFormat;
using platform::SoundBuffer;

// Fields run channels, bits per sample, sample rate, as the refused formats further down show.
constexpr PcmFormat kMono16{1, 16, 22050};
constexpr PcmFormat kStereo16{2, 16, 22050};

// A mixer rendering through the tests' audio system, as the device object will use it.
class MixerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The mixer's output is opened on this system, so the system is installed first.
    platform::SetAudioSystem(&m_System);
    m_Output = m_System.OpenOutput(nullptr, m_Mixer.Renderer());
    ASSERT_TRUE(m_Output);
    m_Output->Start();
  }
  void TearDown() override {
    m_Output.reset();
    platform::SetAudioSystem(nullptr);
  }

  std::shared_ptr<SoundBuffer> Buffer(const PcmFormat& format,
                                      const std::vector<std::int16_t>& samples) {
    // Sizes the buffer in bytes, two per 16-bit sample, and fills all of it.
    auto buffer = m_Mixer.CreateBuffer(format, static_cast<std::uint32_t>(samples.size() * 2));
    EXPECT_TRUE(buffer);
    if (buffer) {
      EXPECT_TRUE(buffer->Write(0, samples.data(), buffer->Bytes()));
    }
    return buffer;
  }
  std::shared_ptr<SoundBuffer> Constant(std::int16_t value, std::uint32_t frames) {
    return Buffer(kMono16, std::vector<std::int16_t>(frames, value));
  }

  // Built by an immediately called lambda so the member already holds its one device when SetUp
  // opens an output on it.
  platform::OfflineAudioSystem m_System = [] {
    platform::OfflineAudioSystem system;
    system.AddDevice({false, {}, "Primary Sound Driver", "offline"});
    return system;
  }();
  platform::SoundMixer m_Mixer;
  std::unique_ptr<platform::IAudioOutput> m_Output;
};

TEST_F(MixerTest, AOneShotStopsAtItsEnd) {
  auto buffer = Constant(1000, 700);
  buffer->Play(false);
  EXPECT_EQ(buffer->Status(), platform::kBufferPlaying);
  // A mono buffer at unity volume and centre pan comes out at its own level on both channels: here
  // 700 frames of 1000, then silence.
  const auto out = m_System.Render(1024);
  for (std::size_t frame = 0; frame < 1024; ++frame) {
    const std::int16_t expected = frame < 700 ? 1000 : 0;
    ASSERT_EQ(out[frame * 2], expected) << frame;
    ASSERT_EQ(out[frame * 2 + 1], expected) << frame;
  }
  m_System.Render(platform::kAudioMaxRenderFrames);  // the device has played the end
  EXPECT_EQ(buffer->Status(), 0u);
  std::uint32_t play = 1, write = 1;
  // Both cursors are preset to 1 so the check proves they were written back as zero.
  buffer->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 0u);  // a play afterwards starts over
  EXPECT_EQ(write, 0u);
}

// A one-shot plays on until the device has played its last frame, not only taken it: the pull
// that holds that frame is heard once the device asks for the next. Counted in the frames the
// device pulled, the buffer stops after exactly the pulls that hold its data and one more.
TEST_F(MixerTest, AOneShotEndsOnceTheDeviceHasPlayedItsLastFrame) {
  constexpr std::uint32_t kPull = platform::kAudioMaxRenderFrames;
  const struct {
    std::uint32_t frames;
    std::uint32_t pullsPlaying;  // pulls after which the buffer still plays
  } cases[] = {
      {1, 1},              // its only frame in the first pull
      {700, 2},            // ends inside the second pull
      {2 * kPull, 2},      // ends with the second pull's last frame
      {2 * kPull + 1, 3},  // one frame into the third
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    auto buffer = Constant(1000, c.frames);
    buffer->Play(false);
    std::uint32_t pulls = 0;
    // Bounded at ten pulls so a buffer that never stops fails the count instead of looping
    // forever.
    while (buffer->Status() != 0 && pulls < 10) {
      m_System.Render(kPull);
      ++pulls;
    }
    // For 700 frames the end is taken in pull 2; the buffer still plays after it and stops after
    // pull 3, so pulls is 3.
    EXPECT_EQ(pulls, c.pullsPlaying + 1);
    // Every frame was in a pull the device had played when the buffer stopped.
    EXPECT_GE((pulls - 1) * kPull, c.frames);
    // A play after the end starts over from the first frame.
    buffer->Play(false);
    // Index 0 is the first frame's left sample, so 1000 there means playback began from the data's
    // start.
    EXPECT_EQ(m_System.Render(1)[0], 1000);
    // Stopped so this buffer adds nothing to the next case's renders.
    buffer->Stop();
    EXPECT_EQ(buffer->Status(), 0u);
  }
}

// A play or a stop while the end is still in the device's hands acts at once.
TEST_F(MixerTest, APlayOrAStopWhileTheEndIsUnheardActsAtOnce) {
  // A 100-frame buffer fits in one full pull, so after that pull all its data is taken but the
  // status still reads playing.
  auto buffer = Constant(1000, 100);
  buffer->Play(false);
  m_System.Render(platform::kAudioMaxRenderFrames);
  ASSERT_EQ(buffer->Status(), platform::kBufferPlaying);
  buffer->Stop();
  EXPECT_EQ(buffer->Status(), 0u);
  buffer->Play(false);
  m_System.Render(platform::kAudioMaxRenderFrames);
  ASSERT_EQ(buffer->Status(), platform::kBufferPlaying);
  buffer->Play(false);  // played again: the whole of it, then its end heard
  const auto out = m_System.Render(platform::kAudioMaxRenderFrames);
  EXPECT_EQ(out[0], 1000);
  // Frame 99 is the last data frame and frame 100 the first silent one, at interleaved indices 198
  // and 200.
  EXPECT_EQ(out[99 * 2], 1000);
  EXPECT_EQ(out[100 * 2], 0);
  EXPECT_EQ(buffer->Status(), platform::kBufferPlaying);
  // One more pull, of a single frame, is enough for the end to count as heard.
  m_System.Render(1);
  EXPECT_EQ(buffer->Status(), 0u);
}

TEST_F(MixerTest, ALoopRepeatsItsData) {
  std::vector<std::int16_t> ramp(300);
  // A ramp from -1500 to 1490 in steps of 10, so each frame within one 300-frame period has its
  // own value.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i * 10 - 1500);
  auto buffer = Buffer(kMono16, ramp);
  buffer->Play(true);
  const auto out = m_System.Render(1000);
  // Frame 1000 wraps to ramp[100]; each frame's left sample must match its place modulo 300.
  for (std::size_t frame = 0; frame < 1000; ++frame) ASSERT_EQ(out[frame * 2], ramp[frame % 300]);
  EXPECT_EQ(buffer->Status(), platform::kBufferPlaying | platform::kBufferLooping);
  std::uint32_t play = 0;
  buffer->GetCurrentPosition(&play, nullptr);
  // The play cursor is in bytes: 1000 mod 300 is 100 frames, 200 bytes.
  EXPECT_EQ(play, 1000 % 300 * 2u);
  buffer->Stop();
  EXPECT_EQ(buffer->Status(), 0u);
  // A stopped loop renders silence at once.
  EXPECT_EQ(m_System.Render(4)[0], 0);
}

TEST_F(MixerTest, VolumeAndPanSetTheChannelLevels) {
  // Volume reads as hundredths of a decibel: -602 gives about 0.5, -2000 gives 0.1, and -10000 or
  // below gives silence, while a positive volume gives no more than unity. A positive pan
  // attenuates the left channel by its amount and a negative one the right, on top of the volume,
  // so -602 with -602 gives 0.5 and 0.25.
  const struct {
    std::int32_t volume, pan;
    double left, right;  // gains
  } cases[] = {
      {0, 0, 1, 1},      {-602, 0, 0.5, 0.5}, {-2000, 0, 0.1, 0.1}, {-10000, 0, 0, 0},
      {-20000, 0, 0, 0},  // clamped to silence
      {0, 10000, 0, 1},  {0, -10000, 1, 0},   {0, 602, 0.5, 1},     {-602, -602, 0.5, 0.25},
      {500, 0, 1, 1},  // no gain above unity
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
    auto buffer = Constant(16000, 64);
    buffer->SetVolume(c.volume);
    buffer->SetPan(c.pan);
    buffer->Play(false);
    const auto out = m_System.Render(32);
    // Indices 20 and 21 are frame 10's left and right samples; a tolerance of 16 is 0.1 percent of
    // 16000.
    EXPECT_NEAR(out[20], 16000 * c.left, 16);
    EXPECT_NEAR(out[21], 16000 * c.right, 16);
  }
}

TEST_F(MixerTest, FrequencyIsClampedAndZeroMeansTheDataRate) {
  auto buffer = Constant(1, 16);
  // Frequencies below 100 Hz rise to 100 and above 100000 fall to it, while 0 selects the data's
  // own 22050 Hz.
  const struct {
    std::uint32_t asked, used;
  } cases[] = {{50, 100}, {100, 100}, {44100, 44100}, {200000, 100000}, {0, 22050}};
  for (const auto& c : cases) {
    buffer->SetFrequency(c.asked);
    EXPECT_EQ(buffer->Frequency(), c.used) << c.asked;
  }
}

// Rising zero crossings of the left channel.
int Periods(const std::vector<std::int16_t>& out) {
  int crossings = 0;
  // Steps by two over the interleaved output so only left samples count, one crossing per step
  // from negative to non-negative.
  for (std::size_t i = 2; i < out.size(); i += 2) crossings += out[i - 2] < 0 && out[i] >= 0;
  return crossings;
}

TEST_F(MixerTest, AResampledToneKeepsItsPitch) {
  // A 20-frame sine at 22050 Hz: 1102.5 Hz; played at another rate, its period follows.
  std::vector<std::int16_t> sine(2000);
  for (std::size_t i = 0; i < sine.size(); ++i) {
    // The half-frame offset keeps every sample off zero, since i + 0.5 is never a multiple of 10.
    sine[i] = static_cast<std::int16_t>(
        std::lround(12000 * std::sin(2 * std::numbers::pi * (i + 0.5) / 20)));
  }
  // At 22050 Hz the 20-frame period gives 4000 / 20 = 200 periods; 44100 takes data twice as fast
  // for 400, and 33075 one and a half times as fast for 300. The 2000-frame tone loops, so no case
  // runs out of data.
  const struct {
    std::uint32_t frequency;
    int periods;  // in 4000 output frames
  } cases[] = {{22050, 200}, {44100, 400}, {11025, 100}, {33075, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    auto buffer = Buffer(kMono16, sine);
    buffer->SetFrequency(c.frequency);
    buffer->Play(true);
    // A tolerance of one period covers where the first and last crossings fall.
    EXPECT_NEAR(Periods(m_System.Render(4000)), c.periods, 1);
  }
}

TEST_F(MixerTest, EightBitAndStereoDataPlay) {
  // Eight bytes of 8-bit stereo are four frames; the fifth rendered frame is silence.
  auto eight = m_Mixer.CreateBuffer({2, 8, 22050}, 8);
  const std::uint8_t frames[8] = {0x80, 0xFF, 0x00, 0x80, 0x90, 0x70, 0x80, 0x80};
  ASSERT_TRUE(eight->Write(0, frames, 8));
  eight->Play(false);
  const auto out = m_System.Render(5);
  // 8-bit samples are unsigned around 0x80 and widened by 256: 0xFF gives 127 * 256 = 32512, 0x00
  // gives -32768, 0x90 gives 4096 and 0x70 gives -4096.
  const std::int16_t expected[] = {0, 32512, -32768, 0, 4096, -4096, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST_F(MixerTest, ADuplicateSharesTheDataButNotTheCursor) {
  auto original = Constant(500, 1000);
  original->SetVolume(-602);
  // The copy takes the original's -602 volume.
  auto copy = original->Duplicate();
  EXPECT_EQ(copy->Volume(), -602);
  const std::vector<std::int16_t> changed(1000, 2000);
  original->Write(0, changed.data(), 2000);  // after duplication: the copy sees it
  // The original goes back to unity while the copy keeps half, so their sum tells the two apart.
  original->SetVolume(0);
  original->Play(false);
  m_System.Render(100);
  copy->Play(false);
  std::uint32_t a = 0, b = 0;
  original->GetCurrentPosition(&a, nullptr);
  copy->GetCurrentPosition(&b, nullptr);
  // 100 frames at 2 bytes each put the original's cursor at 200, while the copy starts from 0.
  EXPECT_EQ(a, 200u);
  EXPECT_EQ(b, 0u);
  const auto out = m_System.Render(10);
  EXPECT_NEAR(out[0], 2000 + 1000, 2);  // unity plus half
  original.reset();                     // the copy keeps the data alive
  // With the original gone only the copy plays: 2000 at half volume is 1000.
  EXPECT_NEAR(m_System.Render(10)[0], 1000, 2);
}

TEST_F(MixerTest, ALockThatWrapsComesInTwoParts) {
  // A 100-byte buffer; a 40-byte lock from byte 80 splits into bytes 80 to 99 and bytes 0 to 19.
  auto buffer = m_Mixer.CreateBuffer(kMono16, 100);
  SoundBuffer::Locked locked;
  ASSERT_TRUE(buffer->Lock(80, 40, &locked));
  EXPECT_EQ(locked.bytes1, 20u);
  EXPECT_EQ(locked.bytes2, 20u);
  ASSERT_NE(locked.part2, nullptr);
  SoundBuffer::Locked second;
  EXPECT_FALSE(buffer->Lock(0, 4, &second));  // one lock at a time
  std::memset(locked.part1, 0x11, locked.bytes1);
  std::memset(locked.part2, 0x22, locked.bytes2);
  ASSERT_TRUE(buffer->Unlock(locked));
  // A lock is released once; a second Unlock with the same parts fails.
  EXPECT_FALSE(buffer->Unlock(locked));

  // With these two extra arguments a zero-length lock from 0 gives the whole 100 bytes as one
  // part.
  ASSERT_TRUE(buffer->Lock(0, 0, &locked, false, true));
  EXPECT_EQ(locked.bytes1, 100u);
  EXPECT_EQ(locked.part2, nullptr);
  for (std::uint32_t i = 0; i < 100; ++i) {
    // The second part, written 0x22, was the buffer's first 20 bytes and the first part, 0x11, its
    // last 20; the middle was never written and reads as zero.
    const std::uint8_t expected = i < 20 ? 0x22 : (i >= 80 ? 0x11 : 0);
    ASSERT_EQ(locked.part1[i], expected) << i;
  }
  buffer->Unlock(locked);
  // Offset 100 is the buffer's size and 101 bytes exceed it, for Lock and Write alike.
  EXPECT_FALSE(buffer->Lock(100, 1, &locked));
  EXPECT_FALSE(buffer->Lock(0, 101, &locked));
  EXPECT_FALSE(buffer->Write(0, locked.part1, 101));
}

TEST_F(MixerTest, TheCursorStepsAtMostOneBlockAtATime) {
  auto buffer = Constant(1, 22050);
  // 22050 frames of 2 bytes make a 44100-byte loop; at 44100 Hz each output frame moves the cursor
  // 4 bytes.
  buffer->SetFrequency(44100);  // two data frames per output frame
  buffer->Play(true);
  std::vector<std::uint32_t> cursors;
  platform::AudioRender render = m_Mixer.Renderer();
  m_Output = m_System.OpenOutput(nullptr, nullptr);  // close the fixture's output first
  m_Output.reset();
  // Wraps the mixer's renderer so the cursors can be read after every pull the device makes.
  m_Output = m_System.OpenOutput(nullptr, [&](std::int16_t* samples, std::uint32_t frames) {
    EXPECT_LE(frames, platform::kAudioMaxRenderFrames);
    render(samples, frames);
    std::uint32_t play = 0, write = 0;
    buffer->GetCurrentPosition(&play, &write);
    cursors.push_back(play);
    // The write cursor keeps a step's bytes ahead of the play cursor.
    EXPECT_EQ((write + 44100 - play) % 44100, (2 * platform::kAudioMaxRenderFrames + 1) * 2);
  });
  ASSERT_TRUE(m_Output);
  m_Output->Start();
  m_System.Render(3000);
  // The 3000 frames reached the renderer as six pulls, none above kAudioMaxRenderFrames.
  ASSERT_EQ(cursors.size(), 6u);
  std::uint32_t previous = 0;
  for (std::uint32_t cursor : cursors) {
    // Unsigned step from the last cursor: a pull of at most kAudioMaxRenderFrames frames moves it
    // at most two 2-byte data frames per output frame.
    EXPECT_LE(cursor - previous, 2 * platform::kAudioMaxRenderFrames * 2);
    previous = cursor;
  }
  // 3000 output frames * 2 data frames * 2 bytes = 12000 bytes, short of the 44100-byte loop, so
  // the cursor never wrapped.
  EXPECT_EQ(previous, 3000 * 2 * 2u);
}

TEST_F(MixerTest, SumsSaturate) {
  auto a = Constant(30000, 8);
  auto b = Constant(30000, 8);
  auto c = Constant(-30000, 4);
  auto d = Constant(-30000, 4);
  a->Play(false);
  b->Play(false);
  // 30000 + 30000 = 60000 clips to 32767.
  EXPECT_EQ(m_System.Render(1)[0], 32767);
  c->Play(false);
  d->Play(false);
  // a and b are stopped, so the next frame holds only c and d: -60000 clips to -32768, read on the
  // right channel.
  a->Stop();
  b->Stop();
  EXPECT_EQ(m_System.Render(1)[1], -32768);
}

TEST_F(MixerTest, TheMasterGainScalesEverything) {
  auto buffer = Constant(16000, 100);
  // Pan -602 halves the right channel, so at master gain 0.5 the left gets 16000 * 0.5 = 8000 and
  // the right 4000.
  buffer->SetPan(-602);
  m_Mixer.SetMasterGain(0.5);
  buffer->Play(true);
  auto out = m_System.Render(2);
  EXPECT_NEAR(out[0], 8000, 2);
  EXPECT_NEAR(out[1], 4000, 2);
  m_Mixer.SetMasterGain(0);
  EXPECT_EQ(m_System.Render(1)[0], 0);
  m_Mixer.SetMasterGain(7);  // clamped to unity
  EXPECT_DOUBLE_EQ(m_Mixer.MasterGain(), 1.0);
}

TEST_F(MixerTest, PositionsAndFormatsOutsideTheRangesAreRefused) {
  // Three channels, 24-bit samples, 50 Hz, and a 3-byte buffer smaller than one 4-byte stereo
  // frame are each refused.
  EXPECT_FALSE(m_Mixer.CreateBuffer({3, 16, 22050}, 60));
  EXPECT_FALSE(m_Mixer.CreateBuffer({1, 24, 22050}, 60));
  EXPECT_FALSE(m_Mixer.CreateBuffer({1, 16, 50}, 60));
  EXPECT_FALSE(m_Mixer.CreateBuffer(kStereo16, 3));  // less than one frame
  auto buffer = Constant(0, 10);
  // Position 20 equals the 20-byte size and is refused; byte 7 falls in the frame starting at byte
  // 6.
  EXPECT_FALSE(buffer->SetCurrentPosition(20));
  EXPECT_TRUE(buffer->SetCurrentPosition(7));  // rounded down to its frame
  std::uint32_t play = 0;
  buffer->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 6u);
}

}  // namespace

namespace {

using platform::Source3D;

TEST(Mixer3D, SourcesAreAttenuatedByDistanceAndPannedBySide) {
  // A default source moved to the given point.
  const auto at = [](float x, float y, float z) {
    Source3D source;
    source.position = {x, y, z};
    return source;
  };
  Source3D far = at(0, 0, 20);
  far.maxDistance = 10;
  Source3D headRelative = at(0, 0, 1);
  headRelative.mode = platform::kMode3DHeadRelative;
  Source3D disabled = at(50, 0, 0);
  disabled.mode = platform::kMode3DDisabled;
  Source3D facingAway = at(0, 0, 1);
  facingAway.insideConeAngle = 90;
  facingAway.outsideConeAngle = 180;
  // Outside the cone the source loses -602, half its level; facingAway keeps the default
  // orientation and is heard at half, while facing points along -z at the listener and plays at
  // unity.
  facingAway.coneOutsideVolume = -602;
  Source3D facing = facingAway;
  facing.coneOrientation = {0, 0, -1};
  platform::Listener3D moved;
  moved.position = {100, 0, 0};
  const platform::Listener3D still;
  // Against the default listener the gain is one over the distance, capped at 1: 2 units ahead or
  // behind gives 0.5 and 0.5 units stays at 1. A source to one side keeps that gain on its near
  // ear and a quarter of it on the far one, as at x = 2 (0.5 and 0.125) and x = -4 (0.25 and
  // 0.0625). Beyond maxDistance the gain holds at the maximum's 0.1 unless muting is asked.
  const struct {
    const char* what;
    platform::Listener3D listener;
    Source3D source;
    bool mute;
    double left, right;
  } cases[] = {
      {"at the listener", still, at(0, 0, 0), false, 1, 1},
      {"inside the minimum distance", still, at(0, 0, 0.5f), false, 1, 1},
      {"two units ahead", still, at(0, 0, 2), false, 0.5, 0.5},
      {"two units behind", still, at(0, 0, -2), false, 0.5, 0.5},
      {"to the right", still, at(2, 0, 0), false, 0.125, 0.5},
      {"to the left", still, at(-4, 0, 0), false, 0.25, 0.0625},
      {"beyond the maximum", still, far, false, 0.1, 0.1},
      {"beyond the maximum, muted", still, far, true, 0, 0},
      {"head-relative ignores the listener's place", moved, headRelative, false, 1, 1},
      {"disabled", still, disabled, false, 1, 1},
      {"a cone facing away", still, facingAway, false, 0.5, 0.5},
      {"a cone facing the listener", still, facing, false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The third argument asks for muting beyond the maximum distance.
    const auto gains = platform::GainsOf3D(c.listener, c.source, c.mute);
    EXPECT_NEAR(gains.left, c.left, 0.002);
    EXPECT_NEAR(gains.right, c.right, 0.002);
  }
}

TEST(Mixer3D, DopplerFollowsTheSpeedsAlongTheLineBetweenSourceAndListener) {
  // The cases fit a factor of (c + listener speed toward the source) / (c + source speed away from
  // the listener): a source receding at c / 10 gives 1 / 1.1, one approaching 1 / 0.9, a listener
  // approaching 1.1, and motion across the line or none along it 1.
  const double c = platform::kSpeedOfSound;
  const auto at = [](float z, float speed) {
    Source3D source;
    source.position = {0, 0, z};
    source.velocity = {0, 0, speed};
    return source;
  };
  const auto listener = [](float speed, float distanceFactor = 1, float dopplerFactor = 1) {
    platform::Listener3D l;
    l.velocity = {0, 0, speed};
    l.distanceFactor = distanceFactor;
    l.dopplerFactor = dopplerFactor;
    return l;
  };
  Source3D headRelative = at(2, float(c / 10));
  headRelative.mode = platform::kMode3DHeadRelative;
  Source3D disabled = at(2, float(c / 10));
  disabled.mode = platform::kMode3DDisabled;
  Source3D sideways = at(2, 0);
  sideways.velocity = {float(c / 10), 0, 0};
  // A distance factor of 2 makes c / 20 units per second into c / 10 metres per second; each speed
  // is capped at c / 2, so ten times c gives 1.5 for the listener or 1 / 1.5 for the source.
  const struct {
    const char* what;
    platform::Listener3D listener;
    Source3D source;
    double factor;
  } cases[] = {
      {"still", listener(0), at(2, 0), 1},
      {"the source receding", listener(0), at(2, float(c / 10)), 1 / 1.1},
      {"the source approaching", listener(0), at(2, float(-c / 10)), 1 / 0.9},
      {"the listener approaching", listener(float(c / 10)), at(2, 0), 1.1},
      {"both moving together", listener(float(c / 10)), at(2, float(c / 10)), 1},
      {"sideways", listener(0), sideways, 1},
      {"a distance factor of 2: speeds in metres double", listener(0, 2), at(2, float(c / 20)),
       1 / 1.1},
      {"a Doppler factor of 0", listener(0, 1, 0), at(2, float(c / 10)), 1},
      {"the listener's speed is bounded to half the speed of sound", listener(float(10 * c)),
       at(2, 0), 1.5},
      {"the source's too", listener(0), at(2, float(10 * c)), 1 / 1.5},
      {"head-relative: the listener's speed does not count", listener(float(c / 10)), headRelative,
       1 / 1.1},
      {"disabled", listener(0), disabled, 1},
      {"at the listener", listener(float(c / 10)), at(0, 0), 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_NEAR(platform::DopplerOf3D(k.listener, k.source), k.factor, 1e-6);  // float speeds
  }
}

TEST_F(MixerTest, A3DBufferIsHeardAtItsShiftedPitch) {
  // The third argument makes a 3D buffer; 4000 bytes are 2000 frames.
  auto moving = m_Mixer.CreateBuffer(kMono16, 4000, true);
  Source3D source;
  source.position = {0, 0, 2};
  source.velocity = {0, 0, float(platform::kSpeedOfSound / 10)};
  ASSERT_TRUE(moving->SetSource3D(source));
  moving->Play(true);
  // Receding at c / 10 the pitch factor is 1 / 1.1, so 1000 output frames take 909 data frames,
  // and the play cursor counts 2 bytes per frame.
  m_System.Render(1000);
  std::uint32_t play = 0, write = 0;
  moving->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play / 2, 909u);  // 1000 / 1.1
}

TEST_F(MixerTest, A3DBufferFollowsTheListener) {
  auto flat = m_Mixer.CreateBuffer(kMono16, 200);
  EXPECT_FALSE(flat->Is3D());
  // A buffer made without the 3D flag refuses a source.
  EXPECT_FALSE(flat->SetSource3D({}));
  auto placed = m_Mixer.CreateBuffer(kMono16, 2000, true);
  const std::vector<std::int16_t> level(1000, 16000);
  placed->Write(0, level.data(), 2000);
  Source3D source;
  source.position = {2, 0, 0};
  ASSERT_TRUE(placed->SetSource3D(source));
  // A duplicate carries the 3D source with it.
  EXPECT_FLOAT_EQ(placed->Duplicate()->GetSource3D().position.x, 2);
  placed->Play(true);
  auto out = m_System.Render(2);
  // At x = 2 from the default listener the right channel gets 0.5 and the left a quarter of that:
  // 16000 gives 8000 and 2000.
  EXPECT_NEAR(out[0], 2000, 2);
  EXPECT_NEAR(out[1], 8000, 2);
  platform::Listener3D listener;
  listener.position = {2, 0, 0};
  // With the listener on the source the distance is zero and both channels return to full level.
  m_Mixer.SetListener(listener);
  EXPECT_FLOAT_EQ(m_Mixer.Listener().position.x, 2);
  out = m_System.Render(2);
  EXPECT_NEAR(out[0], 16000, 2);
  EXPECT_NEAR(out[1], 16000, 2);
}

}  // namespace

namespace {

std::vector<std::int16_t> Level(std::int16_t value, std::size_t frames) {
  return std::vector<std::int16_t>(frames, value);
}

TEST_F(MixerTest, WaveOutPlaysBlocksInOrderAndReportsEach) {
  int done = 0;
  // The callback counts blocks the wave output has finished.
  auto wave = m_Mixer.OpenWaveOut(kMono16, [&] { ++done; });
  ASSERT_TRUE(wave);
  // Ten silent frames are 20 interleaved samples.
  EXPECT_EQ(m_System.Render(10), std::vector<std::int16_t>(20, 0));  // nothing queued
  // Each block is 100 mono frames, 200 bytes; they play back to back and each is reported done
  // once played.
  ASSERT_TRUE(wave->Write(Level(1000, 100).data(), 200));
  ASSERT_TRUE(wave->Write(Level(2000, 100).data(), 200));
  EXPECT_EQ(wave->QueuedBlocks(), 2u);
  const auto out = m_System.Render(300);
  for (std::size_t frame = 0; frame < 300; ++frame) {
    const std::int16_t expected = frame < 100 ? 1000 : (frame < 200 ? 2000 : 0);
    ASSERT_EQ(out[frame * 2], expected) << frame;
  }
  EXPECT_EQ(done, 2);
  EXPECT_EQ(wave->QueuedBlocks(), 0u);
}

TEST_F(MixerTest, WaveOutPausesResetsAndScales) {
  int done = 0;
  auto wave = m_Mixer.OpenWaveOut(kStereo16, [&] { ++done; });
  // Six bytes are three 16-bit samples, one and a half stereo frames.
  EXPECT_FALSE(wave->Write(Level(1, 3).data(), 6));  // not whole frames
  ASSERT_TRUE(wave->Write(Level(16000, 200).data(), 400));
  wave->Pause();
  EXPECT_EQ(m_System.Render(4)[0], 0);
  wave->Restart();
  // The high half sets the right channel's level and the low half the left's; 0x8000 of 0xFFFF is
  // about half, so left reads 8000 and right keeps 16000.
  wave->SetVolume(0xFFFF0000 | 0x8000);
  EXPECT_EQ(wave->Volume(), 0xFFFF8000u);
  auto out = m_System.Render(4);
  EXPECT_NEAR(out[0], 8000, 2);
  EXPECT_EQ(out[1], 16000);
  // Only 4 of the block's 100 frames have played, so no block is done yet.
  EXPECT_EQ(done, 0);
  ASSERT_TRUE(wave->Write(Level(5, 200).data(), 400));
  // Reset reports both the partly played block and the one just queued as done, and nothing plays
  // afterwards.
  wave->Reset();
  EXPECT_EQ(done, 2);
  EXPECT_EQ(m_System.Render(4)[1], 0);

  // kMaxBlocks writes fill the queue and the next one is refused.
  for (std::uint32_t i = 0; i < platform::WaveOut::kMaxBlocks; ++i) {
    ASSERT_TRUE(wave->Write(Level(1, 2).data(), 4));
  }
  EXPECT_FALSE(wave->Write(Level(1, 2).data(), 4));  // the queue is full
}

TEST_F(MixerTest, WaveOutRateAndAFeederThatRefillsFromTheCallback) {
  platform::WaveOut* feeder = nullptr;
  int blocks = 0;
  auto wave = m_Mixer.OpenWaveOut(kMono16, [&] {
    // Writes a 50-frame block from inside the completion callback on the first three completions,
    // at levels 100, 200 and 300; the fourth writes nothing.
    if (++blocks < 4) feeder->Write(Level(static_cast<std::int16_t>(blocks * 100), 50).data(), 100);
  });
  feeder = wave.get();
  // Rates are 16.16 fixed-point multiples of the data rate: 0x20000 is 2, while 1/256 and 5 times
  // 22050 Hz are both out of range.
  EXPECT_FALSE(wave->SetPlaybackRate(0x100));    // 86 Hz
  EXPECT_FALSE(wave->SetPlaybackRate(0x50000));  // 110250 Hz
  ASSERT_TRUE(wave->SetPlaybackRate(0x20000));   // twice as fast
  ASSERT_TRUE(wave->Write(Level(50, 100).data(), 200));
  // In the table refills start at multiples of 512 output frames; a 50-frame refill at double
  // speed lasts 25 frames, so frames 512 to 536 hold 100 and 537 is silent, and 1536 to 1560 hold
  // 300.
  const auto out = m_System.Render(4 * 512);
  // 100 frames at double speed last 50 output frames; a refill is heard from the next step on.
  const struct {
    std::size_t frame;
    std::int16_t level;
  } heard[] = {{0, 50},  {49, 50},    {50, 0},     {512, 100},  {536, 100},
               {537, 0}, {1024, 200}, {1048, 200}, {1536, 300}, {1561, 0}};
  for (const auto& h : heard) EXPECT_EQ(out[h.frame * 2], h.level) << h.frame;
  // Four completions: the first block and three refills.
  EXPECT_EQ(blocks, 4);
}

}  // namespace

namespace {

// The streaming pattern the sound library builds on: a looping buffer of blocks, a 5 ms timer
// that reads the play cursor and refills each block once the mixer has left it. On the manual
// clock and the offline output, 5 ms of sound are rendered after every tick.
TEST_F(MixerTest, AStreamRefilledFromTheTimerPlaysInOrder) {
  // Four blocks of 300 frames fill a 2400-byte buffer with levels 100 to 400, and each refill
  // takes the next level, so every 300 frames of output step up by 100.
  constexpr std::uint32_t kBlockFrames = 300;
  constexpr std::uint32_t kBlocks = 4;
  platform::ManualClock clock;
  auto buffer = m_Mixer.CreateBuffer(kMono16, kBlockFrames * kBlocks * 2);
  std::int16_t nextLevel = 100;
  const auto fill = [&](std::uint32_t block) {
    SoundBuffer::Locked locked;
    ASSERT_TRUE(buffer->Lock(block * kBlockFrames * 2, kBlockFrames * 2, &locked));
    const auto level = Level(nextLevel, kBlockFrames);
    std::memcpy(locked.part1, level.data(), locked.bytes1);
    buffer->Unlock(locked);
    nextLevel = static_cast<std::int16_t>(nextLevel + 100);
  };
  for (std::uint32_t block = 0; block < kBlocks; ++block) fill(block);

  std::uint32_t playing = 0;  // the block the cursor was in at the last tick
  // Each tick maps the play cursor to its block; once it has left the block last seen, that block
  // is refilled and the tracked block moves on by one. One refill per tick suffices because 110
  // frames never cross more than one 300-frame block edge.
  const std::uint32_t timer = platform::TimeSetEvent(5, [&] {
    std::uint32_t cursor = 0;
    buffer->GetCurrentPosition(&cursor, nullptr);
    const std::uint32_t now = cursor / (kBlockFrames * 2);
    if (now != playing) {
      fill(playing);
      playing = (playing + 1) % kBlocks;
    }
  });
  buffer->Play(true);
  std::vector<std::int16_t> heard;
  for (int tick = 0; tick < 40; ++tick) {
    clock.Advance(5);
    // 110 frames is about 5 ms at 22050 Hz, which is 110.25 frames.
    const auto out = m_System.Render(110);
    for (std::size_t i = 0; i < out.size(); i += 2) heard.push_back(out[i]);
  }
  platform::TimeKillEvent(timer);
  // 40 ticks of 110 frames give 4400 frames, with levels up to 1500.
  ASSERT_EQ(heard.size(), 4400u);
  for (std::size_t frame = 0; frame < heard.size(); ++frame) {
    ASSERT_EQ(heard[frame], static_cast<std::int16_t>((frame / kBlockFrames + 1) * 100)) << frame;
  }
}

}  // namespace
