// OGG sound sources, loaded whole and streamed.
#include <cstdint>

#include "fuzz/support/limits.h"
#include "fuzz/support/sound_source.h"

// The bounds, in bytes a byte of input and a floor: one allocation, PCM of the packets present:
// 1024 frames of 4 bytes for 2 bytes at the seeds' long block; the heap held at once, the PCM and
// the decoder's state.
QZR_FUZZ_LIMITS(.maxLength = 1 << 18, .largest = {4096, 16 << 20}, .live = {8192, 32 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DriveSoundSource<OggSource>(kSoundFormatOgg, "SND\\Test.OGG", data, size, kLimits);
  return 0;
}
