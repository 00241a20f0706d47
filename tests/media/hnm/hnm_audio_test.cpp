// Movie sound through a Sound-library stream on the offline audio system: the stream's block
// requests present the frames, and what the mixer renders is the movie's decoded sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "media/hnm/hnm_player.h"
#include "platform/audio/sound_mixer.h"
#include "tests/media/hnm/hnm_fixture.h"
#include "tests/media/sound_fixture.h"
#include "tools/apc_writer.h"
#include "tools/hnm_writer.h"
#include "tools/ogg_writer.h"

namespace {

using hnmtest::ColourOf;
using hnmtest::SolidJpeg;

// A slow sine loud enough to tell from silence after any codec.
std::vector<std::int16_t> Tone(std::size_t frames, int channels, double period = 50.0) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      samples.push_back(static_cast<std::int16_t>(8000.0 * std::sin(double(i) / period)));
    }
  }
  return samples;
}

// Frames of a small picture each, with the given sound chunks (empty: none).
std::string SoundMovie(const std::vector<std::string>& sound, const char* tag, int tracks = 0) {
  std::vector<std::string> frames;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    std::string chunks = BuildHnmChunk("JP", 0, SolidJpeg(8, 8, ColourOf(int(i))));
    if (!sound[i].empty() || std::string(tag) == "OG") chunks += BuildHnmChunk(tag, 0, sound[i]);
    frames.push_back(BuildHnmFrame(chunks));
  }
  HnmHeaderFields fields;
  fields.width = 8;
  fields.height = 8;
  fields.frameCount = static_cast<std::uint16_t>(sound.size());
  fields.trackCount = static_cast<std::uint8_t>(tracks);
  fields.audio = true;
  return BuildHnmMovie(fields, frames);
}

// The movie with other header fields: the frame count announced and the timing.
std::string Announcing(std::string movie, std::uint16_t frames, std::uint16_t timing) {
  for (const auto& [at, value] : {std::pair{16, frames}, std::pair{24, timing}}) {
    movie[std::size_t(at)] = static_cast<char>(value & 0xFF);
    movie[std::size_t(at) + 1] = static_cast<char>(value >> 8);
  }
  return movie;
}

class HnmAudio : public soundtest::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    // The mixer runs at 22050 Hz, the APC movies' rate: a heard sample is a movie sample.
    Open(kSmOpen2D | soundtest::kTimerMode);
    ASSERT_EQ(m_Player.Init(kHnmLibraryVersion, 0, &m_Manager, nullptr), kHnmOk);
  }
  void TearDown() override {
    m_Player.Close();
    m_Player.Destroy();
    SoundFixture::TearDown();
  }
  std::int32_t OpenAndPlay(std::string movie) {
    m_Movie = std::move(movie);
    EXPECT_TRUE(m_Player.SetSource(2, nullptr, m_Movie.size()));
    EXPECT_EQ(m_Player.Open(m_Movie.data(), hnm::kPixel32), kHnmOk);
    return m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 8);
  }
  // Plays the movie looping until `loops` passes ended and `samples` were heard (bounded);
  // answers the samples heard.
  std::vector<std::int16_t> PlayLooping(std::string movie, int loops, std::size_t samples = 0) {
    m_Movie = std::move(movie);
    EXPECT_TRUE(m_Player.SetSource(2, nullptr, m_Movie.size()));
    EXPECT_TRUE(m_Player.SetLoop(true));
    EXPECT_EQ(m_Player.Open(m_Movie.data(), hnm::kPixel32), kHnmOk);
    EXPECT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 8), kHnmOk);
    std::vector<std::int16_t> heard;
    for (int i = 0; i < 400 && (m_Player.GetLoops() < loops || heard.size() < samples); ++i) {
      const auto part = Play(1100);
      heard.insert(heard.end(), part.begin(), part.end());
    }
    return heard;
  }
  // Renders until the movie ends (bounded); answers the left samples heard.
  std::vector<std::int16_t> PlayToEnd(std::uint32_t limit) {
    std::vector<std::int16_t> heard;
    while (m_Player.IsRunning() && heard.size() < limit) {
      const auto part = Play(1100);
      heard.insert(heard.end(), part.begin(), part.end());
    }
    return heard;
  }

  CHnmPlayer m_Player;
  std::string m_Movie;
  std::vector<std::uint8_t> m_Pixels = std::vector<std::uint8_t>(8 * 8 * 4);
};

