// Level files through the level reader: the decors, their scenes and every item record, whose
// payloads the registered item loaders read (warp, sprite, zone, view, fixed view).
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"
#include "world/fixed_view_item.h"
#include "world/level.h"
#include "world/spw_item.h"
#include "world/view_item.h"
#include "world/warp_item.h"
#include "world/zone_item.h"

namespace {
// Inputs up to the first number; no one allocation beyond the second times the input's size and the
// third: strings and records, a few times their bytes.
constexpr fuzz::Limits kLimits{1 << 18, 16, 1 << 20};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return fuzz::UseLimits(kLimits, argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  static const bool registered = CWarpItem::Register() && CSpwItem::Register() &&
                                 CZoneItem::Register() && CViewItem::Register() &&
                                 CFixedViewItem::Register();
  if (!registered) return 0;
  const fuzz::CBoundedRun run(kLimits, size);
  folder.Put("LVL\\Test.lvl", data, size);
  std::string name;
  CLevel* made = nullptr;
  CLevel::Create("LVL\\Test.lvl", name, made);
  std::unique_ptr<CLevel> level(made);
  return 0;
}
