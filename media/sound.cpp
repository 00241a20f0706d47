/*
 * Implements CSound's load-and-play path. Setup records the file, category and device. Load (whole
 * decode) and StartStream (streaming) both resolve the format from the extension, swapping a
 * missing WAV for its Ogg file, then hand the library that format's callbacks with a source record
 * as user data. PlayAny pushes pan, volume and frequency as play defaults before each 2D or 3D
 * play. OnDevice sends later pause, volume, pan and 3D changes to the stream or to the decoded
 * descriptor, chosen by m_Streamed. Release gives back the library objects and clears the device,
 * so the sound must be set up again before it can play.
 */
#include "media/sound.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/engine_interface.h"
#include "core/file_manager.h"
#include "framework/log.h"
#include "media/sound/sound_manager.h"

namespace {

// These factors are read only inside SetVolume, which PlayAny calls after starting a sound. A
// changed factor therefore reaches a sound only at its next SetVolume call or its next play.
float g_CategoryFactors[kSoundCategoryCount] = {1.0f, 1.0f, 1.0f, 1.0f};

// Play flag bit 1: the library takes the play defaults set just before.
constexpr std::uint32_t kPlayFlags = kSmPlayDefaults;

struct FormatName {
  const char* extension;
  SoundFormat format;
};
// IsADPCM tries these suffixes in order and ignores case when comparing; the first match gives the
// format.
constexpr FormatName kFormats[] = {
    {".wav", kSoundFormatWav}, {".apc", kSoundFormatApc}, {".ogg", kSoundFormatOgg}};

// The Ogg file that stands in for a missing WAV file: ogg\<base name>.ogg.
std::string OggReplacement(const std::string& name) {
  // The directory is stripped before searching for the dot, so a dot in a folder name is never
  // taken. Example: "sfx\door.wav" gives base "door.wav", then "door", then "ogg\door.ogg"; a name
  // with no extension keeps its whole base.
  const std::size_t slash = name.find_last_of("\\/:");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  return "ogg\\" + base + ".ogg";
}

// A whole load through a record of the format's source that lives for this call only.
template <class Source>
bool LoadThrough(CSoundManager& device, const std::string& name, CSMSound& descriptor,
                 const SoundSourceProcs& procs, CFileManager& files) {
  // The record is a local, so it is valid only while LoadSoundUser runs. Streams instead use the
  // sound's member records through SourceRecord.
  Source source;
  source.files = &files;
  return device.LoadSoundUser(name.c_str(), &descriptor, procs.open, procs.read, procs.close,
                              &source, 0) != 0;
}

}  // namespace

float* SoundCategoryFactor(std::int32_t category) {
  if (category < 0 || category >= kSoundCategoryCount) return nullptr;
  return &g_CategoryFactors[category];
}

CSound::~CSound() { Release(); }

bool CSound::Setup(const char* file, std::int32_t category, bool autoDestroy, bool streamed,
                   CSoundManager* device) {
  // A null file refuses the setup before any field is touched.
  if (file == nullptr) return false;
  m_Device = device;
  m_FileName = file;
  m_AutoDestroy = autoDestroy;
  m_Category = category;
  m_Streamed = streamed;
  return true;
}

bool CSound::Create(const char* file, std::int32_t category, bool autoDestroy, bool loadNow,
                    CSoundManager* device) {
  if (!Setup(file, category, autoDestroy, false, device)) return false;
  // With loadNow false, loading waits until the first play, because PlayAny loads when m_Loaded is
  // still false.
  return loadNow ? Load() : true;
}

bool CSound::CreateStream(const char* file, std::int32_t category, bool autoDestroy,
                          CSoundManager* device) {
  return Setup(file, category, autoDestroy, true, device);
}

SoundFormat CSound::IsADPCM(const char* file) {
  // A null name has length 0, so no suffix matches; it is logged and gives kSoundFormatNone.
  const std::size_t length = file == nullptr ? 0 : std::strlen(file);
  for (const FormatName& entry : kFormats) {
    const std::size_t size = std::strlen(entry.extension);
    // The length check keeps the suffix pointer inside the string. For example, "a" is never
    // compared against ".wav".
    if (length >= size && strcasecmp(file + length - size, entry.extension) == 0) {
      return entry.format;
    }
  }
  WriteLog(" Erreur ( CSound \\ IsADPCM ) : extension de son invalide (ni .wav ni .apc ni.ogg)!\n");
  return kSoundFormatNone;
}

CFileManager& CSound::Files() {
  if (m_Files == nullptr) m_Files = &InstalledEngine()->Files();
  return *m_Files;
}