int Loud(const std::vector<std::int16_t>& samples) {
  int loud = 0;
  for (const std::int16_t s : samples) loud += std::abs(s) > 1000;
  return loud;
}

TEST_F(HnmAudio, ApcMonoAt15FramesASecond) {
  constexpr int kFrames = 40;
  const ApcEncoded apc = EncodeApc(ApcFile{}, Tone(1470 * (kFrames + 31), 1));
  const auto sound = SplitHnmApcSound(apc.file, kFrames, 735);
  ASSERT_EQ(sound[0].size(), 32u + 32 * 735);
  ASSERT_EQ(OpenAndPlay(SoundMovie(sound, "AA")), kHnmOk);
  EXPECT_TRUE(m_Player.HasSound());
  EXPECT_TRUE(m_Player.IsSoundThroughLibrary());
  EXPECT_FALSE(m_Player.IsFrameTimerActive());
  EXPECT_EQ(m_Player.GetSoundBytesPerFrame(), 2940u);
  bool stereo = true;
  std::int32_t rate = 0;
  ASSERT_TRUE(m_Player.GetAudioFormat(&stereo, &rate));
  EXPECT_FALSE(stereo);
  EXPECT_EQ(rate, 22050);
  // The first read took the whole buffer and presented frame 0.
  EXPECT_EQ(m_Player.GetPlayIndex(), 1);

  const auto heard = Play(1470 * 4);
  EXPECT_GE(m_Player.GetPlayIndex(), 3);
  // The mixer's rate is its own: compare the loudness, not the samples.
  EXPECT_GT(Loud(heard), int(heard.size() / 3));
  const auto rest = PlayToEnd(1470 * 200);
  EXPECT_FALSE(m_Player.IsRunning());
  EXPECT_EQ(m_Player.GetError(), kHnmOk);
}

TEST_F(HnmAudio, FrameWithoutItsChunkIsSilentAndKeepsTheDecoder) {
  constexpr int kFrames = 36;
  const ApcEncoded apc = EncodeApc(ApcFile{}, Tone(1470 * (kFrames + 31), 1));
  auto sound = SplitHnmApcSound(apc.file, kFrames, 735);
  sound[2].clear();
  ASSERT_EQ(OpenAndPlay(SoundMovie(sound, "AA")), kHnmOk);
  const auto heard = PlayToEnd(1470 * 200);
  EXPECT_EQ(m_Player.GetError(), kHnmOk);
  // Frame 2's chunk carries block 33: that block is silent, its neighbours are not.
  ASSERT_GT(heard.size(), 1470u * 35);
  auto blockOf = [&](std::size_t block) {
    return std::vector<std::int16_t>(heard.begin() + std::ptrdiff_t(block * 1470),
                                     heard.begin() + std::ptrdiff_t((block + 1) * 1470));
  };
  EXPECT_EQ(Loud(blockOf(33)), 0);
  EXPECT_GT(Loud(blockOf(32)), 300);
  EXPECT_GT(Loud(blockOf(34)), 300);
}

TEST_F(HnmAudio, TrackSelectionFallsBackToTrackZero) {
  constexpr int kFrames = 34;
  ApcFile low;
  low.rate = 11025;
  const ApcEncoded apc = EncodeApc(low, Tone(735 * (kFrames + 31), 1));
  const auto sound = SplitHnmApcSound(apc.file, kFrames, 367);
  // Two tracks, every chunk on track 0: the selected track 1 has none.
  ASSERT_EQ(OpenAndPlay(SoundMovie(sound, "AA", 2)), kHnmOk);
  std::int32_t rate = 0;
  bool stereo = false;
  ASSERT_TRUE(m_Player.GetAudioFormat(&stereo, &rate));
  EXPECT_EQ(rate, 11025);
}

TEST_F(HnmAudio, OggStereoShortMovieStreamsToItsEnd) {
  constexpr int kFrames = 10;
  const std::string ogg = EncodeOgg(Tone(2940 * (kFrames + 40), 2), 2, 44100);
  ASSERT_FALSE(ogg.empty());
  const auto sound = SplitHnmOggSound(ogg, kFrames, 2940);
  ASSERT_EQ(OpenAndPlay(SoundMovie(sound, "OG")), kHnmOk);
  EXPECT_TRUE(m_Player.IsSoundThroughLibrary());
  EXPECT_EQ(m_Player.GetSoundBytesPerFrame(), 11760u);
  bool stereo = false;
  std::int32_t rate = 0;
  ASSERT_TRUE(m_Player.GetAudioFormat(&stereo, &rate));
  EXPECT_TRUE(stereo);
  EXPECT_EQ(rate, 44100);
  const auto heard = PlayToEnd(2940 * 300);
  EXPECT_FALSE(m_Player.IsRunning());
  EXPECT_GT(Loud(heard), 1000);
}

