// A 640 x 480 24-bit movie picture ("JP" frames as the player leaves them) drawn into 5:6:5 and
// 32-bit targets, at its size and enlarged to 800, against SDL_ConvertPixels of the same pixels
// at the picture's size.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "framework/pixel_buffer.h"
#include "media/movie.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// A movie whose picture is handed in: the drawing of the movie classes without a player.
class PictureMovie : public Morwen::CMovie {
 public:
  PictureMovie() {
    m_Width = kWidth;
    m_Height = kHeight;
  }
  void SoundTrack(std::int32_t) override {}
  bool SetVolume(float) override { return false; }
  CSoftTexture* GetSurface() const override { return nullptr; }
  void Open(const char*) override {}
  void Close() override {}
  std::int32_t Play() override { return 0; }
  std::int32_t Pause(bool) override { return 0; }
  std::int32_t Stop() override { return 1; }
  void WaitFrame() override {}
  void DrawRgb24(CPixelBuffer& target, const std::uint8_t* pixels) {
    DrawPicture(target, CPixelRect(0, 0, kWidth - 1, kHeight - 1), false,
                {Morwen::MoviePicture::Kind::kRgb24, pixels, kWidth * 3, nullptr});
  }
};

std::vector<std::uint8_t> Picture() {
  std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 3);
  std::mt19937 random(1);
  for (auto& p : pixels) p = std::uint8_t(random());
  return pixels;
}

const std::uint32_t kTargets[] = {kPixelFormatR5G6B5, kPixelFormatX8R8G8B8};
const Uint32 kSdlTargets[] = {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB888};

void BM_MovieDraw(benchmark::State& state) {
  const CPixelFormat format(kTargets[state.range(0)]);
  const std::int32_t enlarge = std::int32_t(state.range(1));
  PictureMovie movie;
  movie.SetEnlargement(enlarge);
  CMemoryPixelBuffer target(1024, 768, format);
  const auto picture = Picture();
  for (auto _ : state) {
    movie.DrawRgb24(target, picture.data());
    benchmark::DoNotOptimize(target.m_Pixels);
    benchmark::ClobberMemory();
  }
  state.SetLabel(format.GetDescription() + (enlarge ? " to 800" : " at size"));
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_MovieDraw)->Args({0, 0})->Args({1, 0})->Args({0, 800})->Args({1, 800});

void BM_SdlConvertPicture(benchmark::State& state) {
  const CPixelFormat format(kTargets[state.range(0)]);
  CMemoryPixelBuffer target(1024, 768, format);
  const auto picture = Picture();
  for (auto _ : state) {
    if (SDL_ConvertPixels(kWidth, kHeight, SDL_PIXELFORMAT_BGR24, picture.data(), kWidth * 3,
                          kSdlTargets[state.range(0)], target.m_Pixels,
                          int(1024 * target.BytesPerPixel())) != 0) {
      state.SkipWithError(SDL_GetError());
      break;
    }
    benchmark::DoNotOptimize(target.m_Pixels);
    benchmark::ClobberMemory();
  }
  state.SetLabel(format.GetDescription());
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_SdlConvertPicture)->Arg(0)->Arg(1);

}  // namespace
