#pragma once
// The software mixer in place of DirectSound's secondary buffers and primary buffer. A buffer
// holds PCM data (8 or 16 bits, mono or stereo, any rate), shared with its duplicates; the mixer
// adds every playing buffer into 32-bit sums at the output's rate, with its volume, pan and
// frequency, and saturates them to 16-bit stereo for the audio output (audio_system.h).
//
// Three threads use it: the main thread, the cue timer (which reads play cursors and refills
// blocks) and the output's thread (Render). One lock guards the voices and their data; the output
// thread holds it for one step of at most kAudioMaxRenderFrames frames, never allocates, and the
// play cursors move at step ends only, so a handler polling every 5 ms sees each block end before
// the mixer needs those bytes again. Locked ranges are copies written back at Unlock, so writers
// never touch bytes the mixer is reading.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio_system.h"

namespace platform {

struct PcmFormat {
  std::uint16_t channels = 2;
  std::uint16_t bits = 16;
  std::uint32_t rate = 22050;

  std::uint32_t BlockAlign() const { return channels * (bits / 8u); }
  // 8- or 16-bit, mono or stereo, at a rate the frequency control accepts.
  bool Mixable() const;
};

// Volumes and pans in hundredths of a decibel.
inline constexpr std::int32_t kVolumeSilent = -10000;
inline constexpr std::int32_t kPanLeft = -10000;
inline constexpr std::int32_t kPanRight = 10000;
// The frequency control's range; 0 asks for the data's own rate.
inline constexpr std::uint32_t kFrequencyMin = 100;
inline constexpr std::uint32_t kFrequencyMax = 100000;

// Status bits, as the buffers of the sound service report them.
inline constexpr std::uint32_t kBufferPlaying = 0x1;
inline constexpr std::uint32_t kBufferLooping = 0x4;

// 3D sound: a listener and, per 3D buffer, a source. The mixer turns them into a distance
// attenuation, a cone, a pan and a Doppler shift for the buffer; reverb has no counterpart.
struct Vector3 {
  float x = 0, y = 0, z = 0;
};

struct Listener3D {
  Vector3 position;
  Vector3 velocity;
  Vector3 front{0, 0, 1};
  Vector3 top{0, 1, 0};
  float distanceFactor = 1;
  float rolloffFactor = 1;
  float dopplerFactor = 1;
};

inline constexpr std::uint32_t kMode3DNormal = 0;
inline constexpr std::uint32_t kMode3DHeadRelative = 1;  // the position is the listener's own
inline constexpr std::uint32_t kMode3DDisabled = 2;

struct Source3D {
  Vector3 position;
  Vector3 velocity;
  std::uint32_t insideConeAngle = 360;  // degrees
  std::uint32_t outsideConeAngle = 360;
  Vector3 coneOrientation{0, 0, 1};
  std::int32_t coneOutsideVolume = 0;  // hundredths of a decibel
  float minDistance = 1;
  float maxDistance = 1e9f;
  std::uint32_t mode = kMode3DNormal;
};

// The channel gains a source gets from the listener: the distance rolls off as
// min / (min + rolloff x (d - min)) up to the maximum distance (silent beyond it when muted), the
// cone lowers a source that faces away, and the side the source lies on pans it.
struct Gains3D {
  double left = 1;
  double right = 1;
};
Gains3D GainsOf3D(const Listener3D& listener, const Source3D& source, bool muteAtMaxDistance);

// The factor a 3D source's pitch is heard at: the speeds of source and listener along the line
// between them, turned into metres by the distance factor and scaled by the Doppler factor,
// against the speed of sound; each speed is bounded to half of it. 1 for a disabled source.
inline constexpr double kSpeedOfSound = 343.3;  // metres per second
double DopplerOf3D(const Listener3D& listener, const Source3D& source);

// A gain factor of an attenuation: 10^(mB / 2000); -10000 and below are silence.
double GainOfAttenuation(std::int32_t hundredthsOfDecibel);

class SoundBuffer;
class WaveOut;
struct MixerCore;

class SoundMixer {
 public:
  explicit SoundMixer(std::uint32_t outputRate = kAudioOutputRate);
  ~SoundMixer();
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  // Null for an unmixable format or an empty buffer. A 3D buffer is placed by its source and
  // the listener; muted, it falls silent beyond its maximum distance.
  std::shared_ptr<SoundBuffer> CreateBuffer(const PcmFormat& format, std::uint32_t bytes,
                                            bool is3D = false, bool muteAtMaxDistance = false);

  // The primary buffer's 3D listener.
  void SetListener(const Listener3D& listener);
  Listener3D Listener() const;

  // The output's rate; set before the output starts.
  void SetOutputRate(std::uint32_t rate);
  std::uint32_t OutputRate() const;

  // The wave-out level applied to everything, 0 to 1.
  void SetMasterGain(double gain);
  double MasterGain() const;

  // A wave-out device on this mixer; null for an unmixable format or no callback.
  std::unique_ptr<WaveOut> OpenWaveOut(const PcmFormat& format, std::function<void()> done);

  // The render pull: frames x 2 samples, in steps of at most kAudioMaxRenderFrames. Each call is
  // one pull of the output, which has played the pulls before it.
  void Render(std::int16_t* samples, std::uint32_t frames);
  // The pull as an output takes it; the mixer must outlive the output.
  AudioRender Renderer();

