#pragma once
// The tests' one way to the engine object's state behind its named calls: each accessor names one
// member, so a test that inspects or arranges a state the calls do not reach says which. Only
// tests, benchmarks and fuzz targets include it. It hands out no mutable reference: a reader
// answers a value or a const reference (the check after the class refuses any other), and a test
// that arranges a state installs a whole value through a named setter, or drives the object
// through the engine's own call or one named call here that says what it does.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core.h"

class CCoreTestPeer {
 public:
  // ---- Read only: what a test checks that no call of the engine object answers ----

  static const auto& ActivationTime(const CCore& core) { return core.m_ActivationTime; }
  static const auto& AmbientDuringVideo(const CCore& core) { return core.m_AmbientDuringVideo; }
  static const auto& ApplicationActive(const CCore& core) { return core.m_ApplicationActive; }
  static const auto& CameraPending(const CCore& core) { return core.m_CameraPending; }
  static const auto& CenterMouseOption(const CCore& core) { return core.m_CenterMouseOption; }
  static const auto& Commands(const CCore& core) { return core.m_Commands; }
  static const auto& Created(const CCore& core) { return core.m_Created; }
  static const auto& CreatedPages(const CCore& core) { return core.m_CreatedPages; }
  // A position in Levels: the list is read only through it too.
  static CCore::LevelMap::const_iterator CurLevel(const CCore& core) { return core.m_CurLevel; }
  static const auto& CurPage(const CCore& core) { return core.m_CurPage; }
  static const auto& CurrentCursor(const CCore& core) { return core.m_CurrentCursor; }
  static const auto& CursorCount(const CCore& core) { return core.m_CursorCount; }
  static const auto& CursorJustShown(const CCore& core) { return core.m_CursorJustShown; }
  static const auto& CursorTable(const CCore& core) { return core.m_CursorTable; }
  static const auto& DevMode(const CCore& core) { return core.m_DevMode; }
  static const auto& ElapsedBeforeActivation(const CCore& core) {
    return core.m_ElapsedBeforeActivation;
  }
  static const auto& FlipCountdown(const CCore& core) { return core.m_FlipCountdown; }
  static const auto& FollowingObject(const CCore& core) { return core.m_FollowingObject; }
  static const auto& FollowingOffsetX(const CCore& core) { return core.m_FollowingOffsetX; }
  static const auto& FrameTask(const CCore& core) { return core.m_FrameTask; }
  static const auto& FrameTime(const CCore& core) { return core.m_FrameTime; }
  static const auto& IgnoredItemsChanged(const CCore& core) { return core.m_IgnoredItemsChanged; }
  static const auto& InputRecorder(const CCore& core) { return core.m_InputRecorder; }
  static const auto& LevelCurrent(const CCore& core) { return core.m_LevelCurrent; }
  static const auto& LevelToDeactivate(const CCore& core) { return core.m_LevelToDeactivate; }
  static const auto& LevelToDestroy(const CCore& core) { return core.m_LevelToDestroy; }
  static const auto& Levels(const CCore& core) { return core.m_Levels; }
  static const auto& Mask(const CCore& core) { return core.m_Mask; }
  static const auto& MenuMusicPausedForVideo(const CCore& core) {
    return core.m_MenuMusicPausedForVideo;
  }
  static const auto& MenuShown(const CCore& core) { return core.m_MenuShown; }
  static const auto& MouseCentring(const CCore& core) { return core.m_MouseCentring; }
  static const auto& NextCommand(const CCore& core) { return core.m_NextCommand; }
  static const auto& NextDecor(const CCore& core) { return core.m_NextDecor; }
  static const auto& NextScene(const CCore& core) { return core.m_NextScene; }
  static const auto& NextView(const CCore& core) { return core.m_NextView; }
  static const auto& PageOpen(const CCore& core) { return core.m_PageOpen; }
  static const auto& PagePaused(const CCore& core) { return core.m_PagePaused; }
  static const auto& PageStack(const CCore& core) { return core.m_PageStack; }
  static const auto& Paused(const CCore& core) { return core.m_Paused; }
  static const auto& PendingPosition(const CCore& core) { return core.m_PendingPosition; }
  static const auto& PlaceChangePending(const CCore& core) { return core.m_PlaceChangePending; }
  static const auto& PreviousWindowProc(const CCore& core) { return core.m_PreviousWindowProc; }
  static const auto& PrintManager(const CCore& core) { return core.m_PrintManager; }
  static const auto& ProcessorMHz(const CCore& core) { return core.m_ProcessorMHz; }
  static bool RebuildWindow() { return CCore::s_RebuildWindow; }
  static const auto& RegisteredItems(const CCore& core) { return core.m_RegisteredItems; }
  static const auto& RestoreCamera(const CCore& core) { return core.m_RestoreCamera; }
  static const auto& RestoreLevelView(const CCore& core) { return core.m_RestoreLevelView; }
  static const auto& RootInterface(const CCore& core) { return core.m_RootInterface; }
  static double SavedGameTime() { return CCore::s_SavedGameTime; }
  static const auto& SavedMouseCentring(const CCore& core) { return core.m_SavedMouseCentring; }
  static const auto& Slot15Released(const CCore& core) { return core.m_Slot15Released; }
  static const auto& SoundManagers(const CCore& core) { return core.m_SoundManagers; }
  static const auto& StopVideoRequested(const CCore& core) { return core.m_StopVideoRequested; }
  static const auto& Transition(const CCore& core) { return core.m_Transition; }
  static const auto& Video(const CCore& core) { return core.m_Video; }
  static const auto& VideoPlaying(const CCore& core) { return core.m_VideoPlaying; }
  static const auto& WindowHandle(const CCore& core) { return core.m_WindowHandle; }
  static const auto& WindowProcInstalled(const CCore& core) { return core.m_WindowProcInstalled; }
  static const auto& WorkTextures(const CCore& core) { return core.m_WorkTextures; }
  static const auto& ZoneApproachView(const CCore& core) { return core.m_ZoneApproachView; }
  static const auto& ZoneDecor(const CCore& core) { return core.m_ZoneDecor; }
  static const auto& ZoneMovie(const CCore& core) { return core.m_ZoneMovie; }
  static const auto& ZoneTransition(const CCore& core) { return core.m_ZoneTransition; }
  static const auto& ZoneTransitionState(const CCore& core) { return core.m_ZoneTransitionState; }

