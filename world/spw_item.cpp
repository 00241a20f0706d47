/*
 * Turns a "CSpwItem" payload into sprite items and runs them. The loader walks the payload into an
 * SpwItemLoadData, filing each animation under its name and moving its transitions onto one shared
 * list. Creater then builds an item for a scene that has a view item; the item keeps pointers into
 * that loaded record and an iterator to its current animation rather than copies. The file's
 * extension picks the path: an SPW file is painted into the panorama and hit-tested on the cube
 * faces, while any other file is drawn and hit-tested as a sprite bank on the screen. Playing,
 * stopping and script notification all work on the record the current iterator names.
 */
#include "world/spw_item.h"

#include <cstring>
#include <new>

#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/level_file_reader.h"
#include "framework/exceptions.h"
#include "framework/log.h"
#include "framework/script_calls.h"
#include "render3d/camera.h"
#include "render3d/renderer.h"
#include "script/script_manager.h"
#include "world/decor.h"
#include "world/frame_database.h"
#include "world/item_record_layout.h"
#include "world/scene.h"
#include "world/sprite_anim_sounds.h"
#include "world/spw_item_record.h"
#include "world/warp_item.h"

// With the default rate of 15, PeriodOf gives a period of 66 ms (1000 / 15 = 66.67, truncated).
bool CSpwItem::s_Enabled = true;
std::int32_t CSpwItem::s_Rate = 15;

namespace {

// The parts in the order an animation plays them: start, loop, end.
struct Part {
  // Member pointers let one loop or lookup reach the fields of whichever part it is given.
  SpwPart part;
  bool SpwAnimRecord::*has;
  std::int32_t SpwAnimRecord::*first;
  std::int32_t SpwAnimRecord::*last;
  bool SpwAnimRecord::*notify;
};
// PartOf indexes this table by the part's number minus 1, so the order must stay start, loop, end
// to match the enum values 1, 2, 3.
constexpr Part kParts[] = {
    {SpwPart::kStart, &SpwAnimRecord::m_HasStart, &SpwAnimRecord::m_StartFirst,
     &SpwAnimRecord::m_StartLast, &SpwAnimRecord::m_NotifyStart},
    {SpwPart::kLoop, &SpwAnimRecord::m_HasLoop, &SpwAnimRecord::m_LoopFirst,
     &SpwAnimRecord::m_LoopLast, &SpwAnimRecord::m_NotifyLoop},
    {SpwPart::kEnd, &SpwAnimRecord::m_HasEnd, &SpwAnimRecord::m_EndFirst, &SpwAnimRecord::m_EndLast,
     &SpwAnimRecord::m_NotifyEnd},
};

// The fields of a part; null for no part.
const Part* PartOf(SpwPart part) {
  // For example, kLoop (2) gives kParts[1], while kNone or an unlisted number such as 7 gives
  // null.
  return IsPart(part) ? &kParts[static_cast<std::int32_t>(part) - 1] : nullptr;
}

// The first part present; none without parts.
SpwPart FirstPart(const SpwAnimRecord& record) {
  // The table's order decides: an animation with only a loop and an end part begins in its loop.
  for (const Part& part : kParts) {
    if (record.*part.has) return part.part;
  }
  return SpwPart::kNone;
}

// Only an extension of exactly ".spw" after the last slash counts, compared without case.
// "a/b.SPW" gives true, "dir.spw/x" gives false because its dot comes before the slash, and
// ".spwx" gives false by its length.
bool IsSpwFile(const std::string& file) {
  const std::size_t slash = file.find_last_of("\\/");
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string extension = file.substr(dot);
  return extension.size() == 4 && (extension[1] | 0x20) == 's' && (extension[2] | 0x20) == 'p' &&
         (extension[3] | 0x20) == 'w';
}

// An animation as its record reads, before the loaded record files it under its name.
struct SpwAnimationRead : SpwAnimRecord {
  // The name and transitions are held apart from the record because File moves them into the map
  // key and the shared list.
  std::string m_Name;
  SpwTransitionList m_Transitions;
};

// The loaded record's animations as the payload's list of them.
struct SpwAnimationsRead {
  using value_type = SpwAnimationRead;
  SpwItemLoadData& m_Data;
};

// The loaded record as the payload's description walks it.
struct SpwItemRead {
  // References, so the field walk writes straight into the loaded record.
  std::string& m_Name;
  std::string& m_File;
  SpwAnimationsRead m_Animations;
  bool& m_Interactive;
  std::int32_t& m_Behaviour;
  std::string& m_InitialAnimation;
};

}  // namespace