bool CSound::ResolveFormat() {
  m_Format = IsADPCM(m_FileName.c_str());
  if (m_Format == kSoundFormatNone) return false;
  if (m_Format == kSoundFormatWav) {
    std::uint32_t handle = 0;
    // The open is only a probe for whether the file exists, so the handle is closed at once.
    const bool found = Files().Open(handle, m_FileName.c_str(), "rb");
    Files().Close(handle);
    if (!found) {
      // The new name is kept in m_FileName, so later calls read ".ogg" from the extension and
      // never probe again.
      m_FileName = OggReplacement(m_FileName);
      m_Format = kSoundFormatOgg;
    }
  }
  return true;
}

bool CSound::Load() {
  if (m_Device == nullptr || !ResolveFormat()) return false;
  // The second argument picks the whole-load callbacks here and the streaming set in StartStream.
  // The default case below covers Ogg, because ResolveFormat has already refused kSoundFormatNone.
  const SoundSourceProcs& procs = *SoundSourceFor(m_Format, false);
  // A file that cannot be played is no line of this class's: the library keeps its error.
  bool loaded = false;
  switch (m_Format) {
    case kSoundFormatWav:
      loaded = LoadThrough<WavSource>(*m_Device, m_FileName, m_Descriptor, procs, Files());
      break;
    case kSoundFormatApc:
      loaded = LoadThrough<ApcSource>(*m_Device, m_FileName, m_Descriptor, procs, Files());
      break;
    default:
      loaded = LoadThrough<OggSource>(*m_Device, m_FileName, m_Descriptor, procs, Files());
      break;
  }
  if (!loaded) return false;
  // m_Loaded is set only after a successful load; Release calls ReleaseSound only when it is set.
  m_Loaded = true;
  return true;
}

void* CSound::SourceRecord() {
  SoundSourceFile* record = nullptr;
  switch (m_Format) {
    case kSoundFormatWav:
      record = &m_WavSource;
      break;
    case kSoundFormatApc:
      record = &m_ApcSource;
      break;
    default:
      record = &m_OggSource;
      break;
  }
  // The file manager is stored on each call, so a SetFileManager made between plays takes effect.
  record->files = &Files();
  return record;
}

bool CSound::StartStream(const CSM3DParams* params, std::uint32_t flags) {
  if (!ResolveFormat()) return false;
  const SoundSourceProcs& procs = *SoundSourceFor(m_Format, true);
  void* user = SourceRecord();
  const char* name = m_FileName.c_str();
  // A null params value chooses a 2D stream. The library writes the stream handle into m_Stream,
  // which Stop and OnDevice use afterwards.
  const int played = params == nullptr
                         ? m_Device->PlayStream2D(name, flags, &m_Stream, procs.open, procs.read,
                                                  procs.seek, procs.close, user)
                         : m_Device->PlayStream3D(name, params, flags, &m_Stream, procs.open,
                                                  procs.read, procs.seek, procs.close, user);
  return played != 0;
}

bool CSound::PlayAny(const CSM3DParams* params, std::int32_t count, bool loop) {
  if (m_Playing) Stop();
  // Repeats count the plays after the first. A count of 3 stores 2, while 0 and -1 are stored as
  // they are.
  m_Repeats = count > 0 ? count - 1 : count;
  // The library loops the sound itself only when told to repeat for ever in a loop.
  const std::uint32_t flags = kPlayFlags | (count == -1 && loop ? kSmPlayLoop : 0);
  if (m_Device == nullptr) return false;
  // The volume is truncated to an integer here. The frequency is the one last computed by
  // SetPitch.
  m_Device->SetPlayDefaults(m_Pan, static_cast<std::int32_t>(m_Volume),
                            static_cast<std::uint32_t>(m_Frequency), 0);
  if (m_Streamed) {
    if (!StartStream(params, flags)) return false;
  } else {
    if (!m_Loaded) Load();
    const int played = params == nullptr ? m_Device->PlaySound2D(&m_Descriptor, flags)
                                         : m_Device->PlaySound3D(&m_Descriptor, params, flags);
    if (played == 0) return false;
  }
  m_Playing = true;
  // Now that m_Playing is true, SetVolume applies the stored volume with its category factor
  // instead of only storing it.
  SetVolume(m_Volume);
  return true;
}

template <class... Args>
bool CSound::OnDevice(int (CSoundManager::*onStream)(CSMStream*, Args...),
                      int (CSoundManager::*onSound)(CSMSound*, Args...), Args... args) {
  // This does not check m_Device; every caller checks it first.
  const int done = m_Streamed ? (m_Device->*onStream)(m_Stream, args...)
                              : (m_Device->*onSound)(&m_Descriptor, args...);
  return done != 0;
}

bool CSound::Play(std::int32_t count, bool loop) { return PlayAny(nullptr, count, loop); }

