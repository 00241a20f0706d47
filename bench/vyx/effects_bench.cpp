// Transparent and zoomed drawing of a 256 x 256 frame against memcpy of the same pixel count
// into the same target, and the palettising encoder on a 256 x 256 picture.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tools/vyx_builder.h"
#include "vyx/vyx.h"

namespace {

constexpr int kSize = 256;

// An alpha frame of palette indices: all copies, or runs of 16 copies and 16 blends.
CVyxBodyPlan Plan(int size, bool blends) {
  std::vector<CVyxRow> rows;
  for (int y = 0; y < size; ++y) {
    CVyxRow row;
    for (int x = 0; x < size; x += blends ? 16 : size) {
      const int n = blends ? 16 : size;
      std::vector<std::uint32_t> pixels;
      for (int i = 0; i < n; ++i) pixels.push_back(static_cast<std::uint32_t>((x + i + y) & 0xFF));
      if (blends && (x / 16) % 2 == 1) {
        row.push_back(CVyxRun::Blend(std::vector<std::uint8_t>(n, 17), std::move(pixels)));
      } else {
        row.push_back(CVyxRun::Copy(std::move(pixels)));
      }
    }
    rows.push_back(std::move(row));
  }
  std::vector<std::uint32_t> palette;
  for (std::uint32_t i = 0; i < 256; ++i) palette.push_back(i * 0x00010203u & 0x00FFFFFF);
  return {vyx::flag::kRows | vyx::flag::kIndexStream | vyx::flag::kPalette32 | vyx::flag::kAlpha,
          palette,
          {CVyxFrame::Of(size, std::move(rows))}};
}

template <class Pixel>
struct Setup {
  std::vector<std::uint8_t> body;
  std::vector<Pixel> screen = std::vector<Pixel>(640 * 480, static_cast<Pixel>(0x5A5A5A5Au));
  VyxTarget target{screen.data(), 640, 0, 480, 0, 640};

  Setup(int size, bool blends) {
    const VyxPixelFormat format = vyxbench::FormatOf(sizeof(Pixel) == 4);
    Vyx_Init(VYX_VERSION, &format, nullptr);
    body = vyxbench::Load(BuildVyxFile("VYXZELK ", Plan(size, blends)), false);
  }
};

void Pixels(benchmark::State& state, std::size_t pixelBytes) {
  state.SetBytesProcessed(state.iterations() * kSize * kSize *
                          static_cast<std::int64_t>(pixelBytes));
}

// Draws a frame of `size` pixels square with `draw` (body, target) in a loop.
template <class Pixel, class Draw>
void Measure(benchmark::State& state, int size, bool blends, Draw draw) {
  Setup<Pixel> s(size, blends);
  for (auto _ : state) {
    draw(s.body.data(), &s.target);
    benchmark::ClobberMemory();
  }
  Pixels(state, sizeof(Pixel));
}

// Plain drawing of the same frame: what the effects add to it.
template <class Pixel>
void BM_Plain(benchmark::State& state) {
  Measure<Pixel>(state, kSize, false,
                 [](const void* b, const VyxTarget* t) { Vyx_Aff(b, t, 100, 100, 0); });
}

// At level 20; range(0): with blend runs.
template <class Pixel>
void BM_Transparent(benchmark::State& state) {
  Measure<Pixel>(state, kSize, state.range(0) != 0,
                 [](const void* b, const VyxTarget* t) { Vyx_AffTrs(b, t, 100, 100, 0, 20); });
}

template <class Pixel>
void BM_TransparentHalf(benchmark::State& state) {
  Measure<Pixel>(state, kSize, false,
                 [](const void* b, const VyxTarget* t) { Vyx_AffTrs50(b, t, 100, 100, 0); });
}

// A frame of range(0) pixels square zoomed to 256 x 256.
template <class Pixel>
void BM_Zoom(benchmark::State& state) {
  Measure<Pixel>(
      state, static_cast<int>(state.range(0)), false,
      [](const void* b, const VyxTarget* t) { Vyx_AffZoom(b, t, 100, 100, kSize, kSize, 0); });
}

BENCHMARK(vyxbench::CopyRows<std::uint16_t>)->Name("BM_Memcpy<std::uint16_t>");
BENCHMARK(BM_Plain<std::uint16_t>);
BENCHMARK(BM_Transparent<std::uint16_t>)->Arg(0)->Arg(1);
BENCHMARK(BM_TransparentHalf<std::uint16_t>);
BENCHMARK(BM_Zoom<std::uint16_t>)->Arg(256)->Arg(128)->Arg(400);
BENCHMARK(vyxbench::CopyRows<std::uint32_t>)->Name("BM_Memcpy<std::uint32_t>");
BENCHMARK(BM_Plain<std::uint32_t>);
BENCHMARK(BM_Transparent<std::uint32_t>)->Arg(0)->Arg(1);
BENCHMARK(BM_TransparentHalf<std::uint32_t>);
BENCHMARK(BM_Zoom<std::uint32_t>)->Arg(256)->Arg(128)->Arg(400);

// A 256 x 256 picture of smooth gradients (some thousands of 5:5:5 colours).
void BM_QuantiseAndEncode(benchmark::State& state) {
  const VyxPixelFormat format = vyxbench::FormatOf(true);
  Vyx_Init(VYX_VERSION, &format, nullptr);
  std::vector<std::uint32_t> picture;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      picture.push_back(static_cast<std::uint32_t>(x << 16 | y << 8 | ((x + y) / 2 & 0xFF)));
    }
  }
  std::vector<std::uint8_t> out(VYX_CREAT_BOUND(kSize, kSize));
  // The quantiser's progress marks would flood the report.
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDERR_FILENO);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Vyx_CreatBlockPal(picture.data(), out.data(), kSize, kSize, 0));
  }
  dup2(saved, STDERR_FILENO);
  close(null);
  close(saved);
  Pixels(state, 4);
}

// The same picture encoded without quantising, for scale.
void BM_EncodeOpaque(benchmark::State& state) {
  const VyxPixelFormat format = vyxbench::FormatOf(true);
  Vyx_Init(VYX_VERSION, &format, nullptr);
  std::vector<std::uint32_t> picture(kSize * kSize, 0x00808080);
  std::vector<std::uint8_t> out(VYX_CREAT_BOUND(kSize, kSize));
  for (auto _ : state) {
    benchmark::DoNotOptimize(Vyx_CreatBlock(picture.data(), out.data(), kSize, kSize, 0));
  }
  Pixels(state, 4);
}

BENCHMARK(BM_QuantiseAndEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeOpaque)->Unit(benchmark::kMillisecond);

}  // namespace
