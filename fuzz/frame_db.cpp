// The frame database (.db): a file, opened as the renderer opens it, is read whole or refused
// with the "invalid .db file" exception.
#include <cstdint>
#include <istream>
#include <memory>

#include "framework/exceptions.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"
#include "world/frame_database.h"

// The bounds, in bytes a byte of input and a floor: one allocation, arrays and lists, a few times
// their bytes in the file; the heap held at once, the tables together as they stand loaded, at
// most the format's own cost of a byte (kFrameDbMemoryPerFileByte, a table of the smallest
// records), with the bytes the reader and the stream hold ahead of the records.
QZR_FUZZ_LIMITS(.maxLength = 1 << 18, .largest = {16, 1 << 20},
                .live = {kFrameDbMemoryPerFileByte + 4, 1 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  const fuzz::InputEntry entry = folder.PutInput("db\\Test.db", data, size);
  const fuzz::CBoundedRun run(kLimits, entry.size);
  const std::unique_ptr<std::istream> stream =
      folder.Files().OpenStream("db\\Test.db", std::ios::in | std::ios::binary);
  if (!stream) return 0;
  CFrameDatabase database;
  try {
    database.Load(*stream);
  } catch (const Morwen::CException&) {
    // the reader's clean refusal
  }
  return 0;
}
