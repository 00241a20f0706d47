#pragma once
// The engine core: one object per process that owns every engine manager, the display, the
// cursors, the levels, the page stack and the registries of named objects. Every subsystem
// reaches it through CCore::GetInstance; the game derives its own core and overrides the hooks.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_command.h"
#include "core/database.h"
#include "core/file_manager.h"
#include "core/save_manager.h"
#include "core/string_manager.h"
#include "framework/directdraw_window.h"
#include "framework/input_recorder.h"
#include "framework/pixel_format.h"
#include "framework/task.h"
#include "game/print_manager.h"
#include "media/sound_manager_ex.h"
#include "render3d/camera.h"
#include "render3d/quaternion.h"
#include "render3d/renderer.h"
#include "render3d/vector.h"
#include "script/script_manager.h"
#include "ui/font_manager.h"
#include "ui/item.h"
#include "ui/menu.h"
#include "ui/video_item.h"
#include "world/face_texture.h"
#include "world/interaction_state.h"
#include "world/level.h"

class CCursorItem;
class CInterface;
class CModule;
class CTransition;

// A configuration value read as a number the way the options always were: leading blanks
// skipped, an optional sign, then digits up to the first other character; 0 when there are none.
// Values beyond the 32-bit range stop at its ends.
std::int32_t ConfigNumber(std::string_view text);

class CCore {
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

  // The current core; when there is none, a plain core is made and installed. Null when memory
  // runs out; an exception of the constructor passes on.
  static CCore* GetInstance();
  // Deletes the current core, then installs `core` (null allowed). Installing the current core
  // again changes nothing.
  static void SetInstance(CCore* core);
  // Forgets the current core without deleting it and zeroes the saved game time.
  static void SFINIT0_StaticMembersInit();

  // Reads the options from "config.ini" beside the program.
  CCore();
  // The same with another configuration file (tests, tools).
  explicit CCore(std::filesystem::path configFile);
  virtual ~CCore();
  CCore(const CCore&) = delete;
  CCore& operator=(const CCore&) = delete;

  // Hooks for the game's core; the core's own do nothing or give a neutral answer.
  virtual void UpdateInput() {}
  virtual void OnVideoStopped() {}
  virtual void OnVideoStarting() {}
  virtual void AfterSceneDraw() {}
  virtual void BeforeSceneDraw() {}
  virtual void AfterInterfaceDraw() {}
  virtual void BeforeInterfaceDraw() {}
  virtual bool PreCreateWindow() { return true; }
  virtual void OnGameReInit() {}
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

  // The configuration file: a missing key reads as the empty text, a value as at most 259
  // characters. True when the value is not empty.
  bool GetConfigString(std::string_view section, std::string_view key, std::string& text) const;
  // True when the key was written; a failed or refused write is logged.
  bool SetConfigString(std::string_view section, std::string_view key, std::string_view value);
  // The option store: keys of the section "OPTION".
  bool GetOption(std::string_view key, std::string& text) const;
  bool SetOption(std::string_view key, std::string_view value);

  const std::filesystem::path& ConfigPath() const { return m_ConfigPath; }

  // The game version, from the install description or a script.
  void SetGameVersion(std::int32_t major, std::int32_t minor, std::int32_t build);

  // The log switch; the log follows the switch of the installed core and is off without one.
  bool LogSwitch() const { return m_LogSwitch; }
  void SetLogSwitch(bool on);
  // The switch takes the option "LOG": exactly "1" turns it on.
  void ApplyLogOption();

  // The game time reached when the application last went to the background, in seconds.
  static double s_SavedGameTime;

