#pragma once
// The engine object: one per process, owning every engine manager, the display, the cursors, the
// levels, the page stack and the registries of named objects; the game derives its own and
// overrides the hooks. The layers below the engine never see it: they reach the services it owns
// and the requests it answers through the engine interface (core/engine_interface.h).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_command.h"
#include "core/database.h"
#include "core/display_facts.h"
#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "core/frame_input.h"
#include "core/interaction_state.h"
#include "core/string_manager.h"
#include "framework/config_number.h"
#include "framework/directdraw_window.h"
#include "framework/input_recorder.h"
#include "framework/pixel_format.h"
#include "framework/retire.h"
#include "framework/task.h"
#include "platform/display/window_system.h"
#include "render3d/camera.h"
#include "render3d/face_texture.h"
#include "render3d/quaternion.h"
#include "render3d/vector.h"
#include "script/script_manager.h"
#include "text/font_manager.h"

// What the engine holds from the layers above it; engine/ defines every member that needs them.
class C3DFrame;
class C3DRenderer;
class CCursorItem;
class CDecor;
class CInterface;
class CItem;
class CLevel;
class CMenu;
class CModule;
class CPrintManager;
class CSaveManager;
class CScene;
struct CSM3DParams;
class CSoundManagerEx;
class CTgaItem;
class CTransition;
class CVideoItem;

// Every member of state is private: the game's core, the script functions and the tools reach it
// through the named calls below, so this header says what another layer may touch. The calls are
// grouped by the source that defines them, which each group's heading names (a heading with no
// source holds calls defined here). scripts/check-layers refuses a public field here, and a call
// defined in a source its heading does not name.
// The display's facts are the engine object's own, written as the display opens: every other
// reader has them through Display(), read only. The frame's input is a member handed out by
// Input(): its writes that are the engine's alone are not reached through the engine object.
class CCore : public CEngineInterface, private CDisplayFacts {
 public:
  // One slot of the cursor table. The cursor object belongs to the registry of objects.
  struct CCursorEntry {
    CCursorItem* m_Cursor = nullptr;
    std::string m_File;
  };
  // A page pushed under the one that opened over it, with its interface.
  struct CPageStackEntry {
    CModule* m_Page = nullptr;
    CInterface* m_Interface = nullptr;
  };
  using LevelMap = std::map<std::string, std::unique_ptr<CLevel>>;

  // What the game hands to Create.
  struct CCreateParams {
    const char* m_DataPath = nullptr;       // the data root in development mode
    CInterface* m_Interface = nullptr;      // the root interface; required
    CSaveManager* m_SaveManager = nullptr;  // the core's once Create reaches it; required
    const char* m_TextBank = nullptr;       // read through the file manager
    std::int32_t m_FontCount = 0;
    const FontDesc* m_Fonts = nullptr;
  };

  // Seconds of the frame-rate measure between two timing points.
  struct CFrameRate {
    double m_Previous = 0.0;
    double m_Elapsed = 0.0;
    double m_Extra = 0.0;
  };

  // The game version, from the install description or a script.
  struct CGameVersion {
    std::int32_t m_Major = 0;
    std::int32_t m_Minor = 0;
    std::int32_t m_Build = 0;
  };

  // The zone transition's steps, by the numbers they are known by.
  enum class ZoneTransitionState : std::int32_t {
    kApproach = 0,       // turn to the approach view
    kSettling = 5,       // wait for the view to settle
    kChangePlace = 7,    // change the place
    kRequestMovie = 10,  // ask for the movie
    kMoviePlaying = 15,  // wait for it to end
    kFinish = 20,        // end the transition
  };

  static constexpr std::int32_t kCursorSlots = 16;
  static constexpr std::int32_t kLockedCursor = 15;

  // ---- The instance (core_instance.cpp) ----

