/*
 * Keeps one owner's sounds in a map ordered by name, with every public operation looking its sound
 * up by name and logging failures in the engine's French log format. Fades live in a separate
 * vector that points into the map's sounds, so every path that erases a sound clears its fade
 * first. Notifications go through a process-wide function pointer, first to the manager's own
 * script handle and then to the current interface. Handlers may change or retire the manager, so
 * each call to one runs inside LivesOn, and each later step either returns or looks the sound up
 * again. Update runs the end-of-sound scan, then the fades, then the listener placement.
 */
#include "media/sound_manager_ex.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "core/engine_interface.h"
#include "framework/log.h"
#include "framework/script_calls.h"
#include "media/sound.h"
#include "media/sound/sound_manager.h"
#include "render3d/frame.h"
#include "render3d/quaternion.h"
#include "script/script_manager.h"

namespace {

// Default delivery: hands the notification to the installed engine's script manager.
void NotifyScript(std::int32_t handle, const char* name, bool a, bool b, std::uint32_t category) {
  InstalledEngine()->Scripts().SoundNotifyScript(handle, name, a, b, category);
}

// Shared by every manager in the process; SetNotifyFunction replaces it for all of them.
CSoundManagerEx::NotifyFunction g_Notify = NotifyScript;

}  // namespace

CSoundManagerEx::CSoundManagerEx() = default;

CSoundManagerEx::~CSoundManagerEx() {
  // A retired manager has already emptied itself in OnRetire, so only a live one clears its sounds
  // here.
  if (!IsRetired()) DestroyAllSounds();
}

void CSoundManagerEx::SetNotifyFunction(NotifyFunction function) {
  // A null function restores the script-manager delivery.
  g_Notify = function != nullptr ? function : NotifyScript;
}

// --- Creation and lookup ---------------------------------------------------------------------

bool CSoundManagerEx::Create(const char* operation, const char* name, const char* file,
                             bool streamed, std::int32_t category, bool autoDestroy, bool loadNow) {
  // A null name or file is refused for both kinds; an empty file name is refused only for a stream
  // and is passed through to CSound::Create otherwise.
  if (name == nullptr || file == nullptr || (streamed && *file == '\0')) {
    WriteLog("Erreur( CSoundManagerEx \\ %s ) : Argument invalide !\n", operation);
    return false;
  }
  // Out of memory is the caller's answer and a log line, never an exception past the script.
  const auto outOfMemory = [operation] {
    WriteLog("Erreur( CSoundManagerEx \\ %s ) : Erreur d'allocation mémoire !\n", operation);
    return false;
  };
  try {
    // A duplicate name is refused without a log line, and the existing sound keeps its place.
    if (m_Sounds.count(name) != 0) return false;
    // The nothrow allocation yields null instead of throwing; the map insertion can still throw,
    // which the catch below answers the same way.
    RetiredPtr<CSound> sound(new (std::nothrow) CSound);
    if (!sound) return outOfMemory();
    sound->SetFileManager(m_Files);
    // The device set by SetDevice wins, otherwise the process-wide sound manager; LibraryPlaying
    // and PlaceListener choose the same way.
    CSoundManager* device = m_Device != nullptr ? m_Device : &TheSoundManager();
    const bool created = streamed ? sound->CreateStream(file, category, autoDestroy, device)
                                  : sound->Create(file, category, autoDestroy, loadNow, device);
    if (!created) return false;
    // Recorded so that a scan in progress passes over a sound created by one of its own handlers.
    if (m_Scanning) m_MadeInScan.push_back(sound.get());
    m_Sounds.emplace(name, std::move(sound));
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  }
  return true;
}

bool CSoundManagerEx::CreateSound(const char* name, const char* file, std::int32_t category,
                                  bool autoDestroy, bool loadNow) {
  return Create("CreateSound", name, file, false, category, autoDestroy, loadNow);
}

bool CSoundManagerEx::CreateStream(const char* name, const char* file, std::int32_t category,
                                   bool autoDestroy) {
  return Create("CreateStream", name, file, true, category, autoDestroy, false);
}

