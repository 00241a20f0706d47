/*
 * Software mixer that answers the output's render pull. SoundMixer owns a shared MixerCore listing
 * every live SoundBuffer and WaveOut (each registers in its constructor and leaves in its
 * destructor), plus the listener, the master gain and one step's accumulators. Render first stops
 * voices whose data ended in an earlier pull, then works in steps of at most
 * kAudioMaxRenderFrames: it zeroes the sums, adds each playing buffer and unpaused queue through
 * MixData, and saturates the sums to 16 bits. Finished wave-out blocks are reported outside the
 * core's mutex. Positions are frames in 32.32 fixed point, gains are Q15, and buffer and queue
 * state changes under the core's mutex.
 */
#include "platform/audio/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/system/unaligned.h"

namespace platform {

namespace {

// Gains are Q15: a full-scale sample times unity stays within 32 bits.
constexpr std::int32_t kUnityGain = 1 << 15;
// The frame index is the high 32 bits and the fraction the low 32; 0x0000000280000000 is frame
// 2.5.
constexpr std::uint64_t kOneFrame = 1ull << 32;  // positions are frames in 32.32 fixed point

// One voice path's work: count output frames added into sums from the data at position.
struct MixArgs {
  const std::uint8_t* data;
  // The position of the first output frame; paths that do not interpolate ignore step.
  std::uint64_t position;
  std::uint64_t step;
  std::int32_t gainLeft;
  std::int32_t gainRight;
  // Interleaved left/right accumulators, two per output frame.
  std::int32_t* sums;
  std::uint32_t count;
};
using MixFunction = std::uint64_t (*)(const MixArgs&);

template <int Bits>
std::int32_t ReadSample(const std::uint8_t* p) {
  if constexpr (Bits == 8) {
    // 8-bit PCM is unsigned with 128 as silence: 255 gives 32512 and 0 gives -32768, so both
    // widths share one 16-bit range.
    return (static_cast<std::int32_t>(*p) - 128) * 256;
  } else {
    // Read through unaligned::Load, so no alignment of the data pointer is assumed.
    return unaligned::Load<std::int16_t>(p);
  }
}

template <int Bits, int Channels>
void ReadFrame(const std::uint8_t* data, std::uint32_t index, std::int32_t* left,
               std::int32_t* right) {
  // For example, 16-bit stereo is 4 bytes a frame, so frame 10 starts at byte 40.
  constexpr std::uint32_t kFrameBytes = Channels * Bits / 8;
  const std::uint8_t* p = data + static_cast<std::size_t>(index) * kFrameBytes;
  *left = ReadSample<Bits>(p);
  *right = Channels == 2 ? ReadSample<Bits>(p + Bits / 8) : *left;
}

// Interpolating paths read the frame after the position's; the caller keeps it inside the data.
template <int Bits, int Channels, bool Interpolate>
std::uint64_t MixSpan(const MixArgs& a) {
  std::uint64_t position = a.position;
  std::int32_t* sums = a.sums;
  for (std::uint32_t k = 0; k < a.count; ++k) {
    const auto index = static_cast<std::uint32_t>(position >> 32);
    std::int32_t left, right;
    ReadFrame<Bits, Channels>(a.data, index, &left, &right);
    if constexpr (Interpolate) {
      std::int32_t nextLeft, nextRight;
      ReadFrame<Bits, Channels>(a.data, index + 1, &nextLeft, &nextRight);
      // Bits 17..31 are the fraction's top 15 bits, a Q15 weight: half a frame gives 16384, and
      // 1000 blended toward 2000 gives 1000 + (1000*16384 >> 15) = 1500.
      const auto fraction = static_cast<std::int32_t>((position >> 17) & 0x7FFF);
      // The product fits in 32 bits: at most 65535 * 32767 = 2147385345.
      left += ((nextLeft - left) * fraction) >> 15;
      right += ((nextRight - right) * fraction) >> 15;
    }
    // A full-scale sample times unity gain (32768) stays near 2^30, so several voices can be
    // summed before saturation.
    sums[0] += (left * a.gainLeft) >> 15;
    sums[1] += (right * a.gainRight) >> 15;
    sums += 2;
    // A non-interpolating span is chosen only at whole positions with a one-frame step. For the
    // held last frame, MixData replaces this result with the position plus step.
    position += Interpolate ? a.step : kOneFrame;
  }
  return position;
}

// Every voice path, named by its axes; MixPathIndex finds one.
struct MixPath {
  std::uint16_t bits;
  std::uint16_t channels;
  bool interpolate;
  MixFunction mix;
};
// The order must match MixPathIndex: 16-bit adds 4, stereo adds 2, interpolation adds 1.
constexpr MixPath kMixPaths[] = {
    {8, 1, false, &MixSpan<8, 1, false>},   {8, 1, true, &MixSpan<8, 1, true>},
    {8, 2, false, &MixSpan<8, 2, false>},   {8, 2, true, &MixSpan<8, 2, true>},
    {16, 1, false, &MixSpan<16, 1, false>}, {16, 1, true, &MixSpan<16, 1, true>},
    {16, 2, false, &MixSpan<16, 2, false>}, {16, 2, true, &MixSpan<16, 2, true>},
};

// Expects a Mixable format; any width other than 16 takes an 8-bit path.
constexpr std::size_t MixPathIndex(const PcmFormat& format, bool interpolate) {
  return (format.bits == 16 ? 4 : 0) + (format.channels == 2 ? 2 : 0) + (interpolate ? 1 : 0);
}
// Checked at compile time, so reordering the table breaks the build rather than the sound.
static_assert([] {
  for (std::size_t i = 0; i < std::size(kMixPaths); ++i) {
    const MixPath& path = kMixPaths[i];
    // The rate does not enter the index; it only fills the field.
    if (MixPathIndex(PcmFormat{path.channels, path.bits, 22050}, path.interpolate) != i) {
      return false;
    }
  }
  return true;
}());

// The gain is clamped to 0..1, so 1.0 gives exactly 32768 and 0.5 gives 16384.
std::int32_t Q15(double gain) {
  return static_cast<std::int32_t>(std::lround(std::clamp(gain, 0.0, 1.0) * kUnityGain));
}

// Several voices can sum past 16 bits; they clip instead of wrapping around.
std::int16_t Saturate(std::int32_t sum) {
  return static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
}

}  // namespace

bool PcmFormat::Mixable() const {
  return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= kFrequencyMin &&
         rate <= kFrequencyMax;
}

// Attenuation in hundredths of a decibel: -2000 gives 10^-1 = 0.1 and -600 about 0.501. At or
// below kVolumeSilent the gain is exactly zero.
double GainOfAttenuation(std::int32_t hundredthsOfDecibel) {
  if (hundredthsOfDecibel <= kVolumeSilent) return 0.0;
  if (hundredthsOfDecibel >= 0) return 1.0;
  return std::pow(10.0, hundredthsOfDecibel / 2000.0);
}

namespace {

double Dot(const Vector3& a, const Vector3& b) {
  return double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z;
}
Vector3 Minus(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }

// The cone's attenuation for a source heard at the angle (degrees) off its orientation.
std::int32_t ConeAttenuation(const Source3D& source, double angle) {
  // Cone angles are full widths; halving them compares them with the angle off the axis.
  const double inside = source.insideConeAngle / 2.0;
  // The outer cone is never narrower than the inner one, which keeps the division below positive.
  const double outside = std::max(inside, source.outsideConeAngle / 2.0);
  if (angle <= inside) return 0;
  if (angle >= outside) return source.coneOutsideVolume;
  // Linear in hundredths of a decibel: with a 60 inside and 120 outside cone (30 and 60 halves),
  // an angle of 45 gets half of coneOutsideVolume.
  return static_cast<std::int32_t>(source.coneOutsideVolume * (angle - inside) /
                                   (outside - inside));
}

}  // namespace

Gains3D GainsOf3D(const Listener3D& listener, const Source3D& source, bool muteAtMaxDistance) {
  if (source.mode == kMode3DDisabled) return {};
  // The source in the listener's frame: right, up and front axes.
  const Vector3 offset = source.mode == kMode3DHeadRelative
                             ? source.position
                             : Minus(source.position, listener.position);
  // Top cross front: top (0,1,0) and front (0,0,1) give right (1,0,0).
  const Vector3 right = Cross(listener.top, listener.front);
  const double frontLength = Length(listener.front), rightLength = Length(right);
  // Distances are in the positions' own units, as the minimum and maximum are; the distance
  // factor only turns speeds into metres for the Doppler shift.
  const double distance = Length(offset);

  double gain = 1;
  // The floor keeps the rolloff formula from dividing by zero when the minimum distance is zero.
  const double minimum = std::max(source.minDistance, 1e-6f);
  if (muteAtMaxDistance && distance > source.maxDistance) return {0, 0};
  // Beyond the maximum distance the distance is held, so the gain stops falling unless the source
  // is muted there.
  const double heard = std::min<double>(distance, source.maxDistance);
  // Inverse-distance rolloff: minimum 1, rolloff 1 and distance 4 give 1/(1+3) = 0.25.
  if (heard > minimum) gain = minimum / (minimum + listener.rolloffFactor * (heard - minimum));

  // The cone counts only when at least one of its angles is narrower than the full circle.
  if (distance > 0 && (source.insideConeAngle < 360 || source.outsideConeAngle < 360)) {
    // The listener as seen from the source, against the cone's orientation.
    const double orientation = Length(source.coneOrientation);
    if (orientation > 0) {
      const Vector3 toListener = {-offset.x, -offset.y, -offset.z};
      const double cosine =
          Dot(toListener, source.coneOrientation) / (Length(offset) * orientation);
      // The cosine is clamped because rounding can push it just outside -1..1, where acos gives
      // NaN.
      const double angle = std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / 3.14159265358979;
      gain *= GainOfAttenuation(ConeAttenuation(source, angle));
    }
  }

  // The side: -1 full left .. 1 full right; the far ear keeps a quarter of the level.
  double side = 0;
  if (distance > 0 && rightLength > 0 && frontLength > 0) {
    // The cosine between the source and the right axis: a source straight to the right gives 1.
    side = Dot(offset, right) / (rightLength * Length(offset));
  }
  // Side 1 gives the left ear 0.25 of the gain and the right ear all of it; side 0 leaves both
  // equal.
  return {gain * (1 - 0.75 * std::max(side, 0.0)), gain * (1 - 0.75 * std::max(-side, 0.0))};
}

double DopplerOf3D(const Listener3D& listener, const Source3D& source) {
  if (source.mode == kMode3DDisabled) return 1;
  // A head-relative source moves with the listener: only its own velocity counts.
  const bool headRelative = source.mode == kMode3DHeadRelative;
  const Vector3 offset = headRelative ? source.position : Minus(source.position, listener.position);
  const double distance = Length(offset);
  // A zero, NaN or infinite distance gives no shift.
  if (!(distance > 0) || !std::isfinite(distance)) return 1;
  const double metres = listener.distanceFactor > 0 ? listener.distanceFactor : 1;
  // Dividing by the distance makes each dot product the velocity's part along the source
  // direction, scaled to metres and by the Doppler factor.
  const double scale = metres * std::max(listener.dopplerFactor, 0.0f) / distance;
  // Each speed is clamped to half the speed of sound, so the denominator stays positive and the
  // factor stays between 1/3 and 3.
  const double bound = kSpeedOfSound / 2;
  // Toward the source for the listener, away from the listener for the source.
  const double listenerSpeed =
      headRelative ? 0 : std::clamp(Dot(listener.velocity, offset) * scale, -bound, bound);
  const double sourceSpeed = std::clamp(Dot(source.velocity, offset) * scale, -bound, bound);
  // Listener motion toward the source raises the pitch; source motion away from the listener
  // lowers it.
  const double factor = (kSpeedOfSound + listenerSpeed) / (kSpeedOfSound + sourceSpeed);
  return std::isfinite(factor) ? factor : 1;
}

// Adds frames output frames of the data from position on, wrapping when looping; answers how
// many it filled, fewer when the data ends first (the position is then at its end).
std::uint32_t MixData(const std::uint8_t* data, std::uint32_t total, const PcmFormat& format,
                      std::uint64_t& position, std::uint64_t step, bool looping,
                      std::int32_t gainLeft, std::int32_t gainRight, std::int32_t* sums,
                      std::uint32_t frames) {
  // Empty data adds nothing and reports no frames filled.
  if (total == 0) return 0;
  const std::uint64_t end = static_cast<std::uint64_t>(total) << 32;
  // The last whole frame's position. Interpolating spans stay below it, so the next frame they
  // read is inside the data.
  const std::uint64_t lastFrame = end - kOneFrame;
  std::uint32_t done = 0;
  while (done < frames) {
    if (position >= end) {
      if (!looping) break;
      // The wrap keeps the fraction: with 100 frames, position 100.25 becomes 0.25.
      position %= end;
    }
    // Interpolation is needed only when resampling or when the position falls between frames.
    bool interpolate = step != kOneFrame || (position & 0xFFFFFFFF) != 0;
    std::uint32_t count;
    if (!interpolate) {
      // At a one-frame step, frames are copied up to the data's end.
      count = std::min(frames - done, total - static_cast<std::uint32_t>(position >> 32));
    } else if (position < lastFrame) {
      // The number of steps that keep the position below the last frame, rounded up. With the last
      // frame at 9, position 8.5 and step 0.5, that is one frame, blending 8 and 9; the next pass
      // at 9.0 takes the hold branch.
      count = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(frames - done, (lastFrame - position + step - 1) / step));
    } else {
      // The last frame has no successor to blend with: it holds for one output frame.
      count = 1;
      interpolate = false;
    }
    const MixArgs args{data, position, step, gainLeft, gainRight, sums + 2 * done, count};
    position = kMixPaths[MixPathIndex(format, interpolate)].mix(args);
    // The held frame advances by the step, not a whole frame, so a slowed voice holds the last
    // frame for as long as its rate says.
    if (!interpolate && step != kOneFrame) position = args.position + step;
    done += count;
  }
  return done;
}

