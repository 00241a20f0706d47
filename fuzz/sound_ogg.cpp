// OGG sound sources, loaded whole and streamed.
#include <cstdint>

#include "fuzz/support/sound_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DriveSoundSource<OggSource>(kSoundFormatOgg, "SND\\Test.OGG", data, size);
  return 0;
}
