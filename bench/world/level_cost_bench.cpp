// A level's load and its destruction, per record, at 10k, 20k and 40k records of one kind: decors
// that name one frame database of 134 KB, and scenes of one decor that name one script. The game
// runs installed, its report.log written, as a player's game does. Each iteration loads the level
// from its file and deletes it; the counters are the time a record takes in each, which stays
// about the same from one size to the next where both grow with the records alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "engine/core.h"
#include "framework/log.h"
#include "render3d/renderer.h"
#include "tests/support/core_test_peer.h"
#include "tools/db_writer.h"
#include "tools/level_writer.h"
#include "world/level.h"

namespace {

using Clock = std::chrono::steady_clock;
double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A database of frames and cameras, about 134 KB.
std::string Database() {
  DbFile db;
  for (int i = 0; i < 1200; ++i) {
    FrameDbFrame frame;
    frame.Name = "frame" + std::to_string(i);
    db.frames.emplace_back("f" + std::to_string(100000 + i), DbFrameRecord(frame, 11));
  }
  for (int i = 0; i < 600; ++i) {
    FrameDbCamera camera;
    camera.Name = "camera" + std::to_string(i);
    db.cameras.emplace_back("c" + std::to_string(100000 + i), DbCameraRecord(camera));
  }
  return BuildDb(db);
}

// An installed core over a scratch root, an 800 x 600 screen, an open script state, its log
// written to report.log.
struct Stage {
  Stage() {
    root = NewScratchFolder("level-bench");
    std::ofstream(root / "config.ini") << "[OPTION]\nDEVMODE=0\nLOG=1\n";
    core = new CCore(root / "config.ini");
    CCore::SetInstance(core);
    core->Files().SetRoot((root.string() + "/").c_str());
    CDisplayFacts facts = core->Display();
    facts.m_ScreenWidth = 800;
    facts.m_ScreenHeight = 600;
    CCoreTestPeer::SetDisplay(*core, facts);
    CCoreTestPeer::SetRenderer(*core, std::make_unique<C3DRenderer>());
    core->Scripts().Create(nullptr);
    SetLogSwitch(true);
    OpenLog((root / "report.log").c_str(), true, false);
    Write("db\\Hall.db", Database());
    Write("Scp\\Place.scp",
          "PLACE = {}\nfunction PLACE.Initialize() end\nfunction PLACE.UnInitialize() end\n");
  }
  ~Stage() {
    OpenLog(nullptr, false, false);
    core->Scripts().Destroy();
    CCoreTestPeer::SetRenderer(*core, nullptr);
    CCore::SetInstance(nullptr);
    std::filesystem::remove_all(root);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::string path = name;
    for (char& c : path) c = c == '\\' ? '/' : c;
    const std::filesystem::path file = root / "CMN/CMN" / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    core->Files().AddFile(name.c_str(), CFileManager::kLooseLocation, 0);
  }

  std::filesystem::path root;
  CCore* core = nullptr;
};

// Loads the level file and deletes the level at each iteration, timing both per record.
void Measure(benchmark::State& state, const std::string& bytes, std::size_t records) {
  Stage stage;
  stage.Write("Lvl\\Bench.lvl", bytes);
  Clock::duration load{}, destroy{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::string name;
    CLevel* made = nullptr;
    const bool read = CLevel::Create("Lvl\\Bench.lvl", name, made);
    std::unique_ptr<CLevel> level(made);
    const auto t1 = Clock::now();
    if (!read) {
      state.SkipWithError("the level did not load");
      return;
    }
    level.reset();
    const auto t2 = Clock::now();
    load += t1 - t0;
    destroy += t2 - t1;
  }
  const double n = double(records) * double(state.iterations());
  state.counters["load_us_per_record"] = Micros(load) / n;
  state.counters["destroy_us_per_record"] = Micros(destroy) / n;
  state.counters["file_bytes"] = double(bytes.size());
}

// 10k, 20k and 40k records, each loaded and destroyed once: a level of 40k decors takes seconds.
void Sizes(benchmark::internal::Benchmark* bench) {
  bench->Arg(10000)->Arg(20000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);
}

void BM_LevelOfDecorsNamingOneDatabase(benchmark::State& state) {
  const auto count = std::size_t(state.range(0));
  std::vector<DecorFixture> decors(count);
  for (std::size_t i = 0; i < count; ++i) {
    decors[i].name = "d" + std::to_string(i);
    decors[i].database = "Hall";
  }
  Measure(state, BuildLevel({"level", decors, {}}), count);
}
BENCHMARK(BM_LevelOfDecorsNamingOneDatabase)->Apply(Sizes);

void BM_LevelOfEmptyDecors(benchmark::State& state) {
  const auto count = std::size_t(state.range(0));
  std::vector<DecorFixture> decors(count);
  for (std::size_t i = 0; i < count; ++i) decors[i].name = "d" + std::to_string(i);
  Measure(state, BuildLevel({"level", decors, {}}), count);
}
BENCHMARK(BM_LevelOfEmptyDecors)->Apply(Sizes);

void BM_LevelOfScenesNamingOneScript(benchmark::State& state) {
  const auto count = std::size_t(state.range(0));
  DecorFixture decor;
  decor.name = "hall";
  decor.database = "Hall";
  decor.scenes.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    decor.scenes[i].name = "Warp_" + std::to_string(i);
    decor.scenes[i].script = "Scp\\Place.scp";
  }
  Measure(state, BuildLevel({"level", {decor}, {}}), count);
}
BENCHMARK(BM_LevelOfScenesNamingOneScript)->Apply(Sizes);

}  // namespace