bool CSound::Play3D(const CSM3DParams* params, std::int32_t count, bool loop) {
  // Without a placement there is nothing to play in 3D; a 2D play would be a silent fallback.
  if (params == nullptr) return false;
  return PlayAny(params, count, loop);
}

bool CSound::Stop() {
  // Stopping a sound that is not playing succeeds and changes nothing.
  if (!m_Playing) return true;
  if (m_Device == nullptr) return false;
  if (m_Streamed) {
    if (m_Stream == nullptr || !m_Device->StopStream(m_Stream)) return false;
    // The stream is destroyed after it stops, so each streamed play creates a new one in
    // StartStream.
    m_Device->DestroyStream(m_Stream);
    m_Stream = nullptr;
  } else if (!m_Device->StopSound(&m_Descriptor)) {
    return false;
  }
  m_Playing = false;
  m_Paused = false;
  return true;
}

bool CSound::Pause() {
  // Pausing fails when the sound is already paused, not playing, or has no device.
  if (m_Paused || !m_Playing || m_Device == nullptr) return false;
  if (!OnDevice(&CSoundManager::PauseStream, &CSoundManager::PauseSound)) return false;
  m_Paused = true;
  return true;
}

bool CSound::Resume() {
  if (!m_Paused || m_Device == nullptr) return false;
  if (!OnDevice(&CSoundManager::ResumeStream, &CSoundManager::ResumeSound)) return false;
  m_Paused = false;
  return true;
}

bool CSound::Update3D(const CSM3DParams* params) {
  // A sound that is not playing accepts the update and sends nothing.
  if (!m_Playing || m_Device == nullptr) return true;
  return OnDevice(&CSoundManager::SetStream3DParams, &CSoundManager::SetSound3DParams, params);
}

bool CSound::SetVolume(float volume) {
  if (!(volume >= 0.0f && volume <= 100.0f)) return false;  // also refuses NaN
  m_Volume = volume;
  if (!m_Playing) return true;
  float applied = volume;
  // Example: volume 80 with factor 1.5 gives 120, which the clamp cuts to 99; with factor 0.5 it
  // gives 40. A category outside 0..3 gets no factor at all.
  if (const float* factor = SoundCategoryFactor(m_Category)) applied *= *factor;
  applied = std::clamp(applied, 0.0f, 99.0f);
  if (m_Device == nullptr) return true;
  return OnDevice(&CSoundManager::SetStreamVolume, &CSoundManager::SetSoundVolume,
                  static_cast<std::int32_t>(applied));
}

bool CSound::SetPan(std::int32_t pan) {
  if (pan < -100 || pan > 100) return false;
  m_Pan = pan;
  if (!m_Playing || m_Device == nullptr) return true;
  return OnDevice(&CSoundManager::SetStreamPan, &CSoundManager::SetSoundPan, pan);
}

bool CSound::SetPitch(std::int32_t semitones) {
  if (semitones < -5 || semitones > 5) return false;
  m_Pitch = semitones;
  // Without decoded data there is no rate to start from: the pitch waits for a later call.
  if (!m_Descriptor.data) return true;
  // Example: at a rate of 22050, +5 semitones gives a ratio of about 1.3348 and a frequency of
  // 29433. At -5 it gives 16518 after truncation.
  const double base = m_Descriptor.desc.format.rate;
  const double ratio = std::pow(2.0, std::abs(semitones) / 12.0);
  const double frequency = semitones >= 0 ? base * ratio : base / ratio;
  m_Frequency = static_cast<std::int32_t>(frequency);
  // A streamed or stopped sound only stores the frequency; it reaches the library at the next play
  // through SetPlayDefaults.
  if (m_Playing && !m_Streamed && m_Device != nullptr) {
    return m_Device->SetSoundFrequency(&m_Descriptor, static_cast<std::uint32_t>(m_Frequency)) != 0;
  }
  return true;
}

// Both the destructor and OnRetire call this, so it can run twice; the second run finds m_Device
// null and only resets the fields. The file name, category, pitch and frequency are left as they
// are.
void CSound::Release() {
  if (m_Device != nullptr) {
    if (m_Streamed && m_Stream != nullptr) {
      m_Device->DestroyStream(m_Stream);
    } else if (!m_Streamed && m_Loaded) {
      m_Device->ReleaseSound(&m_Descriptor);
    }
  }
  m_Stream = nullptr;
  m_Loaded = false;
  m_AutoDestroy = true;
  m_Playing = false;
  m_Paused = false;
  m_Streamed = false;
  m_Pan = 0;
  m_Volume = 100.0f;
  m_Repeats = 0;
  m_Device = nullptr;
}
