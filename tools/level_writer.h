#pragma once
// Writes level files for the tests: a level of decors, each with its scenes, ambience and ".db"
// name. Every count and length can be given as it should not be and payloads are raw bytes, so
// the readers' handling of broken files can be tested; a file can be cut at any byte by taking a
// prefix of what Build answers.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/item_record_writer.h"
#include "world/item_record_layout.h"

// A string of the level file: the text, or a count that disagrees with it.
struct LevelString {
  LevelString() = default;
  LevelString(const char* text) : text(text) {}
  LevelString(std::string text) : text(std::move(text)) {}
  LevelString(std::string text, std::int32_t count) : text(std::move(text)), count(count) {}
  std::string text;
  std::optional<std::int32_t> count;
};

struct SoundEntryFixture {
  LevelString name;
  std::int32_t volume = 100;
  std::int32_t pan = 0;
  std::int32_t pitch = 0;
  std::int32_t probability = 100;
  std::int32_t delay = 0;
};

struct SoundSetFixture {
  std::vector<SoundEntryFixture> entries;
  std::optional<std::uint32_t> count;
};

struct SceneFixture {
  std::int32_t type = 1;  // no sound set in the record
  LevelString name;
  LevelString script;
  float value = 0.0f;
  std::vector<ItemRecordFixture> items;
  std::optional<std::uint32_t> itemCount;
  SoundSetFixture sounds;  // written unless the type is 1
};

struct DecorFixture {
  LevelString name;
  std::vector<SceneFixture> scenes;
  std::optional<std::uint32_t> sceneCount;
  SoundSetFixture sounds;
  LevelString database;  // the ".db" file's name under "db\"
};

struct LevelFixture {
  LevelString name;
  std::vector<DecorFixture> decors;
  std::optional<std::uint32_t> decorCount;
};

std::string BuildLevelString(const LevelString& text);
std::string BuildSoundSet(const SoundSetFixture& set);
std::string BuildScene(const SceneFixture& scene);
std::string BuildDecor(const DecorFixture& decor);
std::string BuildLevel(const LevelFixture& level);

// A list of the level file after its count, which can be given as it should not be.
template <class T, class Count>
struct CountedList : std::vector<T> {
  using std::vector<T>::vector;
  CountedList() = default;
  CountedList(std::vector<T> items) : std::vector<T>(std::move(items)) {}
  std::optional<Count> count;  // written instead of the list's size
};

// The item payloads, written by the fields world/item_record_layout.h describes; their texts can
// be given as they should not be.
using WarpPayloadFixture = WarpItemFields<LevelString>;
using ViewPayloadFixture = ViewItemFields<LevelString>;
using FixedViewPayloadFixture = FixedViewItemFields<LevelString>;
// The movie and the approach view are written only when the transition byte is not 0.
using ZonePayloadFixture = ZoneItemFields<LevelString>;

// The sound-events block of a sprite animation.
struct SpriteSoundsFixture {
  std::int32_t m_Volume = 100;
  std::int32_t m_Pitch = 0;
  std::int32_t m_Probability = 100;
  float m_MinDistance = 100.0f;
  float m_MaxDistance = 1000.0f;
  std::int32_t m_Delay = 0;  // seconds; -1 plays once per start
  CountedList<LevelString, std::int32_t> m_Names;
};

struct SpriteTransitionFixture {
  LevelString m_Target;  // sprite letter, a separator, animation name
  std::int32_t m_Probability = 100;
  std::int32_t m_Delay = 0;
};

struct SpriteAnimationFixture {
  LevelString m_Name;
  std::uint8_t m_Default = 0;
  std::uint8_t m_HasStart = 0, m_HasLoop = 0, m_HasEnd = 0;
  std::int32_t m_StartFirst = 0, m_StartLast = 0;
  std::int32_t m_LoopFirst = 0, m_LoopLast = 0, m_LoopCount = 0;
  std::int32_t m_EndFirst = 0, m_EndLast = 0;
  std::uint8_t m_NotifyStart = 0, m_NotifyLoop = 0, m_NotifyEnd = 0;
  SpriteSoundsFixture m_Sounds;
  CountedList<SpriteTransitionFixture, std::int32_t> m_Transitions;
};

struct SpriteItemFixture {
  LevelString m_Name;
  LevelString m_File;
  CountedList<SpriteAnimationFixture, std::uint32_t> m_Animations;
  std::uint8_t m_Interactive = 1;
  std::int32_t m_Behaviour = 0;
  LevelString m_InitialAnimation;
};

// A zone's quad of 12 numbers: P0 to P3, x y z each.
std::array<C3DVector, 4> ZoneQuad(const std::array<float, 12>& xyz);

std::string BuildWarpItemPayload(const WarpPayloadFixture& warp);
std::string BuildViewItemPayload(const ViewPayloadFixture& view);
std::string BuildFixedViewItemPayload(const FixedViewPayloadFixture& fixed);
std::string BuildZoneItemPayload(const ZonePayloadFixture& zone);
std::string BuildSpriteItemPayload(const SpriteItemFixture& sprite);

// The same, of the fields in order: the item name, then the JP6 file name.
std::string BuildWarpItemPayload(const LevelString& name, const LevelString& panorama);
// Orientation x, y, z, w, position x, y, z, field of view in radians.
std::string BuildViewItemPayload(const LevelString& name, const std::array<float, 8>& values);
// The name, the background picture, a third text nothing reads.
std::string BuildFixedViewItemPayload(const LevelString& name, const LevelString& picture,
                                      const LevelString& unused = {});
