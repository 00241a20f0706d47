/*
 * Tests how the player is driven and how it ends. The tests cover opening from a file, an archive
 * or memory, the ring of frames read ahead of the frame timer, showing frames on ticks, looping,
 * pause, resume and rate changes, and the setters refused while a movie runs. They also cover
 * errors from broken or oversized frames, chunk and frame callbacks, and closing or deleting a
 * player from inside a callback or another thread. The fixture's clock drives the frame timer: the
 * first tick after Play, Resume or a rate change is skipped. Frames are broken by zeroing the 4
 * bytes at the record offsets that JpegMovie reports, and the tests treat those bytes as the frame
 * size.
 */
#include "media/hnm/hnm_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "core/bigfile/bigfile.h"
#include "hnm_fixture.h"
#include "media/sound/sound_manager.h"
#include "support/temp_dir.h"
#include "tools/bigfile_writer.h"

namespace {

using namespace hnmtest;

class HnmPlayer : public PlayerTest {
 protected:
  // The blue channel of the first pixel of a 32-bit memory target.
  int ShownBlue() const { return m_Pixels[0]; }
  // A 16 x 16 target of 4 bytes per pixel; ShownBlue reads byte 0, the first pixel's blue.
  std::vector<std::uint8_t> m_Pixels = std::vector<std::uint8_t>(16 * 16 * 4, 0);
};

TEST_F(HnmPlayer, RingIsNoLargerThanTheMovie) {
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 5}), hnm::kPixel32), kHnmOk);
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  // 16 slots are asked for, but the 5-frame movie caps the ring at 5.
  EXPECT_EQ(m_Player.GetRingSize(), 5);
  EXPECT_TRUE(m_Player.IsFrameTimerActive());
}

TEST_F(HnmPlayer, RingOfFewerThanOneSlotIsRefusedAndClosesTheMovie) {
  // Every slot count below 1 is refused. Each refusal closes the movie and records
  // kHnmInvalidArgument as the error.
  for (const std::int32_t slots : {0, -1, -100}) {
    SCOPED_TRACE(slots);
    ASSERT_EQ(OpenMemory(JpegMovie({.frames = 5}), hnm::kPixel32), kHnmOk);
    EXPECT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, slots),
              kHnmInvalidArgument);
    EXPECT_FALSE(m_Player.IsRunning());
    EXPECT_FALSE(m_Player.IsOpen());
    EXPECT_EQ(m_Player.GetError(), kHnmInvalidArgument);
    // Closed: a second Play is refused as on any closed player.
    EXPECT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmReadFailure);
  }
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 5}), hnm::kPixel32), kHnmOk);
  // A ring of one slot is the smallest accepted, and it still shows frame 0 after the skipped tick
  // and one more.
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 1), kHnmOk);
  EXPECT_EQ(m_Player.GetRingSize(), 1);
  Tick(2);
  EXPECT_TRUE(Near(ShownBlue(), ColourOf(0).blue)) << ShownBlue();
}

TEST_F(HnmPlayer, FramesPlayInOrderToTheEndAndWakeTheOwner) {
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 3}), hnm::kPixel32), kHnmOk);
  // The event is created before Play. It is then signalled once per shown frame, and Wait(0) reads
  // that signal without blocking.
  const auto frameEvent = m_Player.CreateFrameEvent();
  ASSERT_TRUE(frameEvent);
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  Tick();  // the first tick after a start is skipped
  EXPECT_EQ(m_Player.GetPlayIndex(), 0);
  for (int frame = 0; frame < 3; ++frame) {
    Tick();
    EXPECT_TRUE(frameEvent->Wait(0));
    EXPECT_TRUE(Near(ShownBlue(), ColourOf(frame).blue)) << frame << " " << ShownBlue();
  }
  EXPECT_TRUE(WaitForEnd());
  EXPECT_EQ(m_Player.GetError(), kHnmOk);
  m_Player.Close();
  EXPECT_FALSE(m_Player.IsOpen());
}

