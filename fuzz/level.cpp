// Level files through the level reader: the decors, their scenes and every item record, whose
// payloads the registered item loaders read (warp, sprite, zone, view, fixed view). Each input
// is also read as one item's payload, of the type its first byte picks, in a level where a view
// item and the decor's ambience follow it. The item's loader reads the payload as far as its
// fields go, and the next record starts there: where it reads the payload exactly (the record
// read alone in a file of its own ends at the file's end), the level loads with what follows the
// payload whole, the item kept or left out, or it is refused, and a record read out of the
// payload's bytes, or a level that loads without what follows, is a finding. Where it reads past
// the payload or stops short of it, what follows is read from other bytes, said in a line: the
// bounds alone hold. The game folder holds a frame database, "db\A.db", that decors may name
// (by any case of its name): its frames and cameras are one copy, however many name it.
#include "world/level.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "core/file_manager.h"
#include "core/level_file_reader.h"
#include "fuzz/support/game_folder.h"
#include "fuzz/support/limits.h"
#include "render3d/renderer.h"
#include "tools/db_writer.h"
#include "tools/level_writer.h"
#include "ui/item.h"
#include "world/decor.h"
#include "world/fixed_view_item.h"
#include "world/scene.h"
#include "world/spw_item.h"
#include "world/view_item.h"
#include "world/view_item_record.h"
#include "world/warp_item.h"
#include "world/zone_item.h"

// The bounds, in bytes a byte of input and a floor. One allocation: a string, a few times its
// bytes. The heap held at once: what the level's costliest record holds for its bytes (a decor of
// a two-byte name naming a database, world/level.h), and a floor for what every read costs and
// for the one copy of the folder's database; the inputs run to 1 MiB, so that a record a byte
// costlier than the bound passes the floor, and the seeds of the costliest records come within a
// tenth of the bound.
QZR_FUZZ_LIMITS(.maxLength = 1 << 20, .largest = {16, 1 << 20},
                .live = {kLevelHeapPerFileByte, 1 << 18})

namespace {

// A database of frames and cameras, in the folder once; an input's own files forget it.
void PutDatabase(fuzz::CGameFolder& folder) {
  static const bool written = [&] {
    DbFile db;
    for (int i = 0; i < 64; ++i) {
      FrameDbFrame frame;
      frame.Name = "warp" + std::to_string(100 + i);
      db.frames.emplace_back("k" + std::to_string(100 + i), DbFrameRecord(frame, 11));
    }
    FrameDbCamera camera;
    camera.Name = "Warp_1";
    db.cameras = DbManyEntries(16, DbCameraRecord(camera));
    const std::string bytes = BuildDb(db);
    folder.Put("db\\A.db", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    CCoreTestPeer::SetRenderer(*CCore::GetInstance(), std::make_unique<C3DRenderer>());
    return true;
  }();
  (void)written;
  CCore::GetInstance()->Files().AddFile("db\\A.db", CFileManager::kLooseLocation, 0);
}

// The payload in a scene between nothing and a view item "after", the decor's ambience after
// the scene; a level read otherwise stops the run.
void ReadAsPayload(fuzz::CGameFolder& folder, std::uint8_t pick, std::string_view payload) {
  static const char* const kTypes[] = {"CWarpItem", "CSpwItem", "CZoneItem", "CViewItem",
                                       "CFixedViewItem"};
  const ItemRecordFixture item =
      MakeItemRecord("item", kTypes[pick % std::size(kTypes)], std::string(payload));
  SceneFixture record;
  record.name = "s";
  record.items = {item, MakeItemRecord("after", "CViewItem",
                                       BuildViewItemPayload("after", {0, 0, 0, 1, 0, 0, 0, 1}))};
  DecorFixture decor;
  decor.name = "d";
  decor.scenes = {record};
  decor.sounds.entries = {{"wav\\after.wav"}};
  const std::string bytes = BuildLevel({"level", {decor}, {}});
  const fuzz::InputEntry entry = folder.PutInput(
      "LVL\\Item.lvl", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  // The record alone: whether its loader reads its payload exactly.
  const std::string alone = BuildItemRecord(item);
  folder.Put("LVL\\Alone.lvl", reinterpret_cast<const std::uint8_t*>(alone.data()), alone.size());
  bool exact = false;
  {
    CFileManager& files = CCore::GetInstance()->Files();
    std::uint32_t handle = 0;
    if (files.Open(handle, "LVL\\Alone.lvl", "rb")) {
      CLevelFileReader reader(handle);
      ITEM read;
      CItem::Create(reader, &read);
      exact = !reader.Cut() && !reader.Lost() && reader.Position() == alone.size();
    }
    files.Close(handle);
  }
  const fuzz::CBoundedRun run(kLimits, entry.size);
  std::string name;
  CLevel* made = nullptr;
  const bool read = CLevel::Create("LVL\\Item.lvl", name, made);
  std::unique_ptr<CLevel> level(made);
  if (!read || !exact) return;
  const CDecor* found = level->FindDecor("d");
  const CScene* scene = found != nullptr ? found->FindScene("s") : nullptr;
  if (level->Decors().size() != 1 || scene == nullptr || found->Scenes().size() != 1 ||
      scene->Records().empty() || scene->Records().size() > 2 ||
      found->m_SoundSet.m_Entries.size() != 1 ||
      found->m_SoundSet.m_Entries.front().m_Name != "wav\\after.wav") {
    __builtin_trap();
  }
  const ItemRecord& after = *scene->Records().back();
  const auto* view = after.m_LoadedRecord != nullptr
                         ? after.m_LoadedRecord->Get<CViewItem::LoadedRecord>()
                         : nullptr;
  if (after.m_Name != "after" || after.m_TypeName != "CViewItem" || view == nullptr ||
      view->m_Name != "after") {
    __builtin_trap();
  }
  if (scene->Records().size() == 2 && scene->Records().front()->m_Name != "item") __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::CGameFolder& folder = fuzz::CGameFolder::Get();
  static const bool registered = CWarpItem::Register() && CSpwItem::Register() &&
                                 CZoneItem::Register() && CViewItem::Register() &&
                                 CFixedViewItem::Register();
  if (!registered) return 0;
  {
    const fuzz::InputEntry entry = folder.PutInput("LVL\\Test.lvl", data, size);
    PutDatabase(folder);
    const fuzz::CBoundedRun run(kLimits, entry.size);
    std::string name;
    CLevel* made = nullptr;
    CLevel::Create("LVL\\Test.lvl", name, made);
    std::unique_ptr<CLevel> level(made);
  }
  if (size != 0) {
    ReadAsPayload(folder, data[0],
                  std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  return 0;
}
