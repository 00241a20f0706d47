/*
 * Owns the process-wide sound device: it lists the platform audio outputs, opens one with a
 * software mixer feeding it, and closes it again, keeping each failure as a code and detail pair
 * in one atomic word. Initialize lists the devices and Open needs one of them (GetDevice), so the
 * order is Initialize, GetDevice, Open, then Close, with Uninitialize dropping the list.
 * ReleaseDevice is the single teardown that Close, Uninitialize, the destructor and Open's failure
 * paths all go through. Error codes become text through a table searched by code, and volume and
 * pan become hundredths of a decibel by a log10 rule.
 */
#include "media/sound/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <iterator>

#include "framework/library_version.h"
#include "framework/trace.h"
#include "platform/system/format_text.h"

namespace {

constexpr const char* kBanner = "Zelk Sound Library Version 1.10.0 (DX8 SDK compiled)";

// The texts of the codes: "%s" takes the "SoundManager Error" prefix and "%x" the detail.
struct ErrorText {
  std::int32_t code;
  const char* text;
};
// Codes missing from this table, such as kSmInvalidArgument, fall through to kUndefinedError, so
// their text shows the prefix but no detail.
constexpr ErrorText kErrorTexts[] = {
    {kSmAlreadyOpened, "%sSound Manager already Opened. Can't open twice."},
    {kSmNotOpenedClose, "%sSound Manager is not Opened. Can't close."},
    {kSmCreateFailed, "%scannot create direct sound object (%x)."},
    {kSmCooperativeLevel, "%scannot set priority level for application and device (%x)."},
    {kSmPrimaryFormat, "%scannot set format for primary buffer (%x)."},
    {kSmNotOpened, "%sSound manager not opened"},
    {kSmNoPrimaryBuffer, "%sPrimary buffer not allocated"},
    {kSmEnumerateFailed, "%sEnumarate device failed (%x)."},
    {kSmCannotOpenFile, "%scant open given sound file."},
    {kSmReadFailed, "%serror while reading sound file (%x)."},
    {kSmOutOfMemory, "%scannot allocate memory for sound (%x)."},
    {kSmFatal, "%sReally fatal error (%x)."},
    {kSmLockFailed, "%serror locking secondary buffer (%x)."},
    {kSmUnlockFailed, "%serror unlocking secondary buffer (%x)."},
    {kSmStatusFailed, "%sget status failed (%x)."},
    {kSmBufferLost, "%sbuffer lost (%x)."},
    {kSmAllocateBuffer, "%scan't allocate buffer (%x)."},
    {kSmPlayFailed, "%scan't play sound (%x)."},
    {kSmDialogFailed, "%sDialog box failed"},
    {kSmStopFailed, "%sstop sound failed (%x)."},
    {kSmVolumeFailed, "%sset volume failed (%x)."},
    {kSmPanFailed, "%sset pan failed (%x)."},
    {kSmFrequencyFailed, "%sset frequency failed (%x)."},
    {kSmPositionFailed, "%sset position failed (%x)."},
    {kSmPositionFailed2, "%sset position failed (%x)."},
    {kSmGetCapsFailed, "%sdirectsound object getcaps failed (%x)."},
    {kSmSpeakerConfigFailed, "%sgetspeaker config failed (%x)."},
    {kSm3DInterfaceFailed, "%sget 3d buffer interface failed (%x)."},
    {kSmPropertySetFailed, "%sget property set interface failed (%x)."},
    {kSmPropertySetFailed2, "%sget property set interface failed (%x)."},
    {kSmNot3D, "%sSound manager was not opened in 3D mode"},
    {kSmNotifyInterfaceFailed, "%sget sound notify interface failed (%x)."},
    {kSmNotifyPositionsFailed, "%sset notify positions failed (%x)."},
    {kSmNotInitialized, "%sDirectSound Not initialized."},
    {kSmUserInfoFailed, "%sLoadSoundUser user info failed."},
    {kSmUserReadFailed, "%sLoadSoundUser user read failed."},
    {kSmNoListener, "%sNo listener exist."},
    {kSmBadCoordinates, "%sBad system coordinates (%x)."},
    {kSmUnsupportedVersion, "%sUnsupported DirectSound Version (%x)."},
    {kSmWindowError, "%sWindow error (%x)."},
    {kSmNoDirectSound, "%sNo DirectSound Installed (%x)."},
    {kSmBadVersionDetail, "%sBad DirectSoundVersion detail (%x)."},
    {kSmPercentNotification, "%scannot use percent notification (%x)."},
    {kSmCriticalSection, "%scannot create critical section object (%x)."},
    {kSmContinueFailed, "%scannot continue the sound (%x)."},
    {kSmPauseFailed, "%scannot pause the sound (%x)."},
    {kSmFormatFailed, "%scannot get sound buffer format (%x)."},
    {kSmBufferCapsFailed, "%scannot get sound buffer caps (%x)."},
    {kSmInstanceUnavailable, "%sGiven instance is now unavailable (%x)."},
};
constexpr const char* kUndefinedError = "%sUndefined error.";

// Linear search that returns the first entry whose code matches; kSmOk and unknown codes get the
// undefined text.
const char* TextOf(std::int32_t code) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == code) return entry.text;
  }
  return kUndefinedError;
}

