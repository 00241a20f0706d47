#pragma once
// Placeholder for the level until the world subsystem brings it.
#include <string>

#include "render3d/quaternion.h"
#include "render3d/vector.h"

class CDecor;

class CLevel {
 public:
  // Allocates a level and reads the level file into it through the file manager; `name` is the
  // level's own name from the file. Nothing is read here, so no level is made.
  static bool Create(const char* file, std::string& name, CLevel*& level) {
    level = nullptr;
    return false;
  }

  virtual ~CLevel() = default;
  // Deactivates the current decor and forgets it.
  virtual void Deactivate() {}
  // Deletes every decor.
  virtual void DestroyDecors() {}
  // Deactivates the previous decor and activates the named one; false when absent.
  virtual bool SetCurDecor(const char* name) { return false; }
  // Forward to the current decor and its current scene; false when the name is absent.
  virtual bool SetCurScene(const char* name) { return false; }
  virtual bool SetView(const char* view, bool noTransition) { return false; }
  virtual void SetCurCamera(const CQuaternion& orientation, const C3DVector& position,
                            float fieldOfView) {}
  // With a current decor, writes the panorama state into the script globals.
  virtual void SaveWarpState() {}
  virtual const std::string& GetName() const { return m_Name; }
  virtual const std::string& GetFileName() const { return m_FileName; }
  // The current decor, or null.
  virtual CDecor* GetCurDecor() { return nullptr; }

 protected:
  std::string m_Name;
  std::string m_FileName;
};