  // ---- Written: what a test arranges that no call of the engine object reaches, each by a named
  // call that replaces one value or does one thing it names. The menu, the levels, the managers
  // and the movie are handed over: the core owns what it is given and ends what it held; their
  // setters take any value their member takes, so that the class ended is complete where a test
  // calls them. What the engine's calls answer already (GetMenu, GetSaveManager,
  // GetSoundManager, Renderer, InstallPath) is read through them ----

  // The display's facts of a test that opens no display, through the one call the display's
  // opening hands its own to: a test reads them through Display() and hands back a copy.
  static void SetDisplay(CCore& core, const CDisplayFacts& facts) { core.SetDisplay(facts); }

  // The buttons as the engine's frame step would leave them (a plain core's frame step reads no
  // mouse), through the engine's own call for a game's input hook: this frame's state and the one
  // kept from before.
  static void SetLeftButtonStates(CCore& core, bool current, bool previous) {
    core.SetLeftButtonStates(current, previous);
  }
  static void SetRightButtonStates(CCore& core, bool current, bool previous) {
    core.SetRightButtonStates(current, previous);
  }
  // The interaction switch's changed mark taken down, as the frame step does once its cursor step
  // has seen it.
  static void ClearCursorVisibilityChanged(CCore& core) {
    core.m_Input.m_CursorVisibility.ClearChanged();
  }

