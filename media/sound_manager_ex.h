#pragma once
// The named sounds of one owner (the engine, each interface and screen, the active decor, the
// credits page): sounds created from files under a name, played with repeat counts, faded,
// paused, stopped and destroyed by that name. The manager tells its script when a sound ends or
// starts again ("SoundNotify"), keeps the four process-wide category volumes, and each update
// places the library's listener on the current scene's camera. Main thread only.
//
// The script handler may stop, destroy or create sounds of the same manager, or end the manager
// and its owner, while it is being told: sounds and managers are retired, never deleted (their
// memory stays valid until the frame's end), every walk goes over a copy of the names and looks
// each sound up again before acting, and stops once the manager is retired.
//
// Also here: sound start-up on the program's window and the system mixer's line levels, which
// the process keeps itself (the wave-out level is the software mixer's master gain).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/retire.h"
#include "platform/display/window_system.h"

class CFileManager;
class CSound;
class CSoundManager;
struct CSM3DParams;

struct SoundFade {
  CSound* sound = nullptr;
  std::uint32_t target = 0;
  std::uint32_t start = 0;
  float rate = 0.0f;  // volume units per second, negative for a fade-out
};

class CSoundManagerEx : public CRetirable {
 public:
  // What a notification is delivered through: (script handle, sound name, flag a, flag b,
  // category). The engine's script manager unless a test sets another.
  using NotifyFunction = void (*)(std::int32_t handle, const char* name, bool a, bool b,
                                  std::uint32_t category);

  CSoundManagerEx();
  ~CSoundManagerEx() override;

  virtual bool CreateSound(const char* name, const char* file, std::int32_t category,
                           bool autoDestroy, bool loadNow);
  bool CreateStream(const char* name, const char* file, std::int32_t category, bool autoDestroy);
  virtual bool DestroySound(const char* name);
  virtual bool IsSndPlaying(const char* name);
  virtual bool PlaySound(const char* name, std::int32_t count, bool loop);
  virtual bool PlaySound3D(const char* name, const CSM3DParams* params, std::int32_t count,
                           bool loop);
  // The placement of that sprite animation's sound in the current scene; false without one.
  bool PlaySound3dEntity(const char* name, std::int32_t count, const char* sprite,
                         const char* animation);
  // Stops, notifies (0, 1) even when not playing, then destroys an auto-destroy sound.
  virtual bool StopSound(const char* name);
  virtual bool Update3DInfo(const char* name, const CSM3DParams* params);
  bool PauseSound(const char* name);
  bool ResumeSound(const char* name);
  virtual bool SetSoundPitch(const char* name, std::int32_t semitones);
  virtual bool SetSoundPanning(const char* name, std::int32_t pan);
  virtual bool SetSoundVolume(const char* name, std::uint32_t volume);
  std::int32_t GetSoundVolume(const char* name);   // -1 on failure
  std::int32_t GetSoundPanning(const char* name);  // 0 on failure
  // The sound, or null with the "Son introuvable" line.
  CSound* GetNameSnd(const char* name);
  virtual bool HasSound(const char* name) const;
  bool FadeInSound(const char* name, std::int32_t milliseconds, std::uint32_t start,
                   std::uint32_t end, std::int32_t count);
  bool FadeOutSound(const char* name, std::int32_t milliseconds, std::uint32_t start,
                    std::uint32_t end);

  // Set the category's process-wide factor to volume x 0.01 and re-apply it to this manager's
  // sounds of the category; the engine sends them to every registered manager.
  virtual void SetSfxVolume(float volume);
  virtual void SetVoiceVolume(float volume);
  virtual void SetAmbientVolume(float volume);
  virtual void SetSfx3dVolume(float volume);
  // The category factors x 100.
  static float GetSfxVolume();
  static float GetVoiceVolume();
  static float GetAmbientVolume();
  static float GetSfx3dVolume();