TEST_F(HnmPlayer, PictureIsNotDecodedWhileTheOwnerReadsIt) {
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 3}), hnm::kPixel32), kHnmOk);
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  Tick(2);
  ASSERT_TRUE(Near(ShownBlue(), ColourOf(0).blue));
  std::atomic<bool> presented{false};
  std::thread clock;
  {
    // While the lock is held, the next frame must wait. The tick runs on another thread because it
    // blocks until this scope ends.
    const auto reading = m_Player.LockPicture();
    clock = std::thread([&] {
      Tick();
      presented = true;
    });
    // The 30 ms sleep gives the blocked tick time to finish if the lock did not hold.
    platform::SleepMilliseconds(30);
    // The next frame waits for the reader: the picture is still whole frame 0.
    EXPECT_FALSE(presented);
    EXPECT_TRUE(Near(ShownBlue(), ColourOf(0).blue));
  }
  clock.join();
  EXPECT_TRUE(presented);
  EXPECT_TRUE(Near(ShownBlue(), ColourOf(1).blue));
}

TEST_F(HnmPlayer, LoopingMovieThatFitsTheRingIsReadOnce) {
  std::vector<std::size_t> offsets;
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 3}, &offsets), hnm::kPixel32), kHnmOk);
  ASSERT_TRUE(m_Player.SetLoop(true));
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  // After the skipped tick and three frames, all three frames of the movie are in the 16-slot
  // ring.
  Tick(1 + 3);
  // Every frame is in the ring now; a second read would find only broken records.
  for (std::size_t offset : offsets) std::memset(&m_Movie[offset], 0, 4);
  // Six more ticks replay the ring twice without reading the broken records again. GetLoops reads
  // 3 and frame 2 is shown.
  Tick(6);
  EXPECT_TRUE(m_Player.IsRunning());
  EXPECT_EQ(m_Player.GetLoops(), 3);
  EXPECT_EQ(m_Player.GetError(), kHnmOk);
  EXPECT_TRUE(Near(ShownBlue(), ColourOf(2).blue));
}

TEST_F(HnmPlayer, LongerLoopingMovieIsReadAgainFromTheFirstFrame) {
  std::vector<std::size_t> offsets;
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 5}, &offsets), hnm::kPixel32), kHnmOk);
  ASSERT_TRUE(m_Player.SetLoop(true));
  // Two slots cannot hold five frames, so each pass reads the movie again from the first frame.
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 2), kHnmOk);
  Tick();
  for (int i = 0; i < 12; ++i) {
    Tick();
    EXPECT_TRUE(Near(ShownBlue(), ColourOf(i % 5).blue)) << i;
  }
  // Twelve frames make two full passes of five, plus two frames of the third pass.
  EXPECT_EQ(m_Player.GetLoops(), 2);
  EXPECT_TRUE(m_Player.IsRunning());
  // Once the records are broken, the next pass fails on them.
  ASSERT_TRUE(WaitForBuffered(2));
  for (std::size_t offset : offsets) std::memset(&m_Movie[offset], 0, 4);
  Tick(5);
  EXPECT_TRUE(WaitForEnd());
  EXPECT_EQ(m_Player.GetError(), kHnmEndOfData);
}

TEST_F(HnmPlayer, PauseThenResumeSkipsOneTick) {
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 5}), hnm::kPixel32), kHnmOk);
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  Tick(2);
  EXPECT_EQ(m_Player.GetPlayIndex(), 1);
  // Pause stops the frame timer, so the next three ticks leave the index at 1.
  m_Player.Pause();
  EXPECT_FALSE(m_Player.IsFrameTimerActive());
  Tick(3);
  EXPECT_EQ(m_Player.GetPlayIndex(), 1);
  m_Player.Resume();
  // Resume restarts the timer, whose first tick is skipped again; only the second tick after it
  // moves on.
  Tick();
  EXPECT_EQ(m_Player.GetPlayIndex(), 1);
  Tick();
  EXPECT_EQ(m_Player.GetPlayIndex(), 2);
}

