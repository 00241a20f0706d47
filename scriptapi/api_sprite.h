#pragma once
// The engine side of the script functions for sprites: the animations of a scene's sprite items
// (through the script's scene or the current scene), the frame animation of 2D sprite items
// (found in the core's registry, then through the core), the sprites' behaviours, and the
// registered functions that only check their arguments and answer a constant. A function acts
// only on the item class it expects; another item of that name answers as a missing one. The
// binding layer wraps each one (script_api.cpp).
#include <cstdint>
#include <string>

#include "render3d/quaternion.h"
#include "render3d/vector.h"
#include "script/script_bool.h"

class CScript;

std::int32_t ScriptPlayAnimSprite(CScript* script, const char* sprite, const char* animation,
                                  std::int32_t start);
std::int32_t ScriptPlayAnimStart(CScript* script, const char* sprite, const char* animation);
std::int32_t ScriptPlayAnimLoop(CScript* script, const char* sprite, const char* animation);
std::int32_t ScriptPlayAnimEnd(CScript* script, const char* sprite, const char* animation);
std::int32_t ScriptStopAnimSprite(CScript* script, const char* sprite);
std::int32_t ScriptPauseAnimSprite(CScript* script, const char* sprite, std::int32_t pause);
std::int32_t ScriptSetFPS(CScript* script, const char* sprite, std::int32_t rate);
void ScriptSetSpwFPS(std::int32_t rate);
std::string ScriptGetEntityCurrentAnim(const char* sprite);
std::int32_t ScriptGetEntityCurrentAnimFrame(const char* sprite);
std::int32_t ScriptIsMouseCollision(const char* sprite);
std::int32_t ScriptAnimSprite(const char* item, std::int32_t on);
std::int32_t ScriptAnimPos(const char* item, std::int32_t frame);
std::int32_t ScriptGetAnimPos(const char* item);
std::int32_t ScriptGetAnimNbFrames(const char* item);

std::int32_t ScriptSetNoBehaviour(const char* sprite);
std::int32_t ScriptSetExaminable(const char* sprite);
std::int32_t ScriptSetActionable(const char* sprite);
std::int32_t ScriptTakableBehaviour(const char* sprite, std::int32_t on);
std::int32_t ScriptExaminableBehaviour(const char* sprite, std::int32_t on);
std::int32_t ScriptActionableBehaviour(const char* sprite, std::int32_t on);
std::int32_t ScriptTalkableBehaviour(const char* sprite, std::int32_t on);

// Without effect.
void ScriptCreateColorFilter(std::int32_t red, std::int32_t green, std::int32_t blue);
void ScriptDestroyColorFilter();
void ScriptShowItemGame();
void ScriptMoveCharacter(const char* character, const char* target);
float ScriptDistance(Vector3D* from, Vector3D* to);
Vector3D ScriptGetClic3D();
Vector3D ScriptGetPosition3D(const char* character);
Quaternion3D ScriptGetRotation3D(const char* character);
float ScriptGetAngle3D(const char* character, Vector3D* towards);
void ScriptSetPosition3D(const char* character, Vector3D* position);
void ScriptSetRotation3D(const char* character, Quaternion3D* rotation);
void ScriptGotoPosition3D(const char* character, Vector3D* position, const char* first,
                          const char* second);
void ScriptGotoPositionRotation3D(const char* character, Vector3D* position, Quaternion3D* rotation,
                                  const char* first, const char* second);
void ScriptPlayAnim3D(const char* character, const char* animation, std::int32_t value);
void ScriptStopAnim3D(const char* character);
void ScriptSetAnimSpeed3D(const char* character, float speed);
float ScriptGetAnimSpeed3D(const char* character);
void ScriptPauseAnim3D(const char* character, ScriptBool pause);
void ScriptSetAnimEvent3D(const char* character, const char* event);
void ScriptSetAnimBehavior3D(const char* character, const char* behaviour);
const char* ScriptGetAnim3D(const char* character);
void ScriptClearPath3D(const char* character);
bool ScriptComputePathNextPosition3D(const char* character, float step);
Vector3D ScriptGetPathNextPosition3D(const char* character);
Vector3D ScriptGetPathEndPosition3D(const char* character);
void ScriptSteerTowardsPosition3D(const char* character, Vector3D* position, float speed);
bool ScriptFinalizeInterpolation3D(const char* character, float first, float second);
void ScriptTriggerSwitchView(const char* view);
