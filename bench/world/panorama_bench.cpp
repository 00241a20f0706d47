// The panorama's two hot paths. A 1024 x 768 frame of the cube drawn through the warp (5:6:5 and
// 32-bit, ahead and turned 45 degrees) against SDL converting a 1024 x 768 32-bit frame to 5:6:5;
// and a JP6 load (Open and six ReadFace of 768-pixel faces, loose, from an archive and from a
// compressed archive entry) against six bare libjpeg-turbo decodes of the same streams from memory
// into BGR rows. Each ratio
// benchmark times both in every iteration; a ratio of 1.5 means ours takes 1.5 times as long.
// The panorama item's load also gives its processor time (every thread's) against the bare
// decodes', since its helper threads share the six faces out.
#include <SDL.h>
#include <benchmark/benchmark.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/scratch_folder.h"
#include "core/file_manager.h"
#include "engine/core.h"
#include "framework/pixel_buffer.h"
#include "framework/pixel_format.h"
#include "render3d/camera.h"
#include "render3d/matrix.h"
#include "render3d/warp_renderer.h"
#include "tests/support/core_test_peer.h"
#include "tools/bigfile_writer.h"
#include "tools/jp6_builder.h"
#include "world/jp6_loader.h"
#include "world/panorama_cube.h"
#include "world/warp_item.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The processor time of every thread of the process, in seconds: a load whose helpers cost more
// than they save shows here, not on the wall clock.
double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void SdlFrame(const std::vector<std::uint32_t>& from, std::vector<std::uint16_t>& to) {
  SDL_ConvertPixels(1024, 768, SDL_PIXELFORMAT_ARGB8888, from.data(), 1024 * 4,
                    SDL_PIXELFORMAT_RGB565, to.data(), 1024 * 2);
  benchmark::ClobberMemory();
}

// ---------------------------------------------------------------------------------------------
// Warp frames

void BM_WarpFrame(benchmark::State& state) {
  const bool wide = state.range(0) == 32;
  const float yaw = static_cast<float>(state.range(1)) * 3.1415927f / 180.0f;
  const CPixelFormat format(wide ? kPixelFormatA8R8G8B8 : kPixelFormatR5G6B5);
  std::vector<CMemoryPixelBuffer> faces(6);
  std::array<CPixelBuffer*, 6> table;
  for (std::uint32_t f = 0; f < 6; ++f) {
    faces[f].Create(768, 768, format, 768 + 32);
    for (std::uint32_t y = 0; y < 768; ++y) {
      std::uint8_t* row = faces[f].PixelAddress(0, std::int32_t(y));
      for (std::uint32_t x = 0; x < 768 * faces[f].BytesPerPixel(); ++x) {
        row[x] = std::uint8_t(x * 7 + y * 13 + f);
      }
    }
    table[f] = &faces[f];
  }
  CMemoryPixelBuffer target(1024, 768, format);
  C3DCamera camera;
  camera.SetCenter(512, 384);
  camera.SetScreenRect(CPixelRect(0, 0, 1023, 767));
  camera.SetFov(76.0f * 3.1415927f / 180.0f, 1024, 768, 1024, 768);
  CWarpRenderer warp;
  warp.SetViewport(CPixelRect(0, 0, 1023, 767));
  warp.SetRenderTarget(&target);
  warp.SetZBuffer(nullptr);
  CPanoramaCube cube;
  const C3DMatrix view(CQuaternion({0, 1, 0}, yaw));
  std::vector<std::uint32_t> from(1024 * 768, 0x00336699);
  std::vector<std::uint16_t> to(1024 * 768);
  Clock::duration ours{}, reference{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    warp.BeginScene(0);
    cube.Turn(view);
    cube.DrawWarp(warp, camera, table);
    warp.EndScene();
    benchmark::DoNotOptimize(target.m_Pixels);
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    SdlFrame(from, to);
    const auto t2 = Clock::now();
    ours += t1 - t0;
    reference += t2 - t1;
  }
  state.counters["frame_vs_sdl_convert"] = Seconds(ours) / Seconds(reference);
}
BENCHMARK(BM_WarpFrame)
    ->Args({16, 0})
    ->Args({16, 45})
    ->Args({32, 0})
    ->Args({32, 45})
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// JP6 loads

std::vector<std::uint8_t> FaceRows(std::uint32_t k) {
  std::vector<std::uint8_t> bgr(768 * 768 * 3);
  for (std::uint32_t y = 0; y < 768; ++y) {
    for (std::uint32_t x = 0; x < 768; ++x) {
      std::uint8_t* p = &bgr[(y * 768 + x) * 3];
      p[0] = std::uint8_t(x / 3 + k * 20);
      p[1] = std::uint8_t(y / 3);
      p[2] = std::uint8_t((x + y) / 6 + std::sin(x * 0.05f) * 20);
    }
  }
  return bgr;
}

// Where the load reads the file: loose, a plain archive entry, a compressed one.
constexpr const char* kJp6Names[] = {"PANO\\LOOSE.JP6", "PANO\\PACKED.JP6", "PANO\\SQUEEZED.JP6"};