bool CSoundManagerEx::DestroySound(const char* name) {
  if (name == nullptr) {
    WriteLog("Erreur( CSoundManagerEx \\ DestroySound ) : Argument invalide( ptr ) !\n");
    return false;
  }
  // Empty names get their own log line, separate from a null pointer.
  if (*name == '\0') {
    WriteLog("Erreur( CSoundManagerEx \\ DestroySound ) : Argument invalide( vide ) !\n");
    return false;
  }
  const auto it = m_Sounds.find(name);
  if (it == m_Sounds.end()) return false;
  // The fade goes first so that no entry in m_Fades is left pointing at the erased sound.
  RemoveFade(it->second.get());
  m_Sounds.erase(it);
  return true;
}

CSound* CSoundManagerEx::GetNameSnd(const char* name) {
  // A null name counts as not found and logs "Son introuvable" like a missing one.
  const auto it = name == nullptr ? m_Sounds.end() : m_Sounds.find(name);
  if (it == m_Sounds.end()) {
    WriteLog("Erreur( CSoundManagerEx \\ GetNameSnd ) : Son introuvable !\n");
    return nullptr;
  }
  return it->second.get();
}

bool CSoundManagerEx::HasSound(const char* name) const {
  return name != nullptr && m_Sounds.count(name) != 0;
}

// Null names are logged under the calling operation's name; any other miss is logged by
// GetNameSnd.
CSound* CSoundManagerEx::Named(const char* operation, const char* name) {
  if (name == nullptr) {
    WriteLog("Erreur( CSoundManagerEx \\ %s ) : Argument invalide !\n", operation);
    return nullptr;
  }
  return GetNameSnd(name);
}

// --- Playing ---------------------------------------------------------------------------------

bool CSoundManagerEx::IsSndPlaying(const char* name) {
  CSound* sound = Named("IsSndPlaying", name);
  return sound != nullptr && sound->IsPlaying();
}

bool CSoundManagerEx::PlaySound(const char* name, std::int32_t count, bool loop) {
  CSound* sound = Named("PlaySound", name);
  if (sound == nullptr) return false;
  // Playing again ends any fade: a pending fade-out puts back its start volume, and a fade-in
  // stays at the volume it had reached.
  CancelFade(sound);
  return sound->Play(count, loop);
}

bool CSoundManagerEx::PlaySound3D(const char* name, const CSM3DParams* params, std::int32_t count,
                                  bool loop) {
  // Failures here are logged under the operation name "PlaySound".
  CSound* sound = Named("PlaySound", name);
  if (sound == nullptr) return false;
  CancelFade(sound);
  return sound->Play3D(params, count, loop);
}

bool CSoundManagerEx::PlaySound3dEntity(const char* name, std::int32_t count, const char* sprite,
                                        const char* animation) {
  // A missing sprite or animation, or no placement found for them, gives false without a log line;
  // a found one plays once through PlaySound3D, unlooped.
  if (sprite == nullptr || animation == nullptr) return false;
  const CSM3DParams* params = InstalledEngine()->FindSpriteAnimSound(sprite, animation);
  if (params == nullptr) return false;
  return PlaySound3D(name, params, count, false);
}

bool CSoundManagerEx::StopSound(const char* name) {
  CSound* sound = Named("StopSound", name);
  if (sound == nullptr) return false;
  const std::string key = name;  // the handler may end the caller's text with the sound
  CancelFade(sound);
  // The result is the outcome of the stop itself, taken before the handler can change anything.
  const bool stopped = sound->Stop();
  // Read before the notification (false, true), the same pair the scan sends for a sound that
  // ended.
  const bool autoDestroy = sound->IsAutoDestroy();
  const bool livesOn =
      LivesOn(*this, [&] { Notify(key.c_str(), false, true, sound->GetCategory()); });
  // Destroyed only when the manager outlived the handler and the name still holds this very sound.
  if (livesOn && autoDestroy) DestroyIfSame(key, sound);
  return stopped;
}

