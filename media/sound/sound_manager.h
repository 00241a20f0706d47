#pragma once
// The Sound library's device object: one process-wide CSoundManager over the platform's audio
// output and software mixer (platform/audio/audio_system.h, platform/audio/sound_mixer.h), which
// stand for the DirectSound device and buffers. The object owns the device (sound_manager.cpp:
// records and size words, the last-error pair and its texts, initialisation, the device list,
// opening, closing, the volume and pan conversions), the sounds with their buffer pool, 3D and the
// listener (sound_buffers.cpp), and the cue notifications and streams (sound_streams.cpp). Every
// operation clears the last error first and answers 1 or 0 (a record or null); the error pair may
// also be set from the cue timer's thread, so it is one atomic word.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/sound/sound_records.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/sound_mixer.h"
#include "platform/display/directx_types.h"
#include "platform/display/window_system.h"

// The version of the library's interface that callers are built against.
inline constexpr int kSoundLibraryVersion = 110008;

// Size words: tags the library writes into its records and checks on every call.
inline constexpr std::uint32_t kSizeCSMDevice = 24;
inline constexpr std::uint32_t kSizeCSM3DParams = 68;
inline constexpr std::uint32_t kSizeCSMSound = 96;
inline constexpr std::uint32_t kSizeCSMBuffer = 132;
inline constexpr std::uint32_t kSizeCSMStream = 84;
inline constexpr std::uint32_t kSizeListenerBlock = 88;
inline constexpr std::uint32_t kSizeSoundCaps = 96;

// Open flags.
inline constexpr std::uint32_t kSmOpen3D = 0x1;
inline constexpr std::uint32_t kSmOpen2D = 0x2;
inline constexpr std::uint32_t kSmEmulate3D = 0x20;
inline constexpr std::uint32_t kSmNoPollingThread = 0x40;
inline constexpr std::uint32_t kSmTimerNotifications = 0x80;
inline constexpr std::uint32_t kSmSoftwareBuffers = 0x200000;
inline constexpr std::uint32_t kSmNoMute3DAtMaxDistance = 0x400000;

// Error codes of the last-error pair.
enum SoundManagerError : std::int32_t {
  kSmOk = 0,
  kSmAlreadyOpened = -1010,
  kSmNotOpenedClose = -1020,
  kSmCreateFailed = -1030,
  kSmCooperativeLevel = -1040,
  kSmPrimaryFormat = -1050,
  kSmNotOpened = -1060,
  kSmNoPrimaryBuffer = -1070,
  kSmEnumerateFailed = -1080,
  kSmPrimaryBufferFailed = -1090,
  kSmCannotOpenFile = -1100,
  kSmReadFailed = -1110,
  kSmOutOfMemory = -1120,
  kSmFatal = -1130,
  kSmLockFailed = -1140,
  kSmUnlockFailed = -1150,
  kSmStatusFailed = -1160,
  kSmBufferLost = -1170,
  kSmAllocateBuffer = -1180,
  kSmPlayFailed = -1190,
  kSmDialogFailed = -1200,
  kSmStopFailed = -1210,
  kSmVolumeFailed = -1220,
  kSmPanFailed = -1230,
  kSmFrequencyFailed = -1240,
  kSmPositionFailed = -1250,
  kSmPositionFailed2 = -1260,
  kSmGetCapsFailed = -1270,
  kSmSpeakerConfigFailed = -1280,
  kSm3DInterfaceFailed = -1290,
  kSmPropertySetFailed = -1300,
  kSmPropertySetFailed2 = -1310,
  kSmNot3D = -1320,
  kSmNotifyInterfaceFailed = -1330,
  kSmNotifyPositionsFailed = -1340,
  kSmNotInitialized = -1350,
  kSmInvalidArgument = -1360,
  kSmUserInfoFailed = -1370,
  kSmUserReadFailed = -1380,
  kSmNoListener = -1390,
  kSmBadCoordinates = -1400,
  kSmUnsupportedVersion = -1410,
  kSmWindowError = -1420,
  kSmNoDirectSound = -1430,
  kSmBadVersionDetail = -1440,
  kSmPercentNotification = -1450,
  kSmCriticalSection = -1460,
  kSmContinueFailed = -1470,
  kSmPauseFailed = -1480,
  kSmFormatFailed = -1490,
  kSmBufferCapsFailed = -1500,
  kSmInstanceUnavailable = -1510,
  kSmIoProcedure = -1520,
};

// Results the audio service gives as details.
inline constexpr std::uint32_t kSmResultNoDriver = 0x88780078;
inline constexpr std::uint32_t kSmSpeakerStereo = 4;

