// The movie's sound: APC ("AA"/"BB") or Ogg Vorbis ("OG") chunks decoded one block per frame
// and played through a Sound-library stream, or without a library through a wave-out device of
// the player's own fed by a thread; either way the output's block requests clock the pictures.
// The output always holds 32 blocks, so block j is heard while frame j is shown.
//
// The Ogg decoder reads from a byte queue that the frames fill: it is handed only bytes that
// were written and not yet read, and the queue grows instead of overwriting unread bytes, so a
// frame with less sound than its block asks gives silence, never noise or an endless search.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "media/hnm/hnm_player.h"
#include "media/sound/adpcm.h"
#include "media/sound/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/sound_mixer.h"
#include "platform/files/count_rule.h"
#include "platform/system/debug_output.h"

namespace {

constexpr std::uint32_t kSoundBlocks = 32;
// Defaults, a looping stream (the player ends it), the configured 32 blocks.
constexpr std::uint32_t kMoviePlayFlags =
    kSmPlayDefaults | kSmPlayLoopStream | kSmPlayConfiguredBlocks;
// 2D, block refills on the timer thread.
constexpr std::uint32_t kOwnedManagerOpenFlags =
    kSmOpen2D | kSmNoPollingThread | kSmTimerNotifications;

}  // namespace

struct HnmOggState {
  OggVorbis_File m_File{};
  bool m_FileOpen = false;
  // Unread bytes are m_Bytes[m_Read - m_Base, end); m_Read counts every byte ever read.
  std::vector<std::uint8_t> m_Bytes;
  std::size_t m_Base = 0;
  std::size_t m_Read = 0;

  void Restart(std::span<const std::uint8_t> first) {
    m_Bytes.assign(first.begin(), first.end());
    m_Base = 0;
    m_Read = 0;
  }
  void Append(std::span<const std::uint8_t> bytes) {
    // Drop what was read before it grows, so a long movie keeps about one frame's bytes.
    const std::size_t consumed = m_Read - m_Base;
    if (consumed > 0 && consumed >= m_Bytes.size() / 2) {
      m_Bytes.erase(m_Bytes.begin(), m_Bytes.begin() + std::ptrdiff_t(consumed));
      m_Base = m_Read;
    }
    m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
  }
  std::size_t Take(void* out, std::size_t wanted) {
    const std::size_t at = m_Read - m_Base;
    const std::size_t n = std::min(wanted, m_Bytes.size() - at);
    if (n > 0) std::memcpy(out, m_Bytes.data() + at, n);
    m_Read += n;
    return n;
  }
  void CloseFile() {
    if (m_FileOpen) ov_clear(&m_File);
    m_FileOpen = false;
  }
};

void HnmOggDeleter::operator()(HnmOggState* state) const {
  if (state == nullptr) return;
  state->CloseFile();
  delete state;
}

namespace {

std::size_t MovieOggRead(void* buffer, std::size_t size, std::size_t count, void* source) {
  if (size == 0) return 0;
  auto* state = static_cast<HnmOggState*>(source);
  // Whole items only: vorbisfile asks with size 1.
  return state->Take(buffer, size * count) / size;
}
int MovieOggSeek(void*, ogg_int64_t, int) { return -1; }  // the stream is not seekable
int MovieOggClose(void* source) {
  static_cast<HnmOggState*>(source)->m_Read = static_cast<HnmOggState*>(source)->m_Base;
  return 1;
}
long MovieOggTell(void* source) {
  return static_cast<long>(static_cast<HnmOggState*>(source)->m_Read);
}
constexpr ov_callbacks kMovieOggCallbacks = {MovieOggRead, MovieOggSeek, MovieOggClose,
                                             MovieOggTell};

bool OpenOgg(HnmOggState& state) {
  if (ov_open_callbacks(&state, &state.m_File, nullptr, 0, kMovieOggCallbacks) < 0) return false;
  state.m_FileOpen = true;
  return true;
}

}  // namespace

std::span<const std::uint8_t> CHnmPlayer::FindApcChunk(std::span<const std::uint8_t> chunks) const {
  auto found = hnm::FindChunk(chunks, hnm::kTagAa, static_cast<std::uint8_t>(m_SelectedTrack));
  if (found.data() == nullptr) found = hnm::FindChunk(chunks, hnm::kTagAa, 0);
  if (found.data() == nullptr) found = hnm::FindChunk(chunks, hnm::kTagBb, 0);
  return found;
}

