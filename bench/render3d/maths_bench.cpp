// Points carried between spaces, the work of the transform stages: a frame's ToWorld (quaternion
// turn, scale, offset), RotateVector alone and a C3DTransform, each against a plain loop of nine
// products and three sums over the same 4096 points. Each ratio benchmark times both loops in
// every iteration; a ratio of 1.5 means the engine's loop takes 1.5 times as long.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "render3d/frame.h"
#include "render3d/matrix.h"

namespace {

constexpr std::size_t kPoints = 4096;

struct Points {
  std::vector<C3DVector> in, out;
  Points() : in(kPoints), out(kPoints) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    for (C3DVector& p : in) p = {coordinate(rng), coordinate(rng), coordinate(rng)};
  }
};

// The reference: a row-major 3x3 matrix and a translation, written out by hand.
void PlainAffine(const float (&m)[9], const float (&t)[3], const std::vector<C3DVector>& in,
                 std::vector<C3DVector>& out) {
  for (std::size_t i = 0; i < in.size(); ++i) {
    const C3DVector& p = in[i];
    out[i] = {m[0] * p.x + m[1] * p.y + m[2] * p.z + t[0],
              m[3] * p.x + m[4] * p.y + m[5] * p.z + t[1],
              m[6] * p.x + m[7] * p.y + m[8] * p.z + t[2]};
  }
}

template <class Engine>
void Ratio(benchmark::State& state, Engine engine, const char* counter) {
  using Clock = std::chrono::steady_clock;
  Points points;
  const C3DMatrix rotation(CQuaternion({1, 2, 3}, 0.7f));
  float m[9];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r * 3 + c] = rotation.m[r][c];
  }
  const float t[3] = {1, 2, 3};
  Clock::duration ours{}, reference{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    engine(points.in, points.out);
    benchmark::DoNotOptimize(points.out.data());
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    PlainAffine(m, t, points.in, points.out);
    benchmark::DoNotOptimize(points.out.data());
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    ours += t1 - t0;
    reference += t2 - t1;
  }
  state.counters[counter] = std::chrono::duration<double>(ours).count() /
                            std::chrono::duration<double>(reference).count();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
}

void BM_FrameToWorld(benchmark::State& state) {
  const float scale = 2.0f;
  C3DFrame parent(*RootFrame, {4, 5, 6}, CQuaternion({0, 1, 0}, 0.3f), scale);
  C3DFrame frame(parent, {1, 2, 3}, CQuaternion({1, 2, 3}, 0.7f), scale);
  Ratio(
      state,
      [&](const std::vector<C3DVector>& in, std::vector<C3DVector>& out) {
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = frame.ToWorld(in[i]);
      },
      "toworld_vs_plain");
}

void BM_RotateVector(benchmark::State& state) {
  const CQuaternion q({1, 2, 3}, 0.7f);
  Ratio(
      state,
      [&](const std::vector<C3DVector>& in, std::vector<C3DVector>& out) {
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = RotateVector(q, in[i]);
      },
      "rotate_vs_plain");
}

void BM_TransformBetweenFrames(benchmark::State& state) {
  const float two = 2.0f, three = 3.0f;
  C3DFrame from(*RootFrame, {4, 5, 6}, CQuaternion({0, 1, 0}, 0.3f), two);
  C3DFrame to(*RootFrame, {1, 2, 3}, CQuaternion({1, 2, 3}, 0.7f), three);
  C3DTransform transform;
  transform.SetBetweenFrames(from, to, 7);
  Ratio(
      state,
      [&](const std::vector<C3DVector>& in, std::vector<C3DVector>& out) {
        for (std::size_t i = 0; i < in.size(); ++i) {
          out[i] = transform.m_Translation + transform.m_Matrix.Transform(in[i]);
        }
      },
      "transform_vs_plain");
}

BENCHMARK(BM_FrameToWorld);
BENCHMARK(BM_RotateVector);
BENCHMARK(BM_TransformBetweenFrames);

}  // namespace
