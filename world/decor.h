#pragma once
// Placeholder for the decor until the world subsystem brings it.
#include <cstdint>
#include <string>

#include "render3d/frame.h"

class CScene;
class CWarpItem;

class CDecor {
 public:
  virtual ~CDecor() = default;
  virtual const std::string& GetName() const { return m_Name; }
  // The current scene, or null.
  virtual CScene* GetCurScene() { return nullptr; }
  // Updates the current scene (its items, zones, sprites and script) and the sounds.
  virtual void Update(std::int32_t frameTime) {}
  // Updates the decor's sound manager and ambience with the engine time.
  virtual void UpdateSounds() {}
  // A copy of the frame "warp%03d" numbered after the current scene's name "Warp_%d".
  virtual C3DFrame GetCurWarpFrame(CWarpItem* warp) { return {}; }

 protected:
  std::string m_Name;
};