// A buffer's playing state, kept apart from its data so that duplicates can share the data.
struct SoundBuffer::Voice {
  bool playing = false;
  bool draining = false;  // every frame is mixed; playing until the device has played them
  bool looping = false;
  // Frames in 32.32 fixed point, like the mixer's positions.
  std::uint64_t position = 0;
  // Hundredths of a decibel, between kVolumeSilent and 0.
  std::int32_t volume = 0;
  std::int32_t pan = 0;
  std::uint32_t frequency = 0;  // 0: the data's rate
  // The volume and pan as channel factors; the master gain and 3D join them at each step.
  double gainLeft = 1.0;
  double gainRight = 1.0;
  Source3D source;
};

struct MixerCore {
  // A rate of zero falls back to the output rate every output is asked for.
  explicit MixerCore(std::uint32_t rate) : outputRate(rate == 0 ? kAudioOutputRate : rate) {}

  // Source rate over output rate in 32.32: 11025 Hz on a 22050 Hz output gives 0x80000000, half a
  // frame per output frame. 3D buffers add the Doppler shift, clamped to the mixable range.
  std::uint64_t StepOf(const SoundBuffer& buffer) const {
    const SoundBuffer::Voice& voice = *buffer.m_Voice;
    std::uint32_t rate = voice.frequency ? voice.frequency : buffer.m_Format.rate;
    if (buffer.m_Is3D) {
      const double shifted = std::clamp(rate * DopplerOf3D(listener, voice.source),
                                        double{kFrequencyMin}, double{kFrequencyMax});
      rate = static_cast<std::uint32_t>(std::lround(shifted));
    }
    return (static_cast<std::uint64_t>(rate) << 32) / outputRate;
  }