  std::unique_ptr<CSoundManagerEx> m_SoundManager;
  bool m_CenterMouseOption = true;
  bool m_HardwareRendering = false;
  C3DCamera m_ScreenCamera;
  C3DCamera m_InterfaceCamera;
  CPixelFormat m_ScreenFormat;
  // "a8r8g8b8" for hardware rendering, else the screen format.
  CPixelFormat m_SpriteTextureFormat;
  CPixelFormat m_PanoramaTextureFormat;
  // 16, 32, 64, 128 and 256 pixels square; made only for hardware rendering.
  std::array<CFaceTexture, 5> m_WorkTextures;
  // Game time = clock - activation time + elapsed before activation, in seconds.
  double m_ActivationTime = 0.0;
  double m_ElapsedBeforeActivation = 0.0;
  CDirectDrawWindow m_Window;  // the program's one display window
  bool m_AmbientDuringVideo = true;
  std::uint16_t m_ScreenWidth = 0;
  std::uint16_t m_ScreenHeight = 0;
  // Every live sound manager, not owned: the volume setters reach them all.
  std::set<CSoundManagerEx*> m_SoundManagers;
  bool m_Paused = false;
  bool m_FullScreen = false;
  bool m_ApplicationActive = false;
  bool m_ScriptDebugger = false;
  bool m_DevMode = false;
  std::int32_t m_FrameTime = 0;  // milliseconds of game time at the current frame
  float m_ShownFrameRate = 60.0f;
  CInteractionState m_CursorVisibility;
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
  // Set for any display above 640 x 480 and never cleared.
  bool m_HighResolution = false;
  // While set, the cursor of the override slot is shown instead of the current one.
  bool m_CursorOverride = false;
  std::int32_t m_CursorOverrideSlot = 14;
  bool m_MenuMusicPausedForVideo = false;
  CFontManager m_FontManager;
  std::unique_ptr<CCursorEntry[]> m_CursorTable;
  std::int32_t m_CursorCount = 0;
  std::int32_t m_CurrentCursor = 8;
  bool m_MouseCentring = false;
  bool m_CursorOverActiveItem = false;
  bool m_Slot15Released = false;
  std::unique_ptr<CVideoItem> m_Video;
  bool m_VideoPlaying = false;
  bool m_VideoStep = false;
  CTransition* m_Transition = nullptr;
  std::unique_ptr<CItem> m_Mask;
  // Both start as the interface the core is created with; the current one follows the pages.
  CInterface* m_CurInterface = nullptr;
  CInterface* m_RootInterface = nullptr;
  CModule* m_CurPage = nullptr;  // owned while it is current
  std::vector<CPageStackEntry> m_PageStack;
  std::unique_ptr<CMenu> m_Menu;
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
  std::int32_t m_PendingCameraValue = 0;
  std::uint32_t m_ProcessorMHz = 0;
  std::string m_InstallPath;  // [INSTALL] PATH, or the current folder in development mode
  CScriptManager m_ScriptManager;
  CDataBase m_DataBase;
  CStringManager m_StringManager;
  CFileManager m_FileManager;
  std::vector<std::unique_ptr<CItem>> m_RegisteredItems;
  std::unique_ptr<C3DRenderer> m_Renderer;
  // The frame's mouse buttons: a state changes only when the button did, and the previous one
  // then keeps the old state. Items clear a state when they consume the click.
  bool m_LeftButton = false;
  bool m_RightButton = false;
  bool m_PreviousLeftButton = false;
  bool m_PreviousRightButton = false;
  CLevel* m_LevelToDeactivate = nullptr;
  CItem* m_FollowingObject = nullptr;  // drawn over the cursor, at these offsets
  float m_FollowingOffsetX = 0.0f;
  float m_FollowingOffsetY = 0.0f;
  std::string m_FocusZone;
  std::string m_FocusItem;
  bool m_ResetFocus = false;
  std::map<std::string, bool> m_IgnoredItems;  // exact names
  std::vector<CoreCommand> m_Commands;
  bool m_DisplayResetPending = false;
  std::int32_t m_GameVersionMajor = 0;
  std::int32_t m_GameVersionMinor = 0;
  std::int32_t m_GameVersionBuild = 0;
  std::int32_t m_FlipCountdown = 0;
  bool m_IgnoredItemsChanged = false;

 private:
  static void SyncLogGate();

  bool m_LogSwitch = false;
  std::filesystem::path m_ConfigPath;
};
