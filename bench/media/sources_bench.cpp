// The sound sources over the file manager: a ten-second 44100 Hz stereo Ogg file read through
// the Ogg source from an archive entry against a plain vorbisfile loop over the same file on
// disk, a whole WAV load from an archive entry against a copy of its data, and a ten-second mono
// APC file streamed from an archive entry in blocks of an odd number of frames against one whole
// decode of it in memory. The paired benchmarks time both sides in every iteration and report the
// ratio.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/scratch_folder.h"
#include "core/file_manager.h"
#include "engine/core.h"
#include "media/sound/adpcm.h"
#include "media/sound_sources.h"
#include "tools/apc_writer.h"
#include "tools/bigfile_writer.h"
#include "tools/ogg_writer.h"
#include "tools/wav_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// An installed game with both sounds in one archive, and the Ogg file loose beside it.
constexpr std::uint32_t kApcFrames = 220501;  // odd: the last block ends inside a code byte
// 689 mono frames: every second block begins with the low nibble of a byte the one before read.
constexpr std::uint32_t kApcBlock = 1378;

struct Fixture {
  std::filesystem::path root;
  std::string loose;
  std::string wavData;
  std::string apc;  // the whole file, for the decode in memory
  CFileManager files;

  Fixture() {
    root = NewScratchFolder("sources-bench");
    std::filesystem::create_directories(root / "game/cd1");
    std::ofstream(root / "config.ini") << "[OPTION]\r\nDEVMODE=0\r\n";
    CCore::SetInstance(new CCore(root / "config.ini"));
    const std::string ogg = EncodeOgg(ToneSamples(441000, 2, 44100, 330, 0.5), 2, 44100, 0.4f);
    wavData = PcmBytes(ToneSamples(441000, 2, 44100, 330, 0.5));
    WavFile header;
    header.rate = 44100;
    header.channels = 2;
    CBigFileWriter writer;
    writer.AddFile("OGG\\M.OGG", ogg, false);
    writer.AddFile("WAV\\M.WAV", WriteWav(header, wavData), false);
    Adpcm_Init(kAdpcmLibraryVersion);
    apc = EncodeApc({}, ToneSamples(kApcFrames, 1, 22050, 330, 0.5)).file;
    writer.AddFile("APC\\M.APC", apc, false);
    writer.WriteTo(root / "game/cd1/cmn_cmn.bf");
    loose = (root / "m.ogg").string();
    std::ofstream(loose, std::ios::binary) << ogg;
    files.SetDataFolder("datas");
    files.SetRoot((root / "game").string().c_str());
    files.AddBigFile("cmn_cmn.bf", 0, 1);
    files.AddFile("OGG\\M.OGG", 0, 1);
    files.AddFile("WAV\\M.WAV", 0, 1);
    files.AddFile("APC\\M.APC", 0, 1);
  }
  ~Fixture() {
    files.Reset();
    std::filesystem::remove_all(root);
  }
};

Fixture& Data() {
  static Fixture fixture;
  return fixture;
}

constexpr std::uint32_t kBlock = 65536;

// Streams a file through its source as the library reads a stream, a block's size at a time;
// answers the bytes read.
template <class Source>
std::uint64_t StreamSource(SoundFormat format, const char* name, std::vector<char>& block) {
  Source source;
  source.files = &Data().files;
  const SoundSourceProcs& procs = *SoundSourceFor(format, true);
  std::uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  if (!procs.open(name, &bytes, &rate, &bits, &channels, &source)) return 0;
  std::uint64_t done = 0;
  while (done < bytes) {
    const std::uint32_t count = std::min<std::uint64_t>(block.size(), bytes - done);
    if (!procs.read(block.data(), count, &source)) break;
    done += count;
  }
  procs.close(&source);
  return done;
}

std::uint64_t ReadOggSource(std::vector<char>& block) {
  return StreamSource<OggSource>(kSoundFormatOgg, "OGG\\M.OGG", block);
}

std::uint64_t ReadPlainVorbisfile(std::vector<char>& block) {
  OggVorbis_File file;
  if (ov_fopen(Data().loose.c_str(), &file) != 0) return 0;
  std::uint64_t done = 0;
  int section = 0;
  for (;;) {
    const long got = ov_read(&file, block.data(), kBlock, 0, 2, 1, &section);
    if (got <= 0) break;
    done += static_cast<std::uint64_t>(got);
  }
  ov_clear(&file);
  return done;
}

