// WAV sound sources, loaded whole and streamed.
#include <cstdint>

#include "fuzz/support/limits.h"
#include "fuzz/support/sound_source.h"

namespace {
// Inputs up to the first number; no one allocation beyond the second times the input's size and the
// third: the data chunk the file holds.
constexpr fuzz::Limits kLimits{1 << 18, 4, 1 << 20};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::UseLimits(kLimits, argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DriveSoundSource<WavSource>(kSoundFormatWav, "SND\\Test.WAV", data, size, kLimits);
  return 0;
}
