/*
 * Checks each script function's integer arguments, then passes the call to the core's sound
 * manager, to the core itself, or to the core's menu. Named-sound calls go through WithSounds:
 * without a core or manager the answer is -1 before any argument is tested; otherwise the lambda's
 * result goes through ScriptResult. Category volumes are set through CCore member setters in
 * SetCategory. They are read back from static CSoundManagerEx getters, which are called only while
 * a manager exists. The menu and video-ambience functions reach the core directly and test nothing
 * but its presence.
 */
#include "scriptapi/api_sound.h"

#include "engine/core.h"
#include "media/sound_manager_ex.h"
#include "script/script_functions.h"
#include "ui/menu.h"

namespace {

CSoundManagerEx* Sounds() {
  CCore* core = CCore::Installed();
  return core != nullptr ? core->GetSoundManager() : nullptr;
}

// Negative values fail like values above the range: they are compared as unsigned.
bool Level(std::int32_t value) { return static_cast<std::uint32_t>(value) <= 100; }
// Accepts only 0 and 1, so the callers can turn autoDestroy into a bool by comparing it with 1.
bool Flag(std::int32_t value) { return value == 0 || value == 1; }
// Zero, any positive count and -1 pass; -2 and below fail.
bool Count(std::int32_t value) { return value >= -1; }

// The named-sound functions: -1 without the core's manager, else the operation's answer.
template <class Operation>
std::int32_t WithSounds(Operation operation) {
  CSoundManagerEx* sounds = Sounds();
  // Example: CreateSnd with autoDestroy 2 fails Flag inside the lambda, so false goes to
  // ScriptResult and the manager is never called.
  return sounds != nullptr ? ScriptResult(operation(*sounds)) : -1;
}

// The category functions go through the core, which tells every registered manager.
std::int32_t SetCategory(std::int32_t volume, void (CCore::*setter)(float)) {
  // The range is tested before the core is looked up, so a volume of 101 answers -1 even when a
  // core exists; an accepted 0..100 is passed on as a float.
  if (!Level(volume)) return -1;
  CCore* core = CCore::Installed();
  if (core == nullptr) return -1;
  (core->*setter)(static_cast<float>(volume));
  return 0;
}

// The getters are static, so the manager is only tested for presence; -1.0 marks its absence.
float GetCategory(float (*getter)()) { return Sounds() != nullptr ? getter() : -1.0f; }

}  // namespace

std::int32_t ScriptCreateSnd(const char* name, const char* file, std::int32_t autoDestroy,
                             std::int32_t category) {
  return WithSounds([&](CSoundManagerEx& sounds) {
    // The category goes on untested here, and the last argument is always true.
    return Flag(autoDestroy) && sounds.CreateSound(name, file, category, autoDestroy == 1, true);
  });
}

std::int32_t ScriptCreateStream(const char* name, const char* file, std::int32_t autoDestroy,
                                std::int32_t category) {
  return WithSounds([&](CSoundManagerEx& sounds) {
    // Streams accept only categories 0, 1 and 2; for category 3 the && stops before CreateStream
    // and false reaches ScriptResult.
    return Flag(autoDestroy) && category >= 0 && category <= 2 &&
           sounds.CreateStream(name, file, category, autoDestroy == 1);
  });
}

std::int32_t ScriptDestroySnd(const char* name) {
  return WithSounds([&](CSoundManagerEx& sounds) { return sounds.DestroySound(name); });
}

std::int32_t ScriptPlaySnd(const char* name, std::int32_t count) {
  return WithSounds([&](CSoundManagerEx& sounds) {
    // The third argument is always false for a plain play.
    return Count(count) && sounds.PlaySound(name, count, false);
  });
}

std::int32_t ScriptPlaySnd3dEntity(const char* name, std::int32_t count, const char* sprite,
                                   const char* animation) {
  return WithSounds([&](CSoundManagerEx& sounds) {
    return Count(count) && sounds.PlaySound3dEntity(name, count, sprite, animation);
  });
}

std::int32_t ScriptStopSnd(const char* name) {
  return WithSounds([&](CSoundManagerEx& sounds) { return sounds.StopSound(name); });
}

std::int32_t ScriptPauseSound(const char* name) {
  return WithSounds([&](CSoundManagerEx& sounds) { return sounds.PauseSound(name); });
}

std::int32_t ScriptResumeSnd(const char* name) {
  return WithSounds([&](CSoundManagerEx& sounds) { return sounds.ResumeSound(name); });
}