  // Interfaces, pages and the menu put in place or taken away without the scripts and the queue
  // that open and close them, and the transition between screens mid-way.
  static void SetCurPage(CCore& core, decltype(CCore::m_CurPage) value) {
    core.m_CurPage = std::move(value);
  }
  static void SetMenu(CCore& core, auto value) { core.m_Menu = std::move(value); }
  static void SetPageOpen(CCore& core, decltype(CCore::m_PageOpen) value) {
    core.m_PageOpen = std::move(value);
  }
  static void SetPageStack(CCore& core, decltype(CCore::m_PageStack) value) {
    core.m_PageStack = std::move(value);
  }
  static void SetRootInterface(CCore& core, decltype(CCore::m_RootInterface) value) {
    core.m_RootInterface = std::move(value);
  }
  static void SetTransition(CCore& core, decltype(CCore::m_Transition) value) {
    core.m_Transition = std::move(value);
  }

  // Levels built in memory, and a change of place or camera caught between two frames.
  // A whole list, with no level current: the position leaves the old list before it goes.
  template <class Levels = CCore::LevelMap>
  static void SetLevels(CCore& core, Levels levels) {
    core.m_CurLevel = core.m_Levels.end();
    core.m_Levels = std::move(levels);
    core.m_CurLevel = core.m_Levels.end();
  }
  // One level more, under its name (one listed under that name is replaced); the current level
  // stays.
  static void AddLevel(CCore& core, const std::string& name, auto level) {
    core.m_Levels.insert_or_assign(name, std::move(level));
  }
  // The level listed under the name made current, or none when no level has that name.
  static void SetCurLevel(CCore& core, const std::string& name) {
    core.m_CurLevel = core.m_Levels.find(name);
  }
  static void SetCameraPending(CCore& core, decltype(CCore::m_CameraPending) value) {
    core.m_CameraPending = std::move(value);
  }
  static void SetLevelCurrent(CCore& core, decltype(CCore::m_LevelCurrent) value) {
    core.m_LevelCurrent = std::move(value);
  }
  static void SetLevelToDeactivate(CCore& core, decltype(CCore::m_LevelToDeactivate) value) {
    core.m_LevelToDeactivate = std::move(value);
  }
  static void SetLevelToDestroy(CCore& core, decltype(CCore::m_LevelToDestroy) value) {
    core.m_LevelToDestroy = std::move(value);
  }
  static void SetPlaceChangePending(CCore& core, decltype(CCore::m_PlaceChangePending) value) {
    core.m_PlaceChangePending = std::move(value);
  }
  static void SetRestoreCamera(CCore& core, decltype(CCore::m_RestoreCamera) value) {
    core.m_RestoreCamera = std::move(value);
  }
  static void SetRestoreLevelView(CCore& core, decltype(CCore::m_RestoreLevelView) value) {
    core.m_RestoreLevelView = std::move(value);
  }
  static void SetZoneTransition(CCore& core, decltype(CCore::m_ZoneTransition) value) {
    core.m_ZoneTransition = std::move(value);
  }

  // The managers Create makes, swapped for stand-ins or made by hand without a display.
  static void SetInputRecorder(CCore& core, auto value) { core.m_InputRecorder = std::move(value); }
  static void SetPrintManager(CCore& core, auto value) { core.m_PrintManager = std::move(value); }
  static void SetRenderer(CCore& core, auto value) { core.m_Renderer = std::move(value); }
  static void SetSaveManager(CCore& core, auto value) { core.m_SaveManager = std::move(value); }
  // Answers the manager it replaces, for a test that puts it back afterwards.
  static auto SetSoundManager(CCore& core, auto value) {
    return std::exchange(core.m_SoundManager, std::move(value));
  }
  // The work textures' surfaces let go, through the shut-down's own call.
  static void DestroyWorkTextures(CCore& core) { core.DestroyWorkTextures(); }

  // A movie caught while it plays or stops.
  static void SetMenuMusicPausedForVideo(CCore& core,
                                         decltype(CCore::m_MenuMusicPausedForVideo) value) {
    core.m_MenuMusicPausedForVideo = std::move(value);
  }
  static void SetStopVideoRequested(CCore& core, decltype(CCore::m_StopVideoRequested) value) {
    core.m_StopVideoRequested = std::move(value);
  }
  static void SetVideo(CCore& core, auto value) { core.m_Video = std::move(value); }
  static void SetVideoPlaying(CCore& core, decltype(CCore::m_VideoPlaying) value) {
    core.m_VideoPlaying = std::move(value);
  }