bool CSoundManagerEx::Update3DInfo(const char* name, const CSM3DParams* params) {
  CSound* sound = Named("Update3DInfo", name);
  return sound != nullptr && sound->Update3D(params);
}

bool CSoundManagerEx::PauseSound(const char* name) {
  CSound* sound = Named("PauseSound", name);
  return sound != nullptr && sound->Pause();
}

bool CSoundManagerEx::ResumeSound(const char* name) {
  CSound* sound = Named("ResumeSound", name);
  return sound != nullptr && sound->Resume();
}

bool CSoundManagerEx::SetSoundPitch(const char* name, std::int32_t semitones) {
  CSound* sound = Named("SetSoundPitch", name);
  return sound != nullptr && sound->SetPitch(semitones);
}

bool CSoundManagerEx::SetSoundPanning(const char* name, std::int32_t pan) {
  CSound* sound = Named("SetSoundPanning", name);
  return sound != nullptr && sound->SetPan(pan);
}

bool CSoundManagerEx::SetSoundVolume(const char* name, std::uint32_t volume) {
  CSound* sound = Named("SetSoundVolume", name);
  // The unsigned volume is handed over as a float; GetSoundVolume truncates it back to an integer.
  return sound != nullptr && sound->SetVolume(static_cast<float>(volume));
}

std::int32_t CSoundManagerEx::GetSoundVolume(const char* name) {
  CSound* sound = Named("GetSoundVolume", name);
  return sound == nullptr ? -1 : static_cast<std::int32_t>(sound->GetVolume());
}

std::int32_t CSoundManagerEx::GetSoundPanning(const char* name) {
  CSound* sound = Named("GetSoundPanning", name);
  return sound == nullptr ? 0 : sound->GetPan();
}

// --- Fades -----------------------------------------------------------------------------------

void CSoundManagerEx::RemoveFade(const CSound* sound) {
  // Drops every fade entry for the sound, whatever its direction.
  std::erase_if(m_Fades, [sound](const SoundFade& fade) { return fade.sound == sound; });
}

// A cancelled fade-out gives the sound back the volume it started from; a fade-in stays where
// it got to.
void CSoundManagerEx::CancelFade(CSound* sound) {
  // Each fade start removes the old entry before pushing a new one, so there is at most one per
  // sound and the first match is the only one.
  const auto it = std::find_if(m_Fades.begin(), m_Fades.end(),
                               [sound](const SoundFade& fade) { return fade.sound == sound; });
  if (it == m_Fades.end()) return;
  if (it->rate < 0.0f) sound->SetVolume(static_cast<float>(it->start));
  m_Fades.erase(it);
}

namespace {

// The difference times 1000 in 32-bit integers, then divided as a floating value.
float FadeRate(std::uint32_t start, std::uint32_t end, std::int32_t milliseconds) {
  // Worked example: start 100, end 20, 2000 ms gives a difference of -80, then -80000, then -40
  // volume units per second. The unsigned subtraction wraps, and the cast back to signed recovers
  // the negative value.
  const auto difference = static_cast<std::int32_t>(end - start);
  return static_cast<float>(
             static_cast<std::int32_t>(static_cast<std::uint32_t>(difference) * 1000u)) /
         static_cast<float>(milliseconds);
}

}  // namespace

bool CSoundManagerEx::FadeInSound(const char* name, std::int32_t milliseconds, std::uint32_t start,
                                  std::uint32_t end, std::int32_t count) {
  // Equal start and end volumes pass this check.
  if (end < start) {
    WriteLog(
        "Erreur( CSoundManagerEx \\ FadeInSound ) : Le volume initial doit être inférieur au "
        "volume final !\n");
    return false;
  }
  // PlaySound checks the name, logs any failure, and cancels an earlier fade before the new one is
  // set up.
  if (!PlaySound(name, count, false)) return false;
  // The lookup cannot miss, because PlaySound has just found the sound under this name.
  CSound* sound = m_Sounds.find(name)->second.get();
  RemoveFade(sound);
  // The sound starts from the fade's start volume whatever it had before.
  sound->SetVolume(static_cast<float>(start));
  // Fields in declaration order: sound, target (the end volume), start volume, rate.
  m_Fades.push_back({sound, end, start, FadeRate(start, end, milliseconds)});
  return true;
}