  // The current core; when there is none, a plain core is made and installed. Only the game's
  // code asks it; the hooks a core gives the layers below read Installed and make none. Null when
  // memory runs out; an exception of the constructor passes on.
  static CCore* GetInstance();
  // The installed core, or null (no core is made for the asking).
  static CCore* Installed() { return s_Instance; }
  // Deletes the current core, then installs `core` (null allowed). Installing the current core
  // again changes nothing.
  static void SetInstance(CCore* core);
  // Forgets the current core without deleting it and zeroes the saved game time.
  static void SFINIT0_StaticMembersInit();

  // ---- The core, its configuration and its log (core.cpp) ----

  // Reads the options from "config.ini" beside the program.
  CCore();
  // The same with another configuration file (tests, tools).
  explicit CCore(std::string configFile);
  virtual ~CCore();
  CCore(const CCore&) = delete;
  CCore& operator=(const CCore&) = delete;

  // The configuration file: a missing key reads as the empty text, a value as at most 259
  // characters. True when the value is not empty.
  bool GetConfigString(std::string_view section, std::string_view key, std::string& text) const;
  // True when the key holds the value; a value it holds already is not written again. A value
  // the file refuses still holds for the rest of the run (GetConfigString answers it), and each
  // key so refused is logged once, with why.
  bool SetConfigString(std::string_view section, std::string_view key, std::string_view value);
  // The option store: keys of the section "OPTION".
  bool GetOption(std::string_view key, std::string& text) const override;
  bool SetOption(std::string_view key, std::string_view value);

  const std::string& ConfigPath() const { return m_ConfigPath; }
  bool DevMode() const override { return m_DevMode; }
  // The option "DEBUGGER" read as a number: the script host attaches the debugger link.
  bool ScriptDebugger() const { return m_ScriptDebugger; }
  const std::string& InstallPath() const { return m_InstallPath; }

  void SetGameVersion(std::int32_t major, std::int32_t minor, std::int32_t build) override {
    m_GameVersionMajor = major;
    m_GameVersionMinor = minor;
    m_GameVersionBuild = build;
  }
  CGameVersion GameVersion() const {
    return {m_GameVersionMajor, m_GameVersionMinor, m_GameVersionBuild};
  }

  // The log switch; the log follows the switch of the installed core and is off without one.
  bool LogSwitch() const { return m_LogSwitch; }
  void SetLogSwitch(bool on);
  // The switch takes the option "LOG": exactly "1" turns it on. The installed core also tells
  // the debugger output whether a debugger listens: in development mode or with the debugger.
  void ApplyLogOption();

  // A hook of the game's core: the core's own empties the sprites' animation map; a game's hook
  // calls it first.
  virtual void OnGameReInit();

  // The half-transparent box drawn behind a text (right and bottom edges excluded). Drawn in
  // software on the surface until the 3D renderer draws it.
  void DrawTextSurface3D(CDirectDrawSurface* surface, const platform::Rect& rect,
                         std::uint32_t colour);

  // ---- Start-up, shut-down and the display (core_startup.cpp) ----

  // Start-up: every manager, the window and the display from the options. Each failure is
  // logged and answers false at once, leaving what was built in place (Destroy undoes it).
  virtual bool Create(const CCreateParams& params);
  // Shut-down, in the reverse of the start-up; the core may be created again afterwards. The core
  // is the installed engine while it runs, whatever engine is installed before and after.
  virtual void Destroy();
  // Opens the display from the options.
  bool CreateWindow();
  // Registers the item types of the world; false at the first that fails.
  bool InitialisalizeLoader();
  // Releases every display resource, opens the display again when the window-rebuild switch
  // says so and restores them, carrying a loaded level over through the temporary save.
  bool ResetDisplay();
  // Queues a display rebuild for the start of the next frame.
  void RequestDisplayReset();
  // The display window's restore hook: a full-screen display that can no longer draw is rebuilt
  // at the next frame without opening it again.
  void OnDisplayRestore();
  // The key-release hook: f4 released with left Alt held ends the program.
  void OnKeyRelease();
  // The display window, 0 before it is opened.
  platform::WindowHandle WindowHandle() const { return m_WindowHandle; }
  // Gives the display window its title, now and at every start-up after.
  void SetWindowTitle(std::string title);

