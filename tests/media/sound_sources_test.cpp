#include "media/sound_sources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

#include "core/file_manager_fixture.h"
#include "media/sound/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/system/timer.h"
#include "tools/apc_writer.h"
#include "tools/ogg_writer.h"
#include "tools/wav_writer.h"

namespace {

WavFile Wav(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
            std::uint32_t fmtSize = 16) {
  WavFile header;
  header.rate = rate;
  header.channels = channels;
  header.bits = bits;
  header.fmtSize = fmtSize;
  return header;
}

WavFile WithChunks(std::vector<WavChunk> before, std::vector<WavChunk> after) {
  WavFile header;
  header.before = std::move(before);
  header.after = std::move(after);
  return header;
}

// A WAV file with its format's block align replaced.
std::string WithBlockAlign(std::string file, std::uint16_t align) {
  file[32] = static_cast<char>(align & 0xFF);
  file[33] = static_cast<char>(align >> 8);
  return file;
}

struct Opened {
  bool ok = false;
  std::uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
};

// Sound files as loose files or archive entries of an installed game.
class SoundSourceTest : public filetest::GameFolderTest {
 protected:
  void SetUp() override {
    Prepare(false);
    ASSERT_EQ(Adpcm_Init(kAdpcmLibraryVersion), kAdpcmOk);
  }

  void Loose(const std::string& name, const std::string& data) {
    Write("CMN\\CMN\\" + name, data);
    ASSERT_TRUE(m_Files.AddFile(name.c_str(), CFileManager::kLooseLocation, 0));
  }
  void Archived(const std::vector<filetest::ArchiveFile>& entries) {
    WriteArchive("cd1\\cmn_cmn.bf", entries);
    ASSERT_TRUE(m_Files.AddBigFile("cmn_cmn.bf", 0, 1));
    for (const auto& entry : entries) ASSERT_TRUE(m_Files.AddFile(entry.path.c_str(), 0, 1));
  }

  template <class Source>
  Opened Open(const SoundSourceProcs& procs, const char* name, Source& source) {
    source.files = &m_Files;
    Opened out;
    out.ok = procs.open(name, &out.bytes, &out.rate, &out.bits, &out.channels, &source) == 1;
    return out;
  }

  // A whole load as the library makes it: open, one read of every byte, close.
  template <class Source>
  std::string LoadWhole(SoundFormat format, const char* name) {
    const SoundSourceProcs& procs = *SoundSourceFor(format, false);
    Source source;
    const Opened opened = Open(procs, name, source);
    if (!opened.ok) return "<open failed>";
    std::string pcm(opened.bytes, '\0');
    const int read = procs.read(pcm.data(), opened.bytes, &source);
    EXPECT_EQ(procs.close(&source), 1);
    EXPECT_EQ(source.handle, 0u);
    return read == 1 ? pcm : "<read failed>";
  }
};

// The library opened in 2D on the offline audio system, its streams in a buffer of four blocks of
// blockBytes, smaller than the files played so that they really stream. Their refills run on the
// ticks of a manual clock.
class OfflineStreamDevice {
 public:
  explicit OfflineStreamDevice(std::uint32_t blockBytes) {
    m_System.AddDevice({false, {}, "Primary Sound Driver", "offline"});
    platform::SetAudioSystem(&m_System);
    m_Device.emplace();
    m_Opened = m_Device->Initialize(kSoundLibraryVersion, 0) == 1 &&
               m_Device->Open(7, m_Device->GetDevice(0),
                              kSmNoPollingThread | kSmTimerNotifications | kSmOpen2D) == 1;
    m_Device->SetStreamBlocks(4, blockBytes);
  }
  ~OfflineStreamDevice() {
    m_Device->Close();
    m_Device->Uninitialize();
    m_Device.reset();
    platform::SetAudioSystem(nullptr);
  }

  bool Opened() const { return m_Opened; }
  CSoundManager& Device() { return *m_Device; }
  // 5 ms of sound: its samples, the clock moved on by as much.
  std::vector<std::int16_t> Slice() {
    std::vector<std::int16_t> samples = m_System.Render(110);
    m_Clock.Advance(5);
    return samples;
  }