// A timer started on a player that plays nothing would outlive its movie: Resume starts none.
TEST_F(HnmPlayer, ResumeOnAStoppedPlayerStartsNoTimer) {
  m_Player.Resume();  // nothing open
  EXPECT_FALSE(m_Player.IsFrameTimerActive());
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 5}), hnm::kPixel32), kHnmOk);
  m_Player.Resume();  // open, not played
  EXPECT_FALSE(m_Player.IsFrameTimerActive());
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  m_Player.Close();
  m_Player.Resume();
  EXPECT_FALSE(m_Player.IsFrameTimerActive());
  // Resume after Close leaves the timer stopped and the index at 0.
  EXPECT_EQ(m_Player.GetPlayIndex(), 0);
}

TEST_F(HnmPlayer, RateRestartsTheFrameTimer) {
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 5}), hnm::kPixel32), kHnmOk);
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  // 50 frames a second is a 20 ms period. The first 20 ms are skipped, and then each 20 ms moves
  // one frame on.
  m_Player.SetRate(50.0f);  // a 20 ms period, its first tick skipped again
  m_Clock.Advance(20);
  EXPECT_EQ(m_Player.GetPlayIndex(), 0);
  m_Clock.Advance(20);
  EXPECT_EQ(m_Player.GetPlayIndex(), 1);
  m_Clock.Advance(20);
  EXPECT_EQ(m_Player.GetPlayIndex(), 2);
  // SetRate changes only the timer. GetFramesPerSecond still reports the movie's own 25.
  EXPECT_FLOAT_EQ(m_Player.GetFramesPerSecond(), 25.0f);  // the movie's own rate is kept
  // A rate of 0 or below leaves the timer running as it was (its period would be negative).
  for (const float rate : {0.0f, -10.0f}) {
    m_Player.SetRate(rate);
    const std::int32_t before = m_Player.GetPlayIndex();
    m_Clock.Advance(20);
    EXPECT_EQ(m_Player.GetPlayIndex(), before + 1) << rate;
  }
}

TEST_F(HnmPlayer, VolumeAndTrackSelection) {
  MovieShape shape{.frames = 2, .tracks = 3, .audio = true};
  // The movie has three tracks and is flagged as having sound.
  ASSERT_EQ(OpenMemory(JpegMovie(shape), hnm::kPixel32), kHnmOk);
  EXPECT_EQ(m_Player.GetSelectedTrack(), 2);  // the last track until one is chosen
  EXPECT_TRUE(m_Player.SetVolume(100));
  EXPECT_EQ(m_Player.GetVolume(), 100);
  EXPECT_TRUE(m_Player.SetVolume(40));
  EXPECT_FALSE(m_Player.SetVolume(101));
  EXPECT_FALSE(m_Player.SetVolume(-1));
  EXPECT_EQ(m_Player.GetVolume(), 40);
  // Selection counts from the other end: choosing 0 reports 2 and choosing 2 reports 0. Index 3 is
  // out of range and is refused.
  EXPECT_TRUE(m_Player.SelectTrack(0));
  EXPECT_EQ(m_Player.GetSelectedTrack(), 2);
  EXPECT_TRUE(m_Player.SelectTrack(2));
  EXPECT_EQ(m_Player.GetSelectedTrack(), 0);
  EXPECT_FALSE(m_Player.SelectTrack(3));
  // Flagged with sound but without a sound chunk: the movie plays silent on its frame timer.
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  EXPECT_FALSE(m_Player.HasSound());
  EXPECT_TRUE(m_Player.IsFrameTimerActive());
  bool stereo = false;
  std::int32_t rate = 0;
  // With no sound playing, GetAudioFormat returns false.
  EXPECT_FALSE(m_Player.GetAudioFormat(&stereo, &rate));
}

