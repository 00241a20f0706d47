#pragma once
// The reference loops the pixel work is measured against, on buffers of the same size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

inline void CopyBytes(benchmark::State& state, std::size_t bytes) {
  std::vector<std::uint8_t> from(bytes, 1);
  std::vector<std::uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

inline void SetBytes(benchmark::State& state, std::size_t bytes) {
  std::vector<std::uint8_t> to(bytes);
  for (auto _ : state) {
    std::memset(to.data(), 0x33, bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