 private:
  platform::OfflineAudioSystem m_System;
  platform::ManualClock m_Clock{1000};
  std::optional<CSoundManager> m_Device;
  bool m_Opened = false;
};

// --- WAV -------------------------------------------------------------------------------------

// The format's block-align field plays no part: a frame is the channels' samples, as the mixer
// plays them, whatever the field says.
TEST_F(SoundSourceTest, WavShapesOpenWithTheirFormatAndData) {
  const std::string pcm8 = "\x01\x80\xff\x7f\x10";
  const std::string pcm16 = PcmBytes(ToneSamples(100, 2, 22050, 440, 0.5));
  struct Case {
    const char* name;
    WavFile header;
    std::string data;
    std::optional<std::uint16_t> blockAlign{};  // written over the field
  } cases[] = {
      {"8-bit mono", Wav(11025, 1, 8), pcm8},
      {"16-bit stereo", Wav(44100, 2, 16), pcm16},
      {"a 40-byte fmt chunk", Wav(22050, 2, 16, 40), pcm16},
      {"an odd fmt chunk", Wav(22050, 1, 16, 19), pcm16},
      {"chunks around the data", WithChunks({{"LIST", "abc"}, {"fact", "1234"}}, {{"cue ", "xyz"}}),
       pcm16},
      {"block align 0", Wav(44100, 2, 16), pcm16, 0},
      {"block align 3 for frames of 4", Wav(44100, 2, 16), pcm16, 3},
      {"block align 8 for frames of 1", Wav(11025, 1, 8), pcm8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_Files.Reset();
    PrepareFiles();
    const std::string file = WriteWav(c.header, c.data);
    Loose("WAV\\S.WAV", c.blockAlign ? WithBlockAlign(file, *c.blockAlign) : file);
    WavSource source;
    const Opened opened = Open(*SoundSourceFor(kSoundFormatWav, false), "wav\\s.wav", source);
    ASSERT_TRUE(opened.ok);
    EXPECT_EQ(opened.bytes, c.data.size());
    EXPECT_EQ(opened.rate, c.header.rate);
    EXPECT_EQ(opened.bits, c.header.bits);
    EXPECT_EQ(opened.channels, c.header.channels);
    EXPECT_EQ(source.fmtSize, c.header.fmtSize);
    EXPECT_EQ(SoundSourceFor(kSoundFormatWav, false)->close(&source), 1);
    EXPECT_EQ(LoadWhole<WavSource>(kSoundFormatWav, "wav\\s.wav"), c.data);
  }
}

TEST_F(SoundSourceTest, BrokenWavFilesFailToOpen) {
  const std::string pcm = PcmBytes({1, 2, 3, 4});
  std::string notWave = WriteWav({}, pcm);
  notWave.replace(8, 4, "AVI ");
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"an empty data chunk", WriteWav({}, "")},
      {"a 14-byte fmt chunk", WriteWav(Wav(22050, 1, 16, 14), pcm)},
      {"no data chunk", WriteWav({}, pcm).substr(0, 36)},
      {"not a wave form", notWave},
      {"shorter than a RIFF header", "RIFF\x04"},
      {"no file at all", ""},
      // Formats the mixer cannot play never size a buffer.
      {"65535 channels", WriteWav(Wav(22050, 65535, 16), pcm)},
      {"rate 0", WriteWav(Wav(0, 1, 16), pcm)},
      {"24-bit samples", WriteWav(Wav(22050, 1, 24), pcm + pcm.substr(0, 4))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_Files.Reset();
    PrepareFiles();
    if (!c.file.empty()) Loose("WAV\\B.WAV", c.file);
    EXPECT_EQ(LoadWhole<WavSource>(kSoundFormatWav, "wav\\b.wav"), "<open failed>");
    WavSource source;
    EXPECT_FALSE(Open(*SoundSourceFor(kSoundFormatWav, true), "wav\\b.wav", source).ok);
    EXPECT_FALSE(source.refusal.empty());  // it says why
  }
}

// A data chunk that claims more than the file holds is the file's whole frames of the channels'
// samples, never a size read from the header alone, whatever the block-align field says.
TEST_F(SoundSourceTest, AWavDataChunkIsBoundedByItsFile) {
  const std::string pcm = PcmBytes(ToneSamples(101, 2, 22050, 440, 0.5));
  for (const std::uint16_t blockAlign : {4, 3, 6}) {
    for (const std::uint32_t claimed : {std::uint32_t(pcm.size() + 6), 0xFFFFFFF0u}) {
      SCOPED_TRACE(std::to_string(blockAlign) + " " + std::to_string(claimed));
      WavFile header = Wav(22050, 2, 16);
      header.dataSize = claimed;
      m_Files.Reset();
      PrepareFiles();
      // And half a frame.
      Loose("WAV\\C.WAV", WithBlockAlign(WriteWav(header, pcm + "\x01\x02"), blockAlign));
      EXPECT_EQ(LoadWhole<WavSource>(kSoundFormatWav, "wav\\c.wav"), pcm);
      WavSource source;
      const Opened opened = Open(*SoundSourceFor(kSoundFormatWav, true), "wav\\c.wav", source);
      EXPECT_EQ(opened.bytes, pcm.size());
      EXPECT_EQ(SoundSourceFor(kSoundFormatWav, true)->close(&source), 1);
    }
  }
}

TEST_F(SoundSourceTest, WavReadsExactCountsAndSeeksByTheContractsOrigins) {
  const std::string pcm = PcmBytes(ToneSamples(64, 1, 22050, 300, 0.4));
  WavFile header;
  header.dataSize = static_cast<std::uint32_t>(pcm.size() + 40);  // more than the file holds
  Loose("WAV\\L.WAV", WriteWav(header, pcm));
  const SoundSourceProcs& procs = *SoundSourceFor(kSoundFormatWav, true);
  WavSource source;
  ASSERT_TRUE(Open(procs, "WAV\\L.WAV", source).ok);
  EXPECT_EQ(procs.seek(0, 2, &source), 44);  // where the data starts
  std::string block(32, '\0');
  ASSERT_EQ(procs.read(block.data(), 32, &source), 1);
  EXPECT_EQ(block, pcm.substr(0, 32));
  std::string big(400, '\0');
  EXPECT_EQ(procs.read(big.data(), 400, &source), 0);  // past the end
  EXPECT_EQ(procs.read(nullptr, 2, &source), 0);
  EXPECT_EQ(procs.seek(44, 1, &source), 44);
  ASSERT_EQ(procs.read(block.data(), 32, &source), 1);
  EXPECT_EQ(block, pcm.substr(0, 32));
  EXPECT_EQ(procs.seek(-2, 4, &source), 44 + static_cast<std::int32_t>(pcm.size()) - 2);
  EXPECT_EQ(procs.seek(0, 0, &source), -1);
  EXPECT_EQ(procs.seek(0, 3, &source), -1);
  EXPECT_EQ(procs.close(&source), 1);
  EXPECT_EQ(procs.read(block.data(), 2, &source), 0);  // the handle is gone
}

// --- Ogg Vorbis ------------------------------------------------------------------------------

class OggSourceTest : public SoundSourceTest {
 protected:
  void SetUp() override {
    SoundSourceTest::SetUp();
    m_Samples = ToneSamples(11025, 2, 22050, 330, 0.5);
    m_File = EncodeOgg(m_Samples, 2, 22050);
    ASSERT_FALSE(m_File.empty());
  }
  std::vector<std::int16_t> m_Samples;
  std::string m_File;
};

TEST_F(OggSourceTest, ReadsExactlyThePcmAndNoMore) {
  Archived({{"OGG\\T.OGG", m_File}});
  const SoundSourceProcs& procs = *SoundSourceFor(kSoundFormatOgg, true);
  OggSource source;
  const Opened opened = Open(procs, "ogg\\t.ogg", source);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(opened.rate, 22050u);
  EXPECT_EQ(opened.channels, 2u);
  EXPECT_EQ(opened.bits, 16u);
  EXPECT_EQ(opened.bytes, m_Samples.size() * 2);
  // Blocks of 4096 bytes, the last one partial.
  std::string pcm(opened.bytes, '\0');
  std::uint32_t done = 0;
  while (done < opened.bytes) {
    const std::uint32_t count = std::min<std::uint32_t>(4096, opened.bytes - done);
    ASSERT_EQ(procs.read(pcm.data() + done, count, &source), 1) << done;
    done += count;
  }
  char extra[4];
  EXPECT_EQ(procs.read(extra, 4, &source), 0);
  EXPECT_EQ(procs.close(&source), 1);
  EXPECT_EQ(source.handle, 0u);
  // Lossy, but the tone is there: compare the energy of the two.
  double energy = 0, expected = 0;
  for (std::size_t i = 0; i < m_Samples.size(); ++i) {
    std::int16_t sample;
    std::memcpy(&sample, pcm.data() + 2 * i, 2);
    energy += double(sample) * sample;
    expected += double(m_Samples[i]) * m_Samples[i];
  }
  EXPECT_NEAR(energy / expected, 1.0, 0.1);
}

TEST_F(OggSourceTest, ALoopingStreamRewindsToTheDataStart) {
  Loose("OGG\\L.OGG", m_File);
  const SoundSourceProcs& procs = *SoundSourceFor(kSoundFormatOgg, true);
  OggSource source;
  const Opened opened = Open(procs, "OGG\\L.OGG", source);
  ASSERT_TRUE(opened.ok);
  const std::int32_t start = procs.seek(0, 2, &source);  // asked before the first read
  EXPECT_EQ(start, 0);
  std::string first(opened.bytes, '\0'), second(opened.bytes, '\0');
  ASSERT_EQ(procs.read(first.data(), opened.bytes, &source), 1);
  EXPECT_EQ(procs.read(second.data(), 4, &source), 0);
  EXPECT_EQ(procs.seek(0, 2, &source), -1);  // only from the start once reading
  EXPECT_EQ(procs.seek(start, 1, &source), start);
  ASSERT_EQ(procs.read(second.data(), opened.bytes, &source), 1);
  EXPECT_EQ(first, second);
  EXPECT_EQ(procs.close(&source), 1);
}

// Through the library: a stream told to loop rewinds to the data start it asked for at the open
// and plays on past the end of its file.
TEST_F(OggSourceTest, ALoopingStreamPlaysOnPastItsEnd) {
  Loose("OGG\\LOOP.OGG", m_File);
  OggSource source;  // outlives the stream, which the device's close ends
  source.files = &m_Files;
  OfflineStreamDevice offline(4096);
  ASSERT_TRUE(offline.Opened());
  CSoundManager& device = offline.Device();
  const SoundSourceProcs& procs = *SoundSourceFor(kSoundFormatOgg, true);
  CSMStream* stream = nullptr;
  ASSERT_EQ(device.PlayStream2D("OGG\\LOOP.OGG", kSmPlayLoop | kSmPlayConfiguredBlocks, &stream,
                                procs.open, procs.read, procs.seek, procs.close, &source),
            1)
      << device.GetErrorString();
  // Three passes of the half-second file, in 5 ms slices.
  double lastPass = 0;
  for (std::uint32_t frame = 0; frame < 3 * 11025; frame += 110) {
    for (std::int16_t sample : offline.Slice()) {
      if (frame >= 2 * 11025) lastPass += double(sample) * sample;
    }
  }
  EXPECT_EQ(device.IsStreamPlaying(stream), 1);
  EXPECT_GT(lastPass, 1e9);
  EXPECT_EQ(device.DestroyStream(stream), 1);
}

// The last page's granule position announces the length, and costs nothing to forge: a whole
// load, which sizes its block from it, believes it only as far as the packets of the file decode
// to (half a long block each).
TEST_F(OggSourceTest, AWholeLoadRefusesALengthBeyondItsPackets) {
  // Five seconds: pages of their own after the first one of sound, whose granule the decoder
  // takes as the start.
  const std::vector<std::int16_t> samples = ToneSamples(5 * 22050, 2, 22050, 330, 0.5);
  const std::string ogg = EncodeOgg(samples, 2, 22050);
  const std::uint64_t frames = samples.size() / 2;
  const struct {
    const char* name;
    std::uint64_t granule;
    bool accepted;
  } cases[] = {
      {"OGG\\HONEST.OGG", frames, true},
      // Two bytes a packet at 1024 samples: far more than the file's packets.
      {"OGG\\FORGED.OGG", ogg.size() / 2 * 1024, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = WithLastGranule(ogg, c.granule);
    ASSERT_EQ(file.size(), ogg.size());
    Loose(c.name, file);
    OggSource source;
    const Opened opened = Open(*SoundSourceFor(kSoundFormatOgg, false), c.name, source);
    EXPECT_EQ(opened.ok, c.accepted);
    if (opened.ok) {
      EXPECT_EQ(opened.bytes, c.granule * 4);
      EXPECT_EQ(SoundSourceFor(kSoundFormatOgg, false)->close(&source), 1);
    } else {
      EXPECT_EQ(source.refusal, "longueur annoncée au-delà du fichier");
      EXPECT_EQ(source.handle, 0u);
    }
  }
}

// A packet of no bytes decodes to no samples, however many of them the pages hold: a file of
// headers and empty packets is refused whatever length its last page announces.
TEST_F(OggSourceTest, AWholeLoadCountsNoSamplesForEmptyPackets) {
  const std::string file = EmptyPacketsOgg(2, 22050, 16, 100000);
  ASSERT_FALSE(file.empty());
  Loose("OGG\\EMPTY.OGG", file);
  OggSource source;
  const Opened opened = Open(*SoundSourceFor(kSoundFormatOgg, false), "OGG\\EMPTY.OGG", source);
  EXPECT_FALSE(opened.ok) << opened.bytes << " bytes announced by a file of " << file.size();
  if (opened.ok) SoundSourceFor(kSoundFormatOgg, false)->close(&source);
  EXPECT_EQ(source.refusal, "longueur annoncée au-delà du fichier");
  EXPECT_EQ(source.handle, 0u);
}

TEST_F(OggSourceTest, BrokenOrMissingFilesFailAndReleaseTheirHandle) {
  Loose("OGG\\CUT.OGG", m_File.substr(0, 60));
  Loose("OGG\\JUNK.OGG", std::string(5000, 'x'));
  for (const char* name : {"OGG\\CUT.OGG", "OGG\\JUNK.OGG", "OGG\\NONE.OGG"}) {
    SCOPED_TRACE(name);
    OggSource source;
    EXPECT_FALSE(Open(*SoundSourceFor(kSoundFormatOgg, false), name, source).ok);
    EXPECT_EQ(source.handle, 0u);
    EXPECT_FALSE(source.decoderOpen);
    EXPECT_EQ(SoundSourceFor(kSoundFormatOgg, false)->close(&source), 1);
  }
}

// The refill runs on a timer thread while the main thread opens and closes other files.
TEST_F(OggSourceTest, StreamsReadArchiveEntriesWhileOtherFilesOpenAndClose) {
  Archived({{"OGG\\A.OGG", m_File}, {"TXT\\B.TXT", "other"}});
  const std::string expected = LoadWhole<OggSource>(kSoundFormatOgg, "OGG\\A.OGG");
  ASSERT_EQ(expected.size(), m_Samples.size() * 2);
  std::atomic<bool> done{false};
  std::string streamed;
  std::thread reader([&] {
    const SoundSourceProcs& procs = *SoundSourceFor(kSoundFormatOgg, true);
    OggSource source;
    source.files = &m_Files;
    std::uint32_t bytes, rate, bits, channels;
    if (procs.open("OGG\\A.OGG", &bytes, &rate, &bits, &channels, &source) == 1) {
      for (int lap = 0; lap < 3; ++lap) {
        std::string pcm(bytes, '\0');
        for (std::uint32_t at = 0; at < bytes; at += 2048) {
          if (procs.read(pcm.data() + at, std::min<std::uint32_t>(2048, bytes - at), &source) != 1)
            break;
        }
        streamed = pcm;
        procs.seek(0, 1, &source);
      }
      procs.close(&source);
    }
    done = true;
  });
  int opens = 0;
  while (!done || opens < 50) {
    EXPECT_EQ(ReadAll("TXT\\B.TXT"), "other");
    ++opens;
  }
  reader.join();
  EXPECT_EQ(streamed, expected);
}

// --- APC -------------------------------------------------------------------------------------

TEST_F(SoundSourceTest, ApcWholeLoadsDecodeTheFile) {
  ApcFile header;
  header.stereo = true;
  header.rate = 44100;
  const ApcEncoded apc = EncodeApc(header, ToneSamples(700, 2, 44100, 500, 0.3));
  Archived({{"APC\\V.APC", apc.file}, {"APC\\SHORT.APC", apc.file.substr(0, 31)}});
  ApcSource source;
  const Opened opened = Open(*SoundSourceFor(kSoundFormatApc, false), "APC\\V.APC", source);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(opened.bytes, 700u * 4);
  EXPECT_EQ(opened.rate, 44100u);
  EXPECT_EQ(opened.channels, 2u);
  EXPECT_EQ(opened.bits, 16u);
  char small[8];
  EXPECT_EQ(SoundSourceFor(kSoundFormatApc, false)->read(small, 8, &source), 0);  // too small
  SoundSourceFor(kSoundFormatApc, false)->close(&source);
  EXPECT_EQ(LoadWhole<ApcSource>(kSoundFormatApc, "APC\\V.APC"), PcmBytes(apc.decoded));
  for (bool streamed : {false, true}) {
    ApcSource shortSource;
    EXPECT_FALSE(Open(*SoundSourceFor(kSoundFormatApc, streamed), "APC\\SHORT.APC", shortSource).ok)
        << streamed;
    EXPECT_EQ(shortSource.handle, 0u);
  }
}

// 48 bytes whose header announces 0x04000000 stereo frames: a whole load would size 256 MB of
// PCM from 16 bytes of codes. The codes present bound it: 4 bytes of PCM per code byte.
// A file cut inside its codes, or right after its header, plays what it holds and then silence,
// as far as a few seconds at its rate beyond its codes; a header that claims more is refused
// before anything is made for it, loaded whole or streamed.
TEST_F(SoundSourceTest, AnApcIsBoundedByTheCodesItHoldsAndAFewSeconds) {
  constexpr std::uint32_t kRate = 22050;
  constexpr std::uint32_t kGrantedFrames = kApcCutSeconds * kRate;
  const struct {
    const char* name;
    std::uint32_t samples;
    bool stereo;
    std::size_t codes;
    bool accepted;
  } cases[] = {
      {"stereo, 64 M frames in 16 bytes (a 48-byte file)", 0x04000000, true, 16, false},
      {"stereo, one frame more than the bytes", 17, true, 16, true},
      {"stereo, exactly the bytes", 16, true, 16, true},
      {"stereo, the granted seconds more", 16 + kGrantedFrames, true, 16, true},
      {"stereo, one frame past the granted seconds", 17 + kGrantedFrames, true, 16, false},
      {"mono, an odd count in its rounded-up bytes", 31, false, 16, true},
      {"mono, the granted seconds more", 32 + kGrantedFrames, false, 16, true},
      {"mono, two samples past the granted seconds", 34 + kGrantedFrames, false, 16, false},
      {"mono, cut right after the header", 1000, false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApcFile header;
    header.rate = kRate;
    header.stereo = c.stereo;
    header.samplesPerChannel = c.samples;
    const ApcEncoded apc = EncodeApc(
        header, ToneSamples(std::uint32_t(std::max<std::size_t>(c.codes, 1) * (c.stereo ? 1 : 2)),
                            c.stereo ? 2 : 1, kRate, 500, 0.3));
    const std::string file = apc.file.substr(0, 32 + c.codes);
    m_Files.Reset();
    PrepareFiles();
    Loose("APC\\BIG.APC", file);
    for (bool streamed : {false, true}) {
      SCOPED_TRACE(streamed ? "streamed" : "whole");
      const SoundSourceProcs& procs = *SoundSourceFor(kSoundFormatApc, streamed);
      ApcSource source;
      const Opened opened = Open(procs, "apc\\big.apc", source);
      EXPECT_EQ(opened.ok, c.accepted);
      if (!opened.ok) {
        EXPECT_EQ(source.refusal, "Adpcm Error : File is not a valid APC file.");
        EXPECT_EQ(source.handle, 0u);
        continue;
      }
      const std::uint32_t bytes = c.samples * (c.stereo ? 4u : 2u);
      EXPECT_EQ(opened.bytes, bytes);
      if (!streamed) {
        // The codes present decode as they were made; what the file lacks is silent.
        std::vector<std::int16_t> pcm(bytes / 2, 1);
        ASSERT_EQ(procs.read(pcm.data(), bytes, &source), 1);
        const std::size_t kept = c.codes * 2;
        for (std::size_t i = 0; i < pcm.size(); ++i) {
          ASSERT_EQ(pcm[i], i < kept ? apc.decoded[i] : 0) << i;
        }
      }
      procs.close(&source);
    }
  }
}

TEST_F(SoundSourceTest, ApcStreamsDecodeBlockByBlockAndReplayAfterARewind) {
  ApcFile header;
  header.stereo = true;
  const ApcEncoded apc = EncodeApc(header, ToneSamples(512, 2, 22050, 700, 0.4));
  Loose("APC\\S.APC", apc.file);
  const SoundSourceProcs& procs = *SoundSourceFor(kSoundFormatApc, true);
  ApcSource source;
  const Opened opened = Open(procs, "APC\\S.APC", source);
  ASSERT_TRUE(opened.ok);
  const std::int32_t start = procs.seek(0, 2, &source);
  EXPECT_EQ(start, 32);
  const std::string whole = PcmBytes(apc.decoded);
  for (int lap = 0; lap < 2; ++lap) {
    SCOPED_TRACE(lap);
    // 1024 bytes of stereo: 256 frames from 256 ADPCM bytes.
    std::string pcm(1024, '\0');
    for (int block = 0; block < 2; ++block) {
      ASSERT_EQ(procs.read(pcm.data(), 1024, &source), 1);
      EXPECT_EQ(pcm, whole.substr(block * 1024, 1024));
      EXPECT_EQ(procs.seek(0, 2, &source), start + 256 * (block + 1));
    }
    EXPECT_EQ(procs.seek(start, 1, &source), start);
  }
  // A request that goes past the last sample fails.
  std::string pcm(4096, '\0');
  ASSERT_EQ(procs.read(pcm.data(), 1024, &source), 1);
  EXPECT_EQ(procs.read(pcm.data(), 4096, &source), 0);
  EXPECT_EQ(procs.seek(0, 3, &source), -1);
  EXPECT_EQ(procs.close(&source), 1);
}

TEST_F(SoundSourceTest, BytesAnApcStreamLacksDecodeAsSilence) {
  ApcFile header;  // mono: 400 samples in 200 bytes
  const ApcEncoded apc = EncodeApc(header, ToneSamples(400, 1, 22050, 700, 0.4));
  Loose("APC\\CUT.APC", apc.file.substr(0, 32 + 100));
  const SoundSourceProcs& procs = *SoundSourceFor(kSoundFormatApc, true);
  ApcSource source;
  ASSERT_TRUE(Open(procs, "APC\\CUT.APC", source).ok);
  std::vector<std::int16_t> pcm(400, 0x1234);
  ASSERT_EQ(procs.read(pcm.data(), 800, &source), 1);
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + 200, apc.decoded.begin()));
  EXPECT_TRUE(std::all_of(pcm.begin() + 200, pcm.end(), [](std::int16_t s) { return s == 0; }));
  procs.close(&source);
}

// An APC stream's callbacks with every byte they deliver to the library kept, in order.
struct CapturedApcStream {
  ApcSource source;
  std::string delivered;