TEST_F(HnmPlayer, RefusalsWhileRunningAndWhenClosed) {
  // Play on a player that was never opened returns kHnmReadFailure, the same as on a closed one.
  EXPECT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmReadFailure);
  // Init checks the library version first: 9999 is refused and kHnmLibraryVersion is accepted.
  EXPECT_EQ(m_Player.Init(9999, 0, nullptr, nullptr), kHnmBadVersion);
  EXPECT_EQ(m_Player.Init(kHnmLibraryVersion, 0, nullptr, nullptr), kHnmOk);
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 5}), hnm::kPixel32), kHnmOk);
  // Open is refused while a movie is already open, whether it is playing or not.
  EXPECT_EQ(m_Player.Open(m_Movie.data(), hnm::kPixel32), kHnmOpenRefused);  // already open
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  EXPECT_EQ(m_Player.Open(m_Movie.data(), hnm::kPixel32), kHnmOpenRefused);
  EXPECT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmReadFailure);
  // Once Play has started, each setter returns false and CreateFrameEvent returns null. They have
  // to be called before Play.
  EXPECT_FALSE(m_Player.SetLoop(true));
  EXPECT_FALSE(m_Player.SetSource(0, nullptr));
  EXPECT_FALSE(m_Player.SetScale(800));
  EXPECT_FALSE(m_Player.SetFrameLimit(2));
  EXPECT_FALSE(m_Player.SetWindowed(true, 1, 2));
  EXPECT_FALSE(m_Player.SetUseLibraries(0));
  EXPECT_FALSE(m_Player.SetChunkCallback(nullptr, 0));
  EXPECT_FALSE(m_Player.SetFrameCallback(nullptr, 0));
  EXPECT_EQ(m_Player.CreateFrameEvent(), nullptr);
  m_Player.Close();
  EXPECT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmReadFailure);
}

TEST_F(HnmPlayer, InitKeepsAGivenManagerOrMakesItsOwn) {
  CSoundManager given;
  // With kHnmOwnSoundManager set and a manager given, Init keeps that manager. Without the flag
  // there is no manager. With the flag and null, the player makes its own at volume 100, and
  // Destroy drops it.
  EXPECT_EQ(m_Player.Init(kHnmLibraryVersion, kHnmOwnSoundManager, &given, nullptr), kHnmOk);
  EXPECT_EQ(m_Player.GetSoundManager(), &given);
  EXPECT_EQ(m_Player.Init(kHnmLibraryVersion, 0, nullptr, nullptr), kHnmOk);
  EXPECT_EQ(m_Player.GetSoundManager(), nullptr);
  EXPECT_EQ(m_Player.Init(kHnmLibraryVersion, kHnmOwnSoundManager, nullptr, nullptr), kHnmOk);
  ASSERT_NE(m_Player.GetSoundManager(), nullptr);
  EXPECT_EQ(m_Player.GetVolume(), 100);
  m_Player.Destroy();
  EXPECT_EQ(m_Player.GetSoundManager(), nullptr);
}

TEST_F(HnmPlayer, SettersWhileStopped) {
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 5}), hnm::kPixel32), kHnmOk);
  // The limit must be above 0 and below the movie's 5 frames. 2 is accepted, and the frame count
  // then reports 2.
  EXPECT_FALSE(m_Player.SetFrameLimit(0));
  EXPECT_FALSE(m_Player.SetFrameLimit(5));
  EXPECT_TRUE(m_Player.SetFrameLimit(2));
  EXPECT_EQ(m_Player.GetFrameCount(), 2);
  // Only 800 and 1024 enlarge, so 640 is refused with kHnmInvalidArgument. 0 returns the output to
  // the movie's own 16 pixels.
  EXPECT_FALSE(m_Player.SetScale(640));
  EXPECT_EQ(m_Player.GetError(), kHnmInvalidArgument);
  EXPECT_TRUE(m_Player.SetScale(1024));
  EXPECT_EQ(m_Player.GetOutputWidth(), 1024);
  EXPECT_EQ(m_Player.GetOutputHeight(), 768);
  EXPECT_TRUE(m_Player.SetScale(0));
  EXPECT_EQ(m_Player.GetOutputWidth(), 16);
  EXPECT_EQ(m_Player.SetPixelFormat(7), kHnmInvalidArgument);
  // Kind 1 needs an archive, so it is refused here with null. Kind 3 is refused as well. After
  // Close, SetPixelFormat answers kHnmOpenRefused.
  EXPECT_FALSE(m_Player.SetSource(1, nullptr));  // open, and no archive either
  m_Player.Close();
  EXPECT_FALSE(m_Player.SetSource(1, nullptr));
  EXPECT_FALSE(m_Player.SetSource(3, nullptr));
  EXPECT_EQ(m_Player.GetError(), kHnmInvalidArgument);
  EXPECT_EQ(m_Player.SetPixelFormat(1), kHnmOpenRefused);
}