  // What a player can mend when Create fails (a missing folder, an empty configuration), one
  // line each, for the start-up's box; empty when nothing more is known.
  const std::string& StartProblems() const { return m_StartProblems; }
  // The file manager's root as a full path, for messages.
  std::string DataFolder() const;

  // The managers the core owns beyond the engine interface's; null before Create makes them.
  CSaveManager* GetSaveManager() const override { return m_SaveManager.get(); }
  CPrintManager* GetPrintManager() const { return m_PrintManager.get(); }
  CSoundManagerEx* GetSoundManager() const { return m_SoundManager.get(); }
  CInputRecorder* GetInputRecorder() const { return m_InputRecorder.get(); }

  // The work texture of 16, 32, 64 or 128 pixels; the 256-pixel one for any other size.
  CFaceTexture& GetWorkSurface(std::int32_t size) override;

  // ---- Hooks for the game's core, here; the core's own do nothing or give a neutral answer ----

  virtual void UpdateInput() {}
  virtual void OnVideoStopped() {}
  virtual void OnVideoStarting() {}
  virtual void AfterSceneDraw() {}
  virtual void BeforeSceneDraw() {}
  virtual void AfterInterfaceDraw() {}
  virtual void BeforeInterfaceDraw() {}
  virtual bool PreCreateWindow() { return true; }
  virtual bool ShouldStopVideo(const char* movieFile, std::int32_t value) { return false; }
  virtual std::string Reserved1(const char* argument) { return {}; }
  virtual std::string Reserved2() { return {}; }
  virtual std::int32_t Reserved3(const char* argument) { return 0; }
  // The page factory: the core knows no pages.
  virtual CModule* StartPuzzle(const char* name) { return nullptr; }
  // The core has no screen transitions of its own.
  virtual CTransition* CreateTransition(std::int32_t kind) { return nullptr; }
  virtual void DestroyTransitions(CTransition* transition) {}
  virtual std::int32_t OnScriptCommand(const char* name, const char* value) { return 0; }

  // ---- The frame and its deferred commands (core_frame.cpp) ----

  // One frame of the frame task (the core is the installed instance). Its steps, in their order:
  // VideoStep, MainLoop, ZoneTransitionStep, FrameDispatch (PageStep, MenuStep, SceneStep),
  // UpdateCursor, ShowFps, TransitionStep, UpdateSound and EndFrame; the steps of the pages and of
  // the places stand with them.
  static std::int32_t ProcessFrame();
  // The frame's steps; 1 ends the frame.
  virtual std::int32_t FrameDispatch();
  virtual std::int32_t UpdateCursor();
  virtual std::int32_t ShowFps(CFrameRate& record);
  virtual std::int32_t TransitionStep();
  virtual std::int32_t UpdateSound();
  virtual std::int32_t EndFrame();
  // Runs UpdateSound; true.
  virtual bool UpdateSoundNow();
  // A hook of the game's core: passes the flag to the current interface's end-of-frame
  // operation: false when the frame ended early.
  virtual void PresentFrame(bool completed);

  // The core's window procedure: sees every message of the display window first.
  static platform::LResult WindowProc(const platform::Message& message);
  // The game clock: stands still while the application is in the background.
  void OnActivateApp(bool active);
  double GameTime() const;
  // The game time in whole milliseconds, stored as the frame time.
  std::int32_t UpdateFrameTime();
  // The game time in whole milliseconds, nothing stored.
  std::int32_t EngineTime() const override;
  std::int32_t FrameTime() const { return m_FrameTime; }
  // The development keys: left Alt with f10, f12 or f11 record, replay or save the input.
  void DevelopmentKeys();
  void SetFlipCountdown(std::int32_t count) { m_FlipCountdown = count; }