  void MixVoice(SoundBuffer& buffer, std::uint32_t frames) {
    SoundBuffer::Voice& voice = *buffer.m_Voice;
    const PcmFormat& format = buffer.m_Format;
    // Whole frames only; trailing bytes short of a frame are never played.
    const std::uint32_t total =
        static_cast<std::uint32_t>(buffer.m_Data->size()) / format.BlockAlign();
    Gains3D placed;
    if (buffer.m_Is3D) placed = GainsOf3D(listener, voice.source, buffer.m_MuteAtMaxDistance);
    const std::int32_t gainLeft = Q15(voice.gainLeft * placed.left * masterGain);
    const std::int32_t gainRight = Q15(voice.gainRight * placed.right * masterGain);
    const std::uint32_t filled =
        MixData(buffer.m_Data->data(), total, format, voice.position, StepOf(buffer), voice.looping,
                gainLeft, gainRight, sums.data(), frames);
    // The last frame is in this pull, which the device has yet to play: the buffer plays on,
    // silent, until the device asks for the next pull.
    if (filled < frames || (!voice.looping && voice.position >= std::uint64_t{total} << 32)) {
      // Stops being mixed now and stops playing at the next pull, once the device has played this
      // one.
      voice.draining = true;
      // Rewinds, so the next Play starts from the beginning.
      voice.position = 0;
    }
  }

