#pragma once
// The tests' one way to the engine object's state behind its named calls: each accessor names one
// member, so a test that inspects or arranges a state the calls do not reach says which. Only
// tests, benchmarks and fuzz targets include it.
#include "engine/core.h"

class CCoreTestPeer {
 public:
  // ---- Read only: what a test checks that no call of the engine object answers ----

  static const auto& AmbientDuringVideo(const CCore& core) { return core.m_AmbientDuringVideo; }
  static const auto& CreatedPages(const CCore& core) { return core.m_CreatedPages; }
  static const auto& CurrentCursor(const CCore& core) { return core.m_CurrentCursor; }
  static const auto& CursorCount(const CCore& core) { return core.m_CursorCount; }
  static const auto& CursorJustShown(const CCore& core) { return core.m_CursorJustShown; }
  static const auto& CursorTable(const CCore& core) { return core.m_CursorTable; }
  static const auto& FlipCountdown(const CCore& core) { return core.m_FlipCountdown; }
  static const auto& FrameTask(const CCore& core) { return core.m_FrameTask; }
  static const auto& Mask(const CCore& core) { return core.m_Mask; }
  static const auto& MenuShown(const CCore& core) { return core.m_MenuShown; }
  static const auto& MouseCentring(const CCore& core) { return core.m_MouseCentring; }
  static const auto& NextDecor(const CCore& core) { return core.m_NextDecor; }
  static const auto& NextScene(const CCore& core) { return core.m_NextScene; }
  static const auto& NextView(const CCore& core) { return core.m_NextView; }
  static const auto& PagePaused(const CCore& core) { return core.m_PagePaused; }
  static const auto& PendingPosition(const CCore& core) { return core.m_PendingPosition; }
  static const auto& ProcessorMHz(const CCore& core) { return core.m_ProcessorMHz; }
  static const auto& SavedMouseCentring(const CCore& core) { return core.m_SavedMouseCentring; }
  static const auto& Slot15Released(const CCore& core) { return core.m_Slot15Released; }
  static const auto& SoundManagers(const CCore& core) { return core.m_SoundManagers; }
  static const auto& WindowProcInstalled(const CCore& core) { return core.m_WindowProcInstalled; }
  static const auto& ZoneApproachView(const CCore& core) { return core.m_ZoneApproachView; }
  static const auto& ZoneDecor(const CCore& core) { return core.m_ZoneDecor; }
  static const auto& ZoneMovie(const CCore& core) { return core.m_ZoneMovie; }
  static const auto& ZoneTransitionState(const CCore& core) { return core.m_ZoneTransitionState; }

  // ---- Written: what a test arranges that no call of the engine object reaches ----

  // The display's facts of a test that opens no display, through the one call the display's
  // opening hands its own to: a test reads them through Display() and hands back a copy.
  static void SetDisplay(CCore& core, const CDisplayFacts& facts) { core.SetDisplay(facts); }

  // Interfaces, pages and the menu put in place or taken away without the scripts and the queue
  // that open and close them, and the transition between screens mid-way.
  static auto& CurPage(auto& core) { return Of(core).m_CurPage; }
  static auto& Menu(auto& core) { return Of(core).m_Menu; }
  static auto& PageOpen(auto& core) { return Of(core).m_PageOpen; }
  static auto& PageStack(auto& core) { return Of(core).m_PageStack; }
  static auto& RootInterface(auto& core) { return Of(core).m_RootInterface; }
  static auto& Transition(auto& core) { return Of(core).m_Transition; }

  // Levels built in memory, and a change of place or camera caught between two frames.
  static auto& CameraPending(auto& core) { return Of(core).m_CameraPending; }
  static auto& CurLevel(auto& core) { return Of(core).m_CurLevel; }
  static auto& LevelCurrent(auto& core) { return Of(core).m_LevelCurrent; }
  static auto& LevelToDeactivate(auto& core) { return Of(core).m_LevelToDeactivate; }
  static auto& LevelToDestroy(auto& core) { return Of(core).m_LevelToDestroy; }
  static auto& Levels(auto& core) { return Of(core).m_Levels; }
  static auto& PlaceChangePending(auto& core) { return Of(core).m_PlaceChangePending; }
  static auto& RestoreCamera(auto& core) { return Of(core).m_RestoreCamera; }
  static auto& RestoreLevelView(auto& core) { return Of(core).m_RestoreLevelView; }
  static auto& ZoneTransition(auto& core) { return Of(core).m_ZoneTransition; }