// A later animation of a name replaces the earlier one; each transition's source is the name its
// animation is filed under, so that the name is kept once.
template <>
struct ReadInto<SpwAnimationsRead> {
  SpwAnimationRead m_Element;
  void File(SpwAnimationsRead& list) {
    SpwItemLoadData& data = list.m_Data;
    SpwAnimationRead& read = m_Element;
    const SpwAnimRecord& record = read;
    // try_emplace moves the name only when it inserts, so on a duplicate the key already in the
    // map stays as it is.
    auto [it, added] = data.m_Animations.try_emplace(std::move(read.m_Name), record);
    if (!added) {
      // The replacement copies the new sounds pointer over the old one, so the earlier record's
      // sounds are deleted here; otherwise nothing would own them.
      delete it->second.m_Sounds;
      it->second = record;
    }
    // Map nodes never move, so a pointer to the key stays valid as other animations are added.
    for (SpwTransition& transition : read.m_Transitions) transition.m_Source = &it->first;
    // splice moves the list nodes without copying them, so each m_Source pointer set just above
    // survives the move.
    data.m_Transitions.splice(data.m_Transitions.end(), read.m_Transitions);
  }
};

// For example, kEnd gives m_EndFirst, while kNone gives the record's current m_Frame.
std::int32_t SpwAnimRecord::PartFirst(SpwPart part) const {
  const Part* fields = PartOf(part);
  return fields != nullptr ? this->*fields->first : m_Frame;
}

SpwItemLoadData::~SpwItemLoadData() {
  // The transitions go to CSpriteAnimMap::Forget before the list that holds them is destroyed.
  CSpriteAnimMap::Forget(m_Transitions);
  // Each record's sounds belong to this loaded record, so they are deleted here exactly once.
  for (auto& [name, record] : m_Animations) delete record.m_Sounds;
}

CSpwItem::CSpwItem() : CItem(kItemSpw) {}

CSpwItem::~CSpwItem() {
  // A retired item is not reset a second time.
  if (!IsRetired()) CSpwItem::Reset();
}

bool CSpwItem::SetFPS(std::int32_t rate) {
  // Only the low byte counts, read as signed. 15 is accepted; 300 is taken as 44 (0x2C); 0x1FF
  // reads as -1 and is refused.
  const auto low = static_cast<std::int8_t>(rate & 0xFF);
  if (low < 1) return false;
  s_Rate = low;
  return true;
}

std::int32_t CSpwItem::PeriodOf(std::int32_t rate) {
  // For example, a rate of 15 gives 66 and 1000 gives 1, while a rate of 0 or below gives 0, which
  // means no stepping.
  return rate < 1 ? 0 : std::int32_t(1000.0 * (1.0 / double(rate)));
}

bool CSpwItem::Register() {
  return CItem::AddLoader<SpwItemLoadData>("CSpwItem", &Loader, &Creater);
}

bool CSpwItem::Loader(CLevelFileReader& reader, SpwItemLoadData& data) {
  // Counts beyond the bytes: the records stop where the file ends (and the item is refused
  // then), so no count reserves anything; a negative transition count reads none.
  SpwItemRead read{data.m_Name,        data.m_File,      {data},
                   data.m_Interactive, data.m_Behaviour, data.m_InitialAnimation};
  CLevelFieldReader fields(reader);
  WalkSpriteItem(fields, read);
  // Always true, whatever the walk managed to read.
  return true;
}

