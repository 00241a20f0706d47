#pragma once
// The tests' one way to the engine object's state behind its named calls: each accessor names one
// member, so a test that arranges or inspects a state the calls do not reach says which. Only
// tests, benchmarks and fuzz targets include it.
#include "engine/core.h"

class CCoreTestPeer {
 public:
  static auto& ActivationTime(CCore& core) { return core.m_ActivationTime; }
  static const auto& ActivationTime(const CCore& core) { return core.m_ActivationTime; }
  static auto& AmbientDuringVideo(CCore& core) { return core.m_AmbientDuringVideo; }
  static const auto& AmbientDuringVideo(const CCore& core) { return core.m_AmbientDuringVideo; }
  static auto& ApplicationActive(CCore& core) { return core.m_ApplicationActive; }
  static const auto& ApplicationActive(const CCore& core) { return core.m_ApplicationActive; }
  static auto& CameraPending(CCore& core) { return core.m_CameraPending; }
  static const auto& CameraPending(const CCore& core) { return core.m_CameraPending; }
  static auto& CenterMouseOption(CCore& core) { return core.m_CenterMouseOption; }
  static const auto& CenterMouseOption(const CCore& core) { return core.m_CenterMouseOption; }
  static auto& Commands(CCore& core) { return core.m_Commands; }
  static const auto& Commands(const CCore& core) { return core.m_Commands; }
  static auto& Created(CCore& core) { return core.m_Created; }
  static const auto& Created(const CCore& core) { return core.m_Created; }
  static auto& CreatedPages(CCore& core) { return core.m_CreatedPages; }
  static const auto& CreatedPages(const CCore& core) { return core.m_CreatedPages; }
  static auto& CurInterface(CCore& core) { return core.m_CurInterface; }
  static const auto& CurInterface(const CCore& core) { return core.m_CurInterface; }
  static auto& CurLevel(CCore& core) { return core.m_CurLevel; }
  static const auto& CurLevel(const CCore& core) { return core.m_CurLevel; }
  static auto& CurPage(CCore& core) { return core.m_CurPage; }
  static const auto& CurPage(const CCore& core) { return core.m_CurPage; }
  static auto& CurrentCursor(CCore& core) { return core.m_CurrentCursor; }
  static const auto& CurrentCursor(const CCore& core) { return core.m_CurrentCursor; }
  static auto& CursorCount(CCore& core) { return core.m_CursorCount; }
  static const auto& CursorCount(const CCore& core) { return core.m_CursorCount; }
  static auto& CursorJustShown(CCore& core) { return core.m_CursorJustShown; }
  static const auto& CursorJustShown(const CCore& core) { return core.m_CursorJustShown; }
  static auto& CursorTable(CCore& core) { return core.m_CursorTable; }
  static const auto& CursorTable(const CCore& core) { return core.m_CursorTable; }
  static auto& CursorVisibility(CCore& core) { return core.m_CursorVisibility; }
  static const auto& CursorVisibility(const CCore& core) { return core.m_CursorVisibility; }
  static auto& DevMode(CCore& core) { return core.m_DevMode; }
  static const auto& DevMode(const CCore& core) { return core.m_DevMode; }
  static auto& ElapsedBeforeActivation(CCore& core) { return core.m_ElapsedBeforeActivation; }
  static const auto& ElapsedBeforeActivation(const CCore& core) {
    return core.m_ElapsedBeforeActivation;
  }
  static auto& FlipCountdown(CCore& core) { return core.m_FlipCountdown; }
  static const auto& FlipCountdown(const CCore& core) { return core.m_FlipCountdown; }
  static auto& FollowingObject(CCore& core) { return core.m_FollowingObject; }
  static const auto& FollowingObject(const CCore& core) { return core.m_FollowingObject; }
  static auto& FollowingOffsetX(CCore& core) { return core.m_FollowingOffsetX; }
  static const auto& FollowingOffsetX(const CCore& core) { return core.m_FollowingOffsetX; }
  static auto& FrameTask(CCore& core) { return core.m_FrameTask; }
  static const auto& FrameTask(const CCore& core) { return core.m_FrameTask; }
  static auto& FrameTime(CCore& core) { return core.m_FrameTime; }
  static const auto& FrameTime(const CCore& core) { return core.m_FrameTime; }
  static auto& GameVersionBuild(CCore& core) { return core.m_GameVersionBuild; }
  static const auto& GameVersionBuild(const CCore& core) { return core.m_GameVersionBuild; }
  static auto& GameVersionMajor(CCore& core) { return core.m_GameVersionMajor; }
  static const auto& GameVersionMajor(const CCore& core) { return core.m_GameVersionMajor; }
  static auto& GameVersionMinor(CCore& core) { return core.m_GameVersionMinor; }
  static const auto& GameVersionMinor(const CCore& core) { return core.m_GameVersionMinor; }
  static auto& IgnoredItemsChanged(CCore& core) { return core.m_IgnoredItemsChanged; }
  static const auto& IgnoredItemsChanged(const CCore& core) { return core.m_IgnoredItemsChanged; }
  static auto& InputRecorder(CCore& core) { return core.m_InputRecorder; }
  static const auto& InputRecorder(const CCore& core) { return core.m_InputRecorder; }
  static auto& InstallPath(CCore& core) { return core.m_InstallPath; }
  static const auto& InstallPath(const CCore& core) { return core.m_InstallPath; }
  static auto& LastDecor(CCore& core) { return core.m_LastDecor; }
  static const auto& LastDecor(const CCore& core) { return core.m_LastDecor; }
  static auto& LastScene(CCore& core) { return core.m_LastScene; }
  static const auto& LastScene(const CCore& core) { return core.m_LastScene; }
  static auto& LevelCurrent(CCore& core) { return core.m_LevelCurrent; }
  static const auto& LevelCurrent(const CCore& core) { return core.m_LevelCurrent; }
  static auto& LevelToDeactivate(CCore& core) { return core.m_LevelToDeactivate; }
  static const auto& LevelToDeactivate(const CCore& core) { return core.m_LevelToDeactivate; }
  static auto& LevelToDestroy(CCore& core) { return core.m_LevelToDestroy; }
  static const auto& LevelToDestroy(const CCore& core) { return core.m_LevelToDestroy; }
  static auto& Levels(CCore& core) { return core.m_Levels; }
  static const auto& Levels(const CCore& core) { return core.m_Levels; }
  static auto& Mask(CCore& core) { return core.m_Mask; }
  static const auto& Mask(const CCore& core) { return core.m_Mask; }
  static auto& Menu(CCore& core) { return core.m_Menu; }
  static const auto& Menu(const CCore& core) { return core.m_Menu; }
  static auto& MenuMusicPausedForVideo(CCore& core) { return core.m_MenuMusicPausedForVideo; }
  static const auto& MenuMusicPausedForVideo(const CCore& core) {
    return core.m_MenuMusicPausedForVideo;
  }
  static auto& MenuShown(CCore& core) { return core.m_MenuShown; }
  static const auto& MenuShown(const CCore& core) { return core.m_MenuShown; }
  static auto& MouseCentring(CCore& core) { return core.m_MouseCentring; }
  static const auto& MouseCentring(const CCore& core) { return core.m_MouseCentring; }
  static auto& NextCommand(CCore& core) { return core.m_NextCommand; }
  static const auto& NextCommand(const CCore& core) { return core.m_NextCommand; }
  static auto& NextDecor(CCore& core) { return core.m_NextDecor; }
  static const auto& NextDecor(const CCore& core) { return core.m_NextDecor; }
  static auto& NextScene(CCore& core) { return core.m_NextScene; }
  static const auto& NextScene(const CCore& core) { return core.m_NextScene; }
  static auto& NextView(CCore& core) { return core.m_NextView; }
  static const auto& NextView(const CCore& core) { return core.m_NextView; }
  static auto& PageOpen(CCore& core) { return core.m_PageOpen; }
  static const auto& PageOpen(const CCore& core) { return core.m_PageOpen; }
  static auto& PagePaused(CCore& core) { return core.m_PagePaused; }
  static const auto& PagePaused(const CCore& core) { return core.m_PagePaused; }
  static auto& PageStack(CCore& core) { return core.m_PageStack; }
  static const auto& PageStack(const CCore& core) { return core.m_PageStack; }
  static auto& Paused(CCore& core) { return core.m_Paused; }
  static const auto& Paused(const CCore& core) { return core.m_Paused; }
  static auto& PendingPosition(CCore& core) { return core.m_PendingPosition; }
  static const auto& PendingPosition(const CCore& core) { return core.m_PendingPosition; }
  static auto& PlaceChangePending(CCore& core) { return core.m_PlaceChangePending; }
  static const auto& PlaceChangePending(const CCore& core) { return core.m_PlaceChangePending; }
  static auto& PreviousWindowProc(CCore& core) { return core.m_PreviousWindowProc; }
  static const auto& PreviousWindowProc(const CCore& core) { return core.m_PreviousWindowProc; }
  static auto& PrintManager(CCore& core) { return core.m_PrintManager; }
  static const auto& PrintManager(const CCore& core) { return core.m_PrintManager; }
  static auto& ProcessorMHz(CCore& core) { return core.m_ProcessorMHz; }
  static const auto& ProcessorMHz(const CCore& core) { return core.m_ProcessorMHz; }
  static auto& RegisteredItems(CCore& core) { return core.m_RegisteredItems; }
  static const auto& RegisteredItems(const CCore& core) { return core.m_RegisteredItems; }
  static auto& Renderer(CCore& core) { return core.m_Renderer; }
  static const auto& Renderer(const CCore& core) { return core.m_Renderer; }
  static auto& RestoreCamera(CCore& core) { return core.m_RestoreCamera; }
  static const auto& RestoreCamera(const CCore& core) { return core.m_RestoreCamera; }
  static auto& RestoreLevelView(CCore& core) { return core.m_RestoreLevelView; }
  static const auto& RestoreLevelView(const CCore& core) { return core.m_RestoreLevelView; }
  static auto& RootInterface(CCore& core) { return core.m_RootInterface; }
  static const auto& RootInterface(const CCore& core) { return core.m_RootInterface; }
  static auto& SaveManager(CCore& core) { return core.m_SaveManager; }
  static const auto& SaveManager(const CCore& core) { return core.m_SaveManager; }
  static auto& SavedMouseCentring(CCore& core) { return core.m_SavedMouseCentring; }
  static const auto& SavedMouseCentring(const CCore& core) { return core.m_SavedMouseCentring; }
  static auto& ScriptDebugger(CCore& core) { return core.m_ScriptDebugger; }
  static const auto& ScriptDebugger(const CCore& core) { return core.m_ScriptDebugger; }
  static auto& Slot15Released(CCore& core) { return core.m_Slot15Released; }
  static const auto& Slot15Released(const CCore& core) { return core.m_Slot15Released; }
  static auto& SoundManager(CCore& core) { return core.m_SoundManager; }
  static const auto& SoundManager(const CCore& core) { return core.m_SoundManager; }
  static auto& SoundManagers(CCore& core) { return core.m_SoundManagers; }
  static const auto& SoundManagers(const CCore& core) { return core.m_SoundManagers; }
  static auto& StopVideoRequested(CCore& core) { return core.m_StopVideoRequested; }
  static const auto& StopVideoRequested(const CCore& core) { return core.m_StopVideoRequested; }
  static auto& Transition(CCore& core) { return core.m_Transition; }
  static const auto& Transition(const CCore& core) { return core.m_Transition; }
  static auto& Video(CCore& core) { return core.m_Video; }
  static const auto& Video(const CCore& core) { return core.m_Video; }
  static auto& VideoPlaying(CCore& core) { return core.m_VideoPlaying; }
  static const auto& VideoPlaying(const CCore& core) { return core.m_VideoPlaying; }
  static auto& WindowHandle(CCore& core) { return core.m_WindowHandle; }
  static const auto& WindowHandle(const CCore& core) { return core.m_WindowHandle; }
  static auto& WindowProcInstalled(CCore& core) { return core.m_WindowProcInstalled; }
  static const auto& WindowProcInstalled(const CCore& core) { return core.m_WindowProcInstalled; }
  static auto& WorkTextures(CCore& core) { return core.m_WorkTextures; }
  static const auto& WorkTextures(const CCore& core) { return core.m_WorkTextures; }
  static auto& ZoneApproachView(CCore& core) { return core.m_ZoneApproachView; }
  static const auto& ZoneApproachView(const CCore& core) { return core.m_ZoneApproachView; }
  static auto& ZoneDecor(CCore& core) { return core.m_ZoneDecor; }
  static const auto& ZoneDecor(const CCore& core) { return core.m_ZoneDecor; }
  static auto& ZoneMovie(CCore& core) { return core.m_ZoneMovie; }
  static const auto& ZoneMovie(const CCore& core) { return core.m_ZoneMovie; }
  static auto& ZoneTransition(CCore& core) { return core.m_ZoneTransition; }
  static const auto& ZoneTransition(const CCore& core) { return core.m_ZoneTransition; }
  static auto& ZoneTransitionState(CCore& core) { return core.m_ZoneTransitionState; }
  static const auto& ZoneTransitionState(const CCore& core) { return core.m_ZoneTransitionState; }
  static bool& RebuildWindow() { return CCore::s_RebuildWindow; }
  static double& SavedGameTime() { return CCore::s_SavedGameTime; }
};
