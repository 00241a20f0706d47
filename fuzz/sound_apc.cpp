// APC sound sources, loaded whole and streamed.
#include <cstdint>

#include "fuzz/support/limits.h"
#include "fuzz/support/sound_source.h"

// The bounds, in bytes a byte of input and a floor: one allocation, PCM of 4 bytes a code byte,
// plus the seconds a cut file is granted; the heap held at once, the file and its PCM at once.
QZR_FUZZ_LIMITS(.maxLength = 1 << 18, .largest = {8, 4 << 20}, .live = {16, 8 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DriveSoundSource<ApcSource>(kSoundFormatApc, "SND\\Test.APC", data, size, kLimits);
  return 0;
}
