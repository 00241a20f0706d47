// Mixing 32 voices of 22050 Hz 16-bit stereo with volume and pan into one 512-frame block,
// against SDL_MixAudioFormat adding the same voices at the same volume; and the same mix with the
// voices resampled from 11025 and 44100 Hz.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/sound_mixer.h"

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

}  // namespace