 private:
  std::shared_ptr<MixerCore> m_Core;
};

// One secondary buffer. All calls are safe from any thread.
class SoundBuffer {
 public:
  // A locked range in up to two parts (the second when the range wraps past the end).
  struct Locked {
    std::uint8_t* part1 = nullptr;
    std::uint32_t bytes1 = 0;
    std::uint8_t* part2 = nullptr;
    std::uint32_t bytes2 = 0;
  };

  SoundBuffer(std::shared_ptr<MixerCore> core, const PcmFormat& format,
              std::shared_ptr<std::vector<std::uint8_t>> data, bool is3D, bool muteAtMaxDistance);
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  const PcmFormat& Format() const { return m_Format; }
  std::uint32_t Bytes() const;

  // A new buffer over the same data with this one's volume, pan and frequency, stopped.
  std::shared_ptr<SoundBuffer> Duplicate();

  // Locks bytes from offset (from the write cursor when fromWriteCursor; the whole buffer when
  // bytes is 0 and entire): the parts hold the current data. One lock at a time; false for a
  // range outside the buffer or a second lock.
  bool Lock(std::uint32_t offset, std::uint32_t bytes, Locked* locked, bool fromWriteCursor = false,
            bool entire = false);
  // Writes the parts back; false without a lock.
  bool Unlock(const Locked& locked);
  // A block write from offset, wrapping past the end; false when longer than the buffer.
  bool Write(std::uint32_t offset, const void* data, std::uint32_t bytes);

  void Play(bool looping);
  void Stop();
  // Playing from Play until Stop, or until the data of a buffer that does not loop has been
  // heard: its last frame was in a pull of the output and the output has asked for the next.
  std::uint32_t Status() const;

  // Cursors in bytes: play is what the mixer has consumed, write is where writing is safe again.
  void GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) const;
  bool SetCurrentPosition(std::uint32_t offset);

  void SetVolume(std::int32_t hundredthsOfDecibel);  // clamped to -10000..0
  std::int32_t Volume() const;
  void SetPan(std::int32_t pan);  // clamped to -10000..10000; positive lowers the left channel
  std::int32_t Pan() const;
  void SetFrequency(std::uint32_t hz);  // 0: the data's rate; else clamped to 100..100000
  std::uint32_t Frequency() const;

  bool Is3D() const { return m_Is3D; }
  // False for a 2D buffer.
  bool SetSource3D(const Source3D& source);
  Source3D GetSource3D() const;

 private:
  friend struct MixerCore;
  struct Voice;

  std::uint32_t PlayCursorLocked() const;
  std::uint32_t WriteCursorLocked() const;
  void UpdateGainsLocked();

  std::shared_ptr<MixerCore> m_Core;
  const PcmFormat m_Format;
  const bool m_Is3D;
  const bool m_MuteAtMaxDistance;
  std::shared_ptr<std::vector<std::uint8_t>> m_Data;
  std::unique_ptr<Voice> m_Voice;
  // The one lock's copy and where it goes.
  std::vector<std::uint8_t> m_Staging;
  bool m_IsLocked = false;
  std::uint32_t m_LockOffset = 0;
  std::uint32_t m_LockFirst = 0;
};

// The wave-out stand-in: blocks of PCM played one after the other, each reported through the
// done callback once played (on the output's thread, outside the mixer's lock) or given back by
// Reset. Nothing queued: silence, and nothing is consumed. All calls but the callback are safe
// from any thread; the callback must not close the device.
class WaveOut {
 public:
  using Done = std::function<void()>;
  static constexpr std::uint32_t kMaxBlocks = 64;

  ~WaveOut();
  WaveOut(const WaveOut&) = delete;
  WaveOut& operator=(const WaveOut&) = delete;

  // Queues a copy of whole frames; false when empty, ragged or kMaxBlocks are queued.
  bool Write(const void* data, std::uint32_t bytes);
  // Drops every queued block, reporting each.
  void Reset();
  void Pause();
  void Restart();
  // Left level in the low word and right in the high word, 0 to 0xFFFF, linear.
  void SetVolume(std::uint32_t leftAndRight);
  std::uint32_t Volume() const;
  // A 16.16 factor on the data's rate; false when the result leaves 100..100000 Hz.
  bool SetPlaybackRate(std::uint32_t rate);
  std::uint32_t QueuedBlocks() const;

 private:
  friend class SoundMixer;
  friend struct MixerCore;
  WaveOut(std::shared_ptr<MixerCore> core, const PcmFormat& format, Done done);

  std::shared_ptr<MixerCore> m_Core;
  const PcmFormat m_Format;
  const Done m_Done;
  // A ring of block slots whose storage is kept, so the output's thread never frees memory.
  std::vector<std::vector<std::uint8_t>> m_Blocks;
  std::uint32_t m_Head = 0;
  std::uint32_t m_Queued = 0;
  std::uint32_t m_Finished = 0;  // played, not yet reported
  std::uint64_t m_Position = 0;  // in the head block, frames in 32.32
  bool m_Paused = false;
  std::uint32_t m_Rate = 0x10000;
  double m_GainLeft = 1;
  double m_GainRight = 1;
};

}  // namespace platform