  // The managers Create makes, swapped for stand-ins or made by hand without a display.
  static auto& InputRecorder(auto& core) { return Of(core).m_InputRecorder; }
  static auto& PrintManager(auto& core) { return Of(core).m_PrintManager; }
  static auto& Renderer(auto& core) { return Of(core).m_Renderer; }
  static auto& SaveManager(auto& core) { return Of(core).m_SaveManager; }
  static auto& SoundManager(auto& core) { return Of(core).m_SoundManager; }
  static auto& WorkTextures(auto& core) { return Of(core).m_WorkTextures; }

  // A movie caught while it plays or stops.
  static auto& MenuMusicPausedForVideo(auto& core) { return core.m_MenuMusicPausedForVideo; }
  static auto& StopVideoRequested(auto& core) { return Of(core).m_StopVideoRequested; }
  static auto& Video(auto& core) { return Of(core).m_Video; }
  static auto& VideoPlaying(auto& core) { return Of(core).m_VideoPlaying; }

  // The cursor, the registry and the command queue, set or read in the middle of a step: their
  // calls run the whole step.
  static auto& Commands(auto& core) { return Of(core).m_Commands; }
  static auto& CursorVisibility(auto& core) { return Of(core).m_Input.m_CursorVisibility; }
  static auto& FollowingObject(auto& core) { return Of(core).m_FollowingObject; }
  static auto& FollowingOffsetX(auto& core) { return Of(core).m_FollowingOffsetX; }
  static auto& IgnoredItemsChanged(auto& core) { return Of(core).m_IgnoredItemsChanged; }
  // The frame's input with the engine's writes: the buttons as a frame step would leave them (a
  // plain core's frame step reads no mouse).
  static auto& Input(auto& core) { return Of(core).m_Input; }
  static auto& NextCommand(auto& core) { return Of(core).m_NextCommand; }
  static auto& RegisteredItems(auto& core) { return Of(core).m_RegisteredItems; }

  // The clock, the start-up's flags and the window: the calls that set them (Create, the
  // activation message) set much more than the case under test.
  static auto& ActivationTime(auto& core) { return Of(core).m_ActivationTime; }
  static auto& ApplicationActive(auto& core) { return Of(core).m_ApplicationActive; }
  static auto& Created(auto& core) { return Of(core).m_Created; }
  static auto& ElapsedBeforeActivation(auto& core) { return core.m_ElapsedBeforeActivation; }
  static auto& FrameTime(auto& core) { return Of(core).m_FrameTime; }
  static auto& Paused(auto& core) { return Of(core).m_Paused; }
  static auto& PreviousWindowProc(auto& core) { return Of(core).m_PreviousWindowProc; }
  static auto& WindowHandle(auto& core) { return Of(core).m_WindowHandle; }
  static bool& RebuildWindow() { return CCore::s_RebuildWindow; }
  static double& SavedGameTime() { return CCore::s_SavedGameTime; }

  // The options the constructor reads from the configuration file once.
  static auto& CenterMouseOption(auto& core) { return Of(core).m_CenterMouseOption; }
  static auto& DevMode(auto& core) { return Of(core).m_DevMode; }
  static auto& InstallPath(auto& core) { return Of(core).m_InstallPath; }

 private:
  // Each written accessor serves a core of any class made on the engine object's, const or not
  // (then its member is const), through the engine object's part: a member of the same name in a
  // class made on it is not the one named.
  static CCore& Of(CCore& core) { return core; }
  static const CCore& Of(const CCore& core) { return core; }
};