// What a device can do. The mixer has no hardware buffers: every count of them is 0.
struct CSMDeviceCaps {
  std::uint32_t size = kSizeSoundCaps;
  std::uint32_t flags = 0;
  std::uint32_t minSecondaryRate = platform::kFrequencyMin;
  std::uint32_t maxSecondaryRate = platform::kFrequencyMax;
  std::uint32_t primaryBuffers = 1;
  std::uint32_t maxHwMixingAllBuffers = 0;
  std::uint32_t maxHwMixingStaticBuffers = 0;
  std::uint32_t maxHwMixingStreamingBuffers = 0;
  std::uint32_t outputRate = 0;  // the rate the output answered when it was tried
};

struct CSMDevice {
  std::uint32_t size = 0;
  bool hasGuid = false;  // the default output has none
  platform::Guid guid;
  std::string description;
  std::string module;
  std::unique_ptr<CSMDeviceCaps> caps;
  std::uint32_t speakerConfig = 0;
};

using SmVector = platform::Vector3;
// The caller's conversion of coordinate system 4, applied to every vector given to the library.
using SmCoordinateFunction = void (*)(SmVector* vector);

inline constexpr std::int32_t kSmCoordinatesNone = 1;
inline constexpr std::int32_t kSmCoordinatesNegateY = 2;
inline constexpr std::int32_t kSmCoordinatesFunction = 4;

// The reverb settings sent with the listener.
struct SmReverb {
  std::uint32_t environment = 2;
  float volume = 0.417f;
  float decayTime = 0.4f;
  float damping = 0.666f;
};

// The library's 3D listener: the mixer's, its parameters and the reverb.
struct SmListenerBlock {
  std::uint32_t size = kSizeListenerBlock;
  bool present = false;  // the primary buffer's listener exists (3D mode)
  platform::Listener3D listener;
  SmReverb reverb;
};

class CSoundManager {
 public:
  CSoundManager();
  ~CSoundManager();
  CSoundManager(const CSoundManager&) = delete;
  CSoundManager& operator=(const CSoundManager&) = delete;

  int Initialize(int headerVersion, int checkDirectSoundVersion);
  void Uninitialize();
  CSMDevice* GetDevice(int index);
  int Open(platform::WindowHandle window, CSMDevice* device, std::uint32_t flags);
  int Close();
  // The last error's text; one text per thread, overwritten by the next call.
  const char* GetErrorString();

  int SetCoordinateSystem(std::int32_t type, SmCoordinateFunction function);
  int SetPlayDefaults(std::int32_t pan, std::int32_t volume, std::uint32_t frequency,
                      std::uint32_t startPosition);
  int SetStreamBlocks(std::uint32_t count, std::uint32_t size);

  // The library's conversions to hundredths of a decibel (0..100 volumes, -100..100 pans).
  static std::int32_t VolumeToAttenuation(std::int32_t min, std::int32_t max, std::int32_t value);
  std::int32_t PanToDirectSound(std::int32_t pan) const;
  // Applies the coordinate system to a vector the library was given.
  void ConvertVector(SmVector* vector) const;

