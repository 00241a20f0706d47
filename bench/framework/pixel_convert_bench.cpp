// Format conversion against SDL_ConvertPixels on the same pixels, and memcpy of the converted
// size as the floor.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "baseline.h"
#include "framework/pixel_convert.h"

namespace {

// One conversion case: the program's own format codes (from, to) paired with the SDL format codes
// for the same byte layouts, so both converters read and write the same pixels.
struct Pair {
  std::uint32_t from;
  std::uint32_t to;
  Uint32 sdlFrom;
  Uint32 sdlTo;
};

// Our r8g8b8 keeps blue in the lowest byte: SDL's BGR24.
const Pair kPairs[] = {
    {kPixelFormatX8R8G8B8, kPixelFormatR5G6B5, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB565},
    {kPixelFormatR5G6B5, kPixelFormatX8R8G8B8, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB888},
    {kPixelFormatR8G8B8, kPixelFormatX8R8G8B8, SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_RGB888},
    {kPixelFormatA8R8G8B8, kPixelFormatR5G5B5, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB555},
};

// Each pair runs at both sizes; Args passes the size as range(1) for width and range(2) for
// height.
const int kSizes[][2] = {{640, 480}, {1024, 768}};

// Seed 1 makes the source bytes the same on every run and for both converters, so their timings
// compare like with like.
void Randomise(CMemoryPixelBuffer& buffer) {
  std::mt19937 random(1);
  const std::size_t bytes = std::size_t(buffer.m_Pitch) * buffer.m_Height * buffer.BytesPerPixel();
  for (std::size_t i = 0; i < bytes; ++i) buffer.m_Pixels[i] = std::uint8_t(random());
}

// Registers 4 pairs times 2 sizes, 8 runs, each with arguments {pair index, width, height}; the
// bound 4 has to follow the length of kPairs.
void Args(benchmark::internal::Benchmark* b) {
  for (int pair = 0; pair < 4; ++pair) {
    for (const auto& size : kSizes) b->Args({pair, size[0], size[1]});
  }
}

// The label names the conversion from the program's own format descriptions, so a run reads the
// same whichever converter made it.
void Label(benchmark::State& state, const Pair& pair) {
  state.SetLabel(CPixelFormat(pair.from).GetDescription() + "->" +
                 CPixelFormat(pair.to).GetDescription());
}

// Both buffers are built and filled before the loop, so only ConvertSurface is timed;
// DoNotOptimize and ClobberMemory keep the stores from being dropped.
void BM_ConvertSurface(benchmark::State& state) {
  const Pair& pair = kPairs[state.range(0)];
  const auto width = std::uint32_t(state.range(1));
  const auto height = std::uint32_t(state.range(2));
  CMemoryPixelBuffer source(width, height, CPixelFormat(pair.from));
  CMemoryPixelBuffer destination(width, height, CPixelFormat(pair.to));
  Randomise(source);
  for (auto _ : state) {
    ConvertSurface(destination, source);
    benchmark::DoNotOptimize(destination.m_Pixels);
    benchmark::ClobberMemory();
  }
  Label(state, pair);
  // Items are pixels: 640 x 480 gives 307200 per iteration.
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_ConvertSurface)->Apply(Args);

void BM_SdlConvertPixels(benchmark::State& state) {
  const Pair& pair = kPairs[state.range(0)];
  const auto width = std::uint32_t(state.range(1));
  const auto height = std::uint32_t(state.range(2));
  CMemoryPixelBuffer source(width, height, CPixelFormat(pair.from));
  CMemoryPixelBuffer destination(width, height, CPixelFormat(pair.to));
  Randomise(source);
  // SDL takes its pitches in bytes, here one packed row: 640 pixels at 2 bytes gives 1280.
  const int sourcePitch = int(width * source.BytesPerPixel());
  const int destinationPitch = int(width * destination.BytesPerPixel());
  for (auto _ : state) {
    // A nonzero return means SDL refused the pair; the run is marked with SDL's message and the
    // loop ends.
    if (SDL_ConvertPixels(int(width), int(height), pair.sdlFrom, source.m_Pixels, sourcePitch,
                          pair.sdlTo, destination.m_Pixels, destinationPitch) != 0) {
      state.SkipWithError(SDL_GetError());
      break;
    }
    benchmark::DoNotOptimize(destination.m_Pixels);
    benchmark::ClobberMemory();
  }
  Label(state, pair);
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_SdlConvertPixels)->Apply(Args);

// memcpy of the destination's bytes.
void BM_MemcpyOfTarget(benchmark::State& state) {
  const Pair& pair = kPairs[state.range(0)];
  const auto pixels = std::size_t(state.range(1)) * std::size_t(state.range(2));
  // The floor copies only the target's bytes. For a 16-bit target at 1024 x 768 that is 1024 * 768
  // * 2 = 1572864 bytes.
  CopyBytes(state, pixels * (CPixelFormat(pair.to).m_BitsPerPixel / 8));
  Label(state, pair);
  state.SetItemsProcessed(state.iterations() * std::int64_t(pixels));
}
BENCHMARK(BM_MemcpyOfTarget)->Apply(Args);

}  // namespace
