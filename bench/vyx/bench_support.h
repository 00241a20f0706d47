#pragma once
// What the sprite library's benchmarks share: the screen formats and loading a file from memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vyx/vyx.h"

namespace vyxbench {

inline VyxPixelFormat FormatOf(bool wide) {
  return wide ? VyxPixelFormat{2, 16, 0, 8, 0, 0, 0, 0} : VyxPixelFormat{0, 11, 3, 5, 2, 0, 3, 0};
}

// Loads and converts a sprite file held in memory, through the file callbacks.
inline std::vector<std::uint8_t> Load(const std::string& file, bool spw) {
  static const std::string* current;
  static std::size_t at;
  current = &file;
  at = 0;
  auto open = [](const char*, void*) -> intptr_t { return 1; };
  auto read = [](intptr_t, void* buffer, uint32_t count, void*) -> uint32_t {
    const std::size_t n = count ? count : current->size() - at;
    std::memcpy(buffer, current->data() + at, n);
    at += n;
    return static_cast<uint32_t>(n);
  };
  auto close = [](intptr_t, void*) -> int32_t { return 1; };
  Vyx_FileFonction(open, read, close, nullptr);
  std::vector<std::uint8_t> body(file.size() - 8);
  const int32_t result = spw ? Spw_Load("bench", body.data()) : Vyx_Load("bench", body.data());
  if (result != VYX_OK) std::abort();
  return body;
}

// The reference of the drawing benchmarks: 256 x 256 pixels copied row by row into a
// 640 x 480 target.
template <class Pixel>
void CopyRows(benchmark::State& state) {
  constexpr int kSize = 256;
  std::vector<Pixel> source(kSize * kSize, 1);
  std::vector<Pixel> screen(640 * 480);
  for (auto _ : state) {
    for (int y = 0; y < kSize; ++y) {
      std::memcpy(&screen[(100 + y) * 640 + 100], &source[y * kSize], kSize * sizeof(Pixel));
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kSize * kSize *
                          static_cast<std::int64_t>(sizeof(Pixel)));
}

}  // namespace vyxbench