  // The deferred commands: each appends one command to the queue.
  void StopPuzzle();
  virtual bool PlayVideo(const char* file, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, const char* subtitle);
  void StopVideo();
  bool LoadLevel(const char* file);
  void SetStateLevel(const char* level, const char* decor, const char* scene, const char* view);
  bool DestroyLevel(const char* name);
  bool DestroyAllLevel();
  void QueueCommand(CoreCommand command);
  // One pass over the queue; the commands queued meanwhile run in it.
  void RunCommandQueue();

  // ---- Pages, movies and the menu screen (core_pages.cpp) ----

  // The deferred opening of a page: appends one command to the queue.
  virtual void QueuePuzzle(CModule* page);
  // Closes the current page at once: retired, with its interface. Nothing while the current page
  // is being retired already (its teardown's scripts may ask again).
  virtual void StopPuzzleIm();
  // The frame's steps of the movie, the page and the menu screen; 1 ends the frame.
  virtual std::int32_t VideoStep();
  virtual std::int32_t PageStep();
  virtual std::int32_t MenuStep();

  bool BuildMenu();
  virtual void InitPuzzle();
  void PausePuzzle() { m_PagePaused = true; }
  void ResumePuzzle() { m_PagePaused = false; }
  CModule* GetCurPage() const { return m_CurPage; }
  CMenu* GetMenu() const { return m_Menu.get(); }
  void SetMenuShown(bool shown) { m_MenuShown = shown; }
  bool IsVideoPlaying() const { return m_VideoPlaying; }
  void SetAmbientDuringVideo(bool on) { m_AmbientDuringVideo = on; }

  // The interfaces: the root one the core is created with, and the current one, which follows
  // the pages.
  CInterface* GetCurInterface() const override { return m_CurInterface; }
  CInterface* GetRootInterface() const { return m_RootInterface; }
  void SetCurInterface(CInterface* interface);

  // ---- The message box the scripts show (core_msg_box.cpp) ----

  // The current interface's message box with one button set chosen by the two flags, as the
  // script functions show it; a background named (not empty) becomes the box's for this and later
  // boxes. False without a current interface.
  bool ShowMessageBox(const char* background, const char* text, bool flag1, bool flag2,
                      std::int32_t value);
  bool ShowMessageBoxId(const char* background, std::int32_t textId, bool flag1, bool flag2,
                        std::int32_t value);
  void CloseMessageBox(std::int32_t value);

  // ---- Levels and places (core_levels.cpp) ----

  // SetCurLevel makes a level current at once; the old one is deactivated by the next
  // place-change step.
  bool SetCurLevel(const char* name);
  bool SetCurDecor(const char* name);
  bool SetCurScene(const char* name);
  // Without noTransition, screen transition 20 starts even when the view then fails.
  bool SetCameraView(const char* view, bool noTransition);
  // A place change or a camera made pending for the place-change step.
  void SetStateLevelIm(const char* decor, const char* scene, const char* view) override;
  void SetCurCamera(const CQuaternion& orientation, const C3DVector& position, float fieldOfView);
  // The game's "RestoreCam": the next place change puts the level's saved view back.
  void RequestCameraRestore() { m_RestoreCamera = true; }
  // The sequence a clicked zone starts: approach view, change of place, movie.
  void StartZoneTransition(const char* decor, const char* scene, const char* view,
                           const char* movie, const char* approachView) override;
  // Destroys the level named by the level to destroy, or every level when the name is empty.
  void DestroyLevelIm();
  // The frame's steps of the places: the place change, the zone transition and the scene; 1 ends
  // the frame.
  virtual std::int32_t MainLoop();
  virtual std::int32_t ZoneTransitionStep();
  virtual std::int32_t SceneStep();

