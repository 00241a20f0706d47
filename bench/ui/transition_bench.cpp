// Whole-screen picture work of the menu against its natural references, on an 800 x 600 screen
// in 32-bit and 5:6:5: one frame of each transition (two screen copies and a blend) against
// memcpy of one screen; a 640 x 480 JPEG page background decoded into its surface against
// libjpeg-turbo decoding the same stream alone, and stretched over the screen against memcpy of
// the screen it fills.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "bench_stage.h"
#include "engine/core.h"
#include "framework/directdraw_surface.h"
#include "framework/directx_layer.h"
#include "platform/picture/jpeg.h"
#include "tests/support/core_test_peer.h"
#include "ui/jpeg_item.h"
#include "ui/transition.h"

namespace {

using benchui::OpenDisplay;

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;
constexpr const char* kPicture = "back.jpg";

std::uint32_t FormatOf(std::int64_t depth) {
  return depth == 32 ? kPixelFormatX8R8G8B8 : kPixelFormatR5G6B5;
}

std::size_t ScreenBytes(std::int64_t depth) {
  return std::size_t(kWidth) * kHeight * std::size_t(depth / 8);
}

// A 640 x 480 picture of smooth gradients and some detail, as a page background would be.
std::string MakeJpeg() {
  constexpr std::uint32_t w = 640;
  constexpr std::uint32_t h = 480;
  std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &rgb[(std::size_t(y) * w + x) * 3];
      p[0] = std::uint8_t(x * 255 / w);
      p[1] = std::uint8_t(y * 255 / h);
      p[2] = std::uint8_t(128 + 100 * std::sin(float(x * y) / 900.0f));
    }
  }
  return platform::JpegCompress(rgb.data(), w, h, w * 3, platform::JpegColor::kRgb, 90);
}

// An installed core over a scratch data root holding the picture, an 800 x 600 back buffer in
// the given format through the display object.
struct Stage {
  explicit Stage(std::uint32_t format) {
    root = NewScratchFolder("transition-bench");
    std::filesystem::create_directories(root / "CMN/CMN");
    std::ofstream(root / "config.ini") << "[OPTION]\nDEVMODE=1\n";
    jpeg = MakeJpeg();
    // The common folder of the data root, where the development file manager looks.
    std::ofstream(root / "CMN/CMN" / kPicture, std::ios::binary) << jpeg;
    core = new CCore(root / "config.ini");
    CCore::SetInstance(core);
    core->Files().SetRoot((root.string() + "/").c_str());
    core->Files().Init(nullptr);
    CDisplayFacts facts = core->Display();
    facts.m_ScreenWidth = kWidth;
    facts.m_ScreenHeight = kHeight;
    facts.m_ScreenFormat = CPixelFormat(format);
    facts.m_InterfaceCamera.m_Clip = CPixelRect(0, 0, 639, 479);
    CCoreTestPeer::SetDisplay(*core, facts);
    open = OpenDisplay();
    BackBuffer.Initialize(kWidth, kHeight, core->Display().m_ScreenFormat,
                          SurfaceFlag::kSystemMemory);
    BackBuffer.Clear(0x00406080);
  }
  ~Stage() {
    BackBuffer.Destroy();
    CCore::SetInstance(nullptr);  // deletes the core
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  std::string jpeg;
  CCore* core = nullptr;
  bool open = false;
};

// range(0): 0 fade, 1 cross-fade, 2 fade to black; range(1): the screen's depth.
void BM_TransitionDraw(benchmark::State& state) {
  static const char* const kNames[] = {"fade", "cross-fade", "fade to black"};
  Stage stage(FormatOf(state.range(1)));
  if (!stage.open) {
    state.SkipWithError("no display object");
    return;
  }
  std::unique_ptr<CFadeTransition> transition;
  switch (state.range(0)) {
    case 0:
      transition = std::make_unique<CFadeTransition>();
      break;
    case 1:
      transition = std::make_unique<CCrossFadeTransition>();
      break;
    default:
      transition = std::make_unique<CBlackFadeTransition>();
      break;
  }
  const std::int32_t params[] = {1000, -1};
  transition->SetParams(params);
  transition->Start();
  transition->Update(0);
  // A quarter of the way: every frame blends, none ends the transition.
  transition->Update(250);
  for (auto _ : state) {
    if (transition->Draw()) {
      state.SkipWithError("the transition ended");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(kNames[state.range(0)]);
  state.SetBytesProcessed(state.iterations() * std::int64_t(ScreenBytes(state.range(1))));
}
BENCHMARK(BM_TransitionDraw)->ArgsProduct({{0, 1, 2}, {32, 16}});

void BM_ScreenMemcpy(benchmark::State& state) {
  const std::size_t bytes = ScreenBytes(state.range(0));
  std::vector<std::uint8_t> from(bytes, 1);
  std::vector<std::uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}
BENCHMARK(BM_ScreenMemcpy)->Arg(32)->Arg(16);

void BM_JpegReadPicture(benchmark::State& state) {
  Stage stage(FormatOf(state.range(0)));
  if (!stage.open) {
    state.SkipWithError("no display object");
    return;
  }
  CJpegItem item;
  for (auto _ : state) {
    if (!item.ReadPicture(kPicture)) {
      state.SkipWithError("the picture was not read");
      break;
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_JpegReadPicture)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);

// The same stream decoded alone into 24-bit rows.
void BM_JpegLibjpeg(benchmark::State& state) {
  const std::string jpeg = MakeJpeg();
  std::vector<std::uint8_t> rgb(640u * 480u * 3u);
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      unsigned char* row = rgb.data() + std::size_t(info.output_scanline) * info.output_width * 3;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_JpegLibjpeg)->Unit(benchmark::kMillisecond);

// A 640 x 480 background on the 800 x 600 screen, stretched by the camera's 640 x 480 clip.
void BM_JpegStretchedPaint(benchmark::State& state) {
  Stage stage(FormatOf(state.range(0)));
  if (!stage.open) {
    state.SkipWithError("no display object");
    return;
  }
  CJpegItem item;
  if (!item.Create("Background", kPicture, nullptr, 0.0f, 0.0f) || item.IsWholeScreen()) {
    state.SkipWithError("no stretched picture");
    return;
  }
  for (auto _ : state) {
    item.OnPaint();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(ScreenBytes(state.range(0))));
}
BENCHMARK(BM_JpegStretchedPaint)->Arg(32)->Arg(16);

}  // namespace