  // The cursor, the registry and the command queue, set or emptied in the middle of a step: their
  // calls run the whole step. The queue is emptied with none of its commands run, as a finished
  // pass leaves it.
  static void EmptyCommandQueue(CCore& core) {
    core.m_Commands.clear();
    core.m_NextCommand = 0;
  }
  static void SetFollowingObject(CCore& core, decltype(CCore::m_FollowingObject) value) {
    core.m_FollowingObject = std::move(value);
  }
  static void SetFollowingOffsetX(CCore& core, decltype(CCore::m_FollowingOffsetX) value) {
    core.m_FollowingOffsetX = std::move(value);
  }
  static void SetIgnoredItemsChanged(CCore& core, decltype(CCore::m_IgnoredItemsChanged) value) {
    core.m_IgnoredItemsChanged = std::move(value);
  }
  // Every registered object let go in registration order, each through the engine's own
  // UnRegisterItem (so its cursor slots, the follower and the interfaces forget it too).
  static void UnRegisterAllItems(CCore& core) {
    while (!core.m_RegisteredItems.empty() &&
           core.UnRegisterItem(core.m_RegisteredItems.front().get())) {
    }
  }

  // The clock, the start-up's flags and the window: the calls that set them (Create, the
  // activation message) set much more than the case under test.
  static void SetActivationTime(CCore& core, decltype(CCore::m_ActivationTime) value) {
    core.m_ActivationTime = std::move(value);
  }
  static void SetApplicationActive(CCore& core, decltype(CCore::m_ApplicationActive) value) {
    core.m_ApplicationActive = std::move(value);
  }
  static void SetCreated(CCore& core, decltype(CCore::m_Created) value) {
    core.m_Created = std::move(value);
  }
  static void SetElapsedBeforeActivation(CCore& core,
                                         decltype(CCore::m_ElapsedBeforeActivation) value) {
    core.m_ElapsedBeforeActivation = std::move(value);
  }
  static void SetFrameTime(CCore& core, decltype(CCore::m_FrameTime) value) {
    core.m_FrameTime = std::move(value);
  }
  static void SetPaused(CCore& core, decltype(CCore::m_Paused) value) {
    core.m_Paused = std::move(value);
  }
  static void SetPreviousWindowProc(CCore& core, decltype(CCore::m_PreviousWindowProc) value) {
    core.m_PreviousWindowProc = std::move(value);
  }
  static void SetWindowHandle(CCore& core, decltype(CCore::m_WindowHandle) value) {
    core.m_WindowHandle = std::move(value);
  }
  static void SetRebuildWindow(bool value) { CCore::s_RebuildWindow = value; }
  static void SetSavedGameTime(double value) { CCore::s_SavedGameTime = value; }

  // The options the constructor reads from the configuration file once.
  static void SetCenterMouseOption(CCore& core, decltype(CCore::m_CenterMouseOption) value) {
    core.m_CenterMouseOption = std::move(value);
  }
  static void SetDevMode(CCore& core, decltype(CCore::m_DevMode) value) {
    core.m_DevMode = std::move(value);
  }
  static void SetInstallPath(CCore& core, decltype(CCore::m_InstallPath) value) {
    core.m_InstallPath = std::move(value);
  }
};