  // The listener's reset values and their commit to the mixer.
  void ResetListener();
  int CommitListener();
  int SetListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                             float topZ);
  int SetListenerPosition(float x, float y, float z);

  // Sounds: decoded once through the source callbacks, played on pool buffers.
  int LoadSoundUser(const char* name, CSMSound* sound, SmOpenProc open, SmReadProc read,
                    SmCloseProc close, void* user, std::uint32_t flags);
  int ReleaseSound(CSMSound* sound);
  int PlaySound2D(CSMSound* sound, std::uint32_t playFlags);
  int PlaySound3D(CSMSound* sound, const CSM3DParams* params, std::uint32_t playFlags);
  int StopSound(CSMSound* sound);
  int PauseSound(CSMSound* sound);
  int ResumeSound(CSMSound* sound);
  int SetSoundVolume(CSMSound* sound, std::int32_t volume);
  int SetSoundPan(CSMSound* sound, std::int32_t pan);
  int SetSoundFrequency(CSMSound* sound, std::uint32_t frequency);
  int IsSoundPlaying(CSMSound* sound);
  int SetSound3DParams(CSMSound* sound, const CSM3DParams* params);

  // The 3D block and its setters; vectors pass through the coordinate system.
  int Init3DParams(CSM3DParams* params);
  int Set3DConeAngles(CSM3DParams* params, std::uint32_t inside, std::uint32_t outside);
  int Set3DConeOrientation(CSM3DParams* params, float x, float y, float z);
  int Set3DConeOutsideVolume(CSM3DParams* params, std::int32_t volume);
  int Set3DMaxDistance(CSM3DParams* params, float distance);
  int Set3DMinDistance(CSM3DParams* params, float distance);
  int Set3DPosition(CSM3DParams* params, float x, float y, float z);

  // Cue notifications of a pool buffer.
  int SetNotifications(CSMBuffer* buffer, std::int32_t count, const SoundCue* cues);
  int StopNotifications(CSMBuffer* buffer);

  // Streams: a long sound refilled block by block into a looping buffer, a short one whole.
  int PlayStream2D(const char* name, std::uint32_t playFlags, CSMStream** stream, SmOpenProc open,
                   SmReadProc read, SmSeekProc seek, SmCloseProc close, void* user);
  int PlayStream3D(const char* name, const CSM3DParams* params, std::uint32_t playFlags,
                   CSMStream** stream, SmOpenProc open, SmReadProc read, SmSeekProc seek,
                   SmCloseProc close, void* user);
  int DestroyStream(CSMStream* stream);
  int StopStream(CSMStream* stream);
  int PauseStream(CSMStream* stream);
  int ResumeStream(CSMStream* stream);
  int SetStreamVolume(CSMStream* stream, std::int32_t volume);
  int SetStreamPan(CSMStream* stream, std::int32_t pan);
  int SetStreamFrequency(CSMStream* stream, std::uint32_t frequency);
  int SetStream3DParams(CSMStream* stream, const CSM3DParams* params);
  int IsStreamPlaying(CSMStream* stream);
  // False (-1510) for a stream whose buffer a closed device has already released.
  bool LiveBuffer(const CSMStream* stream);

  // The pool as it stands: slots (null when empty), the bytes of all buffers, the last play's.
  std::size_t PoolSize() const { return m_Pool.size(); }
  CSMBuffer* PoolBuffer(std::size_t slot) const {
    return slot < m_Pool.size() ? m_Pool[slot].get() : nullptr;
  }
  std::uint32_t TotalBufferBytes() const { return m_TotalBufferBytes; }
  std::int32_t LastInstance() const { return m_LastInstance; }

  std::int32_t LastErrorCode() const;
  std::uint32_t LastErrorDetail() const;
  // Sets the pair; safe from any thread.
  void SetLastError(std::int32_t code, std::uint32_t detail = 0);

  bool IsOpen() const { return m_Opened; }
  std::uint32_t OpenFlags() const { return m_Flags; }
  bool SoftwareMode() const { return m_SoftwareMode; }
  platform::SoundMixer* Mixer() { return m_Mixer.get(); }
  const char* Banner() const { return m_Banner; }
  const std::string& DirectSoundVersionText() const { return m_VersionText; }
  const std::uint32_t* DirectSoundVersion() const { return m_Version; }
  std::recursive_mutex& NotificationLock() { return m_NotificationLock; }
  const SmListenerBlock& ListenerBlock() const { return m_Listener; }

  // Trace lines to the trace channel (WriteTrace); off unless a caller turns them on.
  void SetTrace(bool on) { m_Trace = on; }

 private:
  void ResetState();
  void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  int QueryDirectSoundVersion();
  void EnumerateDevices();
  void ReleaseDevice();

  // The pool (sound_buffers.cpp).
  bool CheckOpen();
  bool Check3D(bool needListener);
  std::int32_t BufferAttenuation(std::int32_t volume) const;
  CSMBuffer* SelectBuffer(CSMSound* sound, std::uint32_t select);
  CSMBuffer* TakeRecord(std::int32_t* slot);
  CSMBuffer* NewRecordAt(std::int32_t slot);
  void FreeRecord(CSMBuffer* record);
  bool CreateSecondary(CSMBuffer* record, const SmBufferDesc& desc, std::uint32_t select);
  bool FillFromSound(CSMBuffer* record, CSMSound* sound);
  void BindBuffer(CSMBuffer* record, CSMSound* sound, std::int32_t slot);
  std::int32_t SlotOf(const CSMBuffer* record) const;
  bool WriteBuffer(CSMBuffer* record, std::uint32_t offset, const void* data, std::uint32_t bytes);
  bool PlayBuffer(CSMBuffer* record, std::uint32_t playFlags, std::uint32_t keep);
  bool StopBuffer(CSMBuffer* record);
  bool PauseBuffer(CSMBuffer* record);
  bool ResumeBuffer(CSMBuffer* record);
  bool SetBufferVolume(CSMBuffer* record, std::int32_t volume);
  bool SetBufferPan(CSMBuffer* record, std::int32_t pan);
  bool SetBufferFrequency(CSMBuffer* record, std::uint32_t frequency);
  bool SetBufferPosition(CSMBuffer* record, std::uint32_t position);
  bool SetBuffer3D(CSMBuffer* record, const CSM3DParams& params);
  void Place3D(CSMBuffer* record);
  void ReleaseBuffer(CSMBuffer* record);
  template <typename Operation>
  int ForEachBuffer(CSMSound* sound, Operation operation);
  CSMBuffer* CreateEmptyBuffer(std::uint32_t bytes, const platform::PcmFormat& format,
                               std::uint32_t select);

  // Cues and streams (sound_streams.cpp).
  // Ends the buffer's cues; `stopPlaying` stops the buffer too, as the last cue and a stop do.
  void EndNotificationsLocked(CSMBuffer* record, bool stopPlaying = true);
  // Ends them from the main thread: the timer or poll first, then the cues under the lock.
  void EndNotifications(CSMBuffer* record, bool stopPlaying);
  void CueTick(CSMBuffer* record);
  int PlayStream(const char* name, const CSM3DParams* params, std::uint32_t playFlags,
                 CSMStream** out, SmOpenProc open, SmReadProc read, SmSeekProc seek,
                 SmCloseProc close, void* user);
  bool OpenStream(const char* name, std::uint32_t playFlags, CSMStream& stream,
                  platform::PcmFormat& format);
  bool PlayWholeStream(const char* name, const CSM3DParams* params, std::uint32_t playFlags,
                       CSMStream& stream);
  bool StartStreamBuffer(const char* name, const CSM3DParams* params, std::uint32_t playFlags,
                         CSMStream& stream, const platform::PcmFormat& format);
  static void RefillHandler(CSoundManager* manager, CSMBuffer* buffer, std::uint32_t argument);
  static void EndHandler(CSoundManager* manager, CSMBuffer* buffer, std::uint32_t argument);
  void FreeStream(CSMStream* stream);
  void FreeStreamNow(CSMStream* stream);
  // Whether the calling thread is inside a cue callback of that buffer.
  bool InTickOf(const CSMBuffer* buffer) const;

  const char* m_Banner = nullptr;
  std::string m_VersionText;
  std::uint32_t m_Version[4] = {};
  std::recursive_mutex m_NotificationLock;
  // The buffer whose cue callback runs, and on which thread; streams destroyed from inside it
  // wait here for the callback to return. Under the notification lock.
  std::atomic<const CSMBuffer*> m_TickBuffer{nullptr};
  std::atomic<std::thread::id> m_TickThread{};
  std::vector<CSMStream*> m_DoomedStreams;
  platform::WindowHandle m_Window = 0;
  bool m_Opened = false;
  bool m_Trace = false;
  std::atomic<std::uint64_t> m_LastError{0};  // code in the high half, detail in the low
  std::uint32_t m_TotalBufferBytes = 0;
  std::int32_t m_CoordinateType = kSmCoordinatesNone;
  SmCoordinateFunction m_CoordinateFunction = nullptr;
  std::uint32_t m_ReverbState = 7;
  bool m_ReverbChanged = false;
  bool m_ListenerChanged = false;
  std::uint32_t m_Flags = kSmOpen2D;
  bool m_SwapStereo = false;
  std::int32_t m_MasterVolume = 100;
  std::uint32_t m_NotificationPeriod = 5;
  // The sound service object and the primary buffer: the mixer and the output it feeds.
  std::unique_ptr<platform::SoundMixer> m_Mixer;
  std::unique_ptr<platform::IAudioOutput> m_Output;
  std::vector<CSMDevice> m_Devices;
  std::int32_t m_LastInstance = -1;
  std::int32_t m_DefaultPan = 0;
  std::int32_t m_DefaultVolume = 100;
  std::uint32_t m_DefaultFrequency = 0;
  std::uint32_t m_DefaultStart = 0;
  std::uint32_t m_StreamBlockSize = 8192;
  std::uint32_t m_StreamBlockCount = 32;
  std::uint32_t m_MemoryBudget = 0x200000;
  bool m_SoftwareMode = false;
  SmListenerBlock m_Listener;
  std::vector<std::unique_ptr<CSMBuffer>> m_Pool;
  // Long streams alive: a closing device takes their buffers away from them.
  std::vector<CSMStream*> m_Streams;
};

// The program's one device object.
CSoundManager& TheSoundManager();
