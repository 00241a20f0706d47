// HNM movies from memory or, in the archive form, through the player's archive source: header,
// frame index, then played into a memory target with the frame timer on a manual clock, so every
// frame's picture and audio chunks are decoded.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/support/limits.h"
#include "fuzz/support/movie_input.h"
#include "media/hnm/hnm_picture.h"
#include "media/hnm/hnm_player.h"
#include "platform/system/timer.h"

// The bounds, in bytes a byte of input and a floor: one allocation, pictures of at most 512 pixels
// a byte of the frames, 4 bytes a pixel; the heap held at once, the player's pictures and the
// target at once.
QZR_FUZZ_LIMITS(.maxLength = 1 << 18, .largest = {4096, 8 << 20}, .live = {8192, 16 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::ManualClock clock;
  fuzz::CMovieInput input(data, size);
  const fuzz::CBoundedRun run(kLimits, input.Entry().size);
  CHnmPlayer player;
  if (!input.Open(player, hnm::kPixel32)) return 0;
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
