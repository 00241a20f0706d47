#pragma once
// The ambience of a decor or a scene: named sounds with their volume, pan and pitch and a rule
// for when they play (a silence, then a chance; or an endless loop). A set is read with its
// level, started in the decor's sound manager when its owner becomes active, updated each frame
// and stopped when its owner goes. Two active sets may name the same sound: it exists once in
// the manager, and a process-wide registry of owners says which set drives it (the last started).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CLevelFileReader;
class CSoundManagerEx;

struct SoundSetEntry {
  std::string m_Name;  // lower-cased; the sound's name and its file
  std::int32_t m_Volume = 100;
  std::int32_t m_Pan = 0;
  std::int32_t m_Pitch = 0;
  std::int32_t m_Probability = 100;  // percent
  std::int32_t m_Delay = 0;          // seconds of silence before a draw
  std::int32_t m_WaitStart = -1;     // engine milliseconds when the silence began; -1 none
  bool m_Created = false;            // starting the set made the sound, so stopping destroys it
};

class CSoundSet {
 public:
  CSoundSet() = default;
  // Frees the entries only: neither the manager nor the registry is touched.
  virtual ~CSoundSet() = default;

  // Reads one sound-set record. A record the end of the file cuts keeps the entries the file
  // starts, with the defaults of what they lack (a name cut short is empty). False, with no
  // entries, for a name longer than any string whose bytes are there.
  bool Read(CLevelFileReader& reader);
  // Registers the set as the driver of its names, makes the sounds that are missing and gives
  // every sound the entry's volume, pan and pitch. Nothing plays before the first Update.
  void Create(CSoundManagerEx* manager);
  // Plays what is due at engine time `now` among the sounds this set drives.
  void Update(CSoundManagerEx* manager, std::int32_t now);
  // Unregisters the set and destroys the sounds it made.
  void Destroy(CSoundManagerEx* manager);

  // In file order.
  std::vector<SoundSetEntry> m_Entries;
};

// The sets that started a sound of each name and have not stopped it, the driver last.
using SoundOwnerRegistry = std::map<std::string, std::vector<CSoundSet*>>;
SoundOwnerRegistry& SoundOwners();
// Empties the registry (tests).
void ResetSoundOwners();
