// The library's archive byte source, and streams refilling from archive entries on SDL's
// device-less driver in real time while the main thread opens and closes other entries.
#include "media/sound/archive_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bigfile/bigfile.h"
#include "media/sound/sound_manager.h"
#include "platform/system/sync.h"
#include "sound_fixture.h"
#include "support/temp_dir.h"
#include "tools/bigfile_writer.h"

namespace {

// An entry's bytes: PCM frames counting from a seed.
std::string Pcm(std::uint32_t bytes, std::uint32_t seed) {
  // Byte i is (i * 7 + seed) & 0xFF, so entries made from different seeds differ at every offset:
  // byte 1 is 7 for seed 0 and 9 for seed 2.
  std::string data(bytes, '\0');
  for (std::uint32_t i = 0; i < bytes; ++i) data[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return data;
}

// SetUp writes four track entries of kEntryBytes each and a ten-byte click entry into a temporary
// archive, then opens it. It does not register the archive as the sound archive, so each test
// chooses whether the byte source sees it.
class ArchiveSourceTest : public testing::Test {
 protected:
  void SetUp() override {
    CBigFileWriter writer;
    for (int i = 0; i < 4; ++i) {
      // m_Data[i] keeps the bytes written for Track i, so a test can compare what it reads with
      // what was stored.
      m_Data.push_back(Pcm(kEntryBytes, static_cast<std::uint32_t>(i)));
      ASSERT_TRUE(writer.AddFile("Music/Track" + std::to_string(i) + ".raw", m_Data.back(), false));
    }
    ASSERT_TRUE(writer.AddFile("Sfx/Click.raw", "0123456789", false));
    const std::string path = m_Dir.Write("sound.bf", writer.Build()).string();
    ASSERT_EQ(m_Archive.Init(kBigFileLibraryVersion), 1);
    ASSERT_EQ(m_Archive.OpenArchive(path.c_str(), 0), 1);
  }
  // The registration is cleared so no later test reaches an archive whose CBigFile member has been
  // destroyed.
  void TearDown() override { SetSoundArchive(nullptr); }

  // Open below reports 22050 Hz, 16 bits and two channels, which is 22050 * 4 = 88200 bytes a
  // second, so each entry is 177400 bytes.
  static constexpr std::uint32_t kEntryBytes = 88200 * 2 + 1000;  // two seconds and a bit
  testsupport::TempDir m_Dir;
  CBigFile m_Archive;
  std::vector<std::string> m_Data;
};

TEST_F(ArchiveSourceTest, WithoutAnArchiveEveryOpenIsRefused) {
  ZbfmFile file;
  EXPECT_EQ(SoundArchive(), nullptr);
  // The entry exists in the opened archive, but with no archive registered the open is refused
  // with kMmioCannotOpen.
  EXPECT_EQ(ZbfmOpen(&file, "Sfx\\Click.ZBFM+raw"), kMmioCannotOpen);
}

TEST_F(ArchiveSourceTest, ANameWithTheTagReadsItsEntry) {
  SetSoundArchive(&m_Archive);
  ZbfmFile file;
  EXPECT_EQ(ZbfmOpen(&file, "sfx\\missing.ZBFM+raw"), kMmioCannotOpen);
  ASSERT_EQ(ZbfmOpen(&file, "SFX\\click.ZBFM+raw"), 0);
  EXPECT_EQ(file.diskOffset, 0);
  char text[16] = {};
  EXPECT_EQ(ZbfmRead(&file, text, 4), 4);
  EXPECT_EQ(std::string(text, 4), "0123");
  EXPECT_EQ(file.diskOffset, 4);
  EXPECT_EQ(ZbfmSeek(&file, 2, 1), 6);
  EXPECT_EQ(ZbfmSeek(&file, 1, 0), 1);
  EXPECT_EQ(ZbfmSeek(&file, 0, 3), -1);
  EXPECT_EQ(ZbfmRead(&file, text, 8), 8);
  EXPECT_EQ(ZbfmSeek(&file, 4, 0), 4);
  // Six bytes remain after offset 4, yet the read of 16 returns 0 and not 6. A read past the
  // entry's end hands over nothing.
  EXPECT_EQ(ZbfmRead(&file, text, 16), 0);  // cut short by the entry's end
  EXPECT_EQ(ZbfmClose(&file), 0);
  // After close the handle refuses reads with -1.
  EXPECT_EQ(ZbfmRead(&file, text, 1), -1);
}

// A stream source over the byte source, checking every byte it hands on against the entry.
struct ArchiveStream {
  // Points into the fixture's m_Data. Read compares each refill against it at position.
  const std::string* expected = nullptr;
  ZbfmFile file;
  std::int64_t position = 0;
  std::atomic<int> reads{0};
  std::atomic<int> mismatches{0};

  // Open reports the entry's size with a fixed 22050 Hz, 16-bit stereo format and returns 0 when
  // the byte source refuses the name. It resets position so comparison starts at the entry's first
  // byte.
  static int Open(const char* name, std::uint32_t* bytes, std::uint32_t* rate, std::uint32_t* bits,
                  std::uint32_t* channels, void* user) {
    auto* s = static_cast<ArchiveStream*>(user);
    if (ZbfmOpen(&s->file, name) != 0) return 0;
    *bytes = static_cast<std::uint32_t>(s->expected->size());
    *rate = 22050;
    *bits = 16;
    *channels = 2;
    s->position = 0;
    return 1;
  }
  static int Read(void* buffer, std::uint32_t bytes, void* user) {
    auto* s = static_cast<ArchiveStream*>(user);
    // Only a full-size read counts. A short one returns 0 without moving position or counting a
    // read.
    if (ZbfmRead(&s->file, buffer, static_cast<std::int32_t>(bytes)) !=
        static_cast<std::int32_t>(bytes)) {
      return 0;
    }
    // A mismatch is counted rather than asserted here, and the main thread checks the count after
    // playback.
    if (std::memcmp(buffer, s->expected->data() + s->position, bytes) != 0) ++s->mismatches;
    s->position += bytes;
    ++s->reads;
    return 1;
  }
  static std::int32_t Seek(std::int32_t offset, std::int32_t origin, void* user) {
    auto* s = static_cast<ArchiveStream*>(user);
    // Maps the stream's origins to the byte source's: start becomes 0, current becomes 1, and any
    // other value becomes 2.
    const std::int32_t mmioOrigin = origin == kSmSeekStart ? 0 : origin == kSmSeekCurrent ? 1 : 2;
    const std::int32_t at = ZbfmSeek(&s->file, offset, mmioOrigin);
    // A failed seek (-1) leaves position where it was.
    if (at >= 0) s->position = at;
    return at;
  }
  // Converts the byte source's 0-on-success into the 1 the stream expects.
  static int Close(void* user) { return ZbfmClose(&static_cast<ArchiveStream*>(user)->file) == 0; }
};

// Three streams refill from the dummy driver's audio thread while the main thread opens, reads and
// closes Track3 on the same archive. Each side checks its bytes against m_Data.
TEST_F(ArchiveSourceTest, StreamsRefillFromEntriesWhileTheMainThreadOpensAndClosesFiles) {
  const char* chosen = std::getenv("SDL_AUDIODRIVER");
  const std::string previous = chosen ? chosen : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The streams' opens and the main thread's opens go through this one CBigFile.
  SetSoundArchive(&m_Archive);
  {
    CSoundManager manager;
    ASSERT_EQ(manager.Initialize(kSoundLibraryVersion, 0), 1);
    ASSERT_EQ(
        manager.Open(soundtest::kWindow, manager.GetDevice(0), kSmOpen2D | soundtest::kTimerMode),
        1);
    // The streams take tracks 0 to 2 and leave Track3 to the main thread. Stream 0 loops.
    constexpr int kStreams = 3;
    ArchiveStream sources[kStreams];
    CSMStream* streams[kStreams] = {};
    for (int i = 0; i < kStreams; ++i) {
      sources[i].expected = &m_Data[static_cast<std::size_t>(i)];
      const std::string name = "Music\\Track" + std::to_string(i) + ".ZBFM+raw";
      ASSERT_EQ(manager.PlayStream2D(name.c_str(), i == 0 ? kSmPlayLoop : 0, &streams[i],
                                     &ArchiveStream::Open, &ArchiveStream::Read,
                                     &ArchiveStream::Seek, &ArchiveStream::Close, &sources[i]),
                1)
          << manager.GetErrorString();
    }
    // The main thread's own traffic on the same archive for a second and a half.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    int opened = 0;
    while (std::chrono::steady_clock::now() < end) {
      ZbfmFile file;
      ASSERT_EQ(ZbfmOpen(&file, "Music\\Track3.ZBFM+raw"), 0);
      char bytes[512];
      EXPECT_EQ(ZbfmRead(&file, bytes, sizeof bytes), 512);
      EXPECT_EQ(std::memcmp(bytes, m_Data[3].data(), sizeof bytes), 0);
      EXPECT_EQ(ZbfmClose(&file), 0);
      ++opened;
      platform::SleepMilliseconds(1);
    }
    EXPECT_GT(opened, 10);
    for (int i = 0; i < kStreams; ++i) {
      // The refill reads are counted in the stream's Read callback.
      EXPECT_GT(sources[i].reads, 5) << i;  // the first buffer, then block refills
      EXPECT_EQ(sources[i].mismatches, 0) << i;
      // Each stream is destroyed before the manager is closed.
      EXPECT_EQ(manager.DestroyStream(streams[i]), 1);
    }
    EXPECT_EQ(manager.Close(), 1);
    manager.Uninitialize();
  }
  // The driver variable is put back as it was before the test, or unset if it was empty.
  if (previous.empty()) {
    unsetenv("SDL_AUDIODRIVER");
  } else {
    setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
  }
}

}  // namespace
