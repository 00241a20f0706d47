#pragma once
// A scene: one place of a decor, the scripted module that owns the items of that place. It keeps
// the item records of the level file, makes the item objects when it becomes active and deletes
// them when it stops, runs one frame of its items and script in a fixed order and draws them in
// a fixed order. CWarpScene is a panorama that the player turns (every scene type but 2), with
// the camera operations; CFixedScene is a fixed view. The virtual operations after the module's
// keep their fixed order: the decor, the engine and the script functions reach scenes through them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/retire.h"
#include "render3d/frame.h"
#include "render3d/quaternion.h"
#include "render3d/vector.h"
#include "ui/item.h"
#include "ui/module.h"
#include "world/sound_set.h"

class C3DCamera;
struct CSM3DParams;
class CDecor;
class CSceneItem;
class CSpwItem;
class CViewItem;
class CWarpItem;

// One item of a scene as the level file gives it; the scene owns it and its payload.
using ItemRecord = ITEM;

class CScene : public CModule {
 public:
  // Scene types of the record: 0 a drawn panorama, 1 a panorama without sound set, 2 a fixed
  // view; any other value is an undrawn panorama.
  static constexpr std::int32_t kPanorama = 0;
  static constexpr std::int32_t kNoSoundSet = 1;
  static constexpr std::int32_t kFixed = 2;

  CScene();
  ~CScene() override;

  // Module operations.
  void Destroy() override;
  void Update(std::int32_t time) override;
  // Takes the changes of the ignored-item set; the derived scenes draw.
  void Draw() override;
  void ReleaseDisplay() override {}
  // Refresh.
  void RestoreDisplay() override;
  bool PlayAnimSprite(const char* sprite, const char* animation, std::int32_t start) override;
  std::int32_t StopAnimSprite(const char* sprite) override;
  bool PauseAnimSprite(const char* sprite, bool pause) override;

  // The module's Create, then no update yet and the owning decor.
  using CModule::Create;
  virtual bool Create(CDecor* decor, const char* name, const char* scriptFile, float value);
  virtual void Activate();
  virtual bool Deactivate();
  // Camera operations: a fixed scene keeps these answers.
  virtual bool SetView(const char* view, std::int32_t smooth) { return true; }
  virtual C3DFrame* GetViewFrame();
  virtual bool IsViewSettled() { return true; }
  virtual void SetCurCamera(const CQuaternion& orientation, const C3DVector& position,
                            float fieldOfView) {}
  virtual void GetTranslation(C3DVector& position) {}
  virtual float GetFOV() { return 0.0f; }
  virtual void GetOrientation(CQuaternion& orientation) {}
  virtual void GetCamera(CQuaternion& orientation, C3DVector& position, float& fieldOfView) {}

  // Takes the record; no test of its name.
  void AddItem(ItemRecord* record);
  // Makes the missing objects and deletes those of ignored items; answers true.
  bool CreateItems();
  // Deletes every object; the records stay for the next activation.
  bool ReleaseItems();
  // RestoreDisplay of every object, in record order.
  void Refresh();

  // Sprite items, then the view item, then the other items; never a named camera view.
  virtual CItem* FindItem(const char* name);
  // The sound block of an animation of the first sprite whose key is `spriteKey`; null.
  virtual const CSM3DParams* FindSpriteAnimSound(const char* spriteKey, const char* animation);
  // The decor's camera that bears the scene's name, looked up once; null.
  const C3DCamera* GetSceneCamera();

  // The panorama or fixed view the place is shown through; null when there is none.
  CSceneItem* GetViewItem() const { return m_ViewItem; }
  void SetViewItem(CSceneItem* item) { m_ViewItem = item; }
  // The view item when it is a panorama.
  CWarpItem* GetWarpItem() const;
  CDecor* GetDecor() const { return m_Decor; }
  const std::vector<ItemRecord*>& Records() const { return m_Records; }
  const std::vector<CSpwItem*>& Sprites() const { return m_Sprites; }
  const std::vector<CItem*>& OtherItems() const { return m_Others; }
  // Moves with every change of the items and the lists above: a walk over them that calls
  // something which may run a script stops when it moved.
  const CChangeCount& ItemsChanges() const { return m_ItemsChanges; }
  CViewItem* FindView(const std::string& name) const;

  std::int32_t m_Kind = kPanorama;
  bool m_Active = false;  // between Activate and Deactivate; only an active scene runs and draws
  CSoundSet m_SoundSet;

 protected:
  // Nearest sprite first, from the world position of `reference`.
  void SortSprites(const C3DFrame& reference);
  // Forgets `item` wherever it is filed.
  void Unfile(CItem* item);
  // Points every sprite and zone at the current view item (null included).
  void BindViewItem();
  void FileItem(const ItemRecord& record, CItem* item);
  // The first sprite item of that exact name; null.
  CSpwItem* FindSprite(const char* name) const;

  std::vector<ItemRecord*> m_Records;
  std::vector<CSpwItem*> m_Sprites;
  std::vector<CItem*> m_Others;
  std::map<std::string, CViewItem*> m_Views;
  CDecor* m_Decor = nullptr;
  CSceneItem* m_ViewItem = nullptr;
  const C3DCamera* m_SceneCamera = nullptr;
  bool m_CameraLookedUp = false;
  std::int32_t m_LastUpdate = -1;
  // Every change of the records, their items and the lists they are filed in, counted where the
  // change is made (AddItem, FileItem, Unfile, ReleaseItems, Destroy), so that a walk that runs
  // scripts knows its copies went stale without its callers having to say so.
  CChangeCount m_ItemsChanges;

 private:
  // The leave of the previous hover after a focus reset.
  void SendFocusReset();
  void SendProgress(const char* command, const char* value);
};

class CWarpScene : public CScene {
 public:
  // Only type 0 draws.
  void Draw() override;
  bool SetView(const char* view, std::int32_t smooth) override;
  C3DFrame* GetViewFrame() override;
  bool IsViewSettled() override;
  void SetCurCamera(const CQuaternion& orientation, const C3DVector& position,
                    float fieldOfView) override;
  void GetTranslation(C3DVector& position) override;
  float GetFOV() override;
  void GetOrientation(CQuaternion& orientation) override;
  void GetCamera(CQuaternion& orientation, C3DVector& position, float& fieldOfView) override;
};

class CFixedScene : public CScene {
 public:
  void Draw() override;
};

class CSceneLoader {
 public:
  // Reads one scene record at the file's position. The scene is handed to `scene` as soon as it
  // exists, and belongs to the caller also when a later step fails.
  static bool Create(CLevelFileReader& reader, std::string& name, CScene*& scene, CDecor* decor);
  // The same from the file's position.
  static bool Create(std::uint32_t file, std::string& name, CScene*& scene, CDecor* decor);
};