TEST_F(HnmAudio, OggFramesWithTooLittleSoundGiveSilenceNotNoise) {
  constexpr int kFrames = 40;
  const std::string ogg = EncodeOgg(Tone(2940 * 20, 2), 2, 44100);
  // The sound runs out long before the pictures: later blocks must come out silent.
  const auto sound = SplitHnmOggSound(ogg, kFrames, 2940);
  ASSERT_EQ(OpenAndPlay(SoundMovie(sound, "OG")), kHnmOk);
  const auto heard = PlayToEnd(2940 * 400);
  EXPECT_FALSE(m_Player.IsRunning());
  EXPECT_EQ(m_Player.GetError(), kHnmOk);
  // The mixer's 22050 Hz: 1470 heard samples a frame.
  ASSERT_GT(heard.size(), 1470u * 35);
  int tailLoud = 0;
  for (std::size_t i = 1470 * 24; i < heard.size(); ++i) tailLoud += std::abs(heard[i]) > 1000;
  EXPECT_EQ(tailLoud, 0);
  EXPECT_GT(Loud({heard.begin(), heard.begin() + 1470 * 16}), 1470 * 8);
}

TEST_F(HnmAudio, PauseResumeVolumeAndRateReachTheStream) {
  constexpr int kFrames = 60;
  const ApcEncoded apc = EncodeApc(ApcFile{}, Tone(1470 * (kFrames + 31), 1));
  ASSERT_EQ(OpenAndPlay(SoundMovie(SplitHnmApcSound(apc.file, kFrames, 735), "AA")), kHnmOk);
  Play(1470 * 2);
  m_Player.Pause();
  const std::int32_t paused = m_Player.GetPlayIndex();
  const auto silent = Play(1470 * 4);
  EXPECT_EQ(m_Player.GetPlayIndex(), paused);
  EXPECT_EQ(Loud(silent), 0);
  m_Player.Resume();
  EXPECT_TRUE(m_Player.SetVolume(0));
  const auto quiet = Play(1470 * 4);
  EXPECT_GT(m_Player.GetPlayIndex(), paused);
  EXPECT_EQ(Loud(quiet), 0);
  EXPECT_TRUE(m_Player.SetVolume(100));
  // Twice the frame rate: the stream asks for blocks twice as fast.
  m_Player.SetRate(30.0f);
  const std::int32_t before = m_Player.GetPlayIndex();
  Play(1470 * 8);
  const std::int32_t fast = m_Player.GetPlayIndex() - before;
  m_Player.SetRate(15.0f);
  const std::int32_t before2 = m_Player.GetPlayIndex();
  Play(1470 * 8);
  const std::int32_t normal = m_Player.GetPlayIndex() - before2;
  EXPECT_GT(fast, normal);
}

// A volume set while the movie plays goes to its stream alone: the next stream starts at the
// volume stored while the player was stopped.
TEST_F(HnmAudio, AVolumeSetDuringPlayIsNotTheNextStreamsVolume) {
  constexpr int kFrames = 60;
  const ApcEncoded apc = EncodeApc(ApcFile{}, Tone(1470 * (kFrames + 31), 1));
  const std::string movie = SoundMovie(SplitHnmApcSound(apc.file, kFrames, 735), "AA");
  ASSERT_EQ(OpenAndPlay(movie), kHnmOk);
  EXPECT_GT(Loud(Play(1470 * 2)), 1470);
  EXPECT_TRUE(m_Player.SetVolume(5));
  EXPECT_EQ(Loud(Play(1470 * 4)), 0);
  EXPECT_EQ(m_Player.GetVolume(), 100);
  m_Player.Close();
  ASSERT_EQ(OpenAndPlay(movie), kHnmOk);
  EXPECT_GT(Loud(Play(1470 * 4)), 1470 * 2);
}

