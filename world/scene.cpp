#include "world/scene.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <new>
#include <optional>
#include <set>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/frame_input.h"
#include "core/level_file_reader.h"
#include "framework/directdraw_window.h"
#include "framework/log.h"
#include "framework/program_clock.h"
#include "framework/script_calls.h"
#include "media/sound_manager_ex.h"
#include "platform/system/format_text.h"
#include "render3d/geometry.h"
#include "script/script_manager.h"
#include "ui/interface.h"
#include "vyx/vyx.h"
#include "world/decor.h"
#include "world/face_blocks.h"
#include "world/log_named.h"
#include "world/spw_item.h"
#include "world/view_item.h"
#include "world/view_item_record.h"
#include "world/warp_item.h"
#include "world/zone_item.h"

namespace {

// The name after a three-letter hover prefix, as "%s" reads it: leading blanks skipped, up to
// the next blank.
std::string HoverName(const std::string& hover) {
  std::size_t at = 3;
  while (at < hover.size() && std::isspace(static_cast<unsigned char>(hover[at]))) ++at;
  std::size_t end = at;
  while (end < hover.size() && !std::isspace(static_cast<unsigned char>(hover[end]))) ++end;
  return hover.substr(at, end - at);
}

// The six faces locked for reading and writing while the lock lives.
class FaceLocks {
 public:
  explicit FaceLocks(const std::array<CPixelBuffer*, 6>& faces) {
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (faces[i] != nullptr) {
        m_Locks[i].emplace(*faces[i],
                           PixelBufferFlag::kLockedSource | PixelBufferFlag::kLockedDestination);
      }
    }
  }

 private:
  std::array<std::optional<CPixelBufferLock>, 6> m_Locks;
};

}  // namespace

CScene::CScene() = default;

CScene::~CScene() {
  if (!IsRetired()) CScene::Destroy();
}

bool CScene::Create(CDecor* decor, const char* name, const char* scriptFile, float value) {
  if (!CModule::Create(name, scriptFile, value)) {
    WriteLog("Erreur( CScene \\ Create ):Erreur appel fonction de base !\n");
    return false;
  }
  m_LastUpdate = -1;
  m_Decor = decor;
  return true;
}

void CScene::AddItem(ItemRecord* record) {
  m_Records.push_back(record);
  m_ItemsChanges.Changed();
}

void CScene::SendProgress(const char* command, const char* value) {
  CEngineInterface* engine = InstalledEngine();
  if (engine != nullptr && engine->GetCurInterface() != nullptr) {
    engine->GetCurInterface()->OnCommand(command, value);
  }
}

void CScene::FileItem(const ItemRecord& record, CItem* item) {
  m_ItemsChanges.Changed();
  switch (item->GetType()) {
    case kItemSpw:
      if (auto* sprite = dynamic_cast<CSpwItem*>(item)) {
        m_Sprites.push_back(sprite);
        return;
      }
      break;
    case kItemView:
      if (auto* view = dynamic_cast<CViewItem*>(item)) {
        m_Views[record.m_Name] = view;
        return;
      }
      break;
    case kItemWarp:
    case kItemFixedView:
      if (auto* view = dynamic_cast<CSceneItem*>(item)) {
        m_ViewItem = view;
        BindViewItem();
        return;
      }
      break;
    default:
      break;
  }
  m_Others.push_back(item);
}

void CScene::Unfile(CItem* item) {
  m_ItemsChanges.Changed();
  std::erase(m_Sprites, item);
  std::erase(m_Others, item);
  if (m_ViewItem == item) {
    m_ViewItem = nullptr;
    BindViewItem();
  }
  std::erase_if(m_Views, [item](const auto& entry) { return entry.second == item; });
}

void CScene::BindViewItem() {
  // Sprites draw into the view item and zones test the mouse through it: an ignored panorama is
  // deleted, and the one that comes back is a new object.
  for (CSpwItem* sprite : m_Sprites) sprite->SetViewItem(m_ViewItem);
  for (CItem* other : m_Others) {
    if (auto* zone = dynamic_cast<CZoneItem*>(other)) zone->SetViewItem(m_ViewItem);
  }
}

