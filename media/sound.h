#pragma once
// One named sound of a CSoundManagerEx: a WAV, APC or Ogg Vorbis file decoded whole into a
// library sound, or streamed while it plays. It keeps what lasts between plays (volume, pan,
// pitch, category, repeats) and applies it to the Sound library's objects; its source records
// are handed to the library as callback data while a stream plays, so they live as long as the
// sound. A missing WAV file falls back to the Ogg file of the same base name under "ogg\".
#include <cstdint>
#include <string>

#include "framework/retire.h"
#include "media/sound/sound_records.h"
#include "media/sound_sources.h"

class CFileManager;
class CSoundManager;

// Volume categories; each has one process-wide factor (1.0 at start) shared by every manager.
enum SoundCategory : std::int32_t {
  kSoundSfx = 0,
  kSoundVoice = 1,
  kSoundAmbient = 2,
  kSoundSfx3d = 3,
};
inline constexpr std::int32_t kSoundCategoryCount = 4;

// The factor of a category; null for a number outside 0..3 (such sounds get no factor).
float* SoundCategoryFactor(std::int32_t category);

// Retired by its manager: its library objects are released at once, its memory at the frame's end.
class CSound : public CRetirable {
 public:
  CSound() = default;
  ~CSound() override;

  bool Create(const char* file, std::int32_t category, bool autoDestroy, bool loadNow,
              CSoundManager* device);
  bool CreateStream(const char* file, std::int32_t category, bool autoDestroy,
                    CSoundManager* device);
  // 1 ".wav", 2 ".apc", 3 ".ogg" (any case); 0 with its log line otherwise.
  static SoundFormat IsADPCM(const char* file);

  bool Load();
  bool Play(std::int32_t count, bool loop);
  bool Play3D(const CSM3DParams* params, std::int32_t count, bool loop);
  bool Stop();
  bool Pause();
  bool Resume();
  bool Update3D(const CSM3DParams* params);
  bool SetVolume(float volume);
  bool SetPan(std::int32_t pan);
  bool SetPitch(std::int32_t semitones);
  bool IsPlaying() const { return m_Playing; }
  void Release();

  // The file manager the sound's files are read through; the engine's unless set.
  void SetFileManager(CFileManager* files) { m_Files = files; }

  const std::string& GetFileName() const { return m_FileName; }
  bool IsStreamed() const { return m_Streamed; }
  bool IsAutoDestroy() const { return m_AutoDestroy; }
  bool IsLoaded() const { return m_Loaded; }
  bool IsPaused() const { return m_Paused; }
  float GetVolume() const { return m_Volume; }
  std::int32_t GetPan() const { return m_Pan; }
  std::int32_t GetPitch() const { return m_Pitch; }
  std::int32_t GetFrequency() const { return m_Frequency; }
  std::int32_t GetRepeats() const { return m_Repeats; }
  std::int32_t GetCategory() const { return m_Category; }
  SoundFormat GetFormat() const { return m_Format; }
  CSMSound& Descriptor() { return m_Descriptor; }
  CSMStream* Stream() const { return m_Stream; }

 protected:
  void OnRetire() override { Release(); }

 private:
  bool Setup(const char* file, std::int32_t category, bool autoDestroy, bool streamed,
             CSoundManager* device);
  // The format from the name and, for a WAV file the file manager cannot open, the Ogg name.
  bool ResolveFormat();
  CFileManager& Files();
  bool PlayAny(const CSM3DParams* params, std::int32_t count, bool loop);
  bool StartStream(const CSM3DParams* params, std::uint32_t flags);
  void* SourceRecord();
  // The device's operation on the stream of a streamed sound, else on the descriptor.
  template <class... Args>
  bool OnDevice(int (CSoundManager::*onStream)(CSMStream*, Args...),
                int (CSoundManager::*onSound)(CSMSound*, Args...), Args... args);

  std::string m_FileName;
  bool m_Streamed = false;
  bool m_AutoDestroy = true;
  bool m_Loaded = false;
  bool m_Playing = false;
  bool m_Paused = false;
  float m_Volume = 100.0f;
  std::int32_t m_Pan = 0;
  std::int32_t m_Pitch = 0;
  std::int32_t m_Frequency = 0;
  std::int32_t m_Repeats = 0;
  CSMSound m_Descriptor;
  CSMStream* m_Stream = nullptr;
  ApcSource m_ApcSource;
  WavSource m_WavSource;
  OggSource m_OggSource;
  std::int32_t m_Category = kSoundSfx;
  CSoundManager* m_Device = nullptr;
  SoundFormat m_Format = kSoundFormatApc;
  CFileManager* m_Files = nullptr;
};
