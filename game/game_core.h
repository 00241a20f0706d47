#pragma once
// The game's core: the subclass of CCore installed as the single core instance. It answers the
// core's hooks for this game (which page a name opens, the menu and skip keys) and keeps the
// ambient-music state outside the scripts, so that it survives every script reload.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core.h"
#include "framework/pixel_rect.h"
#include "ui/transition.h"

class InterfaceQZ;

class CGameCore : public CCore {
 public:
  // The message box's look is set here, for every box of the program.
  CGameCore();
  explicit CGameCore(std::filesystem::path configFile);
  // A transition of the game still running is taken back from the core first.
  ~CGameCore() override;

  // Builds the game object, the game interface and the core; true on success. A failure of
  // CCore::Create or BuildMenu shows a box first. The configuration is read beside the program,
  // or from the file given.
  static bool Startup();
  static bool Startup(const std::filesystem::path& configFile);
  // Starts the replay the switches name, if any; answers why it cannot be played (empty when it
  // plays or when there is none).
  static std::string StartReplay();
  // A run that cannot go on as its switches ask says why once on its standard error, where
  // whoever ran it looks ("qzrgame: " and the text), and in report.log.
  static void SayRunProblem(const std::string& problem);

  // The eight fonts of the game, referred to by index by every page and item.
  static constexpr std::int32_t kFontCount = 8;
  static const FontDesc kFonts[kFontCount];
  // The window title: text 511 with CR as ':' and LF as ' ', cut to 255 bytes on a character
  // boundary of the text bank's code page.
  static std::string TitleOf(const std::string& text, std::int32_t codePage);

  // Test tools of the program: after `m_FrameBound` presented frames (counted from the end of a
  // replay) the back buffer goes to `m_Snapshot` and the game leaves through ExitGame.
  struct RunSwitches {
    std::int32_t m_FrameBound = -1;
    std::string m_Snapshot;
    std::string m_Replay;
    // Milliseconds each presented frame adds to the game's and the recorder's clocks; 0 keeps
    // real time. Stepped clocks make a replay turn and time the same on every machine.
    std::int32_t m_Step = 0;
    // The intro page is not opened: the game stays where the interface's script left it.
    bool m_NoIntro = false;
  };
  static RunSwitches& Switches();

  // Hooks.
  void UpdateInput() override;
  CModule* StartPuzzle(const char* name) override;
  std::int32_t UpdateCursor() override;
  std::int32_t ShowFps(CFrameRate& record) override { return 0; }
  void PresentFrame(bool completed) override;

  // The scene band, movies, transitions and script commands (game_frame.cpp).
  static constexpr CPixelRect kSceneViewport{0, 37, 799, 486};
  static constexpr CPixelRect kWholeScreen{0, 0, 799, 599};
  void BeforeSceneDraw() override;
  void AfterSceneDraw() override;
  // (-1, -1) puts the movie under the top band; any other position is kept.
  bool PlayVideo(const char* file, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, const char* subtitle) override;
  CTransition* CreateTransition(std::int32_t kind) override;
  void DestroyTransitions(CTransition* transition) override;
  std::int32_t OnScriptCommand(const char* name, const char* value) override;

  // The game's interface, made by the start-up; null before.
  void SetGameInterface(InterfaceQZ* face) { m_GameInterface = face; }

  // The ambient music's state, which the script commands write: the stream that plays, 1 or 2,
  // and whether each stream was set up; mirrored into the script globals
  // "nAmbientMusicActiveStream", "bAmbientMusicStream1Initialized" and "...2Initialized".
  struct AmbientMusic {
    std::int32_t m_ActiveStream = 1;
    bool m_Stream1Initialised = false;
    bool m_Stream2Initialised = false;
  };
  const AmbientMusic& GetAmbientMusic() const { return m_AmbientMusic; }

  // The script global "bActivateFlares" as the last cross-fade asked for read it (equal to 1);
  // kept as it was without a script host.
  bool FlaresActivated() const { return m_FlaresActivated; }

 private:
  void SetMsgBoxLook();
  // The script commands (game_frame.cpp); each answers false to end the command at once.
  bool RestoreCamCommand(const char* value);
  bool IncludeCommand(const char* file);
  bool Stream1InitializedCommand(const char* value);
  bool Stream2InitializedCommand(const char* value);
  bool ActiveStreamCommand(const char* value);
  bool SetupAmbientMusicCommand(const char* value);

  InterfaceQZ* m_GameInterface = nullptr;
  AmbientMusic m_AmbientMusic;
  bool m_FlaresActivated = false;

  // Raw button bits of the last frame and the key states of the last check.
  bool m_RawLeft = false;
  bool m_RawRight = false;
  bool m_MenuKeyDown = false;
  bool m_SkipKeyDown = false;
  std::int32_t m_FramesShown = 0;
  bool m_ReplayStarted = false;
  // Made on first use and deleted whenever a transition ends, so each starts afresh.
  std::unique_ptr<CCrossFadeTransition> m_CrossFade;
  std::unique_ptr<CBlackFadeTransition> m_BlackFade;
};

// The runner's callbacks.
class CApplication;
void GameStartup(CApplication* application);
void GameShutdown(CApplication* application);
void GameErrorLog(const std::exception& error);

// The clocks of a run with a frame step: from the call on, the core's time and the input
// recorder's are the sum of the steps of the frames presented so far.
void UseSteppedClocks();
void AdvanceSteppedClocks(std::int32_t milliseconds);

// What start-up and shut-down reach outside the core: the waits and the boxes; tests replace it.
class CGameServices {
 public:
  virtual ~CGameServices() = default;
  virtual void Sleep(std::uint32_t milliseconds);
  virtual void ShowMessageBox(const char* caption, const char* text);
  // The scene band's display steps: the clear, and the viewport on the 3D device or on the
  // software rasteriser.
  virtual void ClearDisplay(CDirectDrawWindow& window);
  virtual void SetDeviceViewport(const CPixelRect& rect);
  virtual void SetRasterViewport(C3DRenderer* renderer, const CPixelRect& rect);
};
CGameServices& GameServices();
// Installs a service (tests); null restores the default.
void SetGameServices(CGameServices* services);