std::uint64_t LoadWav(std::vector<char>& pcm) {
  WavSource source;
  source.files = &Data().files;
  const SoundSourceProcs& procs = *SoundSourceFor(kSoundFormatWav, false);
  std::uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
  if (!procs.open("WAV\\M.WAV", &bytes, &rate, &bits, &channels, &source)) return 0;
  pcm.resize(bytes);
  const int read = procs.read(pcm.data(), bytes, &source);
  procs.close(&source);
  return read ? bytes : 0;
}

std::uint64_t StreamApc(std::vector<char>& block) {
  return StreamSource<ApcSource>(kSoundFormatApc, "APC\\M.APC", block);
}

void BM_ApcStreamFromArchive(benchmark::State& state) {
  std::vector<char> block(kApcBlock);
  for (auto _ : state) benchmark::DoNotOptimize(StreamApc(block));
  state.SetBytesProcessed(state.iterations() * kApcFrames * 2);
}
BENCHMARK(BM_ApcStreamFromArchive)->Unit(benchmark::kMicrosecond);

// stream_vs_whole: what streaming from the archive costs over one decode of the file in memory.
void BM_ApcStreamOverWhole(benchmark::State& state) {
  std::vector<char> block(kApcBlock);
  std::vector<std::int16_t> pcm(kApcFrames);
  Clock::duration stream{}, whole{};
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(StreamApc(block));
    auto middle = Clock::now();
    Adpcm_DecodeApc(Data().apc.data(), Data().apc.size(), pcm.data());
    benchmark::DoNotOptimize(pcm.data());
    whole += Clock::now() - middle;
    stream += middle - start;
  }
  state.counters["stream_vs_whole"] =
      std::chrono::duration<double>(stream).count() / std::chrono::duration<double>(whole).count();
}
BENCHMARK(BM_ApcStreamOverWhole)->Unit(benchmark::kMicrosecond);

void BM_OggSourceFromArchive(benchmark::State& state) {
  std::vector<char> block(kBlock);
  for (auto _ : state) benchmark::DoNotOptimize(ReadOggSource(block));
  state.SetBytesProcessed(state.iterations() * 441000 * 4);
}
BENCHMARK(BM_OggSourceFromArchive)->Unit(benchmark::kMillisecond);

void BM_OggPlainVorbisfile(benchmark::State& state) {
  std::vector<char> block(kBlock);
  for (auto _ : state) benchmark::DoNotOptimize(ReadPlainVorbisfile(block));
  state.SetBytesProcessed(state.iterations() * 441000 * 4);
}
BENCHMARK(BM_OggPlainVorbisfile)->Unit(benchmark::kMillisecond);

// source_vs_plain below 1.1 meets the aim: the source costs at most a tenth more.
void BM_OggSourceOverPlain(benchmark::State& state) {
  std::vector<char> block(kBlock);
  Clock::duration source{}, plain{};
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(ReadOggSource(block));
    auto middle = Clock::now();
    benchmark::DoNotOptimize(ReadPlainVorbisfile(block));
    plain += Clock::now() - middle;
    source += middle - start;
  }
  state.counters["source_vs_plain"] =
      std::chrono::duration<double>(source).count() / std::chrono::duration<double>(plain).count();
}
BENCHMARK(BM_OggSourceOverPlain)->Unit(benchmark::kMillisecond);

void BM_WavLoadFromArchive(benchmark::State& state) {
  std::vector<char> pcm;
  for (auto _ : state) benchmark::DoNotOptimize(LoadWav(pcm));
  state.SetBytesProcessed(state.iterations() * Data().wavData.size());
}
BENCHMARK(BM_WavLoadFromArchive)->Unit(benchmark::kMicrosecond);

void BM_WavDataMemcpy(benchmark::State& state) {
  std::vector<char> pcm(Data().wavData.size());
  for (auto _ : state) {
    std::memcpy(pcm.data(), Data().wavData.data(), pcm.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * Data().wavData.size());
}
BENCHMARK(BM_WavDataMemcpy)->Unit(benchmark::kMicrosecond);

// load_vs_memcpy: how many copies of the data one load from the archive costs.
void BM_WavLoadOverMemcpy(benchmark::State& state) {
  std::vector<char> pcm, copy(Data().wavData.size());
  Clock::duration load{}, memcpyTime{};
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(LoadWav(pcm));
    auto middle = Clock::now();
    std::memcpy(copy.data(), Data().wavData.data(), copy.size());
    benchmark::ClobberMemory();
    memcpyTime += Clock::now() - middle;
    load += middle - start;
  }
  state.counters["load_vs_memcpy"] = std::chrono::duration<double>(load).count() /
                                     std::chrono::duration<double>(memcpyTime).count();
}
BENCHMARK(BM_WavLoadOverMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
