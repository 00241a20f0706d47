// Cue notifications and streams over the offline output and the manual clock: the firing rule,
// percentage cues, looping cue lists, polling mode, block layouts, laps, loops, stalls, failing
// reads, and a stream destroyed while its tick runs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "media/sound/sound_manager.h"
#include "platform/system/sync.h"
#include "sound_fixture.h"

namespace {

using soundtest::LeftOf;
using soundtest::MemorySource;
using soundtest::SoundFixture;

// Cue arguments in the order they fired; the atomic count lets the polling test wait without
// reading the vector from another thread.
std::vector<std::uint32_t> g_Fired;
std::atomic<int> g_FiredCount{0};

// Cue handler that records the argument the manager passes, which for an absolute cue is its
// position.
void Record(CSoundManager*, CSMBuffer*, std::uint32_t argument) {
  g_Fired.push_back(argument);
  ++g_FiredCount;
}

// Stops the buffer's own sound from inside the handler, and so from inside the notification tick.
void StopOwnSound(CSoundManager* manager, CSMBuffer* buffer, std::uint32_t argument) {
  Record(manager, buffer, argument);
  manager->StopSound(buffer->sound);
}

class CueTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    // The globals are shared by every test, so each test clears them.
    g_Fired.clear();
    g_FiredCount = 0;
  }
  // A 4000-frame sound (16000 bytes) playing, and its buffer.
  CSMBuffer* PlayedBuffer(std::uint32_t playFlags) {
    Load(&m_Sound, &m_Source);
    EXPECT_EQ(m_Manager.PlaySound2D(&m_Sound, playFlags), 1);
    return LastBuffer();
  }
  // The argument field is left at 0; SetNotifications fills it in, so Record receives the
  // position, or the percentage for a percentage cue.
  static SoundCue Cue(std::uint32_t position, std::uint32_t flags = kSmCueAbsolute) {
    return SoundCue{flags, position, &Record, nullptr, 0};
  }

  // 16000 bytes at 4 bytes a frame is 4000 frames.
  MemorySource m_Source{16000};
  CSMSound m_Sound;
};

TEST_F(CueTest, OneCuePerTickOnceTheCursorPassedItAndAfterAWrap) {
  // In timer mode the manual clock drives the ticks, and each Advance(5) runs one tick.
  Open(kSmOpen2D | soundtest::kTimerMode);
  CSMBuffer* buffer = PlayedBuffer(kSmPlayLoop);
  // The cues are given out of order to check that SetNotifications sorts them.
  const SoundCue cues[] = {Cue(11999), Cue(3999), Cue(7999), Cue(15999)};
  ASSERT_EQ(m_Manager.SetNotifications(buffer, 4, cues), 1);
  EXPECT_EQ(buffer->cues[0].position, 3999u);  // sorted
  // 1000 frames is 4000 bytes, one byte past cue 3999.
  m_System.Render(1000);                       // exactly at 4000: the first cue is passed
  m_Clock->Advance(5);
  EXPECT_EQ(g_Fired, std::vector<std::uint32_t>{3999});
  m_System.Render(1500);  // past two more cues, but one a tick
  m_Clock->Advance(5);
  EXPECT_EQ(g_Fired, (std::vector<std::uint32_t>{3999, 7999}));
  // The cursor jumps back before the previous cue: the current one has wrapped by.
  buffer->buffer->SetCurrentPosition(100);
  m_Clock->Advance(5);
  EXPECT_EQ(g_Fired, (std::vector<std::uint32_t>{3999, 7999, 11999}));
  m_Clock->Advance(5);  // 100 still lies before the previous cue: 15999 has wrapped by too
  EXPECT_EQ(g_Fired.size(), 4u);
  m_Clock->Advance(5);  // back at cue 0, which lies ahead of 100
  EXPECT_EQ(g_Fired.size(), 4u);
}