  void SetScriptHandle(std::int32_t handle) { m_ScriptHandle = handle; }
  std::int32_t GetScriptHandle() const { return m_ScriptHandle; }
  virtual void StopAllSounds();
  // Ends every sound without a notification; the manager is as constructed.
  void DestroyAllSounds();
  // Once per frame: finished sounds restart or end, fades advance, the listener follows.
  virtual void Update(std::int32_t frameTime);

  // The device the sounds play on (the process-wide one unless set) and the file manager
  // their files are read through (the engine's unless set).
  void SetDevice(CSoundManager* device) { m_Device = device; }
  void SetFileManager(CFileManager* files) { m_Files = files; }
  static void SetNotifyFunction(NotifyFunction function);

  std::size_t SoundCount() const { return m_Sounds.size(); }
  const std::vector<SoundFade>& Fades() const { return m_Fades; }

 protected:
  void OnRetire() override { DestroyAllSounds(); }

 private:
  bool Create(const char* operation, const char* name, const char* file, bool streamed,
              std::int32_t category, bool autoDestroy, bool loadNow);
  // The sound of a name for an operation that logs "Argument invalide" for a null name.
  CSound* Named(const char* operation, const char* name);
  void CancelFade(CSound* sound);
  void RemoveFade(const CSound* sound);
  void Notify(const char* name, bool a, bool b, std::int32_t category);
  // Ends the sound held under `name` when it is still `sound`: a handler may have replaced it.
  void DestroyIfSame(const std::string& name, const CSound* sound);
  bool LibraryPlaying(CSound& sound);
  void SetCategoryVolume(const char* operation, std::int32_t category, float volume);
  void ScanSounds();
  void AdvanceFades(std::int32_t now);
  void PlaceListener();

  std::vector<SoundFade> m_Fades;
  std::map<std::string, RetiredPtr<CSound>> m_Sounds;  // byte order of the names
  // While the sounds are scanned, those made meanwhile, which the scan passes over (a retired
  // sound's memory outlives the frame, so no new sound shares its address).
  bool m_Scanning = false;
  std::vector<const CSound*> m_MadeInScan;
  std::int32_t m_ScriptHandle = -1;
  bool m_HasPreviousTime = false;
  std::uint32_t m_PreviousTime = 0;
  CSoundManager* m_Device = nullptr;
  CFileManager* m_Files = nullptr;
};

// The three source lines of the system mixer. Their levels live in the process as 16-bit values
// (0xFFFF full); the wave-out line drives the software mixer's master gain, and nothing touches
// the user's system volume.
enum MixerLine : std::int32_t {
  kMixerLineWaveOut = 0x1008,
  kMixerLineLine = 0x1002,
  kMixerLineCompactDisc = 0x1005,
};

class CSystemMixer {
 public:
  CSystemMixer();
  ~CSystemMixer();
  CSystemMixer(const CSystemMixer&) = delete;
  CSystemMixer& operator=(const CSystemMixer&) = delete;

  // Wave-out, CD, line-in; stop at the first line that fails.
  bool SaveLevels();
  bool RestoreLevels();
  // Levels 0..1; false for any other (or not a number), the line untouched.
  bool SetWaveOutVolume(float level);
  bool SetCDVolume(float level);
  bool SetLineVolume(float level);

  float WaveOutLevel() const { return m_WaveOut; }
  float LineLevel() const { return m_Line; }
  float CDLevel() const { return m_CD; }

  // The line's raw 16-bit value; false when the line is absent.
  static bool ReadLine(MixerLine line, std::uint32_t* value);
  static bool WriteLine(MixerLine line, std::uint32_t value);
  // Test seam: a line that is absent, as on a machine without it.
  static void SetLinePresent(MixerLine line, bool present);

 private:
  static bool ReadLevel(MixerLine line, float* level);
  static bool WriteLevel(MixerLine line, float level);

  float m_WaveOut = 0.0f;
  float m_Line = 0.0f;
  float m_CD = 0.0f;
};

// The program's mixer record.
CSystemMixer& TheSystemMixer();

// Opens the sound output on the window during the engine's creation; false, with its log line,
// when the codec, the library or the device cannot be started.
bool InitSoundSystem(platform::WindowHandle window);
