// Decoding a ten-second stereo APC file against a naive decoder (one sample per call, the state
// in memory) and a copy of the PCM size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "media/sound/adpcm.h"
#include "tools/apc_writer.h"

namespace {

// Stereo frames, each two 16-bit samples.
constexpr std::uint32_t kFrames = 220500;

// Builds the encoded file and the samples it should decode to, once, before any timing.
struct Fixture {
  std::string file;
  std::vector<std::int16_t> decoded;
  Fixture() {
    // The library is set up before anything is encoded.
    Adpcm_Init(kAdpcmLibraryVersion);
    std::vector<std::int16_t> samples(kFrames * 2);
    std::uint32_t noise = 5;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
      noise = noise * 1664525u + 1013904223u;
      // A sine tone plus noise: left adds noise >> 22 (0 to 1023), right is half the tone minus
      // noise >> 23 (0 to 511).
      const double tone = 8000 * std::sin(i * 0.05);
      samples[i * 2] = static_cast<std::int16_t>(tone + (noise >> 22));
      samples[i * 2 + 1] = static_cast<std::int16_t>(tone * 0.5 - (noise >> 23));
    }
    ApcFile header;
    header.stereo = true;
    // The encoder returns both the file and its decoded samples; those samples are what both
    // decoders are checked against.
    ApcEncoded encoded = EncodeApc(header, samples);
    file = std::move(encoded.file);
    decoded = std::move(encoded.decoded);
  }
};

// The function-local static builds the fixture on first use and shares it across all the
// benchmarks.
const Fixture& Data() {
  static const Fixture fixture;
  return fixture;
}

// The straightforward decoder: the channel state stays in memory and every sample is a call.
struct NaiveState {
  std::int32_t predictor[2];
  std::int32_t index[2];
};

// noinline keeps one real call per sample, and the state is reached through a pointer each time.
[[gnu::noinline]] std::int16_t NaiveDecode(NaiveState* state, int channel, unsigned code) {
  const std::int32_t step = kAdpcmStepTable[state->index[channel]];
  // The difference starts at step / 8 and each magnitude bit adds a share: with step 16 and code 5
  // (bits 4 and 1) it is 2 + 16 + 4 = 22.
  std::int32_t diff = step >> 3;
  if (code & 4) diff += step;
  if (code & 2) diff += step >> 1;
  if (code & 1) diff += step >> 2;
  // Bit 8 is the sign.
  if (code & 8) diff = -diff;
  // The predictor is kept in 32 bits and is only narrowed to 16 bits on return.
  state->predictor[channel] += diff;
  // The index moves by the table entry for the low three bits, then is held within 0 to 88.
  state->index[channel] += kAdpcmIndexTable[code & 7];
  if (state->index[channel] < 0) state->index[channel] = 0;
  if (state->index[channel] > 88) state->index[channel] = 88;
  return static_cast<std::int16_t>(state->predictor[channel]);
}

void NaiveDecodeFile(const std::string& file, std::int16_t* out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  NaiveState state;
  // The starting predictors come from header bytes 20 and 24; the indexes start at 0.
  std::memcpy(&state.predictor[0], bytes + 20, 4);
  std::memcpy(&state.predictor[1], bytes + 24, 4);
  state.index[0] = state.index[1] = 0;
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    // One byte per frame: the high nibble is the left sample, the low nibble the right.
    const std::uint8_t byte = bytes[kApcHeaderSize + i];
    *out++ = NaiveDecode(&state, 0, byte >> 4);
    *out++ = NaiveDecode(&state, 1, byte & 0xF);
  }
}

void BM_ApcDecodeStereo(benchmark::State& state) {
  std::vector<std::int16_t> out(kFrames * 2);
  for (auto _ : state) {
    Adpcm_DecodeApc(Data().file.data(), Data().file.size(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  // Checked after timing, so a mismatch marks the run without slowing the loop.
  if (out != Data().decoded) state.SkipWithError("wrong samples");
  // Four bytes of PCM per frame: 220500 * 4 = 882000 per iteration.
  state.SetBytesProcessed(state.iterations() * kFrames * 4);
}
BENCHMARK(BM_ApcDecodeStereo)->Unit(benchmark::kMicrosecond);

void BM_ApcNaiveDecodeStereo(benchmark::State& state) {
  std::vector<std::int16_t> out(kFrames * 2);
  for (auto _ : state) {
    NaiveDecodeFile(Data().file, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  if (out != Data().decoded) state.SkipWithError("wrong samples");
  state.SetBytesProcessed(state.iterations() * kFrames * 4);
}
BENCHMARK(BM_ApcNaiveDecodeStereo)->Unit(benchmark::kMicrosecond);

void BM_ApcPcmMemcpy(benchmark::State& state) {
  std::vector<std::int16_t> out(kFrames * 2);
  for (auto _ : state) {
    std::memcpy(out.data(), Data().decoded.data(), kFrames * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrames * 4);
}
BENCHMARK(BM_ApcPcmMemcpy)->Unit(benchmark::kMicrosecond);

// Both decoders in turn in every iteration: codec_vs_naive above 1 means the codec is faster.
void BM_ApcOverNaive(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  // Both decoders write into the same buffer in each iteration, and each is timed separately
  // around its own call.
  std::vector<std::int16_t> out(kFrames * 2);
  Clock::duration codec{};
  Clock::duration naive{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Adpcm_DecodeApc(Data().file.data(), Data().file.size(), out.data());
    benchmark::DoNotOptimize(out.data());
    const auto t1 = Clock::now();
    NaiveDecodeFile(Data().file, out.data());
    benchmark::DoNotOptimize(out.data());
    const auto t2 = Clock::now();
    codec += t1 - t0;
    naive += t2 - t1;
  }
  // Naive time over codec time: 2 ms naive against 0.5 ms codec gives 4.
  state.counters["codec_vs_naive"] =
      std::chrono::duration<double>(naive).count() / std::chrono::duration<double>(codec).count();
}
BENCHMARK(BM_ApcOverNaive)->Unit(benchmark::kMicrosecond);

}  // namespace