TEST_F(HnmPlayer, ZeroFrameSizeEndsTheMovieAndWakesTheOwner) {
  std::vector<std::size_t> offsets;
  std::string movie = JpegMovie({.frames = 5}, &offsets);
  // Frame 2 is given a zero size, which must end the movie with kHnmEndOfData.
  std::memset(&movie[offsets[2]], 0, 4);
  ASSERT_EQ(OpenMemory(movie, hnm::kPixel32), kHnmOk);
  const auto frameEvent = m_Player.CreateFrameEvent();
  // Two slots: frame 2 is read only after frame 0 has been shown.
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 2), kHnmOk);
  Tick(2);
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    // The frame event wakes the waiting owner when the movie ends. Up to 100 waits of 50 ms allow
    // for the reading thread.
    frameEvent->Wait(50);
    ended = !m_Player.IsRunning();
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(m_Player.GetError(), kHnmEndOfData);
}

TEST_F(HnmPlayer, BrokenFirstFrameFailsPlay) {
  std::vector<std::size_t> offsets;
  std::string movie = JpegMovie({.frames = 3}, &offsets);
  std::memset(&movie[offsets[0]], 0, 4);
  ASSERT_EQ(OpenMemory(movie, hnm::kPixel32), kHnmOk);
  // A broken first frame is found inside Play, which fails with kHnmEndOfData and closes the
  // movie.
  EXPECT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmEndOfData);
  EXPECT_FALSE(m_Player.IsOpen());
  EXPECT_FALSE(m_Player.IsRunning());
}

TEST_F(HnmPlayer, MemorySourceReadsStopAtItsLength) {
  std::vector<std::size_t> offsets;
  const std::string movie = JpegMovie({.frames = 3}, &offsets);
  m_Movie = movie;
  // Kind 2 reads from the pointer passed to Open, up to the given length. Frame 1 is cut 10 bytes
  // after its start, so playing it fails with kHnmReadFailure.
  ASSERT_TRUE(m_Player.SetSource(2, nullptr, offsets[1] + 10));  // frame 1 cut short
  ASSERT_EQ(m_Player.Open(m_Movie.data(), hnm::kPixel32), kHnmOk);
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 1), kHnmOk);
  Tick(2);
  EXPECT_TRUE(WaitForEnd());
  EXPECT_EQ(m_Player.GetError(), kHnmReadFailure);
  m_Player.Close();
  // A header longer than the block fails the Open.
  ASSERT_TRUE(m_Player.SetSource(2, nullptr, 63));
  EXPECT_EQ(m_Player.Open(m_Movie.data(), hnm::kPixel32), kHnmReadFailure);
  EXPECT_FALSE(m_Player.IsOpen());
}

// A header claiming a frame of gigabytes (a fuzzer's find), or a picture larger than the frames
// after it could hold at a bit for each 8 x 8 block, is refused before any buffer is made; the
// largest frame allowed opens when its frames hold that much.
TEST_F(HnmPlayer, HugeFramesAreRefusedAtTheHeader) {
  const struct {
    std::uint16_t width, height;
    std::size_t frameBytes;
    std::int32_t result;
  } cases[] = {{65535, 65535, 0, kHnmOutOfMemory},
               {4096, 1025, 0, kHnmOutOfMemory},
               {2048, 2048, 0, kHnmOutOfMemory},
               {2048, 2048, 8192 - 5, kHnmOutOfMemory},  // a byte short, with the frame's word
               {2048, 2048, 8192 - 4, kHnmOk},
               {64, 64, 4, kHnmOk}};
  for (const auto& c : cases) {
    HnmHeaderFields fields;
    fields.width = c.width;
    fields.height = c.height;
    fields.frameCount = 1;
    const std::string movie =
        BuildHnmMovie(fields, {BuildHnmFrame(std::string(c.frameBytes, 'x'))});
    EXPECT_EQ(OpenMemory(movie, hnm::kPixel32), c.result)
        << c.width << "x" << c.height << ", " << c.frameBytes;
    EXPECT_EQ(m_Player.IsOpen(), c.result == kHnmOk);
    m_Player.Close();
  }
}