TEST_F(CueTest, ALoopingBufferStartsOverAtCueZeroAndAOneShotEndsItsCues) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  CSMBuffer* buffer = PlayedBuffer(kSmPlayLoop);
  const SoundCue cues[] = {Cue(3999), Cue(15999)};
  ASSERT_EQ(m_Manager.SetNotifications(buffer, 2, cues), 1);
  // 5100 frames is 20400 bytes: a whole 16000-byte lap passes 3999 and 15999, and the next 4400
  // bytes pass 3999 again.
  Play(4000 + 1100);
  EXPECT_EQ(g_Fired, (std::vector<std::uint32_t>{3999, 15999, 3999}));
  EXPECT_TRUE(buffer->notifying);

  m_Manager.StopSound(&m_Sound);
  EXPECT_FALSE(buffer->notifying);
  g_Fired.clear();
  ASSERT_EQ(m_Manager.PlaySound2D(&m_Sound, kSmPlayLoop), 1);
  // Clearing the loop flag on the buffer makes its cues follow the one-shot rule.
  buffer->flags &= ~kSmPlayLoop;  // cues of a buffer that does not loop
  ASSERT_EQ(m_Manager.SetNotifications(buffer, 2, cues), 1);
  Play(4000 + 1100);
  EXPECT_EQ(g_Fired, (std::vector<std::uint32_t>{3999, 15999}));
  EXPECT_FALSE(buffer->notifying);
  EXPECT_TRUE(buffer->cues.empty());
  EXPECT_EQ(buffer->buffer->Status(), 0u);  // the end of the cues stopped it
}

TEST_F(CueTest, AHandlerThatStopsItsOwnSoundEndsItsCuesFromInsideItsTick) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  CSMBuffer* buffer = PlayedBuffer(kSmPlayLoop);
  const SoundCue cues[] = {{kSmCueAbsolute, 3999, &StopOwnSound, nullptr, 0}, Cue(7999)};
  ASSERT_EQ(m_Manager.SetNotifications(buffer, 2, cues), 1);
  // 3000 frames is 12000 bytes, past both cues, but stopping the sound inside the first handler
  // ends the cues before 7999 fires.
  Play(3000);
  EXPECT_EQ(g_Fired, std::vector<std::uint32_t>{3999});
  EXPECT_FALSE(buffer->notifying);
  // The cue timer is released along with the notifications.
  EXPECT_EQ(buffer->timerId, 0u);
  EXPECT_EQ(buffer->buffer->Status(), 0u);
}

// Cues set again end the old ones without stopping the buffer: only the new cues fire, and the
// sound plays on.
TEST_F(CueTest, CuesSetAgainReplaceTheOldOnesAndTheBufferPlaysOn) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  CSMBuffer* buffer = PlayedBuffer(kSmPlayLoop);
  const SoundCue first[] = {Cue(3999)};
  ASSERT_EQ(m_Manager.SetNotifications(buffer, 1, first), 1);
  const SoundCue second[] = {Cue(7999), Cue(15999)};
  ASSERT_EQ(m_Manager.SetNotifications(buffer, 2, second), 1);
  EXPECT_NE(buffer->buffer->Status(), 0u);
  // 2100 frames is 8400 bytes, which passes 3999 too, but only the replacing cue 7999 fires.
  Play(2000 + 100);
  EXPECT_EQ(g_Fired, std::vector<std::uint32_t>{7999});
  EXPECT_NE(buffer->buffer->Status(), 0u);
}

// A percentage cue whose place falls before the sound's first block stands at 0, where the
// subtraction of the block would wrap round to a place past any buffer.
TEST_F(CueTest, APercentageCueBeforeTheFirstBlockStandsAtZero) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  MemorySource tinySource{200};
  CSMSound tiny;
  Load(&tiny, &tinySource, "tiny.wav");
  ASSERT_EQ(m_Manager.PlaySound2D(&tiny, kSmPlayLoop), 1);
  CSMBuffer* buffer = LastBuffer();
  // 1% of 200 bytes is 2; taking off one frame would give 2 - 4, which wraps in unsigned
  // arithmetic.
  const SoundCue cues[] = {Cue(1, kSmCuePercent)};  // 2 bytes, less than a 4-byte frame
  ASSERT_EQ(m_Manager.SetNotifications(buffer, 1, cues), 1);
  EXPECT_EQ(buffer->cues[0].position, 0u);
  m_Manager.StopSound(&tiny);
}