  static const SoundSourceProcs& Procs() { return *SoundSourceFor(kSoundFormatApc, true); }
  static int Open(const char* name, std::uint32_t* bytes, std::uint32_t* rate, std::uint32_t* bits,
                  std::uint32_t* channels, void* user) {
    return Procs().open(name, bytes, rate, bits, channels,
                        &static_cast<CapturedApcStream*>(user)->source);
  }
  static int Read(void* buffer, std::uint32_t count, void* user) {
    auto* self = static_cast<CapturedApcStream*>(user);
    const int read = Procs().read(buffer, count, &self->source);
    if (read == 1) self->delivered.append(static_cast<const char*>(buffer), count);
    return read;
  }
  static std::int32_t Seek(std::int32_t offset, std::int32_t origin, void* user) {
    return Procs().seek(offset, origin, &static_cast<CapturedApcStream*>(user)->source);
  }
  static int Close(void* user) {
    return Procs().close(&static_cast<CapturedApcStream*>(user)->source);
  }
};

// Through the library: a looping APC stream delivers the file's own samples on every lap, whatever
// the parity of its length and of the library's blocks. A mono read of an odd number of frames
// ends inside a code byte, at the loop (an odd length) or at every block (an odd block).
TEST_F(SoundSourceTest, ALoopingApcStreamDeliversTheFilesSamplesOnEveryLap) {
  const struct {
    const char* name;
    bool stereo;
    std::uint32_t frames;
    std::uint32_t blockBytes;
  } cases[] = {
      {"mono, odd length, even blocks", false, 3001, 512},
      {"mono, even length, even blocks", false, 3000, 512},
      {"mono, odd length, odd blocks", false, 3001, 510},
      {"mono, even length, odd blocks", false, 3000, 510},
      {"stereo, odd length", true, 1501, 512},
      {"stereo, even length", true, 1500, 1020},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ApcFile header;
    header.stereo = c.stereo;
    const std::uint16_t channels = c.stereo ? 2 : 1;
    const ApcEncoded apc = EncodeApc(header, ToneSamples(c.frames, channels, 22050, 700, 0.6));
    m_Files.Reset();
    PrepareFiles();
    Loose("APC\\LOOP.APC", apc.file);
    const std::string lap = LoadWhole<ApcSource>(kSoundFormatApc, "APC\\LOOP.APC");
    ASSERT_EQ(lap, PcmBytes(apc.decoded));
    std::string laps;
    for (int i = 0; i < 4; ++i) laps += lap;

    CapturedApcStream captured;  // outlives the stream, which the device's close ends
    captured.source.files = &m_Files;
    OfflineStreamDevice offline(c.blockBytes);
    ASSERT_TRUE(offline.Opened());
    CSoundManager& device = offline.Device();
    CSMStream* stream = nullptr;
    ASSERT_EQ(device.PlayStream2D("APC\\LOOP.APC", kSmPlayLoop | kSmPlayConfiguredBlocks, &stream,
                                  CapturedApcStream::Open, CapturedApcStream::Read,
                                  CapturedApcStream::Seek, CapturedApcStream::Close, &captured),
              1)
        << device.GetErrorString();
    for (int slice = 0; slice < 1000 && captured.delivered.size() < laps.size(); ++slice) {
      offline.Slice();
    }
    EXPECT_EQ(device.IsStreamPlaying(stream), 1);
    ASSERT_GE(captured.delivered.size(), laps.size());
    for (std::size_t at = 0; at < laps.size(); at += 2) {
      if (captured.delivered.compare(at, 2, laps, at, 2) != 0) {
        ADD_FAILURE() << "lap " << at / lap.size() << ", sample " << (at % lap.size()) / 2;
        break;
      }
    }
    EXPECT_EQ(device.DestroyStream(stream), 1);
  }
}

TEST(SoundSourceTable, FormatsHaveTheirCallbacks) {
  EXPECT_EQ(SoundSourceFor(kSoundFormatNone, false), nullptr);
  EXPECT_EQ(SoundSourceFor(static_cast<SoundFormat>(4), true), nullptr);
  for (SoundFormat format : {kSoundFormatWav, kSoundFormatApc}) {
    EXPECT_EQ(SoundSourceFor(format, false)->seek, nullptr);  // whole loads never seek
    EXPECT_NE(SoundSourceFor(format, true)->seek, nullptr);
  }
  EXPECT_NE(SoundSourceFor(kSoundFormatOgg, false)->seek, nullptr);
}

}  // namespace