bool CScene::CreateItems() {
  const std::string count = FormatText("%d", static_cast<int>(m_Records.size()));
  SendProgress("SetProgressBarRange", count.c_str());
  CEngineInterface& engine = Engine();
  for (ItemRecord* record : m_Records) {
    if (engine.IsIgnoredItem(record->m_Name.c_str())) {
      if (record->m_Item != nullptr) {
        Unfile(record->m_Item);
        Retire(record->m_Item);
        record->m_Item = nullptr;
      }
    } else if (record->m_Item == nullptr && record->m_LoadedRecord != nullptr) {
      CItem* item = record->m_LoadedRecord->Create(this);
      if (item == nullptr) {
        LogNamed("Erreur( CScene \\ CreateItems ) : Erreur creation item %s !\n",
                 record->m_Name.c_str());
      } else {
        record->m_Item = item;
        FileItem(*record, item);
      }
    }
    SendProgress("UpdateProgressBar", "1");
  }
  SendProgress("CloseProgressBar", count.c_str());
  return true;
}

bool CScene::ReleaseItems() {
  m_Sprites.clear();
  m_Others.clear();
  m_Views.clear();
  m_ViewItem = nullptr;
  m_ItemsChanges.Changed();
  for (ItemRecord* record : m_Records) {
    Retire(record->m_Item);
    record->m_Item = nullptr;
  }
  Spw_FlushComp();
  return true;
}

void CScene::Destroy() {
  CModule::Destroy();
  ReleaseItems();
  for (ItemRecord* record : m_Records) {
    CItem::Destroyer(record->m_TypeName.c_str(), record->m_LoadedRecord, this);
    delete record;
  }
  m_Records.clear();
  m_ItemsChanges.Changed();
}

void CScene::Activate() {
  m_LastUpdate = -1;
  m_SoundManager = m_Decor != nullptr ? m_Decor->m_SoundManager : nullptr;
  if (m_SoundManager == nullptr) {
    WriteLog("Erreur( CScene \\ Activate ):Erreur pointeur de sound-manager invalide !\n");
    return;
  }
  m_SoundManager->SetScriptHandle(m_ScriptId);
  CreateItems();
  // The scene's own decor: whenever a decor activates its current scene it is the engine's
  // current decor too.
  std::set<std::string> keys;
  for (const CSpwItem* sprite : m_Sprites) keys.insert(sprite->GetSpriteKey());
  std::erase_if(m_Decor->m_SpriteStates,
                [&keys](const auto& entry) { return keys.count(entry.first) == 0; });
  for (CSpwItem* sprite : m_Sprites) sprite->RestoreAnimState(m_Decor);
  if (!m_Decor->m_SoundSetStarted) {
    m_Decor->m_SoundSet.Create(m_SoundManager);
    m_Decor->m_SoundSetStarted = true;
  }
  m_SoundSet.Create(m_SoundManager);
  m_Active = true;
  // The engine's manager: a scene without a script has none of its own, and the manager says so.
  Engine().Scripts().InitializeScript(m_ScriptId);
}

bool CScene::Deactivate() {
  // The zone or sprite under the mouse is this scene's: it hears its leave from here, and the
  // next scene starts with nothing hovered instead of telling its own script of this one's.
  SendFocusReset();
  Engine().SetPreviousHover({});
  for (CSpwItem* sprite : m_Sprites) sprite->SaveAnimState(m_Decor);
  m_SoundSet.Destroy(m_SoundManager);
  Engine().Scripts().UnInitializeScript(m_ScriptId);
  if (m_SoundManager != nullptr) m_SoundManager->SetScriptHandle(-1);
  ReleaseItems();
  m_SoundManager = nullptr;
  m_Active = false;
  return true;
}

void CScene::SortSprites(const C3DFrame& reference) {
  const C3DVector from = reference.GetPosition(*RootFrame);
  auto distance = [&from](const CSpwItem* sprite) {
    C3DFrame frame;
    sprite->GetFrame(frame);
    return std::sqrt((frame.GetPosition(*RootFrame) - from).LengthSquared());
  };
  // Stable, so sprites at the same distance keep their order from frame to frame, and without the
  // buffer a stable sort allocates: an insertion sort, which finds them nearly in order each frame.
  for (std::size_t i = 1; i < m_Sprites.size(); ++i) {
    CSpwItem* const sprite = m_Sprites[i];
    const float away = distance(sprite);
    std::size_t at = i;
    for (; at > 0 && away < distance(m_Sprites[at - 1]); --at) m_Sprites[at] = m_Sprites[at - 1];
    m_Sprites[at] = sprite;
  }
}

void CScene::SendFocusReset() {
  CEngineInterface& engine = Engine();
  const std::string hover = engine.Input().GetPreviousHover();
  const bool sprite = hover.compare(0, 3, "SPW") == 0;
  if (!sprite && hover.compare(0, 3, "ZCN") != 0) return;
  const std::string name = HoverName(hover);
  if (name.empty()) return;
  CItem* item = FindItem(name.c_str());
  if (item == nullptr) return;
  // Forgotten before the handler runs: a handler that leaves the scene hears it once.
  engine.SetPreviousHover({});
  if (item->GetScriptId() != -1) {
    if (sprite) {
      engine.Scripts().SpriteNotifyScript(item->GetScriptId(), name.c_str(), false, false);
    } else {
      engine.Scripts().ZoneClicNotifyScript(item->GetScriptId(), name.c_str(), false, false);
    }
  }
}

void CScene::Update(std::int32_t time) {
  CEngineInterface& engine = Engine();
  // The items' handlers and the script may end this scene or its items: the frame ends as soon
  // as either happens.
  const std::uint32_t mark = m_ItemsChanges.Mark();
  const auto goesOn = [&](auto call) {
    return LivesOn(*this, call) && !m_ItemsChanges.ChangedSince(mark);
  };
  // The panorama's view frame in every kind of scene: a fixed scene's own view frame is the
  // default one, and its draw sorts again from its camera when it has one.
  SortSprites(CWarpItem::Statics().m_Camera.m_Frame);
  for (ItemRecord* record : m_Records) {
    if (record->m_Item != nullptr && record->m_Item->GetType() == kItemWarp) {
      if (!goesOn([&] { record->m_Item->Update(time); })) return;
    }
  }
  if (engine.Input().FocusResetRequested()) {
    const bool on = goesOn([this] { SendFocusReset(); });
    engine.SetFocusReset(false);
    if (!on) return;
  }
  engine.SetHoverClaim({});
  // The lists themselves, as the records above: a handler that changes them moves the count, and
  // the walk ends before it reads them again.
  for (CSpwItem* sprite : m_Sprites) {
    if (sprite->m_UsesBank != 0) continue;
    if (!goesOn([&] { sprite->Update(time); })) return;
  }
  for (ItemRecord* record : m_Records) {
    CItem* item = record->m_Item;
    if (item != nullptr && item->GetType() != kItemSpw && item->GetType() != kItemWarp) {
      if (!goesOn([&] { item->Update(time); })) return;
    }
  }
  for (CSpwItem* sprite : m_Sprites) {
    if (sprite->m_UsesBank == 0) continue;
    if (!goesOn([&] { sprite->Update(time); })) return;
  }
  if (m_ScriptManager != nullptr && m_ScriptId != -1) {
    const std::int32_t elapsed = m_LastUpdate == -1 ? 0 : ElapsedMs(time, m_LastUpdate);
    const auto update = [&] {
      m_ScriptManager->ScriptUpdate(m_ScriptId, static_cast<std::uint32_t>(elapsed));
    };
    if (!LivesOn(*this, update)) return;
  }
  engine.CarryHoverClaim();
  m_SoundSet.Update(m_SoundManager, time);
  m_LastUpdate = time;
}

void CScene::Draw() {
  CEngineInterface& engine = Engine();
  if (engine.IgnoredItemsChanged()) {
    CreateItems();
    engine.ClearIgnoredItemsChanged();
  }
}

void CScene::RestoreDisplay() { Refresh(); }

void CScene::Refresh() {
  for (ItemRecord* record : m_Records) {
    if (record->m_Item != nullptr) {
      record->m_Item->RestoreDisplay();
    } else {
      WriteLog("Erreur( CScene \\ Refresh ):Erreur pointeur de warp invalide !\n");
    }
  }
}

CItem* CScene::FindItem(const char* name) {
  if (name == nullptr) return nullptr;
  for (CSpwItem* sprite : m_Sprites) {
    if (sprite->GetName() == name) return sprite;
  }
  if (m_ViewItem != nullptr && m_ViewItem->GetName() == name) return m_ViewItem;
  for (CItem* item : m_Others) {
    if (item->GetName() == name) return item;
  }
  return nullptr;
}

CViewItem* CScene::FindView(const std::string& name) const {
  const auto found = m_Views.find(name);
  return found != m_Views.end() ? found->second : nullptr;
}

CWarpItem* CScene::GetWarpItem() const { return dynamic_cast<CWarpItem*>(m_ViewItem); }

CSpwItem* CScene::FindSprite(const char* name) const {
  if (name == nullptr) return nullptr;
  for (CSpwItem* sprite : m_Sprites) {
    if (sprite->GetName() == name) return sprite;
  }
  return nullptr;
}

bool CScene::PlayAnimSprite(const char* sprite, const char* animation, std::int32_t start) {
  CSpwItem* item = FindSprite(sprite);
  if (item == nullptr) {
    LogNamed("Erreur( CScene \\ PlayAnimSprite ):Erreur Animation introuvable (%s %s) !\n",
             sprite != nullptr ? sprite : "", animation != nullptr ? animation : "");
    return false;
  }
  item->PlayAnim(animation, start, 1);
  return true;
}

std::int32_t CScene::StopAnimSprite(const char* sprite) {
  CSpwItem* item = FindSprite(sprite);
  if (item == nullptr) {
    WriteLog("Erreur( CScene \\ StopAnimSprite ):Erreur Animation introuvable !\n");
    return -1;
  }
  return item->StopAnimNotify();
}

bool CScene::PauseAnimSprite(const char* sprite, bool pause) {
  CSpwItem* item = FindSprite(sprite);
  if (item == nullptr) {
    WriteLog("Erreur( CScene \\ PauseAnimSprite ):Erreur Animation introuvable !\n");
    return false;
  }
  item->m_Paused = pause;
  return true;
}

const CSM3DParams* CScene::FindSpriteAnimSound(const char* spriteKey, const char* animation) {
  if (spriteKey == nullptr) return nullptr;
  for (CSpwItem* sprite : m_Sprites) {
    if (sprite->GetSpriteKey() == spriteKey) return sprite->FindAnimSoundParams(animation);
  }
  return nullptr;
}

const C3DCamera* CScene::GetSceneCamera() {
  if (!m_CameraLookedUp) {
    m_CameraLookedUp = true;
    m_SceneCamera = m_Decor != nullptr ? m_Decor->FindCamera(m_Name.c_str()) : nullptr;
  }
  return m_SceneCamera;
}

C3DFrame* CScene::GetViewFrame() {
  static C3DFrame frame;
  return &frame;
}

// Panoramic scenes.