// SetRate with sound: a rate below 0, or not a number, changes nothing, as without sound; a rate
// past what 32 bits hold asks the output for its fastest, which the library plays and a wave-out
// device of the player's own refuses (its rate stays).
TEST_F(HnmAudio, RatesBelowZeroChangeNothingAndHugeOnesAskForTheFastest) {
  constexpr int kFrames = 200;
  const ApcEncoded apc = EncodeApc(ApcFile{}, Tone(1470 * (kFrames + 31), 1));
  const std::string movie = SoundMovie(SplitHnmApcSound(apc.file, kFrames, 735), "AA");
  const struct {
    float rate;
    bool faster;
  } cases[] = {{-10.0f, false},
               {-0.5f, false},
               {std::numeric_limits<float>::quiet_NaN(), false},
               {std::numeric_limits<float>::infinity(), true},
               {1e30f, true}};

  ASSERT_EQ(OpenAndPlay(movie), kHnmOk);
  // The frames presented while 8 frames' sound is heard.
  const auto framesIn8 = [&] {
    const std::int32_t before = m_Player.GetPlayIndex();
    Play(1470 * 8);
    return m_Player.GetPlayIndex() - before;
  };
  const std::int32_t normal = framesIn8();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    m_Player.SetRate(15.0f);
    framesIn8();
    m_Player.SetRate(c.rate);
    if (c.faster) {
      EXPECT_GT(framesIn8(), normal * 3);
    } else {
      EXPECT_NEAR(framesIn8(), normal, 2);
    }
  }
  m_Player.Close();
  m_Manager.Close();  // the output is free for the wave-out device

  CHnmPlayer own;  // no Sound library: a wave-out device of its own
  std::vector<std::uint8_t> pixels(8 * 8 * 4);
  ASSERT_TRUE(own.SetSource(2, nullptr, movie.size()));
  ASSERT_EQ(own.Open(movie.data(), hnm::kPixel32), kHnmOk);
  ASSERT_EQ(own.Play(pixels.data(), kHnmOutputMemory, nullptr, 8), kHnmOk);
  ASSERT_FALSE(own.IsSoundThroughLibrary());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    own.SetRate(c.rate);
    EXPECT_TRUE(own.IsRunning());
    EXPECT_TRUE(own.HasSound());
  }
  own.Close();
}

// Movies longer than the ring (8 slots) are read again from the start on every pass.
class HnmAudioLoop : public HnmAudio, public testing::WithParamInterface<int> {};

TEST_P(HnmAudioLoop, LoopingMovieReplaysFrameZerosSavedBlocks) {
  const int kFrames = GetParam();
  const ApcEncoded apc = EncodeApc(ApcFile{}, Tone(1470 * (kFrames + 31), 1));
  const std::vector<std::int16_t> heard =
      PlayLooping(SoundMovie(SplitHnmApcSound(apc.file, kFrames, 735), "AA"), 2);
  EXPECT_GE(m_Player.GetLoops(), 2);
  EXPECT_EQ(m_Player.GetError(), kHnmOk);
  // Sound all through the passes: no silent second anywhere.
  ASSERT_GT(heard.size(), 22050u * 3);
  for (std::size_t at = 0; at + 22050 <= heard.size(); at += 22050) {
    const std::vector<std::int16_t> second(heard.begin() + std::ptrdiff_t(at),
                                           heard.begin() + std::ptrdiff_t(at + 22050));
    EXPECT_GT(Loud(second), 5000) << "second at " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, HnmAudioLoop, testing::Values(40, 100));

// Swings across the window's mean (in and out of a band of 2000 around it): 2 for each period.
int Swings(const std::int16_t* samples, std::size_t count) {
  double mean = 0;
  for (std::size_t i = 0; i < count; ++i) mean += samples[i];
  mean /= double(count);
  int swings = 0;
  int side = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int now = samples[i] > mean + 2000 ? 1 : samples[i] < mean - 2000 ? -1 : 0;
    if (now != 0 && now != side) {
      swings += side != 0;
      side = now;
    }
  }
  return swings;
}

