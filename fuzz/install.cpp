// The install description: read by a fresh file manager, which then resolves names through it.
#include <cstdint>
#include <string>

#include "core/file_manager.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"

// The bounds, in bytes a byte of input and a floor: one allocation, the names, a few times their
// text; the heap held at once, the names.
QZR_FUZZ_LIMITS(.maxLength = 1 << 16, .largest = {8, 1 << 20}, .live = {8, 1 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  const fuzz::CBoundedRun run(kLimits, size);
  folder.Put("INS\\Install.ins", data, size);
  CFileManager files;
  folder.Prepare(files);
  if (!files.Init("INS\\Install.ins")) return 0;
  std::string path;
  for (const char* name : {"SCP\\GLOBAL.SCP", "a.txt", "INS\\Install.ins", ""}) {
    files.FindFile(path, name);
    std::uint32_t handle = 0;
    if (files.Open(handle, name, "rb")) files.Close(handle);
  }
  files.Reset();
  return 0;
}
