// The SPW sprite's two paths against the library drawing the same piece once into a face image.
// Software: a 256 x 256 piece on a 768-pixel face, marked, its face blocks saved (or the last
// save kept), painted and restored, as a panoramic scene's frame does. Hardware: a 300 x 130
// piece cut into six tiles of the 128 work texture, each laid on the face and drawn by the
// software 3D device into the back buffer. The benchmark times both in every iteration; a ratio
// of 1.3 means ours takes 1.3 times as long.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>

#include "bench/scratch_folder.h"
#include "bench_display.h"
#include "engine/core.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "framework/pixel_buffer.h"
#include "platform/device3d/software_device.h"
#include "platform/display/surface_system.h"
#include "render3d/face_texture.h"
#include "render3d/renderer.h"
#include "tests/support/core_test_peer.h"
#include "tools/vyx_builder.h"
#include "ui/vyx_lib.h"
#include "world/face_blocks.h"
#include "world/spw_anim.h"
#include "world/warp_item.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr std::int32_t kFace = 768;

// An installed core over a scratch data root with a 32-bit 640 x 480 back buffer, the sprite
// library started, a panorama item whose face 0 is wholly visible, and the SPW file of one piece
// of w x h pixels (a ring of transparent pixels around a filled centre) on face 0 at (x, y). On
// the hardware path the sprites are ARGB textures.
struct Stage {
  Stage(int x, int y, int w, int h, bool hardware = false) {
    root = NewScratchFolder("sprite-bench");
    std::filesystem::create_directories(root / "CMN/CMN/spr");
    std::ofstream(root / "config.ini") << "[OPTION]\nDEVMODE=1\n";
    core = new CCore(root / "config.ini");
    CCore::SetInstance(core);
    core->Files().SetRoot((root.string() + "/").c_str());
    core->Files().Init(nullptr);
    CDisplayFacts facts = core->Display();
    facts.m_ScreenWidth = 640;
    facts.m_ScreenHeight = 480;
    const CPixelFormat format(kPixelFormatX8R8G8B8);
    facts.m_ScreenFormat = format;
    facts.m_SpriteTextureFormat = format;
    CCoreTestPeer::SetDisplay(*core, facts);
    platform::DDSurfaceDesc desc;
    desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT |
                 platform::DDSD_PIXELFORMAT;
    desc.width = 640;
    desc.height = 480;
    desc.pixelFormat = ToDDPixelFormat(format);
    desc.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
    platform::SurfaceSystem().CreateSurface(desc, &surface);
    BackBuffer.Initialize(surface.get());
    facts.m_HardwareRendering = hardware;
    if (hardware) facts.m_SpriteTextureFormat = CPixelFormat(kPixelFormatA8R8G8B8);
    InitializeVyxLib();
    std::vector<CVyxRow> rows(
        std::size_t(h),
        CVyxRow{CVyxRun::Skip(2), CVyxRun::Copy(std::vector<std::uint32_t>(std::size_t(w - 4), 1)),
                CVyxRun::Skip(2)});
    CVyxGroup group{};
    group[0] = CVyxFrame::Of(w, rows, -x, -y);
    std::ofstream(root / "CMN/CMN/spr/Piece.spw", std::ios::binary) << BuildVyxFile(
        "SPWZELK ",
        {vyx::flag::kRows | vyx::flag::kIndexStream | vyx::flag::kPalette32 | vyx::flag::kGrouped,
         {0, 0x00FF00},
         {},
         {group}});
    CWarpItem::ResetStatics();
    warp = std::make_unique<CWarpItem>();
    auto& rect = warp->m_FaceRects[0];
    rect.m_Top = rect.m_Left = 0;
    rect.m_Bottom = rect.m_Right = kFace - 1;
    rect.m_Visible = true;
    face.Create(kFace, kFace, format);
    CWarpItem::Statics().m_SoftFaces[0] = &face;
    for (CSpanRegion& region : warp->DirtyRegions()) region.Resize(kFace, kFace);
    ok = anim.Load("spr\\Piece.spw") && anim.SetWarpItem(warp.get());
  }
  ~Stage() {
    CWarpItem::Statics().m_SoftFaces[0] = nullptr;
    warp.reset();
    CWarpItem::ResetStatics();
    ReleaseVyxLib();
    BackBuffer.Destroy();
    CCore::SetInstance(nullptr);
    std::filesystem::remove_all(root);
  }
  // The library's own draw of the piece into the face: the reference.
  void Reference() {
    const VyxTarget target{face.m_Pixels, face.m_Pitch, 0, kFace, 0, kFace};
    Spw_Aff(anim.Body(), &target, 0, 0);
    benchmark::ClobberMemory();
  }

