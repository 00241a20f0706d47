// The demo's level as the build makes it, and every file made from it by cutting it at a byte or
// by rewriting one item record's payload size (-1 to its size + 8, and sizes far past the file):
// each loads as the demo's level does, or exactly one line names the file and the record where
// it differs (its owner where the file ends before its name), what comes before that record
// loads as the demo's level holds it, and nothing loads that the demo's level does not hold:
// nothing read out of another record's bytes, no item kept with fields an end left empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/startup_fixture.h"
#include "framework/log.h"
#include "platform/system/byte_order.h"
#include "tools/level_writer.h"
#include "world/decor.h"
#include "world/fixed_view_item.h"
#include "world/level.h"
#include "world/scene.h"
#include "world/sound_set.h"
#include "world/sprite_anim_sounds.h"
#include "world/spw_item.h"
#include "world/view_item.h"
#include "world/warp_item.h"
#include "world/zone_item.h"

#ifdef QZR_DEMO_DIR

namespace {

std::string Le32(std::uint32_t value) {
  std::string bytes;
  AppendLe32(bytes, value);
  return bytes;
}

std::string Counted(const std::string& text) {
  return Le32(static_cast<std::uint32_t>(text.size())) + text;
}

// Floats by their bits: a value read from other bytes is not "close".
std::string Bits(float value) { return std::to_string(std::bit_cast<std::uint32_t>(value)); }

std::string Sounds(const CSoundSet& set) {
  std::string text;
  for (const auto& [index, e] : set.m_Entries) {
    text += "[" + e.m_Name + " " + std::to_string(e.m_Volume) + " " + std::to_string(e.m_Pan) +
            " " + std::to_string(e.m_Pitch) + " " + std::to_string(e.m_Probability) + " " +
            std::to_string(e.m_Delay) + "]";
  }
  return text;
}

std::string SpriteText(const SpwItemLoadData& data) {
  std::ostringstream text;
  text << data.m_Name << "|" << data.m_File << "|" << data.m_Interactive << "|" << data.m_Behaviour
       << "|" << data.m_InitialAnimation;
  for (const auto& [name, a] : data.m_Animations) {
    text << "|" << name << " " << a.m_Default << a.m_HasStart << a.m_HasLoop << a.m_HasEnd << " "
         << a.m_StartFirst << " " << a.m_StartLast << " " << a.m_LoopFirst << " " << a.m_LoopLast
         << " " << a.m_LoopCount << " " << a.m_EndFirst << " " << a.m_EndLast << " "
         << a.m_NotifyStart << a.m_NotifyLoop << a.m_NotifyEnd;
    if (const CSpriteAnimSounds* s = a.m_Sounds) {
      text << " sounds " << s->m_Volume << " " << s->m_Pitch << " " << s->m_Probability << " "
           << Bits(s->m_MinDistance) << " " << Bits(s->m_MaxDistance) << " " << s->m_Delay << " "
           << s->PlaysOnce();
      for (const std::string& sound : s->Names()) text << " " << sound;
    }
  }
  for (const SpwTransition& t : data.m_Transitions) {
    text << "|" << (t.m_Source != nullptr ? *t.m_Source : "") << ">" << t.m_Target << " "
         << t.m_Probability << " " << t.m_Delay;
  }
  return text.str();
}

// An item record as its type's loader read it.
std::string ItemText(const ItemRecord& record) {
  std::string text =
      record.m_TypeName + " " + record.m_Name + " " + std::to_string(record.m_PayloadSize) + ": ";
  const void* loaded = record.m_LoadedRecord;
  if (loaded == nullptr) return text + "nothing";
  if (record.m_TypeName == "CZoneItem") {
    const auto& zone = *static_cast<const CZoneItem::LoadedRecord*>(loaded);
    text += zone.m_Name;
    for (const C3DVector& point : zone.m_Quad)
      text += " " + Bits(point.x) + " " + Bits(point.y) + " " + Bits(point.z);
    return text + "|" + zone.m_Decor + "|" + zone.m_Scene + "|" + zone.m_View + "|" +
           std::to_string(zone.m_Transition) + "|" + zone.m_Video + "|" + zone.m_ApproachView;
  }
  if (record.m_TypeName == "CViewItem") {
    const auto& view = *static_cast<const CViewItem::LoadedRecord*>(loaded);
    const CQuaternion& q = view.m_Orientation;
    const C3DVector& p = view.m_Position;
    for (float value : {q.x, q.y, q.z, q.w, p.x, p.y, p.z, view.m_Fov}) text += Bits(value) + " ";
    return text + view.m_Name;
  }
  if (record.m_TypeName == "CWarpItem") {
    const auto& warp = *static_cast<const CWarpItem::LoadedRecord*>(loaded);
    return text + warp.m_Name + "|" + warp.m_File;
  }
  if (record.m_TypeName == "CFixedViewItem") {
    const auto& fixed = *static_cast<const CFixedViewItem::LoadedRecord*>(loaded);
    return text + fixed.m_Name + "|" + fixed.m_Picture + "|" + fixed.m_Unused;
  }
  if (record.m_TypeName == "CSpwItem") {
    return text + SpriteText(*static_cast<const SpwItemLoadData*>(loaded));
  }
  return text + "of an unknown type";
}

// The bytes of an ambience record: its names are lowered as they load, which keeps their length.
std::size_t SoundSetBytes(const CSoundSet& set) {
  SoundSetFixture fixture;
  for (const auto& [index, e] : set.m_Entries) fixture.entries.push_back({e.m_Name});
  return BuildSoundSet(fixture).size();
}

std::string ItemKey(const std::string& scene, std::size_t index) {
  return "item " + scene + " " + std::to_string(index);
}

// What a loaded level holds, by record: "level", "decor", "scene S", "item S i", "ambience S"
// and "decor end" (its ambience and ".db" name). An ambience with no sound, or a decor's end with
// nothing, holds nothing and is left out.
std::map<std::string, std::string> Contents(const CLevel& level) {
  std::map<std::string, std::string> contents;
  contents["level"] = level.GetName();
  bool first = true;
  for (const auto& [decorName, decor] : level.Decors()) {
    if (!first) {
      contents["another decor " + decorName] = decorName;
      continue;
    }
    first = false;
    contents["decor"] = decorName;
    const std::string end = Sounds(decor->m_SoundSet) + "|" + decor->GetFrameDatabaseName();
    if (end != "|") contents["decor end"] = end;
    for (const auto& [sceneName, scene] : decor->Scenes()) {
      contents["scene " + sceneName] = std::to_string(scene->m_Kind) + "|" +
                                       scene->GetScriptFile() + "|" + Bits(scene->GetValue());
      const std::string sounds = Sounds(scene->m_SoundSet);
      if (!sounds.empty()) contents["ambience " + sceneName] = sounds;
      for (std::size_t i = 0; i < scene->Records().size(); ++i)
        contents[ItemKey(sceneName, i)] = ItemText(*scene->Records()[i]);
    }
  }
  return contents;
}

// One record, or the part of one, of the demo's level: which bytes hold it, and what a line
// says of it (its owner's name where the file ends before its own).
struct Entry {
  std::string key;
  std::size_t start = 0;
  std::size_t nameEnd = 0;  // the end of its name's bytes; 0: it is named by its owner alone
  std::size_t end = 0;
  std::string named;  // "scene 'Warp_1'", or empty: the file names it
  std::string owner;  // what names it while its name is not in the file
  bool item = false;
};

class LevelVariantsTest : public startuptest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ResetSoundOwners();
    // Each scene's script is a table made once by the main script, its file empty: the level's
    // records are what is read, and a scene costs no script of its own to read.
    std::string tables = "MainRan = 1\n";
    for (const auto& script :
         std::filesystem::directory_iterator(std::string(QZR_DEMO_DIR) + "/data/CMN/CMN/Scp")) {
      std::string table = script.path().stem().string();
      for (char& c : table) c = char(std::toupper(static_cast<unsigned char>(c)));
      if (table == "GLOBAL" || table == "INTERFACE") continue;
      tables += table + " = {}\nfunction " + table + ".UnInitialize() end\n";
      WriteData("CMN/CMN/Scp/" + script.path().filename().string(), "");
    }
    WriteData("CMN/CMN/Scp/Global.scp", tables);
    CreatedCore();
    // The lines are read where the debugger would hear them; report.log takes none.
    ASSERT_TRUE(OpenLog(nullptr, false, true));
    CItem::ResetLoaders();
    ASSERT_TRUE(CWarpItem::Register() && CSpwItem::Register() && CZoneItem::Register() &&
                CViewItem::Register() && CFixedViewItem::Register());
    std::ifstream file(std::string(QZR_DEMO_DIR) + "/data/CMN/CMN/Lvl/Demo.lvl", std::ios::binary);
    m_Demo.assign(std::istreambuf_iterator<char>(file), {});
    // The level goes where the file manager looks first: found at its first attempt.
    m_Level = std::string("LOC/") + m_Core->Files().GetLanguageFolder() +
              m_Core->Files().GetSetFolder() + "lvl/test.lvl";
    std::replace(m_Level.begin(), m_Level.end(), '\\', '/');
    WriteData(m_Level, "");
  }
  void TearDown() override {
    ResetSoundOwners();
    CoreTest::TearDown();
  }

  struct Load {
    bool read = false;
    std::map<std::string, std::string> contents;  // empty when refused
    std::vector<std::string> lines;               // the lines that name the file
  };
  // Writes the level file over the last one without emptying it first: a file emptied and
  // written again is flushed to the disk when it closes, which would cost more than its reading.
  void Overwrite(const std::string& bytes) {
    const std::string path = DataRoot() + m_Level;
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fflush(file);
    EXPECT_EQ(ftruncate(fileno(file), off_t(bytes.size())), 0);
    std::fclose(file);
  }

  Load Read(const std::string& bytes) {
    m_Debugger.clear();
    Overwrite(bytes);
    Load load;
    std::string name;
    CLevel* made = nullptr;
    load.read = CLevel::Create("Lvl\\Test.lvl", name, made);
    std::unique_ptr<CLevel> level(made);
    if (load.read) load.contents = Contents(*level);
    level.reset();
    std::istringstream log(Log());
    for (std::string line; std::getline(log, line);) {
      if (line.find("Lvl\\Test.lvl") != std::string::npos) load.lines.push_back(line);
    }
    return load;
  }

  // The demo's records in file order, found in its bytes by their leading fields.
  std::vector<Entry> Layout(const CLevel& level) {
    std::vector<Entry> entries;
    const std::string& bytes = m_Demo;
    Entry head{"level", 0, 0, 4 + level.GetName().size() + 4};
    entries.push_back(head);
    EXPECT_EQ(level.Decors().size(), 1u);
    const auto& [decorName, decor] = *level.Decors().begin();
    const std::string decorNamed = "decor '" + decorName + "'";
    const std::size_t decorStart = head.end;
    entries.push_back({"decor", decorStart, decorStart + 4 + decorName.size(),
                       decorStart + 4 + decorName.size() + 4, decorNamed, ""});
    std::vector<std::pair<std::size_t, const CScene*>> scenes;
    for (const auto& [sceneName, scene] : decor->Scenes()) {
      const std::string leading = Le32(std::uint32_t(scene->m_Kind)) + Counted(sceneName) +
                                  Counted(scene->GetScriptFile()) +
                                  Le32(std::bit_cast<std::uint32_t>(scene->GetValue())) +
                                  Le32(std::uint32_t(scene->Records().size()));
      const std::size_t at = bytes.find(leading, entries.back().end);
      EXPECT_NE(at, std::string::npos) << sceneName;
      scenes.emplace_back(at, scene.get());
    }
    std::sort(scenes.begin(), scenes.end());
    const std::size_t decorEnd = bytes.size() -
                                 BuildLevelString(decor->GetFrameDatabaseName()).size() -
                                 SoundSetBytes(decor->m_SoundSet);
    for (std::size_t s = 0; s < scenes.size(); ++s) {
      const auto [start, scene] = scenes[s];
      const std::string& name = scene->GetName();
      const std::string named = "scene '" + name + "'";
      const std::size_t headEnd =
          start + 4 + 4 + name.size() + 4 + scene->GetScriptFile().size() + 4 + 4;
      entries.push_back(
          {"scene " + name, start, start + 4 + 4 + name.size(), headEnd, named, decorNamed});
      std::size_t at = headEnd;
      for (std::size_t i = 0; i < scene->Records().size(); ++i) {
        const ItemRecord& record = *scene->Records()[i];
        const std::string leading = Counted(record.m_Name) + Counted(record.m_TypeName) +
                                    Le32(std::uint32_t(record.m_PayloadSize));
        EXPECT_EQ(bytes.compare(at, leading.size(), leading), 0) << ItemKey(name, i);
        Entry item{ItemKey(name, i),
                   at,
                   at + 4 + record.m_Name.size(),
                   at + leading.size() + std::size_t(record.m_PayloadSize),
                   named,
                   named};
        item.item = true;
        entries.push_back(item);
        at = item.end;
      }
      const std::size_t next = s + 1 < scenes.size() ? scenes[s + 1].first : decorEnd;
      if (next > at) entries.push_back({"ambience " + name, at, 0, next, named, named});
    }
    entries.push_back({"decor end", decorEnd, 0, bytes.size(), decorNamed, decorNamed});
    // The records cover the file, each byte once.
    for (std::size_t i = 1; i < entries.size(); ++i)
      EXPECT_EQ(entries[i].start, entries[i - 1].end) << entries[i].key;
    EXPECT_EQ(entries.back().end, bytes.size());
    return entries;
  }

  // The rule for one variant whose first byte unlike the demo's level lies in `fault`: one line
  // names the file and the record (`names`); before the record, the demo's contents; the record
  // itself kept only when it is no item; after it, nothing but what the demo holds there.
  void Check(const std::string& what, const Load& load, const std::vector<Entry>& entries,
             std::size_t fault, const std::vector<std::string>& names) {
    SCOPED_TRACE(what);
    ASSERT_EQ(load.lines.size(), 1u) << Log();
    for (const std::string& name : names)
      EXPECT_NE(load.lines[0].find(name), std::string::npos) << load.lines[0];
    if (!load.read) return;
    for (const auto& [key, value] : load.contents) {
      const auto honest = m_Honest.find(key);
      ASSERT_NE(honest, m_Honest.end())
          << "a record the level does not hold: " << key << " " << value;
      if (key != entries[fault].key) EXPECT_EQ(value, honest->second) << key;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      const auto loaded = load.contents.find(e.key);
      if (i < fault) {
        const auto honest = m_Honest.find(e.key);
        if (honest != m_Honest.end()) EXPECT_NE(loaded, load.contents.end()) << e.key;
      } else if (i == fault && e.item) {
        EXPECT_EQ(loaded, load.contents.end()) << "an item an end cut, kept: " << e.key;
      }
    }
  }

  // Whether a level cut at `cut`, in entries[fault], loads what comes before the cut. A cut in
  // the level's or the decor's first fields leaves a decor count or a scene count unread: none
  // counted. Every scene the decor counts is read, so a cut before the last scene refuses the
  // level, as does one in a scene's fields before its item count, and a cut that leaves fewer
  // bytes than the scene's items take but the last (each item's two lengths and size, 12 bytes).
  static bool CutLoads(const std::vector<Entry>& entries, std::size_t fault, std::size_t cut) {
    const std::string& key = entries[fault].key;
    if (key == "level" || key == "decor" || key == "decor end") return true;
    std::size_t scene = fault;
    while (entries[scene].key.rfind("scene ", 0) != 0) --scene;
    for (std::size_t j = fault + 1; j < entries.size(); ++j) {
      if (entries[j].key.rfind("scene ", 0) == 0) return false;
    }
    const std::size_t countEnd = entries[scene].end;
    if (cut < countEnd) return scene == fault && cut >= countEnd - 4;
    std::size_t items = 0;
    while (scene + 1 + items < entries.size() && entries[scene + 1 + items].item) ++items;
    return items == 0 || cut - countEnd >= 12 * (items - 1);
  }

  std::string m_Demo;
  std::string m_Level;  // where the level's file is written, under the data root
  std::map<std::string, std::string> m_Honest;
};