TEST_F(CueTest, PercentageCuesNeedABoundSound) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  CSMBuffer* buffer = PlayedBuffer(kSmPlayLoop);
  const SoundCue cues[] = {Cue(50, kSmCuePercent | kSmCueAbsolute), Cue(0, kSmCuePercent)};
  ASSERT_EQ(m_Manager.SetNotifications(buffer, 2, cues), 1);
  EXPECT_EQ(buffer->cues[0].position, 0u);  // a value below 1 stays as it is
  // 50% of 16000 bytes is 8000, placed one 4-byte frame earlier.
  EXPECT_EQ(buffer->cues[1].position, 8000u - 4);
  // The percentage is kept as the argument, and the absolute flag is dropped, as the next line
  // checks.
  EXPECT_EQ(buffer->cues[1].argument, 50u);
  EXPECT_EQ(buffer->cues[1].flags, kSmCuePercent);

  MemorySource source(3 * 88320);
  CSMStream* stream = nullptr;
  ASSERT_EQ(m_Manager.PlayStream2D("long.wav", 0, &stream, &MemorySource::Open, &MemorySource::Read,
                                   &MemorySource::Seek, &MemorySource::Close, &source),
            1);
  // The stream's buffer has no bound sound, so a percentage cue is refused.
  EXPECT_EQ(m_Manager.SetNotifications(stream->buffer, 1, cues), 0);
  EXPECT_EQ(Code(), kSmPercentNotification);
  EXPECT_TRUE(stream->buffer->notifying);  // the stream's own cues stay
  EXPECT_EQ(m_Manager.SetNotifications(buffer, 0, cues), 0);
  // A zero count is reported as detail 2 and a null cue list as detail 3.
  EXPECT_EQ(Detail(), 2u);
  EXPECT_EQ(m_Manager.SetNotifications(buffer, 1, nullptr), 0);
  EXPECT_EQ(Detail(), 3u);
  EXPECT_EQ(m_Manager.DestroyStream(stream), 1);
}

TEST_F(CueTest, WithoutTheNoThreadFlagAPollingThreadChecksTheCues) {
  // Without the timer-mode flag a polling thread checks the cues.
  Open(kSmOpen2D);
  CSMBuffer* buffer = PlayedBuffer(0);
  const SoundCue cues[] = {Cue(3999), Cue(7999)};
  ASSERT_EQ(m_Manager.SetNotifications(buffer, 2, cues), 1);
  ASSERT_NE(buffer->pollThread, nullptr);
  // Waits up to about 5000 one-millisecond sleeps for the handler count.
  auto waitFor = [](int count) {
    for (int i = 0; i < 5000 && g_FiredCount < count; ++i) platform::SleepMilliseconds(1);
    return g_FiredCount.load();
  };
  // 1001 frames is 4004 bytes, just past 3999; the next 1000 frames reach 8004, past 7999.
  m_System.Render(1001);
  EXPECT_EQ(waitFor(1), 1);
  m_System.Render(1000);
  EXPECT_EQ(waitFor(2), 2);
  // The last cue of a buffer that does not loop ends the thread.
  EXPECT_TRUE(buffer->threadEnded->Wait(5000));
  // Stopping still succeeds after the thread has ended on its own.
  EXPECT_EQ(m_Manager.StopNotifications(buffer), 1);
  EXPECT_FALSE(buffer->notifying);
}

class StreamTest : public SoundFixture {
 protected:
  // Returns the new stream, or nullptr with the manager's error string attached to the failed
  // expectation.
  CSMStream* Start(MemorySource* source, std::uint32_t playFlags = 0) {
    CSMStream* stream = nullptr;
    EXPECT_EQ(m_Manager.PlayStream2D("music.wav", playFlags, &stream, &MemorySource::Open,
                                     &MemorySource::Read, &MemorySource::Seek, &MemorySource::Close,
                                     source),
              1)
        << m_Manager.GetErrorString();
    return stream;
  }
  // The left samples the data holds from a frame on, wrapping at its end.
  static std::int16_t Expected(std::uint32_t frame) { return LeftOf(frame); }
};

// 22050 Hz 16-bit stereo: blocks of 2760 bytes, 690 frames; a buffer of 22080 frames.
constexpr std::uint32_t kBufferBytes = 88320;
// 88320 / 4 = 22080 frames.
constexpr std::uint32_t kBufferFrames = kBufferBytes / 4;

