// The rasteriser's per-span conversions against a raw cast of in-range floats (what they cost for
// being defined on every input), and a driver selection that searches against the plain search of
// the whole table. Each benchmark times both in every iteration; a ratio of 1.5 means ours takes
// 1.5 times as long.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/pixel_buffer.h"
#include "raster/generic/raster_texture.h"
#include "raster/generic/rasterizer.h"
#include "raster/truncation.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times ours, then the reference, once per iteration and reports their ratio.
template <typename Ours, typename Reference>
void TimeAgainst(benchmark::State& state, const char* counter, Ours ours, Reference reference) {
  Clock::duration oursTime{}, referenceTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ours();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    reference();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    oursTime += t1 - t0;
    referenceTime += t2 - t1;
  }
  state.counters[counter] = std::chrono::duration<double>(oursTime).count() /
                            std::chrono::duration<double>(referenceTime).count();
}

// A span's worth of z and coordinate values, all in range so the raw cast is defined.
std::vector<float> SpanValues() {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> value(-1.0e9f, 1.0e9f);
  std::vector<float> values(4096);
  for (float& v : values) v = value(rng);
  return values;
}

template <std::int32_t (*Convert)(float)>
void BM_Convert(benchmark::State& state, const char* counter) {
  const std::vector<float> values = SpanValues();
  std::vector<std::int32_t> out(values.size());
  TimeAgainst(
      state, counter,
      [&] {
        std::transform(values.begin(), values.end(), out.begin(), Convert);
        benchmark::DoNotOptimize(out.data());
      },
      [&] {
        std::transform(values.begin(), values.end(), out.begin(),
                       [](float v) { return static_cast<std::int32_t>(v); });
        benchmark::DoNotOptimize(out.data());
      });
}

constexpr std::int32_t Generic(float v) { return TruncateGeneric(v); }
constexpr std::int32_t X87(float v) { return TruncateToInt32(v); }
constexpr std::int32_t Saturating(float v) { return TruncateSaturating(v); }

void BM_TruncateGeneric(benchmark::State& state) { BM_Convert<Generic>(state, "vs_cast"); }
void BM_TruncateX87(benchmark::State& state) { BM_Convert<X87>(state, "vs_cast"); }
void BM_TruncateSaturating(benchmark::State& state) { BM_Convert<Saturating>(state, "vs_cast"); }

// Two requests in turn, so neither is cached: a Pentium III textured state found in its block,
// and an MMX 32-bit state that falls back to the generic records. The reference finds the same
// two records by one plain search from the start of the table.
void BM_SelectDriver(benchmark::State& state) {
  CMemoryPixelBuffer zBuffer(4, 4, CPixelFormat(kPixelFormatZ32));
  CRasterTexture texture;
  texture.Create(8, 8, 32);
  CRasterizer device;
  device.BindTarget(nullptr, &zBuffer);
  device.BindTexture(&texture);
  const struct {
    std::uint32_t flags, mask;
  } requests[] = {{0x0070410E, 0x1020}, {0x0070410E, 0x1004}};
  const auto plainSearch = [](std::uint32_t flags, std::uint32_t mask) {
    return std::find_if(
        RasterDriverTable.begin(), RasterDriverTable.end(), [&](const RasterDriver& d) {
          return (d.flags & ~RenderState::kTunedPerspective) == flags && (d.mask & mask) == mask;
        });
  };
  TimeAgainst(
      state, "vs_plain_search",
      [&] {
        for (const auto& r : requests) {
          device.SelectDriver(r.flags, r.mask);
          benchmark::DoNotOptimize(device.CurrentDriver());
        }
      },
      [&] {
        for (const auto& r : requests) {
          // The MMX class has no 32-bit records: its request is the generic one.
          const std::uint32_t mask = (r.mask & 0xFF) == 0x04 ? (r.mask & 0xFF00) | 1 : r.mask;
          benchmark::DoNotOptimize(plainSearch(r.flags, mask));
        }
      });
}

BENCHMARK(BM_TruncateGeneric);
BENCHMARK(BM_TruncateX87);
BENCHMARK(BM_TruncateSaturating);
BENCHMARK(BM_SelectDriver);

}  // namespace
