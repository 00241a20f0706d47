// APC sound sources, loaded whole and streamed.
#include <cstdint>

#include "fuzz/support/limits.h"
#include "fuzz/support/sound_source.h"

namespace {
// Inputs up to the first number; no one allocation beyond the second times the input's size and the
// third: PCM of 4 bytes a code byte, plus the seconds a cut file is granted.
constexpr fuzz::Limits kLimits{1 << 18, 8, 4 << 20};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::UseLimits(kLimits, argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DriveSoundSource<ApcSource>(kSoundFormatApc, "SND\\Test.APC", data, size, kLimits);
  return 0;
}
