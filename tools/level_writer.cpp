/*
 * Serialises level fixtures depth first: a level holds its decors; a decor holds its scenes, sound
 * set and database name; a scene holds its items and, unless its type is 1, its sound set. Each
 * count and string length comes from the fixture's override when one is set and from the actual
 * contents otherwise, while the contents are always written in full. Item payloads come from Walk
 * functions driving CLevelFieldWriter, which writes each field in the same little-endian bytes the
 * level builders use.
 */
#include "tools/level_writer.h"

#include <bit>

namespace {

// Low byte first, so 0x01020304 becomes bytes 04 03 02 01.
void AppendU32(std::string& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
}

void AppendI32(std::string& bytes, std::int32_t value) {
  AppendU32(bytes, static_cast<std::uint32_t>(value));
}

// An override count is written as given, even when it disagrees with the number of items that
// follow.
template <class Items>
std::uint32_t CountOf(const Items& items, const std::optional<std::uint32_t>& count) {
  return count.value_or(static_cast<std::uint32_t>(items.size()));
}

}  // namespace

std::string BuildLevelString(const LevelString& text) {
  std::string bytes;
  // With LevelString("abc", 5) the prefix says 5, but only the three bytes follow.
  AppendI32(bytes, text.count.value_or(static_cast<std::int32_t>(text.text.size())));
  return bytes + text.text;
}

std::string BuildSoundSet(const SoundSetFixture& set) {
  std::string bytes;
  AppendU32(bytes, CountOf(set.entries, set.count));
  for (const SoundEntryFixture& entry : set.entries) {
    bytes += BuildLevelString(entry.name);
    for (std::int32_t value :
         {entry.volume, entry.pan, entry.pitch, entry.probability, entry.delay}) {
      AppendI32(bytes, value);
    }
  }
  return bytes;
}

std::string BuildScene(const SceneFixture& scene) {
  std::string bytes;
  AppendI32(bytes, scene.type);
  bytes += BuildLevelString(scene.name);
  bytes += BuildLevelString(scene.script);
  // The float's bits are written unchanged, so a NaN or a negative zero reaches the file exactly
  // as given.
  AppendU32(bytes, std::bit_cast<std::uint32_t>(scene.value));
  AppendU32(bytes, CountOf(scene.items, scene.itemCount));
  for (const ItemRecordFixture& item : scene.items) bytes += BuildItemRecord(item);
  // Type 1 scenes carry no sound set, so their sounds field is ignored here.
  if (scene.type != 1) bytes += BuildSoundSet(scene.sounds);
  return bytes;
}

std::string BuildDecor(const DecorFixture& decor) {
  std::string bytes = BuildLevelString(decor.name);
  AppendU32(bytes, CountOf(decor.scenes, decor.sceneCount));
  for (const SceneFixture& scene : decor.scenes) bytes += BuildScene(scene);
  bytes += BuildSoundSet(decor.sounds);
  return bytes + BuildLevelString(decor.database);
}

std::string BuildLevel(const LevelFixture& level) {
  std::string bytes = BuildLevelString(level.name);
  AppendU32(bytes, CountOf(level.decors, level.decorCount));
  for (const DecorFixture& decor : level.decors) bytes += BuildDecor(decor);
  return bytes;
}

namespace {

// The fixtures' walker: each field written as the level file holds it.
class CLevelFieldWriter {
 public:
  explicit CLevelFieldWriter(std::string& bytes) : m_Bytes(bytes) {}

  void Text(const LevelString& text) { m_Bytes += BuildLevelString(text); }
  void I32(std::int32_t value) { AppendI32(m_Bytes, value); }
  void F32(float value) { AppendU32(m_Bytes, std::bit_cast<std::uint32_t>(value)); }
  void Flag(std::uint8_t value) { m_Bytes += static_cast<char>(value); }
  // Returns the byte it wrote, so a caller can choose later fields based on it.
  std::uint8_t Byte(std::uint8_t value) {
    m_Bytes += static_cast<char>(value);
    return value;
  }
  template <class N, class List>
  std::int64_t Count(const List& list) {
    // The override is taken in the list's own count type N and cast to 32 bits: an int32_t count
    // of -1 is written as 0xFFFFFFFF and returned as -1.
    const N count = list.count.value_or(static_cast<N>(list.size()));
    AppendU32(m_Bytes, static_cast<std::uint32_t>(count));
    return count;
  }
  // The records the list holds, whatever its count says.
  template <class List, class Walk>
  void Each(std::int64_t, const List& list, Walk walk) {
    for (const auto& element : list) walk(element);
  }
  template <class Nested, class Walk>
  void Block(const Nested& block, Walk walk) {
    walk(block);
  }

 private:
  std::string& m_Bytes;
};

template <class Record, class Walk>
std::string Written(const Record& record, Walk walk) {
  std::string bytes;
  CLevelFieldWriter writer(bytes);
  // The walk gets a writer bound to a fresh string, so each payload is built separately and
  // returned whole.
  walk(writer, record);
  return bytes;
}

}  // namespace

std::string BuildWarpItemPayload(const WarpPayloadFixture& warp) {
  return Written(warp, [](auto& writer, auto& record) { WalkWarpItem(writer, record); });
}

std::string BuildViewItemPayload(const ViewPayloadFixture& view) {
  return Written(view, [](auto& writer, auto& record) { WalkViewItem(writer, record); });
}

std::string BuildFixedViewItemPayload(const FixedViewPayloadFixture& fixed) {
  return Written(fixed, [](auto& writer, auto& record) { WalkFixedViewItem(writer, record); });
}

std::string BuildZoneItemPayload(const ZonePayloadFixture& zone) {
  return Written(zone, [](auto& writer, auto& record) { WalkZoneItem(writer, record); });
}

std::string BuildSpriteItemPayload(const SpriteItemFixture& sprite) {
  return Written(sprite, [](auto& writer, auto& record) { WalkSpriteItem(writer, record); });
}

std::array<C3DVector, 4> ZoneQuad(const std::array<float, 12>& xyz) {
  std::array<C3DVector, 4> quad;
  // Point i takes xyz[3i] through xyz[3i + 2]; for example, P2 is built from entries 6, 7 and 8.
  for (std::size_t i = 0; i < quad.size(); ++i)
    quad[i] = C3DVector(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
  return quad;
}

std::string BuildWarpItemPayload(const LevelString& name, const LevelString& panorama) {
  return BuildWarpItemPayload(WarpPayloadFixture{name, panorama});
}

std::string BuildViewItemPayload(const LevelString& name, const std::array<float, 8>& values) {
  ViewPayloadFixture view;
  view.m_Name = name;
  view.m_Orientation = CQuaternion(values[0], values[1], values[2], values[3]);
  view.m_Position = C3DVector(values[4], values[5], values[6]);
  view.m_Fov = values[7];
  return BuildViewItemPayload(view);
}

std::string BuildFixedViewItemPayload(const LevelString& name, const LevelString& picture,
                                      const LevelString& unused) {
  return BuildFixedViewItemPayload(FixedViewPayloadFixture{name, picture, unused});
}
