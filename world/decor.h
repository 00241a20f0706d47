#pragma once
// Placeholder for the decor until the world subsystem brings it.
#include <string>

class CScene;

class CDecor {
 public:
  virtual ~CDecor() = default;
  virtual const std::string& GetName() const { return m_Name; }
  // The current scene, or null.
  virtual CScene* GetCurScene() { return nullptr; }
  // Updates the decor's sound manager and ambience with the engine time.
  virtual void UpdateSounds() {}

 protected:
  std::string m_Name;
};
