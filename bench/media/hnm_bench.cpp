// Movie pictures through the player (read ahead by the decode thread, decoded and written to
// memory on each present) against the decoders' own loops over the same chunks, and the 16-bit
// alpha blend against a copy of the frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/hnm/hnm_picture.h"
#include "media/hnm/hnm_player.h"
#include "platform/picture/jpeg.h"
#include "platform/movie/mpeg4.h"
#include "tools/hnm_writer.h"

namespace {

// Every movie has 24 frames of 640 x 480.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 24;

// A moving picture, so that predicted frames carry motion and detail.
std::vector<std::uint8_t> Picture(int frame) {
  // Four bytes per pixel, the fourth left at zero.
  std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + x) * 4];
      // The wave moves with the frame number, so each frame differs from the one before it.
      const double wave = std::sin((x + frame * 6) * 0.03) * std::cos((y - frame * 3) * 0.02);
      p[0] = static_cast<std::uint8_t>(128 + 100 * wave);
      p[1] = static_cast<std::uint8_t>((x + y + frame * 4) & 0xff);
      p[2] = static_cast<std::uint8_t>((x * y / 64 + frame * 9) & 0xff);
      p[3] = 0;
    }
  }
  return pixels;
}

// Holds the raw payloads for the reference loops and the same payloads wrapped as two whole
// movies, one per codec.
struct Movies {
  std::vector<std::string> mpeg4;
  std::vector<std::string> jpeg;
  std::string mpeg4Movie;
  std::string jpegMovie;
  Movies() {
    CHnmVideoEncoder encoder;
    encoder.Create(kWidth, kHeight, 12, 4);
    std::vector<std::string> mpeg4Frames, jpegFrames;
    for (int i = 0; i < kFrames; ++i) {
      const std::vector<std::uint8_t> bgra = Picture(i);
      // Frames are encoded in order, so predicted frames depend on the ones before them; the rows
      // are kWidth * 4 bytes.
      mpeg4.push_back(encoder.Encode(bgra.data(), kWidth * 4));
      std::vector<std::uint8_t> bgr(std::size_t(kWidth) * kHeight * 3);
      // JPEG takes 3 bytes per pixel, so the fourth byte of each pixel is dropped.
      for (std::size_t p = 0; p < std::size_t(kWidth) * kHeight; ++p) {
        std::memcpy(&bgr[p * 3], &bgra[p * 4], 3);
      }
      jpeg.push_back(BuildHnmJpegPayload(bgr.data(), kWidth, kHeight, kWidth * 3,
                                         platform::JpegColor::kBgr, 85));
      // Each movie frame holds a single chunk, tagged XV for MPEG-4 and JP for JPEG.
      mpeg4Frames.push_back(BuildHnmFrame(BuildHnmChunk("XV", 0, mpeg4.back())));
      jpegFrames.push_back(BuildHnmFrame(BuildHnmChunk("JP", 0, jpeg.back())));
    }
    HnmHeaderFields fields;
    fields.width = kWidth;
    fields.height = kHeight;
    fields.frameCount = kFrames;
    fields.timing = 8;
    mpeg4Movie = BuildHnmMovie(fields, mpeg4Frames);
    jpegMovie = BuildHnmMovie(fields, jpegFrames);
    // The reference loops read the chunks with the same slack after them as the player's slots.
    for (std::string& chunk : mpeg4) chunk.append(platform::kMpeg4ReadPadding, '\0');
  }
};

// The function-local static encodes both movies once, on first use.
const Movies& Data() {
  static const Movies movies;
  return movies;
}

// The player on a looping movie whose ring is smaller than the movie: every present decodes a
// frame the decode thread has read from the source. The frame timer is paused; the benchmark
// is the clock.
void PlayerPresent(benchmark::State& state, const std::string& movie, std::int32_t pixelType) {
  // The player is given a source of the movie's size; Open takes the movie bytes and the pixel
  // type under test.
  CHnmPlayer player;
  player.SetSource(2, nullptr, movie.size());
  if (player.Open(movie.data(), pixelType) != kHnmOk) {
    state.SkipWithError("open");
    return;
  }
  player.SetLoop(true);
  // Four bytes per pixel is room enough for either pixel type.
  std::vector<std::uint8_t> target(std::size_t(kWidth) * kHeight * 4);
  if (player.Play(target.data(), kHnmOutputMemory, nullptr, 16) != kHnmOk) {
    state.SkipWithError("play");
    return;
  }
  // Pausing stops the frame timer, so presents happen only when the benchmark loop calls for them.
  player.Pause();
  std::int64_t starved = 0;
  for (auto _ : state) {
    // Counts the presents made while no frame was buffered, so starved shows how often the decode
    // thread fell behind.
    starved += player.GetBufferedFrames() == 0;
    // Presents the current play index; the looping movie keeps supplying frames.
    player.PresentFrame(player.GetPlayIndex(), nullptr, 0);
    benchmark::DoNotOptimize(target.data());
  }
  state.counters["starved"] = double(starved);
  // Closed after the loop, so shutting down is not timed.
  player.Close();
  state.SetItemsProcessed(state.iterations());
}

// The four player runs: each movie with pixel types 0 and 3.
void BM_Mpeg4_Player_None(benchmark::State& state) { PlayerPresent(state, Data().mpeg4Movie, 0); }
void BM_Mpeg4_Player_565(benchmark::State& state) { PlayerPresent(state, Data().mpeg4Movie, 3); }
void BM_Jpeg_Player_None(benchmark::State& state) { PlayerPresent(state, Data().jpegMovie, 0); }
void BM_Jpeg_Player_565(benchmark::State& state) { PlayerPresent(state, Data().jpegMovie, 3); }

