// Fill rate of the software triangle drawer: a full-screen 1024 x 768 quad into a 5:6:5 target
// with a 16-bit depth buffer, perspective-textured from a 256 x 256 texture, against a plain
// scalar scanline rasteriser drawing the same triangles (scanline_reference.h), timed in turn in
// every iteration: drawer_over_reference is the drawer's time over the reference's. The same
// screen tiled with small quads weighs the set-up of triangles and rows against their pixels. A
// memcpy of the target's bytes shows the memory's own pace.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/device3d/triangle_drawer.h"
#include "scanline_reference.h"

namespace {

using namespace platform;

constexpr std::uint32_t kWidth = 1024, kHeight = 768, kTexture = 256;

struct Scene {
  Scene() : target(kWidth * kHeight * 2), depth(kWidth * kHeight * 2), texels(kTexture * kTexture) {
    for (std::uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (i * 2654435761u);
    targetImage = {target.data(), std::int32_t(kWidth * 2), kWidth, kHeight,
                   RgbPixelFormat(16, 0xF800, 0x7E0, 0x1F)};
    DDPixelFormat depthFormat;
    depthFormat.flags = DDPF_ZBUFFER;
    depthFormat.bitCount = 16;
    depthFormat.mask2 = 0xFFFF;
    depthImage = {depth.data(), std::int32_t(kWidth * 2), kWidth, kHeight, depthFormat};
    DDPixelFormat argb = RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    argb.flags |= DDPF_ALPHAPIXELS;
    argb.mask4 = 0xFF000000;
    textureImage = {reinterpret_cast<std::uint8_t*>(texels.data()), std::int32_t(kTexture * 4),
                    kTexture, kTexture, argb};
    // A slanted quad: the top edge twice as far as the bottom one, so 1/w varies.
    AddQuad(0, 0, float(kWidth), float(kHeight), 2, 1);
    states = RasterStates::Defaults();
    states.textures[0] = &textureImage;
    states.render[std::uint32_t(D3DRenderState::kCullMode)] = D3DCull::kNone;
    // Every frame draws at the depth the last one left: all of it passes the test.
    states.render[std::uint32_t(D3DRenderState::kZFunction)] = D3DCompare::kLessEqual;
    FillDepth(depthImage, {0, 0, kWidth, kHeight}, 1.0f);
  }
  // The screen as a grid of side x side quads, each slanted like the full-screen one and showing
  // a texture's worth of texels, at fractional corners as a scene's faces lie.
  explicit Scene(float side) : Scene() {
    quad.clear();
    for (float y = 0.25f; y + side <= float(kHeight); y += side) {
      for (float x = 0.25f; x + side <= float(kWidth); x += side) {
        AddQuad(x, y, x + side, y + side, 1.25f, 1);
      }
    }
  }
  void AddQuad(float x0, float y0, float x1, float y1, float wTop, float wBottom) {
    const float w[4] = {wTop, wTop, wBottom, wBottom};
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i : {0, 1, 2, 0, 2, 3}) {
      TransformedVertex v;
      v.x = xs[i];
      v.y = ys[i];
      v.z = 0.5f;
      v.rhw = 1.0f / w[i];
      v.diffuse = 0x80FFFFFF;
      v.u = us[i];
      v.v = vs[i];
      quad.push_back(v);
    }
  }
  void Draw() {
    DrawTriangleList(states, targetImage, &depthImage, {0, 0, kWidth, kHeight}, quad.data(),
                     std::uint32_t(quad.size()));
  }

  std::vector<std::uint8_t> target, depth;
  std::vector<std::uint32_t> texels;
  RasterImage targetImage, depthImage, textureImage;
  std::vector<TransformedVertex> quad;
  RasterStates states;
};

void BM_MemcpyTarget(benchmark::State& state) {
  std::vector<std::uint8_t> from(kWidth * kHeight * 2, 1), to(kWidth * kHeight * 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The same quad drawn by the reference into buffers of its own.
struct Reference {
  explicit Reference(const Scene& scene, scanline::Mode mode)
      : pixels(kWidth * kHeight), depth(kWidth * kHeight, 0xFFFF), mode(mode) {
    target = {pixels.data(),        depth.data(), kWidth, kHeight, scene.texels.data(), 8,
              scene.quad[0].diffuse};
    for (const TransformedVertex& v : scene.quad) {
      corners.push_back({v.x, v.y, v.z, v.rhw, v.u, v.v});
    }
  }
  void Draw() {
    for (std::size_t i = 0; i + 3 <= corners.size(); i += 3) {
      scanline::DrawTriangle(target, corners[i], corners[i + 1], corners[i + 2], mode);
    }
  }
  std::vector<std::uint16_t> pixels, depth;
  scanline::Mode mode;
  scanline::Target target;
  std::vector<scanline::Vertex> corners;
};

void Run(benchmark::State& state, Scene& scene, scanline::Mode mode) {
  Reference reference(scene, mode);
  using Clock = std::chrono::steady_clock;
  Clock::duration drawer{}, plain{};
  for (auto _ : state) {
    auto start = Clock::now();
    scene.Draw();
    benchmark::DoNotOptimize(scene.target.data());
    benchmark::ClobberMemory();
    drawer += Clock::now() - start;
    start = Clock::now();
    reference.Draw();
    benchmark::DoNotOptimize(reference.pixels.data());
    benchmark::ClobberMemory();
    plain += Clock::now() - start;
  }
  state.counters["drawer_over_reference"] = double(drawer.count()) / double(plain.count());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_NearestWithDepth(benchmark::State& state) {
  Scene scene;
  Run(state, scene, scanline::Mode::kNearest);
}

void BM_NearestWithDepthSmallQuads(benchmark::State& state) {
  Scene scene(16.0f);
  Run(state, scene, scanline::Mode::kNearest);
}

void BM_Bilinear(benchmark::State& state) {
  Scene scene;
  scene.states.stages[0][std::uint32_t(D3DStageState::kMagnificationFilter)] = D3DFilter::kLinear;
  Run(state, scene, scanline::Mode::kBilinear);
}

void BM_AlphaBlended(benchmark::State& state) {
  Scene scene;
  scene.states.render[std::uint32_t(D3DRenderState::kAlphaBlendEnable)] = 1;
  scene.states.render[std::uint32_t(D3DRenderState::kSourceBlend)] = D3DBlend::kSourceAlpha;
  scene.states.render[std::uint32_t(D3DRenderState::kDestinationBlend)] =
      D3DBlend::kInverseSourceAlpha;
  scene.states.stages[0][std::uint32_t(D3DStageState::kAlphaOperation)] = D3DOperation::kModulate;
  scene.states.stages[0][std::uint32_t(D3DStageState::kAlphaArgument2)] = D3DArgument::kDiffuse;
  Run(state, scene, scanline::Mode::kAlphaBlended);
}

BENCHMARK(BM_MemcpyTarget)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestWithDepth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestWithDepthSmallQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bilinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaBlended)->Unit(benchmark::kMicrosecond);

}  // namespace
