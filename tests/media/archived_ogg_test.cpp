// An Ogg stored compressed in an archive: opening it seeks back from the end step by step, which
// must cost work in proportion to the entry, not to its square, and streams open on one entry
// hold its decoded bytes once between them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/bigfile/lzss_codec.h"
#include "core/file_manager_fixture.h"
#include "media/sound_sources.h"
#include "support/allocation_counters.h"
#include "tools/ogg_writer.h"

namespace {

// The first `count` pages of an Ogg file.
std::string FirstPages(const std::string& ogg, int count) {
  std::size_t at = 0;
  for (int page = 0; page < count && at + 27 <= ogg.size(); ++page) {
    const auto segments = static_cast<unsigned char>(ogg[at + 26]);
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(ogg[at + 27 + i]);
    at += 27 + segments + body;
  }
  return ogg.substr(0, at);
}

class ArchivedOggTest : public filetest::GameFolderTest {
 protected:
  void SetUp() override { Prepare(false); }

  // Decoded bytes per byte of an entry of `size` bytes, the valid file's first three pages then
  // zeros, while the Ogg library opens it.
  double OpenWork(std::size_t size) {
    const std::string ogg = EncodeOgg(std::vector<std::int16_t>(44100, 0), 1, 22050);
    EXPECT_FALSE(ogg.empty());
    std::string entry = FirstPages(ogg, 3);
    entry.resize(size, '\0');
    m_Files.Reset();
    WriteArchive("cd1\\cmn_cmn.bf", {{"OGG\\Z.OGG", entry, true}});
    EXPECT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
    EXPECT_TRUE(m_Files.AddFile("OGG\\Z.OGG", 0, 1));
    const SoundSourceProcs& procs = *SoundSourceFor(kSoundFormatOgg, true);
    OggSource source;
    source.files = &m_Files;
    std::uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    const std::int64_t before = CLzssCodec::DecodedBytes();
    // The zeros hold no last page: whether the open succeeds does not matter here.
    if (procs.open("OGG\\Z.OGG", &bytes, &rate, &bits, &channels, &source) == 1) {
      procs.close(&source);
    }
    return double(CLzssCodec::DecodedBytes() - before) / double(size);
  }
};

TEST_F(ArchivedOggTest, OpeningCostsTheSamePerByteAtAnySize) {
  const double small = OpenWork(1 << 20);
  const double large = OpenWork(4 << 20);
  EXPECT_GT(small, 0.5);  // the open did read the entry
  EXPECT_LE(small, 4.0);
  EXPECT_LE(large, 4.0);
  EXPECT_LE(large, small * 1.25);
}

TEST_F(ArchivedOggTest, StreamsOpenOnOneEntryHoldItOnce) {
  // A 4 MB entry in a 466 KB archive: the file's pages with zeros between its first pages and the
  // rest. Each open looks for the last page stepping back from the end, so each stream's decoder
  // keeps what it decodes. Measured: eight streams 34.9 MB, a decoded copy each; now 4.6 MB.
  const std::string ogg = EncodeOgg(std::vector<std::int16_t>(44100, 0), 1, 22050);
  const std::string head = FirstPages(ogg, 3);
  std::string entry = head + std::string((4 << 20) - ogg.size(), '\0') + ogg.substr(head.size());
  WriteArchive("cd1\\cmn_cmn.bf", {{"OGG\\Z.OGG", entry, true}});
  ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
  ASSERT_TRUE(m_Files.AddFile("OGG\\Z.OGG", 0, 1));
  const SoundSourceProcs& procs = *SoundSourceFor(kSoundFormatOgg, true);
  std::vector<std::unique_ptr<OggSource>> sources;
  std::uint64_t held = 0;
  {
    const CountedBytes counted;
    for (int i = 0; i < 8; ++i) {
      sources.push_back(std::make_unique<OggSource>());
      sources.back()->files = &m_Files;
      std::uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
      ASSERT_EQ(procs.open("OGG\\Z.OGG", &bytes, &rate, &bits, &channels, sources.back().get()), 1);
      EXPECT_EQ(rate, 22050u);
    }
    held = counted.Bytes();
  }
  EXPECT_LT(held, std::uint64_t{12} << 20);
  for (auto& source : sources) procs.close(source.get());
}

}  // namespace
