// Decoding a 4 MB compressed entry against zlib's inflate of the same 4 MB and a plain copy;
// reading a plain 4 MB archive entry against reading the same bytes from a file; opening, reading
// and closing 256 small compressed entries against zlib's uncompress of each.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "core/bigfile/bigfile.h"
#include "core/bigfile/lzss_codec.h"
#include "tools/bigfile_writer.h"

namespace {

constexpr std::size_t kSize = 4 << 20;
// Also sets the slack that Padded appends, so the final block request can run past the end of the
// stream and still land inside the string.
constexpr std::int32_t kBlockSize = 16384;  // what an archive entry's reader uses
// Each Read asks for 64 KB, so a 4 MB decode or a plain 4 MB archive read takes 64 calls.
constexpr std::int32_t kReadSize = 65536;

// Script-like text alternating with 16-bit pixel rows (smooth runs with some noise).
std::string MixedData() {
  // The fixed seed gives the same 4 MB on every run, so stream sizes and ratios can be compared
  // across runs.
  std::mt19937 rng(42);
  const char* words[] = {"function ",   "end\n",    "local ",       " = ", "PlaySnd(\"",
                         "\")\n",       "if ",      " then\n",      "-- ", "return 0\n",
                         "StartPuzzle", "CurScene", "SetCurCamera", "nil", "true"};
  std::string out;
  out.reserve(kSize);
  while (out.size() < kSize) {
    if (rng() % 2 == 0) {
      // A text burst appends 300 random words; a pixel burst appends 640 little-endian 16-bit
      // values, which is 1,280 bytes.
      for (int i = 0; i < 300; ++i) out += words[rng() % std::size(words)];
    } else {
      std::uint16_t pixel = static_cast<std::uint16_t>(rng());
      for (int i = 0; i < 640; ++i) {
        // One step in four nudges the pixel by -2 to +2: rng() % 5 is 0 to 4, the unsigned
        // subtraction wraps for 0 and 1, and the cast back to 16 bits turns that wrap into steps
        // of -2 and -1.
        if (rng() % 4 == 0) pixel = static_cast<std::uint16_t>(pixel + (rng() % 5) - 2);
        out += static_cast<char>(pixel & 0xff);
        out += static_cast<char>(pixel >> 8);
      }
    }
  }
  // The last burst runs past kSize; trimming makes the data exactly 4,194,304 bytes, which every
  // size check and memcmp below relies on.
  out.resize(kSize);
  return out;
}

// Holds three forms of one buffer: the raw bytes, the codec's stream and a zlib stream at level 6.
// Members initialise in declaration order, so data must stay first for lzss and deflated to read
// it.
struct Fixture {
  std::string data = MixedData();
  std::string lzss = LzssCompress(data);
  std::string deflated = [this] {
    // compressBound is the most compress2 can write, so the call cannot run out of room; size
    // comes back as the real length, which the string is trimmed to.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
    out.resize(size);
    return out;
  }();
};

// Built on first use, so only the benchmarks that run pay for generating and compressing the data.
const Fixture& Data() {
  static const Fixture fixture;
  return fixture;
}

// The decoder's input callback. Each request returns a pointer at the current offset and advances
// the offset by count, with no bound check. The slack after the stream keeps that pointer inside
// the string.
struct MemorySource {
  const std::string* stream;
  std::size_t at = 0;
  static std::uint8_t* Block(std::int32_t count, void* user) {
    auto* self = static_cast<MemorySource*>(user);
    auto* block =
        reinterpret_cast<std::uint8_t*>(const_cast<char*>(self->stream->data())) + self->at;
    self->at += static_cast<std::size_t>(count);
    return block;
  }
};

// Decodes the whole stream into out, which must already hold the decoded size. Begin returns that
// size, and Read fills it 64 KB at a time: for 4,194,304 bytes that is 64 reads. A nonzero Read
// result returns false without calling End.
bool DecodeLzss(const std::string& stream, std::vector<char>& out) {
  // The stream is followed by a block of slack so the last request stays in bounds.
  MemorySource source{&stream};
  CLzssDecoder decoder;
  decoder.Init(kLzssVersion);
  decoder.SetCallbacks(&MemorySource::Block, kBlockSize, &source);
  const std::int32_t size = decoder.Begin();
  for (std::int32_t done = 0; done < size; done += kReadSize) {
    if (decoder.Read(out.data() + done, std::min(kReadSize, size - done)) != 0) return false;
  }
  decoder.End();
  return true;
}

// Counts as success only when zlib returns Z_OK and the output is exactly out.size() bytes, so a
// stream of any other length fails.
bool Inflate(const std::string& stream, std::vector<char>& out) {
  uLongf size = static_cast<uLongf>(out.size());
  return uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                    reinterpret_cast<const Bytef*>(stream.data()),
                    static_cast<uLong>(stream.size())) == Z_OK &&
         size == out.size();
}

