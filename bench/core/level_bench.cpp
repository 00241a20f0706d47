// Reading a level file through the file manager (CLevel::Create), from a loose file, a plain
// archive entry and a compressed one: a level of 10,000 zone items (1.2 MB) and one whose decor
// has a million ambience entries (25 MB). Two references run in every iteration: reading the same
// loose file's bytes into memory with fread (load_vs_read: 3 means the load takes three times as
// long as the bytes alone), and a parser working from that one buffer, which makes what a load
// makes (each zone's loaded record, each ambience entry lower-cased) with no check but the
// buffer's end (load_vs_buffer).
#include <benchmark/benchmark.h>

#include <bit>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "engine/core.h"
#include "platform/system/byte_order.h"
#include "tools/bigfile_writer.h"
#include "tools/level_writer.h"
#include "ui/item.h"
#include "world/decor.h"
#include "world/level.h"
#include "world/scene.h"
#include "world/sound_set.h"
#include "world/view_item.h"
#include "world/zone_item.h"
#include "world/zone_item_record.h"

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
    zone.m_Name = "Zone" + std::to_string(i);
    for (std::size_t k = 0; k < zone.m_Quad.size(); ++k) {
      const float at = float(i + 3 * int(k));
      zone.m_Quad[k] = C3DVector(at, at + 1, at + 2);
    }
    zone.m_Decor = "house";
    zone.m_Scene = "Warp_2";
    zone.m_View = "Front";
    scene.items.push_back(
        MakeItemRecord(zone.m_Name.text, "CZoneItem", BuildZoneItemPayload(zone)));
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

// The loose file's bytes, read whole; none when it does not open.
std::vector<char> FileBytes(const std::filesystem::path& file) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) return {};
  std::vector<char> bytes(std::filesystem::file_size(file));
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), stream));
  std::fclose(stream);
  return bytes;
}

std::size_t ReadBytes(const std::filesystem::path& file) {
  const std::vector<char> bytes = FileBytes(file);
  benchmark::DoNotOptimize(bytes.data());
  return bytes.size();
}

// The level's records taken from one buffer into what a load makes: the reference parser.
class BufferParser {
 public:
  explicit BufferParser(const std::vector<char>& bytes)
      : m_At(reinterpret_cast<const std::uint8_t*>(bytes.data())), m_End(m_At + bytes.size()) {}

  // The zone records and ambience entries made.
  std::size_t Level() {
    String();
    for (std::uint32_t decors = U32(); decors > 0 && m_At < m_End; --decors) {
      String();
      for (std::uint32_t scenes = U32(); scenes > 0 && m_At < m_End; --scenes) {
        const std::uint32_t type = U32();
        String();
        String();
        U32();
        for (std::uint32_t items = U32(); items > 0 && m_At < m_End; --items) Item();
        if (type != 1) Sounds();
      }
      Sounds();
      String();
    }
    return m_Zones.size() + m_Sounds.size();
  }

 private:
  std::uint32_t U32() {
    if (m_End - m_At < 4) {
      m_At = m_End;
      return 0;
    }
    const std::uint32_t value = ReadLe32(m_At);
    m_At += 4;
    return value;
  }
  float F32() { return std::bit_cast<float>(U32()); }
  std::string String() {
    const auto count = std::int32_t(U32());
    if (count < 1) return {};
    if (m_End - m_At < count) {
      m_At = m_End;
      return {};
    }
    std::string text(reinterpret_cast<const char*>(m_At), std::size_t(count));
    m_At += count;
    text.resize(std::strlen(text.c_str()));
    return text;
  }
  void Item() {
    String();
    const std::string type = String();
    U32();
    auto zone = std::make_unique<CZoneItem::LoadedRecord>();
    zone->m_Name = String();
    for (C3DVector& point : zone->m_Quad) point = {F32(), F32(), F32()};
    zone->m_Decor = String();
    zone->m_Scene = String();
    zone->m_View = String();
    zone->m_Transition = m_At < m_End ? *m_At++ : 0;
    if (zone->m_Transition != 0) {
      zone->m_Video = String();
      zone->m_ApproachView = String();
    }
    m_Zones.push_back(std::move(zone));
  }
  void Sounds() {
    for (std::uint32_t count = U32(); count > 0 && m_At < m_End; --count) {
      SoundSetEntry entry;
      entry.m_Name = String();
      for (char& c : entry.m_Name) c = char(std::tolower(static_cast<unsigned char>(c)));
      for (std::int32_t* field :
           {&entry.m_Volume, &entry.m_Pan, &entry.m_Pitch, &entry.m_Probability, &entry.m_Delay})
        *field = std::int32_t(U32());
      m_Sounds.push_back(std::move(entry));
    }
  }

  const std::uint8_t* m_At;
  const std::uint8_t* m_End;
  std::vector<std::unique_ptr<CZoneItem::LoadedRecord>> m_Zones;
  std::vector<SoundSetEntry> m_Sounds;
};

// The loose file read whole into one buffer and parsed from it.
std::size_t ParseBuffer(const std::filesystem::path& file) {
  return BufferParser(FileBytes(file)).Level();
}

void LoadLevel(benchmark::State& state, const char* level, const char* place, std::size_t want) {
  LevelFolder& folder = Folder();
  const std::string name = std::string("Lvl\\") + level + place + ".lvl";
  const std::filesystem::path loose = folder.root / "CMN/CMN/LVL" / (std::string(level) + ".LVL");
  Clock::duration load{}, reference{}, buffer{};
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
    const std::size_t parsed = ParseBuffer(loose);
    const auto t3 = Clock::now();
    if (!read || records != want || bytes == 0 || parsed != want)
      state.SkipWithError("the level did not load whole");
    load += t1 - t0;
    reference += t2 - t1;
    buffer += t3 - t2;
  }
  state.counters["load_vs_read"] = Seconds(load) / Seconds(reference);
  state.counters["load_vs_buffer"] = Seconds(load) / Seconds(buffer);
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
