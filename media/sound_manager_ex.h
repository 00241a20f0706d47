#pragma once
// Placeholder for the sound manager and sound output until the sound subsystem brings them.
#include <cstdint>

#include "platform/window_system.h"

class CSoundManagerEx {
 public:
  CSoundManagerEx() = default;
  virtual ~CSoundManagerEx() = default;
  CSoundManagerEx(const CSoundManagerEx&) = delete;
  CSoundManagerEx& operator=(const CSoundManagerEx&) = delete;

  // Stops every sound of the manager.
  virtual void StopAllSounds() {}
  // The process-wide factor of category 0 (effects), 1 (voice), 2 (ambience) or 3 (positioned
  // effects) becomes volume x 0.01, applied at once to this manager's sounds of that category.
  virtual void SetSfxVolume(float volume) {}
  virtual void SetVoiceVolume(float volume) {}
  virtual void SetAmbientVolume(float volume) {}
  virtual void SetSfx3dVolume(float volume) {}
  // The per-frame step: finished sounds restart or end, fades advance, the listener follows.
  virtual void Update(std::int32_t frameTime) {}
};

// Starts the program's sound output on the window; false when the device cannot be opened.
inline bool InitSoundSystem(platform::WindowHandle window) { return true; }
