// The text bank: loaded by name over an earlier bank, then every id asked near the ones it
// holds.
#include <cstdint>
#include <string>

#include "core/string_manager.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"

namespace {
// Inputs up to the first number; no one allocation beyond the second times the input's size and the
// third: the table and the texts, no more than their bytes.
constexpr fuzz::Limits kLimits{1 << 17, 8, 1 << 20};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::UseLimits(kLimits, argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  const fuzz::CBoundedRun run(kLimits, size);
  folder.Put("TXT\\Bank.txt", data, size);
  CStringManager bank;
  if (!bank.Load(folder.Files(), "TXT\\Bank.txt")) return 0;
  bank.Load(folder.Files(), "TXT\\Bank.txt");  // the same records again overwrite
  std::string text, sound;
  for (std::uint32_t id : {0u, 1u, 2u, 3u, 100u, 0xFFFFFFFFu}) {
    bank.GetText(id);
    bank.GetTexts(id, text, sound);
  }
  return 0;
}
