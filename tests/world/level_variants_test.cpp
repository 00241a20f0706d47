// The demo's level as the build makes it, and every file made from it by cutting it at a byte, by
// rewriting one of its count or length fields (each over -1 to its value + 8, and values far past
// the file) or by writing one of its records twice: each loads as a reading of the file made from
// its format alone, here in the test, reads it, or lines name the file where the two part, the
// first naming the record where the reading first parts from the file. The cuts are held as well
// to the rule that what comes before the cut loads as the demo's level holds it, and nothing loads
// that the demo's level does not hold.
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
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/startup_fixture.h"
#include "framework/log.h"
#include "platform/system/byte_order.h"
#include "tools/level_writer.h"
#include "world/decor.h"
#include "world/fixed_view_item.h"
#include "world/fixed_view_item_record.h"
#include "world/level.h"
#include "world/scene.h"
#include "world/sound_set.h"
#include "world/sprite_anim_sounds.h"
#include "world/spw_item.h"
#include "world/spw_item_record.h"
#include "world/view_item.h"
#include "world/view_item_record.h"
#include "world/warp_item.h"
#include "world/warp_item_record.h"
#include "world/zone_item.h"
#include "world/zone_item_record.h"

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
  for (const auto& e : set.m_Entries) {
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
  CLoadedRecord* loaded = record.m_LoadedRecord.get();
  if (loaded == nullptr) return text + "nothing";
  if (record.m_TypeName == "CZoneItem") {
    const auto& zone = *loaded->Get<CZoneItem::LoadedRecord>();
    text += zone.m_Name;
    for (const C3DVector& point : zone.m_Quad)
      text += " " + Bits(point.x) + " " + Bits(point.y) + " " + Bits(point.z);
    return text + "|" + zone.m_Decor + "|" + zone.m_Scene + "|" + zone.m_View + "|" +
           std::to_string(zone.m_Transition) + "|" + zone.m_Video + "|" + zone.m_ApproachView;
  }
  if (record.m_TypeName == "CViewItem") {
    const auto& view = *loaded->Get<CViewItem::LoadedRecord>();
    const CQuaternion& q = view.m_Orientation;
    const C3DVector& p = view.m_Position;
    for (float value : {q.x, q.y, q.z, q.w, p.x, p.y, p.z, view.m_Fov}) text += Bits(value) + " ";
    return text + view.m_Name;
  }
  if (record.m_TypeName == "CWarpItem") {
    const auto& warp = *loaded->Get<CWarpItem::LoadedRecord>();
    return text + warp.m_Name + "|" + warp.m_File;
  }
  if (record.m_TypeName == "CFixedViewItem") {
    const auto& fixed = *loaded->Get<CFixedViewItem::LoadedRecord>();
    return text + fixed.m_Name + "|" + fixed.m_Picture + "|" + fixed.m_Unused;
  }
  if (record.m_TypeName == "CSpwItem") {
    return text + SpriteText(*loaded->Get<SpwItemLoadData>());
  }
  return text + "of an unknown type";
}