std::int32_t CHnmPlayer::SetUpSound(const HnmFrameSlot& first) {
  m_Ogg = false;
  m_Stream = nullptr;
  const auto apc = FindApcChunk(first.Chunks());
  if (apc.data() != nullptr) return SetUpApc(apc);
  const auto ogg =
      hnm::FindChunk(first.Chunks(), hnm::kTagOg, static_cast<std::uint8_t>(m_SelectedTrack));
  if (ogg.data() != nullptr) return SetUpOgg(ogg);
  m_Audio = false;
  return kHnmOk;
}

std::int32_t CHnmPlayer::SetUpApc(std::span<const std::uint8_t> chunk) {
  m_Apc = std::make_unique<StreamDatas>();
  std::uint32_t pcmSize = 0, rate = 0;
  std::int32_t stereo = 0;
  if (chunk.size() < kApcHeaderSize + kSoundBlocks ||
      Adpcm_InitStream(chunk.data(), m_Apc.get()) != kAdpcmOk ||
      Adpcm_GetApcInfo(chunk.data(), &pcmSize, &rate, &stereo) != kAdpcmOk) {
    m_Audio = false;
    return kHnmSoundDecoder;
  }
  const std::uint64_t block = (chunk.size() - kApcHeaderSize) / kSoundBlocks;
  return SizeSound(rate, stereo != 0 ? 2 : 1, 4 * block, std::uint64_t(m_FrameCount) + 32);
}

std::int32_t CHnmPlayer::SetUpOgg(std::span<const std::uint8_t> chunk) {
  m_Ogg = true;
  m_OggState.reset(new (std::nothrow) HnmOggState);
  if (!m_OggState) {
    m_Audio = false;
    return kHnmOutOfMemory;
  }
  m_OggState->Restart(chunk);
  if (!OpenOgg(*m_OggState)) {
    m_OggState.reset();
    m_Audio = false;
    return kHnmSoundDecoder;
  }
  const vorbis_info* info = ov_info(&m_OggState->m_File, -1);
  if (info == nullptr || info->rate <= 0 || info->channels < 1 || info->channels > 2) {
    m_OggState.reset();
    m_Audio = false;
    return kHnmSoundDecoder;
  }
  const auto rate = static_cast<std::uint32_t>(std::min<long>(info->rate, 0xFFFFFFFF));
  const auto perFrame = static_cast<std::uint64_t>(double(rate) / double(m_FramesPerSecond));
  // Never shorter than the stream's buffer: a shorter sound is played whole by the library and
  // would not ask for the blocks that clock the pictures.
  const std::int32_t error =
      SizeSound(rate, info->channels, perFrame * 2 * std::uint64_t(info->channels),
                std::max<std::uint64_t>(std::uint64_t(m_FrameCount), kSoundBlocks));
  if (error != kHnmOk) m_OggState.reset();
  return error;
}

// The sizes come from the movie's header and its first sound chunk: each is checked in 64 bits
// before it sizes anything. A frame's sound is one of the stream's blocks, so the blocks together
// are held within any sound stream's buffer ceiling (seconds of sound a frame, where the slowest
// timing would make minutes); beyond that the movie plays silent. The rate is the output's to
// refuse when the clock starts: the stream's (the movie ends) or the wave-out device's (the
// pictures play on).
std::int32_t CHnmPlayer::SizeSound(std::uint32_t rate, std::int32_t channels,
                                   std::uint64_t bytesPerFrame, std::uint64_t frames) {
  if (channels < 1 || channels > 2 || bytesPerFrame == 0 ||
      bytesPerFrame > kCeilingStreamBufferBytes / kSoundBlocks) {
    m_Audio = false;
    return kHnmSoundDecoder;
  }
  m_SampleRate = static_cast<std::int32_t>(rate);
  m_Stereo = channels == 2;
  m_SoundBytesPerFrame = static_cast<std::uint32_t>(bytesPerFrame);
  // The stream loops until the player ends it: a total past 32 bits is cut to whole buffers.
  const std::uint64_t buffer = bytesPerFrame * kSoundBlocks;
  m_SoundTotal = static_cast<std::uint32_t>(
      std::min(bytesPerFrame * frames, std::uint64_t{0xFFFFFFFF} / buffer * buffer));
  return SetUpSoundOutput();
}

