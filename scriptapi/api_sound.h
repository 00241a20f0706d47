#pragma once
// The engine side of the script functions for sound and music: named sounds of the core's own
// sound manager, the four category volumes (set through the core, so every registered manager
// applies them), the menu screen's looping sounds, and whether the decor's ambience runs during
// a movie. Without the core's manager the named-sound functions answer -1. A nil text goes on
// to the manager, which writes its own line; these functions write none. Volumes and pans are
// tested as unsigned values, repeat counts as signed ones. The binding layer wraps each one
// (script_api.cpp).
#include <cstdint>

std::int32_t ScriptCreateSnd(const char* name, const char* file, std::int32_t autoDestroy,
                             std::int32_t category);
std::int32_t ScriptCreateStream(const char* name, const char* file, std::int32_t autoDestroy,
                                std::int32_t category);
std::int32_t ScriptDestroySnd(const char* name);
std::int32_t ScriptPlaySnd(const char* name, std::int32_t count);
std::int32_t ScriptPlaySnd3dEntity(const char* name, std::int32_t count, const char* sprite,
                                   const char* animation);
std::int32_t ScriptStopSnd(const char* name);
std::int32_t ScriptPauseSound(const char* name);
std::int32_t ScriptResumeSnd(const char* name);
std::int32_t ScriptFadeInSnd(const char* name, std::int32_t milliseconds, std::int32_t start,
                             std::int32_t end, std::int32_t count);
std::int32_t ScriptFadeOutSnd(const char* name, std::int32_t milliseconds, std::int32_t start,
                              std::int32_t end);
std::int32_t ScriptSetVolumeSnd(const char* name, std::int32_t volume);
std::int32_t ScriptSetPanSnd(const char* name, std::int32_t pan);
std::int32_t ScriptGetVolumeSnd(const char* name);
std::int32_t ScriptGetPanSnd(const char* name);
std::int32_t ScriptSetVolumeSfx(std::int32_t volume);
std::int32_t ScriptSetVolumeVoice(std::int32_t volume);
std::int32_t ScriptSetVolumeAmbient(std::int32_t volume);
std::int32_t ScriptSetVolumeSfx3d(std::int32_t volume);
float ScriptGetVolumeSfx();
float ScriptGetVolumeVoice();
float ScriptGetVolumeAmbient();
float ScriptGetVolumeSfx3d();
std::int32_t ScriptPauseSoundMenu(const char* name);
std::int32_t ScriptResumeSoundMenu(const char* name);
void ScriptEnableAmbianceDuringVideo();
void ScriptDisableAmbianceDuringVideo();