  // At a pull's start the device has played the pulls before it: a buffer whose data ended in
  // one of them has been heard whole, and stops.
  void EndHeardVoices() {
    for (SoundBuffer* buffer : buffers) {
      SoundBuffer::Voice& voice = *buffer->m_Voice;
      if (!voice.draining) continue;
      voice.draining = false;
      voice.playing = false;
    }
  }

  void MixQueue(WaveOut& queue, std::uint32_t frames) {
    const PcmFormat& format = queue.m_Format;
    const std::uint64_t step =
        (static_cast<std::uint64_t>(format.rate) * queue.m_Rate << 16) / outputRate;
    const std::int32_t gainLeft = Q15(queue.m_GainLeft * masterGain);
    const std::int32_t gainRight = Q15(queue.m_GainRight * masterGain);
    // A step can span several blocks; it ends when the frames are filled or the queue is empty.
    for (std::uint32_t done = 0; done < frames && queue.m_Queued > 0;) {
      const std::vector<std::uint8_t>& block = queue.m_Blocks[queue.m_Head];
      const auto total = static_cast<std::uint32_t>(block.size() / format.BlockAlign());
      done += MixData(block.data(), total, format, queue.m_Position, step, false, gainLeft,
                      gainRight, sums.data() + 2 * done, frames - done);
      const std::uint64_t end = static_cast<std::uint64_t>(total) << 32;
      // The block is not finished, so this step's frames are full.
      if (queue.m_Position < end) break;
      // The block is played: the next one continues from the same fraction of a frame.
      queue.m_Position -= end;
      queue.m_Head = (queue.m_Head + 1) % WaveOut::kMaxBlocks;
      --queue.m_Queued;
      // Counted here and reported by Render once the core's mutex is released.
      ++queue.m_Finished;
    }
  }