// m_Step is 0 before the callback runs, 1 while it waits inside it, and 2 once its own Close has
// returned.
struct SecondClose {
  CHnmPlayer* m_Player;
  std::atomic<int> m_Step{0};
};

void CloseFromInsideAPresent(hnm::ChunkTag, const std::uint8_t*, std::uint32_t,
                             std::intptr_t user) {
  auto* state = reinterpret_cast<SecondClose*>(user);
  // Only the first chunk callback acts, so the later presents that the test allows do nothing.
  if (state->m_Step != 0) return;
  state->m_Step = 1;
  // The owner's Close starts now and waits for this present; a second Close must not wait.
  while (state->m_Player->IsRunning()) platform::SleepMilliseconds(1);
  platform::SleepMilliseconds(20);
  state->m_Player->Close();
  state->m_Step = 2;
}

TEST_F(HnmPlayer, SecondCloseReturnsAtOnce) {
  ASSERT_EQ(
      OpenMemory(JpegMovie({.frames = 5, .extra = [](int) { return BuildHnmChunk("ZZ", 0, "x"); }}),
                 hnm::kPixel32),
      kHnmOk);
  SecondClose state{&m_Player};
  ASSERT_TRUE(
      m_Player.SetChunkCallback(&CloseFromInsideAPresent, reinterpret_cast<std::intptr_t>(&state)));
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  Tick();
  // The second tick presents frame 0 on another thread, and it stays inside the callback. The main
  // thread then closes the player while that present is still running.
  std::thread clock([this] { Tick(); });
  while (state.m_Step == 0) platform::SleepMilliseconds(1);
  m_Player.Close();
  clock.join();
  EXPECT_EQ(state.m_Step, 2);
  EXPECT_FALSE(m_Player.IsOpen());
}

struct SeenChunks {
  std::vector<std::string> m_Tags;
  std::vector<std::uint32_t> m_Lengths;
};

void RecordChunk(hnm::ChunkTag tag, const std::uint8_t*, std::uint32_t length, std::intptr_t user) {
  auto* seen = reinterpret_cast<SeenChunks*>(user);
  // A tag is kept as its two letters, and its length is the payload size given to the callback.
  seen->m_Tags.emplace_back(tag.m_Letters, 2);
  seen->m_Lengths.push_back(length);
}

TEST_F(HnmPlayer, ChunkCallbackSkipsIndexAndApcChunks) {
  auto extra = [](int) {
    // "IX", "AA" and "BB" are held back from the callback; "OG" and "ZZ" are passed on.
    return BuildHnmChunk("IX", 0, "index") + BuildHnmChunk("AA", 0, "sound") +
           BuildHnmChunk("BB", 0, "sound") + BuildHnmChunk("OG", 1, "ogg") +
           BuildHnmChunk("ZZ", 7, "12345", HnmPadding::kAlignedSize);
  };
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 2, .extra = extra}), hnm::kPixel32), kHnmOk);
  SeenChunks seen;
  ASSERT_TRUE(m_Player.SetChunkCallback(&RecordChunk, reinterpret_cast<std::intptr_t>(&seen)));
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  Tick(2);
  EXPECT_EQ(seen.m_Tags, (std::vector<std::string>{"JP", "OG", "ZZ"}));
  // "OG" reports its 3 bytes. "ZZ" reports its 5 bytes even though it is written with an aligned,
  // padded size.
  EXPECT_EQ(seen.m_Lengths[1], 3u);
  EXPECT_EQ(seen.m_Lengths[2], 5u);
}

void CountFrame(std::intptr_t user) { ++*reinterpret_cast<std::atomic<int>*>(user); }

TEST_F(HnmPlayer, FrameCallbackReplacesTheEvent) {
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 3}), hnm::kPixel32), kHnmOk);
  ASSERT_TRUE(m_Player.CreateFrameEvent());
  std::atomic<int> frames{0};
  ASSERT_TRUE(m_Player.SetFrameCallback(&CountFrame, reinterpret_cast<std::intptr_t>(&frames)));
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  Tick(3);
  // Three ticks show two frames, and each calls the callback; the event created earlier is not
  // what reports them.
  EXPECT_EQ(frames, 2);
}

