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

// The payload of a "CWarpItem" record: the item name, then the JP6 file name.
std::string BuildWarpItemPayload(const LevelString& name, const LevelString& panorama);

// The sound-events block of a sprite animation.
struct SpriteSoundsFixture {
  std::int32_t volume = 100;
  std::int32_t pitch = 0;
  std::int32_t probability = 100;
  float minDistance = 100.0f;
  float maxDistance = 1000.0f;
  std::int32_t delay = 0;  // seconds; -1 plays once per start
  std::vector<LevelString> names;
  std::optional<std::int32_t> count;
};

struct SpriteTransitionFixture {
  LevelString target;  // sprite letter, a separator, animation name
  std::int32_t probability = 100;
  std::int32_t delay = 0;
};

struct SpriteAnimationFixture {
  LevelString name;
  std::uint8_t isDefault = 0;
  std::uint8_t hasStart = 0, hasLoop = 0, hasEnd = 0;
  std::int32_t startFirst = 0, startLast = 0;
  std::int32_t loopFirst = 0, loopLast = 0, loopCount = 0;
  std::int32_t endFirst = 0, endLast = 0;
  std::uint8_t notifyStart = 0, notifyLoop = 0, notifyEnd = 0;
  SpriteSoundsFixture sounds;
  std::vector<SpriteTransitionFixture> transitions;
  std::optional<std::int32_t> transitionCount;
};

struct SpriteItemFixture {
  LevelString name;
  LevelString file;
  std::uint8_t interactive = 1;
  std::int32_t behaviour = 0;
  std::vector<SpriteAnimationFixture> animations;
  std::optional<std::uint32_t> animationCount;
  LevelString initial;
};

// The payload of a "CSpwItem" record.
std::string BuildSpriteItemPayload(const SpriteItemFixture& sprite);

// A "CZoneItem" payload: the quad's 12 floats (P0 to P3, x y z each), the destination and, only
// with the transition flag, the movie and the approach view.
struct ZonePayloadFixture {
  LevelString name;
  std::array<float, 12> quad{};
  LevelString decor;
  LevelString scene;
  LevelString view;
  bool transition = false;
  LevelString video;
  LevelString approachView;
};
std::string BuildZoneItemPayload(const ZonePayloadFixture& zone);

// A "CViewItem" payload: orientation x, y, z, w, position x, y, z, field of view in radians.
std::string BuildViewItemPayload(const LevelString& name, const std::array<float, 8>& values);

// A "CFixedViewItem" payload: the name, the background picture, a third text nothing reads.
std::string BuildFixedViewItemPayload(const LevelString& name, const LevelString& picture,
                                      const LevelString& unused = {});