  std::filesystem::path root;
  CCore* core = nullptr;
  std::shared_ptr<platform::IDirectDrawSurface> surface;
  std::unique_ptr<CWarpItem> warp;
  CMemoryPixelBuffer face;
  CSpwAnim anim;
  bool ok = false;
};

// Times `ours` and the library's draw of the same piece in every iteration; reports the ratio.
template <class Ours>
void RunAgainstReference(benchmark::State& state, Stage& stage, Ours ours) {
  Clock::duration mine{}, reference{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ours();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    stage.Reference();
    reference += Clock::now() - t1;
    mine += t1 - t0;
  }
  state.counters["ratio"] = Seconds(mine) / Seconds(reference);
}

// range(0): 0 the marks of the last frame, whose save is kept (a sprite between two steps of its
// animation); 1 the face blocks read again every frame (a sprite that stepped).
void BM_SpwSoftwareFrame(benchmark::State& state) {
  Stage stage(256, 256, 256, 256);
  if (!stage.ok) {
    state.SkipWithError("no sprite");
    return;
  }
  std::array<CPixelBuffer*, 6> faces{&stage.face};
  CFaceBlockBuffer blocks;
  auto& regions = stage.warp->DirtyRegions();
  const bool stepped = state.range(0) != 0;
  state.SetLabel(stepped ? "blocks read again" : "save kept");
  RunAgainstReference(state, stage, [&] {
    for (CSpanRegion& region : regions) region.Clear();
    stage.anim.MarkDirty(0);
    if (stepped) blocks.Invalidate();
    SaveFaceBlocks(blocks, faces, regions);
    stage.anim.Draw(0);
    RestoreFaceBlocks(blocks, faces, regions);
  });
}
BENCHMARK(BM_SpwSoftwareFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The 3D path of a stage: the work textures made through the offscreen display, the software 3D
// device over the back buffer, the renderer on it, and the panorama camera looking at face 0.
struct Device3D {
  explicit Device3D(Stage& stage) : core(*stage.core) {
    for (const std::int32_t size : {16, 32, 64, 128}) {
      CDirectDrawSurface& texture = core.GetWorkSurface(size).m_Surface;
      texture.Initialize(std::uint32_t(size), std::uint32_t(size),
                         CPixelFormat(kPixelFormatA8R8G8B8),
                         SurfaceFlag::kTexture | SurfaceFlag::kManaged);
      ok = ok && texture.GetInterface() != nullptr;
    }
    std::shared_ptr<platform::IDirect3DDevice> device;
    ok = ok && platform::CreateSoftwareDirect3D(std::make_shared<platform::DepthAttachments>())
                       ->CreateDevice(platform::kSoftwareHalDevice, BackBuffer.GetInterface(),
                                      &device) == platform::DD_OK;
    if (!ok) return;
    CDirect3DDevice::Set(device);
    CCoreTestPeer::SetRenderer(core, std::make_unique<C3DRenderer>());
    core.Renderer()->InitDevice();
    CDisplayFacts facts = core.Display();
    for (C3DCamera* camera :
         {&CWarpItem::Statics().m_Camera, &facts.m_ScreenCamera, &facts.m_InterfaceCamera}) {
      camera->SetCenter(320, 240);
      camera->SetScreenRect(CPixelRect(0, 0, 639, 479));
      camera->SetFov(std::numbers::pi_v<float> * 0.42222222f, 640, 480, 640, 480);
    }
    CCoreTestPeer::SetDisplay(core, facts);
  }
  ~Device3D() {
    CCoreTestPeer::SetRenderer(core, nullptr);
    CDirect3DDevice::Release();
    CCoreTestPeer::DestroyWorkTextures(core);
  }
  CCore& core;
  bool ok = true;
};

void BM_SpwHardwareTiles(benchmark::State& state) {
  if (!benchsupport::OpenOffscreenDisplay()) {
    state.SkipWithError("no display object");
    return;
  }
  // Centred on the face straight ahead: six tiles (127, 127 and 46 wide by 127 and 3 high).
  Stage stage(234, 319, 300, 130, true);
  Device3D device(stage);
  if (!stage.ok || !device.ok) {
    state.SkipWithError(stage.ok ? "no 3D device or work texture" : "no sprite");
    return;
  }
  RunAgainstReference(state, stage, [&] { stage.anim.Draw(0); });
}
BENCHMARK(BM_SpwHardwareTiles)->Unit(benchmark::kMicrosecond);

}  // namespace