void CWarpScene::Draw() {
  if (m_Kind != kPanorama) return;
  CScene::Draw();
  CWarpStatics& s = CWarpItem::Statics();
  CWarpItem* warp = GetWarpItem();
  const CEngineInterface& engine = Engine();
  const bool software = !engine.Display().m_HardwareRendering;
  if (warp != nullptr) {
    if (s.m_CubeCamera != nullptr) {
      CCubeCamera& cube = *s.m_CubeCamera;
      cube.m_Camera.m_Frame.SetPosition(*RootFrame, GetViewFrame()->GetPosition(*RootFrame));
      for (std::int32_t i = 0; i < std::int32_t{CPanoramaCube::kFaces}; ++i) {
        cube.SelectFace(i);
        const CCameraRect seen = ProjectCameraRect(cube.m_Camera, s.m_Camera);
        warp->m_FaceRects[i] = {seen.m_Rect.m_Top, seen.m_Rect.m_Bottom, seen.m_Rect.m_Right,
                                seen.m_Rect.m_Left, seen.m_Valid != 0};
      }
    }
    SortSprites(*GetViewFrame());
  }
  auto drawBackToFront = [this](std::int32_t usesBank) {
    for (auto sprite = m_Sprites.rbegin(); sprite != m_Sprites.rend(); ++sprite) {
      if ((*sprite)->m_UsesBank == usesBank) (*sprite)->OnPaint();
    }
  };
  // Without a panorama there is nothing for the SPW sprites to paint into.
  if (warp != nullptr) {
    if (software) {
      for (CSpwItem* sprite : m_Sprites) sprite->Prepare();
      {
        FaceLocks locks(s.m_SoftFaces);
        SaveFaceBlocks(s.m_BlockSave, s.m_SoftFaces, warp->DirtyRegions());
      }
      drawBackToFront(0);
      warp->OnPaint();
    } else {
      warp->OnPaint();
      drawBackToFront(0);
    }
  }
  drawBackToFront(1);
  for (CItem* item : m_Others) item->OnPaint();
  if (warp != nullptr && software) {
    std::optional<CPixelBufferLock> screen;
    if (BackBuffer.GetInterface() != nullptr) {
      screen.emplace(BackBuffer, PixelBufferFlag::kLockedDestination);
    }
    {
      FaceLocks locks(s.m_SoftFaces);
      RestoreFaceBlocks(s.m_BlockSave, s.m_SoftFaces, warp->DirtyRegions());
    }
    for (CSpanRegion& region : warp->DirtyRegions()) region.Clear();
  }
}

bool CWarpScene::SetView(const char* view, std::int32_t smooth) {
  const CViewItem* found = view != nullptr ? FindView(view) : nullptr;
  if (found == nullptr) {
    WriteLog("Erreur( CScene \\ View ):Erreur view introuvable !\n");
    return false;
  }
  bool turned = false;
  if (CWarpItem* warp = GetWarpItem()) {
    const CViewItem::LoadedRecord& payload = found->Payload();
    CWarpView record;
    record.m_Orientation = payload.m_Orientation;
    record.m_Position = payload.m_Position;
    record.m_Fov = payload.m_Fov;
    warp->GoToView(record, smooth != 0);
    turned = true;
  }
  // The view chooses where the camera looks; the scene's own number where it stands.
  const FoundFrame frame = m_Decor != nullptr ? m_Decor->FindWarpFrame(m_Name) : FoundFrame{};
  if (frame.m_Found) {
    GetViewFrame()->SetPosition(*RootFrame, frame.m_Frame.GetPosition(*RootFrame));
  } else {
    WriteLog("Erreur( CScene \\ SetView ):frame du warp introuvable !\n");
  }
  return turned;
}

C3DFrame* CWarpScene::GetViewFrame() { return &CWarpItem::Statics().m_Camera.m_Frame; }

bool CWarpScene::IsViewSettled() {
  const CWarpItem* warp = GetWarpItem();
  return warp == nullptr || !warp->IsMoving();
}

void CWarpScene::SetCurCamera(const CQuaternion& orientation, const C3DVector& position,
                              float fieldOfView) {
  if (m_ViewItem == nullptr) return;
  CWarpStatics& s = CWarpItem::Statics();
  s.m_Control.SetOrientation(*RootFrame, orientation);
  s.m_Control.SetPosition(*RootFrame, position);
  s.m_Camera.SetFov(fieldOfView, -1, -1, 4, 3);
  C3DFrame& view = s.m_Camera.m_Frame;
  view.SetOrientation(*RootFrame, CQuaternion::Slerp(view.GetOrientation(*RootFrame),
                                                     s.m_Control.GetOrientation(*RootFrame), 1.0f));
}

