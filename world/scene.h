#pragma once
// Placeholder for the scene until the world subsystem brings it.
#include <cstdint>
#include <string>

class C3DFrame;
struct CSM3DParams;
class CItem;
class CWarpItem;
class CSoundManagerEx;

class CScene {
 public:
  static constexpr std::int32_t kPanorama = 0;

  virtual ~CScene() = default;
  virtual const std::string& GetName() const { return m_Name; }
  // Its item of that name: the item list, then the panorama item, then the second list; or null.
  virtual CItem* FindItem(const char* name) { return nullptr; }
  // Turns the panorama to a named view; settled once no view movement runs.
  virtual void SetView(const char* view, std::int32_t smooth) {}
  virtual bool IsViewSettled() { return true; }
  virtual void Draw() {}
  virtual void ReleaseDisplay() {}
  virtual void RestoreDisplay() {}
  // The panorama item and the panorama camera's frame; null when the scene has none.
  virtual CWarpItem* GetWarpItem() { return nullptr; }
  virtual C3DFrame* GetCameraFrame() { return nullptr; }
  // The 3D placement of the named animation's sound, among the sprite items whose sprite file's
  // base name is `sprite`; null when there is none.
  virtual const CSM3DParams* FindSpriteAnimSound(const char* sprite, const char* animation) {
    return nullptr;
  }
  std::int32_t GetScriptId() const { return m_ScriptId; }

  std::int32_t m_Kind = kPanorama;
  bool m_Visible = false;  // the scene is drawn only when set
  bool m_Active = false;
  CSoundManagerEx* m_SoundManager = nullptr;

 protected:
  std::string m_Name;
  std::int32_t m_ScriptId = -1;
};
