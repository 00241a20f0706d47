#pragma once
// The tests' one way to the engine object's state behind its named calls: each accessor names one
// member, so a test that arranges or inspects a state the calls do not reach says which. Only
// tests, benchmarks and fuzz targets include it.
#include "engine/core.h"

class CCoreTestPeer {
 public:
  static auto& ActivationTime(auto& core) { return Of(core).m_ActivationTime; }
  static auto& AmbientDuringVideo(auto& core) { return Of(core).m_AmbientDuringVideo; }
  static auto& ApplicationActive(auto& core) { return Of(core).m_ApplicationActive; }
  static auto& CameraPending(auto& core) { return Of(core).m_CameraPending; }
  static auto& CenterMouseOption(auto& core) { return Of(core).m_CenterMouseOption; }
  static auto& Commands(auto& core) { return Of(core).m_Commands; }
  static auto& Created(auto& core) { return Of(core).m_Created; }
  static auto& CreatedPages(auto& core) { return Of(core).m_CreatedPages; }
  static auto& CurInterface(auto& core) { return Of(core).m_CurInterface; }
  static auto& CurLevel(auto& core) { return Of(core).m_CurLevel; }
  static auto& CurPage(auto& core) { return Of(core).m_CurPage; }
  static auto& CurrentCursor(auto& core) { return Of(core).m_CurrentCursor; }
  static auto& CursorCount(auto& core) { return Of(core).m_CursorCount; }
  static auto& CursorJustShown(auto& core) { return Of(core).m_CursorJustShown; }
  static auto& CursorTable(auto& core) { return Of(core).m_CursorTable; }
  static auto& CursorVisibility(auto& core) { return Of(core).m_CursorVisibility; }
  static auto& DevMode(auto& core) { return Of(core).m_DevMode; }
  static auto& ElapsedBeforeActivation(auto& core) { return core.m_ElapsedBeforeActivation; }
  static auto& FlipCountdown(auto& core) { return Of(core).m_FlipCountdown; }
  static auto& FollowingObject(auto& core) { return Of(core).m_FollowingObject; }
  static auto& FollowingOffsetX(auto& core) { return Of(core).m_FollowingOffsetX; }
  static auto& FrameTask(auto& core) { return Of(core).m_FrameTask; }
  static auto& FrameTime(auto& core) { return Of(core).m_FrameTime; }
  static auto& GameVersionBuild(auto& core) { return Of(core).m_GameVersionBuild; }
  static auto& GameVersionMajor(auto& core) { return Of(core).m_GameVersionMajor; }
  static auto& GameVersionMinor(auto& core) { return Of(core).m_GameVersionMinor; }
  static auto& IgnoredItemsChanged(auto& core) { return Of(core).m_IgnoredItemsChanged; }
  static auto& InputRecorder(auto& core) { return Of(core).m_InputRecorder; }
  static auto& InstallPath(auto& core) { return Of(core).m_InstallPath; }
  static auto& LastDecor(auto& core) { return Of(core).m_LastDecor; }
  static auto& LastScene(auto& core) { return Of(core).m_LastScene; }
  static auto& LevelCurrent(auto& core) { return Of(core).m_LevelCurrent; }
  static auto& LevelToDeactivate(auto& core) { return Of(core).m_LevelToDeactivate; }
  static auto& LevelToDestroy(auto& core) { return Of(core).m_LevelToDestroy; }
  static auto& Levels(auto& core) { return Of(core).m_Levels; }
  static auto& Mask(auto& core) { return Of(core).m_Mask; }
  static auto& Menu(auto& core) { return Of(core).m_Menu; }
  static auto& MenuMusicPausedForVideo(auto& core) { return core.m_MenuMusicPausedForVideo; }
  static auto& MenuShown(auto& core) { return Of(core).m_MenuShown; }
  static auto& MouseCentring(auto& core) { return Of(core).m_MouseCentring; }
  static auto& NextCommand(auto& core) { return Of(core).m_NextCommand; }
  static auto& NextDecor(auto& core) { return Of(core).m_NextDecor; }
  static auto& NextScene(auto& core) { return Of(core).m_NextScene; }
  static auto& NextView(auto& core) { return Of(core).m_NextView; }
  static auto& PageOpen(auto& core) { return Of(core).m_PageOpen; }
  static auto& PagePaused(auto& core) { return Of(core).m_PagePaused; }
  static auto& PageStack(auto& core) { return Of(core).m_PageStack; }
  static auto& Paused(auto& core) { return Of(core).m_Paused; }
  static auto& PendingPosition(auto& core) { return Of(core).m_PendingPosition; }
  static auto& PlaceChangePending(auto& core) { return Of(core).m_PlaceChangePending; }
  static auto& PreviousWindowProc(auto& core) { return Of(core).m_PreviousWindowProc; }
  static auto& PrintManager(auto& core) { return Of(core).m_PrintManager; }
  static auto& ProcessorMHz(auto& core) { return Of(core).m_ProcessorMHz; }
  static auto& RegisteredItems(auto& core) { return Of(core).m_RegisteredItems; }
  static auto& Renderer(auto& core) { return Of(core).m_Renderer; }
  static auto& RestoreCamera(auto& core) { return Of(core).m_RestoreCamera; }
  static auto& RestoreLevelView(auto& core) { return Of(core).m_RestoreLevelView; }
  static auto& RootInterface(auto& core) { return Of(core).m_RootInterface; }
  static auto& SaveManager(auto& core) { return Of(core).m_SaveManager; }
  static auto& SavedMouseCentring(auto& core) { return Of(core).m_SavedMouseCentring; }
  static auto& ScriptDebugger(auto& core) { return Of(core).m_ScriptDebugger; }
  static auto& Slot15Released(auto& core) { return Of(core).m_Slot15Released; }
  static auto& SoundManager(auto& core) { return Of(core).m_SoundManager; }
  static auto& SoundManagers(auto& core) { return Of(core).m_SoundManagers; }
  static auto& StopVideoRequested(auto& core) { return Of(core).m_StopVideoRequested; }
  static auto& Transition(auto& core) { return Of(core).m_Transition; }
  static auto& Video(auto& core) { return Of(core).m_Video; }
  static auto& VideoPlaying(auto& core) { return Of(core).m_VideoPlaying; }
  static auto& WindowHandle(auto& core) { return Of(core).m_WindowHandle; }
  static auto& WindowProcInstalled(auto& core) { return Of(core).m_WindowProcInstalled; }
  static auto& WorkTextures(auto& core) { return Of(core).m_WorkTextures; }
  static auto& ZoneApproachView(auto& core) { return Of(core).m_ZoneApproachView; }
  static auto& ZoneDecor(auto& core) { return Of(core).m_ZoneDecor; }
  static auto& ZoneMovie(auto& core) { return Of(core).m_ZoneMovie; }
  static auto& ZoneTransition(auto& core) { return Of(core).m_ZoneTransition; }
  static auto& ZoneTransitionState(auto& core) { return Of(core).m_ZoneTransitionState; }
  // The display's facts a test arranges without opening a display, through the one call the
  // display's opening hands its own to: a test reads them through Display() and hands back a copy.
  static void SetDisplay(CCore& core, const CDisplayFacts& facts) { core.SetDisplay(facts); }
  static bool& RebuildWindow() { return CCore::s_RebuildWindow; }
  static double& SavedGameTime() { return CCore::s_SavedGameTime; }

 private:
  // Each accessor serves a core of any class made on the engine object's, const or not (then its
  // member is const), through the engine object's part: a member of the same name in a class
  // made on it is not the one named.
  static CCore& Of(CCore& core) { return core; }
  static const CCore& Of(const CCore& core) { return core; }
};
