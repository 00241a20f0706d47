// A panoramic scene's software frame against the bare panorama frame. The scene is a type-0 scene
// read from its decor record (the panorama on 768-pixel faces, the view "Front" and four 3D zones
// around it, the mouse over one of them) and each frame it updates (zone hit tests, the eased
// view) and draws (face rectangles, sprite sort, face-block save and restore, the warp). The
// reference is the panorama item drawing the same cube into the same 800 x 600 back buffer. Each
// iteration times both; a ratio of 1.1 means the scene's frame takes 1.1 times as long.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/scratch_folder.h"
#include "core/level_file_reader.h"
#include "engine/core.h"
#include "framework/directdraw_surface.h"
#include "framework/directdraw_window.h"
#include "framework/input.h"
#include "media/sound_manager_ex.h"
#include "platform/display/surface_system.h"
#include "render3d/renderer.h"
#include "tests/support/core_test_peer.h"
#include "tools/db_writer.h"
#include "tools/item_record_writer.h"
#include "tools/level_writer.h"
#include "tools/panorama_gen.h"
#include "ui/vyx_lib.h"
#include "world/decor.h"
#include "world/scene.h"
#include "world/view_item.h"
#include "world/warp_item.h"
#include "world/zone_item.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 600;

// A zone quad 1000 units away along `axis` (0: ahead, 1: right, 2: behind, 3: left), 300 wide.
ZonePayloadFixture Zone(const char* name, int axis) {
  ZonePayloadFixture zone;
  zone.m_Name = name;
  const float corners[4][2] = {{-150, -150}, {150, -150}, {150, 150}, {-150, 150}};
  for (int i = 0; i < 4; ++i) {
    const float a = corners[i][0], b = corners[i][1];
    const float along[4][3] = {{a, b, 1000}, {1000, b, -a}, {-a, b, -1000}, {-1000, b, a}};
    zone.m_Quad[std::size_t(i)] = C3DVector(along[axis][0], along[axis][1], along[axis][2]);
  }
  zone.m_Decor = "house";
  zone.m_Scene = "Warp_1";
  zone.m_View = "Front";
  return zone;
}