// Opening an output while listing devices only proves it can be opened: it renders silence.
void RenderSilence(std::int16_t* samples, std::uint32_t frames) {
  // Clears frames times two 16-bit samples, one per stereo channel, so the trial output plays
  // nothing.
  std::memset(samples, 0, frames * 2 * sizeof(std::int16_t));
}

// The default output has no guid, so its trace id is 0.
std::uint32_t TraceIdOf(const CSMDevice& device) { return device.hasGuid ? device.guid.data1 : 0; }

}  // namespace

CSoundManager::CSoundManager() { ResetState(); }

CSoundManager::~CSoundManager() { ReleaseDevice(); }

// Open calls this as well, so coordinate, play-default and stream-block settings made before Open
// are replaced by these values.
void CSoundManager::ResetState() {
  m_TotalBufferBytes = 0;
  m_CoordinateType = kSmCoordinatesNone;
  m_CoordinateFunction = nullptr;
  m_ReverbState = 7;
  m_ReverbChanged = false;
  m_ListenerChanged = false;
  m_Flags = kSmOpen2D;
  m_SwapStereo = false;
  m_NotificationPeriod = 5;
  m_LastInstance = -1;
  m_DefaultPan = 0;
  m_DefaultVolume = 100;
  m_DefaultFrequency = 0;
  m_DefaultStart = 0;
  m_StreamBlockSize = 8192;
  m_StreamBlockCount = 32;
  m_SoftwareMode = false;
  m_Listener = SmListenerBlock{};
}

void CSoundManager::Trace(const char* format, ...) const {
  if (!m_Trace) return;
  va_list args;
  va_start(args, format);
  WriteTraceV(format, args);
  va_end(args);
}

// The code sits in the high 32 bits and the detail in the low 32, written in one store so a reader
// never sees one error's code with another's detail.
void CSoundManager::SetLastError(std::int32_t code, std::uint32_t detail) {
  m_LastError.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(code)) << 32 | detail);
}

// Shifting the high half down and casting through uint32 gives back the negative code, so -1360
// comes out as -1360.
std::int32_t CSoundManager::LastErrorCode() const {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_LastError.load() >> 32));
}

std::uint32_t CSoundManager::LastErrorDetail() const {
  return static_cast<std::uint32_t>(m_LastError.load());
}

// A header version mismatch only warns; only a missing or too-old audio version makes this return
// 0.
int CSoundManager::Initialize(int headerVersion, int checkDirectSoundVersion) {
  SetLastError(kSmOk);
  if (headerVersion != kSoundLibraryVersion) {
    ShowLibraryVersionWarning("ZELKSND.H", kSoundLibraryVersion, headerVersion);
  }
  m_Banner = kBanner;
  if (checkDirectSoundVersion) {
    if (!QueryDirectSoundVersion()) return 0;
    const std::uint32_t major = m_Version[0], minor = m_Version[1];
    // Versions below 4.5 are refused: for 4.3 the detail is 3 (the minor), and for 3.9 it is 3
    // (the major).
    if (major < 4 || (major == 4 && minor < 5)) {
      SetLastError(kSmUnsupportedVersion, major == 4 ? minor : major);
      return 0;
    }
  }
  EnumerateDevices();
  return 1;
}

int CSoundManager::QueryDirectSoundVersion() {
  const std::string text = platform::AudioSystem().VersionText();
  if (text.empty()) {
    SetLastError(kSmNoDirectSound);
    return 0;
  }
  m_VersionText = text;
  std::uint32_t parts[4];
  // A result of 0 means the text could not be read as a dotted version, and m_Version then keeps
  // its old values.
  if (ReadDottedVersion(text, parts) == 0) {
    SetLastError(kSmBadVersionDetail);
    return 0;
  }
  std::copy(std::begin(parts), std::end(parts), m_Version);
  return 1;
}

