// The warp's spans and whole frames. Spans: 1024-pixel rows of a tilted 1024 x 1024 face, by the
// portable spans and by every processor family's, against memcpy of the same output bytes and the
// naive mapper (one division per pixel). Frames: the cube of 1024-pixel faces into a 1024 x 768
// target with each processor class forced, against SDL converting such a frame from ARGB8888 to
// RGB565.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/pixel_buffer.h"
#include "raster/driver_globals.h"
#include "raster/span_state.h"
#include "raster/tuned_state.h"
#include "render3d/warp_family_spans.h"
#include "render3d/warp_renderer.h"
#include "render3d/warp_spans.h"
#include "tests/render3d/warp_fixture.h"

namespace {

constexpr int kFace = 1024;
constexpr int kRow = 1024;
constexpr int kRows = 256;

template <class T>
void FillPattern(CMemoryPixelBuffer& texture) {
  for (std::uint32_t y = 0; y < texture.m_Height; ++y) {
    for (std::uint32_t x = 0; x < texture.m_Width; ++x) {
      const T texel = T(x * 2654435761u ^ y * 40503u);
      std::memcpy(texture.PixelAddress(x, y), &texel, sizeof texel);
    }
  }
}

// Row r of the tilted face: 1/z doubles along the row, u runs from texel 10 to 1000 and v from
// 10 + r to 10 + 2r, perspective-correct; `unit` is a texel in the class's coordinates.
struct TiltedRows {
  float unit = 256.0f;
  RasterEdge EdgeOf(int r) const {
    RasterEdge e{};
    e.X = 0.0f;
    e.Z = 1.0f;
    e.U = 10.0f * unit;
    e.V = (10.0f + float(r)) * unit;
    return e;
  }
  float dw = 1.0f / kRow;
  float du = (1000.0f * unit * 2.0f - 10.0f * unit) / kRow;
  float dv(int r) const { return ((10.0f + 2.0f * r) * unit * 2.0f - (10.0f + r) * unit) / kRow; }
};

// The portable spans read the span state, the families the tuned work area: both are set. Depth
// spans read a 32-bit depth image of the face's size (its coordinates scale as a colour face's)
// and write T-sized z values.
template <class T>
void SpanRows(benchmark::State& state, void (*span)(), CPixelFormat format,
              std::uint32_t processorClass = 1, bool depth = false) {
  CMemoryPixelBuffer texture(kFace, kFace, depth ? CPixelFormat(kPixelFormatX8R8G8B8) : format);
  if (depth) {
    FillPattern<std::uint32_t>(texture);
  } else {
    FillPattern<T>(texture);
  }
  CWarpRenderer renderer;
  renderer.m_Target = processorClass;
  if (format.m_BitsPerPixel == 16) {
    CMemoryPixelBuffer target(1, 1, format);
    renderer.SetRenderTarget(&target);  // the channel masks of the filters
  }
  if (depth) {
    renderer.SetDepthTexture(&texture);
    DepthPlane32 = {0.0f, 0.0f, 1.0f, 0};
    DepthPlane16 = {0.0f, 0.0f, 1.0f / 65536.0f, 0};
  } else {
    renderer.SetTexture(&texture);
  }
  std::vector<T> target(std::size_t(kRow) * kRows);
  const TiltedRows rows{processorClass <= 2 ? 256.0f : 2097152.0f};
  std::vector<RasterEdge> edges(kRows);
  for (int r = 0; r < kRows; ++r) edges[r] = rows.EdgeOf(r);
  DzDx = rows.dw;
  DuDx = rows.du;
  DzDx32 = 32.0f * DzDx;
  DuDx32 = 32.0f * DuDx;
  SpanFirstX = TunedSpanFirstX = 0;
  SpanEndX = TunedSpanEndX = kRow;
  for (auto _ : state) {
    for (int r = 0; r < kRows; ++r) {
      DvDx = rows.dv(r);
      DvDx32 = 32.0f * DvDx;
      SpanEdge = TunedLeftEdge = &edges[r];
      TargetLine = TunedTargetLine = ZBufferLine = TunedZBufferLine =
          reinterpret_cast<std::uint8_t*>(&target[std::size_t(r) * kRow]);
      span();
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow * kRows);
}

template <class T>
void NaiveRows(benchmark::State& state, CPixelFormat format) {
  CMemoryPixelBuffer texture(kFace, kFace, format);
  FillPattern<T>(texture);
  std::vector<T> target(std::size_t(kRow) * kRows);
  const TiltedRows rows;
  for (auto _ : state) {
    for (int r = 0; r < kRows; ++r) {
      const RasterEdge e = rows.EdgeOf(r);
      // Pre-stepped to the first pixel's centre, as the spans do.
      warp_fixture::NaiveRow(&target[std::size_t(r) * kRow], kRow, e.Z + rows.dw, e.U + rows.du,
                             e.V + rows.dv(r), rows.dw, rows.du, rows.dv(r),
                             reinterpret_cast<const T*>(texture.m_Pixels), kFace);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow * kRows);
}

template <class T>
void CopyRows(benchmark::State& state) {
  std::vector<T> from(std::size_t(kRow) * kRows, 1);
  std::vector<T> to(from.size());
  for (auto _ : state) {
    for (int r = 0; r < kRows; ++r) {
      std::memcpy(&to[std::size_t(r) * kRow], &from[std::size_t(r) * kRow], kRow * sizeof(T));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRow * kRows);
}

const CPixelFormat kRgb565(kPixelFormatR5G6B5);
const CPixelFormat kXrgb(kPixelFormatX8R8G8B8);

void BM_WarpSpanC16(benchmark::State& state) {
  SpanRows<std::uint16_t>(state, WarpSpanC16, kRgb565);
}
void BM_WarpSpanC16BF(benchmark::State& state) {
  SpanRows<std::uint16_t>(state, WarpSpanC16BF, kRgb565);
}
void BM_WarpSpanC32(benchmark::State& state) { SpanRows<std::uint32_t>(state, WarpSpanC32, kXrgb); }
void BM_WarpSpanC32BF(benchmark::State& state) {
  SpanRows<std::uint32_t>(state, WarpSpanC32BF, kXrgb);
}
void BM_WarpSpanC24(benchmark::State& state) { SpanRows<std::uint32_t>(state, WarpSpanC24, kXrgb); }
void BM_WarpSpanC24BF(benchmark::State& state) {
  SpanRows<std::uint32_t>(state, WarpSpanC24BF, kXrgb);
}

// The families' colour spans, each on its class's coordinates.
void BM_FamilySpan16(benchmark::State& state, void (*span)(), std::uint32_t processorClass) {
  SpanRows<std::uint16_t>(state, span, kRgb565, processorClass);
}
void BM_FamilySpan32(benchmark::State& state, void (*span)(), std::uint32_t processorClass) {
  SpanRows<std::uint32_t>(state, span, kXrgb, processorClass);
}

// Depth spans, the portable ones among them (class 1).
void BM_DepthSpan16(benchmark::State& state, void (*span)(), std::uint32_t processorClass) {
  SpanRows<std::uint16_t>(state, span, kRgb565, processorClass, true);
}
void BM_DepthSpan32(benchmark::State& state, void (*span)(), std::uint32_t processorClass) {
  SpanRows<std::uint32_t>(state, span, kXrgb, processorClass, true);
}
BENCHMARK_CAPTURE(BM_DepthSpan16, CZ16, WarpSpanCZ16, 1);
BENCHMARK_CAPTURE(BM_DepthSpan16, MMXZ16, WarpSpanMMXZ16, 8);
BENCHMARK_CAPTURE(BM_DepthSpan16, P4Z16, WarpSpanP4Z16, 128);
BENCHMARK_CAPTURE(BM_DepthSpan16, K6Z16, WarpSpanK6Z16, 16);
BENCHMARK_CAPTURE(BM_DepthSpan32, CZ32, WarpSpanCZ32, 1);
BENCHMARK_CAPTURE(BM_DepthSpan32, MMXZ32, WarpSpanMMXZ32, 8);
BENCHMARK_CAPTURE(BM_DepthSpan32, MMXZ32Raw, WarpSpanMMXZ32Raw, 8);
BENCHMARK_CAPTURE(BM_DepthSpan32, K6Z32, WarpSpanK6Z32, 16);
BENCHMARK_CAPTURE(BM_FamilySpan32, PII24BF, WarpSpanPII24BF, 8);
BENCHMARK_CAPTURE(BM_FamilySpan32, K6_24, WarpSpanK6_24, 16);
BENCHMARK_CAPTURE(BM_FamilySpan16, P5, WarpSpanP5, 2);
BENCHMARK_CAPTURE(BM_FamilySpan16, MMX16, WarpSpanMMX16, 8);
BENCHMARK_CAPTURE(BM_FamilySpan16, MMX16BF, WarpSpanMMX16BF, 8);
BENCHMARK_CAPTURE(BM_FamilySpan16, K6, WarpSpanK6, 16);
BENCHMARK_CAPTURE(BM_FamilySpan32, PII32, WarpSpanPII32, 8);
BENCHMARK_CAPTURE(BM_FamilySpan32, PII32BF, WarpSpanPII32BF, 8);
BENCHMARK_CAPTURE(BM_FamilySpan32, PII24, WarpSpanPII24, 8);
BENCHMARK_CAPTURE(BM_FamilySpan32, K6_32, WarpSpanK6_32, 16);
void BM_NaiveMapper16(benchmark::State& state) { NaiveRows<std::uint16_t>(state, kRgb565); }
void BM_NaiveMapper32(benchmark::State& state) { NaiveRows<std::uint32_t>(state, kXrgb); }
void BM_Memcpy16(benchmark::State& state) { CopyRows<std::uint16_t>(state); }
void BM_Memcpy32(benchmark::State& state) { CopyRows<std::uint32_t>(state); }
BENCHMARK(BM_WarpSpanC16);
BENCHMARK(BM_WarpSpanC16BF);
BENCHMARK(BM_WarpSpanC32);
BENCHMARK(BM_WarpSpanC32BF);
BENCHMARK(BM_WarpSpanC24);
BENCHMARK(BM_WarpSpanC24BF);
BENCHMARK(BM_NaiveMapper16);
BENCHMARK(BM_NaiveMapper32);
BENCHMARK(BM_Memcpy16);
BENCHMARK(BM_Memcpy32);

// A camera between faces ahead, right and above: three faces share the frame.
warp_fixture::Camera FrameCamera() { return warp_fixture::Camera(-0.5, 0.35, 512.0f, 1024, 768); }

void BM_WarpFrame(benchmark::State& state, CPixelFormat targetFormat, CPixelFormat texelFormat,
                  std::uint32_t flags, std::uint32_t processorClass) {
  std::vector<CMemoryPixelBuffer> faces(6);
  for (CMemoryPixelBuffer& face : faces) {
    face.Create(kFace, kFace, texelFormat);
    if (texelFormat.m_BitsPerPixel == 16) {
      FillPattern<std::uint16_t>(face);
    } else {
      FillPattern<std::uint32_t>(face);
    }
  }
  CMemoryPixelBuffer target(1024, 768, targetFormat);
  CWarpRenderer renderer;
  renderer.m_Target = processorClass;
  const warp_fixture::Camera camera = FrameCamera();
  int drawn = 0;
  for (auto _ : state) {
    drawn = 0;
    renderer.SetViewport(CPixelRect(0, 0, 1023, 767));
    renderer.SetRenderTarget(&target);
    renderer.SetZBuffer(nullptr);
    renderer.BeginScene(0);
    for (int f = 0; f < 6; ++f) {
      renderer.SetTexture(&faces[f]);
      renderer.SetDepthTexture(nullptr);
      renderer.SelectRoutines(WarpFlag::kPanorama | flags);
      drawn += warp_fixture::EmitFace(camera, f) ? 1 : 0;
    }
    renderer.EndScene();
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = drawn;
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}

// Each class forced, once per routine it has: P5 and MMX ignore the filter and draw 32-bit
// texels with the portable spans or not at all, the K6-3D ignores the filter, and the K7 is the
// K6-3D but for its filtered spans.
BENCHMARK_CAPTURE(BM_WarpFrame, C_16, kRgb565, kRgb565, 0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, C_16BF, kRgb565, kRgb565, WarpFlag::kFiltered, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, C_32, kXrgb, kXrgb, 0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, C_32BF, kXrgb, kXrgb, WarpFlag::kFiltered, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, P5_16, kRgb565, kRgb565, 0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, MMX_16, kRgb565, kRgb565, 0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, PII_16, kRgb565, kRgb565, 0, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, PII_16BF, kRgb565, kRgb565, WarpFlag::kFiltered, 8)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, PII_32, kXrgb, kXrgb, 0, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, PII_32BF, kXrgb, kXrgb, WarpFlag::kFiltered, 8)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, K6_16, kRgb565, kRgb565, 0, 16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, K6_32, kXrgb, kXrgb, 0, 16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, K7_16BF, kRgb565, kRgb565, WarpFlag::kFiltered, 64)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, P4_16, kRgb565, kRgb565, 0, 128)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, P4_16BF, kRgb565, kRgb565, WarpFlag::kFiltered, 128)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, P4_32, kXrgb, kXrgb, 0, 128)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WarpFrame, P4_32BF, kXrgb, kXrgb, WarpFlag::kFiltered, 128)
    ->Unit(benchmark::kMicrosecond);

void BM_SdlConvertFrame(benchmark::State& state) {
  std::vector<std::uint32_t> from(1024 * 768, 0x00336699);
  std::vector<std::uint16_t> to(1024 * 768);
  for (auto _ : state) {
    SDL_ConvertPixels(1024, 768, SDL_PIXELFORMAT_ARGB8888, from.data(), 1024 * 4,
                      SDL_PIXELFORMAT_RGB565, to.data(), 1024 * 2);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(BM_SdlConvertFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
