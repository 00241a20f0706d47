#include "world/decor.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "core/core_services.h"
#include "core/engine_interface.h"
#include "core/level_file_reader.h"
#include "framework/exceptions.h"
#include "framework/log.h"
#include "media/sound_manager_ex.h"
#include "platform/system/format_text.h"
#include "render3d/renderer.h"
#include "ui/interface.h"
#include "world/frame_database.h"
#include "world/log_named.h"
#include "world/scene.h"

namespace {

constexpr float kDecorFov = 1.3264502f;  // pi x 0.42222223
constexpr float kDecorNear = 50.0f;
constexpr float kDecorFar = 50000.0f;

}  // namespace

bool FrameNameLess::operator()(const std::string& left, const std::string& right) const {
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int a = std::toupper(static_cast<unsigned char>(left[i]));
    const int b = std::toupper(static_cast<unsigned char>(right[i]));
    if (a != b) return a < b;
  }
  return left.size() < right.size();
}

CDecor::CDecor() : m_CurScene(m_Scenes.end()) {}

CDecor::~CDecor() {
  Deactivate();
  m_Scenes.clear();
  m_CurScene = m_Scenes.end();
  m_HasCurScene = false;
}

bool CDecor::Create(CLevelFileReader& reader, std::string& name, CDecor*& decor, CLevel* level) {
  CLevelFileReader::Record place(reader, "CDecor \\ Create", "decor");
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
    RetiredPtr<CScene> scene(read);
    if (!ok) {
      WriteLog("Erreur( CDecor \\ Create ) : Erreur lecture scene !\n");
      return false;
    }
    if (!decor->AddScene(sceneName, scene.get())) {
      // The scene read a second time is named, with where it stands in the file.
      WriteLog("Erreur( CDecor \\ Create ) : Erreur ajout scene -> decor ! (scene '%s', %s)\n",
               sceneName.c_str(), reader.Where().c_str());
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
  if (m_Scenes.count(name) != 0) {
    LogNamed("Erreur( CDecor \\ AddScene ) : Erreur scene %s existant !", name.c_str());
    return false;
  }
  m_Scenes.emplace(name, RetiredPtr<CScene>(scene));
  return true;
}

void CDecor::LoadFrames() {
  CFrameDatabase database;
  m_Frames.clear();
  m_Cameras.clear();
  bool loaded = false;
  // A refused file would end the program; the decor goes on without frames instead.
  try {
    C3DRenderer* renderer = Engine().Renderer();
    loaded = renderer != nullptr && LoadFrameDatabase(*renderer, m_FrameDatabase, database);
  } catch (const Morwen::CException&) {
    loaded = false;
  }
  if (!loaded) {
    WriteLog("Erreur( CDecor \\ LoadFrames ) : probleme de chargement de db !\n");
    return;
  }
  for (const auto& [key, record] : database.Frames) {
    const C3DFrame frame(*RootFrame, record.Position, record.Orientation, record.Scale);
    m_Frames[record.Name] = frame;
  }
  const std::int32_t width = Engine().Display().m_ScreenWidth;
  const std::int32_t height = Engine().Display().m_ScreenHeight;
  C3DCamera camera;
  for (const auto& [key, record] : database.Cameras) {
    camera.SetCenter(width * 0.5f, height * 0.5f);
    camera.SetScreenRect(CPixelRect(0, 0, width - 1, height - 1));
    camera.SetFov(kDecorFov, width, height, width, height);
    C3DCamera::SetFromDesc(record, camera);
    camera.SetNear(kDecorNear);
    camera.SetFar(kDecorFar);
    m_Cameras.push_back(camera);
  }
}

bool CDecor::SetCurScene(const char* name) {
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
  const auto found = m_Frames.find(name != nullptr ? name : "");
  if (found != m_Frames.end()) {
    result.m_Found = true;
    result.m_Frame = found->second;
  }
  return result;
}

FoundFrame CDecor::FindWarpFrame(const std::string& sceneName) const {
  int number = 0;
  if (std::sscanf(sceneName.c_str(), "Warp_%d", &number) != 1) return {};
  return FindFrame(FormatText("warp%03d", number).c_str());
}

C3DFrame CDecor::GetCurWarpFrame() {
  const CScene* scene = CurScene();
  return scene != nullptr ? FindWarpFrame(scene->GetName()).m_Frame : C3DFrame{};
}

const C3DCamera* CDecor::FindCamera(const char* name) const {
  const std::string wanted = name != nullptr ? name : "";
  for (const C3DCamera& camera : m_Cameras) {
    if (camera.m_Name == wanted) return &camera;
  }
  return nullptr;
}
