// HNM movies with their sound through a Sound-library stream, as the game plays them: the
// header's timing and frame count and the first sound chunk size the stream, and each block
// the offline output consumes presents a frame. Time moves on a manual clock, so the stream's
// block requests run here. The movie is read from memory or, in the archive form, through the
// player's archive source.
#include <cstdint>
#include <vector>

#include "fuzz/support/limits.h"
#include "fuzz/support/movie_input.h"
#include "media/hnm/hnm_picture.h"
#include "media/hnm/hnm_player.h"
#include "media/sound/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/system/timer.h"

namespace {

CSoundManager* OpenLibrary(platform::OfflineAudioSystem& system) {
  platform::SetAudioSystem(&system);
  system.AddDevice({false, {}, "Primary Sound Driver", "offline"});
  auto* manager = new CSoundManager();
  if (manager->Initialize(kSoundLibraryVersion, 0) != 1 ||
      manager->Open(7, manager->GetDevice(0),
                    kSmOpen2D | kSmNoPollingThread | kSmTimerNotifications) != 1) {
    return nullptr;
  }
  return manager;
}

}  // namespace

// The bounds, in bytes a byte of input and a floor: one allocation, pictures as for hnm; sound
// blocks of at most a second; the heap held at once, pictures and target as for hnm, and the
// stream's blocks.
QZR_FUZZ_LIMITS(.maxLength = 1 << 17, .largest = {4096, 16 << 20}, .live = {8192, 32 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::ManualClock clock;
  static platform::OfflineAudioSystem system;
  static CSoundManager* const manager = OpenLibrary(system);
  if (manager == nullptr) return 0;
  fuzz::CMovieInput input(data, size);
  const fuzz::CBoundedRun run(kLimits, input.Entry().size);
  CHnmPlayer player;
  if (player.Init(kHnmLibraryVersion, 0, manager, nullptr) != kHnmOk) return 0;
  if (!input.Open(player, hnm::kPixel32)) return 0;
  const std::uint64_t pixels =
      std::uint64_t(player.GetOutputWidth()) * std::uint64_t(player.GetOutputHeight());
  if (pixels > 0 && pixels <= (1u << 16)) {
    std::vector<std::uint8_t> target(pixels * 4);
    player.Play(target.data(), kHnmOutputMemory, nullptr, 4);
    // About a second of output, in the 5 ms slices the library's cue timer checks.
    for (int i = 0; i < 200 && player.IsRunning(); ++i) {
      system.Render(110);
      clock.Advance(5);
    }
  }
  player.Close();
  player.Destroy();
  return 0;
}
