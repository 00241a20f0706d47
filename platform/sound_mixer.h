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
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio_system.h"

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

// A gain factor of an attenuation: 10^(mB / 2000); -10000 and below are silence.
double GainOfAttenuation(std::int32_t hundredthsOfDecibel);

class SoundBuffer;
struct MixerCore;

class SoundMixer {
 public:
  explicit SoundMixer(std::uint32_t outputRate = kAudioOutputRate);
  ~SoundMixer();
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  // Null for an unmixable format or an empty buffer.
  std::shared_ptr<SoundBuffer> CreateBuffer(const PcmFormat& format, std::uint32_t bytes);

  // The output's rate; set before the output starts.
  void SetOutputRate(std::uint32_t rate);
  std::uint32_t OutputRate() const;

  // The wave-out level applied to everything, 0 to 1.
  void SetMasterGain(double gain);
  double MasterGain() const;

  // The render pull: frames x 2 samples, in steps of at most kAudioMaxRenderFrames.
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
              std::shared_ptr<std::vector<std::uint8_t>> data);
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

 private:
  friend struct MixerCore;
  struct Voice;

  std::uint32_t PlayCursorLocked() const;
  std::uint32_t WriteCursorLocked() const;
  void UpdateGainsLocked();

  std::shared_ptr<MixerCore> m_Core;
  const PcmFormat m_Format;
  std::shared_ptr<std::vector<std::uint8_t>> m_Data;
  std::unique_ptr<Voice> m_Voice;
  // The one lock's copy and where it goes.
  std::vector<std::uint8_t> m_Staging;
  bool m_IsLocked = false;
  std::uint32_t m_LockOffset = 0;
  std::uint32_t m_LockFirst = 0;
};

}  // namespace platform