std::int32_t CHnmPlayer::SetUpSoundOutput() {
  if (m_SoundManager == nullptr || m_UseLibraries == 0) return OpenWaveOut();
  if (m_Owned & kHnmOwnSoundManager) {
    const auto window =
        static_cast<platform::WindowHandle>(reinterpret_cast<std::uintptr_t>(m_Window));
    if (!m_SoundManager->IsOpen() &&
        !m_SoundManager->Open(window, m_SoundManager->GetDevice(0), kOwnedManagerOpenFlags)) {
      platform::OutputDebugText(m_SoundManager->GetErrorString());
      return kHnmSoundLibrary;
    }
  }
  if (!m_SoundManager->SetPlayDefaults(0, m_Volume, 0, 0) ||
      !m_SoundManager->SetStreamBlocks(kSoundBlocks, m_SoundBytesPerFrame)) {
    return kHnmSoundLibrary;
  }
  return kHnmOk;
}

std::int32_t CHnmPlayer::StartSound() {
  if (m_WaveOut) return StartWaveOut();
  m_SoundThroughLibrary = false;
  CSMStream* stream = nullptr;
  if (!m_SoundManager->PlayStream2D("", kMoviePlayFlags, &stream, &StreamInfo, &StreamRead,
                                    &StreamSeek, &StreamClose, this)) {
    return kHnmSoundLibrary;
  }
  m_Stream = stream;
  m_SoundThroughLibrary = true;
  return kHnmOk;
}

int CHnmPlayer::StreamInfo(const char*, std::uint32_t* bytes, std::uint32_t* rate,
                           std::uint32_t* bits, std::uint32_t* channels, void* user) {
  const auto* player = static_cast<const CHnmPlayer*>(user);
  *bytes = player->m_SoundTotal;
  *rate = static_cast<std::uint32_t>(player->m_SampleRate);
  *bits = 16;
  *channels = player->m_Stereo ? 2 : 1;
  return 1;
}

int CHnmPlayer::StreamRead(void* buffer, std::uint32_t bytes, void* user) {
  auto* player = static_cast<CHnmPlayer*>(user);
  // Past the movie's end the stream plays on until it is destroyed: silence, not old blocks.
  if (!player->IsRunning()) {
    std::memset(buffer, 0, bytes);
    return 1;
  }
  player->PresentFrame(player->m_PlayIndex, static_cast<std::uint8_t*>(buffer), bytes);
  const int answer = player->m_Error == kHnmOk ? 1 : 0;
  player->NotifyFrame();  // last: the owner may close or delete the player from it
  return answer;
}

std::int32_t CHnmPlayer::StreamSeek(std::int32_t, std::int32_t, void*) { return 1; }
int CHnmPlayer::StreamClose(void*) { return 1; }

std::int32_t CHnmPlayer::PresentSound(const HnmFrameSlot& slot, std::uint8_t* buffer,
                                      std::uint32_t bytes) {
  if (buffer == nullptr) return kHnmOk;
  // A block that cannot be filled is heard as silence.
  std::memset(buffer, 0, bytes);
  if (bytes == 0) return kHnmOk;
  return m_Ogg ? PresentOgg(slot, buffer, bytes) : PresentApc(slot, buffer, bytes);
}

std::int32_t CHnmPlayer::PresentOgg(const HnmFrameSlot& slot, std::uint8_t* buffer,
                                    std::uint32_t bytes) {
  const auto chunk =
      hnm::FindChunk(slot.Chunks(), hnm::kTagOg, static_cast<std::uint8_t>(m_SelectedTrack));
  if (chunk.data() == nullptr || !m_OggState) return kHnmOk;
  HnmOggState& state = *m_OggState;
  if (slot.m_FrameNumber == 0) {
    // The first pass was opened on frame 0's bytes at set-up; every later pass starts anew.
    if (m_LoopState > 1) {
      state.CloseFile();
      state.Restart(chunk);
      if (!OpenOgg(state)) return kHnmSoundDecoder;
    } else if (m_LoopState == 1) {
      m_LoopState = 2;
    }
  } else {
    state.Append(chunk);
  }
  std::uint32_t done = 0;
  while (done < bytes) {
    int section = 0;
    const long got = ov_read(&state.m_File, reinterpret_cast<char*>(buffer) + done,
                             static_cast<int>(bytes - done), 0, 2, 1, &section);
    if (got < 0) return kHnmSoundDecoder;
    if (got == 0) break;
    done += static_cast<std::uint32_t>(got);
  }
  return kHnmOk;
}