// The bytes of an ambience record: its names are lowered as they load, which keeps their length.
std::size_t SoundSetBytes(const CSoundSet& set) {
  SoundSetFixture fixture;
  for (const auto& e : set.m_Entries) fixture.entries.push_back({e.m_Name});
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

// A reading of a level file from its format alone: the level, its decors, scenes, items and
// ambiences as the records read one after the other, each value that the file ends before not
// read, and what the readers make of what they read (an item kept only when its payload reads
// before the file's end, a scene only with its value, a second decor or scene of one name
// refusing the level). A registered type's payload is read by its type's fields; a sprite's,
// whose fields are many, is known by its bytes in the demo's level. Where the reading and the
// file first part, the names a line must give. A record its owner refuses (a name written twice,
// a scene whose script cannot be made) is said by the owner's own lines, which name no file.
class ReferenceReading {
 public:
  struct Field {
    std::size_t at;
    std::int64_t value;
    std::string what;
  };
  struct Record {
    std::size_t start, end;
    std::size_t countAt;  // the count that claims it
    std::string what;
  };
  // A sprite's payload in the demo: its bytes and what it loads as.
  struct KnownPayload {
    std::string bytes;
    std::string text;
  };

  ReferenceReading(const std::string& bytes, const std::map<std::size_t, KnownPayload>& sprites,
                   const std::set<std::string>& scripts)
      : m_Bytes(bytes), m_Sprites(sprites), m_Scripts(scripts) {}

  bool read = true;
  bool unmodelled = false;
  std::map<std::string, std::string> contents;
  bool faulted = false;            // the reading parts from the file: a line says where
  std::vector<std::string> where;  // what that line holds
  std::vector<Field> fields;       // every count and length, in file order
  std::vector<Record> records;     // every record a count claims
  std::map<std::size_t, std::pair<std::string, std::size_t>> payloads;  // start: type, length

  void Level() {
    if (m_Bytes.empty()) return;  // an empty level: nothing in it was cut
    const std::string name = String("level name");
    const std::size_t countAt = m_At;
    const std::uint32_t decors = U32("decor count");
    std::map<std::string, std::map<std::string, std::string>> held;
    // A decor the file ends before reads as values of 0: a decor of no name and nothing in it.
    for (std::uint32_t i = 0; i < decors; ++i) {
      m_Count = {"decor", Of(i, decors)};
      const std::size_t start = m_At;
      std::string decorName;
      std::map<std::string, std::string> mine;
      if (!Decor(decorName, mine)) return Refuse();
      records.push_back({start, m_At, countAt, "decor '" + decorName + "'"});
      if (!held.emplace(decorName, std::move(mine)).second) return Refuse();
    }
    if (!m_Cut && m_At < m_Bytes.size()) {
      Fault({"lecture finie a l'octet " + std::to_string(m_At) + " sur " +
             std::to_string(m_Bytes.size())});
    }
    // The first decor by name is held whole, the others by their names.
    contents["level"] = name;
    for (const auto& [decorName, mine] : held) {
      if (decorName == held.begin()->first) {
        contents.insert(mine.begin(), mine.end());
      } else {
        contents["another decor " + decorName] = decorName;
      }
    }
  }

 private:
  // A text as a line prints it: up to its first zero byte.
  static std::string Printed(const std::string& text) { return text.substr(0, text.find('\0')); }
  static std::string Of(std::uint32_t i, std::uint32_t n) {
    return std::to_string(std::uint64_t(i) + 1) + " sur " + std::to_string(n);
  }
  void Refuse() {
    read = false;
    contents.clear();
  }
  void Fault(std::vector<std::string> names) {
    if (faulted) return;
    faulted = true;
    where = std::move(names);
  }
  // The file's end cut what was read: it is said with the innermost record named and the count
  // that led there.
  void CutHere() {
    if (!m_Cut) {
      std::vector<std::string> names;
      if (!m_Named.empty()) names.push_back(m_Named);
      if (!m_Count.second.empty()) names.push_back(m_Count.second);
      Fault(names);
    }
    m_Cut = true;
    m_At = m_Bytes.size();
  }
  bool More() {
    if (m_Cut) return false;
    if (m_At >= m_Bytes.size()) {
      CutHere();
      return false;
    }
    return true;
  }
  bool Word(std::uint32_t& word) {
    if (m_Cut || m_Bytes.size() - m_At < 4) {
      CutHere();
      return false;
    }
    word = ReadLe32(reinterpret_cast<const std::uint8_t*>(m_Bytes.data() + m_At));
    m_At += 4;
    return true;
  }
  std::uint32_t U32(const std::string& what) {
    const std::size_t at = m_At;
    std::uint32_t word = 0;
    if (Word(word) && !what.empty()) fields.push_back({at, std::int64_t(word), what});
    return word;
  }
  std::int32_t I32() {
    std::uint32_t word = 0;
    Word(word);
    return std::int32_t(word);
  }
  // A counted string; `zero`: the text ends at its first zero byte.
  std::string String(const std::string& what, bool zero = true) {
    const std::size_t at = m_At;
    std::uint32_t word = 0;
    if (!Word(word)) return "";
    const std::int32_t count = std::int32_t(word);
    if (!what.empty()) fields.push_back({at, count, what});
    if (count < 1) return "";
    if (std::uint64_t(count) > m_Bytes.size() - m_At) {
      CutHere();
      return "";
    }
    if (count > 65535) unmodelled = true;
    std::string text = m_Bytes.substr(m_At, std::size_t(count));
    m_At += std::size_t(count);
    if (zero) text = text.substr(0, text.find('\0'));
    return text;
  }
  std::string Sounds(const std::string& owner) {
    const std::size_t countAt = m_At;
    const std::uint32_t count = U32(owner + " ambience count");
    std::string text;
    const auto outer = m_Count;
    for (std::uint32_t i = 0; i < count; ++i) {
      m_Count = {"son", "son " + Of(i, count)};
      if (!More()) break;
      const std::size_t start = m_At;
      std::string name = String(owner + " sound name");
      for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
      std::int32_t values[5] = {100, 0, 0, 100, 0};
      for (std::int32_t& value : values) {
        std::uint32_t word = 0;
        if (Word(word)) value = std::int32_t(word);
      }
      text += "[" + name;
      for (std::int32_t value : values) text += " " + std::to_string(value);
      text += "]";
      records.push_back({start, m_At, countAt, owner + " sound " + std::to_string(i)});
    }
    m_Count = outer;
    return text;
  }
  bool Decor(std::string& name, std::map<std::string, std::string>& held) {
    const std::string outerNamed = m_Named;
    m_Named = "decor ''";
    name = String("decor name");
    m_Named = "decor '" + name + "'";
    const std::size_t countAt = m_At;
    const std::uint32_t scenes = U32("scene count");
    std::set<std::string> sceneNames;
    const auto outerCount = m_Count;
    for (std::uint32_t i = 0; i < scenes; ++i) {
      m_Count = {"scene", Of(i, scenes)};
      const std::size_t start = m_At;
      std::string sceneName;
      if (!Scene(sceneName, held)) return false;
      records.push_back({start, m_At, countAt, "scene '" + sceneName + "'"});
      if (!sceneNames.insert(sceneName).second) return false;
    }
    m_Count = outerCount;
    const std::string sounds = Sounds("decor");
    const std::string database = String("db name");
    held["decor"] = name;
    if (sounds + "|" + database != "|") held["decor end"] = sounds + "|" + database;
    m_Named = outerNamed;
    return true;
  }
  bool Scene(std::string& name, std::map<std::string, std::string>& held) {
    const std::string outerNamed = m_Named;
    m_Named = "scene ''";
    std::uint32_t word = 0;
    if (!Word(word)) return false;
    const std::int32_t type = std::int32_t(word);
    name = String("scene name");
    m_Named = "scene '" + name + "'";
    const std::string script = String("script name");
    std::uint32_t bits = 0;
    if (!Word(bits)) return false;
    float value = std::bit_cast<float>(bits);
    if (!(value >= 0.0f)) value = 0.0f;
    std::string lowered = script;
    for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!script.empty() && m_Scripts.count(lowered) == 0) return false;
    std::map<std::string, std::string> mine;
    mine["scene " + name] = std::to_string(type) + "|" + script + "|" +
                            std::to_string(std::bit_cast<std::uint32_t>(value));
    const std::size_t countAt = m_At;
    const std::uint32_t count = U32("item count");
    const auto outerCount = m_Count;
    std::size_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      m_Count = {"item", "item " + Of(i, count)};
      if (!More()) break;
      const std::size_t start = m_At;
      std::string text;
      const int item = Item(text);
      if (item < 0) return false;  // lost
      records.push_back({start, m_At, countAt, "item " + std::to_string(i) + " of " + name});
      if (item == 1) mine["item " + name + " " + std::to_string(kept++)] = text;
    }
    m_Count = outerCount;
    if (type != 1) {
      const std::string sounds = Sounds("scene");
      if (!sounds.empty()) mine["ambience " + name] = sounds;
    }
    for (auto& [key, value] : mine) held[key] = value;
    m_Named = outerNamed;
    return true;
  }
  // 1 kept, 0 left out, -1 nothing after it can be placed.
  int Item(std::string& text) {
    const std::string name = String("item name length", false);
    if (m_Cut) {
      Fault({"item '" + Printed(name) + "'", m_Count.second});
      return 0;
    }
    const std::string named = "item '" + Printed(name) + "'";
    const std::string type = String("item type length", false);
    if (m_Cut) {
      Fault({named, m_Count.second});
      return 0;
    }
    const std::size_t sizeAt = m_At;
    const std::int32_t size = I32();
    if (m_Cut) {
      Fault({named, m_Count.second});
      return 0;
    }
    fields.push_back({sizeAt, size, "payload size"});
    static const std::set<std::string> registered = {"CWarpItem", "CViewItem", "CZoneItem",
                                                     "CFixedViewItem", "CSpwItem"};
    if (registered.count(type) == 0) {
      Fault({named, Printed(type)});
      if (size < 0) return -1;
      if (std::uint64_t(size) > m_Bytes.size() - m_At) {
        faulted = true;  // said in the type's line
        CutHere();
        return 0;
      }
      m_At += std::size_t(size);
      return 0;
    }
    const std::size_t start = m_At;
    const std::string loaded = Payload(type);
    if (m_Cut) {
      Fault({named});
      return 0;
    }
    payloads[start] = {type, m_At - start};
    if (std::int64_t(m_At - start) != size)
      Fault({named, std::to_string(m_At - start) + " octets lus"});
    text = type + " " + name + " " + std::to_string(size) + ": " + loaded;
    return 1;
  }
  std::string Float() {
    std::uint32_t word = 0;
    Word(word);
    return std::to_string(word);
  }
  std::string Payload(const std::string& type) {
    if (type == "CWarpItem") {
      const std::string name = String("warp name");
      return name + "|" + String("warp file");
    }
    if (type == "CFixedViewItem") {
      const std::string name = String("fixed view name");
      const std::string picture = String("fixed view picture");
      return name + "|" + picture + "|" + String("fixed view third name");
    }
    if (type == "CViewItem") {
      const std::string name = String("view name");
      std::string text;
      for (int i = 0; i < 8; ++i) text += Float() + " ";
      return text + name;
    }
    if (type == "CZoneItem") {
      std::string text = String("zone name");
      for (int i = 0; i < 12; ++i) text += " " + Float();
      for (const char* what : {"zone decor", "zone scene", "zone view"}) text += "|" + String(what);
      std::uint8_t transition = 0;
      if (m_Bytes.size() - m_At < 1) {
        CutHere();
      } else {
        transition = std::uint8_t(m_Bytes[m_At++]);
      }
      text += "|" + std::to_string(transition);
      std::string video, approach;
      if (transition != 0) {
        video = String("zone movie");
        approach = String("zone approach view");
      }
      return text + "|" + video + "|" + approach;
    }
    // A sprite, known by its bytes wherever they stand.
    for (const auto& [start, known] : m_Sprites) {
      const std::string& bytes = known.bytes;
      const std::size_t left = m_Bytes.size() - m_At;
      if (left < bytes.size() && bytes.compare(0, left, m_Bytes, m_At, left) == 0) {
        CutHere();  // the file ends inside the sprite's payload
        return "";
      }
      if (m_Bytes.compare(m_At, bytes.size(), bytes) == 0) {
        m_At += bytes.size();
        return known.text;
      }
    }
    unmodelled = true;
    return "";
  }

  const std::string& m_Bytes;
  const std::map<std::size_t, KnownPayload>& m_Sprites;
  const std::set<std::string>& m_Scripts;
  std::size_t m_At = 0;
  bool m_Cut = false;
  std::string m_Named;                          // the innermost record named while it is read
  std::pair<std::string, std::string> m_Count;  // the innermost count: kind, "2 sur 7"
};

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
      std::string lowered = "scp\\" + script.path().filename().string();
      for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
      m_Scripts.insert(lowered);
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
    Entry head{"level", 0, 0, 4 + level.GetName().size() + 4, "", ""};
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
      if (key != entries[fault].key) {
        EXPECT_EQ(value, honest->second) << key;
      }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      const auto loaded = load.contents.find(e.key);
      if (i < fault) {
        const auto honest = m_Honest.find(e.key);
        if (honest != m_Honest.end()) {
          EXPECT_NE(loaded, load.contents.end()) << e.key;
        }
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
    return true;
  }

  // The reading of `bytes` from the format, its sprites known by the demo's bytes.
  ReferenceReading Reference(const std::string& bytes) const {
    ReferenceReading reading(bytes, m_Sprites, m_Scripts);
    reading.Level();
    return reading;
  }

  // A variant loads as the reference reads it; where the reading parts from the file, the first
  // line naming the file names where.
  void Judge(const std::string& what, const Load& load, const ReferenceReading& reference) {
    SCOPED_TRACE(what);
    if (reference.unmodelled) {
      ++m_Unmodelled;
      return;
    }
    EXPECT_EQ(load.read, reference.read) << Log();
    if (!reference.faulted) {
      EXPECT_TRUE(load.lines.empty()) << load.lines[0];
    } else {
      ASSERT_FALSE(load.lines.empty()) << Log();
      for (const std::string& name : reference.where) {
        EXPECT_NE(load.lines[0].find(name), std::string::npos) << load.lines[0] << " | " << name;
      }
    }
    if (load.read) {
      EXPECT_EQ(load.contents, reference.contents);
    }
  }

  std::string m_Demo;
  std::string m_Level;  // where the level's file is written, under the data root
  std::map<std::string, std::string> m_Honest;
  std::map<std::size_t, ReferenceReading::KnownPayload> m_Sprites;
  std::set<std::string> m_Scripts;  // the scripts a scene can make, lower-cased
  std::size_t m_Unmodelled = 0;     // variants whose sprite payload is read from other bytes
};

