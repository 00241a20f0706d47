// config.ini through the profile reader: the keys the game reads, and keys cut at every
// buffer size.
#include "platform/files/profile.h"

#include <cstdint>

#include "fuzz/support/limits.h"
#include "fuzz/support/memory_file.h"

namespace {
// Inputs up to the first number; no one allocation beyond the second times the input's size and the
// third: lines of the file.
constexpr fuzz::Limits kLimits{1 << 16, 8, 1 << 20};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::UseLimits(kLimits, argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CMemoryFile file(data, size);
  if (!file.Ok()) return 0;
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
