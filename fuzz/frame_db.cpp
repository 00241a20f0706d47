// The frame database (.db): a file is read whole or refused with the "invalid .db file"
// exception.
#include <cstdint>
#include <sstream>
#include <string>

#include "framework/exceptions.h"
#include "fuzz/support/limits.h"
#include "world/frame_database.h"

namespace {
// Inputs up to the first number; no one allocation beyond the second times the input's size and the
// third: arrays and lists, a few times their bytes in the file.
constexpr fuzz::Limits kLimits{1 << 18, 16, 1 << 20};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::UseLimits(kLimits, argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  const fuzz::CBoundedRun run(kLimits, size);
  CFrameDatabase database;
  try {
    database.Load(stream);
  } catch (const Morwen::CException&) {
    // the reader's clean refusal
  }
  return 0;
}
