// The text bank: loaded by name over an earlier bank, then every id asked near the ones it
// holds.
#include <cstdint>
#include <string>

#include "core/string_manager.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"

// The bounds, in bytes a byte of input and a floor: one allocation, the table and the texts, no
// more than their bytes; the heap held at once, the bank and the one it replaces.
QZR_FUZZ_LIMITS(.maxLength = 1 << 17, .largest = {8, 1 << 20}, .live = {16, 1 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  const fuzz::InputEntry entry = folder.PutInput("TXT\\Bank.txt", data, size);
  const fuzz::CBoundedRun run(kLimits, entry.size);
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
