/*
 * Holds a level's decor: scenes read from a level file and keyed by name, of which one may be
 * current, plus a sound set and a frame database looked up through a frames cache. Create reads in
 * a fixed order: the name, then the scene count and the scenes, then the sound set, then the
 * database name, and then loads the frames. Activate makes a sound manager and registers it with
 * the engine and the current interface. Deactivate deactivates the current scene, destroys a
 * started sound set and releases the manager. Calls that need a current scene log and fail until
 * SetCurScene has succeeded.
 */
#include "world/decor.h"

#include <cstdio>
#include <utility>

#include "core/core_services.h"
#include "core/engine_interface.h"
#include "core/level_file_reader.h"
#include "framework/log.h"
#include "media/sound_manager_ex.h"
#include "platform/system/format_text.h"
#include "ui/interface.h"
#include "world/level.h"
#include "world/log_named.h"
#include "world/scene.h"

CDecor::CDecor() : m_CurScene(m_Scenes.end()) {}

// The scene and sounds are shut down before the scenes are cleared, and the iterator is reset
// because it pointed into the cleared map.
CDecor::~CDecor() {
  Deactivate();
  m_Scenes.clear();
  m_CurScene = m_Scenes.end();
  m_HasCurScene = false;
}

bool CDecor::Create(CLevelFileReader& reader, std::string& name, CDecor*& decor, CLevel* level) {
  CLevelFileReader::Record place(reader, "CDecor \\ Create", "decor");
  // The decor is handed out before anything is read, so on a false return `decor` still points at
  // the partly read decor.
  decor = new CDecor();
  const bool named = reader.ReadString(name);
  place.Name(name);
  if (!named) return false;
  decor->SetName(level, name);
  std::uint32_t scenes = 0;
  reader.ReadU32(scenes);
  for (std::uint32_t i = 0; i < scenes; ++i) {
    const CLevelFileReader::Counted counted(reader, "scene", i, scenes);
    std::string sceneName;
    CScene* read = nullptr;
    const bool ok = CSceneLoader::Create(reader, sceneName, read, decor);
    // The guard owns the scene until AddScene has taken it, so the scene is retired on either
    // early return. Releasing it only after a successful add keeps the map its single owner.
    RetiredPtr<CScene> scene(read);
    if (!ok) {
      WriteLog("Erreur( CDecor \\ Create ) : Erreur lecture scene !\n");
      return false;
    }
    if (!decor->AddScene(sceneName, scene.get())) {
      WriteLog("Erreur( CDecor \\ Create ) : Erreur ajout scene -> decor !\n");
      return false;
    }
    scene.release();
  }
  if (!decor->m_SoundSet.Read(reader) || !reader.ReadString(decor->m_FrameDatabase)) return false;
  decor->LoadFrames();
  return true;
}

void CDecor::SetName(CLevel* level, const std::string& name) {
  m_Level = level;
  m_Name = name;
}

const CScene* CDecor::FindScene(const std::string& name) const {
  const auto found = m_Scenes.find(name);
  return found != m_Scenes.end() ? found->second.get() : nullptr;
}

bool CDecor::AddScene(const std::string& name, CScene* scene) {
  // A duplicate name is refused and the first scene stays. The scene is not taken, so the caller's
  // guard still owns it.
  if (m_Scenes.count(name) != 0) {
    LogNamed("Erreur( CDecor \\ AddScene ) : Erreur scene %s existant !", name.c_str());
    return false;
  }
  m_Scenes.emplace(name, RetiredPtr<CScene>(scene));
  return true;
}

void CDecor::LoadFrames() {
  CDecorFramesCache own;
  // Without a level, or when the level is not loading frames, a cache local to this call is
  // searched instead.
  CDecorFramesCache* shared = m_Level != nullptr ? m_Level->FramesBeingLoaded() : nullptr;
  m_DbFrames = (shared != nullptr ? *shared : own).Find(m_FrameDatabase);
  if (m_DbFrames == nullptr) {
    WriteLog("Erreur( CDecor \\ LoadFrames ) : probleme de chargement de db !\n");
  }
}

const CDecorFrames& CDecor::DbFrames() const {
  // A decor whose database failed to load answers an empty frame set, so lookups find nothing
  // instead of reading through null.
  static const CDecorFrames kNone;
  return m_DbFrames != nullptr ? *m_DbFrames : kNone;
}

bool CDecor::SetCurScene(const char* name) {
  // A null name is looked up as the empty name.
  const std::string wanted = name != nullptr ? name : "";
  const auto found = m_Scenes.find(wanted);
  if (found == m_Scenes.end()) {
    LogNamed("Erreur( CDecor \\ SetCurScene ) : Erreur scene %s inexistant !", wanted.c_str());
    return false;
  }
  // After the decor's deactivation the current scene is inactive already: once is enough.
  if (m_HasCurScene && m_CurScene->second->m_Active) m_CurScene->second->Deactivate();
  m_CurScene = found;
  m_HasCurScene = true;
  m_CurScene->second->Activate();
  return true;
}

