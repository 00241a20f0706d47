// The video enlargers and the full-screen cross-fade against memcpy of their output.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "baseline.h"
#include "framework/pixel_kernels.h"

namespace {

using Enlarger = void (*)(const void*, void*, std::uint32_t, std::int32_t);

// inBytes and outBytes are bytes per pixel of the source frame and of the screen; width and height
// are the screen's size.
struct EnlargerCase {
  const char* name;
  Enlarger enlarge;
  int inBytes;
  int outBytes;
  int width;
  int height;
};

// The six entries are indexes 0 to 5, which is what DenseRange(0, 5) passes below.
const EnlargerCase kEnlargers[] = {
    {"555 to 800x600", ScaleVideoFrame555To800, 2, 2, 800, 600},
    {"24-bit to 565 800x600", ScaleVideoFrame565To800, 3, 2, 800, 600},
    {"24-bit to 32 800x600", ScaleVideoFrame32To800, 3, 4, 800, 600},
    {"555 to 1024x768", ScaleVideoFrame555To1024, 2, 2, 1024, 768},
    {"565 to 1024x768", ScaleVideoFrame565To1024, 2, 2, 1024, 768},
    {"32 to 1024x768", ScaleVideoFrame32To1024, 4, 4, 1024, 768},
};

// Seed 1 on each call, so two calls with the same size return the same bytes.
std::vector<std::uint8_t> Random(std::size_t bytes) {
  std::mt19937 random(1);
  std::vector<std::uint8_t> data(bytes);
  for (auto& b : data) b = std::uint8_t(random());
  return data;
}

void BM_Enlarge(benchmark::State& state) {
  const EnlargerCase& c = kEnlargers[state.range(0)];
  // The source frame is always 640 x 480 at the case's input depth, for example 640 * 480 * 3 =
  // 921600 bytes for 24-bit.
  const std::vector<std::uint8_t> frame = Random(std::size_t(640) * 480 * c.inBytes);
  std::vector<std::uint8_t> screen(std::size_t(c.width) * c.height * c.outBytes);
  for (auto _ : state) {
    // Passes 480 and the screen width as the two numeric arguments; only the enlarge call is
    // timed.
    c.enlarge(frame.data(), screen.data(), 480, c.width);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(c.name);
}
BENCHMARK(BM_Enlarge)->DenseRange(0, 5);

void BM_MemcpyOfEnlarged(benchmark::State& state) {
  const EnlargerCase& c = kEnlargers[state.range(0)];
  // The floor is the enlarged output alone, for example 800 * 600 * 2 = 960000 bytes.
  CopyBytes(state, std::size_t(c.width) * c.height * c.outBytes);
  state.SetLabel(c.name);
}
BENCHMARK(BM_MemcpyOfEnlarged)->DenseRange(0, 5);

using Fade = void (*)(const void*, void*, std::uint32_t, std::uint32_t, std::uint32_t,
                      std::int32_t);
// bytes is the bytes per pixel of both the picture and the screen.
struct FadeCase {
  const char* name;
  Fade fade;
  int bytes;
};
const FadeCase kFades[] = {{"32-bit 1024x768", CrossFade32, 4},
                           {"565 1024x768", CrossFade565, 2},
                           {"555 1024x768", CrossFade555, 2}};

void BM_CrossFade(benchmark::State& state) {
  const FadeCase& c = kFades[state.range(0)];
  // For the 32-bit case this is 1024 * 768 * 4 = 3145728 bytes.
  const std::size_t bytes = std::size_t(1024) * 768 * c.bytes;
  const std::vector<std::uint8_t> picture = Random(bytes);
  // Random reseeds on each call, so the screen starts with the same bytes as the picture.
  std::vector<std::uint8_t> screen = Random(bytes);
  for (auto _ : state) {
    // The screen is faded in place on every iteration, so each pass after the first starts from
    // the previous pass's output.
    c.fade(picture.data(), screen.data(), 100, 1024, 768, 1024);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(c.name);
}
BENCHMARK(BM_CrossFade)->DenseRange(0, 2);

void BM_MemcpyOfScreen(benchmark::State& state) {
  const FadeCase& c = kFades[state.range(0)];
  CopyBytes(state, std::size_t(1024) * 768 * c.bytes);
  state.SetLabel(c.name);
}
BENCHMARK(BM_MemcpyOfScreen)->DenseRange(0, 2);

}  // namespace
