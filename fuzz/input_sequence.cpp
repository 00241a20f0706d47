// Input-recorder sequences: a file replayed through the data files into the key and mouse
// state, with the clock jumping so that every event falls due.
#include <cstdint>

#include "framework/input_recorder.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"

namespace {
std::uint32_t g_Now = 0;
}

// The bounds, in bytes a byte of input and a floor: one allocation, the events, a few times their
// 16-byte records; the heap held at once, the events.
QZR_FUZZ_LIMITS(.maxLength = 1 << 16, .largest = {8, 1 << 20}, .live = {8, 1 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  static const bool ready = [&folder] {
    SetDataFileAccess(CDataFileAccess::Of(folder.Files()));
    SetRecorderClock([] { return g_Now; });
    return true;
  }();
  (void)ready;
  const fuzz::InputEntry entry = folder.PutInput("SEQ\\Test.seq", data, size);
  const fuzz::CBoundedRun run(kLimits, entry.size);
  g_Now = 0;
  CInputRecorder recorder;
  recorder.PlaySequence("SEQ\\Test.seq");
  // Steps of 2^26 ms reach every 32-bit event time within 64 frames.
  for (int frame = 0; frame < 80 && recorder.IsPlaying(); ++frame) {
    recorder.Update(16);
    g_Now += frame < 16 ? 40u : (1u << 26);
  }
  recorder.Stop();
  return 0;
}