bool CSoundManagerEx::FadeOutSound(const char* name, std::int32_t milliseconds, std::uint32_t start,
                                   std::uint32_t end) {
  if (start < end) {
    WriteLog(
        "Erreur( CSoundManagerEx \\ FadeOutSound ) : Le volume initial doit être supérieur au "
        "volume final !\n");
    return false;
  }
  // A fade-out does not start playback; it acts on the sound as it is.
  if (name == nullptr) return false;
  CSound* sound = GetNameSnd(name);
  if (sound == nullptr) return false;
  RemoveFade(sound);
  sound->SetVolume(static_cast<float>(start));
  m_Fades.push_back({sound, end, start, FadeRate(start, end, milliseconds)});
  return true;
}

// --- Categories ------------------------------------------------------------------------------

void CSoundManagerEx::SetCategoryVolume(const char* operation, std::int32_t category,
                                        float volume) {
  if (!(volume >= 0.0f && volume <= 100.0f)) {  // also refuses NaN
    WriteLog("Erreur( CSoundManagerEx \\ %s ) : Argument invalide !\n", operation);
    return;
  }
  *SoundCategoryFactor(category) = volume * 0.01f;
  for (const auto& entry : m_Sounds) {
    CSound* sound = entry.second.get();
    // Setting a sound to its own volume re-applies it, so the new category factor reaches sounds
    // of that category that are already playing.
    if (sound != nullptr && sound->GetCategory() == category) sound->SetVolume(sound->GetVolume());
  }
}

void CSoundManagerEx::SetSfxVolume(float volume) {
  SetCategoryVolume("SetSfxVolume", kSoundSfx, volume);
}
void CSoundManagerEx::SetVoiceVolume(float volume) {
  SetCategoryVolume("SetVoiceVolume", kSoundVoice, volume);
}
void CSoundManagerEx::SetAmbientVolume(float volume) {
  SetCategoryVolume("SetAmbientVolume", kSoundAmbient, volume);
}
void CSoundManagerEx::SetSfx3dVolume(float volume) {
  SetCategoryVolume("SetSfx3dVolume", kSoundSfx3d, volume);
}

// Worked example: a factor of 0.5 reads back as 50.
float CSoundManagerEx::GetSfxVolume() { return *SoundCategoryFactor(kSoundSfx) * 100.0f; }
float CSoundManagerEx::GetVoiceVolume() { return *SoundCategoryFactor(kSoundVoice) * 100.0f; }
float CSoundManagerEx::GetAmbientVolume() { return *SoundCategoryFactor(kSoundAmbient) * 100.0f; }
float CSoundManagerEx::GetSfx3dVolume() { return *SoundCategoryFactor(kSoundSfx3d) * 100.0f; }

// --- Whole manager ---------------------------------------------------------------------------

void CSoundManagerEx::StopAllSounds() {
  // A stopped sound's handler may end sounds, make new ones or end the manager and with it every
  // sound: a live sound is still held under the name it had.
  ForEachLive<CSound>(m_Sounds,
                      [this](const std::string& name, CSound&) { StopSound(name.c_str()); });
}

void CSoundManagerEx::DestroyAllSounds() {
  // Fades are cleared before the sounds they point at; no notification is sent.
  m_Fades.clear();
  m_Sounds.clear();
  // Back to -1, so the manager's own script hears nothing until a new handle is set.
  m_ScriptHandle = -1;
}

