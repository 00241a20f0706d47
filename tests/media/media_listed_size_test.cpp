// Media readers of an archive entry whose stream ends long before the size the archive lists for
// it: each reads what the stream delivers and allocates nothing by the listing.
#include <gtest/gtest.h>

#include <string>

#include "core/file_manager_fixture.h"
#include "media/sound_sources.h"
#include "media/subtitles.h"
#include "support/allocation_counters.h"
#include "tools/wav_writer.h"

namespace {

// Within what the stream and the megabyte after it could decode to, so the archive opens.
constexpr std::int32_t kListed = 8000000;
constexpr std::size_t kFewBytes = 1 << 20;

class MediaListedSizeTest : public filetest::GameFolderTest {
 protected:
  void SetUp() override { Prepare(false); }
};

TEST_F(MediaListedSizeTest, SubtitlesAreReadAsFarAsTheirStreamGoes) {
  InstallListedEntry(m_Files, "MOVIES\\Movie.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n",
                     kListed);
  CSrtSubTitleReader reader;
  reader.SetFileManager(&m_Files);
  bool loaded = true;
  EXPECT_LT(LargestAllocation([&] { loaded = reader.Load("MOVIES\\Movie.srt"); }), kFewBytes);
  EXPECT_FALSE(loaded);
}

TEST_F(MediaListedSizeTest, AnApcWholeLoadHoldsOnlyWhatItsStreamDelivers) {
  InstallListedEntry(m_Files, "APC\\V.APC", std::string(64, 'a'), kListed);
  ApcSource source;
  source.files = &m_Files;
  std::uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  int opened = 1;
  EXPECT_LT(LargestAllocation([&] {
              opened = SoundSourceFor(kSoundFormatApc, false)
                           ->open("APC\\V.APC", &bytes, &rate, &bits, &channels, &source);
            }),
            kFewBytes);
  EXPECT_NE(opened, 1);
}

TEST_F(MediaListedSizeTest, AWavWholeLoadReportsTheDataThatCame) {
  // 236 bytes of samples behind a data chunk that claims 7,000,000: the library makes its block
  // at the size the open reports.
  WavFile header;
  header.dataSize = 7000000;
  InstallListedEntry(m_Files, "WAV\\W.WAV", WriteWav(header, std::string(236, 'w')), kListed);
  WavSource source;
  source.files = &m_Files;
  std::uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  const SoundSourceProcs* procs = SoundSourceFor(kSoundFormatWav, false);
  int opened = 0;
  EXPECT_LT(LargestAllocation([&] {
              opened = procs->open("WAV\\W.WAV", &bytes, &rate, &bits, &channels, &source);
            }),
            kFewBytes);
  ASSERT_EQ(opened, 1);
  ASSERT_EQ(bytes, 236u);
  std::string samples(bytes, '\0');
  EXPECT_EQ(procs->read(samples.data(), bytes, &source), 1);
  EXPECT_EQ(samples, std::string(236, 'w'));
  procs->close(&source);
}

}  // namespace
