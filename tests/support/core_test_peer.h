#pragma once
// The tests' one way to the engine object's state behind its named calls: each accessor names one
// member, so a test that inspects or arranges a state the calls do not reach says which. Only
// tests, benchmarks and fuzz targets include it.
#include <utility>

#include "engine/core.h"

class CCoreTestPeer {
 public:
  // ---- Read only: what a test checks that no call of the engine object answers ----

  static const auto& ActivationTime(const CCore& core) { return core.m_ActivationTime; }
  static const auto& AmbientDuringVideo(const CCore& core) { return core.m_AmbientDuringVideo; }
  static const auto& ApplicationActive(const CCore& core) { return core.m_ApplicationActive; }
  static const auto& CameraPending(const CCore& core) { return core.m_CameraPending; }
  static const auto& CenterMouseOption(const CCore& core) { return core.m_CenterMouseOption; }
  static const auto& Created(const CCore& core) { return core.m_Created; }
  static const auto& CreatedPages(const CCore& core) { return core.m_CreatedPages; }
  static const auto& CurLevel(const CCore& core) { return core.m_CurLevel; }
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
  static const auto& Paused(const CCore& core) { return core.m_Paused; }
  static const auto& PendingPosition(const CCore& core) { return core.m_PendingPosition; }
  static const auto& PlaceChangePending(const CCore& core) { return core.m_PlaceChangePending; }
  static const auto& PreviousWindowProc(const CCore& core) { return core.m_PreviousWindowProc; }
  static const auto& PrintManager(const CCore& core) { return core.m_PrintManager; }
  static const auto& ProcessorMHz(const CCore& core) { return core.m_ProcessorMHz; }
  static bool RebuildWindow() { return CCore::s_RebuildWindow; }
  static const auto& RestoreCamera(const CCore& core) { return core.m_RestoreCamera; }
  static const auto& RestoreLevelView(const CCore& core) { return core.m_RestoreLevelView; }
  static const auto& RootInterface(const CCore& core) { return core.m_RootInterface; }
  static double SavedGameTime() { return CCore::s_SavedGameTime; }
  static const auto& SavedMouseCentring(const CCore& core) { return core.m_SavedMouseCentring; }
  static const auto& Slot15Released(const CCore& core) { return core.m_Slot15Released; }
  static const auto& SoundManagers(const CCore& core) { return core.m_SoundManagers; }
  static const auto& StopVideoRequested(const CCore& core) { return core.m_StopVideoRequested; }
  static const auto& Transition(const CCore& core) { return core.m_Transition; }
  static const auto& VideoPlaying(const CCore& core) { return core.m_VideoPlaying; }
  static const auto& WindowHandle(const CCore& core) { return core.m_WindowHandle; }
  static const auto& WindowProcInstalled(const CCore& core) { return core.m_WindowProcInstalled; }
  static const auto& ZoneApproachView(const CCore& core) { return core.m_ZoneApproachView; }
  static const auto& ZoneDecor(const CCore& core) { return core.m_ZoneDecor; }
  static const auto& ZoneMovie(const CCore& core) { return core.m_ZoneMovie; }
  static const auto& ZoneTransition(const CCore& core) { return core.m_ZoneTransition; }
  static const auto& ZoneTransitionState(const CCore& core) { return core.m_ZoneTransitionState; }

  // ---- Written: what a test arranges that no call of the engine object reaches, each by a named
  // call that replaces one value; the containers and managers below still by reference ----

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
  static auto& Menu(auto& core) { return Of(core).m_Menu; }
  static void SetPageOpen(CCore& core, decltype(CCore::m_PageOpen) value) {
    core.m_PageOpen = std::move(value);
  }
  static auto& PageStack(auto& core) { return Of(core).m_PageStack; }
  static void SetRootInterface(CCore& core, decltype(CCore::m_RootInterface) value) {
    core.m_RootInterface = std::move(value);
  }
  static void SetTransition(CCore& core, decltype(CCore::m_Transition) value) {
    core.m_Transition = std::move(value);
  }

  // Levels built in memory, and a change of place or camera caught between two frames.
  static void SetCameraPending(CCore& core, decltype(CCore::m_CameraPending) value) {
    core.m_CameraPending = std::move(value);
  }
  static void SetCurLevel(CCore& core, decltype(CCore::m_CurLevel) value) {
    core.m_CurLevel = std::move(value);
  }
  static void SetLevelCurrent(CCore& core, decltype(CCore::m_LevelCurrent) value) {
    core.m_LevelCurrent = std::move(value);
  }
  static void SetLevelToDeactivate(CCore& core, decltype(CCore::m_LevelToDeactivate) value) {
    core.m_LevelToDeactivate = std::move(value);
  }
  static auto& LevelToDestroy(auto& core) { return Of(core).m_LevelToDestroy; }
  static auto& Levels(auto& core) { return Of(core).m_Levels; }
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
  static auto& Renderer(auto& core) { return Of(core).m_Renderer; }
  static auto& SaveManager(auto& core) { return Of(core).m_SaveManager; }
  static auto& SoundManager(auto& core) { return Of(core).m_SoundManager; }
  static auto& WorkTextures(auto& core) { return Of(core).m_WorkTextures; }

  // A movie caught while it plays or stops.
  static void SetMenuMusicPausedForVideo(CCore& core,
                                         decltype(CCore::m_MenuMusicPausedForVideo) value) {
    core.m_MenuMusicPausedForVideo = std::move(value);
  }
  static void SetStopVideoRequested(CCore& core, decltype(CCore::m_StopVideoRequested) value) {
    core.m_StopVideoRequested = std::move(value);
  }
  static auto& Video(auto& core) { return Of(core).m_Video; }
  static void SetVideoPlaying(CCore& core, decltype(CCore::m_VideoPlaying) value) {
    core.m_VideoPlaying = std::move(value);
  }

  // The cursor, the registry and the command queue, set or read in the middle of a step: their
  // calls run the whole step.
  static auto& Commands(auto& core) { return Of(core).m_Commands; }
  static void SetFollowingObject(CCore& core, decltype(CCore::m_FollowingObject) value) {
    core.m_FollowingObject = std::move(value);
  }
  static void SetFollowingOffsetX(CCore& core, decltype(CCore::m_FollowingOffsetX) value) {
    core.m_FollowingOffsetX = std::move(value);
  }
  static void SetIgnoredItemsChanged(CCore& core, decltype(CCore::m_IgnoredItemsChanged) value) {
    core.m_IgnoredItemsChanged = std::move(value);
  }
  static void SetNextCommand(CCore& core, decltype(CCore::m_NextCommand) value) {
    core.m_NextCommand = std::move(value);
  }
  static auto& RegisteredItems(auto& core) { return Of(core).m_RegisteredItems; }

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
  static auto& InstallPath(auto& core) { return Of(core).m_InstallPath; }

 private:
  // Each accessor by reference serves a core of any class made on the engine object's, const or not
  // (then its member is const), through the engine object's part: a member of the same name in a
  // class made on it is not the one named.
  static CCore& Of(CCore& core) { return core; }
  static const CCore& Of(const CCore& core) { return core; }
};
