/*
 * Decides when one of a sprite animation's named sounds plays, and keeps it placed at the sprite.
 * Load reads the record and turns a delay of -1 into a play-once flag, and RegisterSounds makes
 * the sounds in the decor's manager. Setup3D fills the 3D parameter block once; after that, each
 * frame, Update starts a drawn name when its wait is over and moves the playing sound to the
 * sprite. StopSounds, like ResetTimer, puts the timer back so that the next update plays at once.
 */
#include "world/sprite_anim_sounds.h"

#include <iterator>

#include "core/level_file_reader.h"
#include "media/sound/sound_manager.h"
#include "media/sound_manager_ex.h"
#include "platform/system/crt_random.h"
#include "world/item_record_layout.h"

namespace {

// Category of the sounds a sprite plays: 3D effects.
constexpr std::int32_t kSfx3D = 3;

}  // namespace

bool CSpriteAnimSounds::Load(CLevelFileReader& reader) {
  CLevelFieldReader walk(reader);
  WalkSpriteSounds(walk, *this);
  m_PlayOnce = m_Delay == -1;
  if (m_PlayOnce) m_Delay = 0;
  return true;
}

void CSpriteAnimSounds::RegisterSounds(CSoundManagerEx* manager) {
  if (manager == nullptr) return;
  for (const std::string& name : m_Names) {
    if (!manager->HasSound(name.c_str()))
      manager->CreateSound(name.c_str(), name.c_str(), kSfx3D, false, true);
  }
}

void CSpriteAnimSounds::Setup3D() {
  CSoundManager& library = TheSoundManager();
  library.Init3DParams(&m_Params);
  library.Set3DConeAngles(&m_Params, 0, 0);
  library.Set3DConeOrientation(&m_Params, 0.0f, 0.0f, -m_MaxDistance);
  library.Set3DConeOutsideVolume(&m_Params, 100);
  library.Set3DMaxDistance(&m_Params, m_MaxDistance);
  library.Set3DMinDistance(&m_Params, m_MinDistance);
  library.Set3DPosition(&m_Params, 0.0f, 0.0f, 0.0f);
}

void CSpriteAnimSounds::PlaceAt(const C3DVector& position) {
  CSoundManager& library = TheSoundManager();
  library.Set3DPosition(&m_Params, position.x, position.y, position.z);
  library.Set3DMaxDistance(&m_Params, m_MaxDistance);
  library.Set3DMinDistance(&m_Params, m_MinDistance);
}

// Names come in std::set order, so when several are playing the first in that order is followed.
// The manager must not be null.
const std::string* CSpriteAnimSounds::PlayingName(CSoundManagerEx* manager) {
  for (const std::string& name : m_Names) {
    if (manager->IsSndPlaying(name.c_str())) return &name;
  }
  return nullptr;
}

void CSpriteAnimSounds::Update(CSoundManagerEx* manager, const C3DVector& position,
                               std::int32_t now) {
  if (manager == nullptr) return;
  const std::string* playing = PlayingName(manager);
  if (playing == nullptr) {
    // Milliseconds modulo 2^32, as the clock runs: a delay read from a file may be any i32.
    const std::uint32_t delay = std::uint32_t(m_Delay) * 1000u;
    if (m_Timer == kNotStarted) {
      // The timer is backdated by delay + 1 ms so the test below passes at once. For example, now
      // 5000 with a 2 s delay gives 2999, an elapsed time of 2001, which is at least 2000.
      m_Timer = std::int32_t(std::uint32_t(now) - delay - 1u);
    } else {
      if (m_Timer == kRolled) m_Timer = now;
      // A play-once set plays only at the first update after a start or ResetTimer. After that it
      // only follows a sound that is still playing.
      if (m_PlayOnce) return;
    }
    if (std::uint32_t(now) - std::uint32_t(m_Timer) >= delay) {
      const int roll = platform::CrtRand() % 101;
      if (roll <= m_Probability && !m_Names.empty()) {
        auto chosen = m_Names.begin();
        std::advance(chosen, platform::CrtRand() % static_cast<int>(m_Names.size()));
        PlaceAt(position);
        manager->SetSoundVolume(chosen->c_str(), std::uint32_t(m_Volume));
        manager->SetSoundPitch(chosen->c_str(), m_Pitch);
        // Only an endless, certain, repeating set loops; any other plays once and is rolled again.
        if (m_Delay == 0 && m_Probability == 100 && !m_PlayOnce)
          manager->PlaySound3D(chosen->c_str(), &m_Params, -1, true);
        else
          manager->PlaySound3D(chosen->c_str(), &m_Params, 1, false);
        playing = &*chosen;
      }
      // The timer is set whether or not the roll passed, so a failed roll waits a full delay
      // before the next one, and a delay of 0 rolls again at every quiet update.
      m_Timer = kRolled;
    }
  }
  if (playing != nullptr) {
    PlaceAt(position);
    manager->Update3DInfo(playing->c_str(), &m_Params);
  }
}

void CSpriteAnimSounds::StopSounds(CSoundManagerEx* manager) {
  if (manager != nullptr) {
    for (const std::string& name : m_Names) {
      if (manager->IsSndPlaying(name.c_str())) manager->StopSound(name.c_str());
    }
  }
  m_Timer = kNotStarted;
}