  // The current place; the texts are null when there is none.
  bool HasCurLevel() const;
  const char* GetCurLevelName() const;
  const char* GetCurLevelFileName() const;
  const char* GetCurDecorName() const;
  const char* GetCurSceneName() const;
  CScene* GetCurScenePtr() const override;
  CDecor* GetCurDecorPtr() const override;
  // The same for the layers below the world: the current scene as a module, the current
  // scene's view frame and a sprite animation's 3D sound in it, null without one; the current
  // interface's script, empty without an interface.
  CModule* GetCurSceneModule() const override;
  std::optional<std::int32_t> GetCurInterfaceScriptId() const override;
  C3DFrame* GetCurViewFrame() const override;
  const CSM3DParams* FindSpriteAnimSound(const char* sprite, const char* animation) const override;
  // The place left behind by the last change of place.
  std::string GetLastDecorName() const { return m_LastDecor; }
  std::string GetLastSceneName() const { return m_LastScene; }
  // Lets the current decor's ambience go on during a long load.
  void UpdateDecorSounds() override;
  // SaveWarpState of this core, for the world's levels.
  std::int32_t SaveWarpState() override;

  // ---- Cursors (core_cursors.cpp) ----

  bool AllocTabCursor();
  void FreeTabCursor();
  bool Cursor(std::int32_t slot, const char* spriteFile);
  bool SelectCursor(std::int32_t slot) override;
  void ReleaseCursor();
  CCursorItem* GetCurCursor() const override;
  void ShowCursor(bool show) override;
  void CenterView(bool on);
  // A hook of the game's core: sees every action notification before its script; "SetCursor"
  // selects the cursor slot.
  virtual void OnItemEvent(std::int32_t handle, const char* name, const char* command,
                           std::uintptr_t value1, std::uint32_t value2);

  // ---- The registry of objects and what the core draws and plays (core_registry.cpp) ----

  // The registry owns the objects, and retires those it lets go.
  bool RegisterItem(CItem* object);
  bool UnRegisterItem(CItem* object) override;
  bool DestroyRegisteredItem(const char* name);
  CItem* GetRegisteredItem(const char* name) const override;
  CItem* GetItem(const char* name) const;
  // An item about to be retired, registered or not: the cursor slots, the follower and the
  // interfaces (inventories, drags) let go of it.
  void ForgetRegisteredObject(const CItem* object);
  // Hooks of the game's core: every registered object gives back, or re-creates, its display
  // resources (display rebuild).
  virtual void ReleaseItems();
  virtual void RestoreItems();

  // Sound managers, not owned, and the four category volumes.
  void RegisterSoundManager(CSoundManagerEx* manager) override;
  bool UnRegisterSoundManager(CSoundManagerEx* manager) override;
  void SetSfxVolume(float volume);
  void SetVoiceVolume(float volume);
  void SetAmbientVolume(float volume);
  void SetSfx3dVolume(float volume);
  bool StopAllSounds();

  // Items the scenes skip when they load.
  bool IsIgnoredItem(const char* name) const override;
  void ResetIgnoredItemsList();
  void AddIgnoredItem(const char* name);
  void RemoveIgnoredItem(const char* name);
  bool IgnoredItemsChanged() const override { return m_IgnoredItemsChanged; }
  void ClearIgnoredItemsChanged() override { m_IgnoredItemsChanged = false; }

  // The "Mask" picture drawn over the scene.
  bool CreateMask(const char* pictureFile);
  void DestroyMask();

  // Screen transitions, made and deleted by the game's hooks.
  void StartTransition(std::int32_t kind) override;
  void EndTransition();
  // The script function passes true exactly for its value 1.
  bool SetStateTransition(bool active);
  bool IsTransitionRunning() const { return m_Transition != nullptr; }

  // The print manager, made and ended on its own.
  bool BuildPrintManager();
  void DestroyPrintManager();

 protected:
  // ---- The frame and its deferred commands (core_frame.cpp) ----

  // Runs command `index` of the queue; true when it ends the pass (a movie item was created).
  // Protected for the subclasses that watch or replace one command (the tests' cores).
  virtual bool RunCommand(std::int32_t type, std::size_t index);