CItem* CSpwItem::Creater(SpwItemLoadData& data, CModule* owner) {
  // Scenes hand themselves as the owner of the items they create.
  auto* scene = dynamic_cast<CScene*>(owner);
  // The scene's view item is required because SetViewItem derives the SPW warp target from it.
  if (scene == nullptr || scene->GetViewItem() == nullptr) return nullptr;
  auto* item = new (std::nothrow) CSpwItem();
  if (item == nullptr) return nullptr;
  item->SetViewItem(scene->GetViewItem());
  item->SetScene(scene);
  // Name, file and period reach Create only after the view item and scene are set; a failed Create
  // retires the item.
  if (!item->Create(data.m_Name.c_str(), data.m_File.c_str(), PeriodOf(s_Rate))) {
    Retire(item);
    return nullptr;
  }
  item->SetScriptId(scene->GetScriptId());
  // These point into the loaded record, so the record must outlive the item.
  item->m_Animations = &data.m_Animations;
  item->m_Transitions = &data.m_Transitions;
  // An initial animation name that is not in the map leaves the item with no current animation.
  item->m_Current = data.m_Animations.find(data.m_InitialAnimation);
  item->m_HasCurrent = item->m_Current != data.m_Animations.end();
  if (item->m_HasCurrent) {
    SpwAnimRecord& record = item->m_Current->second;
    // For an animation with no parts, the mode is kNone and PartFirst(kNone) leaves m_Frame
    // unchanged.
    record.m_Mode = FirstPart(record);
    record.m_Frame = record.PartFirst(record.m_Mode);
  }
  item->m_Interactive = data.m_Interactive;
  item->m_Behaviour = data.m_Behaviour;
  // Sounds are registered for every animation, not only the current one, so a later PlayAnim finds
  // them ready.
  for (auto& [name, record] : data.m_Animations) {
    if (record.m_Sounds == nullptr) continue;
    record.m_Sounds->RegisterSounds(item->SoundManager());
    record.m_Sounds->Setup3D();
  }
  // The track must be loaded before PlaceOnTrack evaluates it.
  item->LoadFrameAndTrack();
  if (item->m_Behaviour != 0) item->SetNotify(true, reinterpret_cast<std::uintptr_t>(scene));
  item->PlaceOnTrack(item->HasCurrent() ? item->m_Current->second.m_Frame : 0);
  return item;
}

void CSpwItem::SetViewItem(CSceneItem* viewItem) {
  // A view item of any type other than warp clears the warp target, which leaves Draw and HitTest
  // on the SPW path without a panorama.
  m_Anim.SetWarpItem(viewItem != nullptr && viewItem->GetType() == kItemWarp
                         ? static_cast<CWarpItem*>(viewItem)
                         : nullptr);
}

bool CSpwItem::Create(const char* name, const char* spriteFile, std::int32_t period) {
  if (spriteFile == nullptr || *spriteFile == 0) return false;
  m_File = spriteFile;
  m_Key = SpriteKeyOf(m_File);
  // Any file not ending in ".spw", with or without an extension, is loaded as a sprite bank.
  m_UsesBank = !IsSpwFile(m_File);
  if (m_UsesBank) {
    if (!m_Bank.Load(spriteFile)) return false;
    m_FrameCount = std::uint32_t(m_Bank.GetFrameCount());
  } else {
    if (!m_Anim.Load(spriteFile)) return false;
    m_FrameCount = m_Anim.GroupCount();
  }
  m_StepTimer = -1;
  // A single frame never steps: with 1 frame a period of 66 becomes 0.
  m_FramePeriod = period != 0 && m_FrameCount > 1 ? period : 0;
  return CItem::Init(name, m_X, m_Y, m_Width, m_Height);
}

