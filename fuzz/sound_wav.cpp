// WAV sound sources, loaded whole and streamed.
#include <cstdint>

#include "fuzz/support/sound_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DriveSoundSource<WavSource>(kSoundFormatWav, "SND\\Test.WAV", data, size);
  return 0;
}
