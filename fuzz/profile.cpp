// config.ini through the profile reader: the keys the game reads, and keys cut at every
// buffer size.
#include "platform/files/profile.h"

#include <cstdint>

#include "fuzz/support/input_file.h"
#include "fuzz/support/limits.h"

// The bounds, in bytes a byte of input and a floor: one allocation, lines of the file; the heap
// held at once, the lines of one read.
QZR_FUZZ_LIMITS(.maxLength = 1 << 16, .largest = {8, 1 << 20}, .live = {8, 1 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CInputFile& file = fuzz::CInputFile::Get();
  if (!file.Write(data, size)) return 0;
  const fuzz::CBoundedRun run(kLimits, size);
  const struct {
    const char* section;
    const char* key;
  } kKeys[] = {{"OPTION", "DEVMODE"}, {"OPTION", "LANGUAGE"}, {"", ""}, {"A", "B"}, {"[", "="}};
  for (const auto& k : kKeys) {
    for (std::size_t bufferSize :
         {std::size_t{0}, std::size_t{1}, std::size_t{8}, platform::kProfileBufferSize}) {
      platform::GetProfileString(k.section, k.key, "default ", file.Path(), bufferSize);
    }
  }
  return 0;
}
