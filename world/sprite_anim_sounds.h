#pragma once
// The sound events of one sprite animation: a set of named 3D sounds of which one, drawn at
// random, plays at the sprite's position once per start of the animation, or again and again
// after a delay and with a chance, or looping while the animation lasts. The sounds live in the
// decor's sound manager; this object only names them and decides when one plays.
#include <cstdint>
#include <set>
#include <string>

#include "media/sound/sound_records.h"
#include "render3d/vector.h"

class CLevelFileReader;
class CSoundManagerEx;

class CSpriteAnimSounds {
 public:
  // The timer before the first update after a start: a sound is then due at once.
  static constexpr std::int32_t kNotStarted = -2;
  // A sound was started or the chance rolled; the wait starts at the next update.
  static constexpr std::int32_t kRolled = -1;

  CSpriteAnimSounds() = default;
  virtual ~CSpriteAnimSounds() = default;

  // The sound-events block of an animation record, read by its description
  // (world/item_record_layout.h): a delay of -1 is one sound per start, any other clears it. A
  // negative count reads no names; a count beyond the bytes reads the names up to the file's end.
  bool Load(CLevelFileReader& reader);
  // Creates each named sound in the manager unless it has it.
  void RegisterSounds(CSoundManagerEx* manager);
  // The parameter block: a cone pointing back along z, the two distances, at the origin.
  void Setup3D();
  void Update(CSoundManagerEx* manager, const C3DVector& position, std::int32_t now);
  void StopSounds(CSoundManagerEx* manager);
  void ResetTimer() { m_Timer = kNotStarted; }

  const CSM3DParams& Params() const { return m_Params; }
  const std::set<std::string>& Names() const { return m_Names; }
  std::int32_t Timer() const { return m_Timer; }
  bool PlaysOnce() const { return m_PlayOnce; }

  std::set<std::string> m_Names;
  CSM3DParams m_Params;
  std::int32_t m_Volume = 100;
  std::int32_t m_Pitch = 0;
  std::int32_t m_Probability = 100;
  float m_MinDistance = 100.0f;
  float m_MaxDistance = 1000.0f;
  std::int32_t m_Delay = 0;  // seconds
  std::int32_t m_Timer = kNotStarted;
  bool m_PlayOnce = true;

 private:
  // The sound to follow the sprite: the first playing name, or one just started.
  const std::string* PlayingName(CSoundManagerEx* manager);
  void PlaceAt(const C3DVector& position);
};
