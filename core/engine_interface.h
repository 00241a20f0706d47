#pragma once
// What the layers below the engine may ask of the engine object, and the installed one. The
// engine object (engine/) derives from this class and is never seen below it: the services it
// owns (the display's facts, the frame's input, the data managers) are reached by reference
// without a virtual call; every other request is dispatched at run time, so no library below the
// engine needs the engine's code to link. A member joins this list only when a lower layer needs
// it; the rest of the engine object stays the engine's own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/display_facts.h"
#include "core/frame_input.h"

class C3DFrame;
class C3DRenderer;
class C3DVector;
class CCursorItem;
class CDataBase;
class CDecor;
class CDirectDrawSurface;
class CDirectDrawWindow;
class CFaceTexture;
class CFileManager;
class CFontManager;
class CInputRecorder;
class CInterface;
class CItem;
class CMenu;
class CModule;
class CPrintManager;
class CQuaternion;
class CSaveManager;
class CScene;
class CScriptManager;
struct CSM3DParams;
class CSoundManagerEx;
class CStringManager;
namespace platform {
struct Rect;
}

class CEngineInterface {
 public:
  // The services the engine object owns, each written once here.
  CDisplayFacts& Display() const { return *m_Parts.m_Display; }
  CFrameInput& Input() const { return *m_Parts.m_Input; }
  CDirectDrawWindow& Window() const { return *m_Parts.m_Window; }
  C3DRenderer* Renderer() const { return m_Parts.m_Renderer->get(); }
  CFileManager& Files() const { return *m_Parts.m_Files; }
  CStringManager& Texts() const { return *m_Parts.m_Texts; }
  CDataBase& DataBase() const { return *m_Parts.m_DataBase; }
  CFontManager& Fonts() const { return *m_Parts.m_Fonts; }
  CScriptManager& Scripts() const { return *m_Parts.m_Scripts; }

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
  // The game time of the current frame in whole milliseconds.
  virtual std::int32_t FrameTime() const = 0;

  // The interfaces: the current one follows the pages; the root is the one the engine began with.
  virtual CInterface* GetCurInterface() const = 0;
  virtual CInterface* GetRootInterface() const = 0;
  // Pages: the page factory, the current page, and the deferred and immediate closings.
  virtual CModule* StartPuzzle(const char* name) = 0;
  virtual CModule* GetCurPage() const = 0;
  virtual void StopPuzzle() = 0;
  virtual void StopPuzzleIm() = 0;
  virtual void PausePuzzle() = 0;
  virtual void ResumePuzzle() = 0;
  // The menu screen, null before it is built; shown marks the menu music's page.
  virtual CMenu* GetMenu() const = 0;
  virtual void SetMenuShown(bool shown) = 0;
  virtual bool IsTransitionRunning() const = 0;
  // The message box of the current interface.
  virtual bool ShowMessageBox(const char* background, const char* text, bool flag1, bool flag2,
                              std::int32_t value) = 0;
  virtual bool ShowMessageBoxId(const char* background, std::int32_t textId, bool flag1, bool flag2,
                                std::int32_t value) = 0;
  virtual void CloseMessageBox(std::int32_t value) = 0;

  // Levels and places, deferred to the frame's command queue or at once.
  virtual bool LoadLevel(const char* file) = 0;
  virtual void SetStateLevel(const char* level, const char* decor, const char* scene,
                             const char* view) = 0;
  virtual void SetStateLevelIm(const char* decor, const char* scene, const char* view) = 0;
  virtual std::string GetLastDecorName() const = 0;
  virtual std::string GetLastSceneName() const = 0;
  // The ignored items changed since the current scene last made its items.
  virtual bool IgnoredItemsChanged() const = 0;
  virtual void ClearIgnoredItemsChanged() = 0;

  // Movies.
  virtual bool PlayVideo(const char* file, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, const char* subtitle) = 0;
  virtual bool IsVideoPlaying() const = 0;
  virtual void SetAmbientDuringVideo(bool on) = 0;

  // The stores and managers the engine owns, null when there is none.
  virtual CSaveManager* GetSaveManager() const = 0;
  virtual CPrintManager* GetPrintManager() const = 0;
  virtual CSoundManagerEx* GetSoundManager() const = 0;
  virtual CInputRecorder* GetInputRecorder() const = 0;

  // The program: development mode, the install folder, the game version, the display rebuild,
  // the flips left before the frame draws again, the game's own commands and re-start.
  virtual bool DevMode() const = 0;
  virtual const std::string& InstallPath() const = 0;
  struct CGameVersion {
    std::int32_t m_Major = 0;
    std::int32_t m_Minor = 0;
    std::int32_t m_Build = 0;
  };
  virtual void SetGameVersion(std::int32_t major, std::int32_t minor, std::int32_t build) = 0;
  virtual CGameVersion GameVersion() const = 0;
  virtual void RequestDisplayReset() = 0;
  virtual void SetFlipCountdown(std::int32_t count) = 0;
  virtual std::int32_t OnScriptCommand(const char* name, const char* value) = 0;
  virtual void OnGameReInit() = 0;

 protected:
  // Where the services live: the engine object's own members.
  struct CParts {
    CDisplayFacts* m_Display = nullptr;
    CFrameInput* m_Input = nullptr;
    CDirectDrawWindow* m_Window = nullptr;
    std::unique_ptr<C3DRenderer>* m_Renderer = nullptr;
    CFileManager* m_Files = nullptr;
    CStringManager* m_Texts = nullptr;
    CDataBase* m_DataBase = nullptr;
    CFontManager* m_Fonts = nullptr;
    CScriptManager* m_Scripts = nullptr;
  };
  explicit CEngineInterface(const CParts& parts) : m_Parts(parts) {}
  ~CEngineInterface() = default;
  CEngineInterface(const CEngineInterface&) = delete;
  CEngineInterface& operator=(const CEngineInterface&) = delete;

  // The engine object installs itself (null when it goes).
  static void InstallEngine(CEngineInterface* engine);

 private:
  CParts m_Parts;
};

// The installed engine object, or null.
CEngineInterface* InstalledEngine();
// The installed engine, for code that runs only while one is: pages, items, script functions.
inline CEngineInterface& Engine() { return *InstalledEngine(); }
// 0 to n - 1 from the runtime's random generator (0 for 0).
std::int32_t EngineRandom(std::int32_t n);
// Posts the quit message; the message pump then ends the program.
void ExitGame();
