#include "tools/level_writer.h"

#include <bit>

namespace {

void AppendU32(std::string& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
}

void AppendI32(std::string& bytes, std::int32_t value) {
  AppendU32(bytes, static_cast<std::uint32_t>(value));
}

template <class Items>
std::uint32_t CountOf(const Items& items, const std::optional<std::uint32_t>& count) {
  return count.value_or(static_cast<std::uint32_t>(items.size()));
}

}  // namespace

std::string BuildLevelString(const LevelString& text) {
  std::string bytes;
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
  AppendU32(bytes, std::bit_cast<std::uint32_t>(scene.value));
  AppendU32(bytes, CountOf(scene.items, scene.itemCount));
  for (const ItemRecordFixture& item : scene.items) bytes += BuildItemRecord(item);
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

std::string BuildWarpItemPayload(const LevelString& name, const LevelString& panorama) {
  return BuildLevelString(name) + BuildLevelString(panorama);
}

namespace {

void AppendF32(std::string& bytes, float value) {
  AppendI32(bytes, std::bit_cast<std::int32_t>(value));
}

std::string BuildSpriteSounds(const SpriteSoundsFixture& sounds) {
  std::string bytes;
  for (std::int32_t value : {sounds.volume, sounds.pitch, sounds.probability})
    AppendI32(bytes, value);
  AppendF32(bytes, sounds.minDistance);
  AppendF32(bytes, sounds.maxDistance);
  AppendI32(bytes, sounds.delay);
  AppendI32(bytes, sounds.count.value_or(static_cast<std::int32_t>(sounds.names.size())));
  for (const LevelString& name : sounds.names) bytes += BuildLevelString(name);
  return bytes;
}

std::string BuildSpriteAnimation(const SpriteAnimationFixture& animation) {
  std::string bytes = BuildLevelString(animation.name);
  for (std::uint8_t flag :
       {animation.isDefault, animation.hasStart, animation.hasLoop, animation.hasEnd})
    bytes += static_cast<char>(flag);
  for (std::int32_t value :
       {animation.startFirst, animation.startLast, animation.loopFirst, animation.loopLast,
        animation.loopCount, animation.endFirst, animation.endLast})
    AppendI32(bytes, value);
  for (std::uint8_t flag : {animation.notifyStart, animation.notifyLoop, animation.notifyEnd})
    bytes += static_cast<char>(flag);
  bytes += BuildSpriteSounds(animation.sounds);
  AppendI32(bytes, animation.transitionCount.value_or(
                       static_cast<std::int32_t>(animation.transitions.size())));
  for (const SpriteTransitionFixture& transition : animation.transitions) {
    bytes += BuildLevelString(transition.target);
    AppendI32(bytes, transition.probability);
    AppendI32(bytes, transition.delay);
  }
  return bytes;
}

}  // namespace

std::string BuildSpriteItemPayload(const SpriteItemFixture& sprite) {
  std::string bytes = BuildLevelString(sprite.name) + BuildLevelString(sprite.file);
  AppendI32(bytes, static_cast<std::int32_t>(
                       sprite.animationCount.value_or(std::uint32_t(sprite.animations.size()))));
  bytes += static_cast<char>(sprite.interactive);
  AppendI32(bytes, sprite.behaviour);
  for (const SpriteAnimationFixture& animation : sprite.animations)
    bytes += BuildSpriteAnimation(animation);
  return bytes + BuildLevelString(sprite.initial);
}

std::string BuildZoneItemPayload(const ZonePayloadFixture& zone) {
  std::string bytes = BuildLevelString(zone.name);
  for (float value : zone.quad) AppendU32(bytes, std::bit_cast<std::uint32_t>(value));
  bytes +=
      BuildLevelString(zone.decor) + BuildLevelString(zone.scene) + BuildLevelString(zone.view);
  bytes += static_cast<char>(zone.transition ? 1 : 0);
  if (zone.transition) bytes += BuildLevelString(zone.video) + BuildLevelString(zone.approachView);
  return bytes;
}

std::string BuildViewItemPayload(const LevelString& name, const std::array<float, 8>& values) {
  std::string bytes = BuildLevelString(name);
  for (float value : values) AppendU32(bytes, std::bit_cast<std::uint32_t>(value));
  return bytes;
}

std::string BuildFixedViewItemPayload(const LevelString& name, const LevelString& picture,
                                      const LevelString& unused) {
  return BuildLevelString(name) + BuildLevelString(picture) + BuildLevelString(unused);
}
