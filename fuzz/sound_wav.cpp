// WAV sound sources, loaded whole and streamed.
#include <cstdint>

#include "fuzz/support/limits.h"
#include "fuzz/support/sound_source.h"

// The bounds, in bytes a byte of input and a floor: one allocation, the data chunk the file holds;
// the heap held at once, the file and its PCM at once.
QZR_FUZZ_LIMITS(.maxLength = 1 << 18, .largest = {4, 1 << 20}, .live = {8, 2 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DriveSoundSource<WavSource>(kSoundFormatWav, "SND\\Test.WAV", data, size, kLimits);
  return 0;
}