TEST_F(StreamTest, BlocksAreA32ndOfASecondRoundedToFourBytes) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  const struct {
    std::uint32_t rate, block, buffer;
  } cases[] = {{22050, 2760, 88320}, {44100, 5516, 176512}};
  for (const auto& c : cases) {
    MemorySource source(3 * c.buffer, c.rate);
    CSMStream* stream = Start(&source);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->size, kSizeCSMStream);
    EXPECT_EQ(stream->blockCount, 32u);
    EXPECT_EQ(stream->blockSize, c.block);
    EXPECT_EQ(stream->buffer->buffer->Bytes(), c.buffer);
    // One cue per block plus the end cue.
    EXPECT_EQ(stream->buffer->cues.size(), 33u);
    EXPECT_EQ(stream->dataStart, 44);
    // Start-up fills the whole buffer from the source, so one buffer's worth has been delivered.
    EXPECT_EQ(stream->delivered, c.buffer);
    // Three buffers of data give three laps.
    EXPECT_EQ(stream->lapsLeft, 3);
    EXPECT_NE(stream->buffer->flags & (kSmBufferStream | kSmBufferReserved | kSmPlayLoop), 0u);
    EXPECT_EQ(m_Manager.DestroyStream(stream), 1);
    // Destroying the stream closes the source exactly once and leaves no buffer in the pool.
    EXPECT_EQ(source.closes, 1);
    EXPECT_EQ(m_Manager.PoolBuffer(0), nullptr);
  }
  // An end cue that would sit on a block's last byte moves one byte down.
  {
    // The third lap holds 2759 bytes, so the end cue would fall on byte 2759, the last byte of
    // block 0.
    MemorySource source(2 * kBufferBytes + 2759);
    CSMStream* stream = Start(&source);
    EXPECT_EQ(stream->buffer->cues[0].position, 2758u);
    EXPECT_EQ(stream->buffer->cues[1].position, 2759u);
    m_Manager.DestroyStream(stream);
  }
  // Configured blocks with play flag 0x20.
  ASSERT_EQ(m_Manager.SetStreamBlocks(4, 8192), 1);
  MemorySource source(100000);
  CSMStream* stream = Start(&source, kSmPlayConfiguredBlocks);
  EXPECT_EQ(stream->buffer->buffer->Bytes(), 4u * 8192);
  m_Manager.DestroyStream(stream);
}

TEST_F(StreamTest, OneBufferOfDataIsStreamedAndStopsAfterItsFirstLap) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  MemorySource source(kBufferBytes);
  CSMStream* stream = Start(&source);
  ASSERT_NE(stream->buffer, nullptr);
  EXPECT_EQ(stream->sound, nullptr);
  EXPECT_EQ(stream->buffer->cues[0].position, 0u);
  // Exactly one buffer of data: one lap, with the end cue at 0.
  EXPECT_EQ(stream->lapsLeft, 1);
  const std::vector<std::int16_t> heard = Play(kBufferFrames);
  for (std::uint32_t f = 0; f < kBufferFrames; ++f) ASSERT_EQ(heard[f], Expected(f)) << f;
  EXPECT_EQ(m_Manager.IsStreamPlaying(stream), 1);
  Play(220);  // the end cue, at 0, is passed again in the next lap's first ticks
  EXPECT_EQ(m_Manager.IsStreamPlaying(stream), 0);
  EXPECT_EQ(m_Manager.DestroyStream(stream), 1);
}

TEST_F(StreamTest, TwoAndAHalfBuffersStopDuringTheThirdLapWithTheRestSilent) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  // 2.5 buffers give two laps, and the stream stops partway through the third.
  MemorySource source(kBufferBytes * 5 / 2);
  CSMStream* stream = Start(&source);
  EXPECT_EQ(stream->lapsLeft, 2);
  const std::uint32_t dataFrames = kBufferFrames * 5 / 2;
  const std::vector<std::int16_t> heard = Play(dataFrames);
  for (std::uint32_t f = 0; f < dataFrames; ++f) ASSERT_EQ(heard[f], Expected(f)) << f;
  const std::vector<std::int16_t> after = Play(330);
  EXPECT_EQ(m_Manager.IsStreamPlaying(stream), 0);
  // The frames past the end of the data are silent.
  for (std::int16_t sample : after) EXPECT_EQ(sample, 0);
  EXPECT_EQ(m_Manager.DestroyStream(stream), 1);
}