std::string Padded(const std::string& stream) { return stream + std::string(kBlockSize + 8, '\0'); }

void BM_LzssDecode4MB(benchmark::State& state) {
  // The padding is built once, outside the loop, so the copy is not timed.
  const std::string stream = Padded(Data().lzss);
  std::vector<char> out(kSize);
  for (auto _ : state) {
    if (!DecodeLzss(stream, out)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  // Checks only the last iteration's output, once after the loop; a mismatch marks the whole run.
  if (std::memcmp(out.data(), Data().data.data(), kSize) != 0) state.SkipWithError("wrong bytes");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  // This is compressed size over data size: 0.4 would mean the stream is 40% of the 4 MB.
  state.counters["stream_ratio"] = static_cast<double>(Data().lzss.size()) / kSize;
}
BENCHMARK(BM_LzssDecode4MB)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate4MB(benchmark::State& state) {
  std::vector<char> out(kSize);
  for (auto _ : state) {
    if (!Inflate(Data().deflated, out)) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  state.counters["stream_ratio"] = static_cast<double>(Data().deflated.size()) / kSize;
}
BENCHMARK(BM_ZlibInflate4MB)->Unit(benchmark::kMillisecond);

void BM_Memcpy4MB(benchmark::State& state) {
  std::vector<char> out(kSize);
  for (auto _ : state) {
    std::memcpy(out.data(), Data().data.data(), kSize);
    benchmark::DoNotOptimize(out.data());
    // ClobberMemory makes the compiler treat all memory as read, so the copy cannot be dropped as
    // unused.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Memcpy4MB)->Unit(benchmark::kMillisecond);

// Both decoders in turn in every iteration: codec_vs_zlib above 1 means the codec is faster.
void BM_LzssOverZlib(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string stream = Padded(Data().lzss);
  std::vector<char> out(kSize);
  Clock::duration lzss{};
  Clock::duration zlib{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // Both decoders write into the same out. For example, zlib taking 12 ms against the codec's 8
    // ms gives 1.5.
    DecodeLzss(stream, out);
    const auto t1 = Clock::now();
    Inflate(Data().deflated, out);
    const auto t2 = Clock::now();
    lzss += t1 - t0;
    zlib += t2 - t1;
  }
  state.counters["codec_vs_zlib"] =
      std::chrono::duration<double>(zlib).count() / std::chrono::duration<double>(lzss).count();
}
BENCHMARK(BM_LzssOverZlib)->Unit(benchmark::kMillisecond);

// The plain entry as an archive on disc (in the page cache once read), and the same bytes as a
// loose file.
struct Files {
  std::filesystem::path folder = NewScratchFolder("lzss-bench");
  std::filesystem::path archive = folder / "plain.bf";
  std::filesystem::path loose = folder / "plain.raw";
  Files() {
    std::filesystem::create_directories(folder);
    CBigFileWriter writer;
    // false stores the entry plain, so reads copy the bytes without decoding.
    writer.AddFile("plain.raw", Data().data, false);
    writer.WriteTo(archive);
    std::FILE* out = std::fopen(loose.c_str(), "wb");
    std::fwrite(Data().data.data(), 1, Data().data.size(), out);
    std::fclose(out);
  }
  ~Files() { std::filesystem::remove_all(folder); }
};

const Files& OnDisc() {
  static const Files files;
  return files;
}

void BM_BigFilePlainRead4MB(benchmark::State& state) {
  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  // The archive is opened once, outside the loop, so each iteration times only the entry's open,
  // the reads and the close.
  archive.OpenArchive(OnDisc().archive.c_str(), 0);
  std::vector<char> out(kReadSize);
  for (auto _ : state) {
    int handle = 0;
    archive.Open("plain.raw", &handle, kBigFileBinaryMode);
    std::uint32_t got = 0;
    std::size_t total = 0;
    // Reading continues while Read returns 1 and delivers bytes; the total must reach exactly 4
    // MB.
    while (archive.Read(handle, out.data(), kReadSize, &got) == 1 && got > 0) {
      benchmark::DoNotOptimize(out.data());
      total += got;
    }
    archive.Close(handle);
    if (total != kSize) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_BigFilePlainRead4MB)->Unit(benchmark::kMillisecond);

void BM_FileRead4MB(benchmark::State& state) {
  std::vector<char> out(kReadSize);
  for (auto _ : state) {
    std::FILE* in = std::fopen(OnDisc().loose.c_str(), "rb");
    while (std::fread(out.data(), 1, out.size(), in) > 0) benchmark::DoNotOptimize(out.data());
    std::fclose(in);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_FileRead4MB)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// 256 entries of 4 KB, compressed, as a game's scripts and small pictures are: each open costs a
// lookup, a decoder's start and its first reads, next to decoding 4 KB.
constexpr int kSmallCount = 256;
// 256 entries of 4,096 bytes make 1 MB in all.
constexpr std::size_t kSmallSize = 4096;

struct SmallEntries {
  std::filesystem::path folder = NewScratchFolder("small-entries-bench");
  std::filesystem::path archive = folder / "small.bf";
  std::vector<std::string> names;
  std::vector<std::string> deflated;
  SmallEntries() {
    std::filesystem::create_directories(folder);
    CBigFileWriter writer;
    for (int i = 0; i < kSmallCount; ++i) {
      // Entry i is bytes i*4096 up to (i+1)*4096 of the mixed data, so the entries carry the same
      // mix of text and pixel rows as the large buffer.
      const std::string bytes = Data().data.substr(std::size_t(i) * kSmallSize, kSmallSize);
      names.push_back("data/e" + std::to_string(i) + ".bin");
      // true stores the entry compressed, so every open starts a decoder.
      writer.AddFile(names.back(), bytes, true);
      uLongf size = compressBound(static_cast<uLong>(bytes.size()));
      std::string out(size, '\0');
      compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()), 6);
      out.resize(size);
      deflated.push_back(std::move(out));
    }
    writer.WriteTo(archive);
  }
  ~SmallEntries() { std::filesystem::remove_all(folder); }
};

// Both in turn in every iteration: entries_vs_uncompress 1.3 means the archive takes 1.3 times
// as long as zlib.
void BM_SmallEntriesOverUncompress(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  // A static local, so the folder is built on the first run and removed at exit.
  static const SmallEntries entries;
  CBigFile archive;
  archive.Init(kBigFileLibraryVersion);
  archive.OpenArchive(entries.archive.c_str(), 0);
  std::vector<char> out(kSmallSize);
  Clock::duration ours{};
  Clock::duration zlib{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const std::string& name : entries.names) {
      int handle = 0;
      std::uint32_t got = 0;
      archive.Open(name.c_str(), &handle, kBigFileBinaryMode);
      // Each entry is read in a single call, which must return 1 and deliver all 4,096 bytes.
      if (archive.Read(handle, out.data(), kSmallSize, &got) != 1 || got != kSmallSize) {
        state.SkipWithError("short read");
      }
      archive.Close(handle);
      benchmark::DoNotOptimize(out.data());
    }
    const auto t1 = Clock::now();
    for (const std::string& stream : entries.deflated) {
      // With out sized at 4,096, Inflate also checks that each stream decodes to exactly one
      // entry's size.
      if (!Inflate(stream, out)) state.SkipWithError("uncompress failed");
      benchmark::DoNotOptimize(out.data());
    }
    const auto t2 = Clock::now();
    ours += t1 - t0;
    zlib += t2 - t1;
  }
  // The ratio runs the opposite way to codec_vs_zlib: above 1 here means the archive is slower.
  state.counters["entries_vs_uncompress"] =
      std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(zlib).count();
}
BENCHMARK(BM_SmallEntriesOverUncompress)->Unit(benchmark::kMicrosecond);

}  // namespace
