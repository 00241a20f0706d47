#pragma once
// The engine side of the script functions of levels, places, the panorama camera and its view
// effects, movies, screen transitions and the screen mask. Most queue a core command or call the
// panorama statics; the camera functions act on the current scene at once. The binding layer
// wraps each one (script_api.cpp).
#include <cstdint>
#include <optional>
#include <string>

#include "render3d/quaternion.h"
#include "render3d/vector.h"

class CScript;

// Levels and places.
std::int32_t ScriptLoadLevel(const char* file);
std::int32_t ScriptSetStateLevel(const char* level, const char* decor, const char* scene,
                                 const char* view);
std::int32_t ScriptDestroyLevel(const char* name);
std::int32_t ScriptDestroyAllLevel();
std::int32_t ScriptDestroyAllLevelIm();
const char* ScriptGetCurLevelName();
const char* ScriptGetCurLevelFileName();
const char* ScriptGetCurDecorName();
const char* ScriptGetCurSceneName();
std::string ScriptGetLastDecorName();
std::string ScriptGetLastSceneName();
// The display name of the current level from the text bank; nil outside the table.
std::optional<std::string> ScriptGetLevelName();
void ScriptResetIgnoredItemsList();
void ScriptAddIgnoredItem(const char* name);
void ScriptRemoveIgnoredItem(const char* name);
std::int32_t ScriptIsIgnoredItem(const char* name);

// The panorama state in the script globals.
std::int32_t ScriptSaveWarpState();
std::int32_t ScriptSaveWarpStateOf(const char* levelFile, const char* level, const char* decor,
                                   const char* scene, CQuaternion* orientation, C3DVector* position,
                                   float fieldOfView);
std::int32_t ScriptRestaureWarpState();
std::int32_t ScriptRestaureOrientation();

// Camera and view.
std::int32_t ScriptSetCameraView(const char* view, std::int32_t noTransition);
// -1 without a current scene, or when the item is missing or no sprite item.
std::int32_t ScriptCenterCameraOn(const char* sprite);
std::int32_t ScriptSetCurCamera(CScript* script, float qx, float qy, float qz, float qw, float px,
                                float py, float pz, float fieldOfView);
void ScriptSetPosPlayer(float x, float y);
void ScriptSetSpeed(float speed);
void ScriptSetMouseVelocity(float factor);
void ScriptSetFocale(float degrees);
void ScriptSetCameraScreen(float left, float right, float top, float bottom);
void ScriptSetCameraDeadScreen(float left, float right, float top, float bottom);
void ScriptLockWarp();
void ScriptUnlockWarp();
void ScriptLockCamera(std::int32_t lock);
std::int32_t ScriptSetTimeSmoothView(std::int32_t milliseconds);
std::int32_t ScriptIsSmoothChangingView();
void ScriptStartShake(float amplitude, float duration);
void ScriptStopShake();
void ScriptStartRool(float maximum, float duration);
void ScriptStopRool();
void ScriptStartMouseDelay(std::int32_t delay);
void ScriptStopMouseDelay();
void ScriptStartSpaceMovement(std::int32_t period);
void ScriptStopSpaceMovement();

// Movies, transitions and the mask.
std::int32_t ScriptStartVideo(const char* file, const char* subtitle);
std::int32_t ScriptIsVideoPlaying();
void ScriptStartTransition(std::int32_t kind);
std::int32_t ScriptSetStateTransition(std::int32_t flag);
std::int32_t ScriptIsTransitionRunning();
void ScriptCreateMask(const char* file);
void ScriptDestroyMask();
