// Levels in the core: the level commands, the current level and place, the place-change step,
// the level view and the zone transition.
#include <utility>

#include "engine/core.h"
#include "engine/engine_core_services.h"
#include "engine/warp_state.h"
#include "framework/log.h"
#include "render3d/frame.h"
#include "ui/interface.h"
#include "ui/tga_item.h"
#include "world/decor.h"
#include "world/level.h"
#include "world/scene.h"

namespace {

// Screen transitions of the place changes.
constexpr std::int32_t kPlaceTransition = 1;
constexpr std::int32_t kCameraTransition = 5;
constexpr std::int32_t kViewTransition = 20;

// Maps a null text to an empty one, so map lookups, std::string assignments and the log's %s never
// receive a null pointer.
const char* TextOf(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

// CreateLevel fills both the level's name and the level itself. On failure it logs and leaves
// m_Levels untouched. An existing level of that name is destroyed first because emplace never
// overwrites a key, so without the erase the new level would be dropped.
void CCore::LoadLevelCommand(std::size_t index) {
  // Copied: reading the level may queue commands and move the queue.
  const std::string file = m_Commands[index].Argument(0);
  std::string name;
  std::unique_ptr<CLevel> level;
  if (!EngineCoreServices().CreateLevel(file.c_str(), name, level)) {
    WriteLog("Erreur( CCore \\ LoadLevel ) : Erreur lecture level %s. !", file.c_str());
    return;
  }
  // A reloaded level replaces the old one; when that was current, no level is current now.
  if (m_Levels.count(name) != 0) {
    // DestroyLevelIm reads its target from this field, and an empty field would make it destroy
    // every level.
    m_LevelToDestroy = name;
    DestroyLevelIm();
  }
  m_Levels.emplace(std::move(name), std::move(level));
}

void CCore::SetLevelCommand(std::size_t index) {
  const CoreCommand& command = m_Commands[index];
  // Taken before SetCurLevel switches levels, because afterwards the current decor and scene would
  // be those of the new level. Arguments 1 to 3 are the next decor, scene and view.
  const PlaceNames left = CurrentPlaceNames();
  if (!SetCurLevel(command.Argument(0).c_str())) return;
  MakePlaceChangePending(left, command.Argument(1), command.Argument(2), command.Argument(3));
}

void CCore::DestroyLevelCommand(std::size_t index) {
  // The name is copied into m_LevelToDestroy before DestroyLevelIm runs, so scripts that move the
  // command queue during the destruction cannot leave it dangling.
  const std::string& name = m_Commands[index].Argument(0);
  if (m_Levels.count(name) == 0) {
    WriteLog("Erreur( CCore \\ DestroyLevel ) : Erreur handle curseur invalide !\n");
    return;
  }
  m_LevelToDestroy = name;
  // With no current level the name stays recorded, and the destruction waits for a later
  // DestroyLevelIm call, such as the one SceneStep makes.
  if (HasCurLevel()) DestroyLevelIm();
}

void CCore::DestroyAllLevelCommand() {
  // Clearing the name is how DestroyLevelIm is told to destroy every level.
  m_LevelToDestroy.clear();
  if (HasCurLevel()) DestroyLevelIm();
}

void CCore::DestroyLevelIm() {
  // A level leaves the core before it goes: the scripts of its scenes, told of their end, find
  // neither it nor a current level that is half gone.
  if (m_LevelToDestroy.empty()) {
    // A level's deactivation runs its scenes' scripts, which may end or load levels.
    ForEachLive<CLevel>(m_Levels, [](CLevel& level) { level.Deactivate(); });
    // The map is moved out and m_Levels is cleared so the core holds a valid, empty map while the
    // moved levels are destroyed. m_CurLevel is reset to the end of that empty map so HasCurLevel
    // is false.
    LevelMap levels = std::move(m_Levels);
    m_Levels.clear();
    m_CurLevel = m_Levels.end();
    m_LevelCurrent = false;
    m_LevelToDeactivate = nullptr;
    levels.clear();
    return;
  }
  // The name is kept: a later call destroys the same name again.
  const auto found = m_Levels.find(m_LevelToDestroy);
  if (found == m_Levels.end()) return;
  // Current state is cleared before the erase, which would otherwise leave m_CurLevel pointing at
  // a removed entry.
  if (found == m_CurLevel) {
    m_LevelCurrent = false;
    m_CurLevel = m_Levels.end();
  }
  std::unique_ptr<CLevel> level = std::move(found->second);
  m_Levels.erase(found);
  if (!level) return;
  // Prevents MainLoop from later deactivating a level that is freed when this function returns.
  if (m_LevelToDeactivate == level.get()) m_LevelToDeactivate = nullptr;
  level->Deactivate();
  level->DestroyDecors();
}

bool CCore::SetCurLevel(const char* name) {
  const auto found = m_Levels.find(TextOf(name));
  if (found == m_Levels.end()) {
    WriteLog("Erreur( CCore \\ SetCurLevel ) : Erreur Level %s introuvable !", TextOf(name));
    return false;
  }
  // The level being left is deactivated by MainLoop on its next call, not here.
  m_LevelToDeactivate = HasCurLevel() ? m_CurLevel->second.get() : nullptr;
  m_CurLevel = found;
  m_LevelCurrent = true;
  return true;
}

bool CCore::SetCurDecor(const char* name) {
  if (!HasCurLevel()) {
    WriteLog("Erreur( CCore \\ SetCurLevel ) : Erreur iterateur de level invalide !\n");
    return false;
  }
  return m_CurLevel->second->SetCurDecor(name);
}

bool CCore::SetCurScene(const char* name) {
  return HasCurLevel() && m_CurLevel->second->SetCurScene(name);
}

bool CCore::SetCameraView(const char* view, bool noTransition) {
  // The transition starts even when no level is current and the view cannot be set.
  if (!noTransition) StartTransition(kViewTransition);
  return HasCurLevel() && m_CurLevel->second->SetView(view, noTransition);
}

void CCore::SetStateLevelIm(const char* decor, const char* scene, const char* view) {
  MakePlaceChangePending(CurrentPlaceNames(), TextOf(decor), TextOf(scene), TextOf(view));
}

// A missing decor or scene gives an empty name.
CCore::PlaceNames CCore::CurrentPlaceNames() const {
  const CDecor* decor = GetCurDecorPtr();
  const CScene* scene = CurScene();
  return {decor != nullptr ? decor->GetName() : std::string(),
          scene != nullptr ? scene->GetName() : std::string()};
}

// Only records the change; MainLoop applies it. A second call before then overwrites the next
// names, and the place recorded as left behind comes from the later call.
void CCore::MakePlaceChangePending(PlaceNames left, std::string_view decor, std::string_view scene,
                                   std::string_view view) {
  // The place left behind, for the scripts that ask where the player came from.
  m_LastDecor = std::move(left.m_Decor);
  m_LastScene = std::move(left.m_Scene);
  m_PlaceChangePending = true;
  m_NextDecor = decor;
  m_NextScene = scene;
  m_NextView = view;
}

void CCore::SetCurCamera(const CQuaternion& orientation, const C3DVector& position,
                         float fieldOfView) {
  // Applied by MainLoop together with kCameraTransition.
  m_PendingOrientation = orientation;
  m_PendingPosition = position;
  m_PendingFieldOfView = fieldOfView;
  m_CameraPending = true;
}

void CCore::StartZoneTransition(const char* decor, const char* scene, const char* view,
                                const char* movie, const char* approachView) {
  // A running sequence goes on from its state with the new texts.
  m_ZoneTransition = true;
  m_ZoneDecor = TextOf(decor);
  m_ZoneScene = TextOf(scene);
  m_ZoneView = TextOf(view);
  m_ZoneMovie = TextOf(movie);
  m_ZoneApproachView = TextOf(approachView);
}

// Pushes the stored pending orientation, position and field of view into the current level.
void CCore::ApplyPendingCamera() {
  if (!HasCurLevel()) {
    WriteLog("Erreur( CCore \\ MainLoop ) : Erreur pas de level courant.\n");
    return;
  }
  m_CurLevel->second->SetCurCamera(m_PendingOrientation, m_PendingPosition, m_PendingFieldOfView);
}

// Each call does at most one of the first two steps and returns 1 after it. Returns 0 only when no
// place change or camera change was pending. Example: a place change with view "A" runs
// SetCameraView, which starts kViewTransition; StartTransition(kPlaceTransition) then replaces it,
// so the place transition is the one that runs.
std::int32_t CCore::MainLoop() {
  if (m_LevelToDeactivate != nullptr) {
    CLevel* leaving = m_LevelToDeactivate;
    // Cleared before Deactivate, so a level that a script marks for deactivation during that call
    // is kept rather than wiped.
    m_LevelToDeactivate = nullptr;
    leaving->Deactivate();
    return 1;
  }
  if (m_RestoreLevelView) {
    RestaureWarpState(*this);
    m_RestoreLevelView = false;
    return 1;
  }
  const bool placeChange = m_PlaceChangePending;
  if (placeChange) {
    // Copied: the level and its scripts may make another change pending meanwhile.
    const std::string decor = m_NextDecor;
    const std::string scene = m_NextScene;
    const std::string view = m_NextView;
    SetCurDecor(decor.c_str());
    SetCurScene(scene.c_str());
    if (m_RestoreCamera) {
      RestaureOrientation(*this);
      // The camera is applied here, and clearing the flag stops the block below from applying it
      // again with its own transition.
      m_CameraPending = false;
      ApplyPendingCamera();
    } else if (!view.empty()) {
      SetCameraView(view.c_str(), false);
    }
    m_RestoreCamera = false;
    StartTransition(kPlaceTransition);
    PlacePanoramaCamera();
  }
  if (m_CameraPending) {
    StartTransition(kCameraTransition);
    ApplyPendingCamera();
  }
  if (!placeChange && !m_CameraPending) return 0;
  // Both flags are cleared after the work, which also drops any change that the scripts made
  // pending during it.
  m_PlaceChangePending = false;
  m_CameraPending = false;
  return 1;
}

// Moves the scene's view frame to the position of the decor's current warp frame, in root-frame
// coordinates. Nothing moves if the decor, the scene or the view frame is missing.
void CCore::PlacePanoramaCamera() {
  CDecor* decor = GetCurDecorPtr();
  CScene* scene = CurScene();
  if (decor == nullptr || scene == nullptr) return;
  C3DFrame* camera = scene->GetViewFrame();
  if (camera == nullptr) return;
  const C3DFrame warp = decor->GetCurWarpFrame();
  camera->SetPosition(*RootFrame, warp.GetPosition(*RootFrame));
}

std::int32_t CCore::SceneStep() {
  if (!HasCurLevel()) {
    EngineCoreServices().ClearWindow(m_Window, 0);
  } else {
    // DestroyLevelIm destroys the level named in m_LevelToDestroy, or every level when that name
    // is empty. m_RestoreLevelView makes MainLoop or StopPuzzleIm restore the view later.
    if (m_PageOpen) {
      // A page is open but paused: the levels are unloaded under it and come back from the
      // script globals once it closes.
      m_CurLevel->second->SaveWarpState();
      if (m_SaveManager) EngineCoreServices().UpdateGame(*m_SaveManager);
      DestroyLevelIm();
      m_RestoreLevelView = true;
      return 1;
    }
    // While a transition runs, frame time and the decor are not advanced, but the scene is still
    // drawn. A pending change ends the frame so MainLoop applies it before anything is drawn.
    if (!IsTransitionRunning()) {
      const std::int32_t frameTime = UpdateFrameTime();
      if (CDecor* decor = GetCurDecorPtr()) decor->Update(frameTime);
      if (m_PlaceChangePending || m_CameraPending || m_VideoPlaying) return 1;
    }
    BeforeSceneDraw();
    // The decor's update may have ended the level; it is looked up again.
    CScene* scene = CurScene();
    if (scene != nullptr && scene->m_Active) scene->Draw();
    AfterSceneDraw();
    if (m_Mask) m_Mask->OnPaint();
  }
  DrawInterface();
  return 0;
}

void CCore::DrawInterface() {
  BeforeInterfaceDraw();
  if (m_CurInterface != nullptr) m_CurInterface->Draw();
  AfterInterfaceDraw();
}

// Advances one state per call and always returns 0. Example: from kApproach with a scene present,
// it takes at least six calls to return to the idle state, longer while the view settles or the
// movie plays. kFinish resets the state, so the next sequence starts at kApproach.
std::int32_t CCore::ZoneTransitionStep() {
  if (!m_ZoneTransition) return 0;
  using enum ZoneTransitionState;
  switch (m_ZoneTransitionState) {
    case kApproach:
      if (CScene* scene = CurScene()) {
        scene->SetView(m_ZoneApproachView.c_str(), 1);
        m_ZoneTransitionState = kSettling;
      }
      break;
    case kSettling:
      if (CScene* scene = CurScene(); scene != nullptr && scene->IsViewSettled()) {
        m_ZoneTransitionState = kChangePlace;
      }
      break;
    case kChangePlace:
      SetStateLevelIm(m_ZoneDecor.c_str(), m_ZoneScene.c_str(), m_ZoneView.c_str());
      m_ZoneTransitionState = kRequestMovie;
      break;
    case kRequestMovie:
      PlayVideo(m_ZoneMovie.c_str(), -1, -1, -1, -1, "");
      m_ZoneTransitionState = kMoviePlaying;
      break;
    case kMoviePlaying:
      if (!m_VideoPlaying) m_ZoneTransitionState = kFinish;
      break;
    case kFinish:
      m_ZoneTransition = false;
      m_ZoneTransitionState = kApproach;
      break;
    default:
      break;
  }
  return 0;
}

std::int32_t CCore::SaveWarpState() { return ::SaveWarpState(*this); }

// Both conditions are required; the destruction paths clear the flag and reset the iterator
// together.
bool CCore::HasCurLevel() const { return m_LevelCurrent && m_CurLevel != m_Levels.end(); }

// The returned pointer refers to the level's own string and is valid only while that level exists.
const char* CCore::GetCurLevelName() const {
  if (!HasCurLevel()) {
    WriteLog("Erreur( CCore \\ GetCurLevelName ) : Erreur curlevel invalide !\n");
    return nullptr;
  }
  return m_CurLevel->second->GetName().c_str();
}

const char* CCore::GetCurLevelFileName() const {
  if (!HasCurLevel()) {
    WriteLog("Erreur( CCore \\ GetCurLevelFileName ) : Erreur curlevel invalide !\n");
    return nullptr;
  }
  return m_CurLevel->second->GetFileName().c_str();
}

const char* CCore::GetCurDecorName() const {
  if (!HasCurLevel()) {
    WriteLog("Erreur( CCore \\ GetCurDecorName ) : Erreur curlevel invalide !\n");
    return nullptr;
  }
  const CDecor* decor = m_CurLevel->second->GetCurDecorPtr();
  return decor != nullptr ? decor->GetName().c_str() : nullptr;
}

const char* CCore::GetCurSceneName() const {
  if (!HasCurLevel()) {
    WriteLog("Erreur( CCore \\ GetCurSceneName ) : Erreur curlevel invalide !\n");
    return nullptr;
  }
  const CScene* scene = CurScene();
  return scene != nullptr ? scene->GetName().c_str() : nullptr;
}

CDecor* CCore::GetCurDecorPtr() const {
  return HasCurLevel() ? m_CurLevel->second->GetCurDecorPtr() : nullptr;
}

CScene* CCore::CurScene() const {
  CDecor* decor = GetCurDecorPtr();
  return decor != nullptr ? decor->CurScene() : nullptr;
}

CScene* CCore::GetCurScenePtr() const {
  CDecor* decor = GetCurDecorPtr();
  return decor != nullptr ? decor->GetCurScenePtr() : nullptr;
}

CModule* CCore::GetCurSceneModule() const { return GetCurScenePtr(); }

// Returns nullopt when no interface is set, so a missing interface is not mistaken for any script
// id.
std::optional<std::int32_t> CCore::GetCurInterfaceScriptId() const {
  if (m_CurInterface == nullptr) return std::nullopt;
  return m_CurInterface->GetScriptId();
}

C3DFrame* CCore::GetCurViewFrame() const {
  CScene* scene = GetCurScenePtr();
  return scene != nullptr ? scene->GetViewFrame() : nullptr;
}

const CSM3DParams* CCore::FindSpriteAnimSound(const char* sprite, const char* animation) const {
  CScene* scene = GetCurScenePtr();
  return scene != nullptr ? scene->FindSpriteAnimSound(sprite, animation) : nullptr;
}

void CCore::UpdateDecorSounds() {
  if (CDecor* decor = GetCurDecorPtr()) decor->UpdateSounds();
}