std::atomic<std::intptr_t> g_FrameUser{0};
std::atomic<std::intptr_t> g_ChunkUser{0};
void NoteFrameUser(std::intptr_t user) { g_FrameUser = user; }
void NoteChunkUser(hnm::ChunkTag, const std::uint8_t*, std::uint32_t, std::intptr_t user) {
  g_ChunkUser = user;
}

// The player keeps one user value for its frame callback, its chunk callback and its alpha hook:
// the last one given reaches them all.
TEST_F(HnmPlayer, TheCallbacksShareOneUserValueTheLastSetterGave) {
  auto extra = [](int) { return BuildHnmChunk("ZZ", 0, "z"); };
  ASSERT_EQ(OpenMemory(JpegMovie({.frames = 3, .extra = extra}), hnm::kPixel32), kHnmOk);
  ASSERT_TRUE(m_Player.SetFrameCallback(&NoteFrameUser, 1));
  ASSERT_TRUE(m_Player.SetChunkCallback(&NoteChunkUser, 2));
  ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
  Tick(2);
  // Both callbacks see 2, the user value of the later SetChunkCallback, which replaced the 1 given
  // with the frame callback.
  EXPECT_EQ(g_FrameUser, 2);
  EXPECT_EQ(g_ChunkUser, 2);
}

// Two movies at once: the running, closing and frame events are each player's own, so the end
// or the close of one neither stops nor wakes the other.
TEST_F(HnmPlayer, OneMovieEndingOrClosingLeavesAnotherPlaying) {
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "ended");
    ASSERT_EQ(OpenMemory(JpegMovie({.frames = 2}), hnm::kPixel32), kHnmOk);
    const std::string otherMovie = JpegMovie({.frames = 8});
    CHnmPlayer other;
    // The second player reads its own 8-frame movie from memory. This one outlasts the 2-frame
    // movie of the fixture's player.
    ASSERT_TRUE(other.SetSource(2, nullptr, otherMovie.size()));
    ASSERT_EQ(other.Open(otherMovie.data(), hnm::kPixel32), kHnmOk);
    const auto event = m_Player.CreateFrameEvent();
    const auto otherEvent = other.CreateFrameEvent();
    ASSERT_TRUE(event && otherEvent);
    std::vector<std::uint8_t> otherPixels(m_Pixels.size(), 0);
    ASSERT_EQ(m_Player.Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
    ASSERT_EQ(other.Play(otherPixels.data(), kHnmOutputMemory, nullptr, 16), kHnmOk);
    Tick(2);
    EXPECT_TRUE(otherEvent->Wait(0));
    EXPECT_TRUE(event->Wait(0));
    if (close) {
      m_Player.Close();
    } else {
      // One more tick shows the first movie's last frame, and it then ends. That same tick also
      // signals the other player's event.
      Tick();
      ASSERT_TRUE(WaitForEnd());
      EXPECT_TRUE(otherEvent->Wait(0));  // the tick's frame
    }
    EXPECT_FALSE(m_Player.IsRunning());
    EXPECT_TRUE(other.IsRunning());
    // After that event was consumed, nothing from the first player's end or close signals the
    // second player's event.
    EXPECT_FALSE(otherEvent->Wait(0));  // the first movie's end or close did not wake it
    const std::int32_t shown = other.GetPlayIndex();
    Tick();
    EXPECT_TRUE(otherEvent->Wait(0));
    EXPECT_EQ(other.GetPlayIndex(), shown + 1);
    // The other target shows the frame whose index was read before the tick, so GetPlayIndex
    // counts frames already shown.
    EXPECT_TRUE(Near(otherPixels[0], ColourOf(shown).blue)) << int(otherPixels[0]);
    EXPECT_TRUE(other.IsRunning());
    other.Close();
    m_Player.Close();
  }
}

// The owner of a player told by the frame callback, which ends the movie at its third frame:
// by closing the player or by deleting it.
struct EndingOwner {
  std::unique_ptr<CHnmPlayer> player = std::make_unique<CHnmPlayer>();
  bool remove = false;
  int frames = 0;

