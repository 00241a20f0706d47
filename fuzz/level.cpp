// Level files through the level reader: the decors, their scenes and every item record, whose
// payloads the registered item loaders read (warp, sprite, zone, view, fixed view).
#include "world/level.h"

#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"
#include "world/fixed_view_item.h"
#include "world/spw_item.h"
#include "world/view_item.h"
#include "world/warp_item.h"
#include "world/zone_item.h"

// The bounds, in bytes a byte of input and a floor: one allocation, strings and records, a few
// times their bytes; the heap held at once, the level's items, a few times their records.
QZR_FUZZ_LIMITS(.maxLength = 1 << 18, .largest = {16, 1 << 20}, .live = {16, 1 << 20})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  static const bool registered = CWarpItem::Register() && CSpwItem::Register() &&
                                 CZoneItem::Register() && CViewItem::Register() &&
                                 CFixedViewItem::Register();
  if (!registered) return 0;
  const fuzz::InputEntry entry = folder.PutInput("LVL\\Test.lvl", data, size);
  const fuzz::CBoundedRun run(kLimits, entry.size);
  std::string name;
  CLevel* made = nullptr;
  CLevel::Create("LVL\\Test.lvl", name, made);
  std::unique_ptr<CLevel> level(made);
  return 0;
}
