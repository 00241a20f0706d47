#pragma once
// What the layers between the core and the engine may ask of the engine object. The engine
// object (CCore, implemented in engine/) derives from this class; the layers below the engine
// reach it through the installed core, so each of these calls is dispatched at run time and no
// library below the engine needs the engine's code to link. A member joins this list only when a
// lower layer needs it; the rest of the engine object stays the engine's own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class C3DFrame;
class C3DVector;
class CCursorItem;
class CDecor;
class CFaceTexture;
class CItem;
class CModule;
class CQuaternion;
class CScene;
struct CSM3DParams;
class CSoundManagerEx;

class CEngineInterface {
 public:
  // The registry of named objects; the registry owns them.
  virtual bool RegisterItem(CItem* object) = 0;
  virtual bool UnRegisterItem(CItem* object) = 0;
  virtual bool DestroyRegisteredItem(const char* name) = 0;
  virtual CItem* GetRegisteredItem(const char* name) const = 0;
  virtual CItem* GetItem(const char* name) const = 0;
  // Items the scenes skip when they load.
  virtual bool IsIgnoredItem(const char* name) const = 0;
  virtual void ResetIgnoredItemsList() = 0;
  virtual void AddIgnoredItem(const char* name) = 0;
  virtual void RemoveIgnoredItem(const char* name) = 0;

  // Cursors.
  virtual bool Cursor(std::int32_t slot, const char* spriteFile) = 0;
  virtual bool SelectCursor(std::int32_t slot) = 0;
  virtual void ReleaseCursor() = 0;
  virtual CCursorItem* GetCurCursor() const = 0;
  virtual void ShowCursor(bool show) = 0;
  virtual void CenterView(bool on) = 0;

  // Screen transitions and the sequence a clicked zone starts.
  virtual void StartTransition(std::int32_t kind) = 0;
  virtual bool SetStateTransition(bool active) = 0;
  virtual void StartZoneTransition(const char* decor, const char* scene, const char* view,
                                   const char* movie, const char* approachView) = 0;

  // The work texture of 16, 32, 64 or 128 pixels; the 256-pixel one for any other size.
  virtual CFaceTexture& GetWorkSurface(std::int32_t size) = 0;
  // The "Mask" picture drawn over the scene.
  virtual bool CreateMask(const char* pictureFile) = 0;
  virtual void DestroyMask() = 0;

  // Sound managers, not owned, and the four category volumes.
  virtual void RegisterSoundManager(CSoundManagerEx* manager) = 0;
  virtual bool UnRegisterSoundManager(CSoundManagerEx* manager) = 0;
  virtual void SetSfxVolume(float volume) = 0;
  virtual void SetVoiceVolume(float volume) = 0;
  virtual void SetAmbientVolume(float volume) = 0;
  virtual void SetSfx3dVolume(float volume) = 0;
  // Lets the current decor's ambience go on during a long load.
  virtual void UpdateDecorSounds() = 0;
  virtual const CSM3DParams* FindSpriteAnimSound(const char* sprite,
                                                 const char* animation) const = 0;

  // Levels and the current place; the texts are null when there is none.
  virtual bool DestroyLevel(const char* name) = 0;
  virtual bool DestroyAllLevel() = 0;
  virtual bool SetCameraView(const char* view, bool noTransition) = 0;
  virtual void SetCurCamera(const CQuaternion& orientation, const C3DVector& position,
                            float fieldOfView) = 0;
  virtual const char* GetCurLevelName() const = 0;
  virtual const char* GetCurLevelFileName() const = 0;
  virtual const char* GetCurDecorName() const = 0;
  virtual const char* GetCurSceneName() const = 0;
  virtual CScene* GetCurScenePtr() const = 0;
  virtual CDecor* GetCurDecorPtr() const = 0;
  virtual CModule* GetCurSceneModule() const = 0;
  virtual C3DFrame* GetCurViewFrame() const = 0;
  // The current interface's script (-1 when the interface has none); empty without an interface.
  virtual std::optional<std::int32_t> GetCurInterfaceScriptId() const = 0;
  // The current place, scene and camera into the script globals a later restore reads.
  virtual std::int32_t SaveWarpState() = 0;

  // The print manager, made and deleted by scripts.
  virtual bool BuildPrintManager() = 0;
  virtual void DestroyPrintManager() = 0;

  // The configuration file and its "OPTION" section.
  virtual bool GetConfigString(std::string_view section, std::string_view key,
                               std::string& text) const = 0;
  virtual bool SetConfigString(std::string_view section, std::string_view key,
                               std::string_view value) = 0;
  virtual bool GetOption(std::string_view key, std::string& text) const = 0;
  virtual bool SetOption(std::string_view key, std::string_view value) = 0;

  // The game time in whole milliseconds.
  virtual std::int32_t EngineTime() const = 0;

 protected:
  ~CEngineInterface() = default;
};
