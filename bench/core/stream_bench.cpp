// Data files read as input streams (CFileManager::OpenStream): a 1 MB loose file and a 1 MB plain
// archive entry, against std::ifstream on a loose file of the same bytes. Each ratio benchmark
// times both readers in every iteration; a ratio of 1.5 means the stream takes 1.5 times as long.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench/scratch_folder.h"
#include "core/file_manager.h"
#include "tools/bigfile_writer.h"

namespace {

// 1,048,576 bytes; every reader must return exactly this many, or the run is marked as a short
// read.
constexpr std::size_t kSize = 1 << 20;
// 4,096-byte reads, so 256 full reads per megabyte.
constexpr std::size_t kChunk = 4096;

// Writes the same random megabyte as a loose file under CMN/CMN and as a plain entry of
// cd1/cmn_cmn.bf, then registers the archive and both names with its own file manager.
struct GameFolder {
  std::filesystem::path root = NewScratchFolder("stream-bench");
  std::string data;
  CFileManager files;

  GameFolder() {
    std::mt19937 rng(7);
    data.resize(kSize);
    for (char& c : data) c = static_cast<char>(rng());
    std::filesystem::create_directories(root / "CMN/CMN");
    std::filesystem::create_directories(root / "cd1");
    std::ofstream(root / "CMN/CMN/LOOSE.BIN", std::ios::binary) << data;
    CBigFileWriter writer;
    writer.AddFile("ENTRY.BIN", data, false);
    writer.WriteTo(root / "cd1/cmn_cmn.bf");
    files.SetRoot(root.c_str());
    files.AddBigFile("cmn_cmn.bf", 0, 1);
    files.AddFile("LOOSE.BIN", CFileManager::kLooseLocation, 0);
    files.AddFile("ENTRY.BIN", 0, 1);
  }
  ~GameFolder() {
    // The manager is reset before the scratch root is removed.
    files.Reset();
    std::filesystem::remove_all(root);
  }
};

GameFolder& Folder() {
  static GameFolder folder;
  return folder;
}

// Opens the loose copy directly with std::ifstream, without going through the file manager.
std::unique_ptr<std::istream> Reference() {
  return std::make_unique<std::ifstream>(Folder().root / "CMN/CMN/LOOSE.BIN",
                                         std::ios::in | std::ios::binary);
}

// A null result is treated as a short read by both Throughput and Ratio.
std::unique_ptr<std::istream> DataStream(const char* name) {
  return Folder().files.OpenStream(name, std::ios::in | std::ios::binary);
}

// Reads the stream to its end; the sum keeps the reads from being dropped.
std::size_t ReadChunks(std::istream& in) {
  char buffer[kChunk];
  std::size_t total = 0;
  // The last partial read returns false but gcount still holds its bytes, so the loop keeps them.
  // The loop ends only when a read gets nothing: for 1 MB, that is 256 full reads and then one
  // with gcount 0.
  while (in.read(buffer, kChunk) || in.gcount() > 0) {
    total += static_cast<std::size_t>(in.gcount());
    benchmark::DoNotOptimize(buffer);
  }
  return total;
}

std::size_t ReadBytes(std::istream& in) {
  // Pulls bytes one at a time straight from the stream buffer, skipping istream's per-call work,
  // so it times the buffer's per-byte cost.
  std::streambuf* buffer = in.rdbuf();
  std::size_t total = 0;
  unsigned sum = 0;
  for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
    sum += static_cast<unsigned>(c);
    ++total;
  }
  benchmark::DoNotOptimize(sum);
  return total;
}

using Reader = std::size_t (*)(std::istream&);

void Throughput(benchmark::State& state, const char* name, Reader read) {
  for (auto _ : state) {
    // A null name selects the ifstream reference.
    auto in = name != nullptr ? DataStream(name) : Reference();
    if (!in || read(*in) != kSize) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

// Both readers in turn in every iteration.
void Ratio(benchmark::State& state, const char* name, Reader read) {
  using Clock = std::chrono::steady_clock;
  Clock::duration stream{};
  Clock::duration reference{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto in = DataStream(name);
    if (!in || read(*in) != kSize) state.SkipWithError("short read");
    // The reset falls inside the timed span, so each reader's close is counted with its reads.
    in.reset();
    const auto t1 = Clock::now();
    auto ref = Reference();
    if (read(*ref) != kSize) state.SkipWithError("short reference read");
    ref.reset();
    const auto t2 = Clock::now();
    stream += t1 - t0;
    reference += t2 - t1;
  }
  // Stream time over reference time: 1.5 means the file manager's stream takes 1.5 times as long
  // as the ifstream.
  state.counters["stream_vs_ifstream"] = std::chrono::duration<double>(stream).count() /
                                         std::chrono::duration<double>(reference).count();
}

void BM_Ifstream1MBChunks(benchmark::State& s) { Throughput(s, nullptr, ReadChunks); }
void BM_LooseStream1MBChunks(benchmark::State& s) { Throughput(s, "LOOSE.BIN", ReadChunks); }
void BM_EntryStream1MBChunks(benchmark::State& s) { Throughput(s, "ENTRY.BIN", ReadChunks); }
void BM_Ifstream1MBBytes(benchmark::State& s) { Throughput(s, nullptr, ReadBytes); }
void BM_LooseStream1MBBytes(benchmark::State& s) { Throughput(s, "LOOSE.BIN", ReadBytes); }
void BM_EntryStream1MBBytes(benchmark::State& s) { Throughput(s, "ENTRY.BIN", ReadBytes); }
void BM_LooseChunksRatio(benchmark::State& s) { Ratio(s, "LOOSE.BIN", ReadChunks); }
void BM_EntryChunksRatio(benchmark::State& s) { Ratio(s, "ENTRY.BIN", ReadChunks); }
void BM_LooseBytesRatio(benchmark::State& s) { Ratio(s, "LOOSE.BIN", ReadBytes); }
void BM_EntryBytesRatio(benchmark::State& s) { Ratio(s, "ENTRY.BIN", ReadBytes); }

// Reported in microseconds, since a 1 MB read finishes well under a millisecond.
BENCHMARK(BM_Ifstream1MBChunks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LooseStream1MBChunks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EntryStream1MBChunks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ifstream1MBBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LooseStream1MBBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EntryStream1MBBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LooseChunksRatio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EntryChunksRatio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LooseBytesRatio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EntryBytesRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