void CWarpScene::GetTranslation(C3DVector& position) {
  if (m_ViewItem != nullptr) position = GetViewFrame()->GetPosition(*RootFrame);
}

float CWarpScene::GetFOV() {
  return m_ViewItem != nullptr ? CWarpItem::Statics().m_Camera.m_Fov : 0.0f;
}

void CWarpScene::GetOrientation(CQuaternion& orientation) {
  if (m_ViewItem != nullptr) orientation = GetViewFrame()->GetOrientation(*RootFrame);
}

void CWarpScene::GetCamera(CQuaternion& orientation, C3DVector& position, float& fieldOfView) {
  GetTranslation(position);
  fieldOfView = GetFOV();
  GetOrientation(orientation);
}

// Fixed scenes.

void CFixedScene::Draw() {
  CScene::Draw();
  if (m_ViewItem != nullptr) m_ViewItem->OnPaint();
  if (const C3DCamera* camera = GetSceneCamera()) SortSprites(camera->m_Frame);
  for (auto sprite = m_Sprites.rbegin(); sprite != m_Sprites.rend(); ++sprite) {
    (*sprite)->Prepare();
    (*sprite)->OnPaint();
  }
  for (CItem* item : m_Others) item->OnPaint();
}

// Reading.

bool CSceneLoader::Create(std::uint32_t file, std::string& name, CScene*& scene, CDecor* decor) {
  CLevelFileReader reader(file);
  return Create(reader, name, scene, decor);
}

bool CSceneLoader::Create(CLevelFileReader& reader, std::string& name, CScene*& scene,
                          CDecor* decor) {
  CLevelFileReader::Record place(reader, "CSceneLoader \\ Create", "scene");
  std::int32_t type = 0;
  if (!reader.ReadI32(type)) {
    WriteLog("Erreur( CScene \\ Create ):Erreur type de scene !\n");
    return false;
  }
  if (type == CScene::kFixed) {
    scene = new (std::nothrow) CFixedScene();
  } else {
    scene = new (std::nothrow) CWarpScene();
  }
  if (scene == nullptr) {
    WriteLog("Erreur( CScene \\ Create ):Erreur allocation objet scene impossible !\n");
    return false;
  }
  scene->m_Kind = type;
  std::string script;
  // The record has no length of its own: past a name refused with its bytes there, nothing of
  // this scene or of the records after it could be found.
  const bool named = reader.ReadString(name);
  place.Name(name);
  if (!named || !reader.ReadString(script)) return false;
  std::int32_t bits = 0;
  if (!reader.ReadI32(bits)) {
    WriteLog("Erreur( CScene \\ Create ):Erreur lecture volume d'ambiance !\n");
    return false;
  }
  float value = std::bit_cast<float>(bits);
  if (!(value >= 0.0f)) value = 0.0f;
  if (!scene->Create(decor, name.c_str(), script.c_str(), value)) {
    WriteLog("Erreur( CScene \\ Create ):Erreur création scéne !\n");
    return false;
  }
  std::uint32_t count = 0;
  reader.ReadU32(count);
  // A count beyond the records there reads on to the file's end, where the record it claims
  // next is said, with the count.
  for (std::uint32_t i = 0; i < count; ++i) {
    const CLevelFileReader::Counted counted(reader, "item", i, count);
    if (!reader.More()) break;
    auto* record = new (std::nothrow) ItemRecord();
    if (record == nullptr) {
      WriteLog("Erreur( CScene \\ Create ):Erreur allocation structre ITEM !\n");
      return false;
    }
    const std::uint64_t before = reader.Position();
    if (!CItem::Create(reader, record)) {
      WriteLog("Erreur( CSceneLoader \\ Create ):Erreur lecture item !\n");
      delete record;
      // A record whose end is unknown: what follows could only be misread, as after a scene's
      // own name refused. A record that read nothing (no loader at all) would be read again at
      // each count.
      if (reader.Lost() || (!reader.Cut() && reader.Position() == before)) return false;
      continue;
    }
    scene->AddItem(record);
  }
  return type == CScene::kNoSoundSet || scene->m_SoundSet.Read(reader);
}
