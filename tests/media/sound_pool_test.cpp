// Sounds on the buffer pool: loading, reuse, duplicates, the memory budget and take-overs, the
// operations on every buffer of a sound, and the 3D placement from the listener.
#include <gtest/gtest.h>

#include "media/sound/sound_manager.h"
#include "sound_fixture.h"
#include "support/trace_capture.h"

namespace {

using soundtest::LeftOf;
using soundtest::MemorySource;
using soundtest::SoundFixture;

class SoundPoolTest : public SoundFixture {};

TEST_F(SoundPoolTest, LoadingReadsTheWholeDataOnceAndRefusesBadArguments) {
  MemorySource source(4000);
  CSMSound sound;
  Load(&sound, &source);
  EXPECT_EQ(sound.size, kSizeCSMSound);
  EXPECT_EQ(sound.desc.bytes, 4000u);
  EXPECT_EQ(sound.desc.flags, kSmSoundDescFlags);
  EXPECT_EQ(sound.desc.format.BlockAlign(), 4u);
  EXPECT_EQ(source.opens, 1);
  EXPECT_EQ(source.reads, 1);
  EXPECT_EQ(source.closes, 1);
  std::int16_t first;
  std::memcpy(&first, sound.data.get(), 2);
  EXPECT_EQ(first, LeftOf(0));

  CSMSound other;
  EXPECT_EQ(m_Manager.LoadSoundUser(nullptr, &other, &MemorySource::Open, &MemorySource::Read,
                                    &MemorySource::Close, &source, 0),
            0);
  EXPECT_EQ(Detail(), 1u);
  EXPECT_EQ(m_Manager.LoadSoundUser("a", &other, nullptr, &MemorySource::Read, &MemorySource::Close,
                                    &source, 0),
            0);
  EXPECT_EQ(Detail(), 3u);
  source.failOpen = true;
  EXPECT_EQ(m_Manager.LoadSoundUser("a", &other, &MemorySource::Open, &MemorySource::Read,
                                    &MemorySource::Close, &source, 0),
            0);
  EXPECT_EQ(Code(), kSmUserInfoFailed);
  source.failOpen = false;
  source.failReadsAfter = 0;
  EXPECT_EQ(m_Manager.LoadSoundUser("a", &other, &MemorySource::Open, &MemorySource::Read,
                                    &MemorySource::Close, &source, 0),
            0);
  EXPECT_EQ(Code(), kSmUserReadFailed);
  EXPECT_EQ(other.size, 0u);
  EXPECT_EQ(source.closes, 2);  // the failed read closed the source; the failed open did not
}

TEST_F(SoundPoolTest, ASoundPlayedTwiceWhileTheFirstPlayLastsSoundsTwice) {
  struct Case {
    std::uint32_t flags;
    std::uint32_t totalBytes;  // a duplicate shares the data and adds nothing
  };
  for (const Case c : {Case{kSmOpen2D | kSmSoftwareBuffers, 4000}, Case{kSmOpen2D, 8000}}) {
    SCOPED_TRACE(c.flags);
    Open(c.flags);
    EXPECT_EQ(m_Manager.SoftwareMode(), (c.flags & kSmSoftwareBuffers) != 0);
    MemorySource source(4000);
    CSMSound sound;
    Load(&sound, &source);
    ASSERT_EQ(m_Manager.PlaySound2D(&sound, 0), 1);
    ASSERT_EQ(m_Manager.PlaySound2D(&sound, 0), 1);
    EXPECT_EQ(sound.indices, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(m_Manager.LastInstance(), 1);
    EXPECT_EQ(m_Manager.TotalBufferBytes(), c.totalBytes);
    // Both started together: every frame is heard twice.
    const std::vector<std::int16_t> left = Play(10);
    EXPECT_EQ(left[0], 2 * LeftOf(0));
    EXPECT_EQ(left[9], 2 * LeftOf(9));
    // Idle again, the first buffer is reused before anything is made.
    Play(1000);
    EXPECT_EQ(m_Manager.IsSoundPlaying(&sound), 0);
    ASSERT_EQ(m_Manager.PlaySound2D(&sound, 0), 1);
    EXPECT_EQ(m_Manager.LastInstance(), 0);
    EXPECT_EQ(m_Manager.PoolSize(), 2u);
    EXPECT_EQ(m_Manager.ReleaseSound(&sound), 1);
    EXPECT_EQ(m_Manager.PoolBuffer(0), nullptr);
    EXPECT_EQ(m_Manager.PoolBuffer(1), nullptr);
    EXPECT_EQ(m_Manager.TotalBufferBytes(), 0u);
    EXPECT_EQ(sound.size, 0u);
    m_Manager.Close();
  }
}

// Sounds of 1.2 MB: any two reach the 2 MB budget.
constexpr std::uint32_t kBig = 1200000;

TEST_F(SoundPoolTest, WithTheBudgetReachedAndEveryBufferPlayingAPlayMakesANewBuffer) {
  Open(kSmOpen2D);
  MemorySource a(kBig), b(kBig);
  CSMSound first, second;
  Load(&first, &a);
  Load(&second, &b);
  ASSERT_EQ(m_Manager.PlaySound2D(&first, kSmPlayLoop), 1);
  m_Clock->Advance(10);
  ASSERT_EQ(m_Manager.PlaySound2D(&second, 0), 1);
  EXPECT_EQ(m_Manager.PoolSize(), 2u);
  EXPECT_EQ(m_Manager.TotalBufferBytes(), 2 * kBig);
}

TEST_F(SoundPoolTest, TheLeastRecentlyStartedIdleBufferIsTakenOverButNotInItsOwnMillisecond) {
  Open(kSmOpen2D);
  MemorySource a(kBig), b(kBig), c(kBig);
  CSMSound first, second, third;
  Load(&first, &a);
  Load(&second, &b);
  Load(&third, &c);
  ASSERT_EQ(m_Manager.PlaySound2D(&first, 0), 1);
  ASSERT_EQ(m_Manager.StopSound(&first), 1);
  // Idle, but started in this very millisecond: not taken.
  ASSERT_EQ(m_Manager.PlaySound2D(&second, kSmPlayLoop), 1);
  EXPECT_EQ(m_Manager.LastInstance(), 1);
  EXPECT_EQ(first.indices, std::vector<std::int32_t>{0});

  m_Clock->Advance(1);
  testsupport::TraceCapture capture;
  m_Manager.SetTrace(true);
  ASSERT_EQ(m_Manager.PlaySound2D(&third, 0), 1);
  EXPECT_EQ(m_Manager.LastInstance(), 0);
  EXPECT_EQ(first.indices, std::vector<std::int32_t>{-1});
  EXPECT_EQ(first.activeCount, 0u);
  EXPECT_EQ(first.bufferCount, 1u);
  EXPECT_EQ(third.indices, std::vector<std::int32_t>{0});
  EXPECT_EQ(m_Manager.PoolBuffer(0)->sound, &third);
  EXPECT_EQ(m_Manager.TotalBufferBytes(), 2 * kBig);
  EXPECT_NE(capture.text().find("Suppressing buffer 0 for sound sound.wav (current=0,max=1)\n"),
            std::string::npos);
  // The first sound's operations skip the entry it lost.
  EXPECT_EQ(m_Manager.IsSoundPlaying(&first), 0);
  EXPECT_EQ(m_Manager.SetSoundVolume(&first, 10), 1);
  EXPECT_EQ(m_Manager.ReleaseSound(&first), 1);
  EXPECT_EQ(m_Manager.PoolBuffer(0)->sound, &third);
}

TEST_F(SoundPoolTest, ResumeStopsAtTheFirstBufferThatIsNotPaused) {
  Open(kSmOpen2D);
  MemorySource source(40000);
  CSMSound sound;
  Load(&sound, &source);
  ASSERT_EQ(m_Manager.PlaySound2D(&sound, 0), 1);
  ASSERT_EQ(m_Manager.PauseSound(&sound), 1);
  // A paused buffer is never chosen: the next play makes a second one.
  ASSERT_EQ(m_Manager.PlaySound2D(&sound, 0), 1);
  ASSERT_EQ(sound.indices.size(), 2u);
  EXPECT_EQ(m_Manager.ResumeSound(&sound), 0);
  EXPECT_EQ(Code(), kSmContinueFailed);
  EXPECT_EQ(Detail(), 0u);
  const CSMBuffer* first = m_Manager.PoolBuffer(0);
  EXPECT_EQ(first->flags & kSmBufferPaused, 0u);
  EXPECT_EQ(first->buffer->Status() & platform::kBufferPlaying, platform::kBufferPlaying);
}

TEST_F(SoundPoolTest, FrequencyVolumeAndPanReachEveryBufferWithinTheirRanges) {
  Open(kSmOpen2D);
  MemorySource source(4000, 11025);
  CSMSound sound;
  Load(&sound, &source);
  ASSERT_EQ(m_Manager.PlaySound2D(&sound, kSmPlayLoop), 1);
  ASSERT_EQ(m_Manager.PlaySound2D(&sound, kSmPlayLoop), 1);
  const struct {
    std::uint32_t asked, sent;
  } frequencies[] = {{50, 100}, {200000, 100000}, {0, 11025}, {30000, 30000}};
  for (const auto& f : frequencies) {
    ASSERT_EQ(m_Manager.SetSoundFrequency(&sound, f.asked), 1);
    EXPECT_EQ(m_Manager.PoolBuffer(0)->buffer->Frequency(), f.sent) << f.asked;
    EXPECT_EQ(m_Manager.PoolBuffer(1)->buffer->Frequency(), f.sent) << f.asked;
  }
  ASSERT_EQ(m_Manager.SetSoundVolume(&sound, 50), 1);
  EXPECT_EQ(m_Manager.PoolBuffer(1)->buffer->Volume(), -602);
  ASSERT_EQ(m_Manager.SetSoundPan(&sound, -50), 1);
  EXPECT_EQ(m_Manager.PoolBuffer(1)->buffer->Pan(), -602);

  const struct {
    int (CSoundManager::*set)(CSMSound*, std::int32_t);
    std::int32_t value;
  } refused[] = {{&CSoundManager::SetSoundVolume, -1},
                 {&CSoundManager::SetSoundVolume, 101},
                 {&CSoundManager::SetSoundPan, -101},
                 {&CSoundManager::SetSoundPan, 101}};
  for (const auto& r : refused) {
    EXPECT_EQ((m_Manager.*r.set)(&sound, r.value), 0) << r.value;
    EXPECT_EQ(Code(), kSmInvalidArgument);
    EXPECT_EQ(Detail(), 2u);
  }
  EXPECT_EQ(m_Manager.PoolBuffer(1)->buffer->Volume(), -602);
}

// A buffer played again takes the new play's loop and defaults bits in place of the last play's:
// a one-shot play of a buffer that once looped does not loop.
TEST_F(SoundPoolTest, EachPlayReplacesTheLastPlaysLoopBits) {
  Open(kSmOpen2D);
  MemorySource source(4000);
  CSMSound sound;
  Load(&sound, &source);
  ASSERT_EQ(m_Manager.PlaySound2D(&sound, kSmPlayLoop | kSmPlayDefaults), 1);
  ASSERT_EQ(m_Manager.StopSound(&sound), 1);
  ASSERT_EQ(m_Manager.PlaySound2D(&sound, 0), 1);
  ASSERT_EQ(sound.indices.size(), 1u);  // the same buffer
  const CSMBuffer* buffer = m_Manager.PoolBuffer(0);
  EXPECT_EQ(buffer->flags & (kSmPlayLoop | kSmPlayDefaults), 0u);
  EXPECT_EQ(buffer->buffer->Status() & platform::kBufferLooping, 0u);
}

TEST_F(SoundPoolTest, PlayFlagBitOneTakesThePlayDefaults) {
  Open(kSmOpen2D);
  MemorySource source(4000);
  CSMSound sound;
  Load(&sound, &source);
  ASSERT_EQ(m_Manager.SetPlayDefaults(-50, 50, 30000, 402), 1);
  ASSERT_EQ(m_Manager.PlaySound2D(&sound, kSmPlayDefaults), 1);
  const CSMBuffer* buffer = LastBuffer();
  EXPECT_EQ(buffer->buffer->Pan(), -602);
  EXPECT_EQ(buffer->buffer->Volume(), -602);
  EXPECT_EQ(buffer->buffer->Frequency(), 30000u);
  std::uint32_t cursor = 0;
  buffer->buffer->GetCurrentPosition(&cursor, nullptr);
  EXPECT_EQ(cursor, 400u);  // to the frame
  // Without the bit a play starts centred, at full volume, at the data's rate, from 0.
  ASSERT_EQ(m_Manager.StopSound(&sound), 1);
  m_Clock->Advance(1);
  ASSERT_EQ(m_Manager.PlaySound2D(&sound, 0), 1);
  EXPECT_EQ(buffer->buffer->Pan(), 0);
  EXPECT_EQ(buffer->buffer->Volume(), 0);
  EXPECT_EQ(buffer->buffer->Frequency(), 22050u);
}

void FillWithSevens(CSMSound*, void* data, std::uint32_t bytes, void*) {
  std::memset(data, 7, bytes);
}

TEST_F(SoundPoolTest, SoundsNotHeldAreReadAgainAndFilledSoundsAskTheirCallback) {
  Open(kSmOpen2D);
  MemorySource source(4000);
  CSMSound kept;
  ASSERT_EQ(m_Manager.LoadSoundUser("a", &kept, &MemorySource::Open, &MemorySource::Read,
                                    &MemorySource::Close, &source, kSmSoundNotHeld),
            1);
  EXPECT_EQ(kept.data, nullptr);
  EXPECT_EQ(source.reads, 0);
  ASSERT_EQ(m_Manager.PlaySound2D(&kept, 0), 1);
  EXPECT_EQ(source.opens, 2);
  EXPECT_EQ(source.reads, 1);
  EXPECT_EQ(source.closes, 2);
  EXPECT_EQ(Play(2)[1], LeftOf(1));
  ASSERT_EQ(m_Manager.ReleaseSound(&kept), 1);

  CSMSound filled;
  ASSERT_EQ(m_Manager.LoadSoundUser("b", &filled, &MemorySource::Open, &MemorySource::Read,
                                    &MemorySource::Close, &source, kSmSoundFilled),
            1);
  filled.fill = &FillWithSevens;
  ASSERT_EQ(m_Manager.PlaySound2D(&filled, 0), 1);
  EXPECT_EQ(Play(1)[0], 0x0707);
}

TEST_F(SoundPoolTest, PlayingNeedsAnOpenDeviceAValidSoundAnd3DModeFor3D) {
  MemorySource source(4000);
  CSMSound sound;
  Load(&sound, &source);
  EXPECT_EQ(m_Manager.PlaySound2D(&sound, 0), 0);
  EXPECT_EQ(Code(), kSmNotOpened);
  Open(kSmOpen2D);
  CSMSound empty;
  EXPECT_EQ(m_Manager.PlaySound2D(&empty, 0), 0);
  EXPECT_EQ(Code(), kSmInvalidArgument);
  EXPECT_EQ(Detail(), 1u);
  CSM3DParams params;
  params.size = kSizeCSM3DParams;
  EXPECT_EQ(m_Manager.PlaySound3D(&sound, &params, 0), 0);
  EXPECT_EQ(Code(), kSmNot3D);
  EXPECT_EQ(m_Manager.Init3DParams(&params), 0);
  EXPECT_EQ(Code(), kSmNot3D);
  EXPECT_EQ(m_Manager.SetListenerPosition(0, 0, 0), 0);
  EXPECT_EQ(Code(), kSmNot3D);
}

TEST_F(SoundPoolTest, AFormatTheMixerCannotPlayIsRefusedAsABufferFailure) {
  Open(kSmOpen2D);
  MemorySource source(4000);
  source.bits = 12;
  CSMSound sound;
  Load(&sound, &source);
  EXPECT_EQ(m_Manager.PlaySound2D(&sound, 0), 0);
  EXPECT_EQ(Code(), kSmAllocateBuffer);
  // The record taken for it is given back.
  EXPECT_EQ(m_Manager.PoolBuffer(0), nullptr);
  EXPECT_TRUE(sound.indices.empty());
}

class Sound3DTest : public SoundFixture {
 protected:
  void Play3D(float x, float y, float z, float minimum = 1, float maximum = 1e9f) {
    Load(&m_Sound, &m_Source);
    ASSERT_EQ(m_Manager.Init3DParams(&m_Params), 1);
    ASSERT_EQ(m_Manager.Set3DMinDistance(&m_Params, minimum), 1);
    ASSERT_EQ(m_Manager.Set3DMaxDistance(&m_Params, maximum), 1);
    ASSERT_EQ(m_Manager.Set3DPosition(&m_Params, x, y, z), 1);
    ASSERT_EQ(m_Manager.PlaySound3D(&m_Sound, &m_Params, kSmPlayLoop), 1)
        << m_Manager.GetErrorString();
    m_Buffer = LastBuffer();
  }
  std::int32_t Volume() const { return m_Buffer->buffer->Volume(); }
  std::int32_t Pan() const { return m_Buffer->buffer->Pan(); }
  static std::int32_t Attenuation(std::int32_t volume) {
    return CSoundManager::VolumeToAttenuation(0, 100, volume);
  }

  MemorySource m_Source{4000};
  CSMSound m_Sound;
  CSM3DParams m_Params;
  CSMBuffer* m_Buffer = nullptr;
};

TEST_F(Sound3DTest, EmulatedDistanceHalvesTheVolumeAtTwiceTheMinimumAndBehindLowersIt) {
  Open(kSmOpen3D | kSmEmulate3D);
  Play3D(0, 0, 2);
  EXPECT_NE(m_Buffer->flags & kSmBufferEmulated3D, 0u);
  EXPECT_FALSE(m_Buffer->is3D);
  EXPECT_EQ(Volume(), Attenuation(50));
  EXPECT_EQ(Pan(), 0);
  ASSERT_EQ(m_Manager.Set3DPosition(&m_Params, 0, 0, -2), 1);
  ASSERT_EQ(m_Manager.SetSound3DParams(&m_Sound, &m_Params), 1);
  EXPECT_EQ(Volume(), Attenuation(47));
  // Inside the minimum distance and ahead: full volume.
  ASSERT_EQ(m_Manager.SetListenerPosition(0, 0, -2.5f), 1);
  ASSERT_EQ(m_Manager.CommitListener(), 1);
  EXPECT_EQ(Volume(), 0);
}

TEST_F(Sound3DTest, ASourceOnTheRightPansRightAndAFrontOfZeroCountsAsX) {
  Open(kSmOpen3D | kSmEmulate3D);
  Play3D(2, 0, 0);
  EXPECT_EQ(Pan(), 10000);  // pan 100
  const std::vector<std::int16_t> out = m_System.Render(4);
  EXPECT_EQ(out[0], 0);  // the left channel is silent
  // Facing +x the same source is straight ahead.
  ASSERT_EQ(m_Manager.SetListenerOrientation(1, 0, 0, 0, 1, 0), 1);
  ASSERT_EQ(m_Manager.CommitListener(), 1);
  EXPECT_EQ(Pan(), 0);
  EXPECT_EQ(Volume(), Attenuation(50));
  // A front of (0, 0, 0) pans as if facing +x and is never behind.
  ASSERT_EQ(m_Manager.SetListenerOrientation(0, 0, 0, 0, 1, 0), 1);
  ASSERT_EQ(m_Manager.Set3DPosition(&m_Params, 0, 0, -2), 1);
  ASSERT_EQ(m_Manager.SetSound3DParams(&m_Sound, &m_Params), 1);
  EXPECT_EQ(Pan(), 10000);
  EXPECT_EQ(Volume(), Attenuation(50));
}

TEST_F(Sound3DTest, CoordinateSystemTwoNegatesY) {
  Open(kSmOpen3D | kSmEmulate3D);
  ASSERT_EQ(m_Manager.SetCoordinateSystem(kSmCoordinatesNegateY, nullptr), 1);
  ASSERT_EQ(m_Manager.Init3DParams(&m_Params), 1);
  ASSERT_EQ(m_Manager.Set3DPosition(&m_Params, 1, 2, 3), 1);
  EXPECT_EQ(m_Params.params.position.y, -2);
  ASSERT_EQ(m_Manager.Set3DConeOrientation(&m_Params, 0, 1, 0), 1);
  EXPECT_EQ(m_Params.params.coneOrientation.y, -1);
  ASSERT_EQ(m_Manager.SetListenerPosition(0, 4, 0), 1);
  EXPECT_EQ(m_Manager.ListenerBlock().listener.position.y, -4);
}

// A real 3D sound as the mixer hears it: a constant mono level, so that each output channel
// shows its gain, and the play cursor shows the pitch the sound is consumed at.
class Real3DTest : public Sound3DTest {
 protected:
  static constexpr std::int16_t kLevel = 16000;
  static constexpr std::uint32_t kFrames = 2205;

  void SetUp() override {
    Sound3DTest::SetUp();
    m_Source.channels = 1;
    m_Source.file.resize(m_Source.header + 2 * 22050);
    for (std::size_t i = m_Source.header; i + 1 < m_Source.file.size(); i += 2) {
      m_Source.file[i] = kLevel & 0xFF;
      m_Source.file[i + 1] = kLevel >> 8;
    }
  }
  struct Heard {
    double left = 0, right = 0;  // gains
    double pitch = 0;            // source frames consumed per output frame
  };
  Heard Listen() {
    std::uint32_t before = 0, after = 0, write = 0;
    m_Buffer->buffer->GetCurrentPosition(&before, &write);
    const std::vector<std::int16_t> out = m_System.Render(kFrames);
    m_Buffer->buffer->GetCurrentPosition(&after, &write);
    const double consumed = ((after + m_Source.DataBytes() - before) % m_Source.DataBytes()) / 2.0;
    return {out[0] / double{kLevel}, out[1] / double{kLevel}, consumed / kFrames};
  }
};

TEST_F(Real3DTest, DistanceConeSideAndSpeedAreHeardAsAThreeDimensionalDeviceMixesThem) {
  const double c = platform::kSpeedOfSound;
  struct Case {
    const char* what;
    platform::Vector3 position;
    platform::Vector3 velocity;
    std::uint32_t insideCone, outsideCone;
    platform::Vector3 coneOrientation;
    float maxDistance;
    double left, right, pitch;
  };
  // Rolloff 1: the gain is minimum / distance; the far ear keeps a quarter of the level (1 - 0.75
  // x side); a cone outside volume of 50 is -602 hundredths of a decibel, half the level; a
  // source receding at a tenth of the speed of sound is heard at c / (c + c / 10).
  const Case cases[] = {
      {"two units ahead", {0, 0, 2}, {}, 360, 360, {}, 1e9f, 0.5, 0.5, 1},
      {"four units ahead", {0, 0, 4}, {}, 360, 360, {}, 1e9f, 0.25, 0.25, 1},
      {"two units to the right", {2, 0, 0}, {}, 360, 360, {}, 1e9f, 0.125, 0.5, 1},
      {"a cone facing away", {0, 0, 2}, {}, 90, 180, {0, 0, 1}, 1e9f, 0.25, 0.25, 1},
      {"a cone facing the listener", {0, 0, 2}, {}, 90, 180, {0, 0, -1}, 1e9f, 0.5, 0.5, 1},
      {"beyond the maximum", {0, 0, 10}, {}, 360, 360, {}, 5, 0, 0, 1},
      {"receding", {0, 0, 2}, {0, 0, float(c / 10)}, 360, 360, {}, 1e9f, 0.5, 0.5, 1 / 1.1},
      {"approaching", {0, 0, 2}, {0, 0, float(-c / 10)}, 360, 360, {}, 1e9f, 0.5, 0.5, 1 / 0.9},
      {"passing sideways", {0, 0, 2}, {float(c / 10), 0, 0}, 360, 360, {}, 1e9f, 0.5, 0.5, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Open(kSmOpen3D);
    Play3D(k.position.x, k.position.y, k.position.z, 1, k.maxDistance);
    ASSERT_TRUE(m_Buffer->is3D);
    EXPECT_EQ(Volume(), 0);  // the place is the mixer's: the buffer keeps its own volume
    ASSERT_EQ(m_Manager.Set3DConeAngles(&m_Params, k.insideCone, k.outsideCone), 1);
    ASSERT_EQ(m_Manager.Set3DConeOrientation(&m_Params, k.coneOrientation.x, k.coneOrientation.y,
                                             k.coneOrientation.z),
              1);
    ASSERT_EQ(m_Manager.Set3DConeOutsideVolume(&m_Params, 50), 1);
    m_Params.params.velocity = k.velocity;
    ASSERT_EQ(m_Manager.SetSound3DParams(&m_Sound, &m_Params), 1);
    const Heard heard = Listen();
    EXPECT_NEAR(heard.left, k.left, 0.002);
    EXPECT_NEAR(heard.right, k.right, 0.002);
    EXPECT_NEAR(heard.pitch, k.pitch, 0.002);
    m_Manager.ReleaseSound(&m_Sound);
    m_Manager.Close();
  }
}

TEST_F(Real3DTest, MutedBeyondItsMaximumOnlyWithoutTheOpenFlag) {
  struct Case {
    std::uint32_t flags;
    double gain;
  };
  // At 10 units with a maximum of 5 and a minimum of 1 the distance gain is that of 5 units.
  for (const Case c : {Case{kSmOpen3D, 0}, Case{kSmOpen3D | kSmNoMute3DAtMaxDistance, 0.2}}) {
    SCOPED_TRACE(c.flags);
    Open(c.flags);
    Play3D(0, 0, 10, 1, 5);
    EXPECT_NEAR(Listen().left, c.gain, 0.002);
    m_Manager.ReleaseSound(&m_Sound);
    m_Manager.Close();
  }
}

TEST_F(Real3DTest, ItsOwnVolumeJoinsTheDistanceGainAndTheListenerMovesIt) {
  Open(kSmOpen3D);
  Play3D(0, 0, 2);
  EXPECT_NEAR(Listen().left, 0.5, 0.002);
  ASSERT_EQ(m_Manager.SetSoundVolume(&m_Sound, 50), 1);
  EXPECT_EQ(Volume(), Attenuation(50));
  EXPECT_NEAR(Listen().left, 0.25, 0.002);
  // The listener walks up to it and turns to face +x: the source is inside the minimum distance,
  // on the listener's left.
  ASSERT_EQ(m_Manager.SetListenerPosition(0, 0, 1.5f), 1);
  ASSERT_EQ(m_Manager.SetListenerOrientation(1, 0, 0, 0, 1, 0), 1);
  ASSERT_EQ(m_Manager.CommitListener(), 1);
  const Heard heard = Listen();
  EXPECT_NEAR(heard.left, 0.5, 0.002);
  EXPECT_NEAR(heard.right, 0.125, 0.002);
  // The pan of a real 3D buffer stays centred: its side comes from its place.
  ASSERT_EQ(m_Manager.SetSoundPan(&m_Sound, 100), 1);
  EXPECT_EQ(Pan(), 0);
}

}  // namespace
