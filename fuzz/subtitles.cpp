// Subtitles in both forms the movie player reads, loaded by name and asked for the text at
// times around every entry.
#include "media/subtitles.h"

#include <cstdint>

#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"

namespace {
// Inputs up to the first number; no one allocation beyond the second times the input's size and the
// third: entries of a few bytes each.
constexpr fuzz::Limits kLimits{1 << 17, 64, 1 << 20};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::UseLimits(kLimits, argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  const fuzz::CBoundedRun run(kLimits, size);
  folder.Put("MOVIES\\Movie.srt", data, size);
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
