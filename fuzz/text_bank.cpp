// The text bank: loaded by name over an earlier bank, then every id asked near the ones it
// holds.
#include <cstdint>
#include <string>

#include "core/string_manager.h"
#include "fuzz/support/game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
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
