#include "world/level.h"

#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/level_file_reader.h"
#include "framework/log.h"
#include "world/decor.h"
#include "world/decor_frames.h"
#include "world/scene.h"

CLevel::CLevel() : m_CurDecor(m_Decors.end()) {}

CLevel::~CLevel() { DestroyDecors(); }

bool CLevel::Create(const char* file, std::string& name, CLevel*& level) {
  level = new CLevel();
  const char* path = file != nullptr ? file : "";
  CFileManager& files = InstalledEngine()->Files();
  // The scenes' scripts, found once for each name however many scenes name it.
  const CFileManager::CFoundNames found(files);
  std::uint32_t handle = 0;
  if (!files.Open(handle, path, "rb")) {
    files.Close(handle);
    return false;
  }
  const bool read = level->Read(handle, path, name);
  files.Close(handle);
  return read;
}

bool CLevel::Read(std::uint32_t handle, const char* path, std::string& name) {
  CLevelFileReader reader(handle);
  // An empty file is an empty level: nothing in it was cut.
  if (reader.BytesLeft() == 0) {
    name.clear();
    SetNames(name, path);
    return true;
  }
  CLevelFileReader::Record place(reader, "CLevel \\ Create", nullptr);
  CDecorFramesCache frames;
  m_FramesBeingLoaded = &frames;
  const struct Loaded {
    CLevel& level;
    ~Loaded() { level.m_FramesBeingLoaded = nullptr; }
  } loaded{*this};
  if (!reader.ReadString(name)) return false;
  SetNames(name, path);
  std::uint32_t decors = 0;
  reader.ReadU32(decors);
  // A decor the file ends before reads as the format reads what is missing: a decor of no name
  // with nothing in it. A second is a decor written twice, which refuses the level, so a count
  // past the decors makes one such decor at most.
  for (std::uint32_t i = 0; i < decors; ++i) {
    const CLevelFileReader::Counted counted(reader, "decor", i, decors);
    std::string decorName;
    CDecor* made = nullptr;
    const bool read = CDecor::Create(reader, decorName, made, this);
    std::unique_ptr<CDecor> decor(made);
    if (!read) return false;
    // A decor written twice is said by the engine's line, which names the file.
    if (!AddDecor(decorName, decor.get())) return false;
    decor.release();
  }
  // The records end before the file does: a count or a length read short of what the file holds.
  if (!reader.Cut() && reader.BytesLeft() != 0) {
    WriteLog(
        "Erreur( CLevel \\ Create ) : lecture finie a l'octet %llu sur %llu, apres %u decors "
        "(%s) !\n",
        static_cast<unsigned long long>(reader.Position()),
        static_cast<unsigned long long>(reader.Position() + reader.BytesLeft()), decors,
        reader.Where().c_str());
  }
  return true;
}

void CLevel::SetNames(const std::string& name, const std::string& file) {
  m_Name = name;
  m_FileName = file;
}

bool CLevel::AddDecor(const std::string& name, CDecor* decor) {
  if (m_Decors.count(name) != 0) return false;
  m_Decors.emplace(name, std::unique_ptr<CDecor>(decor));
  return true;
}

const CDecor* CLevel::FindDecor(const std::string& name) const {
  const auto found = m_Decors.find(name);
  return found != m_Decors.end() ? found->second.get() : nullptr;
}

void CLevel::Deactivate() {
  if (!m_HasCurDecor) return;
  m_CurDecor->second->Deactivate();
  m_HasCurDecor = false;
  m_CurDecor = m_Decors.end();
}

void CLevel::DestroyDecors() {
  // Each decor deactivates itself as it goes.
  m_Decors.clear();
  m_CurDecor = m_Decors.end();
  m_HasCurDecor = false;
}

bool CLevel::SetCurDecor(const char* name) {
  const auto found = m_Decors.find(name != nullptr ? name : "");
  if (found == m_Decors.end()) return false;
  if (m_HasCurDecor && found == m_CurDecor) return true;
  if (m_HasCurDecor) m_CurDecor->second->Deactivate();
  m_CurDecor = found;
  m_HasCurDecor = true;
  m_CurDecor->second->Activate();
  return true;
}

bool CLevel::SetCurScene(const char* name) {
  return m_HasCurDecor && m_CurDecor->second->SetCurScene(name);
}

bool CLevel::SetView(const char* view, bool smooth) {
  return m_HasCurDecor && m_CurDecor->second->SetView(view, smooth);
}

void CLevel::SetCurCamera(const CQuaternion& orientation, const C3DVector& position,
                          float fieldOfView) {
  if (m_HasCurDecor) m_CurDecor->second->SetCurCamera(orientation, position, fieldOfView);
}

void CLevel::SaveWarpState() {
  if (m_HasCurDecor) Engine().SaveWarpState();
}

CDecor* CLevel::GetCurDecorPtr() { return m_HasCurDecor ? m_CurDecor->second.get() : nullptr; }

const char* CLevel::GetCurDecorName() {
  return m_HasCurDecor ? m_CurDecor->second->GetName().c_str() : nullptr;
}

CScene* CLevel::GetCurScenePtr() {
  return m_HasCurDecor ? m_CurDecor->second->GetCurScenePtr() : nullptr;
}

const char* CLevel::GetCurSceneName() {
  CScene* scene = m_HasCurDecor ? m_CurDecor->second->CurScene() : nullptr;
  return scene != nullptr ? scene->GetName().c_str() : nullptr;
}
