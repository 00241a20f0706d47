// The APC codec itself: the header read, the whole image decoded into a block of the size it
// announces, and the stream decoded by frames of changing counts within the input's end.
#include <cstdint>
#include <vector>

#include "fuzz/support/limits.h"
#include "media/sound/adpcm.h"

// The bounds, in bytes a byte of input and a floor: one allocation, PCM of 4 bytes a code byte,
// plus the seconds a cut file is granted; the heap held at once, the input's copy and the PCM it
// decodes to, with the frames' block.
QZR_FUZZ_LIMITS(.maxLength = 1 << 16, .largest = {8, 4 << 20}, .live = {16, 4 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Adpcm_Init(kAdpcmLibraryVersion) == kAdpcmOk;
  if (!ready || size < kApcHeaderSize) return 0;
  const fuzz::CBoundedRun run(kLimits, size);
  // A block of exactly the input's length, so a read past it is caught.
  const std::vector<std::uint8_t> file(data, data + size);
  std::uint32_t pcmSize = 0, frequency = 0;
  std::int32_t stereo = 0;
  // The size a whole load is made of: the samples missing from a cut file decode as silence.
  if (Adpcm_GetApcImageInfo(file.data(), file.size(), &pcmSize, &frequency, &stereo) == kAdpcmOk) {
    std::vector<std::uint8_t> pcm(pcmSize);
    Adpcm_DecodeApc(file.data(), file.size(), pcm.data());
  }
  StreamDatas stream;
  if (Adpcm_InitStream(file.data(), &stream) != kAdpcmOk) return 0;
  stream.end = file.data() + file.size();
  std::vector<std::int16_t> frames(2 * 4096);
  const std::uint32_t kCounts[] = {1, 7, 64, 1000, 4096, 3};
  for (int i = 0; i < 256; ++i) {
    std::int16_t* at = frames.data();
    std::uint32_t missing = 0;
    if (Adpcm_DecodeStream(&at, &stream, kCounts[i % 6], &missing) != kAdpcmOk || missing != 0 ||
        stream.next >= stream.end) {
      break;
    }
  }
  return 0;
}