void CSoundManagerEx::Notify(const char* name, bool a, bool b, std::int32_t category) {
  // The category travels as unsigned: -1 arrives as 0xFFFFFFFF.
  const auto value = static_cast<std::uint32_t>(category);
  const bool livesOn = LivesOn(*this, [&] {
    // Handle -1 means the manager has no script of its own, so nothing is delivered here.
    if (m_ScriptHandle != -1) g_Notify(m_ScriptHandle, name, a, b, value);
  });
  if (!livesOn) return;  // the owner's handler ended the manager
  // The current interface hears every manager's sounds too, once when it is the owner; one
  // without a script is told through handle -1 like any other. Without an interface there is
  // nobody more to tell.
  const std::optional<std::int32_t> handle = InstalledEngine()->GetCurInterfaceScriptId();
  if (handle.has_value() && *handle != m_ScriptHandle) g_Notify(*handle, name, a, b, value);
}

void CSoundManagerEx::DestroyIfSame(const std::string& name, const CSound* sound) {
  // A sound ended meanwhile keeps its memory until the frame's end, so no new sound has its
  // address: the same address is the same sound.
  const auto it = m_Sounds.find(name);
  // Nothing happens when the name is gone or now holds a different sound created by a handler.
  if (it == m_Sounds.end() || it->second.get() != sound) return;
  RemoveFade(sound);
  m_Sounds.erase(it);
}

bool CSoundManagerEx::LibraryPlaying(CSound& sound) {
  CSoundManager* device = m_Device != nullptr ? m_Device : &TheSoundManager();
  // A streamed sound without a stream object counts as not playing on the device.
  if (sound.IsStreamed())
    return sound.Stream() != nullptr && device->IsStreamPlaying(sound.Stream());
  return device->IsSoundPlaying(&sound.Descriptor()) != 0;
}

void CSoundManagerEx::ScanSounds() {
  // The sounds there when the scan begins, in name order. A handler may create and destroy
  // sounds: the walk goes on after the name it stopped at, and passes over sounds made since the
  // scan began. Only a sound that ends or repeats has its name copied.
  // A handler's own update of this manager scans within this scan, adding to its list. Not the
  // weak snapshot of retire.h: a frame's scan allocates nothing.
  const bool outer = !m_Scanning;
  // Only the outermost scan empties the list; a nested scan adds to the outer one's list.
  if (outer) m_MadeInScan.clear();
  m_Scanning = true;
  struct EndScan {
    bool& m_Scanning;
    bool m_Outer;
    // On every exit, early returns included, the outer scan resets the flag to false; an inner
    // scan leaves it true for the scan still running.
    ~EndScan() { m_Scanning = m_Scanning && !m_Outer; }
  } const endScan{m_Scanning, outer};
  for (auto it = m_Sounds.begin(); it != m_Sounds.end();) {
    CSound* sound = it->second.get();
    // A linear search, skipping sounds created since the outermost scan began.
    if (std::find(m_MadeInScan.begin(), m_MadeInScan.end(), sound) != m_MadeInScan.end()) {
      ++it;
      continue;
    }
    if (sound == nullptr) {
      WriteLog("Erreur ( CSoundManagerEx \\ Update ) : Le son scanné est NULL !\n");
      ++it;
      continue;
    }
    // A sound has finished only when CSound still marks it as playing but the device no longer
    // does; paused sounds are left alone.
    if (!sound->IsPlaying() || sound->IsPaused() || LibraryPlaying(*sound)) {
      ++it;
      continue;
    }
    // Copied because a handler may erase this entry, taking it->first with it.
    const std::string name = it->first;
    const std::int32_t repeats = sound->GetRepeats();
    const std::int32_t category = sound->GetCategory();
    if (repeats != 0) {
      // A positive count is restarted with the count the sound reports; a negative one plays again
      // with -1. Either way the notification is (true, false).
      if (repeats >= 1) {
        sound->Stop();
        sound->Play(repeats, false);
      } else {
        sound->Play(-1, false);
      }
      // The handler may end the manager.
      if (!LivesOn(*this, [&] { Notify(name.c_str(), true, false, category); })) return;
    } else {
      // No repeats left: the sound stops, the notification is (false, true), and an auto-destroy
      // sound goes if it is still under its name.
      sound->Stop();
      const bool autoDestroy = sound->IsAutoDestroy();
      if (!LivesOn(*this, [&] { Notify(name.c_str(), false, true, category); })) return;
      if (autoDestroy) DestroyIfSame(name, sound);
    }
    // The walk resumes after the saved name, even if that entry was erased. Example: a handler for
    // "b" destroys "c" and creates "bb"; the walk lands on "bb", skips it because it was created
    // during the scan, and ends.
    it = m_Sounds.upper_bound(name);
  }
}