// A looping movie of 31 frames replays frame 0's saved blocks at every frame of a pass after the
// first; frame 0 is the last 31 from its end, so it reads the saved header again and takes block
// 0, which the header starts: every later pass is heard as frame 0's first blocks were. (Block 31
// there would be decoded from the header's state.) Block 31 is the only one of a quick tone (49
// periods a block, the others 5).
TEST_F(HnmAudio, ALooping31FrameMovieIsHeardWholeFromItsSecondPassOn) {
  constexpr int kFrames = 31;
  constexpr std::size_t kBlock = 1470;  // samples of a frame
  std::vector<std::int16_t> tone;
  for (std::size_t block = 0; block < std::size_t(kFrames + 31); ++block) {
    const double period = block == 31 ? kBlock / 49.0 : kBlock / 5.0;
    for (std::size_t i = 0; i < kBlock; ++i) {
      tone.push_back(
          static_cast<std::int16_t>(8000.0 * std::sin(2 * std::numbers::pi * double(i) / period)));
    }
  }
  const ApcEncoded apc = EncodeApc(ApcFile{}, tone);
  // Heard: frame 0's 32 blocks, the first pass's other 30 frames, then two more passes.
  const std::size_t secondPass = (32 + kFrames - 1) * kBlock;
  const std::vector<std::int16_t> heard =
      PlayLooping(SoundMovie(SplitHnmApcSound(apc.file, kFrames, kBlock / 2), "AA"), 3,
                  secondPass + 2 * kFrames * kBlock);
  ASSERT_GE(heard.size(), secondPass + 2 * kFrames * kBlock);
  EXPECT_EQ(m_Player.GetError(), kHnmOk);
  for (std::size_t at = secondPass; at + kBlock / 2 <= heard.size(); at += kBlock / 2) {
    SCOPED_TRACE(at / kBlock);
    int peak = 0;
    for (std::size_t i = at; i < at + kBlock / 2; ++i) peak = std::max(peak, std::abs(heard[i]));
    EXPECT_LT(peak, 9000);
    const int swings = Swings(heard.data() + at, kBlock / 2);
    EXPECT_TRUE(swings >= 4 && swings <= 6) << swings;
  }
}

// A player that owns its manager opens it on the movie's window and closes it with the movie.
TEST(HnmAudioOwnManager, OpensItOnTheWindowAndClosesItWithTheMovie) {
  platform::OfflineAudioSystem system;
  platform::SetAudioSystem(&system);
  {
    platform::ManualClock clock(1000);
    constexpr int kFrames = 34;
    const ApcEncoded apc = EncodeApc(ApcFile{}, Tone(1470 * (kFrames + 31), 1));
    const std::string movie = SoundMovie(SplitHnmApcSound(apc.file, kFrames, 735), "AA");
    CHnmPlayer player;
    ASSERT_EQ(player.Init(kHnmLibraryVersion, kHnmOwnSoundManager, nullptr, nullptr), kHnmOk);
    ASSERT_TRUE(player.SetSource(2, nullptr, movie.size()));
    ASSERT_EQ(player.Open(movie.data(), hnm::kPixel32), kHnmOk);
    std::vector<std::uint8_t> pixels(8 * 8 * 4);
    void* window = reinterpret_cast<void*>(std::uintptr_t{soundtest::kWindow});
    ASSERT_EQ(player.Play(pixels.data(), kHnmOutputMemory, window, 8), kHnmOk);
    EXPECT_TRUE(player.IsSoundThroughLibrary());
    ASSERT_NE(player.GetSoundManager(), nullptr);
    EXPECT_TRUE(player.GetSoundManager()->IsOpen());
    player.Close();
    EXPECT_FALSE(player.GetSoundManager()->IsOpen());
    player.Destroy();
  }
  platform::SetAudioSystem(nullptr);
}

// The frame callback runs inside the stream's block request, on the library's timer: the
// owner may close the player there, or delete it, and the stream goes with it.
TEST_F(HnmAudio, TheFrameCallbackMayCloseOrDeleteItsPlayerInsideTheStreamRequest) {
  constexpr int kFrames = 40;
  const ApcEncoded apc = EncodeApc(ApcFile{}, Tone(1470 * (kFrames + 31), 1));
  const std::string movie = SoundMovie(SplitHnmApcSound(apc.file, kFrames, 735), "AA");
  struct Owner {
    std::unique_ptr<CHnmPlayer> player = std::make_unique<CHnmPlayer>();
    bool remove = false;
    int frames = 0;
    static void OnFrame(std::intptr_t user) {
      auto* owner = reinterpret_cast<Owner*>(user);
      if (++owner->frames != 4) return;
      if (owner->remove) {
        owner->player.reset();
      } else {
        owner->player->Close();
      }
    }
  };
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "delete" : "close");
    Owner owner;
    owner.remove = remove;
    ASSERT_EQ(owner.player->Init(kHnmLibraryVersion, 0, &m_Manager, nullptr), kHnmOk);
    ASSERT_TRUE(owner.player->SetSource(2, nullptr, movie.size()));
    ASSERT_EQ(owner.player->Open(movie.data(), hnm::kPixel32), kHnmOk);
    ASSERT_TRUE(
        owner.player->SetFrameCallback(&Owner::OnFrame, reinterpret_cast<std::intptr_t>(&owner)));
    ASSERT_EQ(owner.player->Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 8), kHnmOk);
    ASSERT_TRUE(owner.player->IsSoundThroughLibrary());
    Play(1470 * 8);
    EXPECT_EQ(owner.frames, 4);
    EXPECT_EQ(owner.player == nullptr, remove);
    if (!remove) {
      EXPECT_FALSE(owner.player->IsRunning());
    }
    Play(1470 * 4);  // the stream is gone: nothing more is asked
    EXPECT_EQ(owner.frames, 4);
  }
}

