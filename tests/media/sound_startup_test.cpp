/*
 * Tests the sound system's start-up on the process-wide sound manager and system mixer, with an
 * offline audio system installed in SetUp. SetUp adds one offline device and puts each of the
 * three mixer lines at 0xFFFF. TearDown closes and uninitializes the manager, then marks each line
 * present and full again, so no test leaves its state in the shared mixer for the next one. The
 * cases cover the open flags chosen by the Mixing option, a failed open, a missing wave-out line,
 * and how a 0 to 1 level becomes a 16-bit line value.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>

#include "core/core_fixture.h"
#include "media/sound/sound_manager.h"
#include "media/sound_manager_ex.h"
#include "platform/audio/audio_system.h"

namespace {

// The manager should report kFlagsSoftware when Mixing is a single s in either case, and kFlags3D
// otherwise.
constexpr std::uint32_t kFlags3D = 0x4000C1;
constexpr std::uint32_t kFlagsSoftware = 0x6000C1;
constexpr MixerLine kLines[] = {kMixerLineWaveOut, kMixerLineLine, kMixerLineCompactDisc};

// A failed read is recorded as a test failure and returns 0, so the caller's comparison fails as
// well.
std::uint32_t Raw(MixerLine line) {
  std::uint32_t value = 0;
  EXPECT_TRUE(CSystemMixer::ReadLine(line, &value));
  return value;
}

// Start-up on the process-wide device over the offline audio system.
class SoundStartupTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The audio system is installed before the device is added to it.
    platform::SetAudioSystem(&m_System);
    m_System.AddDevice({false, {}, "Primary Sound Driver", "offline"});
    for (MixerLine line : kLines) CSystemMixer::WriteLine(line, 0xFFFF);
  }
  void TearDown() override {
    TheSoundManager().Close();
    TheSoundManager().Uninitialize();
    for (MixerLine line : kLines) {
      // Some tests mark a line missing, so presence is restored before the line is written.
      CSystemMixer::SetLinePresent(line, true);
      CSystemMixer::WriteLine(line, 0xFFFF);
    }
    // Detaches the member system before the fixture destroys it.
    platform::SetAudioSystem(nullptr);
    CoreTest::TearDown();
  }
  void Restart() {
    TheSoundManager().Close();
    TheSoundManager().Uninitialize();
  }

  platform::OfflineAudioSystem m_System;
};

TEST_F(SoundStartupTest, MixingChoosesSoftwareBuffersOnlyForS) {
  // Only a one-letter s or S selects software buffers: ss, 1, the empty string and an unset option
  // all give the 3D flags.
  const std::pair<std::optional<const char*>, std::uint32_t> cases[] = {
      {"s", kFlagsSoftware}, {"S", kFlagsSoftware}, {"ss", kFlags3D},
      {"1", kFlags3D},       {"", kFlags3D},        {std::nullopt, kFlags3D}};
  for (const auto& [mixing, flags] : cases) {
    SCOPED_TRACE(mixing.value_or("<missing>"));
    // In the nullopt case the option is not set, so it keeps whatever value it already has.
    if (mixing) {
      ASSERT_TRUE(m_Core->SetOption("Mixing", *mixing));
    }
    ClearLog();
    // 7 is a nonzero window argument; 0 is the no-window case in the next test.
    ASSERT_TRUE(InitSoundSystem(7));
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(TheSoundManager().IsOpen());
    EXPECT_EQ(TheSoundManager().OpenFlags(), flags);
    EXPECT_TRUE(m_System.HasOpenOutput());
    EXPECT_TRUE(TheSoundManager().ListenerBlock().present);
    Restart();
  }
}

TEST_F(SoundStartupTest, AFailedOpenLogsItsLineAndRestoresTheLevels) {
  ASSERT_TRUE(TheSystemMixer().SetWaveOutVolume(0.5f));
  ASSERT_TRUE(InitSoundSystem(7));
  // A level of 0.5 is stored as 127 steps of 257, which is 32639, so the gain is 32639 / 65535,
  // about 0.498.
  EXPECT_DOUBLE_EQ(TheSoundManager().Mixer()->MasterGain(), 127 * 257 / 65535.0);
  EXPECT_TRUE(InitSoundSystem(7));  // a second start-up takes the device over anew
  EXPECT_EQ(m_System.OpenCount() > 0, true);
  EXPECT_TRUE(TheSoundManager().IsOpen());
  Restart();
  ClearLog();
  EXPECT_FALSE(InitSoundSystem(0));  // no window
  // rfind with position 0 equals 0 only when the log starts with this prefix.
  EXPECT_EQ(Log().rfind("Erreur donné par CSoundManager::Open :", 0), 0u) << Log();
  // The failed open puts wave-out back at the level saved before it, 127 * 257.
  EXPECT_EQ(Raw(kMixerLineWaveOut), 127u * 257);
}

TEST_F(SoundStartupTest, AMissingWaveOutLineStopsTheWalksButNotTheStartUp) {
  CSystemMixer mixer;
  // 0.25 * 255 = 63.75, truncated to 63 steps.
  ASSERT_TRUE(mixer.SetCDVolume(0.25f));
  ASSERT_TRUE(mixer.SaveLevels());
  CSystemMixer::SetLinePresent(kMixerLineWaveOut, false);
  ASSERT_TRUE(CSystemMixer::WriteLine(kMixerLineCompactDisc, 0xFFFF));
  // The save stops at the missing wave-out line before it reaches CD, so the CD level keeps its
  // earlier value.
  EXPECT_FALSE(mixer.SaveLevels());
  EXPECT_FLOAT_EQ(mixer.CDLevel(), 63 / 255.0f);  // not read again
  EXPECT_FALSE(mixer.RestoreLevels());
  EXPECT_EQ(Raw(kMixerLineCompactDisc), 0xFFFFu);  // not written either
  EXPECT_FALSE(mixer.SetWaveOutVolume(1.0f));
  // The missing line makes the level calls fail, but it does not stop start-up.
  EXPECT_TRUE(InitSoundSystem(7));
  CSystemMixer::SetLinePresent(kMixerLineWaveOut, true);
  CSystemMixer::SetLinePresent(kMixerLineLine, false);
  EXPECT_FALSE(mixer.SaveLevels());  // wave-out and CD read, line-in missing
  EXPECT_FLOAT_EQ(mixer.CDLevel(), 1.0f);
}

TEST_F(SoundStartupTest, LevelsBecomeSixteenBitValues) {
  const std::pair<float, std::uint32_t> cases[] = {
      {0.999f, 254u * 257}, {1.0f, 65535u}, {0.5f, 127u * 257}, {0.0f, 0u}};
  for (const auto& [level, value] : cases) {
    ASSERT_TRUE(TheSystemMixer().SetLineVolume(level));
    EXPECT_EQ(Raw(kMixerLineLine), value) << level;
  }
  CSystemMixer::WriteLine(kMixerLineWaveOut, 0x80FF);
  CSystemMixer mixer;  // saves at its creation: the high byte counts
  // Only the high byte 0x80 = 128 is read back, so the level is 128/255.
  EXPECT_FLOAT_EQ(mixer.WaveOutLevel(), 128 / 255.0f);
}

// A level below 0, above 1 or not a number is refused by each setter, and the line keeps its
// value: its conversion to the line's 8-bit steps would be undefined or spill past them.
TEST_F(SoundStartupTest, LevelsOutsideZeroToOneAreRefused) {
  using Setter = bool (CSystemMixer::*)(float);
  const std::pair<Setter, MixerLine> setters[] = {
      {&CSystemMixer::SetWaveOutVolume, kMixerLineWaveOut},
      {&CSystemMixer::SetCDVolume, kMixerLineCompactDisc},
      {&CSystemMixer::SetLineVolume, kMixerLineLine}};
  const float levels[] = {
      -0.5f,  -std::numeric_limits<float>::infinity(), 1.5f,
      256.0f, std::numeric_limits<float>::infinity(),  std::numeric_limits<float>::quiet_NaN()};
  for (const auto& [setter, line] : setters) {
    // A distinctive value that shows whether a refused setter wrote the line anyway.
    CSystemMixer::WriteLine(line, 0x1234);
    for (const float level : levels) {
      EXPECT_FALSE((TheSystemMixer().*setter)(level)) << line << " " << level;
      EXPECT_EQ(Raw(line), 0x1234u) << line << " " << level;
    }
  }
}

}  // namespace