  // One step of at most kAudioMaxRenderFrames frames, under the lock.
  void Step(std::int16_t* samples, std::uint32_t frames) {
    // Zeroes only this step's frames; sums holds one step, so a step may never exceed
    // kAudioMaxRenderFrames.
    std::fill_n(sums.begin(), frames * 2, 0);
    for (SoundBuffer* buffer : buffers) {
      // Draining voices have mixed their last frame already; mixing them again would replay the
      // data from the rewound position.
      if (buffer->m_Voice->playing && !buffer->m_Voice->draining) MixVoice(*buffer, frames);
    }
    for (WaveOut* queue : queues) {
      if (!queue->m_Paused) MixQueue(*queue, frames);
    }
    for (std::uint32_t i = 0; i < frames * 2; ++i) samples[i] = Saturate(sums[i]);
  }

  mutable std::mutex mutex;
  std::uint32_t outputRate;
  double masterGain = 1.0;
  Listener3D listener;
  std::vector<SoundBuffer*> buffers;
  std::vector<WaveOut*> queues;
  std::array<std::int32_t, kAudioMaxRenderFrames * 2> sums{};
  // Held while played blocks are reported, so that a closing wave-out waits for its reports.
  std::mutex reportMutex;
};

SoundMixer::SoundMixer(std::uint32_t outputRate)
    : m_Core(std::make_shared<MixerCore>(outputRate)) {}

SoundMixer::~SoundMixer() = default;

std::shared_ptr<SoundBuffer> SoundMixer::CreateBuffer(const PcmFormat& format, std::uint32_t bytes,
                                                      bool is3D, bool muteAtMaxDistance) {
  if (!format.Mixable() || bytes < format.BlockAlign()) return nullptr;
  auto data = std::make_shared<std::vector<std::uint8_t>>(bytes, format.bits == 8 ? 0x80 : 0);
  return std::make_shared<SoundBuffer>(m_Core, format, std::move(data), is3D, muteAtMaxDistance);
}

void SoundMixer::SetListener(const Listener3D& listener) {
  std::lock_guard lock(m_Core->mutex);
  m_Core->listener = listener;
}

Listener3D SoundMixer::Listener() const {
  std::lock_guard lock(m_Core->mutex);
  return m_Core->listener;
}

void SoundMixer::SetOutputRate(std::uint32_t rate) {
  std::lock_guard lock(m_Core->mutex);
  if (rate != 0) m_Core->outputRate = rate;
}

std::uint32_t SoundMixer::OutputRate() const {
  std::lock_guard lock(m_Core->mutex);
  return m_Core->outputRate;
}

void SoundMixer::SetMasterGain(double gain) {
  std::lock_guard lock(m_Core->mutex);
  m_Core->masterGain = std::clamp(gain, 0.0, 1.0);
}

double SoundMixer::MasterGain() const {
  std::lock_guard lock(m_Core->mutex);
  return m_Core->masterGain;
}