// Frame 0's chunk of 32 blocks of 16384 stereo frames with 65535 frames announced: the
// stream's length passes 32 bits. It must still be a stream of blocks that clock the pictures
// (a short sound played whole would show one frame and never end), and end with the data.
TEST_F(HnmAudio, AStreamLengthPast32BitsStillClocksThePicturesToTheEnd) {
  constexpr int kFrames = 34;
  constexpr std::size_t kBlock = 16384;
  ApcFile stereo;
  stereo.stereo = true;
  stereo.rate = 44100;
  const ApcEncoded apc = EncodeApc(stereo, Tone(kBlock * (kFrames + 31), 2));
  const std::string movie =
      Announcing(SoundMovie(SplitHnmApcSound(apc.file, kFrames, kBlock), "AA"), 65535, 0);
  ASSERT_EQ(OpenAndPlay(movie), kHnmOk);
  EXPECT_TRUE(m_Player.IsSoundThroughLibrary());
  EXPECT_EQ(m_Player.GetSoundBytesPerFrame(), 4 * kBlock);
  PlayToEnd(kBlock * (kFrames + 8));
  // The read-ahead meets the end of the data a ring of frames before the pictures do.
  EXPECT_FALSE(m_Player.IsRunning());
  EXPECT_GE(m_Player.GetPlayIndex(), kFrames - 8);
}

// A timing above 200 is a movie slower than a frame a second: it plays at 200 / timing, a frame's
// block holding that frame's sound (two seconds at 400), as long as the stream's 32 blocks fit
// in any sound stream's buffer; past that (five minutes a frame at 65535) the movie plays its
// pictures at that rate, silent, with error 12.
TEST_F(HnmAudio, ASlowTimingPlaysAtItsRateWithTheSoundOfItsFrames) {
  constexpr int kFrames = 4;
  const std::string ogg = EncodeOgg(Tone(22050 * (kFrames + 2), 1), 1, 22050);
  ASSERT_FALSE(ogg.empty());
  const struct {
    std::uint16_t timing;
    std::int32_t played;
    std::uint32_t bytesPerFrame;
  } cases[] = {
      {400, kHnmOk, 22050u * 2 * 2},
      {65535, kHnmSoundDecoder, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timing);
    const std::string movie =
        Announcing(SoundMovie(SplitHnmOggSound(ogg, kFrames, 22050), "OG"), kFrames, c.timing);
    ASSERT_EQ(OpenAndPlay(movie), c.played);
    EXPECT_FLOAT_EQ(m_Player.GetFramesPerSecond(), 200.0f / c.timing);
    EXPECT_EQ(m_Player.HasSound(), c.played == kHnmOk);
    if (c.played == kHnmOk) {
      EXPECT_EQ(m_Player.GetSoundBytesPerFrame(), c.bytesPerFrame);
    }
    EXPECT_TRUE(m_Player.IsRunning());
    m_Player.Close();
  }
}

// A sound track the decoder refuses at the start: the movie plays on, silent, on its frame
// timer, whichever codec the track is of.
TEST_F(HnmAudio, ASoundTrackTheDecoderRefusesPlaysOnSilentWithError12) {
  constexpr int kFrames = 34;
  ApcFile broken;
  broken.magic = "NOT_APC!";
  const ApcEncoded apc = EncodeApc(broken, Tone(1470 * (kFrames + 31), 1));
  const std::pair<const char*, std::string> movies[] = {
      {"an APC header of another kind", SoundMovie(SplitHnmApcSound(apc.file, kFrames, 735), "AA")},
      {"Ogg chunks holding no stream",
       SoundMovie(std::vector<std::string>(kFrames, std::string(64, 'x')), "OG")},
  };
  for (const auto& [name, movie] : movies) {
    SCOPED_TRACE(name);
    ASSERT_EQ(OpenAndPlay(movie), kHnmSoundDecoder);
    EXPECT_TRUE(m_Player.IsRunning());
    EXPECT_FALSE(m_Player.HasSound());
    EXPECT_TRUE(m_Player.IsFrameTimerActive());
    m_Player.Close();
  }
}