  // ---- Pages, movies and the menu screen (core_pages.cpp) ----

  // Retires the pages still held after the page stack was emptied: those never opened. The
  // page fuzzer's core calls it after each input.
  void DeleteLeftoverPages();

  // ---- The frame step's writes of the buttons, for a game's input hook, here ----

  // A button's state this frame and the one it keeps from before.
  void SetLeftButtonStates(bool current, bool previous) {
    m_Input.SetLeftButton(current);
    m_Input.SetPreviousLeftButton(previous);
  }
  void SetRightButtonStates(bool current, bool previous) {
    m_Input.SetRightButton(current);
    m_Input.SetPreviousRightButton(previous);
  }

  // ---- A running transition, here ----

  // A transition the game's core is about to delete: the core stops holding it if it runs.
  void DropTransition(const CTransition* transition) {
    if (transition != nullptr && m_Transition == transition) m_Transition = nullptr;
  }

 private:
  // The tests' one way to the state behind the named calls (tests/support/core_test_peer.h).
  friend class CCoreTestPeer;

  // ---- The instance (core_instance.cpp) ----

  static void Install(CCore* core);
  // The same; while no core is installed, the layers below reach `engine` (a test's own).
  static void Install(CCore* core, CEngineInterface* engine);
  static void SyncLogGate();

  // ---- The core, its configuration and its log (core.cpp) ----

  // The entry of the key in m_Unwritten, or its size when none.
  std::size_t UnwrittenIndex(std::string_view section, std::string_view key) const;
  // Writes the values the file refused once it takes a write again, so that the next start has
  // what this run ran on; stops at the first the file refuses for a reason the file holds.
  void WriteUnwrittenValues();
  // The frame's look whether the file takes the values it refused, once the cause is gone (the
  // lock let go, the file made smaller) though no option is set again: at most once a second of
  // the clock, trying the lock once, so that a frame never waits for it.
  void RetryUnwrittenValues();

  // ---- Start-up, shut-down and the display (core_startup.cpp) ----

  void AddStartProblem(const std::string& line);
  // The start-up's checks of the configuration file and the data folder.
  void CheckConfigFile();
  void CheckDataFolder();
  // Create's steps, in their order; each false return is a refused start-up, already logged.
  void StartLogAndOptions();
  bool OpenGameData(const char* devDataPath, const char* textBank);
  bool OpenWindowAndInput();
  bool CreateManagers(const CCreateParams& params);
  bool CreateRootInterface();
  void FinishStartUp();
  // The one writer of the display's facts as a whole: the display's opening hands its facts here.
  void SetDisplay(const CDisplayFacts& facts);
  void CreateWorkTextures();
  void DestroyWorkTextures();
  void SetUpCamera(C3DCamera& camera, std::int32_t width, std::int32_t height);

  // ---- The frame and its deferred commands (core_frame.cpp) ----

  // Milliseconds of a game time, wrapping like a 32-bit millisecond counter.
  static std::int32_t FrameTimeOf(double gameTime);
  void RunFrame();

  // ---- Pages, movies and the menu screen (core_pages.cpp) ----

  // The commands that belong to pages and movies.
  void OpenQueuedPuzzle(std::size_t index);
  bool PlayVideoCommand(std::size_t index);
  void StopVideoCommand();
  // A change of place or camera is pending or a movie plays: the view is not drawn.
  bool PlaceChangeAhead() const;
  // The page a queued opening names, looked up among the pages handed to QueuePuzzle; null for
  // any other value.
  CModule* FindCreatedPage(const std::string& pointerText) const;
  // Retires a page the core owns and forgets it.
  void DeletePage(CModule* page);

  // ---- Levels and places (core_levels.cpp) ----