// Rebuilds the list in two passes: first every reported device is copied, then each one is kept
// only if an output can be opened on it.
void CSoundManager::EnumerateDevices() {
  m_Devices.clear();
  platform::IAudioSystem& system = platform::AudioSystem();
  for (const platform::AudioDeviceDesc& desc : system.Devices()) {
    CSMDevice device;
    device.size = kSizeCSMDevice;
    device.hasGuid = desc.hasGuid;
    device.guid = desc.guid;
    device.description = desc.description;
    device.module = desc.module;
    Trace("Found device %s, driver %s, lpguid %x", device.description.c_str(),
          device.module.c_str(), TraceIdOf(device));
    m_Devices.push_back(std::move(device));
  }
  // A device counts once its output opens; those that do not leave the list.
  for (std::size_t i = 0; i < m_Devices.size();) {
    CSMDevice& device = m_Devices[i];
    // This trial output is not stored, so it ends with this loop iteration; only its rate is
    // recorded in the caps.
    auto output = system.OpenOutput(device.hasGuid ? &device.guid : nullptr, RenderSilence);
    if (!output) {
      Trace("Skipping device %d : %s. Can't initializing it...", static_cast<int>(i),
            device.description.c_str());
      // The erase shifts the next device into slot i, so i is not advanced here.
      m_Devices.erase(m_Devices.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    device.caps = std::make_unique<CSMDeviceCaps>();
    device.caps->outputRate = output->Rate();
    device.speakerConfig = kSmSpeakerStereo;
    ++i;
  }
}

void CSoundManager::Uninitialize() {
  ReleaseDevice();
  m_VersionText.clear();
  std::memset(m_Version, 0, sizeof m_Version);
  m_Devices.clear();
}

// The pointer is into m_Devices and is only valid until EnumerateDevices or Uninitialize clears
// the list; an index out of range gives null while the error stays kSmOk.
CSMDevice* CSoundManager::GetDevice(int index) {
  SetLastError(kSmOk);
  if (index < 0 || static_cast<std::size_t>(index) >= m_Devices.size()) return nullptr;
  return &m_Devices[static_cast<std::size_t>(index)];
}

int CSoundManager::Open(platform::WindowHandle window, CSMDevice* device, std::uint32_t flags) {
  SetLastError(kSmOk);
  if (m_Opened) {
    SetLastError(kSmAlreadyOpened);
    return 0;
  }
  if (device == nullptr || device->size != kSizeCSMDevice) {
    SetLastError(kSmInvalidArgument, 2);
    return 0;
  }
  // Exactly one of 3D and 2D must be set: 0x1 compares 1 with 0 and 0x2 compares 0 with 1, so both
  // pass, while 0x3 (1 and 1) and 0 (0 and 0) are refused.
  if ((flags & kSmOpen3D) == (flags & kSmOpen2D) >> 1) {
    SetLastError(kSmInvalidArgument, 3);
    return 0;
  }
  ResetState();
  Trace("Selected device = %s", device->description.c_str());

  // The mixer is made first because the output is opened with its renderer; if the output fails,
  // the mixer is dropped and nothing has been stored.
  auto mixer = std::make_unique<platform::SoundMixer>(platform::kAudioOutputRate);
  auto output = platform::AudioSystem().OpenOutput(device->hasGuid ? &device->guid : nullptr,
                                                   mixer->Renderer());
  if (!output) {
    SetLastError(kSmCreateFailed, kSmResultNoDriver);
    return 0;
  }
  m_Mixer = std::move(mixer);
  m_Output = std::move(output);
  m_Window = window;
  m_Opened = true;
  m_Flags = flags;

  // The exclusive cooperative level needs a window.
  if (window == 0) {
    // The window is checked only after the output and mixer are stored, so this path must go
    // through ReleaseDevice to undo them.
    SetLastError(kSmInvalidArgument, 1);
    ReleaseDevice();
    return 0;
  }
  // The primary buffer is the output, 16-bit stereo at its rate, playing from now on.
  m_Mixer->SetOutputRate(m_Output->Rate());
  m_Output->Start();
  if (flags & kSmOpen3D) {
    m_Listener.present = true;
    // Marking the listener changed makes CommitListener send it to the mixer; if that fails, the
    // device is released again.
    m_ListenerChanged = true;
    if (!CommitListener()) {
      ReleaseDevice();
      return 0;
    }
  }
  const CSMDeviceCaps* caps = device->caps.get();
  // Records made by EnumerateDevices keep every hardware count at 0, so for them only
  // kSmSoftwareBuffers turns this on.
  m_SoftwareMode =
      (caps && caps->maxHwMixingAllBuffers != 0 && caps->maxHwMixingStreamingBuffers == 0) ||
      (flags & kSmSoftwareBuffers) != 0;
  return 1;
}

// Also runs when nothing is open, where the loops find nothing; each pool buffer is released
// before the records are cleared.
void CSoundManager::ReleaseDevice() {
  for (auto& record : m_Pool) {
    if (record) ReleaseBuffer(record.get());  // cue timers end before the records go
  }
  m_Pool.clear();
  // Streams outlive the device, so they only lose their buffer pointer here; LiveBuffer then
  // answers false for them.
  for (CSMStream* stream : m_Streams) stream->buffer = nullptr;
  m_Output.reset();  // no render runs past this
  // The output is reset before the mixer because the output's render calls into the mixer's
  // renderer.
  m_Mixer.reset();
  m_Listener.present = false;
  m_Window = 0;
  m_Opened = false;
}

int CSoundManager::Close() {
  SetLastError(kSmOk);
  if (!m_Opened) {
    SetLastError(kSmNotOpenedClose);
    return 0;
  }
  ReleaseDevice();
  return 1;
}

const char* CSoundManager::GetErrorString() {
  thread_local std::string text;
  const std::uint64_t pair = m_LastError.load();  // code and detail of the same error
  const auto code = static_cast<std::int32_t>(static_cast<std::uint32_t>(pair >> 32));
  const std::string prefix = FormatText("SoundManager Error %4d\t", static_cast<int>(code));
  // The table text takes the prefix for %s and the detail for %x; the text is per thread and is
  // overwritten by this thread's next call.
  text = FormatText(TextOf(code), prefix.c_str(), static_cast<std::uint32_t>(pair));
  return text.c_str();
}

int CSoundManager::SetCoordinateSystem(std::int32_t type, SmCoordinateFunction function) {
  SetLastError(kSmOk);
  m_CoordinateType = type;
  m_CoordinateFunction = function;
  return 1;
}

// Type 2 negates y and type 4 calls the caller's function if one is set; any other type leaves the
// vector as it is.
void CSoundManager::ConvertVector(SmVector* vector) const {
  if (vector == nullptr) return;
  if (m_CoordinateType == kSmCoordinatesNegateY) {
    vector->y = -vector->y;
  } else if (m_CoordinateType == kSmCoordinatesFunction && m_CoordinateFunction) {
    m_CoordinateFunction(vector);
  }
}

int CSoundManager::SetPlayDefaults(std::int32_t pan, std::int32_t volume, std::uint32_t frequency,
                                   std::uint32_t startPosition) {
  SetLastError(kSmOk);
  m_DefaultPan = pan;
  m_DefaultVolume = volume;
  m_DefaultFrequency = frequency;
  m_DefaultStart = startPosition;
  return 1;
}

int CSoundManager::SetStreamBlocks(std::uint32_t count, std::uint32_t size) {
  SetLastError(kSmOk);
  m_StreamBlockCount = count;
  m_StreamBlockSize = size;
  return 1;
}

// With 0 and 100, a value of 50 gives -2000 * log10(2), about -602.06, truncated to -602, and 10
// gives -2000.
std::int32_t CSoundManager::VolumeToAttenuation(std::int32_t min, std::int32_t max,
                                                std::int32_t value) {
  if (value <= min) return platform::kVolumeSilent;
  if (value >= max) return 0;
  return static_cast<std::int32_t>(-2000.0 * std::log10(static_cast<double>(min + max) / value));
}

std::int32_t CSoundManager::PanToDirectSound(std::int32_t pan) const {
  if (m_SwapStereo) pan = -pan;
  // A positive pan lowers the left side by a positive amount: pan 50 gives 602 and pan -50 gives
  // -602, and the sign flips first when stereo is swapped.
  if (pan > 0) return -VolumeToAttenuation(0, 100, 100 - pan);
  if (pan < 0) return VolumeToAttenuation(0, 100, 100 + pan);
  return 0;
}

// Only marks both parts changed; nothing reaches the mixer until CommitListener runs.
void CSoundManager::ResetListener() {
  m_Listener.listener = platform::Listener3D{};
  m_Listener.reverb = SmReverb{};
  m_ListenerChanged = true;
  m_ReverbChanged = true;
}

int CSoundManager::CommitListener() {
  SetLastError(kSmOk);
  if (!m_Opened) {
    SetLastError(kSmNotOpened);
    return 0;
  }
  if (!(m_Flags & kSmOpen3D)) {
    SetLastError(kSmNot3D);
    return 0;
  }
  if (!m_Listener.present) {
    SetLastError(kSmNoListener);
    return 0;
  }
  // Emulated 3D is placed here; real 3D buffers hear the listener through the mixer.
  if (m_Flags & kSmEmulate3D) {
    // This path returns before the listener push, so m_ListenerChanged stays set while emulation
    // is on.
    for (auto& record : m_Pool) {
      if (record && (record->flags & kSmBufferEmulated3D)) Place3D(record.get());
    }
    return 1;
  }
  if (m_ListenerChanged) {
    m_Mixer->SetListener(m_Listener.listener);
    m_ListenerChanged = false;
  }
  // The mixer offers no reverb property set: the probe leaves the reverb unusable, so the
  // reverb settings are kept but never sent.
  return 1;
}

CSoundManager& TheSoundManager() {
  // Built on the first call and destroyed at exit, where the destructor releases any open device.
  static CSoundManager manager;
  return manager;
}