// A sound track at a rate the output cannot play (none, below 100 Hz, above 100 kHz) passes the
// set-up, whichever its codec: the output refuses it when the clock starts. The Sound library's
// stream ends the movie with error 6; a wave-out device of the player's own leaves the pictures
// playing on their frame timer, silent, with error 13. A rate the output plays is the control.
TEST_F(HnmAudio, ATrackAtARateTheOutputCannotPlayIsRefusedWhenTheClockStarts) {
  constexpr int kFrames = 34;
  const auto apc = [](std::uint32_t rate) {
    ApcFile header;
    header.rate = rate;
    const ApcEncoded encoded = EncodeApc(header, Tone(1470 * (kFrames + 31), 1));
    return SoundMovie(SplitHnmApcSound(encoded.file, kFrames, 735), "AA");
  };
  const auto ogg = [](std::uint32_t rate) {
    const std::uint32_t perFrame = rate / 15;
    const std::string file = EncodeOgg(Tone(perFrame * (kFrames + 32), 1), 1, rate);
    EXPECT_FALSE(file.empty());
    return SoundMovie(SplitHnmOggSound(file, kFrames, perFrame), "OG");
  };
  const struct {
    const char* codec;
    std::uint32_t rate;
    bool playable;
  } cases[] = {{"AA", 22050, true},
               {"AA", 0, false},
               {"AA", 50, false},
               {"AA", 99, false},
               {"AA", platform::kFrequencyMax + 1, false},
               {"AA", 0xFFFFFFFFu, false},
               {"OG", 22050, true},
               {"OG", 50, false},
               {"OG", platform::kFrequencyMax + 1, false}};
  std::vector<std::string> movies;
  for (const auto& c : cases) {
    movies.push_back(std::string(c.codec) == "AA" ? apc(c.rate) : ogg(c.rate));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string("library, ") + cases[i].codec + " at " +
                 std::to_string(cases[i].rate));
    EXPECT_EQ(OpenAndPlay(movies[i]), cases[i].playable ? kHnmOk : kHnmSoundLibrary);
    EXPECT_EQ(m_Player.IsRunning(), cases[i].playable);
    EXPECT_EQ(m_Player.IsOpen(), cases[i].playable);
    EXPECT_EQ(m_Player.HasSound(), cases[i].playable);
    m_Player.Close();
  }
  m_Manager.Close();  // the output is free for the wave-out devices
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string("wave-out, ") + cases[i].codec + " at " +
                 std::to_string(cases[i].rate));
    CHnmPlayer own;  // no Sound library: a wave-out device of its own
    std::vector<std::uint8_t> pixels(8 * 8 * 4);
    ASSERT_TRUE(own.SetSource(2, nullptr, movies[i].size()));
    ASSERT_EQ(own.Open(movies[i].data(), hnm::kPixel32), kHnmOk);
    EXPECT_EQ(own.Play(pixels.data(), kHnmOutputMemory, nullptr, 8),
              cases[i].playable ? kHnmOk : kHnmWaveOut);
    EXPECT_TRUE(own.IsRunning());
    EXPECT_EQ(own.HasSound(), cases[i].playable);
    EXPECT_EQ(own.IsFrameTimerActive(), !cases[i].playable);
    own.Close();
  }
}

}  // namespace

namespace {

// Without a Sound library the player opens a wave-out device of its own on the audio system;
// the test renders it a frame at a time and lets the feeder thread refill the freed block.
class HnmWaveOut : public soundtest::SoundFixture {
 protected:
  void TearDown() override {
    m_Player.Close();
    SoundFixture::TearDown();
  }
  std::int32_t OpenAndPlay(std::string movie) {
    m_Movie = std::move(movie);
    EXPECT_TRUE(m_Player.SetSource(2, nullptr, m_Movie.size()));
    EXPECT_EQ(m_Player.Open(m_Movie.data(), hnm::kPixel32), kHnmOk);
    return m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 8);
  }
  // Renders `frames` frame periods at 22050 Hz, waiting after each for the feeder's next frame.
  std::vector<std::int16_t> Frames(int frames) {
    std::vector<std::int16_t> heard;
    for (int i = 0; i < frames && m_Player.IsRunning(); ++i) {
      const std::int32_t before = m_Player.GetPlayIndex();
      const auto part = Play(1470, 1470);
      heard.insert(heard.end(), part.begin(), part.end());
      for (int wait = 0; wait < 2000 && m_Player.IsRunning() && m_Player.GetPlayIndex() == before;
           ++wait) {
        platform::SleepMilliseconds(1);
      }
    }
    return heard;
  }