TEST_F(StreamTest, ALoopingStreamRestartsAtItsDataStartAndNeverEnds) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  const std::uint32_t dataFrames = kBufferFrames * 3 / 2;
  MemorySource source(dataFrames * 4);
  CSMStream* stream = Start(&source, kSmPlayLoop);
  // For a stream, kSmPlayLoop is recorded as kSmPlayLoopStream.
  EXPECT_NE(stream->flags & kSmPlayLoopStream, 0u);
  const std::vector<std::int16_t> heard = Play(3 * dataFrames);
  for (std::uint32_t f = 0; f < 3 * dataFrames; ++f) {
    ASSERT_EQ(heard[f], Expected(f % dataFrames)) << f;
  }
  EXPECT_EQ(m_Manager.IsStreamPlaying(stream), 1);
  // Looping seeks back to byte 44, where the data starts.
  EXPECT_NE(std::find(source.seeks.begin(), source.seeks.end(),
                      std::pair<std::int32_t, std::int32_t>{44, kSmSeekStart}),
            source.seeks.end());
  // The first seek moves by 0 from the current place.
  EXPECT_EQ(source.seeks.front(), (std::pair<std::int32_t, std::int32_t>{0, kSmSeekCurrent}));
  EXPECT_EQ(m_Manager.DestroyStream(stream), 1);
}

TEST_F(StreamTest, AShortStreamIsLoadedWholeAndLoopsWithBitThree) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  // 4000 bytes is under one buffer, so the stream becomes a whole loaded sound with no streaming
  // buffer.
  MemorySource source(4000);
  CSMStream* stream = Start(&source, kSmPlayLoopStream);
  ASSERT_NE(stream->sound, nullptr);
  EXPECT_EQ(stream->buffer, nullptr);
  EXPECT_EQ(source.opens, 2);  // once to size it, once to load it
  EXPECT_EQ(source.closes, 2);
  const CSMBuffer* buffer = LastBuffer();
  EXPECT_EQ(buffer->buffer->Status(), platform::kBufferPlaying | platform::kBufferLooping);
  ASSERT_EQ(m_Manager.SetStreamVolume(stream, 50), 1);
  // Volume 50 maps to -602, which is 20 * log10(0.5) = -6.02 dB in hundredths.
  EXPECT_EQ(buffer->buffer->Volume(), -602);
  ASSERT_EQ(m_Manager.PauseStream(stream), 1);
  EXPECT_EQ(m_Manager.IsStreamPlaying(stream), 0);
  ASSERT_EQ(m_Manager.ResumeStream(stream), 1);
  EXPECT_EQ(m_Manager.IsStreamPlaying(stream), 1);
  EXPECT_EQ(m_Manager.DestroyStream(stream), 1);
  EXPECT_EQ(m_Manager.PoolBuffer(0), nullptr);
}

TEST_F(StreamTest, APollingThreadRefillsAStreamAndIsJoinedWhenItIsDestroyed) {
  Open(kSmOpen2D);
  MemorySource source(kBufferBytes * 3);
  CSMStream* stream = Start(&source);
  ASSERT_NE(stream->buffer->pollThread, nullptr);
  // 700 frames is 2800 bytes, past the end cue at 0 and the first block's cue at 2759.
  m_System.Render(700);  // past the end cue and the first block's
  for (int i = 0; i < 5000 && source.reads < 2; ++i) platform::SleepMilliseconds(1);
  EXPECT_EQ(m_Manager.DestroyStream(stream), 1);
  // Only the initial fill and one block refill were read.
  EXPECT_EQ(source.reads, 2);  // the first buffer and one block
  EXPECT_EQ(source.closes, 1);
}

TEST_F(StreamTest, AfterAStallLongerThanTheBufferTheCursorMovesToTheCue) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  MemorySource source(kBufferBytes * 4);
  CSMStream* stream = Start(&source);
  // The clock advances but no frames are rendered, so the cursor does not move.
  m_Clock->Advance(1200);  // no sound moved: nothing fired, no refill
  m_System.Render(700);
  m_Clock->Advance(5);  // the end cue, at 0
  m_Clock->Advance(5);  // the first block's cue
  std::uint32_t cursor = 0;
  stream->buffer->buffer->GetCurrentPosition(&cursor, nullptr);
  EXPECT_EQ(cursor, 2756u);  // 2759, to the frame
  // The first buffer plus one refilled block of 2760 bytes.
  EXPECT_EQ(stream->delivered, kBufferBytes + 2760);
  EXPECT_EQ(m_Manager.DestroyStream(stream), 1);
}