// Every reader answers a value or a const reference, also when it is handed a core that is not
// const: a reader joins this list as it joins the class, and a mutable accessor does not build.
namespace core_test_peer {
template <class Answer>
concept ReadOnly = !std::is_reference_v<Answer> || std::is_const_v<std::remove_reference_t<Answer>>;
static_assert(!ReadOnly<CCore::LevelMap&>);  // the check sees a mutable reference
}  // namespace core_test_peer
#define QZR_PEER_READS_ONLY(reader)                                                                \
  static_assert(core_test_peer::ReadOnly<decltype(CCoreTestPeer::reader(std::declval<CCore&>()))>, \
                "CCoreTestPeer::" #reader " hands out a mutable reference");
QZR_PEER_READS_ONLY(ActivationTime)
QZR_PEER_READS_ONLY(AmbientDuringVideo)
QZR_PEER_READS_ONLY(ApplicationActive)
QZR_PEER_READS_ONLY(CameraPending)
QZR_PEER_READS_ONLY(CenterMouseOption)
QZR_PEER_READS_ONLY(Commands)
QZR_PEER_READS_ONLY(Created)
QZR_PEER_READS_ONLY(CreatedPages)
QZR_PEER_READS_ONLY(CurLevel)
QZR_PEER_READS_ONLY(CurPage)
QZR_PEER_READS_ONLY(CurrentCursor)
QZR_PEER_READS_ONLY(CursorCount)
QZR_PEER_READS_ONLY(CursorJustShown)
QZR_PEER_READS_ONLY(CursorTable)
QZR_PEER_READS_ONLY(DevMode)
QZR_PEER_READS_ONLY(ElapsedBeforeActivation)
QZR_PEER_READS_ONLY(FlipCountdown)
QZR_PEER_READS_ONLY(FollowingObject)
QZR_PEER_READS_ONLY(FollowingOffsetX)
QZR_PEER_READS_ONLY(FrameTask)
QZR_PEER_READS_ONLY(FrameTime)
QZR_PEER_READS_ONLY(IgnoredItemsChanged)
QZR_PEER_READS_ONLY(InputRecorder)
QZR_PEER_READS_ONLY(LevelCurrent)
QZR_PEER_READS_ONLY(LevelToDeactivate)
QZR_PEER_READS_ONLY(LevelToDestroy)
QZR_PEER_READS_ONLY(Levels)
QZR_PEER_READS_ONLY(Mask)
QZR_PEER_READS_ONLY(MenuMusicPausedForVideo)
QZR_PEER_READS_ONLY(MenuShown)
QZR_PEER_READS_ONLY(MouseCentring)
QZR_PEER_READS_ONLY(NextCommand)
QZR_PEER_READS_ONLY(NextDecor)
QZR_PEER_READS_ONLY(NextScene)
QZR_PEER_READS_ONLY(NextView)
QZR_PEER_READS_ONLY(PageOpen)
QZR_PEER_READS_ONLY(PagePaused)
QZR_PEER_READS_ONLY(PageStack)
QZR_PEER_READS_ONLY(Paused)
QZR_PEER_READS_ONLY(PendingPosition)
QZR_PEER_READS_ONLY(PlaceChangePending)
QZR_PEER_READS_ONLY(PreviousWindowProc)
QZR_PEER_READS_ONLY(PrintManager)
QZR_PEER_READS_ONLY(ProcessorMHz)
QZR_PEER_READS_ONLY(RegisteredItems)
QZR_PEER_READS_ONLY(RestoreCamera)
QZR_PEER_READS_ONLY(RestoreLevelView)
QZR_PEER_READS_ONLY(RootInterface)
QZR_PEER_READS_ONLY(SavedMouseCentring)
QZR_PEER_READS_ONLY(Slot15Released)
QZR_PEER_READS_ONLY(SoundManagers)
QZR_PEER_READS_ONLY(StopVideoRequested)
QZR_PEER_READS_ONLY(Transition)
QZR_PEER_READS_ONLY(Video)
QZR_PEER_READS_ONLY(VideoPlaying)
QZR_PEER_READS_ONLY(WindowHandle)
QZR_PEER_READS_ONLY(WindowProcInstalled)
QZR_PEER_READS_ONLY(WorkTextures)
QZR_PEER_READS_ONLY(ZoneApproachView)
QZR_PEER_READS_ONLY(ZoneDecor)
QZR_PEER_READS_ONLY(ZoneMovie)
QZR_PEER_READS_ONLY(ZoneTransition)
QZR_PEER_READS_ONLY(ZoneTransitionState)
#undef QZR_PEER_READS_ONLY
static_assert(core_test_peer::ReadOnly<decltype(CCoreTestPeer::RebuildWindow())> &&
              core_test_peer::ReadOnly<decltype(CCoreTestPeer::SavedGameTime())>);
