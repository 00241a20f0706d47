// HNM movies from memory: header, frame index, then played into a memory target with the
// frame timer on a manual clock, so every frame's picture and audio chunks are decoded.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/support/limits.h"
#include "media/hnm/hnm_picture.h"
#include "media/hnm/hnm_player.h"
#include "platform/system/timer.h"

namespace {
// Inputs up to the first number; no one allocation beyond the second times the input's size and the
// third: pictures of at most 512 pixels a byte of the frames, 4 bytes a pixel.
constexpr fuzz::Limits kLimits{1 << 18, 4096, 8 << 20};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::UseLimits(kLimits, argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::ManualClock clock;
  const fuzz::CBoundedRun run(kLimits, size);
  // A block of exactly the input's length, so a read past it is caught.
  std::vector<std::uint8_t> movie(data, data + size);
  CHnmPlayer player;
  if (!player.SetSource(2, nullptr, movie.size())) return 0;
  if (player.Open(reinterpret_cast<const char*>(movie.data()), hnm::kPixel32) != kHnmOk) return 0;
  const std::uint64_t pixels =
      std::uint64_t(player.GetOutputWidth()) * std::uint64_t(player.GetOutputHeight());
  if (pixels > 0 && pixels <= (1u << 20)) {
    std::vector<std::uint8_t> target(pixels * 4);
    if (player.Play(target.data(), kHnmOutputMemory, nullptr, 4) == kHnmOk) {
      const int frames = player.GetFrameCount() < 24 ? player.GetFrameCount() : 24;
      for (int i = 0; i < frames + 2 && player.IsRunning(); ++i) clock.Advance(40);
    }
  }
  player.Close();
  return 0;
}