std::int32_t ScriptFadeInSnd(const char* name, std::int32_t milliseconds, std::int32_t start,
                             std::int32_t end, std::int32_t count) {
  return WithSounds([&](CSoundManagerEx& sounds) {
    // Both levels are tested before the count; start -5 reads as 4294967291 and fails, and so does
    // end 101.
    return Level(start) && Level(end) && Count(count) &&
           sounds.FadeInSound(name, milliseconds, static_cast<std::uint32_t>(start),
                              static_cast<std::uint32_t>(end), count);
  });
}

std::int32_t ScriptFadeOutSnd(const char* name, std::int32_t milliseconds, std::int32_t start,
                              std::int32_t end) {
  return WithSounds([&](CSoundManagerEx& sounds) {
    return Level(start) && Level(end) &&
           sounds.FadeOutSound(name, milliseconds, static_cast<std::uint32_t>(start),
                               static_cast<std::uint32_t>(end));
  });
}

std::int32_t ScriptSetVolumeSnd(const char* name, std::int32_t volume) {
  return WithSounds([&](CSoundManagerEx& sounds) {
    return Level(volume) && sounds.SetSoundVolume(name, static_cast<std::uint32_t>(volume));
  });
}

std::int32_t ScriptSetPanSnd(const char* name, std::int32_t pan) {
  // Pan passes the same 0..100 test as a volume but goes on as the signed value.
  return WithSounds(
      [&](CSoundManagerEx& sounds) { return Level(pan) && sounds.SetSoundPanning(name, pan); });
}

std::int32_t ScriptGetVolumeSnd(const char* name) {
  CSoundManagerEx* sounds = Sounds();
  // Nothing is tested here: the answer is the manager's own value, or -1 without a manager.
  return sounds != nullptr ? sounds->GetSoundVolume(name) : -1;
}

std::int32_t ScriptGetPanSnd(const char* name) {
  CSoundManagerEx* sounds = Sounds();
  if (sounds == nullptr) return -1;
  const std::int32_t pan = sounds->GetSoundPanning(name);  // logs a nil name
  // The manager is still asked about a nil name, so that it writes its line; the -1 then replaces
  // whatever it answered.
  return name != nullptr ? pan : -1;
}

std::int32_t ScriptSetVolumeSfx(std::int32_t volume) {
  // Each of these four setters goes through SetCategory's 0..100 test.
  return SetCategory(volume, &CCore::SetSfxVolume);
}
std::int32_t ScriptSetVolumeVoice(std::int32_t volume) {
  return SetCategory(volume, &CCore::SetVoiceVolume);
}
std::int32_t ScriptSetVolumeAmbient(std::int32_t volume) {
  return SetCategory(volume, &CCore::SetAmbientVolume);
}
std::int32_t ScriptSetVolumeSfx3d(std::int32_t volume) {
  return SetCategory(volume, &CCore::SetSfx3dVolume);
}

float ScriptGetVolumeSfx() { return GetCategory(&CSoundManagerEx::GetSfxVolume); }
float ScriptGetVolumeVoice() { return GetCategory(&CSoundManagerEx::GetVoiceVolume); }
float ScriptGetVolumeAmbient() { return GetCategory(&CSoundManagerEx::GetAmbientVolume); }
float ScriptGetVolumeSfx3d() { return GetCategory(&CSoundManagerEx::GetSfx3dVolume); }

std::int32_t ScriptPauseSoundMenu(const char* name) {
  CCore* core = CCore::Installed();
  // Without a core or a menu the answer is -1; otherwise it is 0, whatever the menu does with the
  // name.
  if (core == nullptr || core->GetMenu() == nullptr) return -1;
  core->GetMenu()->PauseSound(name);
  return 0;
}

std::int32_t ScriptResumeSoundMenu(const char* name) {
  CCore* core = CCore::Installed();
  if (core == nullptr || core->GetMenu() == nullptr) return -1;
  core->GetMenu()->ResumeSound(name);
  return 0;
}

void ScriptEnableAmbianceDuringVideo() {
  // Without a core this does nothing, and there is no answer that could report it.
  if (CCore* core = CCore::Installed()) core->SetAmbientDuringVideo(true);
}

void ScriptDisableAmbianceDuringVideo() {
  if (CCore* core = CCore::Installed()) core->SetAmbientDuringVideo(false);
}
