#pragma once
// Placeholder for the scene and its reader until the world's scenes come.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render3d/quaternion.h"
#include "render3d/vector.h"

class C3DFrame;
struct CSM3DParams;
class CDecor;
class CItem;
class CWarpItem;
class CSceneItem;
class CSpwItem;
class CSoundManagerEx;

class CScene {
 public:
  static constexpr std::int32_t kPanorama = 0;
  static constexpr std::int32_t kFixed = 2;

  virtual ~CScene() = default;
  virtual const std::string& GetName() const { return m_Name; }
  virtual void Update(std::int32_t time) {}
  // Its item of that name: the item list, then the panorama item, then the second list; or null.
  virtual CItem* FindItem(const char* name) { return nullptr; }
  virtual void Draw() {}
  virtual void ReleaseDisplay() {}
  virtual void RestoreDisplay() {}
  virtual bool Create(CDecor* decor, const char* name, const char* scriptFile, float value) {
    return false;
  }
  virtual void Activate() {}
  virtual bool Deactivate() { return true; }
  // Turns the panorama to a named view; settled once no view movement runs.
  virtual void SetView(const char* view, std::int32_t smooth) {}
  virtual C3DFrame* GetViewFrame() { return nullptr; }
  virtual bool IsViewSettled() { return true; }
  virtual void SetCurCamera(const CQuaternion& orientation, const C3DVector& position,
                            float fieldOfView) {}
  virtual void GetTranslation(C3DVector& position) {}
  virtual float GetFOV() { return 0.0f; }
  virtual void GetOrientation(CQuaternion& orientation) {}
  virtual void GetCamera(CQuaternion& orientation, C3DVector& position, float& fieldOfView) {}
  // The panorama item and the panorama camera's frame; null when the scene has none.
  virtual CWarpItem* GetWarpItem() { return nullptr; }
  virtual void SetWarpItem(CWarpItem* item) {}
  virtual C3DFrame* GetCameraFrame() { return nullptr; }
  // The 3D placement of the named animation's sound, among the sprite items whose sprite file's
  // base name is `sprite`; null when there is none.
  virtual const CSM3DParams* FindSpriteAnimSound(const char* sprite, const char* animation) {
    return nullptr;
  }
  std::int32_t GetScriptId() const { return m_ScriptId; }

  // What the sprite items use of their scene: its view item (panorama or fixed view), its
  // decor, its sprite items in draw order and its table of sprite sound names.
  virtual CSceneItem* GetViewItem() { return nullptr; }
  virtual CDecor* GetDecor() { return nullptr; }
  const std::vector<CSpwItem*>& Sprites() const { return m_SpriteItems; }
  std::vector<CSpwItem*> m_SpriteItems;
  std::map<std::string, std::string> m_SpriteSoundNames;

  std::int32_t m_Kind = kPanorama;
  bool m_Visible = false;  // the scene is drawn only when set
  bool m_Active = false;
  CSoundManagerEx* m_SoundManager = nullptr;

 protected:
  std::string m_Name;
  std::int32_t m_ScriptId = -1;
};

class CSceneLoader {
 public:
  // Reads one scene record at the file's position into a new scene; no scene is read yet.
  static bool Create(std::uint32_t file, std::string& name, CScene*& scene, CDecor* decor) {
    scene = nullptr;
    return false;
  }
};
