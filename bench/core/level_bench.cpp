// Reading a level file through the file manager (CLevel::Create), from a loose file, a plain
// archive entry and a compressed one: a level of 10,000 zone items (1.2 MB) and one whose decor
// has a million ambience entries (25 MB). The reference is reading the same loose file's bytes
// into memory with fread, in every iteration; a ratio of 3 means the load takes three times as
// long as the bytes alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "engine/core.h"
#include "tools/bigfile_writer.h"
#include "tools/level_writer.h"
#include "ui/item.h"
#include "world/decor.h"
#include "world/level.h"
#include "world/scene.h"
#include "world/view_item.h"
#include "world/zone_item.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kItems = 10000;
constexpr int kAmbience = 1000000;

std::string ItemsLevel() {
  SceneFixture scene;
  scene.name = "Warp_1";
  for (int i = 0; i < kItems; ++i) {
    ZonePayloadFixture zone;
    zone.name = "Zone" + std::to_string(i);
    for (std::size_t k = 0; k < zone.quad.size(); ++k) zone.quad[k] = float(i + int(k));
    zone.decor = "house";
    zone.scene = "Warp_2";
    zone.view = "Front";
    scene.items.push_back(MakeItemRecord(zone.name.text, "CZoneItem", BuildZoneItemPayload(zone)));
  }
  DecorFixture decor;
  decor.name = "house";
  decor.scenes = {scene};
  decor.database = "House";
  return BuildLevel({"level", {decor}, {}});
}

std::string AmbienceLevel() {
  DecorFixture decor;
  decor.name = "house";
  decor.sounds.entries.resize(kAmbience, SoundEntryFixture{"a", 100, 0, 0, 100, 0});
  decor.database = "House";
  return BuildLevel({"level", {decor}, {}});
}

// What a load must give: the scene's items, or the decor's ambience entries.
std::size_t Records(const CLevel& level) {
  const CDecor* decor = level.FindDecor("house");
  if (decor == nullptr) return 0;
  const CScene* scene = decor->FindScene("Warp_1");
  return scene != nullptr ? scene->Records().size() : decor->m_SoundSet.m_Entries.size();
}

// An installed core over a scratch data root in installed mode: each level as a loose file and
// as a plain and a compressed entry of the first disc's archive.
struct LevelFolder {
  std::filesystem::path root = NewScratchFolder("level-bench");
  CCore* core = nullptr;

  LevelFolder() {
    std::filesystem::create_directories(root / "CMN/CMN/LVL");
    std::filesystem::create_directories(root / "cd1");
    std::ofstream(root / "config.ini") << "[OPTION]\nDEVMODE=0\n";
    core = new CCore(root / "config.ini");
    CCore::SetInstance(core);
    CFileManager& files = core->Files();
    files.SetRoot((root.string() + "/").c_str());
    files.Init(nullptr);  // takes the installed mode; there is no description to read
    CItem::ResetLoaders();
    CZoneItem::Register();
    CViewItem::Register();
    CBigFileWriter archive;
    for (const auto& [name, bytes] :
         {std::pair{"ITEMS", ItemsLevel()}, std::pair{"AMBIENCE", AmbienceLevel()}}) {
      const std::string loose = std::string("LVL\\") + name + ".LVL";
      std::ofstream(root / "CMN/CMN/LVL" / (std::string(name) + ".LVL"), std::ios::binary) << bytes;
      files.AddFile(loose.c_str(), CFileManager::kLooseLocation, 0);
      for (const char* kind : {"PLAIN", "PACKED"}) {
        const std::string entry = std::string("LVL\\") + name + kind + ".LVL";
        archive.AddFile(entry, bytes, std::string_view(kind) == "PACKED");
        files.AddFile(entry.c_str(), 0, 1);
      }
    }
    archive.WriteTo(root / "cd1/cmn_cmn.bf");
    files.AddBigFile("cmn_cmn.bf", 0, 1);
  }
  ~LevelFolder() {
    core->Files().Reset();
    CItem::ResetLoaders();
    CCore::SetInstance(nullptr);
    std::filesystem::remove_all(root);
  }
};

LevelFolder& Folder() {
  static LevelFolder folder;
  return folder;
}

// The loose file's bytes, read whole.
std::size_t ReadBytes(const std::filesystem::path& file) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) return 0;
  std::vector<char> bytes(std::filesystem::file_size(file));
  const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), stream);
  std::fclose(stream);
  benchmark::DoNotOptimize(bytes.data());
  return read;
}

void LoadLevel(benchmark::State& state, const char* level, const char* place, std::size_t want) {
  LevelFolder& folder = Folder();
  const std::string name = std::string("Lvl\\") + level + place + ".lvl";
  const std::filesystem::path loose = folder.root / "CMN/CMN/LVL" / (std::string(level) + ".LVL");
  Clock::duration load{}, reference{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::string levelName;
    CLevel* made = nullptr;
    const bool read = CLevel::Create(name.c_str(), levelName, made);
    std::unique_ptr<CLevel> owned(made);
    const std::size_t records = owned ? Records(*owned) : 0;
    owned.reset();
    const auto t1 = Clock::now();
    const std::size_t bytes = ReadBytes(loose);
    const auto t2 = Clock::now();
    if (!read || records != want || bytes == 0) state.SkipWithError("the level did not load whole");
    load += t1 - t0;
    reference += t2 - t1;
  }
  state.counters["load_vs_read"] = Seconds(load) / Seconds(reference);
}

void BM_ItemsLevelLoose(benchmark::State& s) { LoadLevel(s, "ITEMS", "", kItems); }
void BM_ItemsLevelPlainEntry(benchmark::State& s) { LoadLevel(s, "ITEMS", "PLAIN", kItems); }
void BM_ItemsLevelPackedEntry(benchmark::State& s) { LoadLevel(s, "ITEMS", "PACKED", kItems); }
void BM_AmbienceLevelLoose(benchmark::State& s) { LoadLevel(s, "AMBIENCE", "", kAmbience); }
void BM_AmbienceLevelPlainEntry(benchmark::State& s) {
  LoadLevel(s, "AMBIENCE", "PLAIN", kAmbience);
}
void BM_AmbienceLevelPackedEntry(benchmark::State& s) {
  LoadLevel(s, "AMBIENCE", "PACKED", kAmbience);
}

BENCHMARK(BM_ItemsLevelLoose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemsLevelPlainEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemsLevelPackedEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmbienceLevelLoose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmbienceLevelPlainEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmbienceLevelPackedEntry)->Unit(benchmark::kMillisecond);

}  // namespace