bool CSpwItem::LoadFrameAndTrack() {
  // Both are reset first, so any failure below leaves the defaults rather than the values of an
  // earlier load.
  m_Frame = C3DFrame();
  m_Track = C3DAnimTrack();
  CDecor* decor = Decor();
  if (decor == nullptr) return false;
  const std::string key = m_Key.Text();
  const FoundFrame found = decor->FindFrame(key.c_str());
  // A frame found in the decor is used with no track, so PlaceOnTrack then evaluates an empty
  // track.
  if (found.m_Found) {
    m_Frame = found.m_Frame;
    return true;
  }
  CEngineInterface* engine = InstalledEngine();
  if (engine == nullptr || engine->Renderer() == nullptr) return false;
  CFrameDatabase database;
  try {
    if (!LoadFrameDatabase(*engine->Renderer(), key + decor->GetFrameDatabaseName(), database)) {
      return false;
    }
  } catch (const Morwen::CException& error) {
    // A refused database leaves the sprite where it stands rather than ending the game.
    WriteLog("Erreur( CSpwItem \\ LoadFrameAndTrack ) : %s !\n", error.what());
    return false;
  }
  // Only the database's first animation becomes the track.
  if (database.Animations.empty()) return false;
  FrameDbAnimation::CopyToTrack(database.Animations.begin()->second, m_Track);
  return true;
}

void CSpwItem::PlaceOnTrack(std::int32_t frame) {
  C3DAnimTrack::Evaluate(m_Track, float(frame), m_Frame, 0);
  m_Position3D = m_Frame.GetPosition(*RootFrame);
}

CDecor* CSpwItem::Decor() const { return m_Scene != nullptr ? m_Scene->GetDecor() : nullptr; }

CSoundManagerEx* CSpwItem::SoundManager() const {
  CDecor* decor = Decor();
  return decor != nullptr ? decor->m_SoundManager : nullptr;
}

void CSpwItem::OnPaint() {
  SpwAnimRecord* record = CurrentAnim();
  if (!IsVisible() || record == nullptr || record->m_Mode == SpwPart::kNone) return;
  if (!m_UsesBank) {
    m_Anim.Draw(record->m_Frame);
    return;
  }
  CPixelBuffer* target = GetTarget();
  if (target == nullptr) return;
  std::int32_t x = 0, y = 0;
  if (m_Positioned) {
    const CEngineInterface* engine = InstalledEngine();
    const float width = engine != nullptr ? float(engine->Display().m_ScreenWidth) : 0.0f;
    const float height = engine != nullptr ? float(engine->Display().m_ScreenHeight) : 0.0f;
    // m_X and m_Y are fractions of the screen: an m_X of 0.5 on an 800-pixel-wide screen gives x =
    // 400. An unpositioned sprite draws at 0,0.
    x = std::int32_t(width * m_X);
    y = std::int32_t(height * m_Y);
  }
  m_Bank.Draw(*target, x, y, record->m_Frame, false);
}

void CSpwItem::Prepare() {
  SpwAnimRecord* record = CurrentAnim();
  // Only the SPW path has face blocks to mark; a bank sprite draws straight onto the screen.
  if (!m_UsesBank && record != nullptr && record->m_Mode != SpwPart::kNone)
    m_Anim.MarkDirty(record->m_Frame);
}

void CSpwItem::SetPosition(float x, float y) {
  CItem::SetPosition(x, y);
  // The pair (-1, -1) marks a sprite as unpositioned; any other pair positions it.
  m_Positioned = x != -1.0f || y != -1.0f;
}

bool CSpwItem::HitTest(std::int32_t x, std::int32_t y) {
  SpwAnimRecord* record = CurrentAnim();
  if (!IsVisible() || !IsEnabled() || record == nullptr) return false;
  if (m_UsesBank) return m_Bank.Collision(x, y, 0, 0, record->m_Frame);
  CWarpStatics& s = CWarpItem::Statics();
  if (m_Anim.Body() == nullptr || m_Anim.GetWarpItem() == nullptr || s.m_CubeCamera == nullptr)
    return false;
  // The screen point is mapped onto a cube face through the warp's cameras, and a negative face
  // means it lands on none.
  const CCubeFacePoint onFace = s.m_CubeCamera->ScreenPointToFace(s.m_Camera, CPixelPoint{x, y});
  if (onFace.m_Face < 0) return false;
  const VyxPoint point{onFace.m_X, onFace.m_Y};
  return Spw_Collision(m_Anim.Body(), &point, record->m_Frame, onFace.m_Face) != 0;
}