// Runs once per pull, before mixing. The pull contract (a pull comes only after the earlier ones
// are played) is what makes stopping draining voices here correct.
void SoundMixer::Render(std::int16_t* samples, std::uint32_t frames) {
  {
    std::lock_guard lock(m_Core->mutex);
    m_Core->EndHeardVoices();
  }
  // The lock is let go between steps so that cursors are seen at every step's end.
  while (frames > 0) {
    const std::uint32_t step = std::min(frames, kAudioMaxRenderFrames);
    // Held across the step and its reports, so a WaveOut being destroyed waits until its reports
    // are done.
    std::lock_guard reports(m_Core->reportMutex);
    // At most 16 queues are reported per step; the rest keep their counts until a later step.
    std::array<std::pair<WaveOut*, std::uint32_t>, 16> finished{};
    std::size_t count = 0;
    {
      std::lock_guard lock(m_Core->mutex);
      m_Core->Step(samples, step);
      for (WaveOut* queue : m_Core->queues) {
        if (queue->m_Finished == 0 || count == finished.size()) continue;
        finished[count++] = {queue, queue->m_Finished};
        queue->m_Finished = 0;
      }
    }
    // Reported outside the mixer's lock: the callback may write the next block at once.
    for (std::size_t i = 0; i < count; ++i) {
      // One call per finished block.
      for (std::uint32_t n = 0; n < finished[i].second; ++n) finished[i].first->m_Done();
    }
    samples += step * 2;
    frames -= step;
  }
}

AudioRender SoundMixer::Renderer() {
  // The lambda holds the mixer by pointer, so the output using it must be closed before the mixer
  // is destroyed.
  return [this](std::int16_t* samples, std::uint32_t frames) { Render(samples, frames); };
}

SoundBuffer::SoundBuffer(std::shared_ptr<MixerCore> core, const PcmFormat& format,
                         std::shared_ptr<std::vector<std::uint8_t>> data, bool is3D,
                         bool muteAtMaxDistance)
    : m_Core(std::move(core)),
      m_Format(format),
      m_Is3D(is3D),
      m_MuteAtMaxDistance(muteAtMaxDistance),
      m_Data(std::move(data)),
      m_Voice(std::make_unique<Voice>()) {
  std::lock_guard lock(m_Core->mutex);
  m_Core->buffers.push_back(this);
}

SoundBuffer::~SoundBuffer() {
  std::lock_guard lock(m_Core->mutex);
  std::erase(m_Core->buffers, this);
}

std::uint32_t SoundBuffer::Bytes() const { return static_cast<std::uint32_t>(m_Data->size()); }

// The copy shares the data but gets a fresh voice, stopped at position 0, with the source, volume,
// pan and frequency copied.
std::shared_ptr<SoundBuffer> SoundBuffer::Duplicate() {
  auto copy = std::make_shared<SoundBuffer>(m_Core, m_Format, m_Data, m_Is3D, m_MuteAtMaxDistance);
  std::lock_guard lock(m_Core->mutex);
  copy->m_Voice->source = m_Voice->source;
  copy->m_Voice->volume = m_Voice->volume;
  copy->m_Voice->pan = m_Voice->pan;
  copy->m_Voice->frequency = m_Voice->frequency;
  copy->UpdateGainsLocked();
  return copy;
}

// The caller gets a staging copy. Ranges past the end wrap to the start: size 100, offset 80 and
// 40 bytes give bytes 80..99 then 0..19. Only one lock can be held at a time.
bool SoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, Locked* locked,
                       bool fromWriteCursor, bool entire) {
  if (locked == nullptr) return false;
  const std::uint32_t size = Bytes();
  std::lock_guard lock(m_Core->mutex);
  if (m_IsLocked) return false;
  // Replaces the given offset with the write cursor.
  if (fromWriteCursor) offset = WriteCursorLocked();
  if (entire) bytes = size;
  // Refuses an offset past the end, zero bytes, or more bytes than the buffer holds.
  if (offset >= size || bytes == 0 || bytes > size) return false;
  m_IsLocked = true;
  m_LockOffset = offset;
  m_Staging.resize(bytes);
  const std::uint32_t first = std::min(bytes, size - offset);
  m_LockFirst = first;
  std::memcpy(m_Staging.data(), m_Data->data() + offset, first);
  std::memcpy(m_Staging.data() + first, m_Data->data(), bytes - first);
  *locked = Locked{m_Staging.data(), first, bytes > first ? m_Staging.data() + first : nullptr,
                   bytes - first};
  return true;
}

