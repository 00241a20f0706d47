// OGG sound sources, loaded whole and streamed.
#include <cstdint>

#include "fuzz/support/limits.h"
#include "fuzz/support/sound_source.h"

namespace {
// Inputs up to the first number; no one allocation beyond the second times the input's size and the
// third: PCM of the packets present: 1024 frames of 4 bytes for 2 bytes at the seeds' long block.
constexpr fuzz::Limits kLimits{1 << 18, 4096, 16 << 20};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::UseLimits(kLimits, argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DriveSoundSource<OggSource>(kSoundFormatOgg, "SND\\Test.OGG", data, size, kLimits);
  return 0;
}