  CHnmPlayer m_Player;
  std::string m_Movie;
  std::vector<std::uint8_t> m_Pixels = std::vector<std::uint8_t>(8 * 8 * 4);
};

std::string ApcMovie(int frames) {
  const ApcEncoded apc = EncodeApc(ApcFile{}, Tone(1470 * std::size_t(frames + 31), 1));
  return SoundMovie(SplitHnmApcSound(apc.file, frames, 735), "AA");
}

TEST_F(HnmWaveOut, ApcMoviePlaysToItsEndClockedByTheBlocks) {
  ASSERT_EQ(OpenAndPlay(ApcMovie(36)), kHnmOk);
  EXPECT_TRUE(m_Player.HasSound());
  EXPECT_FALSE(m_Player.IsSoundThroughLibrary());
  EXPECT_FALSE(m_Player.IsFrameTimerActive());
  EXPECT_EQ(m_Player.GetPlayIndex(), 1);
  const auto heard = Frames(60);
  EXPECT_FALSE(m_Player.IsRunning());
  EXPECT_EQ(m_Player.GetError(), kHnmOk);
  EXPECT_GT(Loud(heard), int(heard.size() / 2));
}

// The clock's start presents frame 0 and tells the owner, as a Sound-library stream's first
// request does: the owner's first wait does not last a whole block.
TEST_F(HnmWaveOut, TheClocksStartTellsTheOwnerOfFrameZero) {
  m_Movie = ApcMovie(36);
  ASSERT_TRUE(m_Player.SetSource(2, nullptr, m_Movie.size()));
  ASSERT_EQ(m_Player.Open(m_Movie.data(), hnm::kPixel32), kHnmOk);
  const std::shared_ptr<platform::Event> frame = m_Player.CreateFrameEvent();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 8), kHnmOk);
  EXPECT_EQ(m_Player.GetPlayIndex(), 1);
  EXPECT_TRUE(frame->IsSet());
}

TEST_F(HnmWaveOut, VolumeRatePauseAndResume) {
  ASSERT_EQ(OpenAndPlay(ApcMovie(60)), kHnmOk);
  EXPECT_TRUE(m_Player.SetVolume(50));
  EXPECT_EQ(m_Player.GetWaveOutVolume(), 32750u | 32750u << 16);
  Frames(2);
  m_Player.Pause();
  const std::int32_t paused = m_Player.GetPlayIndex();
  EXPECT_EQ(Loud(Play(1470 * 3)), 0);
  EXPECT_EQ(m_Player.GetPlayIndex(), paused);
  m_Player.Resume();
  Frames(2);
  EXPECT_GT(m_Player.GetPlayIndex(), paused);
  // Twice the frame rate: the blocks play out twice as fast.
  m_Player.SetRate(30.0f);
  const std::int32_t before = m_Player.GetPlayIndex();
  Play(1470 * 4, 1470);
  for (int wait = 0; wait < 2000 && m_Player.GetPlayIndex() < before + 8; ++wait) {
    platform::SleepMilliseconds(1);
  }
  EXPECT_GE(m_Player.GetPlayIndex(), before + 7);
}

// An audio system without any output: the device cannot open.
class NoAudio final : public platform::IAudioSystem {
 public:
  std::vector<platform::AudioDeviceDesc> Devices() override { return {}; }
  std::unique_ptr<platform::IAudioOutput> OpenOutput(const platform::Guid*,
                                                     platform::AudioRender) override {
    return nullptr;
  }
  std::string VersionText() override { return "0.0.0.0"; }
};

TEST(HnmWaveOutUnavailable, MoviePlaysOnItsFrameTimerWithError13) {
  NoAudio system;
  platform::SetAudioSystem(&system);
  std::string movie = ApcMovie(34);
  platform::ManualClock clock;
  CHnmPlayer player;
  std::vector<std::uint8_t> pixels(8 * 8 * 4);
  ASSERT_TRUE(player.SetSource(2, nullptr, movie.size()));
  ASSERT_EQ(player.Open(movie.data(), hnm::kPixel32), kHnmOk);
  EXPECT_EQ(player.Play(pixels.data(), kHnmOutputMemory, nullptr, 8), kHnmWaveOut);
  EXPECT_FALSE(player.HasSound());
  EXPECT_TRUE(player.IsFrameTimerActive());
  player.Close();
  platform::SetAudioSystem(nullptr);
}

}  // namespace
