// Subtitles in both forms the movie player reads, loaded by name and asked for the text at
// times around every entry.
#include "media/subtitles.h"

#include <cstdint>

#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"

// The bounds, in bytes a byte of input and a floor: one allocation, entries of a few bytes each;
// the heap held at once, the entries.
QZR_FUZZ_LIMITS(.maxLength = 1 << 17, .largest = {64, 1 << 20}, .live = {64, 1 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  const fuzz::InputEntry entry = folder.PutInput("MOVIES\\Movie.srt", data, size);
  const fuzz::CBoundedRun run(kLimits, entry.size);
  CSrtSubTitleReader srt;
  CSubTitleReader frames;
  for (CSubTitleReader* reader : {static_cast<CSubTitleReader*>(&srt), &frames}) {
    reader->SetFileManager(&folder.Files());
    if (!reader->Load("MOVIES\\Movie.srt")) continue;
    for (const SubTitleEntry& entry : reader->Entries()) {
      reader->GetText(entry.start);
      reader->GetText(entry.end + 0.01f);
    }
    reader->Rewind();
    reader->GetText(-1.0f);
    reader->GetText(1e9f);
  }
  return 0;
}