TEST_F(StreamTest, AFailingReadPlaysOutTheLapAndEndsTheStream) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  MemorySource source(kBufferBytes * 3);
  CSMStream* stream = Start(&source);
  // Every read after the ones already made fails.
  source.failReadsAfter = source.reads;
  const std::vector<std::int16_t> heard = Play(kBufferFrames - 220);
  EXPECT_EQ(m_Manager.IsStreamPlaying(stream), 1);
  // Every block still holds the first lap: nothing was refilled.
  for (std::uint32_t f = 0; f < heard.size(); ++f) ASSERT_EQ(heard[f], Expected(f)) << f;
  // Another 440 frames crosses the end of the lap, so the stream ends.
  Play(440);
  EXPECT_EQ(m_Manager.IsStreamPlaying(stream), 0);
  EXPECT_FALSE(stream->buffer->notifying);
  EXPECT_EQ(m_Manager.DestroyStream(stream), 1);
  EXPECT_EQ(source.closes, 1);
}

TEST_F(StreamTest, A3DStreamIsPlacedByItsBlockAndTheListener) {
  Open(kSmOpen3D | kSmEmulate3D | soundtest::kTimerMode);
  MemorySource source(kBufferBytes * 2);
  CSM3DParams params;
  ASSERT_EQ(m_Manager.Init3DParams(&params), 1);
  // At distance 2 the expected volume is 50, and at distance 4 it halves to 25, fully panned right
  // at 10000.
  ASSERT_EQ(m_Manager.Set3DPosition(&params, 0, 0, 2), 1);
  CSMStream* stream = nullptr;
  ASSERT_EQ(
      m_Manager.PlayStream3D("a", &params, 0, &stream, &MemorySource::Open, &MemorySource::Read,
                             &MemorySource::Seek, &MemorySource::Close, &source),
      1)
      << m_Manager.GetErrorString();
  CSMBuffer* buffer = stream->buffer;
  EXPECT_NE(buffer->flags & kSmBufferEmulated3D, 0u);
  EXPECT_EQ(buffer->buffer->Volume(), CSoundManager::VolumeToAttenuation(0, 100, 50));
  ASSERT_EQ(m_Manager.Set3DPosition(&params, 4, 0, 0), 1);
  ASSERT_EQ(m_Manager.SetStream3DParams(stream, &params), 1);
  EXPECT_EQ(buffer->buffer->Volume(), CSoundManager::VolumeToAttenuation(0, 100, 25));
  EXPECT_EQ(buffer->buffer->Pan(), 10000);
  const std::vector<std::int16_t> heard = Play(1000);
  EXPECT_EQ(heard[0], 0);  // all on the right
  EXPECT_EQ(m_Manager.DestroyStream(stream), 1);

  m_Manager.Close();
  // The device is reopened as 2D only, so a 3D stream is refused with kSmNot3D.
  Open(kSmOpen2D | soundtest::kTimerMode);
  EXPECT_EQ(
      m_Manager.PlayStream3D("a", &params, 0, &stream, &MemorySource::Open, &MemorySource::Read,
                             &MemorySource::Seek, &MemorySource::Close, &source),
      0);
  EXPECT_EQ(Code(), kSmNot3D);
}

TEST_F(StreamTest, AStreamOutlivingItsDeviceIsStillDestroyedWhole) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  MemorySource source(kBufferBytes * 2);
  CSMStream* stream = Start(&source);
  Play(1000);
  ASSERT_EQ(m_Manager.Close(), 1);
  // After the device is closed, the stream query fails with kSmInstanceUnavailable, but destroying
  // the stream still closes its source.
  EXPECT_EQ(m_Manager.IsStreamPlaying(stream), 0);
  EXPECT_EQ(Code(), kSmInstanceUnavailable);
  EXPECT_EQ(m_Manager.DestroyStream(stream), 1);
  EXPECT_EQ(source.closes, 1);
}

