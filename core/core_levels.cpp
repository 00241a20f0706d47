// Levels in the core. The level commands and the level view come with the levels themselves;
// until then the frame's level steps have nothing to do.
#include "core/core.h"

std::int32_t CCore::MainLoop() { return 0; }

std::int32_t CCore::ZoneTransitionStep() { return 0; }

std::int32_t CCore::SceneStep() { return 0; }

void CCore::LoadLevelCommand(std::size_t index) {}

void CCore::SetLevelCommand(std::size_t index) {}

void CCore::DestroyLevelCommand(std::size_t index) {}

void CCore::DestroyAllLevelCommand() {}

void CCore::DestroyLevelIm() {
  auto forget = [this](const CLevel* level) {
    if (m_LevelToDeactivate == level) m_LevelToDeactivate = nullptr;
  };
  if (m_LevelToDestroy.empty()) {
    for (auto& [name, level] : m_Levels) {
      if (!level) continue;
      level->Deactivate();
      forget(level.get());
      level.reset();
    }
    m_Levels.clear();
    m_CurLevel = m_Levels.end();
    m_LevelCurrent = false;
    return;
  }
  // The name is kept: a later call destroys the same name again.
  const auto found = m_Levels.find(m_LevelToDestroy);
  if (found == m_Levels.end()) return;
  if (found == m_CurLevel) {
    m_LevelCurrent = false;
    m_CurLevel = m_Levels.end();
  }
  if (std::unique_ptr<CLevel>& level = found->second) {
    level->Deactivate();
    level->DestroyDecors();
    forget(level.get());
    level.reset();
  }
  m_Levels.erase(found);
}
