// Mixing 32 voices of 22050 Hz 16-bit stereo with volume and pan into one 512-frame block,
// against SDL_MixAudioFormat adding the same voices at the same volume; the same mix with the
// voices resampled from 11025 and 44100 Hz; and 32 emulated-3D voices of the sound library whose
// listener moves before every block, so that each block also places every voice anew.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "media/sound/sound_manager.h"
#include "platform/audio/sound_mixer.h"

namespace {

constexpr int kVoices = 32;
constexpr std::uint32_t kFrames = platform::kAudioMaxRenderFrames;
constexpr std::uint32_t kDataFrames = 22050;  // one second a voice
constexpr std::int32_t kVolume = -602;        // half: SDL's 64 of 128

std::vector<std::int16_t> VoiceData(int voice) {
  std::vector<std::int16_t> data(kDataFrames * 2);
  std::uint32_t noise = 17u + voice;
  for (auto& sample : data) {
    noise = noise * 1664525u + 1013904223u;
    sample = static_cast<std::int16_t>(noise >> 20) - 2048;
  }
  return data;
}

struct Voices {
  std::vector<std::vector<std::int16_t>> data;
  Voices() {
    for (int v = 0; v < kVoices; ++v) data.push_back(VoiceData(v));
  }
};

const Voices& Data() {
  static const Voices voices;
  return voices;
}

// A mixer with every voice looping; resampled voices alternate between 11025 and 44100 Hz.
struct MixerSetup {
  platform::SoundMixer mixer{22050};
  std::vector<std::shared_ptr<platform::SoundBuffer>> buffers;
  explicit MixerSetup(bool resampled) {
    for (int v = 0; v < kVoices; ++v) {
      auto buffer = mixer.CreateBuffer({2, 16, 22050}, kDataFrames * 4);
      buffer->Write(0, Data().data[v].data(), kDataFrames * 4);
      buffer->SetVolume(kVolume);
      buffer->SetPan((v % 5 - 2) * 300);
      if (resampled) buffer->SetFrequency(v % 2 ? 44100 : 11025);
      buffer->Play(true);
      buffers.push_back(std::move(buffer));
    }
  }
};

struct SdlSetup {
  std::vector<std::int16_t> out = std::vector<std::int16_t>(kFrames * 2);
  std::uint32_t offset = 0;
  void Mix() {
    std::memset(out.data(), 0, out.size() * 2);
    for (int v = 0; v < kVoices; ++v) {
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                         reinterpret_cast<const Uint8*>(Data().data[v].data() + offset * 2),
                         AUDIO_S16SYS, kFrames * 4, SDL_MIX_MAXVOLUME / 2);
    }
    offset = (offset + kFrames) % (kDataFrames - kFrames);
  }
};

void BM_Mix32Voices(benchmark::State& state) {
  MixerSetup setup(state.range(0) != 0);
  std::vector<std::int16_t> out(kFrames * 2);
  for (auto _ : state) {
    setup.mixer.Render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kVoices * kFrames);
}
BENCHMARK(BM_Mix32Voices)->ArgName("resampled")->Arg(0)->Arg(1);

void BM_SdlMix32Voices(benchmark::State& state) {
  SdlSetup sdl;
  for (auto _ : state) {
    sdl.Mix();
    benchmark::DoNotOptimize(sdl.out.data());
  }
  state.SetItemsProcessed(state.iterations() * kVoices * kFrames);
}
BENCHMARK(BM_SdlMix32Voices);

// Both in turn in every iteration: mixer_vs_sdl above 1 means the mixer is faster.
void BM_MixOverSdl(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  MixerSetup setup(state.range(0) != 0);
  SdlSetup sdl;
  std::vector<std::int16_t> out(kFrames * 2);
  Clock::duration mixer{};
  Clock::duration reference{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    setup.mixer.Render(out.data(), kFrames);
    const auto t1 = Clock::now();
    sdl.Mix();
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(sdl.out.data());
    mixer += t1 - t0;
    reference += t2 - t1;
  }
  state.counters["mixer_vs_sdl"] = std::chrono::duration<double>(reference).count() /
                                   std::chrono::duration<double>(mixer).count();
}
BENCHMARK(BM_MixOverSdl)->ArgName("resampled")->Arg(0)->Arg(1);

// The sound library opened in emulated 3D on the offline output, 32 sounds looping around the
// listener; Step moves the listener, places every voice and mixes one block.
struct Emulated3DSetup {
  platform::OfflineAudioSystem system;
  CSoundManager manager;
  CSMSound sounds[kVoices];
  std::vector<std::int16_t> out = std::vector<std::int16_t>(kFrames * 2);
  float angle = 0;

  static int Open(const char*, std::uint32_t* bytes, std::uint32_t* rate, std::uint32_t* bits,
                  std::uint32_t* channels, void*) {
    *bytes = kDataFrames * 4;
    *rate = 22050;
    *bits = 16;
    *channels = 2;
    return 1;
  }
  static int Read(void* buffer, std::uint32_t bytes, void* user) {
    std::memcpy(buffer, static_cast<const std::int16_t*>(user), bytes);
    return 1;
  }
  static int Close(void*) { return 1; }

  Emulated3DSetup() {
    platform::SetAudioSystem(&system);
    manager.Initialize(kSoundLibraryVersion, 0);
    manager.Open(1, manager.GetDevice(0), kSmOpen3D | kSmEmulate3D);
    manager.ResetListener();
    for (int v = 0; v < kVoices; ++v) {
      auto* data = const_cast<std::int16_t*>(Data().data[v].data());
      manager.LoadSoundUser("voice", &sounds[v], &Open, &Read, &Close, data, 0);
      CSM3DParams params;
      manager.Init3DParams(&params);
      manager.Set3DPosition(&params, static_cast<float>(v % 8) - 4, 0,
                            static_cast<float>(v / 8) * 2 + 1);
      manager.PlaySound3D(&sounds[v], &params, kSmPlayLoop);
    }
  }
  ~Emulated3DSetup() {
    manager.Close();
    manager.Uninitialize();
    platform::SetAudioSystem(nullptr);
  }
  void Step() {
    angle += 0.01f;
    manager.SetListenerPosition(std::sin(angle) * 3, 0, std::cos(angle) * 3);
    manager.CommitListener();
    manager.Mixer()->Render(out.data(), kFrames);
  }
};

void BM_MixEmulated3DVoices(benchmark::State& state) {
  Emulated3DSetup setup;
  for (auto _ : state) {
    setup.Step();
    benchmark::DoNotOptimize(setup.out.data());
  }
  state.SetItemsProcessed(state.iterations() * kVoices * kFrames);
}
BENCHMARK(BM_MixEmulated3DVoices);

// Both in turn: emulated3d_vs_sdl above 0.5 is within twice SDL's time.
void BM_Emulated3DOverSdl(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Emulated3DSetup setup;
  SdlSetup sdl;
  Clock::duration mixer{};
  Clock::duration reference{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    setup.Step();
    const auto t1 = Clock::now();
    sdl.Mix();
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(setup.out.data());
    benchmark::DoNotOptimize(sdl.out.data());
    mixer += t1 - t0;
    reference += t2 - t1;
  }
  state.counters["emulated3d_vs_sdl"] = std::chrono::duration<double>(reference).count() /
                                        std::chrono::duration<double>(mixer).count();
}
BENCHMARK(BM_Emulated3DOverSdl);

}  // namespace