void CSpwItem::SetVisible(bool visible) {
  CItem::SetVisible(visible);
  if (visible) {
    RestoreAnimState(Decor());
    // Only a current animation makes the sprite play again.
    m_HasCurrent = m_Animations != nullptr && m_Current != m_Animations->end();
  } else {
    SaveAnimState(Decor());
    // StopAnim stops the current sounds and clears the current animation, so a hidden sprite
    // neither plays nor sounds.
    StopAnim();
  }
  CItem::SetVisible(visible);
}

void CSpwItem::Reset() {
  m_Anim.Release();
  m_Bank.Free();
  CItem::Reset();
}

const std::string* CSpwItem::CurrentAnimName() const {
  return HasCurrent() ? &m_Current->first : nullptr;
}

SpwAnimRecord* CSpwItem::CurrentAnim() const { return HasCurrent() ? &m_Current->second : nullptr; }

bool CSpwItem::PlayAnim(const char* name, std::int32_t startFrame, std::int32_t resetCounter) {
  if (m_Animations == nullptr) return false;
  // A null name is looked up as the empty string, and an unknown name leaves no current animation.
  m_Current = m_Animations->find(name != nullptr ? name : "");
  m_HasCurrent = m_Current != m_Animations->end();
  if (!m_HasCurrent) return false;
  SpwAnimRecord& record = m_Current->second;
  const SpwPart mode = FirstPart(record);
  if (mode == SpwPart::kNone) {
    // The animation stays current here (m_HasCurrent is true) but plays no part.
    record.m_Mode = SpwPart::kNone;
    return false;
  }
  const Part& part = *PartOf(mode);
  // startFrame is kept only inside the first part. With a part running from 10 to 20, 15 is kept,
  // while 25 and -1 both give 10.
  const bool inside =
      startFrame >= 0 && startFrame >= record.*part.first && startFrame <= record.*part.last;
  record.m_Frame = inside ? startFrame : record.*part.first;
  record.m_Mode = mode;
  if (resetCounter != 0) record.m_LoopCounter = 0;
  PlaceOnTrack(record.m_Frame);
  // Only sounds that play once restart their timer.
  if (record.m_Sounds != nullptr && record.m_Sounds->PlaysOnce()) record.m_Sounds->ResetTimer();
  m_StepTimer = -1;
  m_FirstStep = true;
  return true;
}

bool CSpwItem::PlayAnimKeepTimer(const char* name, std::int32_t startFrame,
                                 std::int32_t resetCounter) {
  const std::int32_t timer = m_StepTimer;
  const bool played = PlayAnim(name, startFrame, resetCounter);
  // The old timer is put back, so the new animation keeps the old one's step timing.
  m_StepTimer = timer;
  m_FirstStep = true;
  return played;
}

void CSpwItem::StopCurrentSounds(SpwAnimRecord& record) {
  if (record.m_Sounds != nullptr) record.m_Sounds->StopSounds(SoundManager());
}

std::int32_t CSpwItem::StopAnim() {
  SpwAnimRecord* record = CurrentAnim();
  if (record == nullptr) return 0;
  StopCurrentSounds(*record);
  // The frame is read before the current animation is cleared, since it comes from that record.
  // With a current animation that is in no part, it is -1.
  const std::int32_t frame = GetCurrentAnimFrame();
  m_Current = m_Animations->end();
  m_HasCurrent = false;
  m_FirstStep = true;
  return frame;
}

std::int32_t CSpwItem::StopAnimNotify() {
  if (const SpwAnimRecord* record = CurrentAnim(); record != nullptr && !m_StopNotifying) {
    m_StopNotifying = true;
    // The name and the flags are copied because a handler may change the map or the record.
    const std::string name = m_Current->first;
    // The flags as they were: a handler may change them.
    const SpwAnimRecord flags = *record;
    for (const Part& part : kParts) {
      // A false Notify means the sprite is gone, so this returns without touching any member.
      if (flags.*part.notify && !Notify(name.c_str(), part.part)) return 0;
    }
    m_StopNotifying = false;
  }
  return StopAnim();
}

