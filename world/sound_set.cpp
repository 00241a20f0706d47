#include "world/sound_set.h"

#include <cctype>

#include "core/level_file_reader.h"
#include "framework/program_clock.h"
#include "media/sound_manager_ex.h"
#include "platform/system/crt_random.h"

namespace {

constexpr std::int32_t kAmbientCategory = 2;

// Under the locale the engine chose for the language.
std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool Drives(const CSoundSet* set, const std::string& name) {
  const auto found = SoundOwners().find(name);
  return found != SoundOwners().end() && !found->second.empty() && found->second.back() == set;
}

}  // namespace

SoundOwnerRegistry& SoundOwners() {
  static SoundOwnerRegistry owners;
  return owners;
}

void ResetSoundOwners() { SoundOwners().clear(); }

bool CSoundSet::Read(CLevelFileReader& reader) {
  m_Entries.clear();
  std::uint32_t count = 0;
  reader.ReadU32(count);
  // The record has no length of its own: a count larger than its bytes runs to the end of the
  // file, where the record is one the end cut. Only entries the file starts are made, so the
  // count allocates nothing the bytes do not bear out.
  for (std::uint32_t index = 0; index < count; ++index) {
    const CLevelFileReader::Counted counted(reader, "son", index, count);
    if (!reader.More()) break;
    SoundSetEntry entry;
    // A name longer than any string with its bytes there: what follows it could only be misread.
    if (!reader.ReadString(entry.m_Name)) {
      m_Entries.clear();
      return false;
    }
    entry.m_Name = Lowered(std::move(entry.m_Name));
    for (std::int32_t* field :
         {&entry.m_Volume, &entry.m_Pan, &entry.m_Pitch, &entry.m_Probability, &entry.m_Delay}) {
      reader.ReadI32(*field);
    }
    m_Entries.push_back(std::move(entry));
  }
  return true;
}

void CSoundSet::Create(CSoundManagerEx* manager) {
  if (manager == nullptr) return;
  for (auto& entry : m_Entries) {
    SoundOwners()[entry.m_Name].push_back(this);
    const char* name = entry.m_Name.c_str();
    entry.m_Created = false;
    if (!manager->HasSound(name)) {
      manager->CreateSound(name, name, kAmbientCategory, false, true);
      entry.m_Created = true;
    }
    manager->SetSoundVolume(name, static_cast<std::uint32_t>(entry.m_Volume));
    manager->SetSoundPanning(name, entry.m_Pan);
    manager->SetSoundPitch(name, entry.m_Pitch);
    entry.m_WaitStart = -1;
  }
}

void CSoundSet::Update(CSoundManagerEx* manager, std::int32_t now) {
  if (manager == nullptr) return;
  for (auto& entry : m_Entries) {
    const char* name = entry.m_Name.c_str();
    if (!Drives(this, entry.m_Name) || manager->IsSndPlaying(name)) continue;
    if (entry.m_WaitStart == -1) entry.m_WaitStart = now;
    // Unsigned: a negative delay asks for about 49.7 days of silence.
    const auto silence = static_cast<std::uint32_t>(ElapsedMs(now, entry.m_WaitStart));
    if (silence < static_cast<std::uint32_t>(entry.m_Delay) * 1000u) continue;
    if (platform::CrtRand() % 101 <= entry.m_Probability) {
      if (entry.m_Probability == 100 && entry.m_Delay == 0) {
        manager->PlaySound(name, -1, true);
      } else {
        manager->PlaySound(name, 1, false);
      }
    }
    entry.m_WaitStart = -1;
  }
}

void CSoundSet::Destroy(CSoundManagerEx* manager) {
  if (manager == nullptr) return;
  for (auto& entry : m_Entries) {
    if (const auto found = SoundOwners().find(entry.m_Name); found != SoundOwners().end()) {
      found->second.pop_back();
      if (found->second.empty()) SoundOwners().erase(found);
    }
    if (entry.m_Created) manager->DestroySound(entry.m_Name.c_str());
  }
}