// Decodes the payloads in movie order and wraps after the last, so the decoder meets the same
// sequence of frames as the player.
void Mpeg4Loop(benchmark::State& state, platform::Mpeg4ColorSpace space, int bytesPerPixel) {
  const auto& frames = Data().mpeg4;
  platform::Mpeg4Decoder decoder;
  decoder.Create();
  std::vector<std::uint8_t> target(std::size_t(kWidth) * kHeight * 4);
  std::size_t next = 0;
  for (auto _ : state) {
    // The row pitch is kWidth * bytesPerPixel, which is 0 for the internal colour space.
    platform::Mpeg4Image image{space, {target.data()}, {kWidth * bytesPerPixel}};
    const std::string& frame = frames[next];
    decoder.Decode(reinterpret_cast<const std::uint8_t*>(frame.data()),
                   frame.size() - platform::kMpeg4ReadPadding, kWidth, kHeight, &image);
    benchmark::DoNotOptimize(image.m_Planes[0]);
    next = (next + 1) % frames.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Mpeg4_Reference_None(benchmark::State& state) {
  Mpeg4Loop(state, platform::Mpeg4ColorSpace::kInternal, 0);
}
void BM_Mpeg4_Reference_565(benchmark::State& state) {
  Mpeg4Loop(state, platform::Mpeg4ColorSpace::kRgb565, 2);
}

// Each frame takes two reads: parameters first, then the whole image into rows once the output
// fields are set.
void BM_Jpeg_Reference(benchmark::State& state) {
  const auto& frames = Data().jpeg;
  platform::JpegProperties properties;
  platform::JpegInit(properties);
  // Three bytes per pixel for the decoded rows.
  std::vector<std::uint8_t> rows(std::size_t(kWidth) * kHeight * 3);
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& frame = frames[next];
    properties.m_JpegData = reinterpret_cast<const std::uint8_t*>(frame.data());
    properties.m_JpegSize = frame.size();
    platform::JpegRead(properties, platform::JpegReadMode::kParameters);
    properties.m_DibPixels = rows.data();
    properties.m_DibWidth = kWidth;
    properties.m_DibHeight = kHeight;
    platform::JpegRead(properties, platform::JpegReadMode::kWholeImage);
    benchmark::DoNotOptimize(rows.data());
    next = (next + 1) % frames.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// An alpha plane of a soft-edged shape: opaque, transparent and blended runs, as a title over
// a picture has.
std::string AlphaPlane() {
  // Each run is (length - 1, level), so a full 256 pixels fits in one byte.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> runs;
  for (int y = 0; y < kHeight; ++y) {
    int x = 0;
    // The opaque shape starts 120 to 216 pixels in, different on each row.
    const int edge = 120 + (y % 97);
    auto add = [&](int length, std::uint8_t level) {
      // Runs longer than 256 are split: 300 becomes 256 then 44, stored as 255 and 43.
      for (; length > 0; length -= 256) {
        runs.emplace_back(static_cast<std::uint8_t>(std::min(length, 256) - 1), level);
      }
    };
    // Each row: edge transparent, ten 2-pixel steps rising 1, 4, ... 28, 300 at 31, ten steps
    // falling 30, 27, ... 3, then the rest transparent; on row 0 the rest is 640 - 460 = 180.
    add(edge, 0);
    x += edge;
    for (int level = 1; level < 31; level += 3, x += 2) add(2, static_cast<std::uint8_t>(level));
    add(300, 31);
    x += 300;
    for (int level = 30; level > 0; level -= 3, x += 2) add(2, static_cast<std::uint8_t>(level));
    add(kWidth - x, 0);
  }
  return BuildHnmAlphaRuns(runs);
}

void BM_Blend565(benchmark::State& state) {
  const std::string plane = AlphaPlane();
  // The tables are built once, outside the timing.
  auto tables = std::make_unique<hnm::BlendTables>();
  hnm::BuildBlendTables(tables.get(), 6);
  // Two bytes per pixel; the source and destination are filled with two different constant bytes.
  std::vector<std::uint8_t> source(std::size_t(kWidth) * kHeight * 2, 0x35);
  std::vector<std::uint8_t> destination(source.size(), 0x77);
  for (auto _ : state) {
    // Blends the source into the full-frame destination through the run-coded alpha plane and the
    // prebuilt tables.
    hnm::BlendAlpha(source.data(), kWidth, kHeight,
                    hnm::BlendTarget{destination.data(), kWidth, kWidth, kHeight}, 2,
                    {reinterpret_cast<const std::uint8_t*>(plane.data()), plane.size()},
                    tables.get());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(source.size()));
}

// Copies the same 640 * 480 * 2 = 614400 bytes as the blend covers.
void BM_Blend565_Reference_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> source(std::size_t(kWidth) * kHeight * 2, 0x35);
  std::vector<std::uint8_t> destination(source.size());
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(source.size()));
}

// Each player run is registered next to its reference loop, so the two appear side by side in the
// output.
BENCHMARK(BM_Mpeg4_Player_None)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mpeg4_Reference_None)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mpeg4_Player_565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Mpeg4_Reference_565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jpeg_Player_None)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jpeg_Player_565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jpeg_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blend565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blend565_Reference_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