void CSoundManagerEx::AdvanceFades(std::int32_t now) {
  // Unsigned arithmetic keeps the elapsed time right across a wrap of the frame clock; the first
  // call only records the time.
  const auto time = static_cast<std::uint32_t>(now);
  if (!m_HasPreviousTime) {
    m_HasPreviousTime = true;
    m_PreviousTime = time;
    return;
  }
  // Worked example: a previous time of 1000 and now 1016 gives 16 ms.
  const auto elapsed = static_cast<float>(time - m_PreviousTime);
  m_PreviousTime = time;
  // Elapsed time must be above zero: a repeated timestamp advances nothing.
  if (!(elapsed > 0.0f)) return;
  for (std::size_t i = 0; i < m_Fades.size();) {
    // A copy, because the entry may be erased below.
    const SoundFade fade = m_Fades[i];
    CSound* sound = fade.sound;
    // A paused sound keeps its fade without progress.
    if (sound->IsPaused()) {
      ++i;
      continue;
    }
    // Worked example: a rate of -40 over 16 ms gives -40 × 16 × 0.001 = -0.64 volume units.
    const float volume = sound->GetVolume() + elapsed * fade.rate * 0.001f;
    // A fade ends as soon as it reaches or passes its target, and the volume is then set exactly
    // to the target.
    const bool reached = (fade.rate > 0.0f && volume >= static_cast<float>(fade.target)) ||
                         (fade.rate < 0.0f && volume <= static_cast<float>(fade.target));
    if (!reached) {
      sound->SetVolume(volume);
      ++i;
      continue;
    }
    sound->SetVolume(static_cast<float>(fade.target));
    // The index is not advanced, because the next fade has moved into slot i.
    m_Fades.erase(m_Fades.begin() + static_cast<std::ptrdiff_t>(i));
    // A finished fade-out stops its sound; an auto-destroy sound is then erased, found by pointer,
    // without any notification.
    if (fade.rate < 0.0f) {
      sound->Stop();
      if (sound->IsAutoDestroy()) {
        const auto it = std::find_if(m_Sounds.begin(), m_Sounds.end(), [sound](const auto& entry) {
          return entry.second.get() == sound;
        });
        if (it != m_Sounds.end()) m_Sounds.erase(it);
      }
    }
  }
}

void CSoundManagerEx::PlaceListener() {
  C3DFrame* camera = InstalledEngine()->GetCurViewFrame();
  // Without a camera the listener keeps its last placement.
  if (camera == nullptr) return;
  // The world update works on a copy of the camera's frame.
  const C3DFrame frame(*camera);
  frame.UpdateWorld();
  RootFrame->UpdateWorld();
  // The position is taken relative to the root frame.
  const C3DVector position = frame.GetPosition(*RootFrame);
  // The camera's local +Z axis is turned into world space, then into the root frame's axes; up is
  // always +Y.
  const C3DVector front = InverseRotateVector(
      RootFrame->WorldOrientation(), RotateVector(frame.WorldOrientation(), {0.0f, 0.0f, 1.0f}));
  CSoundManager* device = m_Device != nullptr ? m_Device : &TheSoundManager();
  device->SetListenerPosition(position.x, position.y, position.z);
  device->SetListenerOrientation(front.x, front.y, front.z, 0.0f, 1.0f, 0.0f);
  // Both settings are sent to the device together once position and orientation are set.
  device->CommitListener();
}

void CSoundManagerEx::Update(std::int32_t frameTime) {
  // If a handler retired the manager during the scan, fades and listener placement are skipped for
  // this frame.
  if (!LivesOn(*this, [this] { ScanSounds(); })) return;
  AdvanceFades(frameTime);
  PlaceListener();
}