struct Jp6Fixture {
  std::filesystem::path root;
  std::array<std::string, 6> streams;
  CFileManager files;

  // The loose file, the archive and its two entries, in `manager`.
  void Register(CFileManager& manager) const {
    manager.AddFile(kJp6Names[0], CFileManager::kLooseLocation, 0);
    manager.AddBigFile("cmn_cmn.bf", 0, 1);
    manager.AddFile(kJp6Names[1], 0, 1);
    manager.AddFile(kJp6Names[2], 0, 1);
  }

  Jp6Fixture() {
    root = NewScratchFolder("jp6-bench");
    std::filesystem::create_directories(root / "CMN" / "CMN" / "PANO");
    std::filesystem::create_directories(root / "cd1");
    Jp6File file;
    file.width = file.height = 768;
    for (std::uint32_t k = 0; k < 6; ++k) {
      streams[k] = JpegFace(FaceRows(k), 768, 768, 85);
      file.faces[k].chunks = {{"JPG", streams[k]}};
    }
    const std::string data = BuildJp6(file);
    std::ofstream(root / "CMN" / "CMN" / "PANO" / "LOOSE.JP6", std::ios::binary) << data;
    CBigFileWriter archive;
    archive.AddFile(kJp6Names[1], data, false);
    archive.AddFile(kJp6Names[2], data, true);
    archive.WriteTo(root / "cd1" / "cmn_cmn.bf");
    files.SetRoot(root.string().c_str());
    Register(files);
  }
  ~Jp6Fixture() {
    files.Reset();
    std::filesystem::remove_all(root);
  }
};

void DecodeBare(const std::string& stream, CPixelBuffer& out) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(stream.data()), stream.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.PixelAddress(0, std::int32_t(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

void BM_Jp6Load(benchmark::State& state) {
  Jp6Fixture fixture;
  const char* name = kJp6Names[state.range(0)];
  CMemoryPixelBuffer face(768, 768, CPixelFormat(kPixelFormatR8G8B8));
  Clock::duration ours{}, reference{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    CJP6Loader loader(fixture.files);
    loader.CheckVersion("v2.00.00");
    if (!loader.Open(name)) {
      state.SkipWithError("the file does not open");
      return;
    }
    for (int k = 0; k < 6; ++k) loader.ReadFace(face);
    loader.Close();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    for (const std::string& stream : fixture.streams) DecodeBare(stream, face);
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    ours += t1 - t0;
    reference += t2 - t1;
  }
  state.counters["load_vs_bare_decode"] = Seconds(ours) / Seconds(reference);
}
BENCHMARK(BM_Jp6Load)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The panorama item's whole load of the same file: the six decodes and the conversion into the
// face textures of the core's panorama format (first argument 0: 5:6:5, 1: 32-bit), the file read
// as the second argument says (kJp6Names).
void BM_Loadpanorama(benchmark::State& state) {
  Jp6Fixture fixture;
  std::ofstream(fixture.root / "config.ini") << "[OPTION]\nDEVMODE=0\n";
  CCore* core = new CCore(fixture.root / "config.ini");
  CCore::SetInstance(core);
  core->Files().SetRoot((fixture.root.string() + "/").c_str());
  core->Files().Init(nullptr);
  fixture.Register(core->Files());
  const char* name = kJp6Names[state.range(1)];
  CDisplayFacts facts = core->Display();
  facts.m_PanoramaTextureFormat =
      CPixelFormat(state.range(0) == 0 ? kPixelFormatR5G6B5 : kPixelFormatA8R8G8B8);
  CCoreTestPeer::SetDisplay(*core, facts);
  CMemoryPixelBuffer face(768, 768, CPixelFormat(kPixelFormatR8G8B8));
  {
    CWarpItem item;
    // The faces exist before the timed loads, as the reference's buffer does.
    if (!item.Loadpanorama(name)) state.SkipWithError("the panorama does not load");
    Clock::duration ours{}, reference{};
    double oursCpu = 0, referenceCpu = 0;
    for (auto _ : state) {
      const double c0 = ProcessSeconds();
      const auto t0 = Clock::now();
      if (!item.Loadpanorama(name)) {
        state.SkipWithError("the panorama does not load");
        break;
      }
      benchmark::ClobberMemory();
      const auto t1 = Clock::now();
      const double c1 = ProcessSeconds();
      for (const std::string& stream : fixture.streams) DecodeBare(stream, face);
      benchmark::ClobberMemory();
      const auto t2 = Clock::now();
      const double c2 = ProcessSeconds();
      ours += t1 - t0;
      reference += t2 - t1;
      oursCpu += c1 - c0;
      referenceCpu += c2 - c1;
    }
    state.counters["load_vs_bare_decode"] = Seconds(ours) / Seconds(reference);
    state.counters["cpu_vs_bare_decode"] = oursCpu / referenceCpu;
  }
  CWarpItem::ResetStatics();
  CCore::SetInstance(nullptr);
}
BENCHMARK(BM_Loadpanorama)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace
