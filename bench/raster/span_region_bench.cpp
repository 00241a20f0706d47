// The span region of a 1024 x 1024 face: marking a frame's sprite rectangles, and clearing them,
// each against memset of the same lines' masks. Each ratio benchmark times both in every
// iteration; a ratio of 1.5 means the region takes 1.5 times as long.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "raster/generic/span_region.h"

namespace {

using Clock = std::chrono::steady_clock;

// Forty sprites of up to 200 x 200 pixels scattered over the face, some over its edges.
std::vector<CPixelRect> FrameSprites() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> position(-100, 1023), size(8, 200);
  std::vector<CPixelRect> rects;
  for (int i = 0; i < 40; ++i) {
    const int left = position(rng), top = position(rng);
    rects.emplace_back(left, top, left + size(rng), top + size(rng));
  }
  return rects;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Marking the rectangles, then clearing; the reference zeroes the marked range's masks.
void BM_MarkFrameSprites(benchmark::State& state) {
  const std::vector<CPixelRect> rects = FrameSprites();
  CSpanRegion region;
  region.Resize(1024, 1024);
  std::vector<std::uint64_t> masks(1024);
  Clock::duration ours{}, reference{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (const CPixelRect& r : rects) region.AddRect(r);
    benchmark::DoNotOptimize(region.Lines().data());
    region.Clear();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    std::memset(masks.data(), 0, masks.size() * sizeof(std::uint64_t));
    benchmark::DoNotOptimize(masks.data());
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    ours += t1 - t0;
    reference += t2 - t1;
  }
  state.counters["mark_clear_vs_memset"] = Seconds(ours) / Seconds(reference);
}

// Clearing a wholly marked 1024 x 1024 region against memset of its 1024 masks.
void BM_ClearWholeRegion(benchmark::State& state) {
  CSpanRegion region;
  region.Resize(1024, 1024);
  std::vector<std::uint64_t> masks(1024);
  Clock::duration ours{}, reference{};
  for (auto _ : state) {
    region.AddRect(CPixelRect(0, 0, 0, 1023));  // one block of every line: marking costs little
    const auto t0 = Clock::now();
    region.Clear();
    benchmark::DoNotOptimize(region.Lines().data());
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    std::memset(masks.data(), 0, masks.size() * sizeof(std::uint64_t));
    benchmark::DoNotOptimize(masks.data());
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    ours += t1 - t0;
    reference += t2 - t1;
  }
  state.counters["clear_vs_memset"] = Seconds(ours) / Seconds(reference);
}

BENCHMARK(BM_MarkFrameSprites);
BENCHMARK(BM_ClearWholeRegion);

}  // namespace
