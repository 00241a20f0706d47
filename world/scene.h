#pragma once
// Placeholder for the scene until the world subsystem brings it.
#include <cstdint>
#include <string>

class CItem;

class CScene {
 public:
  static constexpr std::int32_t kPanorama = 0;

  virtual ~CScene() = default;
  virtual const std::string& GetName() const { return m_Name; }
  // Its item of that name: the item list, then the panorama item, then the second list; or null.
  virtual CItem* FindItem(const char* name) { return nullptr; }
  virtual void ReleaseDisplay() {}
  virtual void RestoreDisplay() {}

  std::int32_t m_Kind = kPanorama;
  bool m_Visible = false;  // the scene is drawn only when set

 protected:
  std::string m_Name;
};
