// Clears and blits of surfaces of one format, through the display service and in software,
// against memset and memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "baseline.h"
#include "bench_display.h"
#include "framework/directdraw_surface.h"
#include "framework/directx_layer.h"
#include "framework/draw2d.h"
#include "framework/pixel_convert.h"

namespace {

// Every surface is 1024 x 768; range(0) picks the format from kFormats.
constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 768;
const std::uint32_t kFormats[] = {kPixelFormatR5G6B5, kPixelFormatX8R8G8B8};

// The display object the surfaces are made through (no window needed), opened once.
bool OpenDisplay() {
  // The function-local static opens the display once on the first call; a failure is kept, and
  // later calls do not try again.
  static const bool open = benchsupport::OpenOffscreenDisplay();
  return open;
}

// For the 32-bit format this is 1024 * 768 * 4 = 3145728 bytes.
std::size_t Bytes(const CPixelFormat& format) {
  return std::size_t(kWidth) * kHeight * (format.m_BitsPerPixel / 8);
}

// The label joins the format description and the case with a space, so the floors end with a
// trailing space.
void Label(benchmark::State& state, const CPixelFormat& format, const char* what) {
  state.SetLabel(format.GetDescription() + " " + what);
}

// range(1): 0 black (a byte fill), 1 a colour.
void BM_SurfaceClear(benchmark::State& state) {
  // Display surfaces can only be made once the display object is open; otherwise the run is
  // skipped.
  if (!OpenDisplay()) {
    state.SkipWithError("no display object");
    return;
  }
  const CPixelFormat format(kFormats[state.range(0)]);
  CDirectDrawSurface surface(kWidth, kHeight, format, 0);
  // range(1) of 0 clears to 0, the case the label calls a byte fill; 1 clears to 0xff123456.
  const std::uint32_t colour = state.range(1) ? 0xff123456 : 0;
  for (auto _ : state) {
    surface.Clear(colour);
    benchmark::ClobberMemory();
  }
  Label(state, format, state.range(1) ? "colour" : "black");
}
// ArgsProduct gives 2 formats times 2 colours, 4 runs.
BENCHMARK(BM_SurfaceClear)->ArgsProduct({{0, 1}, {0, 1}});

// The same clear done on a plain memory buffer, with no display object needed.
void BM_SoftwareClear(benchmark::State& state) {
  const CPixelFormat format(kFormats[state.range(0)]);
  CMemoryPixelBuffer buffer(kWidth, kHeight, format);
  const std::uint32_t colour = state.range(1) ? 0xff123456 : 0;
  for (auto _ : state) {
    ClearSurface(buffer, colour);
    benchmark::DoNotOptimize(buffer.m_Pixels);
    benchmark::ClobberMemory();
  }
  Label(state, format, state.range(1) ? "colour" : "black");
}
BENCHMARK(BM_SoftwareClear)->ArgsProduct({{0, 1}, {0, 1}});

void BM_MemsetOfSurface(benchmark::State& state) {
  const CPixelFormat format(kFormats[state.range(0)]);
  // memset of the same byte count is the floor for both clears.
  SetBytes(state, Bytes(format));
  Label(state, format, "");
}
BENCHMARK(BM_MemsetOfSurface)->DenseRange(0, 1);

void BM_SurfaceBlit(benchmark::State& state) {
  if (!OpenDisplay()) {
    state.SkipWithError("no display object");
    return;
  }
  const CPixelFormat format(kFormats[state.range(0)]);
  CDirectDrawSurface source(kWidth, kHeight, format, 0);
  CDirectDrawSurface destination(kWidth, kHeight, format, 0);
  // The source is filled once before the loop; only the blit is timed.
  source.Clear(0xff102030);
  for (auto _ : state) {
    CDirectDrawSurface::Blit(destination, source);
    benchmark::ClobberMemory();
  }
  Label(state, format, "");
}
BENCHMARK(BM_SurfaceBlit)->DenseRange(0, 1);

void BM_SoftwareCopy(benchmark::State& state) {
  const CPixelFormat format(kFormats[state.range(0)]);
  CMemoryPixelBuffer source(kWidth, kHeight, format);
  CMemoryPixelBuffer destination(kWidth, kHeight, format);
  for (auto _ : state) {
    // With the same format on both sides, ConvertSurface acts as the software copy.
    ConvertSurface(destination, source);
    benchmark::DoNotOptimize(destination.m_Pixels);
    benchmark::ClobberMemory();
  }
  Label(state, format, "");
}
BENCHMARK(BM_SoftwareCopy)->DenseRange(0, 1);

void BM_MemcpyOfSurface(benchmark::State& state) {
  const CPixelFormat format(kFormats[state.range(0)]);
  CopyBytes(state, Bytes(format));
  Label(state, format, "");
}
BENCHMARK(BM_MemcpyOfSurface)->DenseRange(0, 1);

}  // namespace