template <class Call>
bool CSpwItem::Survives(Call call) {
  CEngineInterface* engine = InstalledEngine();
  // Without an engine there is no call to make, and the sprite counts as surviving.
  if (engine == nullptr) return true;
  return LivesOn(*this, [&] { call(engine->Scripts()); });
}

bool CSpwItem::Notify(const char* animation, SpwPart part) {
  // Copies, so the strings handed to the script do not live in this sprite or its record while the
  // handler runs.
  const std::string name = GetName(), copy = animation;
  return Survives([&](CScriptManager& scripts) {
    scripts.SpriteAnimNotifyScript(GetScriptId(), name.c_str(), copy.c_str(),
                                   part == SpwPart::kStart, part == SpwPart::kLoop,
                                   part == SpwPart::kEnd);
  });
}

bool CSpwItem::NotifySprite(const char* name, bool a, bool b) {
  const std::string copy = name;
  return Survives([&](CScriptManager& scripts) {
    scripts.SpriteNotifyScript(GetScriptId(), copy.c_str(), a, b);
  });
}

bool CSpwItem::NotifyZone(const char* name) {
  const std::string copy = name;
  return Survives([&](CScriptManager& scripts) {
    scripts.ZoneClicNotifyScript(GetScriptId(), copy.c_str(), false, false);
  });
}

std::int32_t CSpwItem::SetAnimMode(const char* name, std::int32_t mode) {
  if (m_Animations == nullptr) return 0;
  auto it = m_Animations->find(name != nullptr ? name : "");
  if (it == m_Animations->end()) return 0;
  SpwAnimRecord& record = it->second;
  const auto previous = static_cast<std::int32_t>(record.m_Mode);
  record.m_Mode = static_cast<SpwPart>(mode);
  // All the part flags are cleared and only the one matching the mode is set: mode 2 leaves only
  // m_HasLoop set. An unlisted number such as 7 is stored and sets no flag.
  record.m_HasStart = record.m_HasLoop = record.m_HasEnd = false;
  if (record.m_Mode == SpwPart::kNone) record.m_Default = true;
  if (const Part* part = PartOf(record.m_Mode)) record.*part->has = true;
  return previous;
}

bool CSpwItem::SetAnimFrame(const char* name, std::int32_t frame) {
  if (m_Animations == nullptr) return false;
  auto it = m_Animations->find(name != nullptr ? name : "");
  // The frame must lie in [0, m_FrameCount): with 8 frames, 7 is accepted and 8 is refused.
  if (it == m_Animations->end() || frame < 0 || std::uint32_t(frame) >= m_FrameCount) return false;
  it->second.m_Frame = frame;
  return true;
}

std::int32_t CSpwItem::GetCurrentAnimFrame() const {
  const SpwAnimRecord* record = CurrentAnim();
  if (record == nullptr || !IsPart(record->m_Mode)) return -1;
  // The result is relative to the part: a loop starting at 10 with frame 13 gives 3.
  return record->m_Frame - record->PartFirst(record->m_Mode);
}

std::int32_t CSpwItem::GetPartFirstFrame(const char* name, std::int32_t mode) const {
  if (m_Animations == nullptr) return 0;
  auto it = m_Animations->find(name != nullptr ? name : "");
  // An unknown name gives 0, and a mode that is not a part gives that animation's current frame.
  return it == m_Animations->end() ? 0 : it->second.PartFirst(static_cast<SpwPart>(mode));
}

const CSM3DParams* CSpwItem::FindAnimSoundParams(const char* name) const {
  if (m_Animations == nullptr) return nullptr;
  auto it = m_Animations->find(name != nullptr ? name : "");
  if (it == m_Animations->end() || it->second.m_Sounds == nullptr) return nullptr;
  return &it->second.m_Sounds->Params();
}