TEST_F(StreamTest, RefusedStreams) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  MemorySource source(kBufferBytes * 2);
  CSMStream* stream = nullptr;
  EXPECT_EQ(m_Manager.PlayStream2D(nullptr, 0, &stream, &MemorySource::Open, &MemorySource::Read,
                                   &MemorySource::Seek, &MemorySource::Close, &source),
            0);
  EXPECT_EQ(Detail(), 1u);
  EXPECT_EQ(m_Manager.PlayStream2D("a", 0, &stream, &MemorySource::Open, &MemorySource::Read,
                                   nullptr, &MemorySource::Close, &source),
            0);
  // A missing seek callback is reported as detail 4.
  EXPECT_EQ(Detail(), 4u);
  source.failOpen = true;
  EXPECT_EQ(m_Manager.PlayStream2D("a", 0, &stream, &MemorySource::Open, &MemorySource::Read,
                                   &MemorySource::Seek, &MemorySource::Close, &source),
            0);
  EXPECT_EQ(Code(), kSmUserInfoFailed);
  source.failOpen = false;
  // A header the mixer cannot play never sizes a buffer.
  for (const std::uint32_t bits : {0u, 12u, 32u}) {
    source.bits = bits;
    EXPECT_EQ(m_Manager.PlayStream2D("a", 0, &stream, &MemorySource::Open, &MemorySource::Read,
                                     &MemorySource::Seek, &MemorySource::Close, &source),
              0);
    // 0, 12 and 32 bits are each refused before any buffer is made.
    EXPECT_EQ(Code(), kSmAllocateBuffer);
  }
  source.bits = 16;
  // The largest possible rate is also refused as a buffer size.
  source.rate = 0xFFFFFFFF;
  EXPECT_EQ(m_Manager.PlayStream2D("a", 0, &stream, &MemorySource::Open, &MemorySource::Read,
                                   &MemorySource::Seek, &MemorySource::Close, &source),
            0);
  EXPECT_EQ(Code(), kSmAllocateBuffer);
  source.rate = 22050;
  source.failReadsAfter = 0;
  EXPECT_EQ(m_Manager.PlayStream2D("a", 0, &stream, &MemorySource::Open, &MemorySource::Read,
                                   &MemorySource::Seek, &MemorySource::Close, &source),
            0);
  EXPECT_EQ(Code(), kSmReadFailed);
  // The refused open was never closed; every other open was.
  EXPECT_EQ(source.closes, source.opens - 1);  // every opened source but the refused open
  EXPECT_EQ(m_Manager.PoolBuffer(0), nullptr);
  EXPECT_EQ(m_Manager.TotalBufferBytes(), 0u);
  EXPECT_EQ(m_Manager.DestroyStream(nullptr), 0);
  EXPECT_EQ(Code(), kSmInvalidArgument);
}

// A source whose reads can be held inside a tick.
struct GatedSource : MemorySource {
  using MemorySource::MemorySource;
  // Set once a gated read is reached; Read then waits on release before it goes on.
  platform::Event entered{platform::Event::Reset::kManual};
  platform::Event release{platform::Event::Reset::kManual};
  std::atomic<bool> gate{false};
  std::atomic<bool> readEnded{false};
  std::atomic<bool> closedAfterRead{false};

  static int Read(void* buffer, std::uint32_t bytes, void* user) {
    auto* source = static_cast<GatedSource*>(user);
    if (source->gate) {
      source->entered.Set();
      source->release.Wait();
    }
    const int result = MemorySource::Read(buffer, bytes, user);
    // True only after a read made while the gate was set has finished.
    source->readEnded = source->gate.load();
    return result;
  }
  static int Close(void* user) {
    auto* source = static_cast<GatedSource*>(user);
    // Records at close whether the held read had already finished.
    source->closedAfterRead = source->readEnded.load();
    return MemorySource::Close(user);
  }
};

TEST_F(StreamTest, DestroyingAStreamWaitsForTheTickThatIsRunning) {
  Open(kSmOpen2D | soundtest::kTimerMode);
  GatedSource source(kBufferBytes * 3);
  CSMStream* stream = nullptr;
  ASSERT_EQ(m_Manager.PlayStream2D("a", 0, &stream, &MemorySource::Open, &GatedSource::Read,
                                   &MemorySource::Seek, &GatedSource::Close, &source),
            1);
  // 700 frames is past the end cue and the first block's cue, so the next tick refills a block.
  m_System.Render(700);
  m_Clock->Advance(5);  // the end cue
  source.gate = true;
  // The next tick refills and is held inside the read, on a thread of its own.
  std::thread tick([this] { m_Clock->Advance(5); });
  ASSERT_TRUE(source.entered.Wait(5000));
  std::atomic<bool> destroyed{false};
  std::thread destroy([&] {
    EXPECT_EQ(m_Manager.DestroyStream(stream), 1);
    destroyed = true;
  });
  // 20 ms gives DestroyStream time to return early if it did not wait.
  platform::SleepMilliseconds(20);
  EXPECT_FALSE(destroyed);
  source.release.Set();
  destroy.join();
  tick.join();
  EXPECT_TRUE(destroyed);
  // The source was closed only after the held read had finished.
  EXPECT_TRUE(source.closedAfterRead);
  EXPECT_EQ(source.closes, 1);
}

}  // namespace