TEST_F(LevelVariantsTest, EveryCutAndEveryPayloadSizeLoadsTheLevelOrSaysWhere) {
  ASSERT_GT(m_Demo.size(), 1000u) << "the demo's level, as the build makes it";
  const Load honest = Read(m_Demo);
  ASSERT_TRUE(honest.read) << Log();
  EXPECT_TRUE(honest.lines.empty()) << honest.lines[0];
  m_Honest = honest.contents;
  std::string name;
  CLevel* made = nullptr;
  ASSERT_TRUE(CLevel::Create("Lvl\\Test.lvl", name, made));
  const std::unique_ptr<CLevel> level(made);
  const std::vector<Entry> entries = Layout(*level);
  if (HasFailure()) return;

  // An empty file is an empty level: nothing in it was cut.
  const Load empty = Read("");
  EXPECT_TRUE(empty.read);
  EXPECT_TRUE(empty.lines.empty());
  std::size_t fault = 0;
  for (std::size_t cut = 1; cut < m_Demo.size(); ++cut) {
    while (entries[fault].end <= cut) ++fault;
    const Entry& e = entries[fault];
    const bool known = e.nameEnd != 0 && cut >= e.nameEnd;
    std::vector<std::string> names = {known ? e.named : e.owner};
    const std::string what = "cut at " + std::to_string(cut) + " in " + e.key;
    const Load load = Read(m_Demo.substr(0, cut));
    EXPECT_EQ(load.read, CutLoads(entries, fault, cut)) << what;
    Check(what, load, entries, fault, names);
    if (HasFailure()) return;
  }

  // Each item's payload size, rewritten.
  const auto* demo = reinterpret_cast<const std::uint8_t*>(m_Demo.data());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (!e.item) continue;
    const std::size_t at = e.nameEnd + 4 + ReadLe32(demo + e.nameEnd);
    const std::int64_t stated = ReadLe32(demo + at);
    std::vector<std::int64_t> sizes = {INT32_MIN, 1 << 16, 1 << 24, INT32_MAX,
                                       std::int64_t(m_Demo.size())};
    for (std::int64_t size = -1; size <= stated + 8; ++size) sizes.push_back(size);
    const std::string itemName = m_Demo.substr(e.start + 4, e.nameEnd - e.start - 4);
    for (const std::int64_t size : sizes) {
      if (size == stated) continue;
      std::string bytes = m_Demo;
      WriteLe32(reinterpret_cast<std::uint8_t*>(bytes.data() + at), std::uint32_t(size));
      const std::string what = e.key + " stating " + std::to_string(size) + " bytes";
      const Load load = Read(bytes);
      // Past its stated size or short of it, the loader reads what the file holds: the two
      // claims differ, and nothing after the record can be placed.
      EXPECT_FALSE(load.read) << what;
      Check(what, load, entries, i, {e.named, "'" + itemName + "'"});
      if (HasFailure()) return;
    }
  }
}

}  // namespace

#endif