std::int32_t CHnmPlayer::PresentApc(const HnmFrameSlot& slot, std::uint8_t* buffer,
                                    std::uint32_t bytes) {
  const std::int32_t frame = slot.m_FrameNumber;
  const std::int32_t channels = m_Stereo ? 2 : 1;
  const std::int32_t fromEnd = m_FrameCount - frame;
  const std::uint8_t* source = nullptr;
  const std::uint8_t* end = nullptr;
  std::span<const std::uint8_t> chunk;
  if (fromEnd >= 32 || m_LoopState < 2) {
    chunk = FindApcChunk(slot.Chunks());
  } else {
    // The last 31 frames of a looping pass replay frame 0's blocks 0 to 30, frame 0 of a movie
    // under 32 frames too (not block 31: at 31 frames it reads the header again just below, and
    // block 0 is the one that follows it; under 31 the stream has no samples left by then).
    if (fromEnd == 31 && Adpcm_InitStream(m_SavedApcChunk.data(), m_Apc.get()) != kAdpcmOk) {
      return kHnmSoundDecoder;
    }
    const std::size_t offset = kApcHeaderSize + std::size_t(frame + 31 - m_FrameCount) * bytes / 4;
    if (offset < m_SavedApcChunk.size()) {
      source = m_SavedApcChunk.data() + offset;
      end = m_SavedApcChunk.data() + m_SavedApcChunk.size();
    }
  }
  if (chunk.data() != nullptr) {
    if (frame == 0 && m_LoopState > 1 && !m_SavedApcChunk.empty()) {
      const std::size_t offset = kApcHeaderSize + std::size_t(bytes) * 31 / 4;
      if (offset < m_SavedApcChunk.size()) {
        source = m_SavedApcChunk.data() + offset;
        end = m_SavedApcChunk.data() + m_SavedApcChunk.size();
      }
    } else if (frame == 0) {
      if (m_LoopState == 1) {
        m_SavedApcChunk.assign(chunk.begin(), chunk.end());
        m_LoopState = 2;
      }
      if (chunk.size() > kApcHeaderSize) {
        source = chunk.data() + kApcHeaderSize;
        end = chunk.data() + chunk.size();
      }
    } else {
      source = chunk.data();
      end = chunk.data() + chunk.size();
    }
  }
  if (source == nullptr) return kHnmOk;  // a frame without sound keeps the decoder's state

  std::uint32_t samples = bytes / (2 * std::uint32_t(channels));
  samples = std::min(samples, m_Apc->left);
  m_Apc->next = source;
  m_Apc->end = end;
  m_Apc->toggle = 0;
  auto* pcm = reinterpret_cast<std::int16_t*>(buffer);
  std::uint32_t missing = 0;
  if (samples > 0 && Adpcm_DecodeStream(&pcm, m_Apc.get(), samples, &missing) != kAdpcmOk) {
    return kHnmSoundDecoder;
  }
  return kHnmOk;
}

std::int32_t CHnmPlayer::OpenWaveOut() {
  platform::PcmFormat format;
  format.channels = m_Stereo ? 2 : 1;
  format.bits = 16;
  format.rate = static_cast<std::uint32_t>(m_SampleRate);
  auto mixer = std::make_unique<platform::SoundMixer>(platform::kAudioOutputRate);
  // The default output, else the null one that consumes in real time: the sound still clocks
  // the pictures without a sound card.
  auto output = platform::AudioSystem().OpenOutput(nullptr, mixer->Renderer());
  if (!output)
    output = platform::AudioSystem().OpenOutput(&platform::kNullAudioOutput, mixer->Renderer());
  std::unique_ptr<platform::WaveOut> wave;
  if (output) {
    mixer->SetOutputRate(output->Rate());
    // Each finished block frees one place for the feeder thread.
    wave = mixer->OpenWaveOut(format, [this] { m_SoundSemaphore->Release(1); });
  }
  if (!wave) {
    m_Audio = false;
    return kHnmWaveOut;
  }
  m_SoundSemaphore = std::make_unique<platform::Semaphore>(0, std::int32_t(kSoundBlocks));
  m_WaveMixer = std::move(mixer);
  m_WaveOutput = std::move(output);
  m_WaveOut = std::move(wave);
  m_WaveOutput->Start();
  if (!m_WaveThread.Start([this] { return WaveFeedThread(); })) {
    CloseWaveOut();
    return kHnmThread;
  }
  return kHnmOk;
}

std::int32_t CHnmPlayer::StartWaveOut() {
  m_WaveBlocks.assign(kSoundBlocks, std::vector<std::uint8_t>(m_SoundBytesPerFrame));
  m_WaveBlockIndex = 0;
  std::vector<std::uint8_t> first(std::size_t(kSoundBlocks) * m_SoundBytesPerFrame);
  PresentFrame(m_PlayIndex, first.data(), static_cast<std::uint32_t>(first.size()));
  NotifyFrame();
  for (std::uint32_t i = 0; i < kSoundBlocks; ++i) {
    std::memcpy(m_WaveBlocks[i].data(), first.data() + std::size_t(i) * m_SoundBytesPerFrame,
                m_SoundBytesPerFrame);
    if (!m_WaveOut->Write(m_WaveBlocks[i].data(), m_SoundBytesPerFrame)) {
      m_Error = kHnmWaveOut;
      break;
    }
  }
  return kHnmOk;
}

