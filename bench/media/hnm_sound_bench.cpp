// Ogg movie sound: a ten-second 44100 Hz stereo movie whose "OG" chunks are decoded one block
// per frame through the player's byte queue (with an 8 x 8 picture per frame, as small as a
// movie gets), against a plain vorbisfile loop over the same Ogg stream in memory reading the
// same blocks. The player's stream sits on the offline audio system with its clock stopped: the
// benchmark presents the frames. The paired benchmark times both sides in every iteration.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/hnm/hnm_player.h"
#include "media/sound/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/system/timer.h"
#include "tools/hnm_writer.h"
#include "tools/ogg_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 150;
constexpr std::uint32_t kBlockBytes = 2940 * 4;

struct Data {
  std::string ogg;
  std::string movie;
  Data() {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 2940 * (kFrames + 34); ++i) {
      const auto s = static_cast<std::int16_t>(9000.0 * std::sin(i * 0.031) * std::cos(i * 0.0007));
      samples.push_back(s);
      samples.push_back(static_cast<std::int16_t>(-s));
    }
    ogg = EncodeOgg(samples, 2, 44100, 0.4f);
    const auto sound = SplitHnmOggSound(ogg, kFrames, 2940);
    std::string picture(8 * 8 * 3, '\x40');
    const std::string jpeg =
        BuildHnmJpegPayload(reinterpret_cast<const std::uint8_t*>(picture.data()), 8, 8, 24,
                            platform::JpegColor::kBgr, 85);
    std::vector<std::string> frames;
    for (int i = 0; i < kFrames; ++i) {
      frames.push_back(BuildHnmFrame(BuildHnmChunk("JP", 0, jpeg) +
                                     BuildHnmChunk("OG", 0, sound[std::size_t(i)])));
    }
    HnmHeaderFields fields;
    fields.width = 8;
    fields.height = 8;
    fields.frameCount = kFrames;
    fields.audio = true;
    movie = BuildHnmMovie(fields, frames);
  }
};

const Data& TheData() {
  static const Data data;
  return data;
}

// The player's device: the offline system's null output with a stopped clock, so no refill
// ever runs on its own.
struct Device {
  platform::OfflineAudioSystem system;
  std::unique_ptr<platform::ManualClock> clock = std::make_unique<platform::ManualClock>(0);
  CSoundManager manager;
  Device() {
    platform::SetAudioSystem(&system);
    manager.Initialize(kSoundLibraryVersion, 0);
    manager.Open(1, manager.GetDevice(0), kSmOpen2D | kSmNoPollingThread | kSmTimerNotifications);
  }
  ~Device() {
    manager.Close();
    manager.Uninitialize();
    clock.reset();
    platform::SetAudioSystem(nullptr);
  }
};

// One whole movie's sound through the player, from Play (which decodes the first 32 blocks) to
// the last frame; the opening and closing are not counted. False on a failure.
bool PlayerMovie(CSoundManager& manager, std::vector<std::uint8_t>& block, Clock::duration* time) {
  const std::string& movie = TheData().movie;
  CHnmPlayer player;
  player.Init(kHnmLibraryVersion, 0, &manager, nullptr);
  player.SetSource(2, nullptr, movie.size());
  if (player.Open(movie.data(), 0) != kHnmOk) return false;
  std::vector<std::uint8_t> pixels(8 * 8 * 4);
  const auto start = Clock::now();
  if (player.Play(pixels.data(), kHnmOutputMemory, nullptr, 16) != kHnmOk) return false;
  while (player.IsRunning() && player.GetPlayIndex() < kFrames - 1) {
    player.PresentFrame(player.GetPlayIndex(), block.data(), kBlockBytes);
    benchmark::DoNotOptimize(block.data());
  }
  *time += Clock::now() - start;
  player.Close();
  return true;
}

struct MemoryOgg {
  const std::string* bytes;
  std::size_t at = 0;
};
std::size_t MemRead(void* out, std::size_t size, std::size_t count, void* source) {
  auto* ogg = static_cast<MemoryOgg*>(source);
  const std::size_t n = std::min(size * count, ogg->bytes->size() - ogg->at);
  std::memcpy(out, ogg->bytes->data() + ogg->at, n);
  ogg->at += n;
  return size ? n / size : 0;
}
constexpr ov_callbacks kMemCallbacks = {MemRead, nullptr, nullptr, nullptr};

// The same sound, the same blocks (32 then one a frame), straight from vorbisfile.
void PlainMovie(std::vector<std::uint8_t>& block) {
  MemoryOgg source{&TheData().ogg};
  OggVorbis_File file;
  if (ov_open_callbacks(&source, &file, nullptr, 0, kMemCallbacks) < 0) return;
  std::vector<std::uint8_t> first(std::size_t(32) * kBlockBytes);
  auto fill = [&](std::uint8_t* out, std::uint32_t bytes) {
    std::uint32_t done = 0;
    while (done < bytes) {
      int section = 0;
      const long got =
          ov_read(&file, reinterpret_cast<char*>(out) + done, int(bytes - done), 0, 2, 1, &section);
      if (got <= 0) break;
      done += std::uint32_t(got);
    }
  };
  fill(first.data(), std::uint32_t(first.size()));
  for (int frame = 1; frame < kFrames - 1; ++frame) {
    fill(block.data(), kBlockBytes);
    benchmark::DoNotOptimize(block.data());
  }
  ov_clear(&file);
}

void BM_OggMovieSound_Player(benchmark::State& state) {
  Device device;
  std::vector<std::uint8_t> block(std::size_t(32) * kBlockBytes);
  Clock::duration time{};
  for (auto _ : state) {
    if (!PlayerMovie(device.manager, block, &time)) state.SkipWithError("player");
  }
  state.counters["ms_play_to_end"] =
      std::chrono::duration<double, std::milli>(time).count() / double(state.iterations());
}
BENCHMARK(BM_OggMovieSound_Player)->Unit(benchmark::kMillisecond);

void BM_OggMovieSound_PlainVorbisfile(benchmark::State& state) {
  std::vector<std::uint8_t> block(kBlockBytes);
  for (auto _ : state) PlainMovie(block);
}
BENCHMARK(BM_OggMovieSound_PlainVorbisfile)->Unit(benchmark::kMillisecond);

void BM_OggMovieSound_PlayerOverPlain(benchmark::State& state) {
  Device device;
  std::vector<std::uint8_t> block(std::size_t(32) * kBlockBytes);
  Clock::duration player{}, plain{};
  for (auto _ : state) {
    if (!PlayerMovie(device.manager, block, &player)) state.SkipWithError("player");
    const auto middle = Clock::now();
    PlainMovie(block);
    plain += Clock::now() - middle;
  }
  state.counters["player_vs_plain"] =
      std::chrono::duration<double>(player).count() / std::chrono::duration<double>(plain).count();
}
BENCHMARK(BM_OggMovieSound_PlayerOverPlain)->Unit(benchmark::kMillisecond);

}  // namespace
