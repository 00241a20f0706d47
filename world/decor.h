#pragma once
// A decor: a named set of scenes that share one frame database (its named frames and cameras),
// one sound manager while the decor is current and one ambience. It reads its record of the
// level file, owns its scenes, makes one current and runs it each frame. The operations the engine
// calls are virtual so that the engine's tests can stand in for a decor.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/retire.h"
#include "render3d/camera.h"
#include "render3d/frame.h"
#include "world/decor_frames.h"
#include "world/sound_set.h"
#include "world/sprite_anim_map.h"

class CLevel;
class CLevelFileReader;
class CScene;
class CSoundManagerEx;

struct FoundFrame {
  bool m_Found = false;
  C3DFrame m_Frame;  // a default frame when none was found
};

class CDecor {
 public:
  CDecor();
  virtual ~CDecor();
  CDecor(const CDecor&) = delete;
  CDecor& operator=(const CDecor&) = delete;

  // A new decor is handed to `decor` at once, and the caller owns it also when reading fails.
  static bool Create(CLevelFileReader& reader, std::string& name, CDecor*& decor, CLevel* level);
  void SetName(CLevel* level, const std::string& name);
  // Takes the scene unless the name is taken (logged; the caller keeps the scene then).
  bool AddScene(const std::string& name, CScene* scene);
  // The frames and cameras of the decor's ".db" file; none when it cannot be read. The decors
  // of a level being loaded share what they name (world/decor_frames.h).
  void LoadFrames();

  virtual bool SetCurScene(const char* name);
  // The scene filed under `name`, or null; nothing is activated.
  const CScene* FindScene(const std::string& name) const;
  const std::map<std::string, RetiredPtr<CScene>>& Scenes() const { return m_Scenes; }
  virtual void Activate();
  virtual void Deactivate();
  virtual bool SetView(const char* view, bool smooth);
  virtual void SetCurCamera(const CQuaternion& orientation, const C3DVector& position,
                            float fieldOfView);
  // Runs the current scene while it is active, then the sounds.
  virtual void Update(std::int32_t time);
  // The sound manager and the decor's own ambience at the engine time.
  virtual void UpdateSounds();

  virtual const std::string& GetName() const { return m_Name; }
  // The current scene, or null; quiet (the engine asks every frame).
  virtual CScene* CurScene();
  // The same, logging when there is none.
  CScene* GetCurScenePtr();
  FoundFrame FindFrame(const char* name) const;
  // The frame "warp%03d" numbered after a scene's name "Warp_%d": where the scene's camera
  // stands. Not found when the name has no number or the decor has no such frame.
  FoundFrame FindWarpFrame(const std::string& sceneName) const;
  // The current scene's warp frame; a default frame when it has none.
  virtual C3DFrame GetCurWarpFrame();
  // The first camera of exactly that name, or null.
  const C3DCamera* FindCamera(const char* name) const;

  const std::string& GetFrameDatabaseName() const { return m_FrameDatabase; }
  const std::map<std::string, C3DFrame, FrameNameLess>& Frames() const {
    return DbFrames().m_Frames;
  }
  const std::vector<C3DCamera>& Cameras() const { return DbFrames().m_Cameras; }
  CLevel* GetLevel() const { return m_Level; }

  // Shared with the scenes: the manager while the decor is current, the ambience and whether a
  // scene has started it since the decor's activation.
  CSoundManagerEx* m_SoundManager = nullptr;
  CSoundSet m_SoundSet;
  bool m_SoundSetStarted = false;
  // The animation state of the decor's sprites from one scene to the next, by sprite key.
  SpriteStateTable m_SpriteStates;

 protected:
  std::string m_Name;

 private:
  void ReleaseSoundManager();
  // The frames and cameras, none without a database.
  const CDecorFrames& DbFrames() const;

  CLevel* m_Level = nullptr;
  std::map<std::string, RetiredPtr<CScene>> m_Scenes;
  std::map<std::string, RetiredPtr<CScene>>::iterator m_CurScene;
  bool m_HasCurScene = false;
  std::string m_FrameDatabase;
  // Shared with the level's other decors that name the same database.
  std::shared_ptr<const CDecorFrames> m_DbFrames;
};