std::uint32_t CHnmPlayer::WaveFeedThread() {
  while (m_Running.IsSet() && m_Error == kHnmOk) {
    m_SoundSemaphore->Wait();
    if (!m_Running.IsSet()) continue;
    std::vector<std::uint8_t>& block = m_WaveBlocks[std::size_t(m_WaveBlockIndex)];
    PresentFrame(m_PlayIndex, block.data(), m_SoundBytesPerFrame);
    if (!m_WaveOut->Write(block.data(), m_SoundBytesPerFrame)) m_Error = kHnmWaveOut;
    m_WaveBlockIndex = (m_WaveBlockIndex + 1) % std::int32_t(kSoundBlocks);
    if (m_Error == kHnmOk) NotifyFrame();
  }
  return static_cast<std::uint32_t>(m_Error.load());
}

void CHnmPlayer::CloseWaveOut() {
  if (m_WaveThread.Joinable() && !m_WaveThread.IsCurrent()) {
    m_SoundSemaphore->Release(1);
    m_WaveThread.Join();
  }
  if (m_WaveOut) m_WaveOut->Reset();
  // The device before the output that renders it, and the output before its mixer.
  m_WaveOut.reset();
  m_WaveOutput.reset();
  m_WaveMixer.reset();
  m_SoundSemaphore.reset();
  m_WaveBlocks.clear();
}

std::uint32_t CHnmPlayer::GetWaveOutVolume() const { return m_WaveOut ? m_WaveOut->Volume() : 0; }

void CHnmPlayer::CloseSound() {
  CloseWaveOut();
  if (m_Stream != nullptr && m_SoundManager != nullptr) m_SoundManager->DestroyStream(m_Stream);
  m_Stream = nullptr;
  m_SoundThroughLibrary = false;
  if ((m_Owned & kHnmOwnSoundManager) && m_SoundManager != nullptr && m_SoundManager->IsOpen()) {
    m_SoundManager->Close();
  }
  m_OggState.reset();
  m_Apc.reset();
  m_SavedApcChunk.clear();
  m_Ogg = false;
  m_Audio = false;
}

void CHnmPlayer::PauseSound() {
  if (m_SoundThroughLibrary) m_SoundManager->PauseStream(m_Stream);
  if (m_WaveOut) m_WaveOut->Pause();
}

void CHnmPlayer::ResumeSound() {
  if (m_SoundThroughLibrary) m_SoundManager->ResumeStream(m_Stream);
  if (m_WaveOut) m_WaveOut->Restart();
}

// Applied to the playing output only; the volume the next stream starts at is not changed.
void CHnmPlayer::SetSoundVolume(std::int32_t volume) {
  if (m_SoundThroughLibrary) m_SoundManager->SetStreamVolume(m_Stream, volume);
  if (m_WaveOut) {
    const auto level = static_cast<std::uint32_t>(volume) * 655u;
    m_WaveOut->SetVolume(level | level << 16);
  }
}

namespace {

// The whole part of a rate of 0 or more, and at most what 32 bits hold (the output's own range is
// far below).
std::uint32_t WholePart(float value) {
  constexpr float kPast32Bits = 4294967296.0f;
  return value >= kPast32Bits ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

}  // namespace

// A rate below 0, or not a number, changes nothing, as without sound.
void CHnmPlayer::SetSoundRate(float framesPerSecond) {
  if (!(framesPerSecond >= 0.0f) || m_FramesPerSecond <= 0.0f || m_SampleRate <= 0) return;
  const float rate = framesPerSecond * float(m_SampleRate) / m_FramesPerSecond;
  if (m_SoundThroughLibrary) m_SoundManager->SetStreamFrequency(m_Stream, WholePart(rate));
  if (m_WaveOut) m_WaveOut->SetPlaybackRate(WholePart(rate / float(m_SampleRate) * 65536.0f));
}

bool CHnmPlayer::GetSoundFormat(bool* stereo, std::int32_t* sampleRate) const {
  if (stereo != nullptr) *stereo = m_Stereo;
  if (sampleRate != nullptr) *sampleRate = m_SampleRate;
  return true;
}