// An installed core over a scratch data root with an 800 x 600 back buffer of the format, and the
// decor "house" whose current scene "Warp_1" is active, at its view "Front".
struct Stage {
  explicit Stage(std::uint32_t format) {
    root = NewScratchFolder("scene-bench");
    std::filesystem::create_directories(root / "CMN/CMN/Pano");
    std::filesystem::create_directories(root / "CMN/CMN/db");
    std::filesystem::create_directories(root / "CMN/CMN/lvl");
    std::ofstream(root / "config.ini") << "[OPTION]\nDEVMODE=1\n";
    core = new CCore(root / "config.ini");
    CCore::SetInstance(core);
    core->Files().SetRoot((root.string() + "/").c_str());
    core->Files().Init(nullptr);
    CDisplayFacts facts = core->Display();
    facts.m_ScreenWidth = kWidth;
    facts.m_ScreenHeight = kHeight;
    const CPixelFormat pixels(format);
    facts.m_ScreenFormat = pixels;
    facts.m_SpriteTextureFormat = pixels;
    facts.m_PanoramaTextureFormat = pixels;
    CCoreTestPeer::SetDisplay(*core, facts);
    CCoreTestPeer::SetRenderer(*core, std::make_unique<C3DRenderer>());
    platform::DDSurfaceDesc desc;
    desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT |
                 platform::DDSD_PIXELFORMAT;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.pixelFormat = ToDDPixelFormat(pixels);
    desc.caps.caps = platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
    platform::SurfaceSystem().CreateSurface(desc, &surface);
    BackBuffer.Initialize(surface.get());
    InitializeVyxLib();
    core->Scripts().Create(nullptr);
    CWarpItem::ResetStatics();
    CWarpItem::SetCameraScreen(0, 1, 0, 1);
    CWarpItem::SetCameraDeadScreen(0.1f, 0.9f, 0.1f, 0.9f);
    CWarpItem::Register();
    CViewItem::Register();
    CZoneItem::Register();

    PanoramaPlace place;
    place.markers = {{0, 0, 14, {200, 40, 40}}, {90, 5, 8, {250, 220, 80}}};
    Write("Pano\\Hall.jp6", BuildPanoramaFile(place, 768));
    FrameDbFrame frame;
    frame.Name = "warp001";
    DbFile db;
    db.frames = {{"a", DbFrameRecord(frame, 11)}};
    Write("db\\House.db", BuildDb(db));
    SceneFixture scene;
    scene.type = 0;
    scene.name = "Warp_1";
    scene.items = {
        MakeItemRecord("Hall", "CWarpItem", BuildWarpItemPayload("Hall", "Pano\\Hall.jp6")),
        MakeItemRecord("Front", "CViewItem",
                       BuildViewItemPayload("Front", {0, 0, 0, 1, 0, 0, 0, 1.3264502f}))};
    const char* const names[] = {"Door", "Right", "Back", "Left"};
    for (int axis = 0; axis < 4; ++axis) {
      scene.items.push_back(
          MakeItemRecord(names[axis], "CZoneItem", BuildZoneItemPayload(Zone(names[axis], axis))));
    }
    DecorFixture decor;
    decor.name = "house";
    decor.scenes = {scene};
    decor.database = "House";
    Write("lvl\\decor.bin", BuildDecor(decor));

    std::uint32_t file = 0;
    if (!core->Files().Open(file, "lvl\\decor.bin", "rb")) return;
    CLevelFileReader reader(file);
    std::string name;
    CDecor* made = nullptr;
    const bool read = CDecor::Create(reader, name, made, nullptr);
    core->Files().Close(file);
    house.reset(made);
    if (!read || !house) return;
    house->m_SoundManager = &sounds;
    if (!house->SetCurScene("Warp_1")) return;
    current = house->CurScene();
    ok = current != nullptr && current->m_Active && current->GetWarpItem() != nullptr &&
         current->SetView("Front", 0);
    // Over the door, off the dead zone's edges: the view stays where it is.
    MousePosition = {kWidth / 2, kHeight / 2};
  }
  ~Stage() {
    if (current != nullptr) current->Deactivate();
    if (house) house->m_SoundManager = nullptr;
    house.reset();
    CWarpItem::ResetStatics();
    core->Scripts().Destroy();
    CCoreTestPeer::SetRenderer(*core, nullptr);
    ReleaseVyxLib();
    BackBuffer.Destroy();
    CCore::SetInstance(nullptr);
    std::filesystem::remove_all(root);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::string path = name;
    for (char& c : path) c = c == '\\' ? '/' : c;
    std::ofstream(root / "CMN/CMN" / path, std::ios::binary) << bytes;
    core->Files().AddFile(name.c_str(), CFileManager::kLooseLocation, 0);
  }

  std::filesystem::path root;
  CCore* core = nullptr;
  std::shared_ptr<platform::IDirectDrawSurface> surface;
  CSoundManagerEx sounds;
  std::unique_ptr<CDecor> house;
  CScene* current = nullptr;
  bool ok = false;
};

void BM_SceneFrame(benchmark::State& state) {
  const bool wide = state.range(0) == 32;
  Stage stage(wide ? kPixelFormatX8R8G8B8 : kPixelFormatR5G6B5);
  if (!stage.ok) {
    state.SkipWithError("the scene did not load");
    return;
  }
  CScene& scene = *stage.current;
  CWarpItem& warp = *scene.GetWarpItem();
  std::int32_t time = 1000;
  Clock::duration ours{}, reference{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    time += 40;
    scene.Update(time);
    scene.Draw();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    warp.OnPaint();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    ours += t1 - t0;
    reference += t2 - t1;
  }
  state.counters["scene_vs_panorama"] = Seconds(ours) / Seconds(reference);
}
BENCHMARK(BM_SceneFrame)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
