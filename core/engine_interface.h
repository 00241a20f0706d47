#pragma once
// What the layers below the engine may ask of the engine object, and the installed one. The
// engine object (engine/) derives from this class and is never seen below it: the services it
// owns (the display's facts, the frame's input, the data managers) are reached by reference
// without a virtual call; every other request is dispatched at run time, so no library below the
// engine needs the engine's code to link. A member joins this list only when a lower layer needs
// it; the rest of the engine object stays the engine's own, and the script functions, which stand
// above the engine, call the engine object itself.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class C3DFrame;
class C3DRenderer;
class CCursorItem;
class CDataBase;
class CDecor;
class CDirectDrawWindow;
struct CDisplayFacts;
class CFaceTexture;
class CFileManager;
class CFontManager;
class CFrameInput;
class CInterface;
class CItem;
class CModule;
class CSaveManager;
class CScene;
class CScriptManager;
struct CSM3DParams;
class CSoundManagerEx;
class CStringManager;

class CEngineInterface {
 public:
  // The services the engine object owns, each written once here. The display's facts are read
  // only, and so is the frame's input but through the calls below.
  const CDisplayFacts& Display() const { return *m_Parts.m_Display; }
  const CFrameInput& Input() const { return *m_Parts.m_Input; }
  CDirectDrawWindow& Window() const { return *m_Parts.m_Window; }
  C3DRenderer* Renderer() const { return m_Parts.m_Renderer->get(); }
  CFileManager& Files() const { return *m_Parts.m_Files; }
  CStringManager& Texts() const { return *m_Parts.m_Texts; }
  CDataBase& DataBase() const { return *m_Parts.m_DataBase; }
  CFontManager& Fonts() const { return *m_Parts.m_Fonts; }
  CScriptManager& Scripts() const { return *m_Parts.m_Scripts; }

  // The frame input's writes the layers below the engine make, each named for the one that makes
  // it. One press acts on one item: the item that takes it clears it for the rest of the frame.
  void ConsumeLeftPress();
  // The item under the mouse claims the hover; the current scene empties the claim before its
  // items update, makes it the previous hover afterwards, and forgets a hover whose leave it told.
  void SetHoverClaim(std::string claim);
  void CarryHoverClaim();
  void SetPreviousHover(std::string hover);
  // A script asks the scene to tell the hovered item its leave; the scene clears it once told.
  void SetFocusReset(bool requested);
  // An active item under the mouse chose the cursor this frame.
  void SetCursorOverActiveItem(bool over);
  // A page or the menu screen shows the cursor of the override slot instead of the current one.
  void SetCursorOverride(bool on);
  void SetCursorOverrideSlot(std::int32_t slot);
  // The dialogue's write of the interaction switch: the hiding is the dialogue's own (its third
  // mark cleared), as a dialogue starts and stops.
  void ClearCursorHiddenOutsideDialogue();

  // The registry of named objects, which owns them, and the items the scenes skip when they
  // load (changed since the current scene last made its items).
  virtual bool UnRegisterItem(CItem* object) = 0;
  virtual CItem* GetRegisteredItem(const char* name) const = 0;
  virtual bool IsIgnoredItem(const char* name) const = 0;
  virtual bool IgnoredItemsChanged() const = 0;
  virtual void ClearIgnoredItemsChanged() = 0;

  // Cursors.
  virtual bool SelectCursor(std::int32_t slot) = 0;
  virtual CCursorItem* GetCurCursor() const = 0;
  virtual void ShowCursor(bool show) = 0;

  // Screen transitions, the sequence a clicked zone starts and the change of place it makes.
  virtual void StartTransition(std::int32_t kind) = 0;
  virtual void StartZoneTransition(const char* decor, const char* scene, const char* view,
                                   const char* movie, const char* approachView) = 0;
  virtual void SetStateLevelIm(const char* decor, const char* scene, const char* view) = 0;

  // The work texture of 16, 32, 64 or 128 pixels; the 256-pixel one for any other size.
  virtual CFaceTexture& GetWorkSurface(std::int32_t size) = 0;

  // Sound managers, not owned, which the category volumes reach.
  virtual void RegisterSoundManager(CSoundManagerEx* manager) = 0;
  virtual bool UnRegisterSoundManager(CSoundManagerEx* manager) = 0;
  // Lets the current decor's ambience go on during a long load.
  virtual void UpdateDecorSounds() = 0;
  virtual const CSM3DParams* FindSpriteAnimSound(const char* sprite,
                                                 const char* animation) const = 0;

  // The current place, null when there is none.
  virtual CScene* GetCurScenePtr() const = 0;
  virtual CDecor* GetCurDecorPtr() const = 0;
  virtual CModule* GetCurSceneModule() const = 0;
  virtual C3DFrame* GetCurViewFrame() const = 0;
  // The current interface, and its script (-1 when it has none; empty without an interface).
  virtual CInterface* GetCurInterface() const = 0;
  virtual std::optional<std::int32_t> GetCurInterfaceScriptId() const = 0;
  // The current place, scene and camera into the script globals a later restore reads.
  virtual std::int32_t SaveWarpState() = 0;

  // The configuration file's "OPTION" section.
  virtual bool GetOption(std::string_view key, std::string& text) const = 0;
  // The game time in whole milliseconds.
  virtual std::int32_t EngineTime() const = 0;
  // The save store, null when there is none.
  virtual CSaveManager* GetSaveManager() const = 0;
  // Development mode, and the game version an install description gives.
  virtual bool DevMode() const = 0;
  virtual void SetGameVersion(std::int32_t major, std::int32_t minor, std::int32_t build) = 0;

 protected:
  // Where the services live: the engine object's own members.
  struct CParts {
    const CDisplayFacts* m_Display = nullptr;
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
  // Fixed as the engine object is made: the engine object's public base carries no state that
  // changes.
  const CParts m_Parts;
};

// The installed engine object, or null.
CEngineInterface* InstalledEngine();
// The installed engine, for code that runs only while one is: pages, items, script functions.
inline CEngineInterface& Engine() { return *InstalledEngine(); }
// 0 to n - 1 from the runtime's random generator (0 for 0).
std::int32_t EngineRandom(std::int32_t n);
// Posts the quit message; the message pump then ends the program.
void ExitGame();