  // The commands that belong to levels.
  void LoadLevelCommand(std::size_t index);
  void SetLevelCommand(std::size_t index);
  void DestroyLevelCommand(std::size_t index);
  void DestroyAllLevelCommand();
  // The names of the current decor and scene, empty when there are none.
  struct PlaceNames {
    std::string m_Decor;
    std::string m_Scene;
  };
  PlaceNames CurrentPlaceNames() const;
  void MakePlaceChangePending(PlaceNames left, std::string_view decor, std::string_view scene,
                              std::string_view view);
  // The pending camera on the current level; logged without one.
  void ApplyPendingCamera();
  // The panorama camera moves to the decor's frame of the current scene.
  void PlacePanoramaCamera();
  void DrawInterface();
  // The current scene without a log line when the decor has none.
  CScene* CurScene() const;

  // ---- Cursors (core_cursors.cpp) ----

  CCursorItem* CursorInSlot(std::int32_t slot) const;

  // ---- The state ----

  // The frame's input with the engine's own writes (the buttons, the interaction switch).
  class CEngineInput : public CFrameInput {
   public:
    using CFrameInput::m_CursorVisibility;
    using CFrameInput::SetLeftButton;
    using CFrameInput::SetPreviousLeftButton;
    using CFrameInput::SetPreviousRightButton;
    using CFrameInput::SetRightButton;
  };