// Copies the staging data back into the shared data; nothing reaches the mixer before this.
bool SoundBuffer::Unlock(const Locked& locked) {
  std::lock_guard lock(m_Core->mutex);
  if (!m_IsLocked) return false;
  m_IsLocked = false;
  // Only as much of each part as the caller says it wrote goes back.
  const auto total = static_cast<std::uint32_t>(m_Staging.size());
  const std::uint32_t first = std::min(locked.bytes1, m_LockFirst);
  const std::uint32_t second = std::min(locked.bytes2, total - m_LockFirst);
  std::memcpy(m_Data->data() + m_LockOffset, m_Staging.data(), first);
  std::memcpy(m_Data->data(), m_Staging.data() + m_LockFirst, second);
  return true;
}

bool SoundBuffer::Write(std::uint32_t offset, const void* data, std::uint32_t bytes) {
  const std::uint32_t size = Bytes();
  // Wraps like Lock; a write longer than the buffer is refused.
  if (offset >= size || bytes > size) return false;
  const auto* from = static_cast<const std::uint8_t*>(data);
  std::lock_guard lock(m_Core->mutex);
  const std::uint32_t first = std::min(bytes, size - offset);
  std::memcpy(m_Data->data() + offset, from, first);
  std::memcpy(m_Data->data(), from + first, bytes - first);
  return true;
}

// The position is kept, so Play after Stop resumes where playback stopped.
void SoundBuffer::Play(bool looping) {
  std::lock_guard lock(m_Core->mutex);
  m_Voice->playing = true;
  m_Voice->draining = false;
  m_Voice->looping = looping;
}

void SoundBuffer::Stop() {
  std::lock_guard lock(m_Core->mutex);
  m_Voice->playing = false;
  m_Voice->draining = false;
}

std::uint32_t SoundBuffer::Status() const {
  std::lock_guard lock(m_Core->mutex);
  if (!m_Voice->playing) return 0;
  return kBufferPlaying | (m_Voice->looping ? kBufferLooping : 0);
}

// The frame index times the frame size, wrapped to the buffer size.
std::uint32_t SoundBuffer::PlayCursorLocked() const {
  return static_cast<std::uint32_t>(m_Voice->position >> 32) * m_Format.BlockAlign() % Bytes();
}

std::uint32_t SoundBuffer::WriteCursorLocked() const {
  const std::uint32_t cursor = PlayCursorLocked();
  if (!m_Voice->playing) return cursor;
  // The mixer may read one step ahead of the play cursor.
  const std::uint64_t ahead = (m_Core->StepOf(*this) * kAudioMaxRenderFrames >> 32) + 1;
  return static_cast<std::uint32_t>((cursor + ahead * m_Format.BlockAlign()) % Bytes());
}

void SoundBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) const {
  std::lock_guard lock(m_Core->mutex);
  if (play) *play = PlayCursorLocked();
  if (write) *write = WriteCursorLocked();
}

bool SoundBuffer::SetCurrentPosition(std::uint32_t offset) {
  if (offset >= Bytes()) return false;
  std::lock_guard lock(m_Core->mutex);
  // Rounded down to a whole frame; the fraction is cleared.
  m_Voice->position = static_cast<std::uint64_t>(offset / m_Format.BlockAlign()) << 32;
  return true;
}

// A positive pan attenuates the left channel by that many hundredths of a decibel and a negative
// pan the right: pan 600 gives left about 0.501 and right 1.
void SoundBuffer::UpdateGainsLocked() {
  const double volume = GainOfAttenuation(m_Voice->volume);
  m_Voice->gainLeft = volume * (m_Voice->pan > 0 ? GainOfAttenuation(-m_Voice->pan) : 1.0);
  m_Voice->gainRight = volume * (m_Voice->pan < 0 ? GainOfAttenuation(m_Voice->pan) : 1.0);
}

void SoundBuffer::SetVolume(std::int32_t hundredthsOfDecibel) {
  std::lock_guard lock(m_Core->mutex);
  m_Voice->volume = std::clamp(hundredthsOfDecibel, kVolumeSilent, 0);
  UpdateGainsLocked();
}

std::int32_t SoundBuffer::Volume() const {
  std::lock_guard lock(m_Core->mutex);
  return m_Voice->volume;
}

void SoundBuffer::SetPan(std::int32_t pan) {
  std::lock_guard lock(m_Core->mutex);
  m_Voice->pan = std::clamp(pan, kPanLeft, kPanRight);
  UpdateGainsLocked();
}

std::int32_t SoundBuffer::Pan() const {
  std::lock_guard lock(m_Core->mutex);
  return m_Voice->pan;
}