TEST_F(LevelVariantsTest, EveryCutCountLengthAndRecordWrittenTwiceLoadsAsTheFileReads) {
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
  // The sprites' payloads, known by their bytes and what they load as.
  for (const Entry& e : entries) {
    const auto text = m_Honest.find(e.key);
    if (!e.item || text == m_Honest.end() || text->second.rfind("CSpwItem ", 0) != 0) continue;
    const auto* demo = reinterpret_cast<const std::uint8_t*>(m_Demo.data());
    const std::size_t sizeAt = e.nameEnd + 4 + ReadLe32(demo + e.nameEnd);
    const std::size_t start = sizeAt + 4;
    m_Sprites[start] = {m_Demo.substr(start, e.end - start),
                        text->second.substr(text->second.find(": ") + 2)};
  }
  const ReferenceReading demo = Reference(m_Demo);
  ASSERT_FALSE(demo.unmodelled);
  ASSERT_FALSE(demo.faulted) << demo.where[0];
  ASSERT_EQ(demo.contents, m_Honest) << "the reference reads the demo's level as the game does";

  // An empty file is an empty level: nothing in it was cut.
  const Load empty = Read("");
  EXPECT_TRUE(empty.read);
  EXPECT_TRUE(empty.lines.empty());
  std::size_t variants = 0;
  std::size_t fault = 0;
  for (std::size_t cut = 1; cut < m_Demo.size(); ++cut) {
    while (entries[fault].end <= cut) ++fault;
    const Entry& e = entries[fault];
    const bool known = e.nameEnd != 0 && cut >= e.nameEnd;
    std::vector<std::string> names = {known ? e.named : e.owner};
    const std::string what = "cut at " + std::to_string(cut) + " in " + e.key;
    const std::string bytes = m_Demo.substr(0, cut);
    const Load load = Read(bytes);
    ++variants;
    EXPECT_EQ(load.read, CutLoads(entries, fault, cut)) << what;
    Check(what, load, entries, fault, names);
    Judge(what, load, Reference(bytes));
    if (HasFailure()) return;
  }

  // Every count and length, and every payload size, rewritten.
  for (const ReferenceReading::Field& field : demo.fields) {
    std::vector<std::int64_t> values = {INT32_MIN, 1 << 16, 1 << 24, INT32_MAX,
                                        std::int64_t(m_Demo.size())};
    for (std::int64_t value = -1; value <= field.value + 8; ++value) values.push_back(value);
    for (const std::int64_t value : values) {
      if (value == field.value) continue;
      std::string bytes = m_Demo;
      WriteLe32(reinterpret_cast<std::uint8_t*>(bytes.data() + field.at), std::uint32_t(value));
      const std::string what =
          field.what + " at " + std::to_string(field.at) + " stating " + std::to_string(value);
      ++variants;
      Judge(what, Read(bytes), Reference(bytes));
      if (HasFailure()) return;
    }
  }

  // Every record written twice, its count telling both or the first alone.
  for (const ReferenceReading::Record& record : demo.records) {
    for (const bool counted : {true, false}) {
      std::string bytes = m_Demo;
      bytes.insert(record.end, m_Demo.substr(record.start, record.end - record.start));
      if (counted) {
        auto* count = reinterpret_cast<std::uint8_t*>(bytes.data() + record.countAt);
        WriteLe32(count, ReadLe32(count) + 1);
      }
      const std::string what = record.what + " written twice" + (counted ? ", counted" : "");
      ++variants;
      Judge(what, Read(bytes), Reference(bytes));
      if (HasFailure()) return;
    }
  }
  RecordProperty("variants", std::to_string(variants));
  // The reference knows the demo's sprite by its bytes alone: every variant met it there.
  EXPECT_EQ(m_Unmodelled, 0u);
}

}  // namespace

#endif