  // On the third frame this either closes the player or deletes it from inside its own frame
  // callback. The caller must not touch the player afterwards.
  static void OnFrame(std::intptr_t user) {
    auto* owner = reinterpret_cast<EndingOwner*>(user);
    if (++owner->frames != 3) return;
    if (owner->remove) {
      owner->player.reset();
    } else {
      owner->player->Close();
    }
  }
};

TEST_F(HnmPlayer, TheFrameCallbackMayCloseOrDeleteItsPlayerOnTheFrameTimer) {
  m_Movie = JpegMovie({.frames = 8});
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "delete" : "close");
    EndingOwner owner;
    owner.remove = remove;
    ASSERT_TRUE(owner.player->SetSource(2, nullptr, m_Movie.size()));
    ASSERT_EQ(owner.player->Open(m_Movie.data(), hnm::kPixel32), kHnmOk);
    ASSERT_TRUE(owner.player->SetFrameCallback(&EndingOwner::OnFrame,
                                               reinterpret_cast<std::intptr_t>(&owner)));
    ASSERT_EQ(owner.player->Play(m_Pixels.data(), kHnmOutputMemory, nullptr, 4), kHnmOk);
    // Eight ticks are more than the three frames the callback allows, so any frame played after
    // the close or delete would show as an extra count.
    Tick(8);
    EXPECT_EQ(owner.frames, 3);
    EXPECT_EQ(owner.player == nullptr, remove);
    if (!remove) {
      EXPECT_FALSE(owner.player->IsRunning());
    }
  }
}

TEST(HnmPlayerSources, EachKindPlaysTheMovie) {
  platform::ManualClock clock;
  testsupport::TempDir folder;
  const std::string movie = JpegMovie({.frames = 3});
  const std::filesystem::path loose = folder.Write("movie.hnm", movie);
  CBigFileWriter writer;
  ASSERT_TRUE(writer.AddFile("Movies\\Intro.HNM", movie, false));
  const std::filesystem::path archivePath = folder / "data.big";
  ASSERT_TRUE(writer.WriteTo(archivePath));
  CBigFile archive;
  ASSERT_EQ(archive.Init(kBigFileLibraryVersion), 1);
  ASSERT_EQ(archive.OpenArchive(archivePath.c_str(), 0), 1);

  struct Case {
    std::int32_t kind;
    CBigFile* archive;
    std::string name;
  };
  const Case cases[] = {
      {0, nullptr, loose.string()}, {1, &archive, "movies/intro.hnm"}, {2, nullptr, ""}};
  for (const Case& c : cases) {
    CHnmPlayer player;
    ASSERT_TRUE(player.SetSource(c.kind, c.archive, movie.size()));
    const char* name = c.kind == 2 ? movie.data() : c.name.c_str();
    ASSERT_EQ(player.Open(name, hnm::kPixel32), kHnmOk) << c.kind;
    std::vector<std::uint8_t> pixels(16 * 16 * 4, 0);
    ASSERT_EQ(player.Play(pixels.data(), kHnmOutputMemory, nullptr, 2), kHnmOk);
    // Four steps of 40 ms cover the skipped tick and the three frames. Playing continues on the
    // reading thread, so the loop below waits up to about 5 s for the end.
    for (int i = 0; i < 4; ++i) clock.Advance(40);
    for (int i = 0; i < 5000 && player.IsRunning(); ++i) platform::SleepMilliseconds(1);
    EXPECT_FALSE(player.IsRunning()) << c.kind;
    EXPECT_EQ(player.GetError(), kHnmOk) << c.kind;
    EXPECT_TRUE(Near(pixels[0], ColourOf(2).blue)) << c.kind;
    player.Close();
  }
  CHnmPlayer missing;
  EXPECT_TRUE(missing.SetSource(1, &archive));
  // A name missing from the archive or from the folder makes Open fail with kHnmOpenRefused.
  EXPECT_EQ(missing.Open("movies/none.hnm", 0), kHnmOpenRefused);
  EXPECT_TRUE(missing.SetSource(0, nullptr));
  EXPECT_EQ(missing.Open((folder / "none.hnm").c_str(), 0), kHnmOpenRefused);
}

}  // namespace