void SoundBuffer::SetFrequency(std::uint32_t hz) {
  std::lock_guard lock(m_Core->mutex);
  // Zero restores the data's own rate.
  m_Voice->frequency = hz == 0 ? 0 : std::clamp(hz, kFrequencyMin, kFrequencyMax);
}

std::uint32_t SoundBuffer::Frequency() const {
  std::lock_guard lock(m_Core->mutex);
  return m_Voice->frequency ? m_Voice->frequency : m_Format.rate;
}

bool SoundBuffer::SetSource3D(const Source3D& source) {
  if (!m_Is3D) return false;
  std::lock_guard lock(m_Core->mutex);
  m_Voice->source = source;
  return true;
}

Source3D SoundBuffer::GetSource3D() const {
  std::lock_guard lock(m_Core->mutex);
  return m_Voice->source;
}

std::unique_ptr<WaveOut> SoundMixer::OpenWaveOut(const PcmFormat& format, WaveOut::Done done) {
  // A block-done callback is required, since every block is reported through it.
  if (!format.Mixable() || !done) return nullptr;
  return std::unique_ptr<WaveOut>(new WaveOut(m_Core, format, std::move(done)));
}

WaveOut::WaveOut(std::shared_ptr<MixerCore> core, const PcmFormat& format, Done done)
    : m_Core(std::move(core)), m_Format(format), m_Done(std::move(done)), m_Blocks(kMaxBlocks) {
  std::lock_guard lock(m_Core->mutex);
  m_Core->queues.push_back(this);
}

WaveOut::~WaveOut() {
  {
    std::lock_guard lock(m_Core->mutex);
    std::erase(m_Core->queues, this);
  }
  // Taking this after leaving the list waits out a Render that already collected this queue's
  // reports.
  std::lock_guard reports(m_Core->reportMutex);  // a report in progress has ended
}

bool WaveOut::Write(const void* data, std::uint32_t bytes) {
  // Blocks must be whole frames.
  if (data == nullptr || bytes == 0 || bytes % m_Format.BlockAlign() != 0) return false;
  std::lock_guard lock(m_Core->mutex);
  if (m_Queued == kMaxBlocks) return false;
  const auto* from = static_cast<const std::uint8_t*>(data);
  // The tail slot is m_Head plus the blocks queued.
  m_Blocks[(m_Head + m_Queued) % kMaxBlocks].assign(from, from + bytes);
  ++m_Queued;
  return true;
}

void WaveOut::Reset() {
  std::uint32_t dropped = 0;
  {
    std::lock_guard lock(m_Core->mutex);
    // Finished blocks not yet reported are included, and m_Finished is cleared, so Render does not
    // report them again.
    dropped = m_Queued + m_Finished;
    m_Head = (m_Head + m_Queued) % kMaxBlocks;
    m_Queued = 0;
    m_Finished = 0;
    m_Position = 0;
  }
  // Every block given back is reported, as played blocks are.
  for (std::uint32_t i = 0; i < dropped; ++i) m_Done();
}

void WaveOut::Pause() {
  std::lock_guard lock(m_Core->mutex);
  m_Paused = true;
}

void WaveOut::Restart() {
  std::lock_guard lock(m_Core->mutex);
  m_Paused = false;
}

void WaveOut::SetVolume(std::uint32_t leftAndRight) {
  std::lock_guard lock(m_Core->mutex);
  // The low word is the left channel and the high word the right; 0xFFFF is 1.0.
  m_GainLeft = (leftAndRight & 0xFFFF) / 65535.0;
  m_GainRight = (leftAndRight >> 16) / 65535.0;
}

std::uint32_t WaveOut::Volume() const {
  std::lock_guard lock(m_Core->mutex);
  return static_cast<std::uint32_t>(std::lround(m_GainLeft * 65535)) |
         static_cast<std::uint32_t>(std::lround(m_GainRight * 65535)) << 16;
}

bool WaveOut::SetPlaybackRate(std::uint32_t rate) {
  // A 16.16 multiplier: 22050 at 0x8000 gives 11025 Hz, which must lie within the mixable range.
  const std::uint64_t hz = static_cast<std::uint64_t>(m_Format.rate) * rate >> 16;
  if (hz < kFrequencyMin || hz > kFrequencyMax) return false;
  std::lock_guard lock(m_Core->mutex);
  m_Rate = rate;
  return true;
}

std::uint32_t WaveOut::QueuedBlocks() const {
  std::lock_guard lock(m_Core->mutex);
  return m_Queued;
}

}  // namespace platform