  static CCore* s_Instance;
  // The game time reached when the application last went to the background, in seconds.
  static double s_SavedGameTime;
  // The window-rebuild switch: a display rebuild opens the display again only while it is set.
  static bool s_RebuildWindow;
  // The window title the game sets after Create (at most 259 characters).
  static std::string s_WindowTitle;
  // The state. The members are built in this order and ended in the reverse one, which the
  // shut-down relies on: keep it when adding one.
  CEngineInput m_Input;  // first: what the teardown of the others runs may still read it
  RetiredPtr<CSoundManagerEx> m_SoundManager;
  bool m_CenterMouseOption = true;
  // 16, 32, 64, 128 and 256 pixels square; made only for hardware rendering.
  std::array<CFaceTexture, 5> m_WorkTextures;
  // Game time = clock - activation time + elapsed before activation, in seconds.
  double m_ActivationTime = 0.0;
  double m_ElapsedBeforeActivation = 0.0;
  CDirectDrawWindow m_Window;  // the program's one display window
  bool m_AmbientDuringVideo = true;
  // Every live sound manager, not owned: the volume setters reach them all.
  std::set<CSoundManagerEx*> m_SoundManagers;
  bool m_Paused = false;
  bool m_ApplicationActive = false;
  bool m_ScriptDebugger = false;
  bool m_DevMode = false;
  std::int32_t m_FrameTime = 0;  // milliseconds of game time at the current frame
  float m_ShownFrameRate = 60.0f;
  bool m_LevelDestructionPending = false;
  std::string m_LevelToDestroy;
  bool m_Created = false;
  bool m_CursorJustShown = false;
  bool m_RestoreLevelView = false;
  bool m_PageOpen = false;
  bool m_PagePaused = false;
  bool m_StopVideoRequested = false;
  // Kept between the queued opening of a page and its initialisation.
  bool m_PageOpening = false;
  std::uint32_t m_PageOpeningValue = 0;
  CTask m_FrameTask;
  // The display window's own procedure, which the core's procedure hands messages on to.
  platform::WindowProcedure m_PreviousWindowProc;
  bool m_WindowProcInstalled = false;
  platform::WindowHandle m_WindowHandle = 0;
  bool m_MenuMusicPausedForVideo = false;
  CFontManager m_FontManager;
  std::unique_ptr<CCursorEntry[]> m_CursorTable;
  std::int32_t m_CursorCount = 0;
  std::int32_t m_CurrentCursor = 8;
  bool m_MouseCentring = false;
  bool m_Slot15Released = false;
  RetiredPtr<CVideoItem> m_Video;
  bool m_VideoPlaying = false;
  bool m_VideoStep = false;
  CTransition* m_Transition = nullptr;
  RetiredPtr<CTgaItem> m_Mask;
  // Both start as the interface the core is created with; the current one follows the pages.
  CInterface* m_CurInterface = nullptr;
  CInterface* m_RootInterface = nullptr;
  CModule* m_CurPage = nullptr;  // owned while it is current
  std::vector<CPageStackEntry> m_PageStack;
  RetiredPtr<CMenu> m_Menu;
  bool m_MenuShown = false;
  std::unique_ptr<CSaveManager> m_SaveManager;
  std::unique_ptr<CPrintManager> m_PrintManager;
  std::unique_ptr<CInputRecorder> m_InputRecorder;
  LevelMap m_Levels;
  LevelMap::iterator m_CurLevel = m_Levels.end();
  bool m_LevelCurrent = false;
  bool m_ZoneTransition = false;
  std::string m_ZoneMovie;
  std::string m_ZoneApproachView;
  std::string m_ZoneDecor;
  std::string m_ZoneScene;
  std::string m_ZoneView;
  // Applied by the place-change step; the last two name the place left behind.
  bool m_PlaceChangePending = false;
  std::string m_NextDecor;
  std::string m_NextScene;
  std::string m_NextView;
  std::string m_LastDecor;
  std::string m_LastScene;
  bool m_CameraPending = false;
  bool m_RestoreCamera = false;  // the game's "RestoreCam"
  CQuaternion m_PendingOrientation;
  C3DVector m_PendingPosition;
  float m_PendingFieldOfView = 0.0f;
  std::uint32_t m_ProcessorMHz = 0;
  std::string m_InstallPath;  // [INSTALL] PATH, or the current folder in development mode
  CScriptManager m_ScriptManager;
  CDataBase m_DataBase;
  CStringManager m_StringManager;
  CFileManager m_FileManager;
  std::vector<RetiredPtr<CItem>> m_RegisteredItems;
  std::unique_ptr<C3DRenderer> m_Renderer;
  CLevel* m_LevelToDeactivate = nullptr;
  CItem* m_FollowingObject = nullptr;  // drawn over the cursor, at these offsets
  float m_FollowingOffsetX = 0.0f;
  float m_FollowingOffsetY = 0.0f;
  std::map<std::string, bool> m_IgnoredItems;  // exact names
  std::vector<CoreCommand> m_Commands;
  std::size_t m_NextCommand = 0;  // the record the next queue pass starts with
  bool m_DisplayResetPending = false;
  std::int32_t m_GameVersionMajor = 0;
  std::int32_t m_GameVersionMinor = 0;
  std::int32_t m_GameVersionBuild = 0;
  std::int32_t m_FlipCountdown = 0;
  bool m_IgnoredItemsChanged = false;
  CFrameRate m_FrameRate;
  CCursorItem* m_LastDrawnCursor = nullptr;  // the cursor object drawn by the previous frame
  // Pages handed to QueuePuzzle and not yet deleted, by the value their opening carries; only
  // these can be opened. Each page's mouse centring from before it opened.
  std::map<std::uintptr_t, CModule*> m_CreatedPages;
  std::map<const CModule*, bool> m_SavedMouseCentring;
  // Kept between sequences: a new one goes on from where the last one stood.
  ZoneTransitionState m_ZoneTransitionState = ZoneTransitionState::kApproach;
  bool m_LogSwitch = false;
  std::string m_ConfigPath;
  // Values the file refused this run, in effect until a write of their key takes.
  struct UnwrittenValue {
    std::string section, key, value;
  };
  std::vector<UnwrittenValue> m_Unwritten;
  std::optional<double> m_UnwrittenLookedAt;  // the clock's seconds at the frame's last look
  // Set while Destroy runs: what its scripts ask to make (registered objects, the mask, pages,
  // commands, transitions) is refused, as nothing would take it down after them.
  bool m_TearingDown = false;
  std::string m_StartProblems;
};

// The installed core, for code that runs only while one is: pages, items, script functions.
inline CCore& Core() { return *CCore::Installed(); }
