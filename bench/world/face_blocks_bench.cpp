// The face-block save and restore of one software frame: a 300 x 200 sprite area marked on a
// 768-pixel face, saved and written back, against memcpy of the same byte count there and back
// between two flat buffers. Each iteration times both; a ratio of 1.5 means ours takes 1.5 times
// as long.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "framework/pixel_buffer.h"
#include "framework/pixel_format.h"
#include "world/face_blocks.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_FaceBlocks(benchmark::State& state) {
  const CPixelFormat format(state.range(0) == 32 ? kPixelFormatA8R8G8B8 : kPixelFormatR5G6B5);
  std::array<CMemoryPixelBuffer, 6> faces;
  std::array<CPixelBuffer*, 6> table{};
  std::array<CSpanRegion, 6> regions;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    faces[f].Create(768, 768, format);
    table[f] = &faces[f];
    regions[f].Resize(1024, 1024);
  }
  regions[0].AddRect(CPixelRect(200, 300, 499, 499));
  CFaceBlockBuffer buffer;
  SaveFaceBlocks(buffer, table, regions);
  const std::size_t bytes = buffer.Saved();
  std::vector<std::uint8_t> from(bytes, 1), to(bytes);
  Clock::duration ours{}, reference{};
  for (auto _ : state) {
    // Read the faces every time: the copy is what is measured, not the kept save.
    buffer.Invalidate();
    const auto t0 = Clock::now();
    SaveFaceBlocks(buffer, table, regions);
    RestoreFaceBlocks(buffer, table, regions);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
    std::memcpy(from.data(), to.data(), bytes);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    ours += t1 - t0;
    reference += t2 - t1;
  }
  state.counters["bytes"] = double(bytes);
  state.counters["blocks_vs_memcpy"] = Seconds(ours) / Seconds(reference);
}
BENCHMARK(BM_FaceBlocks)->Arg(16)->Arg(32);

}  // namespace
