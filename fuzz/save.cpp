// Save files through the save store: the input as the player's slots 0 and 1 and as the
// temporary save, listed, selected (thumbnail shown) and loaded. A load reads every record
// before it applies any; without a script host the first one is refused, as a script state
// per input would cost more than the whole reader (the globals it sets are kept by the state).
#include <cstdint>

#include "core/save_manager.h"
#include "engine/core.h"
#include "framework/pixel_buffer.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"
#include "scriptapi/script_save_manager.h"
#include "tests/support/core_test_peer.h"

namespace {

// A 64 x 48 screen: thumbnails of 16 x 12 keep the runs quick.
CSaveManager& Store() {
  static CScriptSaveManager* store = [] {
    fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
    CCore& core = *CCore::GetInstance();
    CDisplayFacts facts = core.Display();
    facts.m_ScreenWidth = 64;
    facts.m_ScreenHeight = 48;
    facts.m_ScreenFormat = CPixelFormat(kPixelFormatX8R8G8B8);
    CCoreTestPeer::SetDisplay(core, facts);
    CCoreTestPeer::SetInstallPath(core, (folder.Root() / "install").string());
    auto* made = new CScriptSaveManager();
    made->Create(20, 0.25f);
    return made;
  }();
  return *store;
}

}  // namespace

// The bounds, in bytes a byte of input and a floor: one allocation, a thumbnail and records, no
// more than their bytes; the heap held at once, a load's records and the thumbnail.
QZR_FUZZ_LIMITS(.maxLength = 1 << 18, .largest = {16, 1 << 20}, .live = {16, 1 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CSaveManager& store = Store();
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  const fuzz::CBoundedRun run(kLimits, size);
  for (const char* file : {"Users/P/Save.000", "Users/P/Save.001", "install/Save.tmp"}) {
    folder.PutOutside(file, data, size);
  }
  store.UpdateText("P");
  for (std::int32_t slot : {0, 1}) {
    store.IsEmpty(slot);
    store.SelectGame(slot);
    store.LoadGame(slot);
  }
  store.LoadGame(-1);
  return 0;
}