void CDecor::Activate() {
  // An earlier manager is unregistered and retired first, so activating twice never leaves two
  // managers registered.
  ReleaseSoundManager();
  m_SoundManager = CoreServices().NewSoundManager();
  if (m_SoundManager == nullptr) {
    WriteLog("Erreur( CDecor \\ Activate ) : Erreur allocation gestinaire de son !\n");
    return;
  }
  Engine().RegisterSoundManager(m_SoundManager);
  if (CInterface* interface = Engine().GetCurInterface()) {
    interface->SetDecorSoundManager(m_SoundManager);
  }
  m_SoundSetStarted = false;
}

void CDecor::Deactivate() {
  if (m_HasCurScene && m_CurScene->second->m_Active) m_CurScene->second->Deactivate();
  if (m_SoundSetStarted) {
    m_SoundSet.Destroy(m_SoundManager);
    m_SoundSetStarted = false;
  }
  ReleaseSoundManager();
}

void CDecor::ReleaseSoundManager() {
  if (m_SoundManager == nullptr) return;
  CEngineInterface* engine = InstalledEngine();
  // With no engine installed the manager is only retired, with no unregistering.
  if (engine != nullptr) {
    if (engine->GetCurInterface() != nullptr) {
      engine->GetCurInterface()->ResetDecorSoundManager(m_SoundManager);
    }
    engine->UnRegisterSoundManager(m_SoundManager);
  }
  Retire(m_SoundManager);
  m_SoundManager = nullptr;
}

bool CDecor::SetView(const char* view, bool smooth) {
  if (!m_HasCurScene) {
    WriteLog("Erreur( CDecor \\ CDecor ) : Erreur iterateur de scene invalide !\n");
    return false;
  }
  return m_CurScene->second->SetView(view, smooth ? 1 : 0);
}

void CDecor::SetCurCamera(const CQuaternion& orientation, const C3DVector& position,
                          float fieldOfView) {
  if (!m_HasCurScene) {
    WriteLog("Erreur( CDecor \\ SetCurCamera ) : Erreur iterateur de scene invalide !\n");
    return;
  }
  m_CurScene->second->SetCurCamera(orientation, position, fieldOfView);
}

void CDecor::Update(std::int32_t time) {
  if (!m_HasCurScene) {
    WriteLog("Erreur( CDecor \\ Update ) : Erreur iterateur de scene invalide !\n");
    return;
  }
  // An inactive current scene is not updated, but the decor's sounds still are.
  if (m_CurScene->second->m_Active) m_CurScene->second->Update(time);
  UpdateSounds();
}

void CDecor::UpdateSounds() {
  if (m_SoundManager == nullptr) return;
  const std::int32_t now = Engine().EngineTime();
  m_SoundManager->Update(now);
  m_SoundSet.Update(m_SoundManager, now);
}

CScene* CDecor::CurScene() { return m_HasCurScene ? m_CurScene->second.get() : nullptr; }

CScene* CDecor::GetCurScenePtr() {
  CScene* scene = CurScene();
  if (scene == nullptr) {
    WriteLog("Erreur( CDecor \\ GetCurScenePtr ) : Erreur iterateur de scene invalide !\n");
  }
  return scene;
}

FoundFrame CDecor::FindFrame(const char* name) const {
  FoundFrame result;
  const auto& frames = DbFrames().m_Frames;
  const auto found = frames.find(name != nullptr ? name : "");
  if (found != frames.end()) {
    result.m_Found = true;
    result.m_Frame = found->second;
  }
  return result;
}

FoundFrame CDecor::FindWarpFrame(const std::string& sceneName) const {
  int number = 0;
  // Only names of the form Warp_ followed by a number map to a frame; for example, Warp_7 looks up
  // warp007. Any other name gives an empty result.
  if (std::sscanf(sceneName.c_str(), "Warp_%d", &number) != 1) return {};
  return FindFrame(FormatText("warp%03d", number).c_str());
}

C3DFrame CDecor::GetCurWarpFrame() {
  const CScene* scene = CurScene();
  return scene != nullptr ? FindWarpFrame(scene->GetName()).m_Frame : C3DFrame{};
}

const C3DCamera* CDecor::FindCamera(const char* name) const {
  const std::string wanted = name != nullptr ? name : "";
  for (const C3DCamera& camera : DbFrames().m_Cameras) {
    if (camera.m_Name == wanted) return &camera;
  }
  return nullptr;
}
