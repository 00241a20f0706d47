#pragma once
// The Sound library's records beyond the device: the source callbacks it reads PCM through, the
// sound (decoded data and its bound pool buffers), the pool buffer with its cues, the 3D block,
// and the stream. Each carries the size word the library writes when it fills the record and
// checks on every call; the rest is the library's own, which callers only hand back.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/sound_mixer.h"
#include "platform/system/sync.h"

class CSoundManager;
struct CSMBuffer;
struct CSMSound;

// The source callback contract: open reports the PCM size and format and answers 1 or 0; read
// answers 1 when exactly the bytes asked for were written; seek answers the resulting position
// (-1 for an origin the source does not handle); close releases what open took.
using SmOpenProc = int (*)(const char* name, std::uint32_t* bytes, std::uint32_t* rate,
                           std::uint32_t* bits, std::uint32_t* channels, void* user);
using SmReadProc = int (*)(void* buffer, std::uint32_t bytes, void* user);
using SmSeekProc = std::int32_t (*)(std::int32_t offset, std::int32_t origin, void* user);
using SmCloseProc = int (*)(void* user);

// Seek origins of the contract.
inline constexpr std::int32_t kSmSeekStart = 1;
inline constexpr std::int32_t kSmSeekCurrent = 2;
inline constexpr std::int32_t kSmSeekEnd = 4;

// Fills a whole locked buffer for a sound with flag kSmSoundFilled.
using SmFillProc = void (*)(CSMSound* sound, void* data, std::uint32_t bytes, void* user);

// Sound flags.
inline constexpr std::uint32_t kSmSoundNotHeld = 0x200;   // read again at each buffer fill
inline constexpr std::uint32_t kSmSoundFreeUser = 0x400;  // the user pointer goes with the sound
inline constexpr std::uint32_t kSmSoundFilled = 0x40000;  // buffers filled by the fill callback

// A sound's buffer description flags: static, frequency, pan and volume controls, and the
// precise play cursor.
inline constexpr std::uint32_t kSmSoundDescFlags = 0x100E2;

struct SmBufferDesc {
  std::uint32_t flags = kSmSoundDescFlags;
  std::uint32_t bytes = 0;
  platform::PcmFormat format;
};

// Play flags.
inline constexpr std::uint32_t kSmPlayLoop = 0x1;
inline constexpr std::uint32_t kSmPlayDefaults = 0x2;
inline constexpr std::uint32_t kSmPlayLoopStream = 0x8;
inline constexpr std::uint32_t kSmPlayConfiguredBlocks = 0x20;

// Buffer flags beyond the play flags added to them.
inline constexpr std::uint32_t kSmBufferStream = 0x10;
inline constexpr std::uint32_t kSmBufferPaused = 0x40;
inline constexpr std::uint32_t kSmBufferReserved = 0x80;
inline constexpr std::uint32_t kSmBufferNotified = 0x100;
inline constexpr std::uint32_t kSmBufferEmulated3D = 0x100000;

// Selection flags of the pool.
inline constexpr std::uint32_t kSmSelect3D = 0x1;
inline constexpr std::uint32_t kSmSelect2D = 0x2;
inline constexpr std::uint32_t kSmSelectNotified = 0x8;
inline constexpr std::uint32_t kSmSelectEmulated = 0x20;

struct CSMSound {
  std::uint32_t size = 0;
  std::string name;
  std::unique_ptr<std::uint8_t[]> data;  // the PCM data and 16 spare bytes
  SmBufferDesc desc;
  std::uint32_t bufferCount = 0;
  std::uint32_t activeCount = 0;
  std::vector<std::int32_t> indices;  // pool indices, -1 where a buffer was taken over
  SmOpenProc open = nullptr;
  SmReadProc read = nullptr;
  SmCloseProc close = nullptr;
  SmFillProc fill = nullptr;
  void* user = nullptr;
  std::uint32_t flags = 0;
};

// The 3D parameter block: where a source is and how it is heard.
struct CSM3DParams {
  std::uint32_t size = 0;
  platform::Source3D params;
};

// A cue: flags (percentage or absolute position), position, the callback run once the play
// cursor has passed it, the caller's pointer, and the argument (its position as given).
using SmCueProc = void (*)(CSoundManager* manager, CSMBuffer* buffer, std::uint32_t argument);
inline constexpr std::uint32_t kSmCuePercent = 0x1;
inline constexpr std::uint32_t kSmCueAbsolute = 0x2;

struct SoundCue {
  std::uint32_t flags = kSmCueAbsolute;
  std::uint32_t position = 0;
  SmCueProc callback = nullptr;
  void* user = nullptr;
  std::uint32_t argument = 0;
};

// The flags, the notification switch and the timer id are also read by the cue handler's thread.
struct CSMBuffer {
  std::uint32_t size = 0;
  std::shared_ptr<platform::SoundBuffer> buffer;
  std::atomic<std::uint32_t> flags{0};
  CSMSound* sound = nullptr;
  bool is3D = false;  // a 3D buffer of its own (not emulated)
  bool muteAtMaxDistance = false;
  std::uint32_t bytes = 0;  // counted in the bytes of all buffers
  // The caller's volume (an emulated 3D buffer's placement).
  std::int32_t volume = 0;
  // Cue notifications.
  std::atomic<bool> notifying{false};
  std::uint32_t cueIndex = 0;
  std::vector<SoundCue> cues;
  std::unique_ptr<platform::Thread> pollThread;
  CSM3DParams params;
  std::uint32_t lastStart = 0;
  std::unique_ptr<platform::Event> threadEnded;
  std::unique_ptr<platform::Event> stopEvent;
  CSoundManager* owner = nullptr;
  std::atomic<std::uint32_t> timerId{0};
};

// End, loop and refill callbacks of a stream (none is set by the program).
struct CSMStream;
using SmStreamProc = void (*)(CSoundManager* manager, CSMStream* stream);

struct CSMStream {
  std::uint32_t size = 0;
  CSMBuffer* buffer = nullptr;  // null for a short stream
  std::int32_t dataStart = 0;
  std::uint32_t dataBytes = 0;
  std::uint32_t delivered = 0;
  std::int32_t lapsLeft = 0;
  std::uint32_t blockCount = 0;
  std::uint32_t blockSize = 0;
  std::vector<std::uint8_t> block;
  std::uint32_t flags = 0;
  std::unique_ptr<CSMSound> sound;  // a short stream's whole sound
  SmOpenProc open = nullptr;
  SmReadProc read = nullptr;
  SmSeekProc seek = nullptr;
  SmCloseProc close = nullptr;
  void* user = nullptr;
  SmStreamProc onEnd = nullptr;
  SmStreamProc onLoop = nullptr;
  SmStreamProc onRefill = nullptr;
  std::uint32_t bufferMs = 0;
  std::uint32_t lastRefill = 0;
  // Destroyed from inside its own buffer's cue (a read callback that ends its owner): the tick
  // still runs on the stream and the buffer, which are freed when it returns.
  bool doomed = false;
};
